// The appointment reports printed through the menu entry and the window's
// buttons on real tables, into PDFs read with pdftotext: who is printed,
// which appointments, one label per appointment, rows over a page break
// once, the project each kind fetches, and the failures that print nothing.
#include <filesystem>
#include <regex>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/entries.h"
#include "appointments/appointmentlist.h"
#include "appointments/appointmentreport.h"
#include "appointments/appointmentwin.h"
#include "appointments_env.h"
#include "platform/report/ll.h"
#include "platform/xbase/rtl.h"
#include "support/printing.h"
#include "support/report_env.h"
#include "support/robot.h"
#include "tables/dirs.h"
#include "tables/store.h"
#include "ui/datesle.h"
#include "ui/modalloop.h"
#include "ui/toolbar.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::ymd;

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class AppointmentReport : public test::AppointmentsTest {
protected:
    void SetUp() override {
        AppointmentsTest::SetUp();
        c_TmpP = dir + "tmp/";
        c_UsrP = dir + "usr/";
        pdfDir = dir + "pdf/";
        for (const std::string& d : {c_TmpP, c_UsrP, pdfDir}) fs::create_directories(d);
        ASSERT_NO_FATAL_FAILURE(test::preparePrinting());
        xb::declarePublic("z_UsrDGNr", xb::Value(0.0));
        // Employees of other employers are hidden from ANNA.
        setRights({{7, '3'}, {11, '2'}, {41, '3'}});
        openTables();
        emp3 = addUser("EMP3", 3, "Olga", "Kern");
        setField("UD", emp3, "DGNR", xb::Value(5.0));
        setField("UD", emp2, "E", xb::Value(false));
        appoint(1, ymd(2013, 5, 1), ymd(2013, 5, 10));
        appoint(1, ymd(2013, 5, 20), ymd(2013, 5, 25), 2);
        appoint(1, ymd(2013, 5, 1), ymd(2013, 5, 31));
        appoint(2, ymd(2013, 5, 12), ymd(2013, 5, 14));
        appoint(3, ymd(2013, 5, 13), ymd(2013, 5, 13));
        dbe::DBCOMMITALL();
    }
    void TearDown() override {
        setModalHook<Terminliste>({});
        while (AppointmentListWindow* w = shownAppointmentWindow()) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
            gui::test::drain();
        }
        ::unsetenv("PYX_NO_PDF_PRINTER");
        AppointmentsTest::TearDown();
    }
    // Opens the dialog with `open`, previews the period and closes it again.
    std::vector<std::string> preview(const std::function<void()>& open, xb::Date from, xb::Date to) {
        setModalHook<Terminliste>([&](Terminliste& d) {
            QCoreApplication::processEvents();
            titles.push_back(d.getTitle());
            d.vonDt->setData(xb::Value(xb::dtoc(from)));
            d.bisDt->setData(xb::Value(xb::dtoc(to)));
            d.BtnVorschau->activate({}, {}, d.BtnVorschau);
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, &d);
        });
        test::Robot robot(pdfDir);
        open();
        setModalHook<Terminliste>({});
        boxes = robot.boxes;
        return robot.pdfs;
    }
    std::vector<std::string> overview(xb::Date from, xb::Date to) {
        return preview([] { app::TermBuUe(""); }, from, to);
    }
    std::vector<std::string> fromWindow(int element, xb::Date from, xb::Date to, const std::string& id = "EMP1") {
        app::TerminBu(id);
        gui::test::drain();
        AppointmentListWindow* w = shownAppointmentWindow();
        EXPECT_NE(w, nullptr);
        if (!w) return {};
        return preview([&] { w->oSymbLei->Activate(element); }, from, to);
    }
    int64_t emp3 = 0;
    std::string pdfDir;
    std::vector<test::Robot::Box> boxes;
    std::vector<std::string> titles;
};

