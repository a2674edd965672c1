// The week and month reports through the whole program, as a user meets
// them: SUPV, who books time as employee 1, logs in on a pyxsetup data
// directory with two booked days, presses F3 in the main window, Ctrl+P and
// Print in the choice window, saves the preview as PDF and closes it; then
// the same with F4. The PDFs are read with pdftotext.
#include <filesystem>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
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
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "reports/monthwin.h"
#include "reports/weekwin.h"
#include "support/report_day.h"
#include "support/report_env.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/still_clock.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;
using test::button;
using test::modal;
using test::qt;
using test::reportDay;
using test::shown;

// Seeds a data directory with one employee, two subjects and two booked days, then lets a scripted
// driver work the program in a child process whose clock stands still. Steps are queued first and
// run later; one that returns false is tried again, so the script keeps pace with the windows.
// What the child sees comes back as text in r.output, and the printed reports come back as PDF
// files in the data directory. The parent checks both after the child has ended.
class ReportsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_rep");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        // The checks need a day whose two predecessors are Monday and Tuesday of the same month
        // and year: the bookings are seeded under this year, and both days are looked for in this
        // month's report.
        day = reportDay();
        const std::string year = std::to_string(xb::civil(day).year);
        test::Seed seed(data);
        ASSERT_TRUE(seed.supervisor(
            {{"VORNAME", xb::Value("Anna")}, {"NAME", xb::Value("Berg")}, {"STDPWOCHE", xb::Value("40:00")}}));
        // Subject 2 has WERT false, so its hours must show up as unproductive in the week report.
        ASSERT_TRUE(seed.subjects(year, {{{"NR", xb::Value(1.0)}, {"BEZ", xb::Value("Projektarbeit")}, {"WERT", xb::Value(true)}},
                                         {{"NR", xb::Value(2.0)}, {"BEZ", xb::Value("Verwaltung")}, {"WERT", xb::Value(false)}}}));
        const xb::Date monday = xb::addDays(day, -2), tuesday = xb::addDays(day, -1);
        // Monday is 4:00 + 4:30 = 8:30, printed as 8,50. Tuesday is 1:30 + 3:00 + 3:15 = 7:45,
        // printed as 7,75, with 3:00 of it on subject 2.
        ASSERT_TRUE(seed.bookings(year, {{1, monday, "08:00", "12:00", 1},
                                         {1, monday, "12:30", "17:00", 1},
                                         {1, tuesday, "07:30", "09:00", 1},
                                         {1, tuesday, "09:00", "12:00", 2},
                                         {1, tuesday, "13:00", "16:15", 1}}));
        ASSERT_TRUE(seed.appointments(year));
        ::unsetenv("PYX_NO_PDF_PRINTER");
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a failed assertion in SetUp as well, so data may still
        // be empty here.
        if (!data.empty()) fs::remove_all(data);
    }
    std::string data;
    xb::Date day;
};

