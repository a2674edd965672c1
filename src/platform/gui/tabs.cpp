/*
 * Draws a page with a tab on its top edge and moves the focus between the pages under one parent.
 * A click on the tab or its access key queues xbeP_TabActivate; handleEvent() passes it to
 * onTabActivate(), which calls the program's tabActivate callback and then focusFront(). Nothing
 * here changes pages by itself: minimize() and maximize() do that when called, by reshaping the
 * widget's mask. A callback can destroy a page, hence the isLive() checks after it.
 */
#include "platform/gui/tabs.h"

#include <algorithm>

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QShortcutEvent>

#include "platform/gui/app.h"
#include "platform/gui/style.h"
#include "platform/gui/window_p.h"

namespace pyx::gui {

namespace {
// The offsets are percentages of the width cut off at the left and the right. Width 400 with
// offsets 20 and 60 gives x 80 to 160, a tab 80 wide; offsets that meet or cross give an empty
// rectangle, which means a hidden tab.
QRect qtTab(const XbpTabPage* t, int w) {
    int x1 = w * std::clamp(t->preOffset, 0, 100) / 100;
    int x2 = w * (100 - std::clamp(t->postOffset, 0, 100)) / 100;
    if (x2 <= x1) return {};
    return QRect(x1, 0, x2 - x1, t->tabHeight);
}
}  // namespace

class TabPageWidget : public detail::PaneWidget {
public:
    TabPageWidget(QWidget* parent, XbpTabPage* page) : detail::PaneWidget(parent), page_(page) {}

    // The access key of the caption ("~" marks it) acts as a click on the
    // tab, and the focus goes to the page as with Ctrl+Tab.
    void setAccessKey(const QString& text) {
        if (shortcut_ != 0) releaseShortcut(shortcut_);
        shortcut_ = 0;
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) shortcut_ = grabShortcut(key, Qt::WindowShortcut);
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == shortcut_ &&
            shortcut_ != 0) {
            // A true mp1 marks the keyboard route, on which handleEvent() forces the focus move; a
            // click sends it empty.
            if (page_->isEnabled() && !page_->tabHidden())
                detail::Access::queue(page_, xbeP_TabActivate, xb::Value(true), {});
            return true;
        }
        return detail::PaneWidget::event(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (qtTab(page_, width()).contains(e->position().toPoint())) {
            detail::Access::queue(page_, xbeP_TabActivate, {}, {});
            e->accept();
            return;
        }
        detail::PaneWidget::mousePressEvent(e);
    }

private:
    XbpTabPage* page_;
    int shortcut_ = 0;
};

bool XbpTabPage::setCaption(const std::string& text) {
    return onGui([&] {
        caption = text;
        // Before the widget exists only the caption is stored, and widgetCreated() sets the access
        // key later.
        if (auto* w = static_cast<TabPageWidget*>(widget())) {
            w->setAccessKey(detail::mnemonicText(caption));
            w->update();
        }
        return true;
    });
}

bool XbpTabPage::minimize() {
    return onGui([&] {
        minimized = true;
        applyMask();
        return true;
    });
}

bool XbpTabPage::maximize() {
    return onGui([&] {
        minimized = false;
        applyMask();
        if (widget()) widget()->raise();
        return true;
    });
}

bool XbpTabPage::tabHidden() const { return qtTab(this, size_.w).isEmpty(); }

Rect XbpTabPage::tabRect() const {
    QRect r = qtTab(this, size_.w);
    if (r.isEmpty()) return {};
    // Rows count from the bottom here: with height 300 and a 24 pixel tab the result spans 276 to
    // 299.
    return Rect{r.left(), size_.h - r.bottom() - 1, r.right(), size_.h - 1};
}

void XbpTabPage::applyMask() {
    QWidget* w = widget();
    if (!w) return;
    QRegion region(qtTab(this, w->width()));
    // The body begins in the tab's last row, hence the -1 and +1, so the two parts join.
    if (!minimized) region += QRegion(0, tabHeight - 1, w->width(), std::max(0, w->height() - tabHeight + 1));
    // Qt takes an empty region as no mask at all, which would show the whole page, so one pixel is
    // kept instead.
    w->setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
    // The mask clips the page's children too: a minimized page shows only its tab.
    w->update();
}

void XbpTabPage::handleEvent(int nEvent, const xb::Value& mp1, const xb::Value& mp2) {
    if (nEvent == xbeP_TabActivate) {
        onTabActivate();
        // By its access key: the focus goes into the page in front.
        if (mp1.isLogical() && mp1.logical() && isLive(this)) focusFront(true);
        return;
    }
    XbpWindow::handleEvent(nEvent, mp1, mp2);
}

void XbpTabPage::onTabActivate() {
    if (tabActivate) tabActivate({}, {}, this);
    if (isLive(this)) focusFront();
}

