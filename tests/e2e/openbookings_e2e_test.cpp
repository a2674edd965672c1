// The open-bookings check through the whole program on a workstation whose
// settings text sets quarterly periods: the bookings lie in the quarter's
// table, the subjects in the year's. SUPV opens the check from its menu
// entry, answers the parameter dialog, prints to the preview and saves it
// as PDF; the PDF names the subjects and no subject file of the quarter is
// made.
#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/appsys.h"
#include "common/texts.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/report/ll.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "support/report_env.h"
#include "support/seed.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/store.h"
#include "ui/datesle.h"
#include "users/paramdlg.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// The quarter's name as the tables of the period are suffixed: 26Q4.
std::string quarterName(xb::Date d) {
    const xb::Civil c = xb::civil(d);
    char buf[8];
    // Month plus 2, divided by 3 without remainder: January and March give 1, April gives 2,
    // December gives 4. The year is cut to two digits, so October 2026 becomes 26Q4.
    std::snprintf(buf, sizeof buf, "%02dQ%d", c.year % 100, (c.month + 2) / 3);
    return buf;
}

class OpenBookingsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_obu");
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        today = xb::today();
        // A day of this quarter before today where there is one.
        const xb::Date yesterday = xb::addDays(today, -1);
        // On 1 April yesterday belongs to the first quarter, whose table is not the one seeded
        // below, so today is taken. Either way day lies in the quarter worked out from today.
        day = quarterName(yesterday) == quarterName(today) ? yesterday : today;
        quarter = quarterName(today);
        year = std::to_string(xb::civil(today).year);
        test::Seed seed(data);
        // Must be in place before the program starts. Whether it took effect is seen from the
        // period name reported in the menu step.
        ASSERT_TRUE(seed.settingsText("[TRM_INIT]\r\nxz_ARZR := 2\r\n"));
        // The subjects go under the year and the bookings under the quarter. This split is the
        // point of the test: a lookup of names in the quarter's table would find none.
        ASSERT_TRUE(seed.subjects(year, {{{"NR", xb::Value(4711.0)}, {"BEZ", xb::Value("Montage")}},
                                         {{"NR", xb::Value(4712.0)}, {"BEZ", xb::Value("Wartung der Presse")}}}));
        // Two faulty bookings of SUPV in the quarter: one open, one with its
        // start equal to its end.
        ASSERT_TRUE(seed.bookings(quarter, {{1, day, "07:00", "07:00", 4712}, {1, day, "08:00", "  ", 4711}}));
        ::unsetenv("PYX_NO_PDF_PRINTER");
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    std::string data, quarter, year;
    xb::Date today, day;
};