TEST_F(AppointmentReport, TheOverviewPrintsTheVisibleActiveEmployeesOverlappingRows) {
    const auto pdfs = overview(ymd(2013, 5, 12), ymd(2013, 5, 15));
    ASSERT_EQ(pdfs.size(), 1u) << (boxes.empty() ? "" : boxes[0].text);
    const std::string text = ll::test::pdfText(pdfs[0]);
    EXPECT_EQ(titles, std::vector<std::string>{llr("TERMUEBE_FT")});
    EXPECT_NE(text.find("Meier Eva"), std::string::npos) << text;
    EXPECT_EQ(text.find("Zander"), std::string::npos) << "inactive";
    EXPECT_EQ(text.find("Kern"), std::string::npos) << "not the user's to see";
    // Only the month-long appointment covers the period.
    EXPECT_EQ(count(text, "01.05.13"), 1) << text;
    EXPECT_EQ(count(text, "31.05.13"), 1);
    EXPECT_EQ(count(text, "SCHULUNG"), 0);
    EXPECT_NE(text.find(llr("IC_ALLEMA")), std::string::npos) << "the user selection as title";
    EXPECT_NE(text.find(llr("IC_DRUCKUSER") + " ANNA."), std::string::npos);
    EXPECT_TRUE(fs::exists(c_UsrP + "TBL2.LST")) << "the shipped default was fetched";
    xb::Value v;
    xb::getPublic("u_bDt", v);
    EXPECT_EQ(v.date(), ymd(2013, 5, 15));
}

// Enter typed in a date field prints, as the dialog's OK does.
TEST_F(AppointmentReport, EnterInADateFieldPrintsTheOverview) {
    test::Robot robot(pdfDir);
    robot.destination = 1;
    QTimer closer;
    int ticks = 0;
    setModalHook<Terminliste>([&](Terminliste& d) {
        QCoreApplication::processEvents();
        d.vonDt->setData(xb::Value(xb::dtoc(ymd(2013, 5, 12))));
        d.bisDt->setData(xb::Value(xb::dtoc(ymd(2013, 5, 15))));
        gui::SetAppFocus(d.bisDt);
        QCoreApplication::processEvents();
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : d.bisDt->widget(), Qt::Key_Return);
        // The dialog stays open across runs: closed once the run is over,
        // or when nothing came of the key.
        closer.setInterval(30);
        QObject::connect(&closer, &QTimer::timeout, [&, dd = &d] {
            if (QWidget* m = QApplication::activeModalWidget(); m && m != dd->widget()->window()) return;
            if (!robot.pdfs.empty() || ++ticks > 50) {
                closer.stop();
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, dd);
            }
        });
        closer.start();
    });
    app::TermBuUe("");
    setModalHook<Terminliste>({});
    ASSERT_EQ(robot.pdfs.size(), 1u) << (robot.boxes.empty() ? "" : robot.boxes[0].text);
    const std::string text = ll::test::pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find("Meier Eva"), std::string::npos);
    // The footer names who printed, not the program's language code.
    EXPECT_EQ(text.find("(DE)"), std::string::npos) << text;
}

TEST_F(AppointmentReport, EachRowPrintsItsOwnSubjectWhenTheSubjectChangesAndComesBack) {
    appoint(1, ymd(2013, 5, 26), ymd(2013, 5, 27));
    dbe::DBCOMMITALL();
    const auto pdfs = overview(ymd(2013, 5, 1), ymd(2013, 5, 31));
    ASSERT_EQ(pdfs.size(), 1u) << (boxes.empty() ? "" : boxes[0].text);
    const std::string text = ll::test::pdfText(pdfs[0]);
    // Meier Eva: two rows of one subject, one of another, then the first again.
    EXPECT_EQ(count(text, "URLAUB"), 3) << text;
    EXPECT_EQ(count(text, "SCHULUNG"), 1) << text;
    const size_t training = text.find("SCHULUNG"), back = text.find("26.05.13");
    ASSERT_NE(back, std::string::npos) << text;
    EXPECT_NE(text.find("URLAUB", std::min(training, back)), std::string::npos);
}

