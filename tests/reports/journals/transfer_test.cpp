// The cost-centre transfer list: the sums per pair of cost centres on real
// booking tables, the print of TK into the preview, the design of an empty
// TK and the dialog offscreen.
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>

#include "journals_env.h"

#include "common/texts.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "reports/journals/jobhelp.h"
#include "reports/journals/transfer.h"
#include "tables/globals.h"
#include "ui/dbcombobox.h"

namespace pyx::test {
namespace {

// Tests the list that sums booked hours, value and cost per pair of subject cost centre and
// employee cost centre. The fixture books a small set of hours with known results; KulErstellen
// sums them into the table TK, and KulDrucken prints that table into a preview the Robot collects.
// Direct tests need a PrivateScope and declareTransferValues first, because the table's alias is
// passed on in the variable TK_AL. Dialog tests drive KstUmbLi from a timer, as that call returns
// only after the dialog has ended.
class Transfer : public JournalsTest {
protected:
    void SetUp() override {
        JournalsTest::SetUp();
        // S1 and S2 of the list: E1 is ANNA (5, 50), E2 is BERT (7, 40).
        book(7, ymd(2024, 5, 14), "08:00", "16:00", 1);
        // Two bookings of 20 minutes for one pair, subject cost centre 9 and employee cost centre
        // 5. They show whether rounding happens per booking or on the sum.
        book(7, ymd(2024, 5, 15), "08:00", "08:20", 2);
        book(7, ymd(2024, 5, 15), "09:00", "09:20", 2);
        // A booking still open, without an end time; it adds nothing to the sums or to the count.
        book(7, ymd(2024, 5, 15), "10:00", "", 2);
        book(8, ymd(2024, 5, 14), "08:00", "09:30", 2);
        book(8, ymd(2024, 5, 15), "08:00", "10:15", 1);
        addUser("////", 99, "System", "Zähler");
        // These two hours would show up in the sums for cost centre 9 if the system record were
        // not left out.
        book(99, ymd(2024, 5, 15), "08:00", "10:00", 2);
        // Anna may see every employee's hours, cost and value.
        xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", {{41, '3'}, {51, '3'}, {52, '3'}})));
    }
    // rows() fills this by position, so the member order has to follow the order of the fields
    // there, with Wert before Kosten.
    struct Row {
        double p, m;
        std::string hm;
        double h, w, k;
    };
    // Reads TK in its current index order through the alias in TK_AL. The table has to be open
    // still, so call this after a successful build and before KulDrucken.
    std::vector<Row> rows() {
        std::vector<Row> out;
        xb::Value alias;
        xb::getVariable("TK_AL", alias);
        dbe::DBSELECTAREA(alias.str());
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1))
            out.push_back({dbe::fieldGet("ProjektKST").num(), dbe::fieldGet("MitarbKST").num(),
                           xb::alltrim(dbe::fieldGet("StundenMin").str()), dbe::fieldGet("Stunden").num(),
                           dbe::fieldGet("Wert").num(), dbe::fieldGet("Kosten").num()});
        return out;
    }
    // The fixed part of the closing status text; a test appends the number of bookings. It stays
    // in the program's code page, as the status caption does.
    std::string statusCount() const { return llr("KSTFERTIG") + ". " + llr("KSTANZDAT") + ": "; }
    // Runs the summing with the filter .t. for both selections unless a test passes its own
    // employees. The result is false when no booking falls into the period.
    bool build(xb::Date a, xb::Date b, gui::XbpStatic* status = nullptr, const std::string& users = ".t.") {
        return reports::KulErstellen(nullptr, status, users, ".t.", a, b);
    }
    std::string tkFile() const { return c_TmpP + "ANNA_KUL.DBF"; }
};

