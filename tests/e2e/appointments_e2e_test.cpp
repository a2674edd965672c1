// Appointments in the whole program, as a new user meets them: SUPV logs in,
// generates two weeks Monday to Friday for one department with a holiday
// left out, opens the appointment window, changes an end date, deletes an
// appointment and prints the list with Ctrl+P; the records are read back
// from the tables afterwards.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "appointments/appointmentform.h"
#include "appointments/appointmentlist.h"
#include "appointments/appointmentwin.h"
#include "appointments/carryover.h"
#include "common/calendar.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/tebook.h"
#include "support/report_env.h"
#include "support/robot.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/modalloop.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// Clicks near the left edge because a check box reacts only on its mark and text, and the middle
// of a wide one can lie beyond both. The widget must be a button, as the static_cast does not
// check it.
void click(gui::XbpWindow* w) {
    QTest::mouseClick(static_cast<QAbstractButton*>(w->widget()), Qt::LeftButton, {}, QPoint(5, 8));
}

// The tables are filled in this process before the program starts in a child process on the same
// directory. What the program stored is then read back here, from the files.
class AppointmentsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_tbu");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        test::Seed seed(data);
        const int year = xb::civil(xb::today()).year;
        yearName = std::to_string(year);
        // Two whole weeks of this year from its second Monday; the Wednesday a holiday.
        monday = xb::makeDate(year, 1, 8);
        while (WOCHNTAG(monday) != 1) monday = xb::addDays(monday, 1);
        int ud = 0;
        // The user table is the current area after this, and the appends below go into it.
        ASSERT_GT(UD_USE(true, {.nArea = &ud}), 0);
        // Two employees belong to LAGER and one to BUERO. Only the first two may get appointments,
        // so Becker serves as the counter-check.
        for (auto [id, nr, name, dept] : {std::tuple{"LAG1", 11.0, "Lindner", "LAGER"},
                                          std::tuple{"LAG2", 12.0, "Lorenz", "LAGER"},
                                          std::tuple{"BUE1", 13.0, "Becker", "BUERO"}})
            ASSERT_TRUE(test::Seed::append({{"ID", xb::Value(id)},
                                            {"B", xb::Value(nr)},
                                            {"NAME", xb::Value(name)},
                                            {"VORNAME", xb::Value("Test")},
                                            {"ABTEILUNG", xb::Value(dept)},
                                            {"E", xb::Value(true)}}));
        ASSERT_TRUE(seed.subjects(yearName, {{{"NR", xb::Value(5.0)}, {"BEZ", xb::Value("INVENTUR")}, {"REIHUNG", xb::Value(1.0)}}}));
        int ft = 0;
        ASSERT_GT(FT_USE(true, {.lCreate = true, .nArea = &ft}), 0);
        // The holiday on the first Wednesday splits that week into Monday to Tuesday and Thursday
        // to Friday. With the unbroken second week each employee gets three spans.
        ASSERT_TRUE(test::Seed::append({{"Datum", xb::Value(xb::addDays(monday, 2))},
                                        {"Religion", xb::Value("")},
                                        {"Feiertag", xb::Value("Betriebsfeier")}}));
        // Lies inside the data directory and so goes away with it in TearDown.
        fs::create_directories(data + "pdf/");
    }
    void TearDown() override {
        // The name is empty when the directory could not be made, and then there is nothing to
        // remove.
        if (!data.empty()) fs::remove_all(data);
    }
    std::string data, yearName;
    // First day of the two weeks. The search starts on 8 January and goes forward at most six
    // days, so it ends between the 8th and the 14th.
    xb::Date monday;
};

