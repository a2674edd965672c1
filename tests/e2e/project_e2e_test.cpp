// The project report through the whole program: SUPV logs in on a pyxsetup
// data directory with subjects and bookings of two employees, presses F5,
// evaluates all subjects, prints the detail report (the preview saved as
// PDF, read with pdftotext), exports the rows with the stored definition and
// closes the dialog.
#include <filesystem>
#include <fstream>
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
#include "records/progend.h"
#include "records/zebook.h"
#include "reports/project/dialog.h"
#include "support/language.h"
#include "support/report_day.h"
#include "support/report_env.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/still_clock.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/datesle.h"
#include "ui/dbcombobox.h"
#include "ui/progressbar.h"

namespace pyx {
namespace {

using reports::project::PROJEKTBERICHT;

namespace fs = std::filesystem;
using test::WindowDriver;
using test::button;
using test::modal;
using test::qt;
using test::reportDay;
using test::shown;

// The main window once the login is through and no box is up, made the
// active window; null until then.
QWidget* activeMainWindow() {
    if (!c_Logged || WindowDriver::loginDialog() || WindowDriver::messageBox()) return nullptr;
    gui::XbpWindow* t = gui::SetAppWindow();
    if (!t || !t->isVisible()) return nullptr;
    QWidget* win = t->widget()->window();
    win->activateWindow();
    return win->isActiveWindow() ? win : nullptr;
}

// A driver step: F5 pressed in the active main window.
bool pressF5InTheMainWindow() {
    QWidget* win = activeMainWindow();
    if (!win) return false;
    gui::SetAppFocus(gui::SetAppWindow());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : win, Qt::Key_F5);
    return true;
}

class ProjectProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_prj");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        day = reportDay();
        const std::string year = std::to_string(xb::civil(day).year);
        test::Seed seed(data);
        ASSERT_TRUE(seed.supervisor(
            {{"VORNAME", xb::Value("Anna")}, {"NAME", xb::Value("Adler")}, {"DNNR", xb::Value(11)}}));
        std::vector<test::SeedFields> subjects;
        for (auto [nr, name, zs, pw] : {std::tuple{100.0, "ALPHA BAU", "10:00", 100.0},
                                        std::tuple{101.0, "ALPHA PLAN", "20:00", 50.0}})
            subjects.push_back({{"NR", xb::Value(nr)},
                                {"BEZ", xb::Value(name)},
                                {"ZS", xb::Value(zs)},
                                {"PW1", xb::Value(pw)},
                                {"UGNR", xb::Value(10)},
                                {"REIHUNG", xb::Value(2)}});
        ASSERT_TRUE(seed.subjects(year, subjects));
        const xb::Date monday = xb::addDays(day, -2);
        ASSERT_TRUE(seed.bookings(year, {{1, monday, "08:00", "10:30", 100.0},
                                         {1, monday, "11:00", "14:00", 100.0},
                                         {1, monday, "14:00", "15:00", 101.0}}));
        ASSERT_TRUE(seed.appointments(year));
        ::unsetenv("PYX_NO_PDF_PRINTER");
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    // In the child: the program on the data directory at 10:00 of the report
    // day, and a driver that logs SUPV in.
    WindowDriver* startAsSupervisor(int fd) {
        static test::StillClock clk(10 * 3600);
        clk.day = day;
        xb::setClock(&clk);
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        return d;
    }
    // F5, evaluate all subjects, print the detail report to the PDF file,
    // export the rows and close the dialog; the child reports the figure
    // cells before and after the evaluation.
    test::ChildResult printAndExport(const std::string& pdf) {
        return test::runChild([&](int fd) {
            WindowDriver* d = startAsSupervisor(fd);
            auto dialog = [] { return shown<PROJEKTBERICHT>(); };
            auto click = [](std::function<gui::XbpWindow*()> w) {
                return [w] {
                    if (WindowDriver::messageBox()) return false;
                    gui::XbpWindow* b = w();
                    if (!b || !b->isVisible() || !b->isEnabled()) return false;
                    auto* q = qobject_cast<QPushButton*>(b->widget());
                    if (!q) return false;
                    QTimer::singleShot(0, q, [q] { QTest::mouseClick(q, Qt::LeftButton); });
                    return true;
                };
            };
            d->add("f5", pressF5InTheMainWindow);
            d->add("dialog", [d, dialog] {
                PROJEKTBERICHT* p = dialog();
                if (QMessageBox* box = WindowDriver::messageBox()) {
                    d->report("unexpected box: " + box->text().toStdString());
                    box->close();
                }
                if (!p) return false;
                d->report("dialog: " + p->getTitle() + " employees:" + p->Mitarbeiter->caption.str());
                d->report("cells before: " + figures(p));
                return true;
            });
            d->add("evaluate", click([dialog] { return dialog() ? dialog()->BtnOK : nullptr; }));
            d->add("evaluated", [d, dialog] {
                PROJEKTBERICHT* p = dialog();
                if (!p || !p->BtnDrucken->isEnabled()) return false;
                d->report("actual " + xb::alltrim(p->IstDauer->caption.str()) + " plan " +
                          xb::alltrim(p->SollDauer->caption.str()));
                d->report("cells after: " + figures(p));
                return true;
            });
            d->add("print", click([dialog] { return dialog() ? dialog()->BtnDrucken : nullptr; }));
            d->add("preview", test::clickSavePdf);
            d->add("file", [pdf] { return test::typePdfPath(pdf); });
            d->add("saved", [d, pdf] {
                QWidget* p = modal("llPreview");
                if (!p || !fs::exists(pdf) || fs::file_size(pdf) == 0) return false;
                d->report("pdf written");
                QTest::mouseClick(p->findChild<QPushButton*>("llClose"), Qt::LeftButton);
                return true;
            });
            d->add("preview closed", [] { return !modal("llPreview"); });
            d->add("export", click([dialog] { return dialog() ? dialog()->BtnExport : nullptr; }));
            d->add("export done", [d] {
                QMessageBox* box = WindowDriver::messageBox();
                if (!box) return false;
                d->report("export box: " + box->text().toStdString());
                QAbstractButton* b = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
                QTimer::singleShot(0, b, [b] { b->click(); });
                return true;
            });
            d->add("cancel", click([dialog] { return dialog() ? dialog()->BtnCancel : nullptr; }));
            d->add("closed", [d, dialog] {
                if (dialog()) return false;
                d->report("dialog closed");
                return true;
            });
            d->add("end", [] {
                gui::SetAppWindow()->widget()->window()->close();
                return true;
            });
            test::driveProgram(*d);
        });
    }
    // The figure grid's value cells, "|" between them.
    static std::string figures(PROJEKTBERICHT* p) {
        std::string out;
        for (gui::XbpStatic* c : {p->SollMW, p->IstMW, p->ProzVonSoll, p->SollWert, p->IstWert, p->Kosten,
                                  p->IstErloes})
            out += xb::alltrim(c->caption.str()) + "|";
        return out;
    }
    std::string data;
    xb::Date day;
};

