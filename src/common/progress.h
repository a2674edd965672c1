#pragma once
// Progress of a long run (an import or export of many lines): a title and a
// text when it starts, a short text per step, and a cancel the user may ask
// for. The GUI gives it a window (the busy window with its cancel button);
// without one installed the progress is silent and never cancels.
#include <functional>
#include <memory>
#include <string>

namespace pyx {

namespace gui {
class XbpWindow;
}

class Progress {
public:
    virtual ~Progress() = default;
    virtual void start(const std::string& title, const std::string& text) {}
    // Shows the text of one step; false when the user cancelled the run.
    virtual bool step(const std::string& text) { return true; }
    // Closes the window; called once at the end of the run.
    virtual void finish() {}
};

// Makes the progress of one run, owned by owner (nullptr: the application).
using ProgressFactory = std::function<std::unique_ptr<Progress>(gui::XbpWindow* owner)>;

// Installs the factory for every thread (an empty function removes it).
void setProgressFactory(ProgressFactory factory);
// A progress from the installed factory, or a silent one.
std::unique_ptr<Progress> makeProgress(gui::XbpWindow* owner = nullptr);

}  // namespace pyx
