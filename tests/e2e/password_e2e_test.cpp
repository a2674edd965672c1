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
#include "startup_env.h"
#include "tables/globals.h"
#include "windowdriver.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::buttonWith;
using test::WindowDriver;

constexpr const char* kNewPassword = "Neues-Kennwort-7";

// The visible window with three masked fields: the password change.
QWidget* passwordDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        int masked = 0;
        for (QLineEdit* e : w->findChildren<QLineEdit*>())
            if (e->echoMode() != QLineEdit::Normal) ++masked;
        if (masked == 3) return w;
    }
    return nullptr;
}

std::vector<QLineEdit*> fields(QWidget* dlg) {
    std::vector<QLineEdit*> r;
    for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
        if (e->echoMode() != QLineEdit::Normal) r.push_back(e);
    // Top to bottom on the screen.
    std::sort(r.begin(), r.end(), [](QLineEdit* a, QLineEdit* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    return r;
}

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
    static void login(WindowDriver& d, const std::string& password) {
        d.addLogin("SUPV", password);
    }
    static void mainWindow(WindowDriver& d) {
        d.add("main window", [&d] {
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            gui::XbpWindow* main = gui::SetAppWindow();
            if (!main || !main->isVisible()) return false;
            d.report("logged in " + c_UsrID);
            return true;
        });
    }
    static void endProgram(WindowDriver& d) {
        d.add("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
    }
    std::string data;
};

TEST_F(PasswordProgram, ChangedFromTheMenuTheNewPasswordLogsInAndTheOldIsRefused) {
    const test::ChildResult first = run([](WindowDriver& d) {
        login(d, test::kSupvPassword);
        mainWindow(d);
        d.add("menu", [] { return test::triggerMenu("ZE05MP01_I"); });
        d.add("old password", [&d, n = 0]() mutable {
            QWidget* dlg = passwordDialog();
            if (!dlg && ++n % 200 == 0)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible()) d.report("window: " + w->windowTitle().toStdString() + " " + w->metaObject()->className());
            if (!dlg) return false;
            QLineEdit* f = fields(dlg)[0];
            f->setFocus();
            QTest::keyClicks(f, test::kSupvPassword);
            return true;
        });
        d.add("typed", [] { return fields(passwordDialog())[0]->text() == test::kSupvPassword; });
        d.add("tab", [] {
            QTest::keyClick(fields(passwordDialog())[0], Qt::Key_Tab);
            return true;
        });
        d.add("ok enabled", [] {
            QPushButton* ok = buttonWith(passwordDialog(), llr("IC_OK_TN"));
            return ok && ok->isEnabled();
        });
        for (int i : {1, 2}) {
            d.add("focus new " + std::to_string(i), [i] {
                fields(passwordDialog())[size_t(i)]->setFocus();
                gui::SetAppFocus(gui::XbpWindow::fromWidget(fields(passwordDialog())[size_t(i)]));
                return true;
            });
            d.add("new " + std::to_string(i), [i] {
                if (!fields(passwordDialog())[size_t(i)]->hasFocus()) return false;
                QTest::keyClicks(fields(passwordDialog())[size_t(i)], kNewPassword);
                return true;
            });
            d.add("new typed " + std::to_string(i),
                  [i] { return fields(passwordDialog())[size_t(i)]->text() == kNewPassword; });
        }
        d.add("ok", [] {
            QTest::mouseClick(buttonWith(passwordDialog(), llr("IC_OK_TN")), Qt::LeftButton);
            return true;
        });
        d.add("saved", [&d] {
            QMessageBox* box = WindowDriver::messageBox();
            if (!box) return false;
            d.report("box: " + box->text().toStdString());
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
            return true;
        });
        d.add("dialog gone", [] { return passwordDialog() == nullptr; });
        endProgram(d);
    });
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("logged in SUPV"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("box: " + xb::cp850ToUtf8(std::string("Das neue Kennwort wurde gespeichert."))),
              std::string::npos)
        << first.output;

    const test::ChildResult second = run([](WindowDriver& d) {
        login(d, test::kSupvPassword);
        d.add("old refused", [&d] {
            QWidget* dlg = WindowDriver::loginDialog();
            if (!dlg || WindowDriver::labels(dlg).find(llr("LOGINABGEL_I")) == std::string::npos) return false;
            d.report("old password refused");
            return true;
        });
        d.add("new password", [] {
            if (app::loginWaitSeconds() > 0) return false;
            WindowDriver::type(WindowDriver::passwordField(WindowDriver::loginDialog()), kNewPassword, true);
            return true;
        });
        mainWindow(d);
        endProgram(d);
    });
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("old password refused"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("logged in SUPV"), std::string::npos) << second.output;
}

}  // namespace
}  // namespace pyx
