// The week report window on Qt's offscreen platform over real tables, with
// today set to Wednesday 15 May 2024.
#include <QPixmap>

#include "reports_env.h"

#include "platform/xbase/codepage.h"
#include "support/textfit.h"

#include "platform/gui/style.h"
#include "platform/xbase/memvar.h"
#include "reports/weekwin.h"

namespace pyx {
namespace {

using test::ymd;
using gui::XbpStatic;

// Each test opens the window itself and keeps it in win. A test that closes it must set win to
// null, or TearDown would close it a second time.
class WeekWindow : public test::ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        // The date is set before any window opens, because the week first shown follows from it.
        clock.day = ymd(2024, 5, 15);
        // Two empty values stand for no remembered place. The variable has to exist here, as the
        // window writes its position into it on closing.
        xb::declarePublic("u_WoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
        bookSampleWeek();
        // One hour two weeks before the sample week gives the paging test an earlier week to find.
        book(7, ymd(2024, 4, 29), "08:00", "09:00", test::kProductive);
        // The seeding areas are closed so that the window opens its tables by itself, as it does
        // in the program.
        dbe::DBCLOSEALL();
    }
    void TearDown() override {
        // The window is closed before the base class takes the tables and the data directory away.
        if (win) {
            win->close(xb::Value(), xb::Value(), win);
            win = nullptr;
        }
        gui::test::discard();
        ReportsTest::TearDown();
    }
    std::string text(const std::string& name) const {
        XbpStatic* s = win->member(name);
        EXPECT_NE(s, nullptr) << name;
        // A missing member has already been recorded as a failure above, so the empty string only
        // keeps the test from reading through a null pointer. A caption that is not text gives an
        // empty string too.
        return s && s->caption.isText() ? s->caption.str() : std::string();
    }
    int bg(const std::string& name) const {
        // Reads the colour the member was given, not the painted pixels. If it was given no
        // background, the result is -999. The member must exist.
        for (const auto& [k, v] : win->member(name)->presParams())
            if (k == gui::XBP_PP_BGCLR) return int(v.num());
        return -999;
    }
    void shot(const std::string& name) {
        // Pictures are taken only if the environment variable names a directory, and pending
        // events are handled first so that the window is painted.
        if (const char* dir = std::getenv("PYX_REPORT_SHOTS"); dir && *dir) {
            gui::test::processQtEvents();
            win->widget()->window()->grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
        }
    }
    reports::WOCHENBERICHT* win = nullptr;
};

// The column headings and the day names stand whole in the window's font,
// and the columns keep their order without overlapping.
TEST_F(WeekWindow, HeadingsStandWholeInTheWindowsFont) {
    win = reports::WochenBer("ANNA");
    ASSERT_NE(win, nullptr);
    gui::test::processQtEvents();
    std::vector<std::string> cut;
    for (const char* name : {"ProdFn", "UnprFn", "SummeFn", "PauseFn", "Woche", "FnMehrStd", "TgName1", "TgName7"}) {
        XbpStatic* s = win->member(name);
        ASSERT_NE(s, nullptr) << name;
        for (const std::string& c :
             test::cutPainted(s->widget(), QString::fromStdString(xb::cp850ToUtf8(s->caption.str()))))
            cut.push_back(std::string(name) + ": " + c);
    }
    // Comparing with an empty list instead of its size makes a failure print the headings that are
    // cut off.
    EXPECT_EQ(cut, std::vector<std::string>{});
    // Positions are read from the finished window, so the checks hold whatever widths the font in
    // use led to.
    auto right = [&](const char* n) { return win->member(n)->currentPos().x + win->member(n)->currentSize().w; };
    auto left = [&](const char* n) { return win->member(n)->currentPos().x; };
    EXPECT_LE(right("ProdFn"), left("UnprFn") + 1);
    EXPECT_LE(right("UnprFn"), left("SummeFn"));
    EXPECT_LE(right("TgUnpr1"), left("TgSumm1"));
    EXPECT_LE(right("SummenRa"), left("PausenRa"));
    EXPECT_LE(right("PausenRa"), win->drawingArea()->currentSize().w);
    gui::test::processQtEvents();
    QWidget* top = win->widget()->window();
    EXPECT_GE(top->width(), win->member("PausenRa")->currentPos().x + win->member("PausenRa")->currentSize().w)
        << "the window grew with its columns";
    top->grab().save(QString::fromUtf8(PYX_BINARY_DIR) + "/week_window.png");
}

TEST_F(WeekWindow, ShowsTheCurrentWeek) {
    win = reports::WochenBer("ANNA");
    ASSERT_NE(win, nullptr);
    shot("week_window");
    // Today is Wednesday the 15th, and the window goes back to the Monday of that week.
    EXPECT_EQ(win->Datum, ymd(2024, 5, 13));
    EXPECT_EQ(text("Woche"), "Woche 20");
    EXPECT_EQ(win->oDatSLE->getData().str(), xb::dtoc(ymd(2024, 5, 13)));
    // The target of 40:00 less the 20:15 worked. The two days of holiday do not reduce the
    // difference.
    EXPECT_EQ(text("PlusMinus"), "-19:45");
    EXPECT_EQ(text("PlusMinSymbol"), "-");
    EXPECT_EQ(text("FnMehrStd"), "Fehlstunden:");
    EXPECT_EQ(bg("PlusMinus"), gui::GraMakeRGBColor(250, 90, 56));
    // Monday 8:30, Tuesday 7:45 and Wednesday 4:00 make 20:15. The open afternoon adds nothing.
    // Without Tuesday's three unproductive hours 17:15 remain as productive.
    EXPECT_EQ(text("WoSumme"), "20:15");
    EXPECT_EQ(text("WoProdSum"), "17:15");
    EXPECT_EQ(text("TgInfo1"), "08:00 - 17:00");
    EXPECT_EQ(text("TgSumm2"), "7:45");
    EXPECT_EQ(text("TgSumm6"), "0:00");
    EXPECT_EQ(text("TgName3"), " Mi");
    EXPECT_EQ(bg("TgName3"), gui::GraMakeRGBColor(255, 255, 158)) << "today";
    EXPECT_EQ(bg("TgSumm3"), gui::GraMakeRGBColor(255, 255, 158));
    EXPECT_EQ(bg("Tg2"), gui::GraMakeRGBColor(246, 249, 254)) << "Tuesday";
    EXPECT_EQ(bg("Tg5"), gui::GRA_CLR_BACKGROUND) << "Friday";
    EXPECT_EQ(text("Mitarbeiter"), "Anna Berg  ") << "no \", 0\" without a personnel number";
    // The layout: member places and the fixed size.
    EXPECT_EQ(win->member("TgName", 1)->currentPos(), (gui::Point{9, 172}));
    EXPECT_EQ(win->member("Tg7")->currentPos(), (gui::Point{32, 52}));
    // The pause column moves right by what the unproductive column gained
    // for its heading (nothing where the designed 54 suffice).
    const int gained = win->member("UnprFn")->currentSize().w - 54;
    EXPECT_GE(gained, 0);
    EXPECT_EQ(win->member("TgPause7")->currentPos(), (gui::Point{445 + gained, 52}));
    // Members are found without regard to case, and a name with a separate number is the same as
    // the two written together.
    EXPECT_EQ(win->member("tgsumm3"), win->member("TgSumm", 3));
    EXPECT_EQ(win->memberNames().size(), 69u);
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(win->minSize(), win->maxSize());
    EXPECT_EQ(win->getModalState(), gui::XBP_DISP_APPMODAL);
}

// The program holds the user and booking tables open under their own
// aliases all the time; the window opens beside them and leaves them open.
TEST_F(WeekWindow, OpensBesideTheProgramsOwnTables) {
    ASSERT_GT(UD_USE(true), 0);
    ASSERT_GT(ZE_USE(true), 0);
    win = reports::WochenBer("ANNA");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(text("WoSumme"), "20:15");
    // Closed by hand here, since the checks below are about what is still open afterwards.
    win->close(xb::Value(), xb::Value(), win);
    win = nullptr;
    EXPECT_GT(dbe::SELECT("UD"), 0);
    EXPECT_GT(dbe::SELECT("ZE"), 0);
}

TEST_F(WeekWindow, PagingAndItsMessages) {
    win = reports::WochenBer("ANNA");
    ASSERT_NE(win, nullptr);
    {
        test::Boxes boxes;
        reports::WoB_TA(win, gui::xbeK_RIGHT);  // nothing later in the period
        // Each block has its own Boxes, so the count covers only the messages of that step.
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), "Danach liegen in dieser Periode keine Daten.");
        EXPECT_EQ(win->Datum, ymd(2024, 5, 13)) << "back on the week shown";
        EXPECT_EQ(text("Woche"), "Woche 20");
    }
    {
        test::Boxes boxes;
        reports::WoB_TA(win, gui::xbeK_LEFT);  // two empty weeks, then 29 April
        EXPECT_TRUE(boxes.seen.empty());
        EXPECT_EQ(win->Datum, ymd(2024, 4, 29));
        EXPECT_EQ(text("TgInfo1"), "08:00 - 09:00");
        // One hour booked in that week against the target of 40:00.
        EXPECT_EQ(text("PlusMinus"), "-39:00");
        reports::WoB_TA(win, gui::xbeK_LEFT);  // nothing before it
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), "Davor liegen in dieser Periode keine Daten.");
        EXPECT_EQ(win->Datum, ymd(2024, 4, 29));
    }
    {
        test::Boxes boxes;
        // The 6th is a Wednesday, and the window moves to Monday the 4th. Unlike paging, a typed
        // date stays on the empty week after the message.
        win->Datum = ymd(2024, 3, 6);  // a typed past week without data
        reports::WoBerNeu(win->cUKz, win->Datum, 0, win);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), "Keine Buchungen in der Woche vom " + xb::dtoc(ymd(2024, 3, 4)));
        EXPECT_EQ(win->Datum, ymd(2024, 3, 4));
        EXPECT_EQ(text("TgInfo1"), "");
        EXPECT_EQ(text("Tg1"), xb::dtoc(ymd(2024, 3, 4)));
    }
    // Ctrl+Right leads from March straight to 13 May, which is both the current week and the last
    // one with data.
    reports::WoB_TA(win, gui::keyCtrl(gui::VK_RIGHT));
    EXPECT_EQ(win->Datum, ymd(2024, 5, 13));
}

