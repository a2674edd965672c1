/*
 * Builds the dialog as one Qt top-level widget holding an optional menu strip and the drawing
 * area. Outer and client sizes are converted through frameInsets(), while outerInsets() tells how
 * much of the frame lies outside the Qt widget: all of it with a title bar, none without. Creation
 * goes from createWidget() and widgetCreated() to the drawing area, then layoutInterior(), and
 * shows the window last. Title, size limits and modal state live in members, so they can be set
 * without a widget. Work on widgets goes through onGui().
 */
#include "platform/gui/dialog.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "platform/gui/app.h"
#include "platform/gui/style.h"
#include "platform/gui/window_p.h"

namespace pyx::gui {

namespace {
constexpr int kTitleHeight = 23;

// Any value not listed counts as a thick border of 8 pixels.
int borderWidth(int border) {
    switch (border) {
    case XBPDLG_NO_BORDER: return 0;
    case XBPDLG_RAISEDBORDERTHIN: case XBPDLG_RECESSEDBORDERTHIN: case XBPDLG_RAISEDBORDERTHIN_FIXED:
    case XBPDLG_THINBORDER:
        return 1;
    case XBPDLG_DLGBORDER: return 3;
    default: return 8;  // the thick, sizable borders
    }
}

bool fixedBorder(int border) {
    return border == XBPDLG_RAISEDBORDERTHICK_FIXED || border == XBPDLG_RAISEDBORDERTHIN_FIXED ||
           border == XBPDLG_DLGBORDER || border == XBPDLG_NO_BORDER || border == XBPDLG_THINBORDER;
}
}  // namespace

// ---- XbpIWindow ---------------------------------------------------------------------------
void XbpIWindow::paintPane(QPainter& p, const QRect& dirty) {
    std::optional<QColor> c = ppColor(XBP_PP_BGCLR);
    // The system colour is used only when no background is set at all. One that is set but yields
    // no colour leaves the pane unpainted.
    if (!c && !hasPP(XBP_PP_BGCLR)) c = colorOf(XBPSYSCLR_DIALOGBACKGROUND);
    if (c) p.fillRect(dirty, *c);
}

// ---- XbpDialog --------------------------------------------------------------------------------
XbpDialog::XbpDialog(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                     PresParams pp, std::optional<bool> visible)
    : XbpWindow(parent, owner, pos, size, std::move(pp), visible) {
    // The area starts with no size; layoutInterior() gives it one once the dialog's widget exists.
    drawingArea_ = new XbpIWindow(this, this, Point{0, 0}, Size{}, {}, true);
}

XbpDialog::~XbpDialog() {
    onGui([&] {
        // Covers a dialog deleted while still modal. After destroy() modal_ is already modeless,
        // so the state is not released twice.
        if (modal_ == XBP_DISP_APPMODAL) detail::setAppModal(this, false);
    });
}

Insets XbpDialog::frameInsets() const {
    const int b = borderWidth(border);
    return {b, b, b, b + (titleBar ? kTitleHeight : 0)};
}

// Without a title bar the border is painted inside the widget, so the widget's size is already the
// outer size.
Insets XbpDialog::outerInsets() const { return titleBar ? frameInsets() : Insets{}; }

// The menu bar lies between the frame and the client area.
static int menuHeight(const QWidget* menu) { return menu ? menu->sizeHint().height() : 0; }

// Y grows upwards here, so title bar and menu are added to y2. With a thick border, a title bar
// and no menu, a client area of 400 x 300 at 0,0 gives {-8, -8, 408, 331}, a frame of 416 x 339.
Rect XbpDialog::calcFrameRect(const Rect& client) const {
    const Insets in = frameInsets();
    const int top = in.top + onGui([&] { return menuHeight(menu_); });
    return {client.x1 - in.left, client.y1 - in.bottom, client.x2 + in.right, client.y2 + top};
}

// Undoes calcFrameRect() as long as border, title bar and menu stay the same. Nothing is clamped:
// a frame smaller than its insets gives a reversed rectangle.
Rect XbpDialog::calcClientRect(const Rect& frame) const {
    const Insets in = frameInsets();
    const int top = in.top + onGui([&] { return menuHeight(menu_); });
    return {frame.x1 + in.left, frame.y1 + in.bottom, frame.x2 - in.right, frame.y2 - top};
}

XbpDialog& XbpDialog::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                             std::optional<Size> size, std::optional<PresParams> pp, std::optional<bool> visible) {
    onGui([&] {
        // A second create() on a created dialog changes nothing.
        if (status() == XBP_STAT_CREATE) return;
        const bool show = visible.value_or(visible_);
        Size s = size.value_or(size_);
        // One missing dimension is enough to replace both, but only if clientSize is complete.
        if ((s.w <= 0 || s.h <= 0) && clientSize.w > 0 && clientSize.h > 0) {
            Rect f = calcFrameRect({0, 0, clientSize.w, clientSize.h});
            s = {f.x2 - f.x1, f.y2 - f.y1};
        }
        // Created hidden, so that the window first appears with its drawing area in place; the
        // wanted visibility is stored afterwards.
        XbpWindow::create(parent, owner, pos, s, pp, false);
        visible_ = show;
        if (status() != XBP_STAT_CREATE) return;
        drawingArea_->create();
        layoutInterior();
        if (show) this->show();
    });
    return *this;
}

