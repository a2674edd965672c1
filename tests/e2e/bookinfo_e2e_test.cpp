// F10 in the real main window: the booking-info dialog of the logged-in
// user's booking, driven through its widgets in the whole program.
#include <filesystem>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/appsys.h"
#include "app/mainproc.h"
#include "app/usercheck.h"
#include "bookings/bookinfo.h"
#include "bookings/bookinfodlg.h"
#include "main/program.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "support/startup_env.h"
#include "support/windowdriver.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;
using test::WindowDriver;

// The text the logged-in user's current booking points to, as stored.
std::string storedText() {
    // Reads the row ZE currently stands on and doesn't move it. The marker texts in angle brackets
    // end up in the child's report, so a failed expectation shows why nothing was read.
    dbe::WorkArea* ze = dbe::workspace().findAlias("ZE");
    if (ze && ze->fieldPos("B") == 0) return "<ZE is " + ze->fileName() + ">";
    if (!ze || ze->eof()) return "<no booking>";
    oTbl_BI o;
    o.use(c_UsrID);
    // Field B starts with four characters for the subject and two for the end time. The three from
    // offset 6 are the key of the text in BI. Trimming drops the blanks at the end, so the
    // reported sizes count the text without them.
    return xb::rtrim(o.read(ze->get("B").str().substr(6, 3)).str());
}

// Null while no dialog is up, and also when the text control is not a QPlainTextEdit, so the steps
// can use it as their "is it open yet" test.
QPlainTextEdit* editor() {
    BuInfo* d = shownBookingInfoDialog();
    return d ? qobject_cast<QPlainTextEdit*>(d->BuInfoTxt->widget()) : nullptr;
}

// The cast is unchecked: b must wrap a QPushButton. A real mouse click is sent, so the button has
// to be enabled to react.
void clickButton(gui::XbpPushButton* b) { QTest::mouseClick(static_cast<QPushButton*>(b->widget()), Qt::LeftButton); }

// Each test gets its own data directory, filled in the parent process before the child starts the
// program on it.
class BookInfoProgram : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_e2e_bi");
        // A fatal failure here skips the test body, but TearDown still runs. That is why TearDown
        // checks for an empty path before it deletes anything.
        ASSERT_FALSE(data.empty()) << "pyxsetup did not make the data directory";
        // A booking of the supervisor (user number 1) today, 08:00-09:00.
        c_DatP = data;
        exclusiv = false;
        const xb::Date today = xb::today();
        const std::string year = std::to_string(xb::civil(today).year);
        xb::compile("1");
        records::registerPackFunctions();
        int area = 0;
        // The base name is the year of today's date, so the booking lands in the file for the same
        // year as its own date.
        ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
        ASSERT_TRUE(ERZEUGZE(0));
        ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(1)), xb::Value(today), xb::Value("08:00"), xb::Value("09:00"),
                                    xb::Value(0.0)}));
        dbe::DBCOMMIT();
        // The child opens these files itself, so the row must be written and the areas closed
        // before it starts. The path is cleared too, as the child is given the directory through
        // startApplicationIn.
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    void TearDown() override {
        if (!data.empty()) fs::remove_all(data);
    }
    std::string data;
};

