#pragma once
// The controls of the toolkit: statics, push buttons, single- and multi-line
// entry fields, check boxes and radio buttons. Settings named as members are
// taken at create unless a setter says otherwise; texts are code page 850.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/gui/presspace.h"
#include "platform/gui/window.h"

class QPixmap;

namespace pyx::gui {

// The program's bitmaps by resource id. The default looks for
// <resources>/bitmaps/<id>.png or .bmp; the bitmap layer may install its own.
void setBitmapResolver(std::function<QPixmap(int id)> resolver);
QPixmap bitmapResource(int id);

// ---- XbpStatic ------------------------------------------------------------------------------
class XbpStatic : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    ~XbpStatic() override;
    std::string className() const override { return "XbpStatic"; }

    int type = XBPSTATIC_TYPE_TEXT;
    int options = 0;                 // XBPSTATIC_TEXT_* bits; for bitmaps their placement
    int drawMode = XBP_DRAW_NORMAL;  // XBP_DRAW_OWNER: only the paint slot draws
    xb::Value caption;               // text, bitmap id or system icon number; see setCaption

    bool setCaption(const xb::Value& caption);
    bool setCaption(const std::string& text) { return setCaption(xb::Value(text)); }
    bool setCaption(const char* text) { return setCaption(xb::Value(text)); }
    bool setCaption(int id) { return setCaption(xb::Value(id)); }
    bool setCaption(const QPixmap& picture);

    // Runs while the static is painted, with the rectangle to paint
    // (inclusive corners, toolkit coordinates); lockPS() gives its space.
    std::function<void(const Rect& rect, XbpWindow* self)> paint;

protected:
    void paintPane(QPainter& p, const QRect& dirty) override;

private:
    std::shared_ptr<QPixmap> picture_;
    void paintType(QPainter& p);
};

// ---- XbpPushButton --------------------------------------------------------------------------
// What the toolkit passes to an owner-drawn button's draw slot.
struct DrawInfo {
    int item = 0;
    int action = 1;  // draw the whole face
    int state = 0;   // XBP_DRAWSTATE_* bits: 1 pressed, 2 focused, 4 disabled
    Rect rect;
};

class XbpPushButton : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    std::string className() const override { return "XbpPushButton"; }

    xb::Value caption;   // text ("~" before the hot-key letter) or bitmap id
    int drawMode = XBP_DRAW_NORMAL;
    bool pointerFocus = true;  // a click takes the focus
    bool isDefault = false;

    bool setCaption(const xb::Value& caption);
    bool setCaption(const std::string& text) { return setCaption(xb::Value(text)); }
    bool setCaption(const char* text) { return setCaption(xb::Value(text)); }
    bool setCaption(const QPixmap& picture);
    // XBP_CTRLSTATE_DISABLED, _HOT (pointer over it) or _NORMAL.
    int controlState() const;

    Callback activate;
    // The face of an owner-drawn button (drawMode XBP_DRAW_OWNER).
    std::function<void(PresSpace& ps, const DrawInfo& info, XbpPushButton* self)> draw;

    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override;
    virtual void onActivate();

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;
    void applyPresParams() override;

private:
    std::shared_ptr<QPixmap> picture_;
    void applyCaption();
};

// ---- Entry fields -----------------------------------------------------------------------------
// A data link reads the value when called without arguments and writes the
// value it is given otherwise (a code block {|x| ...}).
using DataLink = xb::BlockFn;

// How an entry field places its text.
inline constexpr int XBPSLE_LEFT = 1;
inline constexpr int XBPSLE_RIGHT = 2;
inline constexpr int XBPSLE_CENTER = 3;

class XbpSLE : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    std::string className() const override { return "XbpSLE"; }

    int bufferLength = 32;     // the most characters the field holds
    bool autoTab = false;      // moves on to the next field when full
    bool unReadable = false;   // masked input
    bool editable = true;
    bool border = true;
    int align = XBPSLE_LEFT;   // XBPSLE_LEFT, XBPSLE_RIGHT or XBPSLE_CENTER
    bool changed = false;      // set by typing; cleared by setData
    DataLink dataLink;

    // Shows the data link's value (none given) or the value; the shown text
    // becomes the undo buffer. False without a data link or a value.
    bool setData();
    bool setData(const xb::Value& value);
    // The edit buffer, written through the data link.
    xb::Value getData();
    std::string editBuffer() const;
    std::string undoBuffer() const { return undo_; }
    bool undo();  // back to the undo buffer
    bool clear();
    void setBufferLength(int n);
    bool setEditable(bool on);
    // Marks the characters from..to-1 (positions from 1); {from, to} marked.
    bool setMarked(int from, int to);
    std::pair<int, int> queryMarked() const;
    bool delMarked();
    int cursorPos() const;  // from 1

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;
    void applyPresParams() override;

private:
    std::string undo_;
    void showText(const std::string& text);
};

class XbpMLE : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    std::string className() const override { return "XbpMLE"; }

    bool border = true;
    bool editable = true;
    bool horizScroll = true;
    bool vertScroll = true;
    bool wordWrap = true;
    bool changed = false;
    DataLink dataLink;

    // Texts have CR LF line ends, as the program keeps them.
    bool setData();
    bool setData(const xb::Value& value);
    xb::Value getData();
    std::string editBuffer() const;
    bool setEditable(bool on);
    bool clear();
    // Positions count the characters of getData's text from 1 (a line end is
    // two). pos() is the position of the character after the cursor.
    int pos() const;
    bool setMarked(int from, int to);  // from..to-1
    std::pair<int, int> queryMarked() const;
    bool deleteMarked();

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;
    void applyPresParams() override;

private:
    int settingText_ = 0;
    std::string pending_;  // the text given before create
    void showText(const std::string& text);
};

// ---- Check box and radio button ----------------------------------------------------------------
// What check boxes and radio buttons share: caption, state, data link and
// the selected callback.
class XbpSelectButton : public XbpWindow {
public:
    using XbpWindow::XbpWindow;

    xb::Value caption;
    bool selection = false;  // the state at create
    DataLink dataLink;

    bool setCaption(const std::string& text);
    bool setData();
    virtual bool setData(bool on);
    bool getData();          // the state, written through the data link
    bool isChecked() const;

    Callback selected;       // (state, nil, self) after a click
    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override;
    virtual void onSelected(bool state);

protected:
    void widgetCreated() override;
    void applyPresParams() override;
    virtual bool reportsUnchecking() const { return true; }
};

class XbpCheckbox : public XbpSelectButton {
public:
    using XbpSelectButton::XbpSelectButton;
    std::string className() const override { return "XbpCheckbox"; }

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
};

// Radio buttons with the same parent form one group; selected is called
// with .T. when the user selects one.
class XbpRadioButton : public XbpSelectButton {
public:
    using XbpSelectButton::XbpSelectButton;
    using XbpSelectButton::setData;
    std::string className() const override { return "XbpRadioButton"; }
    bool setData(bool on) override;

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    bool reportsUnchecking() const override { return false; }
};

}  // namespace pyx::gui