void XbpDialog::destroy() {
    onGui([&] {
        if (modal_ == XBP_DISP_APPMODAL) {
            detail::setAppModal(this, false);
            modal_ = XBP_DISP_MODELESS;
        }
        XbpWindow::destroy();
    });
}

// The parent widget passed in is ignored: the Qt parent is the owner's top-level window, or none
// if the owner is gone or has no widget.
QWidget* XbpDialog::createWidget(QWidget*) {
    Qt::WindowFlags f = taskList ? Qt::Window : Qt::Dialog;
    if (!titleBar) {
        f |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint drops Qt's default title bar buttons, so each one wanted must be
        // added below.
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (sysMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (minButton) f |= Qt::WindowMinimizeButtonHint;
        if (maxButton) f |= Qt::WindowMaximizeButtonHint;
    }
    if (alwaysOnTop) f |= Qt::WindowStaysOnTopHint;
    if (fixedBorder(border)) f |= Qt::MSWindowsFixedSizeDialogHint;
    QWidget* ownerWindow = nullptr;
    if (owner() && isLive(owner()) && owner()->widget()) ownerWindow = owner()->widget()->window();
    auto* w = new detail::PaneWidget(ownerWindow);
    w->setWindowFlags(f);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setFocusPolicy(Qt::NoFocus);  // SetAppFocus still gives it the focus; Tab skips it
    return w;
}

// Applies the title and limits that were set while there was no widget.
void XbpDialog::widgetCreated() {
    widget()->setWindowTitle(detail::qt(title_));
    applySizeLimits();
}

// A frameless dialog of 200 x 100 with a border of 1 and a menu 20 high gives the drawing area 198
// x 78. Its position counts from the bottom left, the menu's from the top left, so both use b, b
// without overlapping.
void XbpDialog::layoutInterior() {
    QWidget* w = widget();
    if (!w || !drawingArea_) return;
    const int b = titleBar ? 0 : borderWidth(border);
    const int mh = menuHeight(menu_);
    const int cw = w->width() - 2 * b, ch = w->height() - 2 * b - mh;
    if (menu_) menu_->setGeometry(b, b, cw, mh);
    drawingArea_->setPosAndSize({b, b}, {cw, ch});
}

void XbpDialog::applyPresParams() {
    XbpWindow::applyPresParams();
    // Colours belong to the drawing area.
    PresParams colours;
    // Everything but the compound name is passed on, not only colours.
    for (const auto& [a, v] : pp_)
        if (a != XBP_PP_COMPOUNDNAME) colours.emplace_back(a, v);
    if (!colours.empty()) drawingArea_->setPresParam(colours);
}

void XbpDialog::paintPane(QPainter& p, const QRect& dirty) {
    QWidget* w = widget();
    p.fillRect(dirty, *colorOf(XBPSYSCLR_DIALOGBACKGROUND));
    const int b = titleBar ? 0 : borderWidth(border);
    if (b == 0 || !w) return;
    // Our own frame for a window without a title bar.
    const QRect r = w->rect();
    p.setPen(*colorOf(XBPSYSCLR_3DDARKSHADOW));
    // drawRect() puts its right and bottom lines one pixel beyond the rectangle, hence the -1.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // At most two lines are drawn; the rest of a wider border keeps the background colour.
    if (b > 1) {
        p.setPen(*colorOf(XBPSYSCLR_3DHIGHLIGHT));
        p.drawRect(r.adjusted(1, 1, -2, -2));
    }
}

bool XbpDialog::setTitle(const std::string& title) {
    return onGui([&] {
        title_ = title;
        if (QWidget* w = widget()) w->setWindowTitle(detail::qt(title_));
        return true;
    });
}

std::string XbpDialog::getTitle() const {
    return onGui([&] { return title_; });
}

void XbpDialog::setMinSize(Size s) {
    onGui([&] {
        minSize_ = s;
        applySizeLimits();
    });
}

void XbpDialog::setMaxSize(Size s) {
    onGui([&] {
        maxSize_ = s;
        applySizeLimits();
    });
}

// Limits are stored as outer sizes, but Qt limits the widget. With a thick border and a title bar,
// a minimum of 416 x 339 becomes 400 x 300. A limit with either side zero or less counts as none.
void XbpDialog::applySizeLimits() {
    QWidget* w = widget();
    if (!w) return;
    const Insets in = outerInsets();
    auto client = [&](Size s) { return QSize(std::max(1, s.w - in.left - in.right), std::max(1, s.h - in.top - in.bottom)); };
    const QSize mn = minSize_.w > 0 && minSize_.h > 0 ? client(minSize_) : QSize(0, 0);
    const QSize mx = maxSize_.w > 0 && maxSize_.h > 0 ? client(maxSize_) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (w->minimumSize() != mn) w->setMinimumSize(mn);
    if (w->maximumSize() != mx) w->setMaximumSize(mx);
}

int XbpDialog::setModalState(int state) {
    return onGui([&] {
        const int old = modal_;
        // An unknown state changes nothing and returns the current one.
        if (state != XBP_DISP_MODELESS && state != XBP_DISP_APPMODAL) return old;
        modal_ = state;
        detail::setAppModal(this, state == XBP_DISP_APPMODAL);
        return old;
    });
}

bool XbpDialog::toFront() {
    return onGui([&] {
        QWidget* w = widget();
        if (!w) return false;
        w->raise();
        w->activateWindow();
        return true;
    });
}

void XbpDialog::setMenuWidget(QWidget* w) {
    onGui([&] {
        menu_ = w;
        if (menu_ && widget()) {
            menu_->setParent(widget());
            // setParent() hides a widget, so it must be shown again.
            menu_->show();
        }
        layoutInterior();
    });
}

// These three events end in the virtual handlers and do not reach XbpWindow::handleEvent().
// Closing only runs the callback; the window is not destroyed here.
void XbpDialog::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    switch (nEvent) {
    case xbeP_Close: onClose(); break;
    case xbeP_SetDisplayFocus: onSetDisplayFocus(); break;
    case xbeP_KillDisplayFocus: onKillDisplayFocus(); break;
    default: XbpWindow::handleEvent(nEvent, mp1, mp2); break;
    }
}

void XbpDialog::onClose() {
    if (close) close({}, {}, this);
}

void XbpDialog::onSetDisplayFocus() {
    if (setDisplayFocus) setDisplayFocus({}, {}, this);
}

void XbpDialog::onKillDisplayFocus() {
    if (killDisplayFocus) killDisplayFocus({}, {}, this);
}

// The search begins with w itself, so a dialog is its own answer. It gives nullptr on reaching the
// desktop or a window no longer live.
XbpDialog* parentDialog(XbpWindow* w) {
    for (XbpWindow* x = w; x && isLive(x) && !x->isDesktop(); x = x->parent())
        if (auto* d = dynamic_cast<XbpDialog*>(x)) return d;
    return nullptr;
}

}  // namespace pyx::gui
