// A new user with rights and a password made through the whole program by
// keys and toolbar: SUPV opens the user form from the menu, Ctrl+N, types
// the user, sets two rights with the level buttons, Ctrl+S, gives him a
// password with the toolbar's password element and closes the form with its
// close button. The next start logs the new user in, without the user form;
// his F8 clocks him in on his default subject and ends the program.
#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/permissions.h"
#include "app/usercheck.h"
#include "bookings/subjectsle.h"
#include "clock/arrival.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/zebook.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/catalogue.h"
#include "tables/evaluation.h"
#include "tables/globals.h"
#include "tables/groups.h"
#include "ui/tabpgctrl.h"
#include "ui/toolbar.h"
#include "userform_data.h"
#include "users/userform.h"
#include "users/usertoolbar.h"

namespace pyx {
namespace {

using test::buttonWith;
using test::maskedFields;
using test::passwordDialog;
using test::typingTarget;
using test::userForm;
using test::WindowDriver;

// Typed twice into the password dialog in the first run and once at the login of the second; the
// stored field is checked against it in between.
constexpr const char* kMusPassword = "Muster-Kennwort-5";

// The menu action with the caption of the key that a menu shows now.
QAction* menuAction(const char* key) {
    // The text table holds CP850 with "~" before the access key, while a QAction holds Unicode
    // with "&". Both are converted, or the comparison below would find nothing.
    const QString caption = QString::fromStdString(xb::cp850ToUtf8(llr(key))).replace('~', '&');
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == caption && !a->associatedObjects().isEmpty()) return a;
    return nullptr;
}

// A click on a widget from the program's own loop: what it opens runs a
// loop of its own.
void clickLater(QWidget* w) {
    // A direct click would not return to the step until the opened loop ends, so the next steps
    // could not work on the dialog. The zero timer lets the step finish first, and w as its
    // context drops the click if the widget is gone by then.
    QTimer::singleShot(0, w, [w] { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); });
}

// exist gives a position counted from 1, with 0 for an element that is not there, while Symbol
// counts from 0: position 3 is Symbol[2]. Without a toolbar or the element the result is nullptr,
// and the calling step waits.
QWidget* toolbarButton(int id) {
    VYKsymbolleiste* bar = users::userToolbarOf(userForm());
    const int i = bar ? bar->exist(id) : 0;
    return i > 0 ? bar->Symbol[size_t(i) - 1]->widget() : nullptr;
}

// Moves the rights list to the row of a position, as the arrow keys do.
bool rightsRowOf(users::SDUserForm* f, int pos) {
    // The browse's cargo holds the current row number, counted from 1, as its first element and
    // the rows as its second; each row begins with its position in the rights string.
    gui::XbpBrowse* b = f->rightsBrowse;
    const xb::Array& rows = *(*b->cargo.arr())[1].arr();
    for (size_t i = 0; i < rows.size(); ++i)
        if (int((*rows[i].arr())[0].num()) == pos) {
            // The step runs from the driver's timer and not from an event of the form, so the
            // form's own workspace is made current for as long as the browse moves.
            dbe::WorkspaceSwitch sw(*gui::eventWorkspace(f));
            const int64_t now = int64_t((*b->cargo.arr())[0].num());
            // A relative move: with row 1 current and the wanted row at index 4 it skips 4 + 1 - 1
            // = 4 rows down. A row above the current one gives a negative count.
            b->skipBlock(int64_t(i) + 1 - now, b);
            return true;
        }
    return false;
}

class UserRightsProgram : public test::UserFormData {
protected:
    // Nothing is typed here: the calls queue the steps with which both runs begin, and the driver
    // works them off later.
    static void login(WindowDriver& d, const std::string& id, const std::string& password) {
        d.addLogin(id, password);
        d.addMainWindow();
    }
};

