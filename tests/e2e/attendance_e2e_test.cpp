// The attendance lists through the whole program, as a user meets them: on a
// pyxsetup data directory with six employees, SUPV (who books on his default
// subject) logs in, clocks in from the main window, opens the attendance list
// with Ctrl+F2 and finds himself present, narrows to the absent with F3,
// rebuilds with Ctrl+N and prints the list to PDF; then the monthly list from
// the menu through the parameter dialog to the preview, saved as PDF.
#include <filesystem>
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
#include "attendance/window.h"
#include "bookings/subjectsle.h"
#include "clock/arrival.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/menu.h"
#include "platform/gui/window.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/zebook.h"
#include "support/report_env.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/still_clock.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "users/paramdlg.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;
using test::button;
using test::modal;
using test::qt;
using test::shown;

// The path ends in a slash because callers append the file name directly. An existing directory is
// not an error.
std::string shotDir() {
    const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots/";
    fs::create_directories(out);
    return out;
}

// Fills the tables before the program starts, so the child finds employees, rights and today's
// bookings in place. Together with SUPV there are six employees, the number the list steps wait
// for.
class AttendanceProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_att");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        // Taken once and used for the year, the bookings and the child's clock, so that all of
        // them agree even if midnight passes during the test.
        day = xb::today();
        const std::string year = std::to_string(xb::civil(day).year);
        test::Seed seed(data);
        ASSERT_TRUE(seed.supervisorRight(4, '2'));   // clocking
        ASSERT_TRUE(seed.supervisorRight(20, '2'));  // every employee in the attendance list
        ASSERT_TRUE(seed.supervisorRight(23, '2'));  // and in the monthly list
        // 4711 is the subject made below as Assembly. As SUPV's default it is what the arrival
        // dialog books when he just presses Return.
        ASSERT_TRUE(seed.supervisor({{"NR", xb::Value(4711)}, {"VORNAME", xb::Value("Sam")}, {"NAME", xb::Value("Chef")}}));
        supv = dbe::fieldGet("B").num();
        struct Person {
            const char* id;
            double nr;
            const char *first, *last;
        };
        // The numbers 31 to 35 tie these employees to the bookings seeded further down.
        for (const Person& p : {Person{"ADA", 31, "Ada", "Albers"}, Person{"BEA", 32, "Bea", "Busch"},
                                Person{"CEM", 33, "Cem", "Celik"}, Person{"DAN", 34, "Dan", "Dorn"},
                                Person{"EVA", 35, "Eva", "Engel"}})
            ASSERT_TRUE(test::Seed::append({{"ID", xb::Value(p.id)},
                                            {"B", xb::Value(p.nr)},
                                            {"VORNAME", xb::Value(p.first)},
                                            {"NAME", xb::Value(p.last)},
                                            {"E", xb::Value(true)}}));
        std::vector<test::SeedFields> subjects;
        // One productive subject and one for leave. The list marks them differently: a running
        // booking shows A for Assembly and an arrow for Urlaub.
        for (auto [nr, name, productive] : {std::tuple{4711.0, "Assembly", true}, std::tuple{4712.0, "Urlaub", false}})
            subjects.push_back({{"NR", xb::Value(nr)},
                                {"BEZ", xb::Value(name)},
                                {"BZA", xb::Value(1.0)},
                                {"WERT", xb::Value(productive)},
                                {"LASB", xb::Value(productive ? 0.0 : 5.0)},
                                {"FZS", xb::Value(productive ? "" : "U")}});
        ASSERT_TRUE(seed.subjects(year, subjects));
        // ADA present, BEA left, CEM on leave; DAN and EVA nothing.
        ASSERT_TRUE(seed.bookings(year, {{31, day, "08:00", "  ", 4711},
                                         {32, day, "07:00", "09:00", 4711},
                                         {33, day, "08:00", "  ", 4712}}));
        ASSERT_TRUE(seed.appointments(year));
        ::unsetenv("PYX_NO_PDF_PRINTER");
    }
    void TearDown() override {
        // An empty name means that the directory was never made.
        if (!data.empty()) fs::remove_all(data);
    }
    std::string data;
    xb::Date day;
    double supv = 0;
};

