#include "support/script.h"

#include <QApplication>
#include <QMessageBox>

namespace pyx::test {

bool Script::noModal() { return QApplication::activeModalWidget() == nullptr; }

bool Script::noMessageBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) == nullptr; }

Script::Script(std::vector<Step> steps, Gate ready, int intervalMs)
    : steps_(std::move(steps)), ready_(std::move(ready)) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
}

void Script::onStuck(int ticks, std::function<void()> act) {
    stuckAfter_ = ticks;
    onStuck_ = std::move(act);
}

void Script::tick() {
    if (++ticks_ == stuckAfter_ && onStuck_) onStuck_();
    // A step that runs a loop of its own must not be entered again from it.
    if (busy_ || done() || (ready_ && !ready_())) return;
    busy_ = true;
    if (steps_[next_]()) ++next_;
    busy_ = false;
}

}  // namespace pyx::test
