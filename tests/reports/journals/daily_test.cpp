// The daily report window offscreen on real booking tables: its lines and
// sum line, the status, stepping between booking days with the messages at
// the period's ends, and Ctrl+P opening the journal of the shown day.
#include <QApplication>
#include <QTimer>

#include "journals_env.h"

#include "app/entries.h"
#include "platform/gui/app.h"
#include "platform/gui/constants.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/rtl.h"
#include "reports/journals/daily.h"
#include "reports/journals/journaldlg.h"
#include "ui/datesle.h"
#include "ui/vykbrowse.h"

namespace pyx::test {
namespace {

using reports::TAGESBERICHT;

// Handles the events the focus changes queued, as the window's loop would.
void pumpEvents() {
    QApplication::processEvents();
    xb::Value mp1, mp2;
    gui::XbpWindow* obj = nullptr;
    for (int n = gui::AppEvent(mp1, mp2, obj, 1); n != gui::xbe_None; n = gui::AppEvent(mp1, mp2, obj, 1))
        gui::HandleEvent(obj, n, mp1, mp2);
}

class DailyReport : public JournalsTest {
protected:
    TAGESBERICHT* open(const std::string& id = "ANNA") {
        dbe::DBCLOSEALL();
        TAGESBERICHT* d = reports::TagesBer(id);
        EXPECT_NE(d, nullptr);
        return d;
    }
    static std::vector<std::string> rows(TAGESBERICHT* d) {
        std::vector<std::string> out;
        for (const xb::Value& v : *d->lines().arr()) out.push_back(v.str());
        return out;
    }
    static std::string status(TAGESBERICHT* d) { return d->oStatus->caption.str(); }
    static void close(TAGESBERICHT* d) { d->close({}, {}, d); }
    static void shot(TAGESBERICHT* d, const std::string& name) {
        const std::string out = std::string(PYX_BINARY_DIR) + "/screenshots";
        std::filesystem::create_directories(out);
        d->widget()->window()->grab().save(QString::fromStdString(out + "/" + name + ".png"));
    }
};

TEST_F(DailyReport, TwoBookingsGiveTwoDayLinesAndTheSumLine) {
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    book(7, ymd(2024, 5, 15), "12:30", "17:00", 2);
    book(8, ymd(2024, 5, 15), "07:00", "09:00", 1);
    Robot robot(pdfDir);
    TAGESBERICHT* d = open();
    ASSERT_NE(d, nullptr);
    const auto r = rows(d);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].substr(0, 13), "08:00 - 12:00");
    EXPECT_EQ(r[0].substr(70, 7), "   0:30");
    EXPECT_EQ(r[1].substr(0, 5), "12:30");
    const std::string& sum = r[2];
    EXPECT_EQ(sum.substr(0, 63), xb::padl(llr("TGBSUMME"), 63));
    EXPECT_EQ(sum.substr(63, 2), "  ");
    EXPECT_EQ(sum.substr(65, 5), " 8:30");
    EXPECT_EQ(sum.substr(70, 2), "  ");
    EXPECT_EQ(sum.substr(72, 5), " 0:30");
    EXPECT_EQ(status(d), "2 " + llr("UDSDBUCX_RT") + " " + llr("TGBIN") + "  9:00");
    EXPECT_EQ(d->Datum, ymd(2024, 5, 15));
    EXPECT_TRUE(robot.boxes.empty());
    shot(d, "daily_report");
    close(d);
}

// In English the status reads as a sentence: the sum is not padded to the
// five places the German status gives it.
TEST_F(DailyReport, TheEnglishStatusReadsAsASentence) {
    book(7, ymd(2024, 5, 15), "08:00", "12:00", 1);
    book(7, ymd(2024, 5, 15), "12:30", "17:00", 2);
    c_LangDll = "ZELng_EN.DLL";
    ASSERT_TRUE(LangDllLoad());
    TAGESBERICHT* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(status(d), "2 bookings in 9:00");
    close(d);
    c_LangDll = "ZELng_DE.DLL";
    ASSERT_TRUE(LangDllLoad());
}

// The date field is the date picker with its calendar button (bitmap 74);
// a date typed into it shows that day when the focus leaves it.
TEST_F(DailyReport, TheDateFieldIsTheDatePickerAndTakesATypedDate) {
    book(7, ymd(2024, 5, 13), "08:00", "12:00", 1);
    book(7, ymd(2024, 5, 15), "08:00", "09:00", 1);
    Robot robot(pdfDir);
    TAGESBERICHT* d = open();
    ASSERT_NE(d, nullptr);
    auto* f = dynamic_cast<DTpSLE*>(d->oDatSle);
    ASSERT_NE(f, nullptr) << "a plain text field";
    ASSERT_NE(f->Button, nullptr);
    EXPECT_TRUE(f->Button->caption.isNum() && f->Button->caption.num() == 74);
    EXPECT_TRUE(f->Button->isVisible());
    EXPECT_EQ(f->editBuffer(), xb::dtoc(ymd(2024, 5, 15)));
    shot(d, "daily_date_field");
    gui::SetAppFocus(f);
    pumpEvents();
    f->setData(xb::Value(xb::dtoc(ymd(2024, 5, 13))));
    gui::SetAppFocus(d->oBrowse);
    pumpEvents();
    EXPECT_EQ(d->Datum, ymd(2024, 5, 13));
    const auto r = rows(d);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0].substr(0, 13), "08:00 - 12:00");
    EXPECT_TRUE(robot.boxes.empty());
    close(d);
}