TEST_F(ProjectProgram, F5EvaluatesPrintsAndExportsTheProjectReport) {
    const std::string pdf = data + "project.pdf";
    const test::ChildResult r = printAndExport(pdf);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& out = r.output;
    EXPECT_NE(out.find("actual 6:30 plan 30:00"), std::string::npos) << out;
    EXPECT_NE(out.find("pdf written"), std::string::npos) << out;
    EXPECT_NE(out.find("export box: 2 "), std::string::npos) << out;
    EXPECT_NE(out.find("dialog closed"), std::string::npos) << out;
    const std::string text = ll::test::pdfText(pdf);
    for (const char* s : {"ALPHA BAU", "ALPHA PLAN", "Adler Anna", "5:30", "1:00", "PBE1"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    std::ifstream in(data + "PROJEKT.TXT", std::ios::binary);
    const std::string exported((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(exported, "11;Adler Anna;5.50;10\r\n11;Adler Anna;1.00;10\r\n");
    for (const auto& e : fs::directory_iterator(data)) EXPECT_EQ(e.path().string().find("_PB"), std::string::npos);
}

// Decimals a person reads follow the program's language, on the screen's
// figure grid and on paper; the export file keeps the point in every language.
struct DecimalSign {
    const char* language;
    const char* zero;       // an empty figure cell
    const char* worth;      // the actual value of the bookings
    const char* decimal;    // hours of subject 100 on paper
    const char* planned;    // planned hours in the header
};

class ProjectDecimals : public ProjectProgram, public ::testing::WithParamInterface<DecimalSign> {};

TEST_P(ProjectDecimals, FiguresAndPaperShowTheLanguagesDecimalSign) {
    const DecimalSign& p = GetParam();
    ASSERT_TRUE(test::installLanguage(data, p.language));
    const std::string pdf = data + "project_" + p.language + ".pdf";
    const test::ChildResult r = printAndExport(pdf);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string zero = p.zero;
    EXPECT_NE(r.output.find("cells before: " + zero + "|" + zero + "|" + zero + "|"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("|" + std::string(p.worth) + "|"), std::string::npos) << r.output;
    const std::string text = ll::test::pdfText(pdf);
    for (const char* s : {p.decimal, p.planned}) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    std::ifstream in(data + "PROJEKT.TXT", std::ios::binary);
    const std::string exported((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(exported, "11;Adler Anna;5.50;10\r\n11;Adler Anna;1.00;10\r\n");
}

INSTANTIATE_TEST_SUITE_P(Languages, ProjectDecimals,
                         ::testing::Values(DecimalSign{"DE", "0,00", "600,00", "5,50", "(30,00)"},
                                           DecimalSign{"EN", "0.00", "600.00", "5.50", "(30.00)"},
                                           DecimalSign{"FR", "0,00", "600,00", "5,50", "(30,00)"}),
                         [](const auto& i) { return std::string(i.param.language); });

// F5 reaches the main window as a key its focused control passes on; the
// dialog it opens runs while that key is still being handled, and the keys
// typed into its fields must still reach them.
TEST_F(ProjectProgram, KeysTypedIntoTheDialogOpenedByF5ReachItsFields) {
    const test::ChildResult r = test::runChild([&](int fd) {
        WindowDriver* d = startAsSupervisor(fd);
        auto dialog = [] { return shown<PROJEKTBERICHT>(); };
        d->add("f5", [] {
            QWidget* win = activeMainWindow();
            if (!win) return false;
            // The key is typed on one of the window's buttons, as after a click.
            QPushButton* b = nullptr;
            for (QPushButton* c : win->findChildren<QPushButton*>())
                if (c->isVisible() && c->isEnabled() && gui::XbpWindow::fromWidget(c)) b = c;
            if (!b) return false;
            gui::SetAppFocus(gui::XbpWindow::fromWidget(b));
            if (QApplication::focusWidget() != b) return false;
            QTest::keyClick(b, Qt::Key_F5);
            return true;
        });
        d->add("focus", [dialog] {
            PROJEKTBERICHT* p = dialog();
            if (!p || WindowDriver::messageBox()) return false;
            gui::SetAppFocus(p->vonDt);
            return true;
        });
        d->add("type", [d, dialog] {
            PROJEKTBERICHT* p = dialog();
            QWidget* f = QApplication::focusWidget();
            if (!p || !f || gui::XbpWindow::fromWidget(f) != p->vonDt) return false;
            QTest::keyClick(f, Qt::Key_End);
            QTest::keyClick(f, Qt::Key_Backspace);
            QTest::keyClicks(f, "9");
            return true;
        });
        d->add("typed", [d, dialog] {
            PROJEKTBERICHT* p = dialog();
            if (!p) return false;
            d->report("from: " + p->vonDt->editBuffer());
            gui::PostAppEvent(gui::xbeP_Activate, {}, {}, p->BtnCancel);
            return true;
        });
        d->add("closed", [dialog] { return !dialog(); });
        d->add("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string year = std::to_string(xb::civil(day).year).substr(2);
    EXPECT_NE(r.output.find("from: 01.01." + year.substr(0, 1) + "9"), std::string::npos) << r.output;
}


// The threads of the bars and drop-down fills as the process leaves, written
// by the first handler of the exit, before any static object goes.
WindowDriver* gAtExit = nullptr;
void reportThreadsAtExit() {
    gAtExit->report("at exit: bars running " + std::to_string(ProgressBar::running()) + ", fills running " +
                    std::to_string(DbComboBox::runningFills()));
}

// The program ends while the dialog is open (a table that fails under it, a
// lost connection: the end comes from inside the dialog's loop; its close
// box and the main window's wait for the dialog): the bar's thread ends
// before the process leaves.
TEST_F(ProjectProgram, TheBarsThreadHasEndedWhenTheProgramEndsUnderTheDialog) {
    const test::ChildResult r = test::runChild([&](int fd) {
        WindowDriver* d = startAsSupervisor(fd);
        d->add("f5", pressF5InTheMainWindow);
        d->add("end under the dialog", [d] {
            PROJEKTBERICHT* p = shown<PROJEKTBERICHT>();
            if (!p || WindowDriver::messageBox() || !p->Balken || !p->Balken->active()) return false;
            d->report("bars running " + std::to_string(ProgressBar::running()));
            gAtExit = d;
            std::atexit(reportThreadsAtExit);
            QVEnde(xb::Value(true));
        });
        test::driveProgram(*d);
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("bars running 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("at exit: bars running 0, fills running 0"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace pyx