TEST_F(Transfer, SumsPerPairOfCostCentres) {
    Robot robot(pdfDir);
    xb::PrivateScope scope;
    reports::declareTransferValues();
    gui::XbpStatic status(gui::AppDesktop());
    ASSERT_TRUE(build(ymd(2024, 5, 1), ymd(2024, 5, 31), &status));
    const auto r = rows();
    // ANNA's eight hours on subject 1 give no row, because subject and employee share cost centre
    // 5 and nothing has to be transferred.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].p, 5);
    EXPECT_EQ(r[0].m, 7);
    EXPECT_EQ(r[0].hm, "2:15");
    EXPECT_DOUBLE_EQ(r[0].h, 2.25);
    EXPECT_DOUBLE_EQ(r[0].w, 90.00);
    // 2:15 is 2.25 hours: times BERT's rate of 40 it gives a Wert of 90.00, times the price 90 of
    // subject 1 a Kosten of 202.50.
    EXPECT_DOUBLE_EQ(r[0].k, 202.50);
    EXPECT_EQ(r[1].p, 9);
    EXPECT_EQ(r[1].m, 5);
    EXPECT_EQ(r[1].hm, "0:40");
    // Each 20 minutes becomes 0.33 hours, so two make 0.66, where rounding the sum would give
    // 0.67.
    EXPECT_DOUBLE_EQ(r[1].h, 0.66) << "rounded booking by booking";
    // The amounts do not come from the rounded hours: a third of 50 is 16.67, twice that 33.34,
    // while 0.33 times 50 would give 16.50 per booking.
    EXPECT_DOUBLE_EQ(r[1].w, 33.34);
    EXPECT_DOUBLE_EQ(r[1].k, 40.00);
    EXPECT_EQ(r[2].p, 9);
    EXPECT_EQ(r[2].m, 7);
    EXPECT_EQ(r[2].hm, "1:30");
    EXPECT_DOUBLE_EQ(r[2].h, 1.50);
    EXPECT_DOUBLE_EQ(r[2].w, 60.00);
    EXPECT_DOUBLE_EQ(r[2].k, 90.00);
    // The four are the two short bookings of ANNA and the two of BERT, the same ones that make up
    // the three rows.
    EXPECT_EQ(status.caption.str(), statusCount() + "4") << "the system record is never summed";
    reports::KulDrucken(false, false);
}

TEST_F(Transfer, AnEmptyPeriodRemovesTheTable) {
    Robot robot(pdfDir);
    xb::PrivateScope scope;
    reports::declareTransferValues();
    gui::XbpStatic status(gui::AppDesktop());
    // The period starts after it ends, so no date can lie in it.
    EXPECT_FALSE(build(ymd(2024, 5, 20), ymd(2024, 5, 10), &status));
    EXPECT_EQ(status.caption.str(), statusCount() + "0");
    EXPECT_FALSE(std::filesystem::exists(tkFile()));
    xb::Value alias;
    xb::getVariable("TK_AL", alias);
    // SELECT gives 0 for an alias without a work area: the table is closed as well as deleted.
    EXPECT_EQ(dbe::SELECT(alias.str()), 0);
}

TEST_F(Transfer, OnlyTheEmployeesTheUserMaySeeAreSummed) {
    xb::setPublic("Supervisor", xb::Value(false));
    // Level 1 of right 41 limits the sums to the user's own bookings although the selection still
    // asks for all employees. The supervisor flag, set by the base fixture, is turned off along
    // with it.
    xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", {{41, '1'}})));
    Robot robot(pdfDir);
    xb::PrivateScope scope;
    reports::declareTransferValues();
    ASSERT_TRUE(build(ymd(2024, 5, 1), ymd(2024, 5, 31)));
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].m, 5) << "ANNA's own bookings only";
    reports::KulDrucken(false, false);
}

TEST_F(Transfer, ThePreviewListsThePairsInIndexOrder) {
    Robot robot(pdfDir);
    xb::PrivateScope scope;
    reports::declareTransferValues();
    // The period is handed to the print as text in these two variables; the build takes its dates
    // as arguments.
    xb::setVariable("vonDatum", xb::Value(xb::dtoc(ymd(2024, 5, 1))));
    xb::setVariable("bisDatum", xb::Value(xb::dtoc(ymd(2024, 5, 31))));
    ASSERT_TRUE(build(ymd(2024, 5, 1), ymd(2024, 5, 31)));
    reports::KulDrucken(true, false);
    ASSERT_EQ(robot.pdfs.size(), 1u);
    keepPage(robot.pdfs[0], "transfer_list");
    const std::string text = pdfText(robot.pdfs[0]);
    // The search for 90,00 starts at b because the first pair also has a 90,00, its Wert. Searched
    // from the start, that one would be found ahead of 33,34 and the order check would fail.
    const size_t a = text.find("202,50"), b = text.find("33,34"), c = text.find("90,00", b);
    EXPECT_NE(a, std::string::npos) << text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_NE(text.find(xb::dtoc(ymd(2024, 5, 31))), std::string::npos) << text;
    // The print consumed the table.
    xb::Value alias;
    xb::getVariable("TK_AL", alias);
    EXPECT_EQ(dbe::SELECT(alias.str()), 0);
}

