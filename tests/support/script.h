#pragma once
// Steps run one per timer tick while a dialog's own loop waits for events;
// each returns true when done (false: try again next tick). A tick waits
// while the gate says the dialog is not ready (by default: while any modal
// window is up, which the box answerers deal with).
#include <cstddef>
#include <functional>
#include <vector>

#include <QTimer>

namespace pyx::test {

class Script {
public:
    using Step = std::function<bool()>;
    using Gate = std::function<bool()>;

    // Gates: no modal window up; no message box up; always ready.
    static bool noModal();
    static bool noMessageBox();
    static bool always() { return true; }

    explicit Script(std::vector<Step> steps, Gate ready = noModal, int intervalMs = 20);

    // After this many ticks the script counts as stuck and act runs once
    // (it closes the dialog, say, so the test reports where it stopped).
    void onStuck(int ticks, std::function<void()> act);

    bool done() const { return next_ >= steps_.size(); }
    // The index of the step that runs next.
    size_t at() const { return next_; }

private:
    void tick();

    std::vector<Step> steps_;
    Gate ready_;
    size_t next_ = 0;
    bool busy_ = false;
    int ticks_ = 0;
    int stuckAfter_ = 0;
    std::function<void()> onStuck_;
    QTimer timer_;
};

// A script that waits only while a message box is up, not for the modal
// loop of the dialog it drives.
class BoxPausedScript : public Script {
public:
    explicit BoxPausedScript(std::vector<Step> steps) : Script(std::move(steps), noMessageBox) {}
};

}  // namespace pyx::test
