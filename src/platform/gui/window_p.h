#pragma once
// Internals of the toolkit layer shared by its sources; not for callers.
#include <memory>
#include <vector>

#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "platform/gui/presspace.h"
#include "platform/gui/window.h"

namespace pyx::gui {

struct XbpWindow::Private {
    QPointer<QWidget> widget;
    std::unique_ptr<PresSpace> overlayPS;  // code drawing outside a paint
    PresSpace* paintPS = nullptr;          // during a paint callback
    bool creating = false;
    bool enabled = true;
    int lastContainerHeight = -1;
    std::vector<XbpWindow*> owned;  // windows this one owns (not deleted with it)
};

namespace detail {

// A plain widget that paints through its window's paintPane and shows the
// surface code drew into (lockPS) on top.
class PaneWidget : public QWidget {
public:
    explicit PaneWidget(QWidget* parent);
    QImage overlay;  // empty until code draws
    void ensureOverlay();
protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Tab and Shift+Tab pass over controls that a parent's mask hides.
    bool focusNextPrevChild(bool next) override;
};

// A widget that Qt counts as shown although the mask of a parent cuts it
// away (a control on a tab page behind another): the user does not see it.
bool maskedOut(const QWidget* w);

struct Access {
    static void paintPane(XbpWindow* w, QPainter& p, const QRect& r) { w->paintPane(p, r); }
    static void geometryChanged(XbpWindow* w) { w->widgetGeometryChanged(); }
    static XbpWindow::Private* d(XbpWindow* w) { return w->d_; }
    static void queue(XbpWindow* w, int ev, const xb::Value& a, const xb::Value& b) { w->queueEvent(ev, a, b); }
    static Insets insets(const XbpWindow* w) { return w->outerInsets(); }
    static void markDesktop(XbpWindow* w) {
        w->isDesktop_ = true;
        w->status_ = XBP_STAT_CREATE;
    }
};

// ---- The event queue (app.cpp) ----
struct QueuedEvent {
    int event = 0;
    xb::Value mp1, mp2;
    XbpWindow* obj = nullptr;
    // A key press taken from Qt: who got it and the press itself.
    QPointer<QWidget> receiver;
    std::shared_ptr<QKeyEvent> key;
};
void enqueue(QueuedEvent ev);
// Replaces a trailing motion event of the same window (pointer moves come fast).
void enqueueMotion(XbpWindow* obj, const xb::Value& pos);
void forget(XbpWindow* obj);      // drops its events and every reference (deleted)
void dropEvents(XbpWindow* obj);  // drops its queued events (destroyed)
void registerLive(XbpWindow* obj);
void unregisterLive(XbpWindow* obj);
bool delivering();             // a key is being fed to a control natively
struct DeliverGuard {
    DeliverGuard();
    ~DeliverGuard();
};
// The key press taken with the event being handled, for obj and code; taken
// away by the call.
bool takeCurrentKey(XbpWindow* obj, int code, QPointer<QWidget>& receiver, std::shared_ptr<QKeyEvent>& key);
bool bubbling();
struct BubbleGuard {
    BubbleGuard();
    ~BubbleGuard();
};
// The stack of application-modal windows; input to the others is refused.
void setAppModal(XbpWindow* w, bool on);
void installFilter();
// Reports focus changes to the file PYX_FOCUS_PROBE names (for tests over X).
void installFocusProbe();
// Whether the focus probe is on.
bool probing();
int screenHeight();
QString qt(std::string_view cp850);
std::string cp(const QString& s);
// "~O~k" marks a hot-key letter: Qt spells it "&" (and a plain "&" as "&&").
QString mnemonicText(std::string_view cp850);

}  // namespace detail
}  // namespace pyx::gui
