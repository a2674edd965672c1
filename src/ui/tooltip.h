#pragma once
// VykTooltip: shows a tooltip text beside the pointer when it rests over a
// control that carries one (toolTipText not blank). It watches only the most
// recent event one GUI thread (its producer) took from its queue: every 0.1 s
// a look at that event decides whether to show, keep or hide the tip.
//
// The thread only keeps the pace (the run-time clock's sleeper, 0.1 s a
// step); each look runs on the GUI thread, which owns every window (the tip
// window too). poll() is that look; tests call it directly with the run-time
// clock (xb::setClock) set to the moment they want, or run the thread on a
// clock whose sleeps only advance its time.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/thread.h"

namespace pyx {

class VykTooltip : public gui::Thread {
public:
    // init: the producer is the calling thread (gui::ThreadId()).
    VykTooltip();
    ~VykTooltip() override;

    int producerID = 0;
    gui::XbpWindow* oLastMotionXBP = nullptr;  // the tracked window
    gui::XbpWindow* oLastTipXBP = nullptr;     // whose tip was shown last
    gui::XbpWindow* oBlockedXBP = nullptr;     // ignored until the pointer is over another
    double nLastTipTime = 0;                   // seconds since midnight the last tip was hidden
    std::optional<gui::Point> aLastMotionPos;  // relative to the tracked window
    gui::XbpStatic* oTip = nullptr;            // the tip window while it is shown
    std::atomic<bool> lTipIsShown{false};
    double nTipSensitivity = 1;                // seconds the pointer must rest
    std::atomic<bool> lPause{false};

    void stop() { lPause = true; }
    void run() { lPause = false; }
    // Ends the thread for good and waits (bounded) for it; no look runs
    // afterwards. For an owner that outlives the process's static objects
    // the thread uses (the run-time clock among them): the program's end.
    void end();
    // GUI thread.
    void showTip();
    void hideTip();
    // One look at the producer's most recent event (GUI thread).
    void poll();

protected:
    void atStart() override;
    void execute() override;

private:
    bool DisplayToolTip(gui::XbpWindow* oXbp);
    gui::XbpStatic* PaintTheTip(const std::string& cText);

    double restStart_ = 0;  // when the tracked position last changed
    // Shared with polls queued for the GUI thread: false once this object goes.
    std::shared_ptr<std::atomic<bool>> alive_;
    std::atomic<bool> pollQueued_{false};
    std::atomic<bool> ending_{false};
};

// aPos plus the positions of oXbp and its parents up to the desktop (whose
// own position is not added).
gui::Point CALCABSOLUTEPOSITION(gui::Point aPos, gui::XbpWindow* oXbp);

}  // namespace pyx
