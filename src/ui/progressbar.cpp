#include "ui/progressbar.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "platform/gui/app.h"
#include "platform/gui/style.h"
#include "records/progend.h"

namespace pyx {

namespace {
// Every bar that was created and is not yet destroyed.
std::mutex gBarsMu;
std::set<ProgressBar*>& bars() {
    static auto* all = new std::set<ProgressBar*>;  // never destroyed: a window may go after the static objects
    return *all;
}
}  // namespace

void ProgressBar::endAll() {
    std::set<ProgressBar*> all;
    {
        std::lock_guard lock(gBarsMu);
        all = bars();
    }
    for (ProgressBar* b : all) b->stopThread();
}

int ProgressBar::running() {
    std::lock_guard lock(gBarsMu);
    return int(std::count_if(bars().begin(), bars().end(), [](ProgressBar* b) { return b->active(); }));
}

BarLayout progressLayout(int w, int h, double current, double minimum, double maximum) {
    BarLayout out;
    const bool horiz = w > h;
    const double range = maximum - minimum;
    const int along = horiz ? w : h, across = horiz ? h : w;
    // No range: nothing to show; the bar stays empty.
    if (range == 0) {
        out.cleared = {1, 1, double(w), double(h)};
        return out;
    }
    const double len = std::min(along * current / range, double(along));
    out.cleared = horiz ? BarRect{len + 1, 1, double(w), double(h)} : BarRect{1, len, double(w), double(h)};
    const int n = along / (across + 1);
    out.squareCount = n;
    double lo = std::max(2.0, 2 + (along - n * (across + 1)) / 2.0);
    auto square = [&](double a) {
        return horiz ? BarRect{a, 2, a + across - 2, double(across - 1)} : BarRect{2, a, double(across - 1), a + across - 2};
    };
    while (lo + across - 2 < len) {
        out.squares.push_back(square(lo));
        lo += across + 1;
    }
    if (lo + across - 2 < along) out.squares.push_back(square(lo));
    return out;
}

ProgressBar::ProgressBar(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                         std::optional<gui::Size> size, gui::PresParams pp, std::optional<bool> visible)
    : gui::XbpStatic(parent, owner, pos, size, std::move(pp), visible) {
    type = gui::XBPSTATIC_TYPE_RAISEDBOX;
    color = 2;
    squares_ = 1;
    current(xb::Value(0));
    every_ = 1;
    maxWait = 100;
    minimum(0);
    maximum(100);
}

ProgressBar::~ProgressBar() {
    stopThread();
    std::lock_guard lock(gBarsMu);
    bars().erase(this);
}

ProgressBar& ProgressBar::create(gui::XbpWindow* parent, gui::XbpWindow* owner, std::optional<gui::Point> pos,
                                 std::optional<gui::Size> size, std::optional<gui::PresParams> pp,
                                 std::optional<bool> visible) {
    gui::XbpStatic::create(parent, owner, pos, size, std::move(pp), visible);
    gui::Size s = currentSize();
    squares_ = s.w / (s.h + 1);
    stop_ = false;
    show();  // here rather than in the thread, which must not wait for the GUI thread
    {
        std::lock_guard lock(gBarsMu);
        bars().insert(this);
    }
    // A bar may still run when the program ends (its window open under the
    // closed main window): its thread ends before the static objects go.
    records::addEndStep("progress bars", [] { endAll(); });
    start();
    return *this;
}

void ProgressBar::stopThread() {
    setInterval(std::nullopt);
    stop_ = true;
    if (active()) signal();
    if (!isCurrent()) {
        while (active()) synchronize();
    }
}

void ProgressBar::destroy() {
    stopThread();
    gui::XbpStatic::destroy();
}

bool ProgressBar::setSize(gui::Size s) {
    clearing_ = true;
    invalidateRect();
    return gui::XbpWindow::setSize(s);
}

ProgressBar& ProgressBar::minimum(double v) {
    if (maximum_ && v > *maximum_) {
        minimum_ = *maximum_;
        maximum_ = v;
    } else {
        minimum_ = v;
    }
    current(xb::Value(*minimum_));
    return *this;
}

ProgressBar& ProgressBar::maximum(double v) {
    if (minimum_ && v < *minimum_) {
        maximum_ = *minimum_;
        minimum_ = v;
    } else {
        maximum_ = v;
    }
    current(xb::Value(minimum_.value_or(0)));
    return *this;
}

double ProgressBar::current(const xb::Value& v) {
    if (v.isNum()) {
        current_ = v.num();
        if (maximum_ && minimum_) {
            // A range smaller than the squares would give 0 units per square.
            every_ = std::max(1, int((*maximum_ - *minimum_) / std::max(1, squares_)));
            drawn_ = current_;
        }
    }
    return current_;
}

void ProgressBar::increment(const xb::Value& nStep) {
    const double step = nStep.isNum() ? nStep.num() : 1;
    drawn_ = drawn_ + step;
    if (int(std::fmod(drawn_.load(), double(every_.load()))) == 0) {
        signal();
        // The work runs on the GUI thread: draw the new square now, events
        // may not be processed before the work ends.
        if (gui::isGuiThread() && widget()) widget()->repaint();
    }
}

void ProgressBar::atStart() {}

void ProgressBar::execute() {
    // One run loops until destroy; the interval is not used for repetition.
    while (!stop_) {
        wait(maxWait);
        if (stop_) break;
        // Posted, never waited for: destroy on the GUI thread joins this thread.
        gui::postToGuiThread([this] {
            if (gui::isLive(this) && widget()) widget()->update();
        });
    }
}

BarLayout ProgressBar::layout() const {
    gui::Size s = currentSize();
    return progressLayout(s.w - 2, s.h - 2, drawn_, minimum(), maximum());
}

void ProgressBar::paintPane(QPainter& p, const QRect& dirty) {
    gui::XbpStatic::paintPane(p, dirty);
    const gui::Size s = currentSize();
    BarLayout l = layout();
    const_cast<ProgressBar*>(this)->squares_ = l.squareCount ? l.squareCount : squares_;
    const int hw = p.device() ? p.device()->height() : s.h;
    auto toQt = [hw](const BarRect& r) { return QRectF(r.x1, hw - 1 - r.y2, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1); };
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (clearing_) {
        p.drawRect(toQt({1, 1, double(s.w - 2), double(s.h - 2)}));
        clearing_ = false;
    }
    p.drawRect(toQt(l.cleared));
    p.setBrush(gui::colorOf(color).value_or(QColor(Qt::red)));
    for (const BarRect& r : l.squares) p.drawRect(toQt(r));
    p.restore();
}

}  // namespace pyx
