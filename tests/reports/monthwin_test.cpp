// The month report window on Qt's offscreen platform over real tables, with
// today set to Wednesday 15 May 2024.
#include <QApplication>
#include <QPixmap>

#include "reports_env.h"

#include "platform/gui/style.h"
#include "platform/xbase/memvar.h"
#include "records/sysparam.h"
#include "reports/monthwin.h"
#include "reports/weekwin.h"
#include "tables/evaluation.h"
#include "ui/toolbar.h"

namespace pyx {
namespace {

using test::ymd;
using gui::XbpStatic;

// Drives the month report window over real tables and checks what its statics show, how paging
// moves and what closing leaves behind. SetUp books the sample data, writes the balances
// definition and one wage-type table, and closes every area again, so the window has to open its
// own set. A test stores the opened window in win; the helpers read captions and colours from it
// by member name, and TearDown closes it. A test that closes the window itself must therefore
// reset win to null first.
class MonthWindow : public test::ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        clock.day = ymd(2024, 5, 15);
        xb::declarePublic("u_MoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
        bookSampleWeek();
        // One unproductive hour in March with nothing in April gives paging a month to skip and a
        // total with no productive share.
        book(7, ymd(2024, 3, 4), "08:00", "09:00", test::kUnproductive);
        dbe::DBCLOSEALL();
        // The balances definition and the May wage-type table.
        dbe::DBCREATE(dir + "QVX.DBF", sysParamStructure());
        // The alias NVX serves this writing block alone; the area is closed again before a window
        // opens.
        dbe::DBUSEAREA(true, "", dir + "QVX.DBF", "NVX", false);
        dbe::DBAPPEND();
        dbe::fieldPut("SLD1TITL", xb::Value("Urlaub"));
        dbe::fieldPut("SLD1LAL", xb::Value("100"));
        dbe::fieldPut("SLD2TITL", xb::Value("Zulage"));
        dbe::fieldPut("SLD2LAL", xb::Value("110"));
        dbe::DBCOMMIT();
        dbe::DBCLOSEAREA();
        int area = 0;
        // The table name ends in year and month, 2405 for May 2024. Only this month gets one,
        // which is why March later shows no balances.
        ASSERT_GT(LB_USE(true, {.cBase = "LBD2405", .lCreate = true, .nArea = &area, .cAlias = "LBS"}), 0);
        dbe::DBAPPEND();
        dbe::fieldPut("IMN", xb::Value(7.0));
        dbe::fieldPut("LA", xb::Value(100.0));
        // DAUER is a text field: this row holds hours and minutes, the next one a decimal figure,
        // and the window must tell them apart.
        dbe::fieldPut("DAUER", xb::Value("16:00"));
        dbe::DBCOMMIT();
        // A wage type kept in decimal hours.
        dbe::DBAPPEND();
        dbe::fieldPut("IMN", xb::Value(7.0));
        dbe::fieldPut("LA", xb::Value(110.0));
        dbe::fieldPut("DAUER", xb::Value("2.50"));
        dbe::DBCOMMIT();
        LB_USE(false, {.nArea = area});
    }
    // A test that stops early at a failed ASSERT leaves win set, so the window is still closed
    // here before the base class takes its environment down.
    void TearDown() override {
        if (win) win->close(xb::Value(), xb::Value(), win);
        win = nullptr;
        gui::test::discard();
        ReportsTest::TearDown();
    }
    // A missing member fails the test but still yields an empty string, so the remaining checks
    // run on.
    std::string text(const std::string& name) const {
        XbpStatic* s = win->member(name);
        EXPECT_NE(s, nullptr) << name;
        return s && s->caption.isText() ? s->caption.str() : std::string();
    }
    // Returns -999 when the static has no such parameter, a value that matches none of the colours
    // compared with it. The member itself must exist, as it is used without a check.
    int pp(const std::string& name, int key) const {
        for (const auto& [k, v] : win->member(name)->presParams())
            if (k == key) return int(v.num());
        return -999;
    }
    reports::MONATSBERICHT* win = nullptr;
};

TEST_F(MonthWindow, ShowsTheCurrentMonth) {
    win = reports::MonatsBer("ANNA");
    ASSERT_NE(win, nullptr);
    // Pictures are written only when PYX_REPORT_SHOTS names a directory; the checks do not depend
    // on them.
    if (const char* dir = std::getenv("PYX_REPORT_SHOTS"); dir && *dir) {
        gui::test::processQtEvents();
        win->widget()->window()->grab().save(QString::fromStdString(std::string(dir) + "/month_window.png"));
    }
    EXPECT_EQ(win->Datum, ymd(2024, 5, 1));
    EXPECT_EQ(text("Monat"), "Mai 2024");
    EXPECT_EQ(text("MoGesSum"), "20:15");
    EXPECT_EQ(text("Produktiv"), " 85%");
    EXPECT_EQ(text("WoSum3"), "20:15");
    EXPECT_EQ(text("WoSum1"), "0:00");
    // The grid has six week columns. The sixth would be 3 to 9 June, so its sum stays blank, while
    // an empty week inside May shows 0:00.
    EXPECT_EQ(text("WoSum6"), "") << "a week the period does not touch";
    EXPECT_EQ(text("WoTit3"), "20");
    // Cells count from the Monday of the week holding the first. 1 May 2024 is a Wednesday, so
    // cell 1 is 29 April and day d sits in cell d + 2: the 13th in 15, today in 17.
    EXPECT_EQ(text("Tg1"), "29.");
    EXPECT_EQ(text("TgD15"), "8:30");
    EXPECT_EQ(text("TgD18"), "Urlaub");
    EXPECT_EQ(pp("Tg1", gui::XBP_PP_FGCLR), gui::GRA_CLR_PALEGRAY) << "29 April lies outside";
    EXPECT_EQ(pp("Tg3", gui::XBP_PP_FGCLR), gui::GRA_CLR_DARKBLUE);
    EXPECT_EQ(pp("Tg7", gui::XBP_PP_FGCLR), gui::GRA_CLR_PINK) << "Sunday 5 May";
    EXPECT_EQ(pp("TgD17", gui::XBP_PP_BGCLR), gui::GraMakeRGBColor(255, 255, 158)) << "today";
    EXPECT_EQ(text("SaldenRa"), "Salden Mai 2024");
    EXPECT_EQ(text("Saldo1Titel"), "Urlaub");
    EXPECT_EQ(text("Saldo1"), "16:00");
    EXPECT_EQ(text("Saldo2"), "2,50") << "decimal hours with the German decimal comma";
    // Members are found by name plus index as well as by the joined name, and upper or lower case
    // makes no difference.
    EXPECT_EQ(win->member("TgD", 17), win->member("tgd17"));
    EXPECT_EQ(win->memberNames().size(), 136u);
    // Cell 36 is the Monday of the sixth week (5 * 7 + 1) and cell 42 its Sunday, so these two
    // places pin the far end of the grid.
    EXPECT_EQ(win->member("Tg36")->currentPos(), (gui::Point{497, 252}));
    EXPECT_EQ(win->member("TgD42")->currentPos(), (gui::Point{522, 132}));
}

TEST_F(MonthWindow, PagingAndRights) {
    win = reports::MonatsBer("ANNA");
    ASSERT_NE(win, nullptr);
    EXPECT_FALSE(win->toolbar->Activate(reports::MOB_PRINT_ALL)) << "without right 41 the second print is off";
    EXPECT_FALSE(win->toolbar->Activate(reports::WOB_USER));
    // Collects the boxes shown from here on, so it must exist before the key that raises one.
    test::Boxes boxes;
    reports::MoB_TA(win, gui::xbeK_RIGHT);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text.toStdString(), "Danach liegen in dieser Periode keine Daten.");
    // With no later data the window stays on its month instead of moving to an empty one.
    EXPECT_EQ(win->Datum, ymd(2024, 5, 1));
    reports::MoB_TA(win, gui::xbeK_LEFT);  // April is empty: March
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(win->Datum, ymd(2024, 3, 1));
    // Captions are held in code page 850, so the umlaut has to be converted before it is compared
    // with the UTF-8 literal.
    EXPECT_EQ(xb::cp850ToUtf8(text("Monat")), "März 2024");
    EXPECT_EQ(text("MoGesSum"), "1:00");
    EXPECT_EQ(text("Produktiv"), "  0%");
    EXPECT_EQ(text("SaldenRa"), "Salden") << "no table for March, none at the time-account date";
}