// The progress box is handed the share of the sums printed, against the
// rows of the table, and never more than the whole.
TEST_F(Transfer, TheProgressIsTheShareOfTheRowsPrinted) {
    struct Case {
        double printed, rows;
        // Shares are cut off, not rounded: 2 of 3 gives 66. Zero rows count as finished, which
        // avoids a division by zero, and results are kept between 0 and 100.
        int percent;
    } cases[] = {{0, 3, 0}, {1, 3, 33}, {2, 3, 66}, {3, 3, 100}, {4, 3, 100}, {1, 0, 100}, {-1, 3, 0}};
    for (const Case& c : cases) EXPECT_EQ(reports::jobs::percent(c.printed, c.rows), c.percent) << c.printed << "/" << c.rows;
}

TEST_F(Transfer, ADesignBeforeAnyBuildSeesTheVariablesAndAnEmptyTable) {
    Robot robot(pdfDir);
    robot.fileChoice = c_UsrP + "KUL.LST";
    robot.saveDesign = false;
    size_t vars = 0, fields = 0;
    // The declarations are counted inside the designer callback, while the print job in hJob is
    // open. Both counters start at 0, so a callback that never runs fails the test.
    robot.inDesigner = [&] {
        xb::Value h;
        xb::getVariable("hJob", h);
        vars = ll::llDeclarations(int(h.num()), false).size();
        fields = ll::llDeclarations(int(h.num()), true).size();
    };
    xb::PrivateScope scope;
    reports::declareTransferValues();
    reports::KulGestalten();
    EXPECT_EQ(vars, 5u);
    // Six fields match the six columns of TK that rows() reads, although no build has filled the
    // table.
    EXPECT_EQ(fields, 6u);
    EXPECT_FALSE(std::filesystem::exists(tkFile()));
}

TEST_F(Transfer, TheDialogRefusesABadDateAndPreviewsTheList) {
    Robot robot(pdfDir);
    int step = 0;
    std::string status;
    QTimer t;
    t.setInterval(30);
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(out);
    QObject::connect(&t, &QTimer::timeout, [&] {
        reports::KstUmbuDlg* d = reports::shownTransferDialog();
        if (!d) return;
        // While another modal window, such as a message box, lies over the dialog, the tick is
        // dropped without using up a step.
        if (QWidget* m = QApplication::activeModalWidget(); m && m != d->widget()->window()) return;
        switch (step++) {
        case 0:
            d->dVon->setData(xb::Value("31.02.2024"));
            // The press is posted, not called, so that the dialog's own event loop handles it
            // after this callback has returned.
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
            break;
        case 1:
            // Only the start date is corrected. The end date stays as the dialog presets it, and
            // the count of 4 needs it to reach 15 May, the day of the last bookings.
            d->dVon->setData(xb::Value(xb::dtoc(ymd(2024, 5, 1))));
            d->widget()->window()->grab().save(QString::fromStdString(out + "/transfer_dialog.png"));
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
            break;
        default:
            // The status is copied while the dialog is still open, since KstUmbLi returns only
            // after it has ended.
            status = d->Status->caption.str();
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnCancel);
            t.stop();
        }
    });
    t.start();
    reports::KstUmbLi("Umbuchungsliste");
    EXPECT_EQ(status, statusCount() + "4");
    // The end of the list's run, not a status change.
    EXPECT_EQ(xb::cp850ToUtf8(status), "Auswertung beendet. Anzahl Buchungen: 4");
    EXPECT_GE(step, 3);
    // The single box answers 31.02.2024; the second press has to pass without one.
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].title, xb::cp850ToUtf8(llr("IC_ERROR")));
    ASSERT_EQ(robot.pdfs.size(), 1u) << "one preview, after the dates were right";
    EXPECT_NE(pdfText(robot.pdfs[0]).find("202,50"), std::string::npos);
}

