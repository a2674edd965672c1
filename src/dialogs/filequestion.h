#pragma once
// The question window the file functions ask and tell through: a title, a
// message and one push button per caption, the answer being the number of the
// button pressed (0 for Esc). It is the program's own question window
// (SICHER, centred when no owner is given) unless another is installed here,
// as tests do to answer from a script.
#include <functional>
#include <string>
#include <vector>

namespace pyx {

namespace gui {
class XbpWindow;
}

struct FileQuestion {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;  // captions, as shown
    int defaultButton = 1;
    int tone = 0;                      // tone kind of the signal
    gui::XbpWindow* owner = nullptr;   // nullptr: centred on the screen
};

using FileQuestionFn = std::function<int(const FileQuestion&)>;

// Installs the window for every thread (an empty function removes it).
void setFileQuestion(FileQuestionFn fn);
int askFileQuestion(const FileQuestion& q);

}  // namespace pyx