TEST_F(WeekWindow, CloseKeepsThePlaceAndAnOffScreenPlaceLandsOnScreen) {
    win = reports::WochenBer("ANNA");
    ASSERT_NE(win, nullptr);
    // The place is noted first, because the window can no longer be asked once it is closed.
    const gui::Point at = win->currentPos();
    reports::WoB_TA(win, gui::xbeK_ESC);
    // The queued events are worked off so that closing is complete before its results are checked.
    gui::test::drain();
    win = nullptr;
    xb::Value pos;
    ASSERT_TRUE(xb::getPublic("u_WoB_Pos", pos));
    ASSERT_TRUE(pos.isArray());
    EXPECT_EQ(int((*pos.arr())[0].num()), at.x);
    EXPECT_EQ(int((*pos.arr())[1].num()), at.y);
    EXPECT_EQ(dbe::workspace().usedAreas().size(), 0u) << "the report tables are closed";

    // A remembered place far right of and below any screen, as y is counted from the bottom.
    xb::setPublic("u_WoB_Pos", xb::Value::array({xb::Value(20000.0), xb::Value(-5000.0)}));
    win = reports::WochenBer("ANNA");
    ASSERT_NE(win, nullptr);
    const gui::Point p = win->currentPos();
    EXPECT_LT(p.x, 20000);
    EXPECT_GE(p.y, 0);
}

}  // namespace
}  // namespace pyx