// A user with right 41 but without the money rights 51 and 52 gets the
// hours of every pair and no value or cost: in the shipped list, and in a
// list of his own that prints the fields plainly.
TEST_F(Transfer, WithoutTheMoneyRightsTheListShowsHoursOnly) {
    xb::setPublic("Supervisor", xb::Value(false));
    // A minimal project that prints Stunden, Wert and Kosten without any condition, so amounts can
    // be missing only because the fields themselves carry none.
    const std::string own = "[Project]\r\nKind=List\r\nLastModified=\r\nPage=A4,Portrait,15,15,15,15\r\n"
                            "[Line]\r\n[Column]\r\nHeading=\r\nWidth=30\r\nValue=Str(Stunden,9,2)\r\n"
                            "[Column]\r\nHeading=\r\nWidth=40\r\nValue=Str(Wert,12,2)\r\n"
                            "[Column]\r\nHeading=\r\nWidth=40\r\nValue=Str(Kosten,12,2)\r\n";
    // The flags say which amounts may appear. Comparing the first two cases shows that right 52
    // opens Kosten, and the last two that right 51 opens Wert.
    struct Case {
        const char* who;
        std::map<int, char> levels;
        bool value, cost;
    } cases[] = {{"all rights", {{41, '3'}, {51, '3'}, {52, '3'}}, true, true},
                 {"cost only", {{41, '3'}, {51, '3'}}, true, false},
                 {"neither", {{41, '3'}}, false, false}};
    for (const Case& c : cases) {
        for (bool ownProject : {false, true}) {
            SCOPED_TRACE(std::string(c.who) + (ownProject ? ", own project" : ", shipped project"));
            xb::setPublic("vUserZR", xb::Value(rightsOf("ANNA", c.levels)));
            // A KUL.LST in the user's directory takes the place of the shipped list, so the one
            // from the round before has to go first.
            std::filesystem::remove(c_UsrP + "KUL.LST");
            // The stream is a temporary that closes at the end of the statement, so the file is
            // complete before the print reads it. Binary mode keeps the line ends as written.
            if (ownProject) std::ofstream(c_UsrP + "KUL.LST", std::ios::binary) << own;
            Robot robot(pdfDir);
            xb::PrivateScope scope;
            reports::declareTransferValues();
            ASSERT_TRUE(build(ymd(2024, 5, 1), ymd(2024, 5, 31)));
            reports::KulDrucken(true, false);
            ASSERT_EQ(robot.pdfs.size(), 1u);
            const std::string text = pdfText(robot.pdfs[0]);
            EXPECT_NE(text.find("2,25"), std::string::npos) << "the hours stay\n" << text;
            // Wert is hours x the employee's rate, Kosten hours x the subject's price.
            EXPECT_EQ(text.find("90,00") != std::string::npos, c.value) << text;
            EXPECT_EQ(text.find("33,34") != std::string::npos, c.value) << text;
            EXPECT_EQ(text.find("202,50") != std::string::npos, c.cost) << text;
            EXPECT_EQ(text.find("40,00") != std::string::npos, c.cost) << text;
        }
    }
    std::filesystem::remove(c_UsrP + "KUL.LST");
}

TEST_F(Transfer, AnotherWindowsCloseLeavesTheDialogOpen) {
    // The call inside the lambda blocks until the dialog has ended, which the helper relies on for
    // its checks afterwards.
    expectOnlyItsOwnCloseEndsIt(reports::shownTransferDialog, [] { reports::KstUmbLi("Umbuchungsliste"); });
}

// The main menu's entry opens the list's dialog, which previews the list.
TEST_F(Transfer, TheMenuEntryOpensTheDialogThatPreviewsTheList) {
    Robot robot(pdfDir);
    int step = 0;
    QTimer t;
    t.setInterval(30);
    QObject::connect(&t, &QTimer::timeout, [&] {
        reports::KstUmbuDlg* d = reports::shownTransferDialog();
        if (!d) return;
        if (QWidget* m = QApplication::activeModalWidget(); m && m != d->widget()->window()) return;
        if (step++ == 0) {
            d->dVon->setData(xb::Value(xb::dtoc(ymd(2024, 5, 1))));
            d->dBis->setData(xb::Value(xb::dtoc(ymd(2024, 5, 31))));
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
        } else if (!robot.pdfs.empty() || step > 400) {
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnCancel);
            t.stop();
        }
    });
    t.start();
    ASSERT_TRUE(runMenuEntry(llr("ZE02MP09_I")));
    t.stop();
    ASSERT_EQ(robot.pdfs.size(), 1u);
    EXPECT_NE(pdfText(robot.pdfs[0]).find("202,50"), std::string::npos);
}

