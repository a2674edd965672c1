// The timesheet in the whole program, as a new user meets it: SUPV logs in,
// opens the timesheet from the menu, enters a morning with Insert and the
// afternoon with "+", the afternoon overlapping a booking already there;
// Ctrl+S writes one line and keeps the other with the warning; the line is
// corrected, saved, and the window closes. ZE then holds exactly these
// bookings.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/usercheck.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "timesheets/timesheetform.h"
#include "timesheets/timesheetwin.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// The program runs through runChild and passes its findings back as text in r.output; the test
// itself then opens the tables in the same data directory. SetUp therefore has to seed everything
// the dialog needs before the program starts, and TearDown removes the directory afterwards.
class TimesheetProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_stz");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        year = xb::civil(xb::today()).year;
        test::Seed seed(data);
        // The dialog steps enter the subject by its name, ENTWICKLUNG, and the stored bookings are
        // read back with its number, so both have to match what is seeded here.
        ASSERT_TRUE(seed.subjects(std::to_string(year), {{{"NR", xb::Value(1.0)},
                                                          {"BEZ", xb::Value("ENTWICKLUNG")},
                                                          {"REIHUNG", xb::Value(1.0)}}}));
        // The obstacle for the afternoon line: 12:00-14:00 overlaps this hour, while the corrected
        // 12:00-13:00 ends exactly where it starts.
        ASSERT_TRUE(seed.bookings(std::to_string(year), {{1, xb::today(), "13:00", "14:00", 1}}));
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    // "hh:mm-hh:mm" of every booking of user 1 today, latest first.
    std::vector<std::string> stored() {
        // The table functions find their files through this global, so it points to the test
        // directory for the time of reading and is cleared again before returning.
        c_DatP = data;
        int area = 0;
        std::vector<std::string> out;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a vector.
        EXPECT_GT(ZE_USE(true, {.cBase = std::to_string(year), .nArea = &area}), 0);
        dbe::ordSetFocus(1);
        // User code and day code together are the leading part of the sort key, so the bookings of
        // one user on one day lie next to each other. The soft seek stops at the first of them or,
        // if there are none, on a later record or the end, and the loop condition then ends the
        // loop at once.
        const std::string key = UCod(1) + DCOD(xb::today());
        for (dbe::DBSEEK(xb::Value(key), true); !dbe::Eof() && ZBUUDTCODAN() == key; dbe::DBSKIP(1))
            out.push_back(ZBuAnfZAn() + "-" + ZBuEndZAn() + " " + std::to_string(int(DECBEZNR(ZBUBEZCODAN()))));
        dbe::DBCLOSEALL();
        c_DatP.clear();
        return out;
    }
    std::string data;
    int year = 0;
};

