// The password change through the whole program: the supervisor logs in
// through the real login dialog, changes his password from the menu and
// ends; the next start refuses the old password and takes the new one.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/usercheck.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/codepage.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/globals.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::buttonWith;
using test::maskedFields;
using test::passwordDialog;
using test::WindowDriver;

// Typed into both new password fields in the first run and into the login dialog in the second.
constexpr const char* kNewPassword = "Neues-Kennwort-7";

// One data directory serves both runs of the test, so the password stored by the first is the one
// the second has to log in with.
class PasswordProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_pw");
        ASSERT_FALSE(data.empty());
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    test::ChildResult run(const std::function<void(WindowDriver&)>& script) {
        return test::runProgramWith(data, script);
    }
    // Logs SUPV in with the password; the steps end when the main window stands.
    static void login(WindowDriver& d, const std::string& password) { d.addLogin("SUPV", password); }
    std::string data;
};

// The steps are split finely because typing, focus changes and enabling take effect between them:
// a step acts once, and the next one returns false until the effect is visible.
TEST_F(PasswordProgram, ChangedFromTheMenuTheNewPasswordLogsInAndTheOldIsRefused) {
    const test::ChildResult first = run([](WindowDriver& d) {
        login(d, test::kSupvPassword);
        d.addMainWindow();
        d.add("menu", [] { return test::triggerMenu("ZE05MP01_I"); });
        d.add("old password", [&d, n = 0]() mutable {
            QWidget* dlg = passwordDialog();
            // The counter rises while the dialog is missing; on every 200th try the visible
            // windows are listed, to show what is open instead.
            if (!dlg && ++n % 200 == 0)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible()) d.report("window: " + w->windowTitle().toStdString() + " " + w->metaObject()->className());
            if (!dlg) return false;
            QLineEdit* f = maskedFields(dlg)[0];
            f->setFocus();
            QTest::keyClicks(f, test::kSupvPassword);
            return true;
        });
        // Leaving the field waits until the whole old password has arrived in it.
        d.add("typed", [] { return maskedFields(passwordDialog())[0]->text() == test::kSupvPassword; });
        d.add("tab", [] {
            QTest::keyClick(maskedFields(passwordDialog())[0], Qt::Key_Tab);
            return true;
        });
        // The button is found by its caption from the program's text table. It may be missing or
        // still disabled after the Tab, and both count as not ready.
        d.add("ok enabled", [] {
            QPushButton* ok = buttonWith(passwordDialog(), llr("IC_OK_TN"));
            return ok && ok->isEnabled();
        });
        // Masked field 0 holds the old password, 1 and 2 take the new one twice. The lambdas copy
        // i because they run long after this loop has ended.
        for (int i : {1, 2}) {
            d.add("focus new " + std::to_string(i), [i] {
                maskedFields(passwordDialog())[size_t(i)]->setFocus();
                // The focus is set in Qt and in the gui layer too, so that both agree on the
                // field; typing then waits for hasFocus.
                gui::SetAppFocus(gui::XbpWindow::fromWidget(maskedFields(passwordDialog())[size_t(i)]));
                return true;
            });
            d.add("new " + std::to_string(i), [i] {
                if (!maskedFields(passwordDialog())[size_t(i)]->hasFocus()) return false;
                QTest::keyClicks(maskedFields(passwordDialog())[size_t(i)], kNewPassword);
                return true;
            });
            d.add("new typed " + std::to_string(i),
                  [i] { return maskedFields(passwordDialog())[size_t(i)]->text() == kNewPassword; });
        }
        d.add("ok", [] {
            QTest::mouseClick(buttonWith(passwordDialog(), llr("IC_OK_TN")), Qt::LeftButton);
            return true;
        });
        d.addMessageAnswered("saved");
        // The main window is closed only after the password dialog has gone.
        d.add("dialog gone", [] { return passwordDialog() == nullptr; });
        d.addEnd();
    });
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("logged in SUPV"), std::string::npos) << first.output;
    // The success message is looked for by its text, so a box with an error instead would not
    // pass.
    EXPECT_NE(first.output.find("box: " + xb::cp850ToUtf8(std::string("Das neue Kennwort wurde gespeichert."))),
              std::string::npos)
        << first.output;

    const test::ChildResult second = run([](WindowDriver& d) {
        login(d, test::kSupvPassword);
        d.add("old refused", [&d] {
            QWidget* dlg = WindowDriver::loginDialog();
            // The refusal is recognised by its text among the login dialog's labels. Until it
            // appears the attempt counts as undecided and the step is tried again.
            if (!dlg || WindowDriver::labels(dlg).find(llr("LOGINABGEL_I")) == std::string::npos) return false;
            d.report("old password refused");
            return true;
        });
        d.add("new password", [] {
            // A refused login is followed by a waiting time. While seconds remain nothing is
            // typed; then just the password is entered, since the user name stays from the first
            // attempt.
            if (app::loginWaitSeconds() > 0) return false;
            WindowDriver::type(WindowDriver::passwordField(WindowDriver::loginDialog()), kNewPassword, true);
            return true;
        });
        d.addMainWindow();
        d.addEnd();
    });
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("old password refused"), std::string::npos) << second.output;
    // Steps run in order and the refusal had to come first, so this login can only be the one with
    // the new password.
    EXPECT_NE(second.output.find("logged in SUPV"), std::string::npos) << second.output;
}

}  // namespace
}  // namespace pyx
