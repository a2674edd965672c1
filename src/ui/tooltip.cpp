/*
 * Turns a steady poll of the last GUI event into one tip window that comes and goes. execute()
 * runs on the worker thread and only posts looks; each look is a poll() on the GUI thread, which
 * compares the event's window and position with the ones it tracked before and calls showTip() or
 * hideTip(). showTip() has DisplayToolTip() build the window and PaintTheTip() size and draw it
 * while it is still hidden. The atomics are the state both threads touch; the window pointers
 * belong to the looks.
 */
#include "ui/tooltip.h"

#include <cctype>

#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/gui/presspace.h"
#include "platform/xbase/runtime.h"

namespace pyx {

namespace {

double now() { return xb::clock().secondsSinceMidnight(); }

bool isBlank(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isspace(c)) return false;
    return true;
}

}  // namespace

// A null window returns aPos unchanged. Point (5,5) in a button at (10,20) inside a dialog at
// (100,200) gives (115,225).
gui::Point CALCABSOLUTEPOSITION(gui::Point aPos, gui::XbpWindow* oXbp) {
    gui::Point p = aPos;
    for (gui::XbpWindow* w = oXbp; w && !w->isDesktop(); w = w->parent()) {
        const gui::Point at = w->currentPos();
        p.x += at.x;
        p.y += at.y;
    }
    return p;
}

VykTooltip::VykTooltip() : alive_(std::make_shared<std::atomic<bool>>(true)) {
    nTipSensitivity = 1;
    producerID = gui::ThreadId();
    lPause = false;
}

VykTooltip::~VykTooltip() { end(); }

void VykTooltip::end() {
    // The order matters: with alive_ false first, a look still queued returns before it touches
    // this object, and ending_ then lets the loop leave so that the wait can finish.
    alive_->store(false);
    ending_ = true;
    stopAndWait();
    if (gui::isGuiThread()) hideTip();
}

void VykTooltip::atStart() {
    lTipIsShown = false;
    oLastMotionXBP = nullptr;
    aLastMotionPos.reset();
}

void VykTooltip::execute() {
    while (!ending_) {
        // Paused without a tip: a slow look; paused with a tip the tip must
        // still go away, so the normal pace holds. The pace is the run-time
        // clock's, in 0.1 s steps so that an end is seen at once.
        const int steps = lPause && !lTipIsShown ? 50 : 1;
        for (int i = 0; i < steps && !ending_; ++i) xb::clock().sleepHundredths(10);
        if (ending_) break;
        if (lPause && !lTipIsShown) continue;
        // The look runs on the GUI thread; one at a time is queued.
        if (pollQueued_.exchange(true)) continue;
        std::shared_ptr<std::atomic<bool>> alive = alive_;
        // The lambda holds its own share of the flag, so it can test it after the object is gone;
        // nothing of this may be used before that test.
        gui::postToGuiThread([this, alive] {
            if (!alive->load()) return;
            pollQueued_ = false;
            poll();
        });
    }
}