TEST_F(TimesheetProgram, EntriesThroughTheDialogAreSavedAndAnOverlapWaitsForItsCorrection) {
    // The script is a chain of small steps. A step returns false while the thing it waits for is
    // not there yet, and true once it has done its work, so no step relies on fixed waiting times.
    const test::ChildResult r = test::runChild([&](int fd) {
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        d->add("menu", [] {
            // The menu may be used when the login has succeeded and its dialog has gone as well;
            // one of the two alone is too early.
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            return test::triggerMenu("ZE01MP07_I");
        });
        d->add("window", [d] {
            StundenZettel* w = shownTimesheet();
            if (!w || !w->isVisible()) return false;
            // The fresh list already counts one row although nothing was entered. The first entry
            // takes the place of that empty row, which is why the test expects 1 here and 1 again
            // after the morning.
            d->report("window rows " + std::to_string(w->liste.count()));
            return true;
        });
        auto listKey = [](int nKey) {
            return [nKey] {
                StundenZettel* w = shownTimesheet();
                gui::SetAppFocus(w->oBrowse);
                // The key is posted, not handled on the spot, so this step can return before the
                // dialog opens and the next steps get their turn.
                gui::PostAppEvent(gui::xbeP_Keyboard, xb::Value(double(nKey)), {}, w->oBrowse);
                return true;
            };
        };
        auto dialogUp = WindowDriver::activated(shownTimesheetEntry);
        // Puts the times and the subject in and leaves the subject for OK.
        auto times = [](const char* from, const char* to) {
            return [from, to] {
                StdZettBe* e = shownTimesheetEntry();
                // An empty start leaves the field as the dialog filled it. The line made with "+"
                // relies on this: its start is the end of the line before, 12:00.
                if (*from) e->vonZ->setData(xb::Value(from));
                e->bisZ->setData(xb::Value(to));
                gui::SetAppFocus(e->Betreff);
                e->Betreff->setData(xb::Value("ENTWICKLUNG"));
                return true;
            };
        };
        auto ok = [] {
            StdZettBe* e = shownTimesheetEntry();
            gui::SetAppFocus(e->BtnOK);
            QTest::mouseClick(static_cast<QPushButton*>(e->BtnOK->widget()), Qt::LeftButton);
            return true;
        };
        auto closed = [d](const char* what) {
            return [d, what] {
                // The entry counts as taken when the dialog has closed and no message box stands
                // in its place; a refusal would keep this step waiting instead of reporting a
                // wrong count.
                if (shownTimesheetEntry() || WindowDriver::messageBox()) return false;
                d->report(std::string(what) + " rows " + std::to_string(shownTimesheet()->liste.count()));
                return true;
            };
        };
        d->add("insert", listKey(gui::xbeK_INS));
        d->add("dialog 1", dialogUp);
        d->add("times 1", times("08:00", "12:00"));
        d->add("ok 1", ok);
        d->add("taken 1", closed("morning"));
        d->add("plus", listKey('+'));
        d->add("dialog 2", dialogUp);
        // With the start of 12:00 from the dialog this gives 12:00-14:00, which runs into the
        // seeded 13:00-14:00. The dialog takes the line all the same; the overlap comes up when
        // saving.
        d->add("times 2", times("", "14:00"));
        d->add("ok 2", ok);
        d->add("taken 2", closed("afternoon"));
        d->add("save", listKey(gui::xbeK_CTRL_S));
        d->add("warning", [d] {
            QMessageBox* box = WindowDriver::messageBox();
            if (!box) return false;
            d->report("warning " + xb::utf8ToCp850(box->text().toStdString()));
            // The box has to be answered for the program to go on; if it has no OK button, it is
            // accepted directly.
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
            return true;
        });
        // The morning was written and has left the list, so one row remains, the overlapping
        // afternoon.
        d->add("left", closed("left"));
        d->add("enter", [] {
            StundenZettel* w = shownTimesheet();
            // Selecting the row opens the entry dialog on the line that was left, so the
            // correction changes that line and adds no new one.
            w->oBrowse->itemSelected({}, {}, w->oBrowse);
            return true;
        });
        d->add("dialog 3", dialogUp);
        // Changing the end is enough: 12:00-13:00 touches the booking at 13:00 without overlapping
        // it.
        d->add("times 3", times("", "13:00"));
        d->add("ok 3", ok);
        d->add("corrected", closed("corrected"));
        d->add("save again", listKey(gui::xbeK_CTRL_S));
        d->add("done", [d] {
            QMessageBox* box = WindowDriver::messageBox();
            if (!box) return false;
            d->report("info " + xb::utf8ToCp850(box->text().toStdString()));
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
            return true;
        });
        d->add("window closed", [d] {
            // No step closes the timesheet. It goes by itself once the last line is saved and the
            // message is answered, and this step waits for that.
            if (shownTimesheet() || WindowDriver::messageBox()) return false;
            d->report("window closed");
            // Closing the main window ends the program; without it the run would not come to its
            // end.
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("window rows 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("morning rows 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("afternoon rows 2"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" 1 "), r.output.find("warning ")) << r.output;
    EXPECT_NE(r.output.find("(2)"), std::string::npos) << "one of the two lines left";
    EXPECT_NE(r.output.find("left rows 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("window closed"), std::string::npos) << r.output;
    // The order is that of the index, latest start first. The corrected line stands next to the
    // seeded booking, which is unchanged, and the number after the times is the subject.
    EXPECT_EQ(stored(), (std::vector<std::string>{"13:00-14:00 1", "12:00-13:00 1", "08:00-12:00 1"}));
}

}  // namespace
}  // namespace pyx