TEST_F(ReportsProgram, F3AndF4PrintTheWeekAndTheMonthOfTheLoggedInUser) {
    const std::string weekPdf = data + "week.pdf", monthPdf = data + "month.pdf";
    const xb::Date today = day;
    const test::ChildResult r = test::runChild([&](int fd) {
        // Static, so that the clock, which is registered by pointer, outlives this lambda.
        static test::StillClock clk(10 * 3600);
        clk.day = today;
        // Set before the start, so that the start-up already sees the fixed day from which the
        // parent works out its expected dates.
        xb::setClock(&clk);
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        // A key into the window as the user types it there.
        const auto key = test::keyStep;
        // Looked up when a step runs, not when the script is queued, since the login still lies
        // ahead then.
        auto mainWindow = [] { return gui::SetAppWindow(); };
        // Ctrl+P in the report window, Print in the choice, the preview saved
        // as PDF and closed, the window closed with Esc.
        auto print = [d, key](const std::string& what, std::function<gui::XbpWindow*()> window, std::string pdf) {
            // The steps below capture the name, the window lookup and the path by value, because
            // they run after print() has returned.
            d->add(what + " ctrl+p", key(window, Qt::Key_P, Qt::ControlModifier));
            d->add(what + " choice", [d, what] {
                QPushButton* b = button(llr("IC_DRUCKEN_TN"));
                // Both captions must be present, so a lone print button in another window is not
                // taken for the choice window.
                if (!b || !button(llr("IC_ABBRUCH_TN"))) return false;
                d->report(what + " choice: " + b->window()->windowTitle().toStdString());
                QTest::mouseClick(b, Qt::LeftButton);
                return true;
            });
            d->add(what + " preview", test::clickSavePdf);
            d->add(what + " file", [pdf] { return test::typePdfPath(pdf); });
            d->add(what + " saved", [d, what, pdf] {
                QWidget* p = modal("llPreview");
                // The file can exist before anything is written to it, so its size counts too.
                if (!p || !fs::exists(pdf) || fs::file_size(pdf) == 0) return false;
                d->report(what + " pdf written");
                QTest::mouseClick(p->findChild<QPushButton*>("llClose"), Qt::LeftButton);
                return true;
            });
            // Esc has to wait until the preview is gone, as it is meant for the report window
            // behind it.
            d->add(what + " preview closed", [] { return !modal("llPreview"); });
            d->add(what + " esc", key(window, Qt::Key_Escape, Qt::NoModifier));
            d->add(what + " closed", [window] { return window() == nullptr; });
        };
        d->add("f3", key(mainWindow, Qt::Key_F3, Qt::NoModifier));
        d->add("week window", [d] {
            reports::WOCHENBERICHT* w = shown<reports::WOCHENBERICHT>();
            if (!w) return false;
            // The window's date is the Monday of the week, not the clock's day.
            d->report("week of " + xb::dtoc(w->Datum) + " for " + w->member("Mitarbeiter")->caption.str());
            return true;
        });
        print("week", [] { return shown<reports::WOCHENBERICHT>(); }, weekPdf);
        d->add("f4", key(mainWindow, Qt::Key_F4, Qt::NoModifier));
        d->add("month window", [d] {
            reports::MONATSBERICHT* w = shown<reports::MONATSBERICHT>();
            if (!w) return false;
            d->report("month of " + xb::dtoc(w->Datum));
            return true;
        });
        print("month", [] { return shown<reports::MONATSBERICHT>(); }, monthPdf);
        d->add("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& out = r.output;
    const xb::Date monday = xb::addDays(day, -2);
    EXPECT_NE(out.find("week of " + xb::dtoc(monday) + " for Anna Berg"), std::string::npos) << out;
    EXPECT_NE(out.find("month of " + xb::dtoc(xb::makeDate(xb::civil(day).year, xb::civil(day).month, 1))),
              std::string::npos)
        << out;
    // Qt gives the window title as UTF-8 while llr() gives code page 850; unconverted, a title
    // with an umlaut would not match.
    EXPECT_NE(out.find("week choice: " + xb::cp850ToUtf8(llr("WOBERICHT_FT"))), std::string::npos) << out;
    EXPECT_NE(out.find("month choice: " + xb::cp850ToUtf8(llr("MOBERICHT_FT"))), std::string::npos) << out;

    // The week: Monday to Sunday and the total.
    const std::string weekText = ll::test::pdfText(weekPdf);
    const auto week = ll::test::reportLines(weekPdf);
    // Fatal, because the lines are read by index from here on: 0 to 6 are the days, 7 is the
    // total.
    ASSERT_EQ(week.size(), 8u) << weekText;
    EXPECT_NE(week[0].find(xb::dtoc(monday)), std::string::npos) << week[0];
    // The span runs from the first start to the last end of the day, so the half hour free at noon
    // lies inside it but is not in the 8,50.
    EXPECT_NE(week[0].find("08:00 - 17:00"), std::string::npos) << week[0];
    EXPECT_NE(week[0].find("8,50"), std::string::npos) << week[0];
    EXPECT_NE(week[1].find("07:30 - 16:15"), std::string::npos) << week[1];
    EXPECT_NE(week[1].find("3:00"), std::string::npos) << "unproductive: " << week[1];
    EXPECT_NE(week[1].find("7,75"), std::string::npos) << week[1];
    for (size_t i = 2; i < 7; ++i) EXPECT_EQ(week[i].find(" - "), std::string::npos) << "no span: " << week[i];
    // 8:30 + 7:45 = 16:15 worked, and 16:15 - 40:00 = -23:45.
    EXPECT_NE(week[7].find("-23:45"), std::string::npos) << "against 40:00: " << week[7];
    EXPECT_NE(week[7].find("16:15"), std::string::npos) << week[7];
    EXPECT_NE(week[7].find("16,25"), std::string::npos) << week[7];
    EXPECT_NE(weekText.find("Berg"), std::string::npos) << weekText;

    // The month: the same two days, the subtotal of their week and the total.
    const std::string monthText = ll::test::pdfText(monthPdf);
    const auto month = ll::test::reportLines(monthPdf);
    // Even a February of 28 days needs more than 28 lines, because the total is added to the days.
    ASSERT_GT(month.size(), 28u) << monthText;
    const auto mon = std::find_if(month.begin(), month.end(),
                                  [&](const std::string& l) { return l.find(xb::dtoc(monday)) != std::string::npos; });
    ASSERT_NE(mon, month.end()) << monthText;
    EXPECT_NE(mon->find("08:00 - 17:00"), std::string::npos) << *mon;
    EXPECT_NE(mon->find("8,50"), std::string::npos) << *mon;
    ASSERT_NE(mon + 1, month.end());
    EXPECT_NE((mon + 1)->find("07:30 - 16:15"), std::string::npos) << *(mon + 1);
    // The search starts at the Monday, so the subtotals of earlier weeks are passed over.
    const auto sub = std::find_if(mon, month.end(), [](const std::string& l) { return l.find("Wochensumme") != std::string::npos; });
    ASSERT_NE(sub, month.end()) << monthText;
    EXPECT_NE(sub->find("16:15"), std::string::npos) << *sub;
    // The month holds no other bookings, so its total equals that of the week.
    EXPECT_NE(month.back().find("16:15"), std::string::npos) << month.back();
    EXPECT_NE(month.back().find("16,25"), std::string::npos) << month.back();
}

}  // namespace
}  // namespace pyx
