#pragma once
// Drives the program's windows from inside the test executable: a timer that
// runs a list of steps, each looking at the top-level widgets and typing or
// clicking with QTest. Nothing of it is in the program.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

class QLineEdit;
class QMessageBox;
class QWidget;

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

struct ChildResult;

// Starts the whole program in a child process in the data directory, with
// the driver's steps of script and the start parameter.
ChildResult runProgramWith(const std::string& dataDir, const std::function<void(WindowDriver&)>& script,
                           std::optional<std::string> param = std::nullopt);

}  // namespace pyx::test