// Rows that share their days or their writer with earlier rows, and rows
// that do not: each row prints its own days, length and last writer.
TEST_F(AppointmentReport, EachRowPrintsItsOwnDaysLengthAndWriter) {
    clock.at(8, 15);
    appoint(1, ymd(2013, 5, 1), ymd(2013, 5, 3), 1, 2);    // the start of a row before, written by EMP2
    clock.at(9, 40);
    appoint(1, ymd(2013, 5, 20), ymd(2013, 5, 21), 2, 99);  // nobody has number 99
    appoint(1, ymd(2013, 5, 21), ymd(2013, 5, 25), 1, 2);   // an end of a row before
    dbe::DBCOMMITALL();
    const auto pdfs = overview(ymd(2013, 5, 1), ymd(2013, 5, 31));
    ASSERT_EQ(pdfs.size(), 1u) << (boxes.empty() ? "" : boxes[0].text);
    const std::string text = ll::test::pdfText(pdfs[0]);
    // Meier Eva's rows: from, to, length, subject, writer and the stamp's day and time.
    const std::string rows[] = {
        "01.05.13 10.05.13 10 URLAUB .* ANNA 20.06.13 10:00", "01.05.13 03.05.13 3 URLAUB .* EMP2 20.06.13 08:15",
        "01.05.13 31.05.13 31 URLAUB .* ANNA 20.06.13 10:00", "20.05.13 25.05.13 6 SCHULUNG .* ANNA 20.06.13 10:00",
        "20.05.13 21.05.13 2 SCHULUNG .* 20.06.13 09:40",     "21.05.13 25.05.13 5 URLAUB .* EMP2 20.06.13 09:40"};
    std::string flat = std::regex_replace(text, std::regex("[ \t]+"), " ");
    for (const std::string& r : rows)
        EXPECT_TRUE(std::regex_search(flat, std::regex(r))) << r << "\n" << text;
    EXPECT_FALSE(std::regex_search(flat, std::regex("SCHULUNG .* (ANNA|EMP2) 20.06.13 09:40"))) << text;
    EXPECT_EQ(count(text, "20.06.13"), 6) << text;
}

TEST_F(AppointmentReport, TheWindowsListAndFormPrintItsEmployeeEvenWhenInactive) {
    auto pdfs = fromWindow(TBU_LISTE, ymd(2013, 5, 1), ymd(2013, 5, 31), "EMP2");
    ASSERT_EQ(pdfs.size(), 1u);
    std::string text = ll::test::pdfText(pdfs[0]);
    EXPECT_NE(text.find("12.05.13"), std::string::npos) << text;
    EXPECT_NE(text.find("Zander Karl"), std::string::npos) << "the employee in the title";
    EXPECT_NE(text.find("ANNA " + xb::dtoc(ymd(2013, 6, 20)) + " 10:00"), std::string::npos) << "the last writer";
    EXPECT_TRUE(fs::exists(c_UsrP + "TBL1.LST"));
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, shownAppointmentWindow());
    gui::test::drain();

    pdfs = fromWindow(TBU_FORM, ymd(2013, 5, 1), ymd(2013, 5, 31));
    ASSERT_EQ(pdfs.size(), 1u);
    text = ll::test::pdfText(pdfs[0]);
    EXPECT_EQ(count(text, "Status:"), 3) << "one label per appointment\n" << text;
    EXPECT_EQ(count(text, "SCHULUNG"), 1);
    EXPECT_EQ(count(text, "Meier Eva (EMP1)"), 3);
    EXPECT_TRUE(fs::exists(c_UsrP + "TBL1.LBL"));
}

TEST_F(AppointmentReport, RowsOverAPageBreakPrintOnce) {
    for (int i = 0; i < 70; ++i) {
        const xb::Date day = xb::addDays(ymd(2013, 1, 1), i);
        appoint(1, day, day);
    }
    const auto pdfs = fromWindow(TBU_LISTE, ymd(2013, 1, 1), ymd(2013, 3, 31));
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_GE(ll::test::pdfPages(pdfs[0]), 2);
    const std::string text = ll::test::pdfText(pdfs[0]);
    // The period's first day stands in every page's title too.
    for (int i = 1; i < 70; ++i) {
        const std::string d = xb::dtoc(xb::addDays(ymd(2013, 1, 1), i));
        EXPECT_EQ(count(text, d), 2) << d;  // its from and to column
    }
}

