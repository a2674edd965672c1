/*
 * Implements the toolkit's base window on top of a Qt widget. The object keeps position, size,
 * visibility and presentation parameters itself and applies them to a widget that exists only from
 * create() to destroy(), so they can be set before and survive after. Positions count from the
 * bottom left, Qt's from the top left; applyGeometry() and widgetGeometryChanged() convert between
 * the two. Changes of geometry are queued as events, and handleEvent() passes an event to an
 * overridable on... method, which calls the program's callback. A parent has to be created before
 * its children.
 */
#include "platform/gui/window.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QVariant>

#include "platform/gui/app.h"
#include "platform/gui/help.h"
#include "platform/gui/keys.h"
#include "platform/gui/style.h"
#include "platform/gui/tabs.h"
#include "platform/gui/window_p.h"

namespace pyx::gui {

namespace {
// The widget property that holds the address of its XbpWindow: create() sets it, fromWidget()
// reads it and destroyWidget() clears it.
constexpr const char* kProp = "pyxXbpWindow";
XbpWindow::Private& extra(XbpWindow::Private* d) { return *d; }
}  // namespace

namespace detail {
PaneWidget::PaneWidget(QWidget* parent) : QWidget(parent) {}

void PaneWidget::ensureOverlay() {
    if (overlay.size() == size() && !overlay.isNull()) return;
    // At least 1 by 1 pixel, because an image of size zero is null and cannot be painted on.
    QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // When the pane grows from 100 to 130 rows, the old image is drawn at y = 30; when it shrinks
    // back, at y = -30, which cuts off the top rows.
    if (!overlay.isNull()) {
        QPainter p(&img);
        // Keep what was drawn, anchored at the bottom-left corner.
        p.drawImage(QPoint(0, img.height() - overlay.height()), overlay);
    }
    overlay = std::move(img);
}

void PaneWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // fromWidget() also climbs to ancestors, so the second test keeps a pane without a window of
    // its own from painting the background of the window around it.
    if (XbpWindow* x = XbpWindow::fromWidget(this); x && x->widget() == this) Access::paintPane(x, p, e->rect());
    if (!overlay.isNull()) p.drawImage(QPoint(0, height() - overlay.height()), overlay);
}

void PaneWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The overlay is first made by lockPS(); a pane that was never drawn on needs none when it is
    // resized.
    if (!overlay.isNull()) ensureOverlay();
}

bool PaneWidget::focusNextPrevChild(bool next) {
    // Qt hands the request up to the window, so the controls are parked there, once for the whole
    // chain.
    if (!isWindow()) return QWidget::focusNextPrevChild(next);
    // Qt walks every control it counts as shown; those behind a closed tab
    // page leave the chain for this one step.
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> parked;
    for (QWidget* w : findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && maskedOut(w)) {
            parked.emplace_back(w, w->focusPolicy());
            w->setFocusPolicy(Qt::NoFocus);
        }
    const bool moved = QWidget::focusNextPrevChild(next);
    // The change of focus can run code that deletes a parked control; its QPointer is null then.
    for (auto& [w, policy] : parked)
        if (w) w->setFocusPolicy(policy);
    return moved;
}

// True when some ancestor below the top window has a mask that leaves out the whole of w. An
// ancestor masked to its rows 0 to 23, for example, hides a control that begins at row 60. In Qt
// an empty mask means that none is set, so such ancestors are skipped.
bool maskedOut(const QWidget* w) {
    if (!w) return false;
    const QWidget* top = w->window();
    for (const QWidget* a = w->parentWidget(); a && a != top; a = a->parentWidget()) {
        const QRegion mask = a->mask();
        if (mask.isEmpty()) continue;
        if (!mask.intersects(QRect(w->mapTo(a, QPoint(0, 0)), w->size()))) return true;
    }
    return false;
}
}  // namespace detail

// ---- Construction --------------------------------------------------------------------

XbpWindow::XbpWindow(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos, std::optional<Size> size,
                     PresParams pp, std::optional<bool> visible)
    : pos_(pos.value_or(Point{})), size_(size.value_or(Size{})), visible_(visible.value_or(true)),
      pp_(std::move(pp)), d_(new Private), parent_(parent), owner_(owner) {
    onGui([&] {
        if (parent_) parent_->addChild(this);
        if (owner_) extra(owner_->d_).owned.push_back(this);
    });
    detail::registerLive(this);
}