void XbpTabPage::onKeyboard(int nKey) {
    const bool forward = nKey == xbeK_CTRL_TAB || nKey == keyCtrl(VK_NEXT);
    if (!forward && nKey != xbeK_CTRL_SH_TAB && nKey != keyCtrl(VK_PRIOR)) return XbpWindow::onKeyboard(nKey);
    // The pages beside this one whose tabs the user sees, left to right.
    std::vector<XbpTabPage*> pages;
    if (XbpWindow* p = parent())
        for (XbpWindow* c : p->childList())
            if (auto* t = dynamic_cast<XbpTabPage*>(c); t && t->widget() && !t->widget()->isHidden() && !t->tabHidden() &&
                                                       t->isEnabled())
                pages.push_back(t);
    std::stable_sort(pages.begin(), pages.end(), [](XbpTabPage* a, XbpTabPage* b) { return a->preOffset < b->preOffset; });
    auto at = std::find(pages.begin(), pages.end(), this);
    if (pages.size() < 2 || at == pages.end()) return;
    const size_t i = size_t(at - pages.begin());
    // Wraps round at both ends. Adding the size before taking 1 keeps the unsigned sum from going
    // below zero: with three pages, back from 0 gives (0 + 3 - 1) % 3 = 2.
    const size_t next = forward ? (i + 1) % pages.size() : (i + pages.size() - 1) % pages.size();
    XbpTabPage* shown = pages[next];
    shown->onTabActivate();
    // onTabActivate() has tried focusFront() already, but that call leaves a visible focus alone;
    // this one forces the move.
    if (isLive(shown)) shown->focusFront(true);
}

void XbpTabPage::focusFront(bool byKey) {
    onGui([&] {
        QWidget* f = QApplication::focusWidget();
        QWidget* top = widget() ? widget()->window() : nullptr;
        // Gives up when another window has the focus, or when a widget not masked out has it and
        // no key asked for the move. A focus left in a masked part is moved in either case.
        if (!top || (f && f->window() != top) || (f && !byKey && !detail::maskedOut(f))) return false;
        // The page now in front of this one's group takes it.
        QWidget* front = nullptr;
        // With several pages not minimized, the last in the child list is taken, as each match
        // overwrites the one before.
        if (XbpWindow* p = parent())
            for (XbpWindow* c : p->childList())
                if (auto* t = dynamic_cast<XbpTabPage*>(c); t && !t->minimized && t->widget() && !t->widget()->isHidden())
                    front = t->widget();
        if (!front) return false;
        // The focus chain is a ring through the whole window, so the walk ends on returning to
        // front and skips widgets outside it.
        for (QWidget* c = front->nextInFocusChain(); c && c != front; c = c->nextInFocusChain())
            if (front->isAncestorOf(c) && (c->focusPolicy() & Qt::TabFocus) && c->isEnabled() &&
                c->isVisibleTo(top) && !detail::maskedOut(c) && !c->focusProxy()) {
                c->setFocus(Qt::TabFocusReason);
                return true;
            }
        return false;
    });
}

QWidget* XbpTabPage::createWidget(QWidget* parentWidget) { return new TabPageWidget(parentWidget, this); }

void XbpTabPage::widgetCreated() {
    applyMask();
    static_cast<TabPageWidget*>(widget())->setAccessKey(detail::mnemonicText(caption));
}

void XbpTabPage::onResize(Size oldSize, Size newSize) {
    XbpWindow::onResize(oldSize, newSize);
    applyMask();
}

void XbpTabPage::paintPane(QPainter& p, const QRect&) {
    QWidget* w = widget();
    const QColor face = *colorOf(XBPSYSCLR_DIALOGBACKGROUND);
    const QColor light = *colorOf(XBPSYSCLR_3DHIGHLIGHT), dark = *colorOf(XBPSYSCLR_3DSHADOW);
    QRect body(0, tabHeight - 1, w->width(), w->height() - tabHeight + 1);
    p.fillRect(w->rect(), face);
    if (!minimized) {
        p.setPen(light);
        p.drawLine(body.topLeft(), body.bottomLeft());
        p.drawLine(body.topLeft(), body.topRight());
        p.setPen(dark);
        p.drawLine(body.bottomLeft(), body.bottomRight());
        p.drawLine(body.topRight(), body.bottomRight());
    }
    QRect tab = qtTab(this, w->width());
    if (tab.isEmpty()) return;
    // A front tab reaches one row below its own rectangle, so the fill wipes out the body's light
    // top line under it and tab and page join; this needs the body drawn first. A minimized tab
    // starts 2 pixels lower instead.
    QRect t = tab.adjusted(0, minimized ? 2 : 0, -1, minimized ? 0 : 1);
    p.fillRect(t, face);
    p.setPen(light);
    p.drawLine(t.bottomLeft(), t.topLeft());
    p.drawLine(t.topLeft(), t.topRight());
    p.setPen(dark);
    p.drawLine(t.topRight(), t.bottomRight());
    p.setPen(w->palette().color(QPalette::WindowText));
    QString text = detail::mnemonicText(caption);
    p.drawText(t, int(Qt::AlignCenter | Qt::TextShowMnemonic), text);
}

}  // namespace pyx::gui
