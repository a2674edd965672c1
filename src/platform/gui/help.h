#pragma once
// Help books: folders of HTML pages below resources/help/<language> (pyxhilfe,
// pyxlogin), shown in the program's own help window at a topic's page. A
// topic without a page shows the book's index.
#include <string>

#include "platform/gui/window.h"

namespace pyx::gui {

class XbpHelp {
public:
    // helpFile names the book ("pyxhilfe", also "PYXHILFE.HLP" or a path).
    explicit XbpHelp(std::string helpFile = {}, std::string title = {});
    ~XbpHelp();
    XbpHelp(const XbpHelp&) = delete;
    XbpHelp& operator=(const XbpHelp&) = delete;
    XbpHelp& create() { return *this; }

    std::string helpFile;
    std::string title;  // code page 850

    // Shows the topic's page; false (and the book's index) when it has none.
    bool showHelp(const std::string& topic);
    // The book's folder, and the page a topic names ("" when missing).
    std::string bookDir() const;
    std::string pageOf(const std::string& topic) const;
    // The page the help window shows ("" before the first call).
    std::string shownPage() const { return shown_; }
    QWidget* window() const;

private:
    std::string shown_;
    struct Window;
    Window* win_ = nullptr;
};

// A control's help topic; the dialog's helpObject shows it.
class XbpHelpLabel {
public:
    explicit XbpHelpLabel(std::string topic = {}) : topic(std::move(topic)) {}
    XbpHelpLabel& create() { return *this; }
    std::string topic;
    XbpHelp* helpObject = nullptr;  // none: the dialog's
};

// Where the books are: $PYX_RESOURCES/help, else beside the language files.
std::string helpRoot();
void setHelpRoot(std::string dir);  // for tests; empty restores the search

// The F1 help of w: its help label (or its parents'), shown by the label's
// help object or the nearest dialog's. False when nothing was shown at a page.
bool showHelpFor(XbpWindow* w);

// Marks the help window's widget (a Qt property), so the focus handling can
// tell it from the program's own windows.
inline constexpr const char* kHelpWindowProperty = "pyxHelpWindow";

// While one lives, a window without a page of its own shows this label's
// page, before the page of the window it was opened from: a task run through
// a shared dialog (the parameter dialog of the period change or the booking
// export) names its page here. Scopes nest; the innermost one counts.
class HelpScope {
public:
    explicit HelpScope(XbpHelpLabel* label);
    ~HelpScope();
    HelpScope(const HelpScope&) = delete;
    HelpScope& operator=(const HelpScope&) = delete;
};

}  // namespace pyx::gui
