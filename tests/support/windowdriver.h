#pragma once
// Drives the program's windows from inside the test executable: a timer that
// runs a list of steps, each looking at the top-level widgets and typing or
// clicking with QTest. Nothing of it is in the program.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "platform/gui/window.h"

class QLineEdit;
class QMessageBox;
class QPushButton;

namespace pyx::users {
class SDUserForm;
}

namespace pyx::test {

class WindowDriver : public QObject {
    Q_OBJECT
public:
    // A step returns true when it is done; the next one runs on a later tick.
    using Step = std::function<bool()>;
    explicit WindowDriver(int reportFd);
    void add(std::string name, Step step);
    void start();
    // The login as a user does it: the id, then, once the dialog takes it
    // and no refusal wait is running, the password and Enter.
    void addLogin(const std::string& id, const std::string& password);
    // Then waits until the main window stands and reports "logged in <id>".
    void addMainWindow();
    // Ends the program as the main window's close box does.
    void addEnd();
    // Waits for a message box, reports "box: <its text>" and presses its OK.
    void addMessageAnswered(std::string name);

    // Writes a line to the test's pipe.
    void report(const std::string& line) const;

    // The login dialog: the visible top-level window with a password field.
    static QWidget* loginDialog();
    // Its id and password fields (nullptr when not there).
    static QLineEdit* idField(QWidget* dlg);
    static QLineEdit* passwordField(QWidget* dlg);
    // Clears the field and types the text into it, then Enter when asked.
    static void type(QLineEdit* field, const std::string& text, bool enter = false);
    // The visible message box, if one is up.
    static QMessageBox* messageBox();
    // The texts of the labels of a window, joined with "|".
    static std::string labels(QWidget* w);

    // Step factories for the scripts.
    // Sends the key to the main window, given the focus, once someone is
    // logged in and no login dialog, message box, arrival dialog or
    // clock-out window is up.
    static Step mainWindowKey(Qt::Key k, Qt::KeyboardModifiers m);
    // The same with the windows to wait for named by the caller: the key
    // goes once someone is logged in, no login dialog or message box is up
    // and busy() is false.
    static Step mainWindowKeyUnless(std::function<bool()> busy, Qt::Key k, Qt::KeyboardModifiers m);
    // Waits until window() returns one, activates it and is done once it
    // is the active window.
    static Step activated(std::function<gui::XbpWindow*()> window);
    // Gives the control that control() returns the focus.
    static Step focus(std::function<gui::XbpWindow*()> control);
    // Types the text into the control as the toolkit hands keys to it, one
    // event a character; over what it holds when overwrite is set.
    static Step typeInto(std::function<gui::XbpWindow*()> control, std::string text, bool overwrite = false);
    // The line edit of a control: the control itself or its child.
    static QLineEdit* lineOf(gui::XbpWindow* control);

private:
    void tick();
    struct Named {
        std::string name;
        Step step;
    };
    std::vector<Named> steps_;
    size_t next_ = 0;
    int ticks_ = 0;
    int fd_;
    QTimer timer_;
};

// Look-ups on the windows the program shows, for the steps of a script.

// A text of the program (cp850) as the toolkit shows it, without the '~'
// that marks the hot key.
QString qt(const std::string& cp850);
// The visible push button with that caption, on any visible window.
QPushButton* button(const std::string& cp850);
// The active modal widget when it is visible and has that object name.
QWidget* modal(const char* name);
// The visible top-level toolkit window of that type.
template <class Window>
Window* shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<Window*>(gui::XbpWindow::fromWidget(w)); d && w->isVisible()) return d;
    return nullptr;
}
// Triggers, from the program's own loop, the enabled menu action with the
// caption of that text key; false while no menu shows it. Only an action a
// menu shows now counts: a rebuilt menu leaves its old ones behind. Later,
// because what it opens runs a loop of its own.
bool triggerMenu(const std::string& key);
// The steps that save a report preview as a PDF: the click on the
// preview's save button, later, since it opens the file dialog's own loop
// (false while no preview is up); then, in that dialog, the directory set
// and the file name typed over the proposed one, and Enter (false while
// the dialog is not up).
bool clickSavePdf();
bool typePdfPath(const std::string& pdf);
// A step that, once someone is logged in and no login or message box is
// up, activates the window of the visible control that target returns,
// gives the control the focus and presses the key there.
WindowDriver::Step keyStep(std::function<gui::XbpWindow*()> target, Qt::Key k, Qt::KeyboardModifiers m);
// The same that also waits while busy() is true (no test when empty).
WindowDriver::Step keyStepUnless(std::function<bool()> busy, std::function<gui::XbpWindow*()> target, Qt::Key k,
                                 Qt::KeyboardModifiers m);
// The push button of that caption (cp850, '~' kept) on the dialog.
QPushButton* buttonWith(QWidget* dlg, const std::string& text);
// The widget a control takes its keys in: a combo box's line edit, else
// the focus proxy, else the control itself.
QWidget* typingTarget(gui::XbpWindow* w);
// The subject field of the arrival dialog while one is up, else nullptr.
QLineEdit* arrivalSubjectEdit();
// The user form opened last, if any is open.
users::SDUserForm* userForm();
// The password change: the visible window with three masked fields.
QWidget* passwordDialog();
// Its masked fields, top to bottom on the screen.
std::vector<QLineEdit*> maskedFields(QWidget* dlg);
// A control of the user form and the text a user types into it.
struct UserFormEntry {
    gui::XbpWindow* (*of)(users::SDUserForm*);
    const char* text;
};
// The steps that type each text into its control of the user form: the
// control takes the focus, the text is typed where the control takes its
// keys, and the focus leaves for the salutation, so the change registers.
void addUserFormTyping(WindowDriver& d, const std::vector<UserFormEntry>& entries);
// Waits until no user form is open and reports "form closed".
void addUserFormClosed(WindowDriver& d);
// A step: marks the last group of the list of groups the user is not in and
// clicks "<", which makes him a member (false while that list is empty).
bool joinLastGroup();

struct ChildResult;

// In the child: enters the data directory (exit 101 where it cannot) and
// makes the application, named as the program.
void startApplicationIn(const std::string& dataDir);
// In the child: starts the driver's steps, then runs the program with the
// start parameter until it ends.
void driveProgram(WindowDriver& driver, std::optional<std::string> param = std::nullopt);

// Starts the whole program in a child process in the data directory, with
// the driver's steps of script and the start parameter.
ChildResult runProgramWith(const std::string& dataDir, const std::function<void(WindowDriver&)>& script,
                           std::optional<std::string> param = std::nullopt);

}  // namespace pyx::test