// The program runs in a child process, driven step by step. A step that returns false is not ready
// yet, so the conditions at the start of the steps are what keeps them in order. The checks come
// after the child has ended, on its report lines and on the two PDF files.
TEST_F(AttendanceProgram, ClockInCtrlF2FiltersPrintAndTheMonthlyList) {
    // Both files lie in the data directory: the child writes them, this process reads them, and
    // TearDown removes them.
    const std::string listPdf = data + "list.pdf", monthPdf = data + "month.pdf";
    const xb::Date today = day;
    const test::ChildResult r = test::runChild([&](int fd) {
        // Static because setClock is given a pointer, and the clock has to exist for as long as
        // the program asks for the time. It stands at 36000 seconds, which is the 10:00 expected
        // in SUPV's row.
        static test::StillClock clk(10 * 3600);
        clk.day = today;
        xb::setClock(&clk);
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        // Builds a step that sends one key, but not while the arrival dialog is open. The target
        // is passed as a function because its window does not exist yet when the steps are put
        // together.
        auto key = [](std::function<gui::XbpWindow*()> target, Qt::Key k, Qt::KeyboardModifiers m) {
            return test::keyStepUnless([] { return shownArrivalDialog() != nullptr; }, std::move(target), k, m);
        };
        auto mainWindow = [] { return gui::SetAppWindow(); };
        auto list = [] { return shown<attendance::AnwListe>(); };
        // Gives null while the list is not open.
        auto browse = []() -> gui::XbpWindow* {
            attendance::AnwListe* w = shown<attendance::AnwListe>();
            return w ? w->oBrowse : nullptr;
        };
        // Puts each row in brackets, without trailing blanks and cut at 60 characters, so that the
        // checks below can tell where a row begins and ends.
        auto rowsOf = [](attendance::AnwListe* w) {
            std::string out;
            for (const xb::Value& v : *w->aAnweLi.arr()) out += "[" + xb::rtrim(v.str().substr(0, 60)) + "]";
            return out;
        };
        // The preview saved as PDF and closed.
        auto savePreview = [d](const std::string& what, const std::string& pdf, const std::string& shot) {
            d->add(what + " preview", test::clickSavePdf);
            d->add(what + " file", [pdf] { return test::typePdfPath(pdf); });
            d->add(what + " saved", [d, what, pdf, shot] {
                QWidget* p = modal("llPreview");
                // Waits for a file with content, as the name can exist before anything is in it.
                if (!p || !fs::exists(pdf) || fs::file_size(pdf) == 0) return false;
                p->grab().save(QString::fromStdString(shotDir() + shot));
                d->report(what + " pdf written");
                QTest::mouseClick(p->findChild<QPushButton*>("llClose"), Qt::LeftButton);
                return true;
            });
            // The next step needs the window below, which the modal preview blocks until it is
            // gone.
            d->add(what + " preview closed", [] { return !modal("llPreview"); });
        };
        // In the main window Ctrl+N opens the arrival dialog; in the attendance list the same key
        // rebuilds the rows.
        d->add("ctrl+n", key(mainWindow, Qt::Key_N, Qt::ControlModifier));
        d->add("arrival", [] {
            Buchen* a = shownArrivalDialog();
            if (!a) return false;
            // Return in the subject field accepts the default subject, so nothing is typed.
            QTest::keyClick(qobject_cast<QLineEdit*>(a->BuBetreff->widget()), Qt::Key_Return);
            return true;
        });
        d->add("booked", [] { return !shownArrivalDialog() && !WindowDriver::messageBox(); });
        // Keys typed at once after the arrival dialog are dropped: the user pauses first.
        d->add("guard over", [] { return !gui::strayInputGuarded(); });
        d->add("ctrl+f2", key(mainWindow, Qt::Key_F2, Qt::ControlModifier));
        d->add("list shown", [d, list, rowsOf] {
            attendance::AnwListe* w = list();
            if (!w) return false;
            w->widget()->window()->grab().save(QString::fromStdString(shotDir() + "attendance_program.png"));
            d->report("title " + xb::cp850ToUtf8(w->getTitle()));
            d->report("rows " + rowsOf(w));
            return true;
        });
        d->add("f3", key(browse, Qt::Key_F3, Qt::NoModifier));
        d->add("absent", [d, list, rowsOf] {
            attendance::AnwListe* w = list();
            // Six rows mean that F3 has not taken effect yet, so the step waits for another count.
            if (!w || w->aAnweLi.arr()->size() == 6) return false;
            d->report("absent " + rowsOf(w));
            return true;
        });
        d->add("ctrl+n list", key(browse, Qt::Key_N, Qt::ControlModifier));
        d->add("refreshed", [d, list] {
            attendance::AnwListe* w = list();
            // All six are back, so the rebuild also drops the narrowing to the absent.
            if (!w || w->aAnweLi.arr()->size() != 6) return false;
            d->report("refreshed " + std::to_string(w->aAnweLi.arr()->size()));
            return true;
        });
        d->add("print", [list] {
            attendance::AnwListe* w = list();
            if (!w) return false;
            // Started from a timer because the choice that follows is modal. A direct call would
            // not return until the choice is closed, and the step that closes it could not run.
            QTimer::singleShot(0, [w] { w->toolbar->Activate(attendance::kBtnPrint); });
            return true;
        });
        d->add("list choice", [] {
            QPushButton* b = button(llr("IC_VORSCHAU_TN"));
            // Preview and Cancel must both be there, which shows that the choice dialog is
            // complete before the click.
            if (!b || !button(llr("IC_ABBRUCH_TN"))) return false;
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        });
        savePreview("list", listPdf, "attendance_preview.png");
        d->add("close list", [list] {
            attendance::AnwListe* w = list();
            if (!w) return false;
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
            return true;
        });
        // Waits for the close event to be handled before the menu of the main window is used.
        d->add("list closed", [list] { return list() == nullptr; });
        d->add("monthly from the menu", [] {
            gui::XbpMenuBar* bar = gui::menuBar(dynamic_cast<gui::XbpDialog*>(gui::SetAppWindow()));
            // The caption comes from the program's own text table, so the search does not depend
            // on a fixed wording. It is compared from its start only, and more text may follow it
            // in the menu.
            const std::string want = llr("MONATSANWESENHEITSLISTE");
            // Menus and their items count from 1. An entry without a submenu is passed over, and
            // without a menu bar the step returns false.
            for (int m = 1; bar && m <= bar->numItems(); ++m) {
                gui::XbpMenu* menu = bar->getItem(m)->submenu;
                for (int i = 1; menu && i <= menu->numItems(); ++i)
                    if (menu->getItem(i)->caption.rfind(want, 0) == 0) {
                        const gui::MenuItem* item = menu->getItem(i);
                        // Runs the item's action from a timer for the same reason as the print
                        // button: it opens a modal dialog that the next steps have to operate.
                        QTimer::singleShot(0, [item, i] { item->block(i, {}, nullptr); });
                        return true;
                    }
            }
            return false;
        });
        d->add("parameters", [] {
            users::UsrPrjDatDlg* p = shown<users::UsrPrjDatDlg>();
            if (!p) return false;
            p->widget()->window()->grab().save(QString::fromStdString(shotDir() + "monthly_program_params.png"));
            // The dialog is accepted with the values it offers.
            QTest::mouseClick(static_cast<QPushButton*>(p->BtnOK->widget()), Qt::LeftButton);
            return true;
        });
        d->add("month choice", [] {
            QPushButton* b = button(llr("IC_VORSCHAU_TN"));
            if (!b || !button(llr("IC_ABBRUCH_TN"))) return false;
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        });
        savePreview("month", monthPdf, "monthly_preview.png");
        d->add("parameters again", [d] {
            users::UsrPrjDatDlg* p = shown<users::UsrPrjDatDlg>();
            // The parameter dialog comes back after the preview, so the user can print another
            // month. The step ends it with Cancel, as OK would start the next list.
            if (!p) return false;
            d->report("dialog again");
            QTest::mouseClick(static_cast<QPushButton*>(p->BtnCancel->widget()), Qt::LeftButton);
            return true;
        });
        d->add("end", [] {
            // The main window is closed only after the dialog is gone.
            if (shown<users::UsrPrjDatDlg>()) return false;
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    // Checked first, with the output as the message, because the later checks mean little if the
    // child did not get through its steps.
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& out = r.output;
    // SUPV's row shows the booking made by the program itself, at the time of the still clock. The
    // next two rows come from the seeded bookings.
    EXPECT_NE(out.find("[SUPV Chef Sam                  A : 10:00 - ... Assembly]"), std::string::npos) << out;
    EXPECT_NE(out.find("[ADA  Albers Ada                A : 08:00 - ... Assembly]"), std::string::npos) << out;
    EXPECT_NE(out.find("[CEM  Celik Cem                 --> 08:00 - ... Urlaub]"), std::string::npos) << out;
    // "absent [" stands directly before the first row of the narrowed list. BEA booked from 07:00
    // to 09:00 and has left, so she comes first there, while ADA with her open booking does not.
    EXPECT_NE(out.find("absent [BEA "), std::string::npos) << out;
    EXPECT_EQ(out.find("absent [ADA"), std::string::npos) << out;
    EXPECT_NE(out.find("refreshed 6"), std::string::npos) << out;
    EXPECT_NE(out.find("dialog again"), std::string::npos) << out;

    const std::string listText = ll::test::pdfText(listPdf);
    EXPECT_NE(listText.find("SUPV Chef Sam"), std::string::npos) << listText;
    EXPECT_NE(listText.find("A : 10:00 - ... Assembly"), std::string::npos) << listText;
    // BEA's row has both times, since her booking is closed.
    EXPECT_NE(listText.find("- : 07:00 - 09:00"), std::string::npos) << listText;

    const std::string monthText = ll::test::pdfText(monthPdf);
    EXPECT_NE(monthText.find(xb::cp850ToUtf8(llr("MALTITL_FT"))), std::string::npos) << monthText;
    std::istringstream in(monthText);
    std::string line, chef, dorn;
    // The extracted text is searched line by line, because the marks of an employee only mean
    // something in his own row.
    while (std::getline(in, line)) {
        if (line.find("Chef Sam") != std::string::npos) chef = line;
        if (line.find("Dorn Dan") != std::string::npos) dorn = line;
    }
    // Today's cell: SUPV is clocked in, so present; DAN has nothing.
    EXPECT_NE(chef.find(" x"), std::string::npos) << monthText;
    // The row has to exist first: an empty text contains no mark either and would pass the next
    // check.
    ASSERT_FALSE(dorn.empty()) << monthText;
    EXPECT_EQ(dorn.find(" x"), std::string::npos) << monthText;
    // Makes pictures of the first pages for looking at. The result is not checked, so the test
    // also passes where pdftoppm is not installed.
    std::system(("pdftoppm -png -r 60 -f 1 -l 1 '" + monthPdf + "' '" + shotDir() + "monthly_program'").c_str());
    std::system(("pdftoppm -png -r 60 -f 1 -l 1 '" + listPdf + "' '" + shotDir() + "attendance_program_print'").c_str());
}

}  // namespace
}  // namespace pyx