void VykTooltip::poll() {
    xb::Value mp1, mp2;
    gui::XbpWindow* obj = nullptr;
    const int nEvent = gui::LastAppEvent(mp1, mp2, obj, producerID);
    // The event may name a window destroyed since, so isLive() must come before status() or any
    // other call on it.
    if (!obj || !gui::isLive(obj) || obj->status() != gui::XBP_STAT_CREATE) return;
    // The tip window's own events (it lives on this thread) leave it alone.
    if (obj == oTip) return;
    if (obj->className() == "XbpIWindow" && obj->parent()) obj = obj->parent();
    if (oBlockedXBP && oBlockedXBP == obj) return;

    if (nEvent == gui::xbeM_Motion) {
        oBlockedXBP = nullptr;
        const std::optional<gui::Point> pos = gui::pointFrom(mp1);
        if (!pos) return;
        const double t = now();
        // An unmoved pointer gives the same position at each look, so restStart_ stays put. With a
        // sensitivity of 1 and rest since 100.0, the look at 101.1 shows the tip; exactly 1.0 s is
        // not enough.
        if (obj == oLastMotionXBP) {
            if (aLastMotionPos && *aLastMotionPos == *pos) {
                if (t - restStart_ > nTipSensitivity) showTip();
            } else {
                aLastMotionPos = *pos;
                restStart_ = t;
            }
            return;
        }
        // Moving to a sibling of the last tip's window skips the rest time. hideTip() has just set
        // nLastTipTime if a tip was up, so the difference is near 0; a tip already gone must have
        // vanished within 0.5 s.
        if (oLastTipXBP && gui::isLive(oLastTipXBP) && obj->parent() == oLastTipXBP->parent() &&
            obj != oLastTipXBP) {
            hideTip();
            oLastMotionXBP = obj;
            aLastMotionPos = *pos;
            restStart_ = t;
            if (nLastTipTime > 0 && now() - nLastTipTime <= 0.5) showTip();
            return;
        }
        oLastMotionXBP = obj;
        aLastMotionPos = *pos;
        restStart_ = t;
        hideTip();
        return;
    }
    if (nEvent == gui::xbeM_Enter) return;
    // A key or click on the tip's own window blocks it, so the tip does not return until the
    // pointer has moved over another window.
    if (obj == oLastTipXBP) oBlockedXBP = obj;
    oLastMotionXBP = nullptr;
    hideTip();
}

void VykTooltip::showTip() {
    if (lTipIsShown) return;
    lTipIsShown = DisplayToolTip(oLastMotionXBP);
    if (lTipIsShown) {
        oTip->show();
        oLastTipXBP = oLastMotionXBP;
        oBlockedXBP = nullptr;
    }
}

void VykTooltip::hideTip() {
    // Leaving early keeps nLastTipTime at the moment a tip really vanished, which the 0.5 s test
    // in poll() relies on.
    if (!lTipIsShown) return;
    if (oTip) {
        oTip->hide();
        oTip->destroy();
        delete oTip;
        oTip = nullptr;
    }
    lTipIsShown = false;
    nLastTipTime = now();
}

bool VykTooltip::DisplayToolTip(gui::XbpWindow* oXbp) {
    if (!oXbp || !gui::isLive(oXbp) || !aLastMotionPos) return false;
    gui::Point at = CALCABSOLUTEPOSITION(*aLastMotionPos, oXbp);
    // The y axis points up, so the tip sits below and right of the pointer: (100,200) becomes
    // (106,170).
    at.x += 6;
    at.y -= 30;
    const std::string text = oXbp->toolTipText;
    if (text.empty() || isBlank(text)) return false;
    oTip = new gui::XbpStatic(gui::AppDesktop(), gui::AppDesktop(), at, gui::Size{0, 0});
    oTip->options = 8;
    oTip->create(nullptr, nullptr, {}, {}, {}, false);
    PaintTheTip(text);
    return true;
}

gui::XbpStatic* VykTooltip::PaintTheTip(const std::string& cText) {
    gui::PresSpace* ps = oTip->lockPS();
    if (!ps) return oTip;
    // The text must be measured before the window has its final size. A text of 92 by 14 gives 100
    // by 18; the space is then released, the window resized and the space locked again for
    // drawing.
    const gui::TextBox box = gui::GraQueryTextBox(ps, cText);
    const int width = box.upperRight.x - box.lowerLeft.x + 8;
    const int height = box.upperLeft.y - box.lowerLeft.y + 4;
    oTip->unlockPS();
    oTip->setSize({width, height}, false);
    ps = oTip->lockPS();
    if (!ps) return oTip;
    gui::AreaAttrs area;
    area.color = gui::XBPSYSCLR_INFOBACKGROUND;
    gui::GraSetAttrArea(ps, area);
    gui::GraBox(ps, {0, 0}, {width - 1, height - 1}, gui::GRA_OUTLINEFILL);
    gui::StringAttrs text;
    text.color = gui::XBPSYSCLR_INFOTEXT;
    gui::GraSetAttrString(ps, text);
    gui::GraStringAt(ps, gui::Point{4, 4}, cText);
    oTip->unlockPS();
    return oTip;
}

}  // namespace pyx