// Runs the program twice in child processes and reads the tables in the test's own process after
// each run. A step answers the test through d.report, whose lines come back in output. A step
// returning false is tried again on a later tick, so those early returns are waits and not
// failures.
TEST_F(UserRightsProgram, ANewUserMadeByKeysAndToolbarLogsInWithHisRightsAndPassword) {
    const test::ChildResult first = run([](WindowDriver& d) {
        login(d, "SUPV", test::kSupvPassword);
        d.add("menu", [] { return test::triggerMenu("ZE04MP01_I"); });
        d.add("form", [] {
            users::SDUserForm* f = userForm();
            // A visible form is not enough: the lists of time models and subjects must be filled
            // too, before the typing steps use them.
            return f && f->isVisible() && f->ZeitmodellCB->numItems() > 0 && f->ComboVorgab->numItems() > 0;
        });
        // Focus is requested in one step and checked in the next, because it may arrive after this
        // step has returned. Ctrl+N sent too early would miss the field.
        d.add("focus", [] {
            gui::SetAppFocus(userForm()->Anrede);
            return true;
        });
        d.add("ctrl+n", [] {
            QWidget* t = typingTarget(userForm()->Anrede);
            if (!t->hasFocus()) return false;
            QTest::keyClick(t, Qt::Key_N, Qt::ControlModifier);
            return true;
        });
        d.add("new", [&d] {
            // The key press itself gives no result; neu turning true shows that the form took
            // Ctrl+N, and typing before that would go into the record shown until then.
            if (!userForm()->neu) return false;
            d.report("new record");
            return true;
        });
        test::addUserFormTyping(d, test::musterTyped());
        d.add("Lager", test::joinLastGroup);
        d.add("rights page", [] {
            users::SDUserForm* f = userForm();
            // Waits until the group joined in the step before stands in the list as a second
            // entry, so that the page does not change ahead of it.
            if (f->LBxGrpMitgl->numItems() < 2) return false;
            dbe::WorkspaceSwitch sw(*gui::eventWorkspace(f));
            f->dialog->tabs->activate(f->TabPgRech);
            return true;
        });
        // Level 2 on the login right, 1 on the clock right.
        for (auto [pos, level] : {std::pair{100, 2}, std::pair{5, 1}}) {
            // The loop queues four steps: row 100, level 2, row 5, level 1. Position and level are
            // captured by value since the steps run after the loop has ended.
            d.add("row " + std::to_string(pos), [pos = pos] { return rightsRowOf(userForm(), pos); });
            d.add("level " + std::to_string(level), [level = level] {
                users::SDUserForm* f = userForm();
                gui::XbpPushButton* b = level == 2 ? f->BtnRe2 : f->BtnRe1;
                // The button acts on the row chosen in the step before, so the order of the two
                // steps matters. A hidden or disabled button is waited for.
                if (!b->isVisible() || !b->isEnabled()) return false;
                QTest::mouseClick(b->widget(), Qt::LeftButton);
                return true;
            });
        }
        d.add("ctrl+s", [] {
            QTest::keyClick(typingTarget(userForm()->Name), Qt::Key_S, Qt::ControlModifier);
            return true;
        });
        d.add("saved", [&d] {
            users::SDUserForm* f = userForm();
            // The save counts as done when the record is neither new nor changed any more; closing
            // the form earlier would meet unsaved data.
            if (f->neu || f->geaendert) return false;
            d.report("saved " + f->ID->editBuffer());
            return true;
        });
        d.add("password element", [] {
            QWidget* w = toolbarButton(users::kTbPassword);
            if (!w) return false;
            clickLater(w);
            return true;
        });
        d.add("supervisor's password", [&d] {
            QWidget* dlg = passwordDialog();
            if (!dlg) return false;
            d.report("password dialog: " + dlg->windowTitle().toStdString() + "|" + WindowDriver::labels(dlg));
            // The masked fields are taken by their order in the dialog: the first is for the
            // supervisor's own password, the next two for the new one and its repetition.
            QLineEdit* f = maskedFields(dlg)[0];
            f->setFocus();
            QTest::keyClicks(f, test::kSupvPassword);
            QTest::keyClick(f, Qt::Key_Tab);
            return true;
        });
        for (size_t i : {size_t(1), size_t(2)}) {
            d.add("focus new " + std::to_string(i), [i] {
                QLineEdit* f = maskedFields(passwordDialog())[i];
                f->setFocus();
                // The focus is set in Qt and in the program's own window layer as well, so both
                // agree before the next step types.
                gui::SetAppFocus(gui::XbpWindow::fromWidget(f));
                return true;
            });
            d.add("new " + std::to_string(i), [i] {
                QLineEdit* f = maskedFields(passwordDialog())[i];
                if (!f->hasFocus()) return false;
                QTest::keyClicks(f, kMusPassword);
                return true;
            });
        }
        d.add("ok", [] {
            QPushButton* ok = buttonWith(passwordDialog(), llr("IC_OK_TN"));
            if (!ok || !ok->isEnabled()) return false;
            QTest::mouseClick(ok, Qt::LeftButton);
            return true;
        });
        d.addMessageAnswered("password saved");
        d.add("dialog gone", [] { return passwordDialog() == nullptr; });
        d.add("close button", [] {
            QWidget* w = userForm()->widget()->window();
            // Closed from a zero timer, so that the step has returned before whatever the close
            // sets off begins.
            QTimer::singleShot(0, w, [w] { w->close(); });
            return true;
        });
        test::addUserFormClosed(d);
        d.addEnd();
    });
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("new record"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("saved MUS0"), std::string::npos) << first.output;
    // The supervisor changes another user's password and is asked for his own.
    EXPECT_NE(first.output.find("password dialog: Kennwort des Benutzers \xc3\xa4ndern|"), std::string::npos)
        << first.output;
    // The labels are joined with "|", so a bar on both sides matches a whole label and not a part
    // of a longer text.
    EXPECT_NE(first.output.find("|Supervisor|"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("box: Das neue Kennwort wurde gespeichert."), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("form closed"), std::string::npos) << first.output;

    // Leaves the user table on the record of MUS0; the field reads down to storedUserDone depend
    // on that position.
    ASSERT_TRUE(storedUser("MUS0"));
    EXPECT_EQ(dbe::fieldGet("A").num(), 3221225472.0);
    EXPECT_EQ(dbe::fieldGet("NR").num(), 4711.0);  // the default subject chosen in the form
    const double musNr = dbe::fieldGet("B").num();
    EXPECT_EQ(UCod(musNr), "002");
    // A hundred characters: the id in the first four, then one level for each position, counted
    // from 1. The "1" right after the id is position 5 and the closing "2" is position 100, as set
    // with the level buttons. Position 9 holds a "1" too, which neither of the two row steps sets.
    EXPECT_EQ(app::EUSRZR(userArea), "MUS0" + std::string("1000") + "10" + std::string(89, '0') + "2");
    const std::string stored = dbe::fieldGet("C").str();
    // The field must match the password through PWSCHK and, in the next check, must not contain it
    // in plain text.
    EXPECT_TRUE(PWSCHK(kMusPassword, stored, false));
    EXPECT_EQ(stored.find(kMusPassword), std::string::npos);
    storedUserDone();

    const test::ChildResult second = run([](WindowDriver& d) {
        login(d, "MUS0", kMusPassword);
        d.add("user form entry", [&d] {
            QAction* a = menuAction("ZE04MP01_I");
            // The entry has to be there and be disabled; a missing one is reported apart, and the
            // null test comes before isEnabled.
            d.report(std::string("user form entry ") + (!a ? "missing" : a->isEnabled() ? "enabled" : "disabled"));
            return true;
        });
        d.add("f8", [] {
            // F8 must reach the main window, so the step waits until no login, arrival dialog or
            // message box stands before it.
            if (WindowDriver::loginDialog() || shownArrivalDialog() || WindowDriver::messageBox()) return false;
            gui::XbpWindow* main = gui::SetAppWindow();
            QWidget* win = main->widget()->window();
            win->activateWindow();
            if (!win->isActiveWindow()) return false;
            gui::SetAppFocus(main);
            // The key goes to the widget that has the focus, or to the window itself when none has
            // it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : win, Qt::Key_F8);
            return true;
        });
        // Level 1 on the clock right: the arrival only confirms his default
        // subject, with OK focused; he clicks OK.
        d.add("arrival", [&d] {
            Buchen* a = shownArrivalDialog();
            if (!a) return false;
            auto* ok = qobject_cast<QPushButton*>(a->BtnOK->widget());
            if (!ok || !ok->isVisible()) return false;
            d.report("arrival '" + xb::rtrim(a->BuBetreff->editBuffer()) + "' subject " +
                     (a->BuBetreff->widget()->isEnabled() ? "open" : "fixed"));
            QTest::mouseClick(ok, Qt::LeftButton);
            return true;
        });
        // The booking ends the program; the test closes it only if it stays.
        d.add("ends by itself", [&d, ticks = 0]() mutable {
            // The counter lives in the step's own mutable capture. If the program ends by itself,
            // the step is cut off with it; otherwise the 500th tick reports and closes the window,
            // so the test fails by its output instead of hanging.
            if (++ticks < 500) return false;  // ten seconds of the driver's ticks
            d.report("still running after the booking");
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
    });
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("logged in MUS0"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("user form entry disabled"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("arrival 'Montage' subject fixed"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("still running after the booking"), std::string::npos) << second.output;

    // One open booking of his on the default subject, nothing else.
    c_DatP = data;
    std::vector<std::string> rows;
    int area = 0;
    // Opens the booking table of the current year; with lCreate off, a table that is not there
    // fails here.
    ASSERT_GT(ZE_USE(true, {.cBase = std::to_string(xb::dateYear(xb::today())), .lCreate = false, .nArea = &area}),
              0);
    // Goes by record number and not by an index, so that deleted records are listed too and a
    // stray one makes the comparison fail.
    for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
        dbe::DBGOTO(r);
        rows.push_back(dbe::fieldGet("A").str().substr(0, 3) + "|" + dbe::fieldGet("B").str().substr(0, 4) + "|" +
                       ZBuEndZAn() + (dbe::Deleted() ? "|deleted" : ""));
    }
    dbe::DBCLOSEALL();
    c_DatP.clear();
    // The blanks around the colon are an end time not yet booked.
    EXPECT_EQ(rows, std::vector<std::string>{UCod(musNr) + "|" + CODBEZNR(4711) + "|  :  "});
}

}  // namespace
}  // namespace pyx
