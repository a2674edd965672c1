#pragma once
// XbpWindow: the base of every toolkit window. It wraps one Qt widget, keeps
// position and size in the toolkit's coordinates (pixels from the bottom-left
// corner of the parent's drawing area, y upwards) and maps them to Qt, turns
// Qt's events into toolkit events and dispatches them to its callback slots.
//
// Life cycle: the constructor is the toolkit's `new`/`init` (six arguments;
// the object exists without a window), create() makes the Qt widget,
// destroy() removes it again (the object stays). A window made with a parent
// other than the desktop is owned by that parent and deleted with it;
// deleting it earlier takes it out of the parent's child list. Top-level
// windows (parent the desktop) belong to their creator.
//
// Every member that touches the widget may be called from any thread: the
// call is carried out on the GUI thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/constants.h"
#include "platform/gui/types.h"
#include "platform/xbase/value.h"

class QWidget;
class QPainter;
class QRect;
class QColor;
class QFont;
class QKeyEvent;

namespace pyx::gui {

class PresSpace;
class XbpWindow;
class XbpHelpLabel;  // the help layer's
namespace detail {
struct Access;
}

// A callback slot: evaluated with the event's two parameters and the window.
using Callback = std::function<void(const xb::Value& mp1, const xb::Value& mp2, XbpWindow* obj)>;

// Pixels of a window's outer rectangle that its Qt widget does not cover (a
// dialog's title bar and borders, drawn by the window manager).
struct Insets {
    int left = 0, bottom = 0, right = 0, top = 0;
};

class XbpWindow {
public:
    XbpWindow(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {},
              std::optional<Size> size = {}, PresParams pp = {}, std::optional<bool> visible = {});
    virtual ~XbpWindow();
    XbpWindow(const XbpWindow&) = delete;
    XbpWindow& operator=(const XbpWindow&) = delete;

    // Makes the window. Arguments left out keep what the constructor got.
    // The parent must exist already; the order of creation is the tab order.
    virtual XbpWindow& create(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr,
                              std::optional<Point> pos = {}, std::optional<Size> size = {},
                              std::optional<PresParams> pp = {}, std::optional<bool> visible = {});
    // Removes the window and those of its children; the objects stay.
    virtual void destroy();
    int status() const { return status_; }

    // ---- Hierarchy -----------------------------------------------------------------
    XbpWindow* parent() const { return parent_; }
    XbpWindow* owner() const { return owner_; }
    void setParent(XbpWindow* parent);
    void setOwner(XbpWindow* owner);
    std::vector<XbpWindow*> childList() const;
    bool isDesktop() const { return isDesktop_; }
    // Parent is the desktop (or none).
    bool isTopLevel() const;
    // For the tip window and like: a window's own class name ("XbpIWindow").
    virtual std::string className() const { return "XbpWindow"; }

    // ---- Geometry ------------------------------------------------------------------
    Point currentPos() const;
    Size currentSize() const;
    // The redraw flag is accepted; Qt repaints as it needs.
    bool setPos(Point pos, bool redraw = true);
    bool setSize(Size size, bool redraw = true);
    bool setPosAndSize(Point pos, Size size, bool redraw = true);

    // ---- State ---------------------------------------------------------------------
    bool show();
    bool hide();
    bool isVisible() const;
    bool enable();
    bool disable();
    bool isEnabled() const;
    // Repaints the whole window or a rectangle of it (inclusive corners).
    bool invalidateRect(std::optional<Rect> rect = {});
    bool hasInputFocus() const;

    // ---- Presentation ------------------------------------------------------------------
    const PresParams& presParams() const { return pp_; }
    // Sets attributes (existing ones are replaced) and applies them.
    void setPresParam(const PresParams& pp);
    // The font by compound name; returns the name in force before.
    std::string setFontCompoundName(std::string_view name);
    std::string fontCompoundName() const;
    // Colour codes of the foreground and background; return the previous ones
    // (XBPSYSCLR_TRANSPARENT when none was set).
    int setColorFG(int color);
    int setColorBG(int color);

    // The presentation space: during a paint callback the one being painted;
    // otherwise a surface kept with the window that code draws into and that
    // stays on screen over the window's own look. nullptr for windows without
    // one (entry fields, buttons).
    virtual PresSpace* lockPS();
    virtual void unlockPS();