XbpWindow::~XbpWindow() {
    onGui([&] {
        // Children first, so their widgets go before ours.
        if (!isDesktop_) {
            // A copy, because each deleted child takes itself out of children_ through
            // removeChild().
            auto kids = children_;
            for (XbpWindow* c : kids) delete c;
        }
        destroyWidget();
        // Owned windows are not deleted with their owner, unlike children; they only lose the
        // pointer to it.
        for (XbpWindow* o : extra(d_).owned) o->owner_ = nullptr;
        if (owner_ && isLive(owner_)) {
            auto& v = extra(owner_->d_).owned;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
        if (parent_ && isLive(parent_)) parent_->removeChild(this);
    });
    detail::unregisterLive(this);
    delete d_;
}

void XbpWindow::addChild(XbpWindow* c) { children_.push_back(c); }

void XbpWindow::removeChild(XbpWindow* c) {
    children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

bool XbpWindow::isTopLevel() const { return !parent_ || parent_->isDesktop_; }

std::vector<XbpWindow*> XbpWindow::childList() const {
    return onGui([&] { return children_; });
}

void XbpWindow::setParent(XbpWindow* parent) {
    onGui([&] {
        if (parent == parent_ || parent == this) return;
        if (parent_) parent_->removeChild(this);
        parent_ = parent;
        if (parent_) parent_->addChild(this);
        QWidget* w = widget();
        if (!w) return;
        if (isTopLevel()) {
            w->setParent(nullptr, w->windowFlags() | Qt::Window);
        } else if (QWidget* c = parent_->childContainer()) {
            w->setParent(c);
        }
        // pos_ keeps its numbers but now counts from the bottom left of the new parent, so the Qt
        // position has to be worked out again.
        applyGeometry();
        // QWidget::setParent() hides the widget, so the visibility is applied once more.
        w->setVisible(visible_);
    });
}

void XbpWindow::setOwner(XbpWindow* owner) {
    onGui([&] {
        if (owner_ && isLive(owner_)) {
            auto& v = extra(owner_->d_).owned;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
        owner_ = owner;
        if (owner_) extra(owner_->d_).owned.push_back(this);
    });
}

QWidget* XbpWindow::widget() const { return d_->widget.data(); }

// Climbs to the nearest widget that carries the property, so an inner part of a compound control
// yields the control's window. If that window is no longer live the result is null; the search
// does not go on to its parent.
XbpWindow* XbpWindow::fromWidget(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        QVariant v = p->property(kProp);
        if (v.isValid()) {
            auto* x = reinterpret_cast<XbpWindow*>(v.value<quintptr>());
            return isLive(x) ? x : nullptr;
        }
    }
    return nullptr;
}

// ---- Creation ---------------------------------------------------------------------------
XbpWindow& XbpWindow::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point> pos,
                             std::optional<Size> size, std::optional<PresParams> pp, std::optional<bool> visible) {
    onGui([&] {
        ensureApplication();
        // For a window that is already created the arguments are ignored as well; they take effect
        // only after a destroy().
        if (status_ == XBP_STAT_CREATE || isDesktop_) return;
        if (parent && parent != parent_) setParent(parent);
        if (owner && owner != owner_) setOwner(owner);
        if (pos) pos_ = *pos;
        if (size) size_ = *size;
        if (pp) pp_ = *pp;
        if (visible) visible_ = *visible;
        QWidget* container = nullptr;
        if (!isTopLevel()) {
            // A child needs the container of a created parent. The failure is not final: only
            // XBP_STAT_CREATE blocks a further create(), so the call can be repeated once the
            // parent exists.
            if (parent_->status_ != XBP_STAT_CREATE || !parent_->childContainer()) {
                status_ = XBP_STAT_FAILURE;
                return;
            }
            container = parent_->childContainer();
        }
        // While this is set, widgetGeometryChanged() returns at once, so the first placement
        // queues no resize or move event.
        d_->creating = true;
        QWidget* w = createWidget(container);
        if (!w) {
            d_->creating = false;
            status_ = XBP_STAT_FAILURE;
            return;
        }
        // The widget is tagged before it is placed and shown, so that fromWidget() already finds
        // this window for events those steps cause.
        w->setProperty(kProp, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
        d_->widget = w;
        w->setMouseTracking(true);
        status_ = XBP_STAT_CREATE;
        applyPresParams();
        w->setEnabled(extra(d_).enabled);
        applyGeometry();
        widgetCreated();
        d_->creating = false;
        if (QWidget* c = childContainer()) extra(d_).lastContainerHeight = c->height();
        // Shown last, when font, enabled state and geometry are in place and widgetCreated() has
        // run.
        w->setVisible(visible_);
    });
    return *this;
}

QWidget* XbpWindow::createWidget(QWidget* parentWidget) {
    auto* w = new detail::PaneWidget(parentWidget);
    if (!parentWidget) w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    return w;
}

QWidget* XbpWindow::childContainer() const { return widget(); }

// Picks the widget inside the control that should get a key: its focus proxy, else the descendant
// that last had the focus, else the widget itself.
QWidget* XbpWindow::keyTarget() const {
    QWidget* w = widget();
    if (!w) return nullptr;
    if (QWidget* proxy = w->focusProxy()) return proxy;
    if (QWidget* f = w->focusWidget(); f && w->isAncestorOf(f)) return f;
    return w;
}

void XbpWindow::destroy() {
    onGui([&] {
        if (status_ != XBP_STAT_CREATE) {
            if (!isDesktop_) status_ = XBP_STAT_INIT;
            return;
        }
        // Only the widgets go. The child objects stay in children_ with their settings, and each
        // needs its own create() to appear again.
        for (XbpWindow* c : children_) c->destroy();
        destroyWidget();
    });
}

void XbpWindow::destroyWidget() {
    if (isDesktop_) return;
    // The hook runs while the widget still exists, so derived classes can read from it one last
    // time.
    if (d_->widget) widgetDestroying();
    detail::dropEvents(this);
    // The PresSpace draws into the overlay image inside the pane, so it has to go before the
    // widget does.
    d_->overlayPS.reset();
    if (QWidget* w = d_->widget.data()) {
        // The links in both directions are cut before the deletion, so events sent by the dying
        // widget no longer lead to this window.
        d_->widget = nullptr;
        w->setProperty(kProp, QVariant());
        delete w;
    }
    status_ = XBP_STAT_INIT;
}

// ---- Geometry ------------------------------------------------------------------------------
Point XbpWindow::currentPos() const {
    if (isDesktop_) return {};
    return onGui([&] { return pos_; });
}

Size XbpWindow::currentSize() const {
    if (isDesktop_) {
        return onGui([] {
            ensureApplication();
            QScreen* s = QGuiApplication::primaryScreen();
            return s ? Size{s->geometry().width(), s->geometry().height()} : Size{};
        });
    }
    return onGui([&] { return size_; });
}

// Turns the bottom-left position into Qt's top-left one. A child at y = 10, 50 high, in a
// container of 300 gets the top 300 - 10 - 50 = 240. For a top-level window size_ includes the
// frame: with a screen height of 1080, y = 100, height 400 and insets of 30 above and 8 below, the
// inner widget gets the top 1080 - 500 + 30 = 610 and the height 362.
void XbpWindow::applyGeometry() {
    QWidget* w = widget();
    if (!w) return;
    if (isTopLevel()) {
        const Insets in = outerInsets();
        const int sh = detail::screenHeight();
        const int qw = std::max(1, size_.w - in.left - in.right);
        const int qh = std::max(1, size_.h - in.top - in.bottom);
        w->setGeometry(pos_.x + in.left, sh - (pos_.y + size_.h) + in.top, qw, qh);
    } else {
        QWidget* c = parent_ ? parent_->childContainer() : nullptr;
        const int h = c ? c->height() : 0;
        w->setGeometry(pos_.x, h - pos_.y - size_.h, std::max(0, size_.w), std::max(0, size_.h));
    }
}

// Children are placed from the bottom, so a new container height shifts their Qt position although
// their own pos_ stays the same.
void XbpWindow::layoutChildren() {
    QWidget* c = childContainer();
    if (!c) return;
    extra(d_).lastContainerHeight = c->height();
    for (XbpWindow* k : children_)
        if (k->status_ == XBP_STAT_CREATE) k->applyGeometry();
}

// The reverse of applyGeometry(), for changes that come from the widget: top 610 and height 362
// with the same insets give back height 400 and y = 100. setPosAndSize() stores its values before
// it moves the widget, so when the window takes them as asked, no difference is found here and no
// second event is queued.
void XbpWindow::widgetGeometryChanged() {
    QWidget* w = widget();
    if (!w || status_ != XBP_STAT_CREATE || d_->creating) return;
    if (isTopLevel()) {
        const Insets in = outerInsets();
        const QRect g = w->geometry();
        const Size ns{g.width() + in.left + in.right, g.height() + in.top + in.bottom};
        const Point np{g.x() - in.left, detail::screenHeight() - (g.y() - in.top) - ns.h};
        if (ns != size_) {
            const Size old = size_;
            size_ = ns;
            queueEvent(xbeP_Resize, toValue(old), toValue(ns));
        }
        if (np != pos_) {
            const Point old = pos_;
            pos_ = np;
            queueEvent(xbeP_Move, toValue(old), toValue(np));
        }
    }
    layoutInterior();
    // Only the height counts, because a change of width does not move children that are placed
    // from the left.
    if (QWidget* c = childContainer(); c && c->height() != extra(d_).lastContainerHeight) layoutChildren();
}

void XbpWindow::layoutInterior() {}

bool XbpWindow::setPos(Point pos, bool redraw) { return setPosAndSize(pos, currentSize(), redraw); }

bool XbpWindow::setSize(Size size, bool redraw) { return setPosAndSize(currentPos(), size, redraw); }

bool XbpWindow::setPosAndSize(Point pos, Size size, bool) {
    if (isDesktop_) return false;
    return onGui([&] {
        const Point oldPos = pos_;
        const Size oldSize = size_;
        pos_ = pos;
        size_ = size;
        // Before creation the values are only stored for create() to apply, and no event is
        // queued.
        if (status_ != XBP_STAT_CREATE) return true;
        applyGeometry();
        if (isTopLevel()) {
            // The window may refuse a size (minimum and maximum sizes).
            const Insets in = outerInsets();
            const QSize want(std::max(1, size.w - in.left - in.right), std::max(1, size.h - in.top - in.bottom));
            const QSize got = widget()->size();
            if (got != want) size_ = {got.width() + in.left + in.right, got.height() + in.top + in.bottom};
        }
        layoutInterior();
        layoutChildren();
        // Compared after the correction above: a window 200 wide with that as its minimum, asked
        // for 150, ends at 200 again and queues no resize here.
        if (size_ != oldSize) queueEvent(xbeP_Resize, toValue(oldSize), toValue(size_));
        if (pos_ != oldPos) queueEvent(xbeP_Move, toValue(oldPos), toValue(pos_));
        return true;
    });
}

// ---- State ------------------------------------------------------------------------------------
bool XbpWindow::show() {
    return onGui([&] {
        visible_ = true;
        if (QWidget* w = widget()) w->show();
        return true;
    });
}

bool XbpWindow::hide() {
    return onGui([&] {
        visible_ = false;
        if (QWidget* w = widget()) w->hide();
        return true;
    });
}

bool XbpWindow::isVisible() const {
    return onGui([&] {
        // isHidden() reports the widget's own state, so a window shown inside a hidden parent
        // still counts as visible.
        if (QWidget* w = widget()) return !w->isHidden();
        return visible_;
    });
}

bool XbpWindow::enable() {
    return onGui([&] {
        extra(d_).enabled = true;
        if (QWidget* w = widget()) w->setEnabled(true);
        return true;
    });
}

bool XbpWindow::disable() {
    return onGui([&] {
        extra(d_).enabled = false;
        if (QWidget* w = widget()) w->setEnabled(false);
        return true;
    });
}

bool XbpWindow::isEnabled() const {
    return onGui([&] {
        // Unlike visibility, this includes the parents: Qt reports a widget as disabled while an
        // ancestor is. Without a widget only the window's own flag counts.
        if (QWidget* w = widget()) return w->isEnabled();
        return extra(d_).enabled;
    });
}

bool XbpWindow::invalidateRect(std::optional<Rect> rect) {
    return onGui([&] {
        QWidget* w = widget();
        if (!w) return false;
        if (!rect) {
            w->update();
        } else {
            const int h = w->height();
            // The corners may come in either order. Both ends are inclusive, hence the - 1 below:
            // in a pane 100 high, y from 0 to 9 becomes the rows 90 to 99.
            const int l = std::min(rect->x1, rect->x2), r = std::max(rect->x1, rect->x2);
            const int t = h - 1 - std::max(rect->y1, rect->y2), b = h - 1 - std::min(rect->y1, rect->y2);
            w->update(QRect(QPoint(l, t), QPoint(r, b)));
        }
        return true;
    });
}

bool XbpWindow::hasInputFocus() const {
    return onGui([&] {
        QWidget* w = widget();
        QWidget* f = QApplication::focusWidget();
        // The focus may sit on an inner part of the control, but not in a child XbpWindow, for
        // which fromWidget() gives that child.
        return w && f && (f == w || w->isAncestorOf(f)) && fromWidget(f) == this;
    });
}

// ---- Presentation ---------------------------------------------------------------------------------
void XbpWindow::setPresParam(const PresParams& pp) {
    onGui([&] {
        // Merged into the present parameters, so attributes not named in pp keep their values;
        // create() replaces the whole list instead.
        for (const auto& [a, v] : pp) ppSet(pp_, a, v);
        if (widget()) {
            applyPresParams();
            widget()->update();
        }
    });
}

std::string XbpWindow::fontCompoundName() const {
    return onGui([&] {
        auto v = ppValue(pp_, XBP_PP_COMPOUNDNAME);
        return v && v->isChar() ? v->str() : std::string();
    });
}

std::string XbpWindow::setFontCompoundName(std::string_view name) {
    std::string old = fontCompoundName();
    setPresParam({{XBP_PP_COMPOUNDNAME, xb::Value(std::string(name))}});
    return old;
}

int XbpWindow::setColorFG(int color) {
    auto v = onGui([&] { return ppValue(pp_, XBP_PP_FGCLR); });
    setPresParam({{XBP_PP_FGCLR, color}});
    // The former colour is returned, or XBPSYSCLR_TRANSPARENT when none was set, so a caller can
    // restore it later.
    return v && v->isNum() ? int(v->num()) : XBPSYSCLR_TRANSPARENT;
}

int XbpWindow::setColorBG(int color) {
    auto v = onGui([&] { return ppValue(pp_, XBP_PP_BGCLR); });
    setPresParam({{XBP_PP_BGCLR, color}});
    return v && v->isNum() ? int(v->num()) : XBPSYSCLR_TRANSPARENT;
}

bool XbpWindow::hasPP(int attribute) const { return ppValue(pp_, attribute).has_value(); }

std::optional<QColor> XbpWindow::ppColor(int attribute) const {
    auto v = ppValue(pp_, attribute);
    if (!v || !v->isNum()) return std::nullopt;
    return colorOf(int(v->num()));
}

std::optional<QFont> XbpWindow::ppFont() const {
    auto v = ppValue(pp_, XBP_PP_COMPOUNDNAME);
    if (!v || !v->isChar() || v->str().empty()) return std::nullopt;
    return fontFromCompoundName(v->str());
}

void XbpWindow::applyPresParams() {
    QWidget* w = widget();
    if (!w) return;
    // Only the font is handed to the widget here; paintPane() looks up the background colour each
    // time it paints.
    if (auto f = ppFont()) w->setFont(*f);
}

void XbpWindow::paintPane(QPainter& p, const QRect& dirty) {
    if (auto c = ppColor(XBP_PP_BGCLR)) p.fillRect(dirty, *c);
}

// During a paint the PresSpace of that paint is returned. Otherwise drawing goes to the overlay
// image, which paintEvent() puts over the background, so it survives repaints. Null when there is
// no widget or it is not a PaneWidget.
PresSpace* XbpWindow::lockPS() {
    return onGui([&]() -> PresSpace* {
        if (d_->paintPS) return d_->paintPS;
        auto* pane = dynamic_cast<detail::PaneWidget*>(widget());
        if (!pane) return nullptr;
        pane->ensureOverlay();
        if (!d_->overlayPS) {
            // The callback holds a QPointer, so a call after the pane is gone does nothing.
            QPointer<detail::PaneWidget> guard(pane);
            d_->overlayPS = std::make_unique<PresSpace>(&pane->overlay, [guard] {
                if (guard) guard->update();
            });
            d_->overlayPS->setFont(pane->font());
        }
        return d_->overlayPS.get();
    });
}

// Nothing to release: the window keeps the overlay's PresSpace for the next lockPS(), until
// destroyWidget() frees it.
void XbpWindow::unlockPS() {}

// ---- Events ----------------------------------------------------------------------------------------
void XbpWindow::queueEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    PostAppEvent(nEvent, mp1, mp2, this);
}

// Parameters of the wrong type do not stop an event: a key that is not a number becomes 0, and a
// missing point or size becomes {0, 0}.
void XbpWindow::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    switch (nEvent) {
    case xbeP_Keyboard:
        onKeyboard(mp1.isNum() ? int(mp1.num()) : 0);
        break;
    case xbeM_Enter: case xbeM_Leave: case xbeM_Motion: case xbeM_LbDown: case xbeM_LbUp:
    case xbeM_LbClick: case xbeM_LbDblClick: case xbeM_RbDown: case xbeM_RbUp: case xbeM_RbClick:
    case xbeM_Wheel:
        onMouse(nEvent, pointFrom(mp1).value_or(Point{}), mp2);
        break;
    case xbeP_SetInputFocus: onSetInputFocus(); break;
    case xbeP_KillInputFocus: onKillInputFocus(); break;
    case xbeP_Move: onMove(pointFrom(mp1).value_or(Point{}), pointFrom(mp2).value_or(Point{})); break;
    case xbeP_Resize: onResize(sizeFrom(mp1).value_or(Size{}), sizeFrom(mp2).value_or(Size{})); break;
    case xbeP_HelpRequest: onHelpRequest(); break;
    case xbeP_Quit: onQuit(); break;
    default: break;
    }
}

