#pragma once
// XbpDialog, the toolkit's dialog window, and its drawing area XbpIWindow.
// A dialog's size and position are its outer ones (title bar and borders
// included); the drawing area is the client area inside, where the controls
// go. A dialog with a title bar is framed by the window manager, and its Qt
// widget is the client area; one without is drawn by us, border included.
#include <string>

#include "platform/gui/window.h"

class QWidget;

namespace pyx::gui {

class XbpHelp;  // the help layer's

// The inner window of a composite window (a dialog's drawing area).
class XbpIWindow : public XbpWindow {
public:
    using XbpWindow::XbpWindow;
    std::string className() const override { return "XbpIWindow"; }

protected:
    void paintPane(QPainter& p, const QRect& dirty) override;
};

class XbpDialog : public XbpWindow {
public:
    XbpDialog(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {},
              std::optional<Size> size = {}, PresParams pp = {}, std::optional<bool> visible = {});
    ~XbpDialog() override;

    // A dialog without a size gets the outer size of its clientSize.
    XbpDialog& create(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {},
                      std::optional<Size> size = {}, std::optional<PresParams> pp = {},
                      std::optional<bool> visible = {}) override;
    void destroy() override;
    std::string className() const override { return "XbpDialog"; }

    XbpIWindow* drawingArea() const { return drawingArea_; }

    // ---- Settings taken at create ----
    bool taskList = false;    // shown in the task bar
    int icon = 0;             // resource id
    bool maxButton = true;
    bool minButton = true;
    bool sysMenu = true;      // with it the close box
    bool titleBar = true;
    int border = XBPDLG_RAISEDBORDERTHICK;
    bool moveWithOwner = false;  // kept; the window manager moves owned windows its own way
    bool alwaysOnTop = false;
    bool messageBox = false;  // a box in front: the control it takes the focus from is not left
    Size clientSize;          // the designed size of the drawing area
    XbpHelp* helpObject = nullptr;

    // Title (code page 850); works before and after create.
    bool setTitle(const std::string& title);
    std::string getTitle() const;
    // Minimum and maximum outer size ({0, 0}: none); equal ones freeze the size.
    void setMinSize(Size s);
    void setMaxSize(Size s);
    Size minSize() const { return minSize_; }
    Size maxSize() const { return maxSize_; }

    // The outer rectangle around a client rectangle, and the reverse.
    Rect calcFrameRect(const Rect& client) const;
    Rect calcClientRect(const Rect& frame) const;
    // The title bar and border widths of this dialog's settings.
    Insets frameInsets() const;

    // XBP_DISP_MODELESS or XBP_DISP_APPMODAL: while a dialog is
    // application-modal, input to the other windows of the program is refused
    // (windows it owns excepted). Returns the previous state.
    int setModalState(int state);
    int getModalState() const { return modal_; }
    // Brings the window to the front and activates it.
    bool toFront();

    // ---- Callbacks ----
    Callback close;             // the close box (xbeP_Close)
    Callback setDisplayFocus;   // the window became the active one
    Callback killDisplayFocus;  // it lost that
    void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) override;
    virtual void onClose();
    virtual void onSetDisplayFocus();
    virtual void onKillDisplayFocus();

    // For the menu layer: a widget along the top of the client area, above
    // the drawing area (nullptr removes it). The dialog does not own it.
    void setMenuWidget(QWidget* w);

protected:
    QWidget* createWidget(QWidget* parentWidget) override;
    void widgetCreated() override;
    Insets outerInsets() const override;
    void layoutInterior() override;
    void applyPresParams() override;
    void paintPane(QPainter& p, const QRect& dirty) override;

private:
    XbpIWindow* drawingArea_ = nullptr;
    std::string title_;
    Size minSize_, maxSize_;
    int modal_ = XBP_DISP_MODELESS;
    QWidget* menu_ = nullptr;
    void applySizeLimits();
};

}  // namespace pyx::gui
