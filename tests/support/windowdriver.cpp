/*
 * Plays a scripted user against the real program from inside its own process. A timer polls a
 * queue of named steps in order: a step returns false while what it waits for is not there yet,
 * and true once it has acted. The free functions find windows and fields or build such steps, and
 * results go as text lines into the pipe that the parent test reads. runProgramWith joins the
 * parts: in a child process it prepares the toolkit, lets the script fill the queue, starts the
 * timer and hands the thread to the program, whose event loop then fires the steps.
 */
#include "support/windowdriver.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/usercheck.h"
#include "bookings/subjectsle.h"
#include "clock/arrival.h"
#include "clock/clockout.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/gui/app.h"
#include "platform/gui/controls.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "support/startup_env.h"
#include "tables/globals.h"
#include "users/userform.h"

namespace pyx::test {

namespace {
constexpr int kTickMs = 20;
constexpr int kStepTicks = 3000;  // a minute per step at most
}  // namespace

WindowDriver::WindowDriver(int reportFd) : fd_(reportFd) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void WindowDriver::add(std::string name, Step step) { steps_.push_back({std::move(name), std::move(step)}); }

void WindowDriver::start() { timer_.start(); }

void WindowDriver::report(const std::string& line) const { writeTo(fd_, line + "\n"); }

void WindowDriver::tick() {
    // Steps added after the queue has run dry stay unplayed until start() is called again.
    if (next_ >= steps_.size()) {
        timer_.stop();
        return;
    }
    // A step may open a modal loop (a click on a button that opens a box):
    // the timer must not run the step again while it is still inside.
    timer_.stop();
    // The timer stands still until the step returns, so a step that sits in a modal loop also
    // holds up the later steps that might answer it. triggerMenu and clickSavePdf avoid this by
    // deferring their action.
    const bool done = steps_[next_].step();
    if (done) {
        ++next_;
        // The count belongs to one step: 3000 false returns are tolerated, the 3001st ends the
        // run. Time spent inside a step is not counted.
        ticks_ = 0;
    } else if (++ticks_ > kStepTicks) {
        // The report goes out first because _exit ends the child at once. Status 90 tells a stuck
        // script from the 100 that runChild gives when its body returns.
        report("driver: step '" + steps_[next_].name + "' timed out");
        ::_exit(90);
    }
    timer_.start();
}

// Recognises the dialog by a visible masked line edit, not by title or name, so another window
// asking for a password matches as well.
QWidget* WindowDriver::loginDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && passwordField(w)) return w;
    return nullptr;
}

QLineEdit* WindowDriver::idField(QWidget* dlg) {
    for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
        if (e->echoMode() == QLineEdit::Normal && e->isVisible()) return e;
    return nullptr;
}

QLineEdit* WindowDriver::passwordField(QWidget* dlg) {
    for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
        if (e->echoMode() != QLineEdit::Normal && e->isVisible()) return e;
    return nullptr;
}

// Sends real key events, so the field reacts as it does to a user; clearing first makes the text
// replace what stood there.
void WindowDriver::type(QLineEdit* field, const std::string& text, bool enter) {
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, QString::fromStdString(text));
    if (enter) QTest::keyClick(field, Qt::Key_Return);
}

QMessageBox* WindowDriver::messageBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
    return nullptr;
}

std::string WindowDriver::labels(QWidget* w) {
    // The statics paint their captions themselves: read them from the toolkit.
    std::string out;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        // Comparing the widget keeps a caption from being added twice should an inner widget lead
        // back to the same static. Two statics "A" and "B" give "A|B|".
        auto* s = dynamic_cast<gui::XbpStatic*>(gui::XbpWindow::fromWidget(c));
        if (s && s->widget() == c && s->caption.isText()) out += s->caption.str() + "|";
    }
    return out;
}

// Split into three steps so that the event loop runs between typing the id and checking it. The id
// must be given just as the field shows it, or the second step times out.
void WindowDriver::addLogin(const std::string& id, const std::string& password) {
    add("login", [id] {
        QWidget* dlg = loginDialog();
        if (!dlg) return false;
        type(idField(dlg), id);
        return true;
    });
    add("id typed", [id] {
        QWidget* dlg = loginDialog();
        return dlg && idField(dlg)->text().toStdString() == id;
    });
    add("password", [password] {
        // While the login still imposes a wait, the step holds the password back and asks again on
        // the next tick.
        if (app::loginWaitSeconds() > 0) return false;
        type(passwordField(loginDialog()), password, true);
        return true;
    });
}

void WindowDriver::addMainWindow() {
    add("main window", [this] {
        gui::XbpWindow* main = gui::SetAppWindow();
        if (!c_Logged || loginDialog() || !main || !main->isVisible()) return false;
        report("logged in " + xb::rtrim(c_UsrID));
        return true;
    });
}

// Uses the application window unchecked, so it belongs after addMainWindow's step.
void WindowDriver::addEnd() {
    add("end", [] {
        gui::SetAppWindow()->widget()->window()->close();
        return true;
    });
}