// The disk fills while the sums are written: a row that cannot be added
// stops the build with its message, and no list is printed from the rows
// written before it.
TEST_F(Transfer, ARowThatCannotBeAddedStopsTheBuildFromTheDialog) {
    // Sixty more pairs of cost centres: more rows than the files may hold.
    for (int n = 10; n < 70; ++n) {
        addSubject({double(n), "Projekt " + std::to_string(n)});
        // Subjects 10 to 69 get cost centres 110 to 169, none of them used before, so each
        // one-hour booking makes a pair and a row of its own.
        subject(n, {{"KST", xb::Value(double(100 + n))}, {"PW1", xb::Value(10.0)}});
        book(7, ymd(2024, 5, 16), "08:00", "09:00", n);
    }
    // Pending writes go to disk now, before the size limit below could make them fail in place of
    // the write under test.
    dbe::DBCOMMITALL();
    Robot robot(pdfDir);
    struct rlimit was {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error that the program can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    int step = 0;
    std::string status;
    // Starts as true, so that the check at the end fails if the callback never gets to look at the
    // file.
    bool tkLeft = true;
    QTimer t;
    t.setInterval(30);
    QObject::connect(&t, &QTimer::timeout, [&] {
        reports::KstUmbuDlg* d = reports::shownTransferDialog();
        if (!d) return;
        if (QWidget* m = QApplication::activeModalWidget(); m && m != d->widget()->window()) return;
        switch (step++) {
        case 0: {
            d->dVon->setData(xb::Value(xb::dtoc(ymd(2024, 5, 1))));
            d->dBis->setData(xb::Value(xb::dtoc(ymd(2024, 5, 31))));
            // The sums table and its index fit; sixty rows more do not.
            struct rlimit small = was;
            // The limit is 3000 bytes per file and holds for the whole process, so it is set just
            // before the press. Only the soft limit changes; the hard one stays, which allows
            // raising it again.
            small.rlim_cur = 3000;
            setrlimit(RLIMIT_FSIZE, &small);
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
            break;
        }
        default:
            // The press is queued: wait for its answer, and for the run to
            // end after the box (a loaded machine may show the box while the
            // status still names an employee), before going on.
            if ((robot.boxes.empty() || d->Status->caption.str().rfind(statusCount(), 0) != 0 ||
                 std::filesystem::exists(tkFile())) &&
                step < 400)
                return;
            // Room is given back before the dialog is cancelled, so nothing written while it
            // closes meets the limit.
            setrlimit(RLIMIT_FSIZE, &was);
            status = d->Status->caption.str();
            tkLeft = std::filesystem::exists(tkFile());
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnCancel);
            t.stop();
        }
    });
    t.start();
    EXPECT_NO_THROW(reports::KstUmbLi("Umbuchungsliste"));
    // Repeated for the case that the dialog ended before the callback restored the limit. It comes
    // before the signal handler, so the default action is not in force while the small limit still
    // holds.
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, oldHandler);
    EXPECT_GE(step, 2);
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].text, xb::cp850ToUtf8(llr("IC_ADDRECERROR")));
    EXPECT_TRUE(robot.pdfs.empty()) << "no list of the rows written before";
    EXPECT_FALSE(tkLeft) << "the sums table is removed";
    // 64 is the 4 bookings of the fixture plus the 60 added here.
    EXPECT_EQ(status, statusCount() + "64") << "the bookings were counted, the build stopped at the write";

    // With room again the same dialog builds and previews the full list.
    robot.boxes.clear();
    // The second run counts its own steps, with a new timer, because the callback of the first one
    // would set the size limit again.
    step = 0;
    QTimer again;
    again.setInterval(30);
    QObject::connect(&again, &QTimer::timeout, [&] {
        reports::KstUmbuDlg* d = reports::shownTransferDialog();
        if (!d) return;
        if (QWidget* m = QApplication::activeModalWidget(); m && m != d->widget()->window()) return;
        if (step++ == 0) {
            d->dVon->setData(xb::Value(xb::dtoc(ymd(2024, 5, 1))));
            d->dBis->setData(xb::Value(xb::dtoc(ymd(2024, 5, 31))));
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnOK);
        } else {
            // A message box also ends the wait, so a failed second build is reported at once by
            // the check for empty boxes and not after 400 steps.
            if (robot.pdfs.empty() && robot.boxes.empty() && step < 400) return;
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, d->BtnCancel);
            again.stop();
        }
    });
    again.start();
    EXPECT_NO_THROW(reports::KstUmbLi("Umbuchungsliste"));
    EXPECT_TRUE(robot.boxes.empty());
    ASSERT_EQ(robot.pdfs.size(), 1u);
    const std::string text = pdfText(robot.pdfs[0]);
    EXPECT_NE(text.find("202,50"), std::string::npos);
    // 169 is 100 plus 69, the highest project cost centre. As the list is in index order, finding
    // it shows that the print reached the last row.
    EXPECT_NE(text.find("169"), std::string::npos) << "the last subject's cost centre";
}

}  // namespace
}  // namespace pyx::test