namespace {
// F1 to F24, with or without Shift, Alt and Ctrl.
bool isFunctionKey(int nKey) {
    if (nKey < xbeK_VIRTUAL) return false;
    // Each modifier is an offset added to the key code. Taken off in the order Ctrl, Alt, Shift,
    // they leave the bare code for the range test.
    int rest = nKey - xbeK_VIRTUAL;
    if (rest >= xbeK_CTRL_OFFSET) rest -= xbeK_CTRL_OFFSET;
    if (rest >= xbeK_ALT_OFFSET) rest -= xbeK_ALT_OFFSET;
    if (rest >= xbeK_SHIFT_OFFSET) rest -= xbeK_SHIFT_OFFSET;
    return rest >= VK_F1 && rest <= VK_F24;
}

bool isPageKey(int nKey) {
    return nKey == xbeK_CTRL_TAB || nKey == xbeK_CTRL_SH_TAB || nKey == keyCtrl(VK_NEXT) || nKey == keyCtrl(VK_PRIOR);
}
}  // namespace

void XbpWindow::onKeyboard(int nKey) {
    // The keys that turn tab pages go to the page that holds the control.
    const bool pageKey = isPageKey(nKey);
    // A key on its way up from a child is not given to this widget, since the control where it
    // began has already had its turn.
    const bool used = detail::bubbling() || pageKey ? false : deliverNativeKey(nKey);
    // Read before the call, because the handler may replace itself or delete the window.
    const bool ownHandler = bool(keyboard);
    if (keyboard) keyboard(xb::Value(nKey), {}, this);
    if (!isLive(this)) return;
    // Enter and Esc the control did not use go on to its parent; so does a
    // function key that neither the control, a handler of its own nor a
    // program-wide one takes, so that the window's keys work wherever its
    // focus is.
    const bool passOn = nKey == xbeK_ENTER || nKey == xbeK_ESC || pageKey ||
                        (isFunctionKey(nKey) && !ownHandler && !SetAppEvent(nKey));
    // From a control beside the pages (a button of the dialog) the page in
    // front turns.
    if (pageKey && !dynamic_cast<XbpTabPage*>(this))
        for (XbpWindow* c : childList())
            if (auto* t = dynamic_cast<XbpTabPage*>(c); t && !t->isMinimized() && !t->tabHidden())
                return t->onKeyboard(nKey);
    if (!used && passOn && parent_ && !parent_->isDesktop_ && isLive(parent_)) {
        // Marks the key as passed on, so that the parent runs its handlers without delivering it
        // natively.
        detail::BubbleGuard g;
        parent_->onKeyboard(nKey);
    }
}