TEST_F(BookInfoProgram, F10SavesOnlyWithOkOrEnterAndChecksTheLength) {
    // The lambda runs in the child process. Only what it reports through fd comes back, as
    // r.output, so the checks on the dialog are text searches in the parent.
    const test::ChildResult r = test::runChild([&](int fd) {
        test::startApplicationIn(data);
        auto* d = new WindowDriver(fd);
        d->addLogin("SUPV", test::kSupvPassword);
        // The key goes where a user's would: to the active main window,
        // clicked on its background (a focused button keeps F10 to itself).
        auto f10 = WindowDriver::mainWindowKeyUnless([] { return shownBookingInfoDialog() != nullptr; }, Qt::Key_F10,
                                                     Qt::NoModifier);
        auto open = [] { return editor() != nullptr; };
        // A step that returns false is not done yet and is tried again. The stored text is read
        // only once the dialog has gone, after a possible save. Twelve characters are enough to
        // tell the x, y and "zeile" texts apart.
        auto closed = [d] {
            if (shownBookingInfoDialog()) return false;
            d->report("stored " + std::to_string(storedText().size()) + " '" + storedText().substr(0, 12) + "'");
            return true;
        };
        // 255 characters are saved.
        d->add("F10 a", f10);
        d->add("open a", open);
        d->add("paste 255", [] {
            shownBookingInfoDialog()->BuInfoTxt->setData(xb::Value(std::string(255, 'x')));
            clickButton(shownBookingInfoDialog()->BtnOK);
            return true;
        });
        d->add("closed a", closed);
        // 256: the question with No preselected; Yes cuts, the dialog stays.
        d->add("F10 b", f10);
        d->add("open b", open);
        d->add("paste 256", [] {
            shownBookingInfoDialog()->BuInfoTxt->setData(xb::Value(std::string(256, 'y')));
            clickButton(shownBookingInfoDialog()->BtnOK);
            return true;
        });
        // The title and the default button are reported before Yes is clicked, because the click
        // closes the box.
        d->add("question", [d] {
            QMessageBox* box = WindowDriver::messageBox();
            if (!box) return false;
            QAbstractButton* def = box->defaultButton();
            d->report("question '" + box->windowTitle().toStdString() + "' default " +
                      (def && def == box->button(QMessageBox::No) ? "No" : "other"));
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        // Waits for the question to go while the editor stays. The buffer must now hold 255 of the
        // 256 characters, and the second OK saves them without another question.
        d->add("still open", [d] {
            if (WindowDriver::messageBox() || !editor()) return false;
            d->report("open after yes, " + std::to_string(shownBookingInfoDialog()->BuInfoTxt->editBuffer().size()));
            clickButton(shownBookingInfoDialog()->BtnOK);
            return true;
        });
        d->add("closed b", closed);
        // Enter saves, the break it typed is not stored.
        d->add("F10 c", f10);
        d->add("open c", open);
        // The field is emptied first because the dialog opens with the 255 y's saved before. The
        // five letters must come back as size 5, so a stored line break would show in the count.
        d->add("enter", [] {
            shownBookingInfoDialog()->BuInfoTxt->setData(xb::Value(""));
            QTest::keyClicks(editor(), "zeile");
            QTest::keyClick(editor(), Qt::Key_Return);
            return true;
        });
        d->add("closed c", closed);
        // Esc, Cancel and the close box never save.
        d->add("F10 d", f10);
        d->add("open d", open);
        // The typed extra makes an unwanted save visible: "zeile" plus " esc" would be reported
        // with 9 characters instead of 5. The cancel and close box steps work the same way with
        // their own words.
        d->add("esc", [] {
            QTest::keyClicks(editor(), " esc");
            QTest::keyClick(editor(), Qt::Key_Escape);
            return true;
        });
        d->add("closed d", closed);
        d->add("F10 e", f10);
        d->add("open e", open);
        d->add("cancel", [] {
            QTest::keyClicks(editor(), " cancel");
            clickButton(shownBookingInfoDialog()->BtnCancel);
            return true;
        });
        d->add("closed e", closed);
        d->add("F10 f", f10);
        d->add("open f", open);
        d->add("close box", [] {
            QTest::keyClicks(editor(), " close");
            shownBookingInfoDialog()->widget()->window()->close();
            return true;
        });
        d->add("closed f", closed);
        // Closing the main window ends the program, which lets the child finish with the status 0
        // checked below.
        d->add("end", [] {
            gui::SetAppWindow()->widget()->window()->close();
            return true;
        });
        test::driveProgram(*d);
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("stored 255 'xxxxxxxxxxxx'"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("question 'Die Eingabe ist zu lang!' default No"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("open after yes, 255"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stored 255 'yyyyyyyyyyyy'"), std::string::npos) << r.output;
    // The first hit is the save by Enter. The search then goes on one character further each time,
    // so the closings by Esc, Cancel and close box add up to 3.
    const size_t enter = r.output.find("stored 5 'zeile'");
    EXPECT_NE(enter, std::string::npos) << r.output;
    // Three more closings, each leaving "zeile" as it was.
    size_t at = enter, count = 0;
    while ((at = r.output.find("stored 5 'zeile'", at + 1)) != std::string::npos) ++count;
    EXPECT_EQ(count, 3u) << r.output;
}

}  // namespace
}  // namespace pyx