void WindowDriver::addMessageAnswered(std::string name) {
    add(std::move(name), [this] {
        QMessageBox* box = messageBox();
        if (!box) return false;
        // The text is read before the click, since the click closes the box.
        report("box: " + box->text().toStdString());
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
        return true;
    });
}

// Drops the toolkit's "~" hotkey mark, while button() drops Qt's "&" from the other side: "~Save"
// and a button labelled "&Save" both become "Save".
QString qt(const std::string& cp850) { return QString::fromStdString(xb::cp850ToUtf8(cp850)).remove('~'); }

QPushButton* button(const std::string& cp850) {
    const QString want = qt(cp850);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->isVisible() && b->text().remove('&') == want) return b;
    return nullptr;
}

// Looks at the topmost modal window alone, so a box lying over the named one yields null.
QWidget* modal(const char* name) {
    QWidget* w = QApplication::activeModalWidget();
    return w && w->isVisible() && w->objectName() == name ? w : nullptr;
}

// Here the hotkey mark is translated, not dropped, so it must sit at the same letter: "~File" is
// looked up as "&File". Actions attached to no menu or widget are passed over.
bool triggerMenu(const std::string& key) {
    const QString caption = QString::fromStdString(xb::cp850ToUtf8(llr(key))).replace('~', '&');
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == caption && a->isEnabled() && !a->associatedObjects().isEmpty()) {
                // Triggered from the event loop after this step has returned, so a modal window
                // opened by the action does not keep the timer stopped.
                QTimer::singleShot(0, a, &QAction::trigger);
                return true;
            }
    return false;
}

bool clickSavePdf() {
    QWidget* p = modal("llPreview");
    if (!p) return false;
    QPushButton* save = p->findChild<QPushButton*>("llSavePdf");
    // Deferred for the same reason: typePdfPath has to run while the file dialog is open.
    QTimer::singleShot(0, save, [save] { QTest::mouseClick(save, Qt::LeftButton); });
    return true;
}

// For "/tmp/x/out.pdf" the dialog is moved to "/tmp/x" and "out.pdf" is typed over the selected
// name. The field name is that of Qt's own file dialog, so a native one would not be found.
bool typePdfPath(const std::string& pdf) {
    auto* fd = qobject_cast<QFileDialog*>(modal("llPdfDialog"));
    QLineEdit* name = fd ? fd->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!name || !name->isVisible()) return false;
    const std::filesystem::path path(pdf);
    fd->setDirectory(QString::fromStdString(path.parent_path().string()));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QString::fromStdString(path.filename().string()));
    QTest::keyClick(name, Qt::Key_Return);
    return true;
}

// The returned step waits until the login is complete and no login dialog, message box or busy
// condition is in the way; an empty busy counts as not busy.
WindowDriver::Step keyStepUnless(std::function<bool()> busy, std::function<gui::XbpWindow*()> target, Qt::Key k,
                                 Qt::KeyboardModifiers m) {
    return [busy, target, k, m] {
        if (!c_Logged || WindowDriver::loginDialog() || WindowDriver::messageBox() || (busy && busy())) return false;
        gui::XbpWindow* t = target();
        if (!t || !t->isVisible()) return false;
        QWidget* win = t->widget()->window();
        win->activateWindow();
        // Activation may take effect later, so the key waits for a tick on which the window is
        // really active.
        if (!win->isActiveWindow()) return false;
        gui::SetAppFocus(t);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : win, k, m);
        return true;
    };
}

WindowDriver::Step keyStep(std::function<gui::XbpWindow*()> target, Qt::Key k, Qt::KeyboardModifiers m) {
    return keyStepUnless({}, std::move(target), k, m);
}

WindowDriver::Step WindowDriver::mainWindowKeyUnless(std::function<bool()> busy, Qt::Key k, Qt::KeyboardModifiers m) {
    return keyStepUnless(std::move(busy), [] { return gui::SetAppWindow(); }, k, m);
}

// Waits while the arrival dialog or clock-out window is shown, so the key is not sent to the main
// window behind them.
WindowDriver::Step WindowDriver::mainWindowKey(Qt::Key k, Qt::KeyboardModifiers m) {
    return mainWindowKeyUnless([] { return shownArrivalDialog() || shownClockOutWindow(); }, k, m);
}

WindowDriver::Step WindowDriver::activated(std::function<gui::XbpWindow*()> window) {
    return [window] {
        gui::XbpWindow* w = window();
        if (!w) return false;
        QWidget* win = w->widget()->window();
        win->activateWindow();
        return win->isActiveWindow();
    };
}

// Reports done without checking that the focus arrived; a following step that depends on it must
// check for itself.
WindowDriver::Step WindowDriver::focus(std::function<gui::XbpWindow*()> control) {
    return [control] {
        gui::SetAppFocus(control());
        return true;
    };
}