TEST_F(DailyReport, SteppingFindsBookingDaysAndStopsAtThePeriodsEnds) {
    book(7, ymd(2024, 5, 10), "08:00", "09:00", 1);
    book(7, ymd(2024, 5, 13), "08:00", "12:00", 1);
    Robot robot(pdfDir);
    // Today has no booking: the most recent booking day is shown.
    TAGESBERICHT* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Datum, ymd(2024, 5, 13));
    EXPECT_EQ(status(d), "1 " + llr("UDSDBUCH_RT") + " " + llr("TGBIN") + "  4:00");
    // Back over the empty weekend.
    reports::TagB_TA(d, gui::xbeK_LEFT);
    EXPECT_EQ(d->Datum, ymd(2024, 5, 10));
    EXPECT_TRUE(robot.boxes.empty());
    // Nothing earlier: the message, and the day stays.
    reports::TagB_TA(d, gui::xbeK_LEFT);
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].text, xb::cp850ToUtf8(llr("TGBDATALT")));
    EXPECT_EQ(d->Datum, ymd(2024, 5, 10));
    EXPECT_EQ(rows(d)[0].substr(0, 5), "08:00");
    // Forward from the most recent day: up to the period's end, then the message.
    reports::TagB_Brw_TA(d, gui::keyCtrl(gui::VK_RIGHT));
    EXPECT_EQ(d->Datum, ymd(2024, 5, 13));
    reports::TagB_TA(d, gui::xbeK_RIGHT);
    ASSERT_EQ(robot.boxes.size(), 2u);
    EXPECT_EQ(robot.boxes[1].text, xb::cp850ToUtf8(llr("TGBDATJUNG")));
    EXPECT_EQ(d->Datum, ymd(2024, 5, 13));
    // A typed past date without bookings: the message with the date, then the empty day.
    d->Datum = ymd(2024, 5, 11);
    reports::TgBerNeu(d, d->cUKz, d->Datum, 0);
    ASSERT_EQ(robot.boxes.size(), 3u);
    EXPECT_EQ(robot.boxes[2].text, xb::cp850ToUtf8(llr("TGBKEINEBU") + " " + xb::dtoc(ymd(2024, 5, 11))));
    EXPECT_EQ(status(d), llr("TGBKEIDAT"));
    ASSERT_EQ(rows(d).size(), 1u);
    EXPECT_EQ(rows(d)[0], reports::TgBNoDataLine());
    close(d);
}

TEST_F(DailyReport, AnEmployeeWithoutBookingsSeesTodayWithoutAMessage) {
    Robot robot(pdfDir);
    TAGESBERICHT* d = open("BERT");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Datum, ymd(2024, 5, 15));
    EXPECT_EQ(status(d), llr("TGBKEIDAT"));
    EXPECT_TRUE(robot.boxes.empty());
    // The first booking day of an empty period: the message, the display kept.
    reports::TagB_Brw_TA(d, gui::keyCtrl(gui::VK_LEFT));
    ASSERT_EQ(robot.boxes.size(), 1u);
    EXPECT_EQ(robot.boxes[0].text, xb::cp850ToUtf8(llr("TGBDATJUNG")));
    EXPECT_EQ(status(d), llr("TGBKEIDAT"));
    close(d);
}

TEST_F(DailyReport, CtrlPOpensTheJournalOfThatEmployeeAndDay) {
    book(8, ymd(2024, 5, 14), "08:00", "12:00", 1);
    Robot robot(pdfDir);
    TAGESBERICHT* d = open("BERT");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Datum, ymd(2024, 5, 14));
    std::string from, to, who;
    bool seen = false;
    QTimer t;
    t.setInterval(20);
    QObject::connect(&t, &QTimer::timeout, [&] {
        reports::BUCHUNGSPROTOKOLL* j = reports::shownJournalDialog();
        if (!j || seen) return;
        seen = true;
        from = j->vonDt->editBuffer();
        to = j->bisDt->editBuffer();
        who = j->Mitarbeiter->caption.str();
        gui::PostAppEvent(gui::xbeP_Activate, {}, {}, j->BtnCancel);
    });
    t.start();
    reports::TagB_TA(d, gui::xbeK_CTRL_P);
    EXPECT_TRUE(seen);
    EXPECT_EQ(xb::alltrim(from), xb::dtoc(ymd(2024, 5, 14)));
    EXPECT_EQ(xb::alltrim(to), xb::dtoc(ymd(2024, 5, 14)));
    EXPECT_NE(who.find("BERT"), std::string::npos) << who;
    close(d);
}

TEST_F(DailyReport, TheMainWindowsEntryOpensTheWindowForTheLoggedInUser) {
    book(7, ymd(2024, 5, 15), "09:00", "10:00", 1);
    dbe::DBCLOSEALL();
    c_UsrID = "ANNA";
    app::TagesBer(c_UsrID);
    TAGESBERICHT* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TAGESBERICHT*>(gui::XbpWindow::fromWidget(w)); d && w->isVisible()) found = d;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->lines().arr()->size(), 2u);
    close(found);
}

}  // namespace
}  // namespace pyx::test
