#pragma once
// ProgressBar: a row (or, higher than wide, a column) of small filled squares
// in a raised box. Work on the GUI thread only counts (increment); at every
// square boundary the bar is redrawn at once, and a worker thread has it
// redrawn at least every maxWait hundredths. All drawing happens on the GUI
// thread; the worker only asks for a repaint.
#include <atomic>
#include <optional>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/thread.h"

namespace pyx {

// A filled rectangle in the bar's coordinates: inclusive corners, origin at
// the bottom left, fractions allowed.
struct BarRect {
    double x1, y1, x2, y2;
    friend bool operator==(const BarRect&, const BarRect&) = default;
};
struct BarLayout {
    BarRect cleared;               // painted white: everything beyond the bar
    std::vector<BarRect> squares;  // filled with the bar's colour
    int squareCount = 0;
};
// The drawing of a bar with the interior {w, h} (control size less 2).
// A range of 0 gives an empty bar.
BarLayout progressLayout(int w, int h, double current, double minimum, double maximum);

class ProgressBar : public gui::XbpStatic, public gui::Signal, public gui::Thread {
public:
    ProgressBar(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
                std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    ~ProgressBar() override;

    ProgressBar& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                        std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                        std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;
    // Stops and joins the thread (unless called from it), then removes the control.
    void destroy() override;
    // Clears the bar and resizes the control.
    bool setSize(gui::Size s);

    // Setters put minimum and maximum into order and reset current to minimum.
    ProgressBar& minimum(double v);
    ProgressBar& maximum(double v);
    double current(const xb::Value& v);  // a non-number is ignored
    double minimum() const { return minimum_.value_or(0); }
    double maximum() const { return maximum_.value_or(0); }
    double current() const { return current_; }
    // Adds nStep (a non-number counts as 1) to the drawn progress.
    void increment(const xb::Value& nStep = {});

    int maxWait = 100;  // hundredths
    int color = 2;      // red

    // What is drawn now.
    BarLayout layout() const;
    double drawn() const { return drawn_; }
    int every() const { return every_; }
    int squares() const { return squares_; }

    // Stops and joins the thread of every bar (the program's end: std::exit
    // destroys the static objects a running thread uses). GUI thread.
    static void endAll();
    // How many bars' threads run now.
    static int running();

protected:
    void execute() override;
    void atStart() override;
    void paintPane(QPainter& p, const QRect& dirty) override;

private:
    int squares_ = 1;
    std::atomic<int> every_{100};
    std::atomic<double> drawn_{0};
    std::optional<double> minimum_, maximum_;
    double current_ = 0;
    std::atomic<bool> stop_{false};
    bool clearing_ = false;
    void stopThread();
};

}  // namespace pyx