// Cancel in the progress box stops the output at the next row, also once
// the percentage stands at its end (one employee with many appointments).
TEST_F(AppointmentReport, CancelInTheProgressBoxStopsAtTheNextRow) {
    for (int i = 0; i < 70; ++i) {
        const xb::Date day = xb::addDays(ymd(2013, 1, 1), i);
        appoint(1, day, day);
    }
    app::TerminBu("EMP1");
    gui::test::drain();
    AppointmentListWindow* w = shownAppointmentWindow();
    ASSERT_NE(w, nullptr);
    setModalHook<Terminliste>([&](Terminliste& d) {
        QCoreApplication::processEvents();
        d.vonDt->setData(xb::Value(xb::dtoc(ymd(2013, 1, 1))));
        d.bisDt->setData(xb::Value(xb::dtoc(ymd(2013, 3, 31))));
        d.BtnVorschau->activate({}, {}, d.BtnVorschau);
        gui::PostAppEvent(gui::xbeP_Close, {}, {}, &d);
    });
    test::Robot robot(pdfDir);
    robot.cancelAt = 100;  // reached after a few rows: the employee records are few
    w->oSymbLei->Activate(TBU_LISTE);
    setModalHook<Terminliste>({});
    ASSERT_FALSE(robot.progress.empty());
    EXPECT_EQ(robot.progress.back(), 100);
    bool told = false;
    for (const auto& b : robot.boxes) told = told || b.text == xb::cp850ToUtf8(llr("IC_DRUCKABBR"));
    EXPECT_TRUE(told) << "the cancel was not taken";
    int printed = 0;
    for (const std::string& pdf : robot.pdfs) {
        const std::string text = ll::test::pdfText(pdf);
        for (int i = 1; i < 70; ++i) printed += count(text, xb::dtoc(xb::addDays(ymd(2013, 1, 1), i))) > 0;
    }
    EXPECT_LT(printed, 10);
}

TEST_F(AppointmentReport, NoPrinterShowsOnlyItsMessageAndABrokenProjectIsReported) {
    ::setenv("PYX_NO_PDF_PRINTER", "1", 1);
    if (!ll::llDefaultPrinterName().empty()) GTEST_SKIP() << "this machine has a printer";
    auto pdfs = overview(ymd(2013, 5, 12), ymd(2013, 5, 15));
    EXPECT_TRUE(pdfs.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, xb::cp850ToUtf8(llr("A00TD1")));
    ::unsetenv("PYX_NO_PDF_PRINTER");

    // A project in the user directory that the layer cannot read.
    {
        std::ofstream out(c_UsrP + "TBL2.LST");
        out << "[Project]\r\nKind=Nonsense\r\n";
    }
    pdfs = overview(ymd(2013, 5, 12), ymd(2013, 5, 15));
    EXPECT_TRUE(pdfs.empty());
    ASSERT_EQ(boxes.size(), 1u) << "the start's failure once, no no-data message";
    EXPECT_NE(boxes[0].text.find("TBL2.LST"), std::string::npos) << boxes[0].text;
    // The job was closed: the next print works.
    fs::remove(c_UsrP + "TBL2.LST");
    pdfs = overview(ymd(2013, 5, 12), ymd(2013, 5, 15));
    EXPECT_EQ(pdfs.size(), 1u);

    // Nothing in the period: the no-data message.
    pdfs = overview(ymd(2013, 8, 1), ymd(2013, 8, 31));
    EXPECT_TRUE(pdfs.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, xb::cp850ToUtf8(llr("IC_KEINEDATEN")));
}

}  // namespace
}  // namespace pyx