// The steps run inside the child and hand their findings over as report lines; the checks follow
// here, once the child has ended. A step that returns false is not ready yet, which is how the
// steps wait for windows to open and close.
TEST_F(AppointmentsProgram, GenerateChangeDeleteAndPrintAsANewUser) {
    const xb::Date mon = monday;
    const std::string pdfDir = data + "pdf/";
    const test::ChildResult r = test::runChild([&](int fd) {
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        d->add("the department last searched", [] {
            // The search values are set after the login is complete, so that they are in place
            // when the menu opens the generation dialog.
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            xb::setPublic("u_USuTyp", xb::Value(5.0));
            xb::setPublic("u_USuInh", xb::Value("LAGER"));
            return true;
        });
        d->add("menu generate", [] { return test::triggerMenu("ZE01MP08_I"); });
        d->add("generation dialog", [d, mon] {
            TBuVortrag* g = shownGenerationDialog();
            if (!g || !g->isVisible()) return false;
            d->report("employees '" + xb::cp850ToUtf8(g->User->caption.str()) + "'");
            g->Zeitraumvon->setData(xb::Value(xb::dtoc(mon)));
            // Eleven days after the Monday is the Friday of the second week.
            g->Zeitraumbis->setData(xb::Value(xb::dtoc(xb::addDays(mon, 11))));
            g->BetreffCB->setData(xb::Value("Inv"));
            g->xSLE->setData(xb::Value(" 1"));
            // The first five day boxes are Monday to Friday.
            for (size_t i = 0; i < 5; ++i) click(g->dayBoxes()[i]);
            click(g->FtChB);
            // Set before the next step clicks OK, because the result dialog then runs its own
            // modal loop. The hook reports its text and posts the close event that ends the loop.
            setModalHook<TBuErzeugen>([d](TBuErzeugen& p) {
                d->report("result '" + xb::cp850ToUtf8(p.TBu->caption.str()) + "'");
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, &p);
            });
            return true;
        });
        d->add("generate", [] {
            QTest::mouseClick(static_cast<QPushButton*>(shownGenerationDialog()->BtnOK->widget()), Qt::LeftButton);
            return true;
        });
        d->add("close generation", [] {
            TBuVortrag* g = shownGenerationDialog();
            // Waits until a message box is gone, since it would keep the click from the dialog.
            if (!g || WindowDriver::messageBox()) return false;
            QTest::mouseClick(static_cast<QPushButton*>(g->BtnCancel->widget()), Qt::LeftButton);
            return true;
        });
        d->add("menu window", [] {
            if (shownGenerationDialog()) return false;
            xb::setPublic("u_ID", xb::Value("LAG1"));  // as the last user search left it
            return test::triggerMenu("ZE01MP05_I");
        });
        d->add("window", [d] {
            AppointmentListWindow* w = shownAppointmentWindow();
            if (!w || !w->isVisible()) return false;
            // Name and row count show that the list is limited to LAG1, with its three spans.
            d->report("shown '" + xb::cp850ToUtf8(w->oUsr->caption.str()) + "' rows " +
                      std::to_string(w->oBrowse->shownRows()));
            gui::SetAppFocus(w->oBrowse);
            QTest::keyClick(w->oBrowse->widget(), Qt::Key_Return);  // the latest appointment
            return true;
        });
        d->add("change dialog", [mon] {
            TermB1g* dlg = shownAppointmentDialog();
            if (!dlg) return false;
            dlg->widget()->window()->activateWindow();
            gui::SetAppFocus(dlg->bisDt);
            // Moves the end of the last span from the second Friday (day 11) to the Thursday
            // before it (day 10).
            dlg->bisDt->setData(xb::Value(xb::dtoc(xb::addDays(mon, 10))));
            return true;
        });
        d->add("ok", [] {
            TermB1g* dlg = shownAppointmentDialog();
            // The focus leaves the changed date field before the click, as it does when a user
            // moves on.
            gui::SetAppFocus(dlg->vonDt);
            QTest::mouseClick(static_cast<QPushButton*>(dlg->BtnOK->widget()), Qt::LeftButton);
            return true;
        });
        d->add("delete the first", [d] {
            if (shownAppointmentDialog() || WindowDriver::messageBox()) return false;
            AppointmentListWindow* w = shownAppointmentWindow();
            w->oBrowse->goTop();
            // Completes the move to the first row, so that Delete meets that row and not the one
            // changed before.
            w->oBrowse->forceStable();
            gui::SetAppFocus(w->oBrowse);
            QTest::keyClick(w->oBrowse->widget(), Qt::Key_Delete);
            return true;
        });
        d->add("confirm", [d] {
            QMessageBox* box = WindowDriver::messageBox();
            if (!box) return false;
            d->report("question '" + box->text().toStdString() + "'");
            // The default button has to be the one that deletes: the span must be missing from the
            // records read back below.
            box->defaultButton()->click();
            return true;
        });
        d->add("print", [d, pdfDir] {
            if (WindowDriver::messageBox()) return false;
            // Set before Ctrl+P, as the report dialog is modal too. The hook makes the preview,
            // reports each PDF the robot collected and closes the dialog.
            setModalHook<Terminliste>([d, pdfDir](Terminliste& t) {
                d->report("report dialog '" + xb::cp850ToUtf8(t.getTitle()) + "'");
                test::Robot robot(pdfDir);
                t.BtnVorschau->activate({}, {}, t.BtnVorschau);
                for (const std::string& p : robot.pdfs) d->report("pdf " + p);
                gui::PostAppEvent(gui::xbeP_Close, {}, {}, &t);
            });
            AppointmentListWindow* w = shownAppointmentWindow();
            gui::SetAppFocus(w->oBrowse);
            QTest::keyClick(w->oBrowse->widget(), Qt::Key_P, Qt::ControlModifier);
            return true;
        });
        d->add("close window", [] {
            AppointmentListWindow* w = shownAppointmentWindow();
            // The list window can only be closed once the report dialog is gone.
            if (!w || WindowDriver::messageBox() || QApplication::activeModalWidget()) return false;
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
            return true;
        });
        d->add("end", [] {
            if (shownAppointmentWindow()) return false;
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\"LAGER\"'"), std::string::npos) << "the department as the employee choice\n" << r.output;
    // Two employees of LAGER times three spans makes six.
    EXPECT_NE(r.output.find("result 'Es wurden 6 Terminbuchungen"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("shown 'Test Lindner, 0' rows 3"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("question 'Soll der Datensatz"), std::string::npos) << r.output;

    // The records as the tables hold them.
    c_DatP = data;
    int se = 0;
    // Opens the table of the year in this process. The data path had to be set here as well, since
    // the child's variables are its own.
    ASSERT_GT(SE_USE(true, {.cBase = yearName, .nArea = &se}), 0);
    dbe::WorkArea& a = dbe::workspace().area(se);
    // Without an index the records come in the order they were appended, and the expected list
    // below is in that order.
    a.ordSetFocus(0);
    std::vector<std::string> rows;
    std::string stamp;
    for (a.goTop(); !a.eof(); a.skip(1)) {
        if (a.deleted()) continue;
        rows.push_back(a.get("A").str() + "|" + a.get("B").str());
        // Overwritten with each record, so the check sees the stamp of the last one. It consists
        // of the code of user 1 and today's date.
        stamp = a.get("D").str().substr(0, 7);
    }
    const std::string s = CODBEZNR(5);
    auto row = [&](double user, int from, int to) {
        // The end date stands in A behind the user and the start date in B behind the subject, the
        // reverse of the parameter order. row(11, 7, 10) is user 11 from the second Monday to the
        // Thursday.
        return UCod(user) + DCOD(xb::addDays(mon, to)) + "|" + s + DCOD(xb::addDays(mon, from));
    };
    // LAG1's first span was deleted, its last one ends on Thursday now.
    EXPECT_EQ(rows, (std::vector<std::string>{row(11, 3, 4), row(11, 7, 10), row(12, 0, 1), row(12, 3, 4),
                                              row(12, 7, 11)}));
    EXPECT_EQ(stamp, UCod(1) + DCOD(xb::today()));
    // The tables are closed and the path cleared so that nothing is left open when TearDown
    // removes the directory.
    dbe::DBCLOSEALL();
    c_DatP.clear();

    // Ctrl+P opens the list dialog once.
    int dialogs = 0;
    // Moves on by one character after each hit and so counts each report line once.
    for (size_t p = r.output.find("report dialog"); p != std::string::npos; p = r.output.find("report dialog", p + 1))
        ++dialogs;
    EXPECT_EQ(dialogs, 1) << r.output;
    const auto at = r.output.find("pdf ");
    ASSERT_NE(at, std::string::npos) << r.output;
    // Skips the four characters of "pdf " and takes the rest of that line as the path.
    const std::string pdf = r.output.substr(at + 4, r.output.find('\n', at) - at - 4);
    const std::string text = ll::test::pdfText(pdf);
    EXPECT_NE(text.find("INVENTUR"), std::string::npos) << text;
    EXPECT_NE(text.find(xb::dtoc(xb::addDays(mon, 10))), std::string::npos) << text;
    // The deleted span was the one ending on the first Tuesday. Lorenz has a span with the same
    // end, so the date is missing only if the list is also limited to LAG1.
    EXPECT_EQ(text.find(xb::dtoc(xb::addDays(mon, 1))), std::string::npos) << "the deleted one" << text;
}

}  // namespace
}  // namespace pyx