TEST_F(OpenBookingsProgram, WithQuarterlyPeriodsTheCheckPrintsTheSubjectNamesAndMakesNoFileOfTheQuarter) {
    const std::string pdf = data + "open.pdf";
    const xb::Date from = day;
    const test::ChildResult r = test::runChild([&](int fd) {
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        d->add("menu", [d] {
            // The menu entry is triggered only after the login has been recorded and its dialog
            // has gone.
            if (!c_Logged || WindowDriver::loginDialog()) return false;
            if (!test::triggerMenu("ZE06MP05_I")) return false;
            // Read after the login and compared with the quarter worked out in SetUp.
            d->report("period " + PeriName);
            return true;
        });
        // The counter lives in the step's own closure, hence mutable, and keeps its value from one
        // try to the next. Each 200th try lists the visible windows, which tells what a stuck run
        // is waiting behind.
        d->add("parameters", [d, from, n = 0]() mutable {
            auto* p = test::shown<users::UsrPrjDatDlg>();
            // OK is looked for in this dialog's own window, so a button with the same caption
            // elsewhere is not hit.
            QPushButton* ok = p ? test::buttonWith(p->widget()->window(), llr("IC_OK_TN")) : nullptr;
            if (++n % 200 == 0)
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (t->isVisible()) d->report("window: " + t->windowTitle().toStdString());
            if (!ok) return false;
            // The first and the last day are the same, which is enough because both faulty
            // bookings lie on that day.
            p->vDt->setData(xb::Value(xb::dtoc(from)));
            p->bDt->setData(xb::Value(xb::dtoc(from)));
            QTest::mouseClick(ok, Qt::LeftButton);
            return true;
        });
        d->add("choice", [d, n = 0]() mutable {
            QPushButton* b = test::button(llr("IC_VORSCHAU"));
            if (++n % 200 == 0) {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (t->isVisible()) {
                        std::string bs;
                        // Buttons and labels are listed too, since the title alone may not tell
                        // which question is open.
                        for (QPushButton* b : t->findChildren<QPushButton*>()) bs += "[" + b->text().toStdString() + "]";
                        d->report("window: " + t->windowTitle().toStdString() + " " + bs + " " + WindowDriver::labels(t));
                    }
                if (QMessageBox* box = WindowDriver::messageBox()) d->report("box: " + box->text().toStdString());
            }
            if (!b) return false;
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        });
        // The print options, reached through "Vorschau", propose the preview.
        d->add("options", [d] {
            auto* o = qobject_cast<QDialog*>(test::modal("llPrintOptions"));
            if (!o) return false;
            auto* dest = o->findChild<QComboBox*>("llDest");
            // Reported before the selection is changed below, so the test sees what the dialog
            // proposed by itself.
            d->report("proposed " + dest->currentText().toStdString());
            // Found by its destination value and not by its caption, which makes the step
            // independent of the wording.
            dest->setCurrentIndex(dest->findData(ll::LL_DESTINATION_PRV));
            // The dialog is accepted once the step has returned, so its loop does not end while
            // the step is still using it.
            QTimer::singleShot(0, o, [o] { o->accept(); });
            return true;
        });
        d->add("preview", [d, n = 0]() mutable {
            if (++n % 200 == 0) {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (t->isVisible()) d->report("window: " + t->objectName().toStdString() + " " + t->windowTitle().toStdString());
                if (QMessageBox* box = WindowDriver::messageBox()) d->report("box: " + box->text().toStdString());
            }
            return test::clickSavePdf();
        });
        d->add("file", [pdf] { return test::typePdfPath(pdf); });
        d->add("saved", [pdf] {
            QWidget* p = test::modal("llPreview");
            // Waits for a file with content; closing the preview on an empty one could cut the
            // export short.
            if (!p || !fs::exists(pdf) || fs::file_size(pdf) == 0) return false;
            QTest::mouseClick(p->findChild<QPushButton*>("llClose"), Qt::LeftButton);
            return true;
        });
        // The dialog comes again for the next check; Cancel ends it.
        d->add("cancel", [] {
            // The parameter dialog cannot take the click while the modal preview is open.
            if (test::modal("llPreview")) return false;
            auto* p = test::shown<users::UsrPrjDatDlg>();
            QPushButton* cancel = p ? test::buttonWith(p->widget()->window(), llr("IC_ABBRUCH_TN")) : nullptr;
            if (!cancel) return false;
            QTest::mouseClick(cancel, Qt::LeftButton);
            return true;
        });
        d->add("end", [] {
            // Waits for the dialog and for a possible message box to go before the main window is
            // closed, which ends the program.
            if (test::shown<users::UsrPrjDatDlg>() || WindowDriver::messageBox()) return false;
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("period " + quarter), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("proposed Vorschau"), std::string::npos) << r.output;
    // Fatal, because the text checks below have nothing to read without the file.
    ASSERT_TRUE(fs::exists(pdf)) << r.output;
    const std::string text = ll::test::pdfText(pdf);
    EXPECT_NE(text.find("Montage"), std::string::npos) << text;
    EXPECT_NE(text.find("Wartung der Presse"), std::string::npos) << text;
    // This is the booking on 4711 from 08:00 with a blank end; the next check is for the one on
    // 4712 from 07:00 to 07:00.
    EXPECT_NE(text.find("ohne Ende (offen)"), std::string::npos) << text;
    EXPECT_NE(text.find("Beginn = Ende"), std::string::npos) << text;
    for (const auto& e : fs::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        // For the fourth quarter of 2026 the name searched for is QVD26Q4, anywhere in the file
        // name. Such a file would mean that the check had opened the subjects under the quarter
        // instead of the year.
        EXPECT_EQ(name.find("QVD" + quarter), std::string::npos) << "a subject file of the quarter: " << name;
    }
}

}  // namespace
}  // namespace pyx