// Gives the key to the Qt widget and tells whether it was used. The Qt event the key came from is
// preferred, with its own receiver; if there is none, one is built from the key code and sent to
// keyTarget(). False also when no widget or no such event exists.
bool XbpWindow::deliverNativeKey(int nKey) {
    return onGui([&] {
        if (!widget()) return false;
        QPointer<QWidget> receiver;
        std::shared_ptr<QKeyEvent> key;
        if (!detail::takeCurrentKey(this, nKey, receiver, key) || !receiver) {
            receiver = keyTarget();
            key = keyEventFor(nKey);
            if (!key || !receiver) return false;
        }
        detail::DeliverGuard guard;
        // Qt widgets call ignore() on keys they do not use, so the event has to start as accepted
        // for the test below to mean anything.
        key->setAccepted(true);
        // The key is replayed past QApplication, which marks a window whose
        // focus moves by Tab so that buttons draw their focus: mark it here.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && receiver->window()) receiver->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        // event() is protected in QWidget but public in QObject, hence the cast; the call is
        // virtual and still reaches the widget's own version.
        static_cast<QObject*>(receiver.data())->event(key.get());
        const bool used = key->isAccepted();
        if (tab)
            if (QWidget* f = QApplication::focusWidget()) f->update();
        // Buttons act on the release of the space bar: it follows at once.
        if (receiver && key->key() == Qt::Key_Space && qobject_cast<QAbstractButton*>(receiver.data())) {
            QKeyEvent release(QEvent::KeyRelease, key->key(), key->modifiers(), key->text());
            static_cast<QObject*>(receiver.data())->event(&release);
        }
        return used;
    });
}

