// The daily report and the booking journal through the whole program, as a
// new user meets them: SUPV logs in on a pyxsetup data directory with two
// bookings today, presses F2 in the main window, Ctrl+P in the daily report
// and OK in the journal dialog, saves the preview as PDF and closes it all.
#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "reports/journals/daily.h"
#include "reports/journals/journaldlg.h"
#include "support/report_env.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/still_clock.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "ui/datesle.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;
using test::button;
using test::modal;
using test::qt;

// Looks for the report among the top-level widgets and maps it back to its wrapper. It gives null
// until the window is visible and again once it has gone, so the steps use it both to wait for the
// opening and to wait for the closing.
reports::TAGESBERICHT* daily() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<reports::TAGESBERICHT*>(gui::XbpWindow::fromWidget(w)); d && w->isVisible())
            return d;
    return nullptr;
}

class JournalsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_jour");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        // Read once and kept, so the seeded bookings, the child's clock and the expected date
        // agree even if midnight passes during the run.
        day = xb::today();
        const std::string year = std::to_string(xb::civil(day).year);
        test::Seed seed(data);
        ASSERT_TRUE(seed.supervisor({{"VORNAME", xb::Value("Anna")}, {"NAME", xb::Value("Berg")}}));
        ASSERT_TRUE(seed.subjects(year, {{{"NR", xb::Value(1)}, {"BEZ", xb::Value("Projektarbeit")}}}));
        // 08:00 to 12:00 is 4 hours and 12:30 to 17:00 is 4.5, which makes the 8,50 looked for in
        // the PDF.
        ASSERT_TRUE(seed.bookings(year, {{1, day, "08:00", "12:00", 1}, {1, day, "12:30", "17:00", 1}}));
        ASSERT_TRUE(seed.appointments(year));
        ::unsetenv("PYX_NO_PDF_PRINTER");
    }
    void TearDown() override {
        // TearDown runs even after a fatal failure in SetUp, when the path may still be empty.
        if (!data.empty()) fs::remove_all(data);
    }
    std::string data;
    xb::Date day;
};

TEST_F(JournalsProgram, F2CtrlPAndOkPreviewTheJournalOfTheDay) {
    const std::string pdf = data + "journal.pdf";
    const xb::Date today = day;
    const test::ChildResult r = test::runChild([&](int fd) {
        // 18:00 in seconds, after the end of the second booking. Static because setClock gets a
        // bare pointer, which has to stay valid while the program runs.
        static test::StillClock clk(18 * 3600);
        clk.day = today;
        xb::setClock(&clk);
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        const auto key = test::keyStep;
        d->add("f2", key([] { return gui::SetAppWindow(); }, Qt::Key_F2, Qt::NoModifier));
        // A step that returns false is not done yet and is tried again, so it must do its clicking
        // and reporting only once its window is there.
        d->add("daily report", [d] {
            reports::TAGESBERICHT* w = daily();
            if (!w) return false;
            d->report("daily lines " + std::to_string(w->lines().arr()->size()) + ": " + w->oStatus->caption.str());
            return true;
        });
        // The window is handed over as a function because the report does not exist yet when the
        // steps are put together.
        d->add("ctrl+p", key([] { return daily(); }, Qt::Key_P, Qt::ControlModifier));
        d->add("journal", [d] {
            reports::BUCHUNGSPROTOKOLL* j = reports::shownJournalDialog();
            if (!j || !j->isVisible()) return false;
            // No blank after "for": the caption brings its own, as the expected "journal for Berg
            // Anna" shows.
            d->report("journal for" + j->Mitarbeiter->caption.str() + " from " + j->vonDt->editBuffer());
            QPushButton* ok = button(llr("IC_OK_TN"));
            if (!ok) return false;
            QTest::mouseClick(ok, Qt::LeftButton);
            return true;
        });
        d->add("preview", test::clickSavePdf);
        d->add("file", [pdf] { return test::typePdfPath(pdf); });
        d->add("saved", [d, pdf] {
            QWidget* p = modal("llPreview");
            // A file can exist while it is still empty, so the size is tested too before the
            // preview is closed.
            if (!p || !fs::exists(pdf) || fs::file_size(pdf) == 0) return false;
            d->report("journal pdf written");
            QTest::mouseClick(p->findChild<QPushButton*>("llClose"), Qt::LeftButton);
            return true;
        });
        d->add("cancel journal", [] {
            reports::BUCHUNGSPROTOKOLL* j = reports::shownJournalDialog();
            // The journal dialog stays behind the modal preview; Cancel has to wait until the
            // preview has gone.
            if (!j || modal("llPreview")) return false;
            QPushButton* c = button(llr("IC_ABBRUCH_TN"));
            if (!c) return false;
            QTest::mouseClick(c, Qt::LeftButton);
            return true;
        });
        // This step does nothing but wait, so that Esc is not sent to the daily report while the
        // dialog is still up.
        d->add("journal closed", [] { return reports::shownJournalDialog() == nullptr; });
        d->add("esc", key([] { return daily(); }, Qt::Key_Escape, Qt::NoModifier));
        d->add("daily closed", [] { return daily() == nullptr; });
        d->add("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    // Fatal, because without a completed run there may be no PDF to read.
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string& out = r.output;
    // The text table holds code page 850, the child's output UTF-8, so the expected text is
    // converted before the search.
    EXPECT_NE(out.find("daily lines 3: 2 " + xb::cp850ToUtf8(llr("UDSDBUCX_RT"))), std::string::npos) << out;
    EXPECT_NE(out.find("journal for Berg Anna"), std::string::npos) << out;
    EXPECT_NE(out.find("from " + xb::dtoc(day)), std::string::npos) << out;
    const std::string text = ll::test::pdfText(pdf);
    EXPECT_NE(text.find("Berg Anna"), std::string::npos) << text;
    EXPECT_NE(text.find("12:30"), std::string::npos) << text;
    EXPECT_NE(text.find("8,50"), std::string::npos) << text;
}

}  // namespace
}  // namespace pyx