// The caption a report window of the given class shows in its static `name`
// at this moment (the first such window on screen).
template <class Window>
std::string shownNow(const std::string& name) {
    // Closed windows can still be among the top-level widgets, hence the visibility check next to
    // the type check.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = dynamic_cast<Window*>(gui::XbpWindow::fromWidget(w)); r && w->isVisible())
            if (XbpStatic* s = r->member(name); s && s->caption.isText()) return xb::cp850ToUtf8(s->caption.str());
    // A marker instead of an empty string keeps "no such window" apart from "caption is empty".
    return "<none>";
}

// An employee without a booking in the period: the window paints the month
// or week asked for, and its box names that month's or week's first day.
TEST_F(MonthWindow, WithoutBookingsTheChosenMonthAndWeekAreShownAndNamed) {
    std::vector<std::string> behindTheBox;
    {
        // The callback runs while the box is up and so records what the user sees behind it. It
        // searches the screen because win may not be assigned yet.
        test::Boxes boxes([&](const gui::test::SeenBox&) {
            behindTheBox.push_back(shownNow<reports::MONATSBERICHT>("Monat"));
            return QString();
        });
        win = reports::MonatsBer("BERT");
        ASSERT_NE(win, nullptr);
        gui::test::processQtEvents();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text.toStdString(), "Keine Buchungen im Monat ab 01.05.24");
    }
    if (const char* dir = std::getenv("PYX_REPORT_SHOTS"); dir && *dir)
        win->widget()->window()->grab().save(QString::fromStdString(std::string(dir) + "/month_window_empty.png"));
    // Comparing the whole list also proves that the callback ran exactly once.
    EXPECT_EQ(behindTheBox, std::vector<std::string>{"Mai 2024"});
    EXPECT_EQ(text("Monat"), "Mai 2024");
    EXPECT_EQ(win->Datum, ymd(2024, 5, 1));
    win->close(xb::Value(), xb::Value(), win);
    win = nullptr;
    gui::test::discard();

    // The fixture declares the stored place of the month window only, so the week window's is
    // added here.
    xb::declarePublic("u_WoB_Pos", xb::Value::array({xb::Value(), xb::Value()}));
    std::vector<std::string> weekBehind;
    test::Boxes boxes([&](const gui::test::SeenBox&) {
        weekBehind.push_back(shownNow<reports::WOCHENBERICHT>("Tg1"));
        return QString();
    });
    reports::WOCHENBERICHT* week = reports::WochenBer("BERT");
    ASSERT_NE(week, nullptr);
    gui::test::processQtEvents();
    ASSERT_EQ(boxes.seen.size(), 1u);
    // 13 May is the Monday of the week that holds the clock's 15 May.
    EXPECT_EQ(boxes.seen[0].text.toStdString(), "Keine Buchungen in der Woche vom 13.05.24");
    EXPECT_EQ(weekBehind, std::vector<std::string>{"13.05.24"});
    week->close(xb::Value(), xb::Value(), week);
    gui::test::discard();
}

TEST_F(MonthWindow, OffScreenPlaceLandsOnScreenAndCloseStoresIt) {
    // A place far right of and below any screen, as a removed monitor could leave it.
    xb::setPublic("u_MoB_Pos", xb::Value::array({xb::Value(30000.0), xb::Value(-900.0)}));
    win = reports::MonatsBer("ANNA");
    ASSERT_NE(win, nullptr);
    // Read before closing, because the stored value is compared with it afterwards.
    const gui::Point p = win->currentPos();
    EXPECT_LT(p.x, 30000);
    EXPECT_GE(p.y, 0);
    reports::MoB_TA(win, gui::xbeK_ESC);
    gui::test::drain();
    // Escape has closed the window, so TearDown must not close it again.
    win = nullptr;
    xb::Value pos;
    ASSERT_TRUE(xb::getPublic("u_MoB_Pos", pos));
    EXPECT_EQ(int((*pos.arr())[0].num()), p.x);
    // Closing also gave back each table area the window had opened.
    EXPECT_EQ(dbe::workspace().usedAreas().size(), 0u);
}

}  // namespace
}  // namespace pyx
