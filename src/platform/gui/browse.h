#pragma once
// XbpBrowse: the toolkit's table view. Rows come from navigation blocks (skip,
// top, bottom, positions) over a data source, a table's work area or an
// array; each column reads its cell from its data block for the row the source
// stands on. The browse shows as many rows as fit and keeps a cursor row.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/window.h"

class QTableWidget;

namespace pyx::gui {

class XbpBrowse;

// Browse presentation parameters (columns and the browse).
inline constexpr int XBP_PP_COL_HA_CAPTION = 101;
inline constexpr int XBP_PP_COL_HA_FGCLR = 102;
inline constexpr int XBP_PP_COL_HA_BGCLR = 103;
inline constexpr int XBP_PP_COL_HA_HEIGHT = 104;
inline constexpr int XBP_PP_COL_HA_COMPOUNDNAME = 105;
inline constexpr int XBP_PP_COL_DA_ROWHEIGHT = 107;
inline constexpr int XBP_PP_COL_DA_CELLALIGNMENT = 110;
inline constexpr int XBP_PP_COL_DA_FGCLR = 113;
inline constexpr int XBP_PP_COL_DA_BGCLR = 114;
inline constexpr int XBPBRW_CURSOR_NONE = 1;
inline constexpr int XBPBRW_CURSOR_CELL = 2;
inline constexpr int XBPBRW_CURSOR_ROW = 3;
inline constexpr int XBPBRW_NAVIGATION_STANDARD = 1;
inline constexpr int XBPBRW_NAVIGATION_RECORD = 2;

class XbpColumn {
public:
    explicit XbpColumn(XbpBrowse* browse) : browse_(browse) {}
    // The cell of the row the source stands on.
    std::function<xb::Value()> dataLink;
    // A picture column: the cell's value is a bitmap resource number, shown
    // centred in the cell (no text).
    bool picture = false;
    // Read with the cell: a background colour (RGB, 0xRRGGBB) for the cell of
    // the row the source stands on, or a negative value for the normal one.
    std::function<int()> rowBackground;
    std::string heading;  // code page 850; none shows no heading row
    PresParams presParams;
    Size currentSize() const { return size_; }
    bool setSize(Size s);
    // Sets presentation settings (replacing those given before).
    void setPresParam(const PresParams& pp);
    // Applies width and settings to the view.
    void configure();
    // Data alignment: 0 left, 1 centred, 2 right (setting 110).
    int alignment() const;
    // The cell text of a value.
    static std::string cellText(const xb::Value& v);

private:
    friend class XbpBrowse;
    XbpBrowse* browse_;
    Size size_{80, 20};
};

class XbpBrowse : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    ~XbpBrowse() override;
    std::string className() const override { return "XbpBrowse"; }

    int cursorMode = XBPBRW_CURSOR_ROW;
    int navigationMode = XBPBRW_NAVIGATION_STANDARD;
    bool hScroll = true;
    bool vScroll = true;
    // False: Tab moves on to the next control instead of to the next cell.
    bool tabWalksCells = true;

    // Navigation blocks. skipBlock(n) moves the source and returns the rows
    // actually moved.
    std::function<int64_t(int64_t n, XbpBrowse* self)> skipBlock;
    std::function<void(XbpBrowse* self)> goTopBlock, goBottomBlock;
    std::function<double(XbpBrowse* self)> phyPosBlock, posBlock;
    std::function<void(double pos, XbpBrowse* self)> goPosBlock;
    double firstPosBlock = 0, lastPosBlock = 100;

    // Navigation over a table's work area (0: the area current now).
    void useWorkArea(int area = 0);
    int workArea() const { return area_; }

    // ---- Columns ----
    XbpColumn* addColumn(std::function<xb::Value()> data, int width = 80, std::string heading = {});
    int colCount() const { return int(cols_.size()); }
    XbpColumn* getColumn(int i) const;  // from 1; nullptr outside
    void configure();                   // applies the settings of all columns

    // ---- Moving ----
    void goTop();
    void goBottom();
    void up();
    void down();
    void pageUp();
    void pageDown();
    bool hitTop() const { return hitTop_; }
    bool hitBottom() const { return hitBottom_; }
    // Rereads every shown row around the source's current row.
    void refreshAll();
    void refreshCurrent();
    // Brings the view up to date when something changed.
    void forceStable();
    bool stable() const { return stable_; }

    // ---- What is shown ----
    int rowCount() const;   // rows that fit
    int shownRows() const { return int(rows_.size()); }
    int rowPos() const { return rowPos_; }  // cursor row from 1
    // The current column (from 1): the one last clicked or reached with the
    // left and right keys.
    int colPos() const { return colPos_; }
    void setColPos(int col);
    // Text of a shown cell (row and column from 1).
    std::string cellText(int row, int col) const;

    Callback itemMarked;    // the cursor moved to another row
    Callback itemSelected;  // Enter or a double click on a row
    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override;
    virtual void onItemMarked();
    virtual void onItemSelected();
    void onKeyboard(int nKey) override;

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;
    void onResize(Size oldSize, Size newSize) override;

private:
    friend class XbpColumn;
    std::vector<std::unique_ptr<XbpColumn>> cols_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::vector<int>> backs_;
    int rowPos_ = 1;
    int colPos_ = 1;
    int area_ = -1;
    bool stable_ = false;
    bool hitTop_ = false, hitBottom_ = false;
    bool showing_ = false;
    int64_t skip(int64_t n);
    void stabilize();
    void stabilizeRows();
    void render();
    void moveCursor(int64_t n);
    int rowHeight() const;
    QTableWidget* table() const;
};

}  // namespace pyx::gui