WindowDriver::Step WindowDriver::typeInto(std::function<gui::XbpWindow*()> control, std::string text, bool overwrite) {
    return [control, text, overwrite] {
        gui::XbpWindow* c = control();
        if (overwrite) lineOf(c)->selectAll();
        // The keys are queued for the toolkit, so the text may not be in the field when this step
        // ends. The cast keeps codes above 127 positive: byte 0x84 is posted as 132, not -124.
        for (char ch : text)
            gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(double(static_cast<unsigned char>(ch))), {}, c);
        return true;
    };
}

QLineEdit* WindowDriver::lineOf(gui::XbpWindow* control) {
    QWidget* w = control->widget();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
    return w->findChild<QLineEdit*>();
}

// Unlike button(), this also finds hidden buttons and keeps a "~" in the wanted text, so pass the
// caption without one.
QPushButton* buttonWith(QWidget* dlg, const std::string& text) {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text().remove('&') == QString::fromStdString(xb::cp850ToUtf8(text))) return b;
    return nullptr;
}

// Key events sent straight to a widget do not follow its focus proxy, so the widget that really
// takes the input is looked up here.
QWidget* typingTarget(gui::XbpWindow* w) {
    QWidget* t = w->widget();
    if (auto* cb = qobject_cast<QComboBox*>(t); cb && cb->lineEdit()) return cb->lineEdit();
    return t->focusProxy() ? t->focusProxy() : t;
}

QLineEdit* arrivalSubjectEdit() {
    Buchen* b = shownArrivalDialog();
    return b ? qobject_cast<QLineEdit*>(b->BuBetreff->widget()) : nullptr;
}

users::SDUserForm* userForm() {
    auto f = users::shownUserForms();
    return f.empty() ? nullptr : f.back();
}

QWidget* passwordDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        int masked = 0;
        // findChildren also descends into child windows; the window() test leaves their fields out
        // of the count. Exactly three masked fields tell this dialog from a login with one.
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->echoMode() != QLineEdit::Normal && e->window() == w) ++masked;
        if (masked == 3) return w;
    }
    return nullptr;
}

std::vector<QLineEdit*> maskedFields(QWidget* dlg) {
    std::vector<QLineEdit*> r;
    for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
        if (e->echoMode() != QLineEdit::Normal && e->window() == dlg) r.push_back(e);
    // Ordered by height on the screen, because findChildren follows the object tree; index 0 is
    // the topmost field.
    std::sort(r.begin(), r.end(),
              [](QLineEdit* a, QLineEdit* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    return r;
}

// Entries are copied into the steps, which run long after this call. The form is looked up anew in
// each step and must be open by then.
void addUserFormTyping(WindowDriver& d, const std::vector<UserFormEntry>& entries) {
    for (const UserFormEntry& e : entries) {
        d.add(std::string("focus ") + e.text, [e] {
            gui::SetAppFocus(e.of(userForm()));
            return true;
        });
        d.add(std::string("type ") + e.text, [e] {
            QWidget* t = typingTarget(e.of(userForm()));
            // Typing waits for the focus to arrive, since the step before merely requested it.
            if (!t->hasFocus()) return false;
            QTest::keyClicks(t, e.text);
            return true;
        });
        d.add(std::string("leave ") + e.text, [] {
            gui::SetAppFocus(userForm()->Anrede);
            return true;
        });
    }
}

// Also succeeds if no form was ever opened, so place it after steps that used one. The driver is
// held by reference and must outlive the step.
void addUserFormClosed(WindowDriver& d) {
    d.add("closed", [&d] {
        if (userForm()) return false;
        d.report("form closed");
        return true;
    });
}

bool joinLastGroup() {
    users::SDUserForm* f = userForm();
    if (f->LBxKGrpMgl->numItems() < 1) return false;
    // List positions count from 1, so the item count selects the last group: with 3 items, item 3.
    f->LBxKGrpMgl->setData({f->LBxKGrpMgl->numItems()});
    QTest::mouseClick(f->BtnMitgl->widget(), Qt::LeftButton);
    return true;
}

void startApplicationIn(const std::string& dataDir) {
    if (::chdir(dataDir.c_str()) != 0) ::_exit(101);
    // Qt keeps referring to argc and argv for the application's whole life, hence static storage.
    static int argc = 1;
    static char name[] = "PYX32";
    static char* argv[] = {name, nullptr};
    gui::initApplication(argc, argv);
}

void driveProgram(WindowDriver& driver, std::optional<std::string> param) {
    // Started before runProgram, which occupies the thread from then on; the ticks come once an
    // event loop runs.
    driver.start();
    registerProgram();
    app::runProgram(param);
}

ChildResult runProgramWith(const std::string& dataDir, const std::function<void(WindowDriver&)>& script,
                           std::optional<std::string> param) {
    // The application object is created after the fork, so the parent test process holds none and
    // can run further programs.
    return runChild([&](int fd) {
        startApplicationIn(dataDir);
        // Not deleted, as the child leaves through _exit and its steps may be needed until then.
        auto* driver = new WindowDriver(fd);
        script(*driver);
        driveProgram(*driver, param);
    });
}

}  // namespace pyx::test