    // ---- Events ----------------------------------------------------------------------
    // Dispatches a toolkit event to the callback methods below.
    virtual void handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2);
    // Callback methods: the toolkit's own processing, then the slot. Derived
    // classes override them and call the base for the default processing.
    // onKeyboard feeds the key to the control as if typed (a key taken from the
    // queue reaches the control here), then runs `keyboard`. Enter and Esc that
    // the control does not use go on to the parent, so a dialog's keyboard
    // slot sees them while the focus is on one of its controls.
    virtual void onKeyboard(int nKey);
    virtual void onMouse(int nEvent, Point pos, const xb::Value& mp2);
    virtual void onSetInputFocus();
    virtual void onKillInputFocus();
    virtual void onMove(Point oldPos, Point newPos);
    virtual void onResize(Size oldSize, Size newSize);
    virtual void onHelpRequest();
    virtual void onQuit();

    // ---- Members ------------------------------------------------------------------------
    xb::Value cargo;
    bool clipSiblings = false;  // Qt clips siblings itself; kept for the callers
    bool clipParent = false;
    bool tabStop = false;       // taken at create: reachable with Tab
    std::string toolTipText;    // read by the tip window; code page 850
    XbpHelpLabel* helpLink = nullptr;

    // Callback slots.
    Callback keyboard;        // (nKey, nil, self)
    Callback enter, leave, motion;  // ({x, y}, nil, self)
    Callback lbDown, lbUp, lbClick, lbDblClick, rbDown, rbUp, rbClick, wheel;
    Callback setInputFocus, killInputFocus;
    Callback move;            // (old pos, new pos, self)
    Callback resize;          // (old size, new size, self)
    Callback helpRequest, quit;

    // ---- The Qt side ------------------------------------------------------------------------
    // The window's widget, nullptr before create and after destroy (GUI thread).
    QWidget* widget() const;
    // The innermost window whose widget is w or holds w.
    static XbpWindow* fromWidget(const QWidget* w);

protected:
    // Makes the Qt widget (GUI thread); parentWidget is the parent's
    // childContainer(), nullptr for a top-level window. The default is a plain
    // pane that paints its background colour.
    virtual QWidget* createWidget(QWidget* parentWidget);
    // Runs once the widget exists, has its geometry and presentation and is
    // registered, before it is shown: connect signals, set texts.
    virtual void widgetCreated() {}
    // Runs before the widget is deleted (destroy, destructor).
    virtual void widgetDestroying() {}
    // Where the widgets of child windows go.
    virtual QWidget* childContainer() const;
    // The widget that key presses fed by code go to.
    virtual QWidget* keyTarget() const;
    // Puts colours and font of the presentation parameters onto the widget.
    virtual void applyPresParams();
    // The part of the outer rectangle the widget does not cover (top-level).
    virtual Insets outerInsets() const { return {}; }
    // Paints a pane widget (the default widget and the statics' widget):
    // background, then the class's look. The layer paints the code-drawn
    // surface over it afterwards.
    virtual void paintPane(QPainter& p, const QRect& dirty);
    // The colour of a presentation parameter (nothing when absent or
    // transparent) and whether the attribute is set at all.
    std::optional<QColor> ppColor(int attribute) const;
    bool hasPP(int attribute) const;
    // The window's font: its own compound name, else nothing (it inherits).
    std::optional<QFont> ppFont() const;
    // Re-places the widgets of the child windows after this window's container
    // changed height (children keep their bottom-left position).
    void layoutChildren();
    // Places inner widgets after a size change (a dialog's drawing area).
    virtual void layoutInterior();
    // Called when the widget's Qt geometry changed (by us or the window
    // manager): keeps the toolkit geometry, queues move and resize events.
    virtual void widgetGeometryChanged();
    // Queues an event for this window.
    void queueEvent(int nEvent, const xb::Value& mp1 = {}, const xb::Value& mp2 = {});
    // Feeds a key to the control natively; true when the control used it.
    bool deliverNativeKey(int nKey);
    // The toolkit geometry kept for the window (children: authoritative;
    // top-level: follows the window manager).
    Point pos_;
    Size size_;
    bool visible_ = true;
    PresParams pp_;

public:
    struct Private;  // the layer's own

private:
    friend struct detail::Access;
    friend class XbpDesktopWindow;
    Private* d_;
    XbpWindow* parent_ = nullptr;
    XbpWindow* owner_ = nullptr;
    std::vector<XbpWindow*> children_;
    int status_ = XBP_STAT_INIT;
    bool isDesktop_ = false;

    void applyGeometry();
    void addChild(XbpWindow* c);
    void removeChild(XbpWindow* c);
    void destroyWidget();
};

// The nearest dialog window that is w or holds it (nullptr when none).
class XbpDialog;
XbpDialog* parentDialog(XbpWindow* w);

// True while a key that a control left alone goes on to its parents (Enter,
// Esc, an unhandled function key): a window's handler tells it from a key
// typed while the window itself has the focus.
bool keyPassedOn();

}  // namespace pyx::gui