void XbpWindow::onMouse(int nEvent, Point pos, const xb::Value& mp2) {
    Callback* slot = nullptr;
    switch (nEvent) {
    case xbeM_Enter: slot = &enter; break;
    case xbeM_Leave: slot = &leave; break;
    case xbeM_Motion: slot = &motion; break;
    case xbeM_LbDown: slot = &lbDown; break;
    case xbeM_LbUp: slot = &lbUp; break;
    case xbeM_LbClick: slot = &lbClick; break;
    case xbeM_LbDblClick: slot = &lbDblClick; break;
    case xbeM_RbDown: slot = &rbDown; break;
    case xbeM_RbUp: slot = &rbUp; break;
    case xbeM_RbClick: slot = &rbClick; break;
    case xbeM_Wheel: slot = &wheel; break;
    default: return;
    }
    // Enter and Leave pass an empty value in place of a position.
    if (*slot) (*slot)(nEvent == xbeM_Enter || nEvent == xbeM_Leave ? xb::Value() : toValue(pos), mp2, this);
}

void XbpWindow::onSetInputFocus() {
    if (setInputFocus) setInputFocus({}, {}, this);
}

void XbpWindow::onKillInputFocus() {
    if (killInputFocus) killInputFocus({}, {}, this);
}

void XbpWindow::onMove(Point oldPos, Point newPos) {
    if (move) move(toValue(oldPos), toValue(newPos), this);
}

void XbpWindow::onResize(Size oldSize, Size newSize) {
    if (resize) resize(toValue(oldSize), toValue(newSize), this);
}

// A handler set by the program replaces the standard help; it is not called in addition.
void XbpWindow::onHelpRequest() {
    if (helpRequest) helpRequest({}, {}, this);
    else showHelpFor(this);
}

void XbpWindow::onQuit() {
    if (quit) quit({}, {}, this);
}

}  // namespace pyx::gui
