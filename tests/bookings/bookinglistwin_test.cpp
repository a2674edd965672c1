// The time-booking list on real tables: the scope's top and bottom, the date
// search, the first booking offered, deleting, stepping over employees, and
// the window itself offscreen (columns, widths, closing).
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <set>

#include "bookings/bookingform.h"
#include "bookings/bookinglist.h"
#include "dialogs/browsecols.h"
#include "dialogs/confirm.h"
#include "platform/xbase/rtl.h"
#include "support/bookinglist_env.h"
#include "support/browse_rows.h"
#include "support/program_events.h"
#include "support/textfit.h"
#include "ui/datesle.h"
#include "ui/toolbar.h"
#include "ui/vykbrowse.h"

namespace pyx {
namespace {

using test::qtext;
using test::ymd;

class ZBuList : public test::ZeitBuTest {
protected:
    void SetUp() override {
        ZeitBuTest::SetUp();
        setTonePlayer([](int, int) {});
        openTables();
        // Employee 1: three days; employee 2 (a higher code) one booking.
        e1Early = book(1, ymd(2025, 3, 10), "08:00", "09:00");
        e1Day10 = book(1, ymd(2025, 3, 10), "10:00", "11:00", 12345678, std::string(CODBINR(1)));
        e1Mid = book(1, ymd(2025, 3, 12), "08:00", "09:00");
        e1Late = book(1, ymd(2025, 3, 14), "09:00", "10:00");
        book(2, ymd(2025, 3, 11), "08:00", "09:00");
        int bi = 0;
        ASSERT_GT(BI_USE(true, {.cBase = "EMP12025", .lCreate = true, .nArea = &bi}), 0);
        dbe::DBSELECTAREA(bi);
        dbe::DBAPPEND();
        dbe::fieldPut("NR", xb::Value(CODBINR(1)));
        dbe::fieldPut("INFO", xb::Value("Notiz"));
        dbe::DBCOMMIT();
        BI_USE(false, {.nArea = bi});
        dbe::DBSELECTAREA("ZE");
    }
    void TearDown() override {
        if (BookingListWindow* w = shownBookingList()) {
            gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
            gui::test::drain();
        }
        setSicherHook({});
        setTonePlayer({});
        ZeitBuTest::TearDown();
    }
    // The list's view of an employee in the ZE area.
    void scopeOn(const std::string& code) {
        dbe::DBSELECTAREA("ZE");
        dbe::ordSetFocus(1);
        dbe::DBSETSCOPE(dbe::SCOPE_BOTH, xb::Value(code));
    }
    // Opens the window as the menu does, the tables open under their own
    // aliases as the program holds them.
    BookingListWindow* openWindow(const std::string& id) {
        BookingListWindow* w = ZeitBu(id);
        gui::test::drain();
        return w;
    }
    std::set<std::string> filesOfDir() const {
        std::set<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(dir)) r.insert(e.path().filename().string());
        return r;
    }
    int64_t recOf(BookingListWindow* w) { return dbe::workspace().area(w->ZE_).recNo(); }
    int64_t e1Early = 0, e1Day10 = 0, e1Mid = 0, e1Late = 0;
};

TEST_F(ZBuList, TopAndBottomStayWithinTheEmployee) {
    scopeOn(UCod(1));
    ZBu_goTop(UCod(1));
    EXPECT_EQ(dbe::RECNO(), e1Late) << "the latest first";
    ZBu_goBot(UCod(1));
    EXPECT_EQ(dbe::RECNO(), e1Early) << "the earliest last";
    scopeOn(UCod(2));
    ZBu_goBot(UCod(2));
    EXPECT_EQ(ZBuUsrCodAn(), UCod(2));
    // An employee without bookings: the end of the file.
    scopeOn(UCod(7));
    ZBu_goBot(UCod(7));
    EXPECT_TRUE(dbe::Eof());
    EXPECT_EQ(dbe::RECNO(), dbe::LASTREC() + 1);
}

TEST_F(ZBuList, DateSearchLandsOnTheLatestBookingOfTheDayOrTheNearestEarlierOne) {
    scopeOn(UCod(1));
    const struct {
        xb::Date day;
        int64_t want;
        const char* what;
    } cases[] = {
        {ymd(2025, 3, 20), e1Late, "after the latest: the first row"},
        {ymd(2025, 3, 1), e1Early, "before the earliest: the last row"},
        {ymd(2025, 3, 13), e1Mid, "between two days: the earlier day"},
        {ymd(2025, 3, 10), e1Day10, "a booking day: its latest booking"},
    };
    for (const auto& c : cases) {
        ZBuSuche(UCod(1), c.day, nullptr, area("ZE"));
        EXPECT_EQ(dbe::RECNO(), c.want) << c.what;
    }
}

TEST_F(ZBuList, FirstBookingOfferedIsTodayInTheRunningPeriodAndTheLastDayOtherwise) {
    scopeOn(UCod(7));
    setSicherHook([](const std::vector<gui::XbpPushButton*>& bs) { bs[0]->activate({}, {}, bs[0]); });
    int BI_ = 0;
    dbe::workspace().area(area("UD")).ordSetFocus(2);
    const auto filesBefore = filesOfDir();
    EXPECT_EQ(ZBuPos(nullptr, UCod(7), "t", area("UD"), area("BZ"), BI_), 2);
    EXPECT_EQ(dbe::fieldGet("A").str(), UCod(7) + DCOD(ymd(2025, 3, 20)) + "  ");
    EXPECT_EQ(BI_, 0) << "an employee without texts has no info table";
    EXPECT_EQ(filesOfDir(), filesBefore) << "looking at an employee makes no file";
    AktPeri = false;
    scopeOn(UCod(8));
    EXPECT_EQ(ZBuPos(nullptr, UCod(8), "t", area("UD"), area("BZ"), BI_), 2);
    EXPECT_EQ(dbe::fieldGet("A").str(), UCod(8) + DCOD(ymd(2025, 12, 31)) + "  ");
    // Cancel and End.
    for (auto [button, want] : {std::pair{1, 0}, std::pair{2, -1}}) {
        setSicherHook([b = button](const std::vector<gui::XbpPushButton*>& bs) { bs[b]->activate({}, {}, bs[b]); });
        scopeOn(UCod(9));
        EXPECT_EQ(ZBuPos(nullptr, UCod(9), "t", area("UD"), area("BZ"), BI_), want);
    }
}

TEST_F(ZBuList, WindowShowsEightColumnsWithTheRateAndSevenWithout) {
    BookingListWindow* w = openWindow("EMP1");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->oBrowse->colCount(), 8);
    EXPECT_EQ(BroGetColWidth(w->oBrowse).size(), 8u);
    EXPECT_GE(BroGetColWidth(w->oBrowse)[7], 60) << "a saved list of seven gets at least 60 for the rate";
    {
        auto* t = qobject_cast<QTableWidget*>(w->oBrowse->widget());
        ASSERT_NE(t, nullptr);
        t->grab().save(QString::fromUtf8(PYX_BINARY_DIR) + "/zeitbu_list.png");
        EXPECT_EQ(test::cutHeadings(t), std::vector<std::string>{}) << "every heading, the rate's among them, stands whole";
        EXPECT_EQ(test::cutCells(t), std::vector<std::string>{}) << "every cell, the subject's among them, stands whole";
        // A subject column narrowed by the user to just its longest name
        // still shows the name whole: the field's blanks behind it take no room.
        const int name = QFontMetrics(t->font()).horizontalAdvance("PROJEKT A");
        t->setColumnWidth(4, name + 16);
        EXPECT_EQ(test::cutCells(t), std::vector<std::string>{}) << "the subject stands whole in a column just wide enough";
    }
    EXPECT_EQ(w->oBrowse->cellText(1, 2), xb::dtoc(ymd(2025, 3, 14)));
    EXPECT_EQ(w->oBrowse->cellText(1, 3), "09:00");
    EXPECT_EQ(xb::alltrim(w->oBrowse->cellText(1, 6)), "1:00");
    EXPECT_EQ(w->oUsr->caption.str(), "Eva Meier, 4711");
    ASSERT_NE(w->oDatSle, nullptr);
    EXPECT_EQ(w->oDatSle->toolTipText, llr("DATUMSUCH") + " " + llr("IC_STRF"));
    EXPECT_EQ(w->oBrowse->cellText(3, 7), "Notiz") << "the info column reads the employee's info table";
    EXPECT_EQ(w->oBrowse->cellText(3, 5).substr(0, 9), "PROJEKT A");
    EXPECT_EQ(xb::alltrim(w->oBrowse->cellText(1, 8)), "0,00");
    EXPECT_EQ(w->cUKz, UCod(1));
    gui::PostAppEvent(gui::xbeP_Close, {}, {}, w);
    gui::test::drain();
    EXPECT_EQ(shownBookingList(), nullptr);
    xb::Value widths;
    xb::getPublic("u_ZBu_SpBr", widths);
    EXPECT_EQ(widths.arr()->size(), 8u) << "closing stores the widths";

    setRights({{6, '3'}, {11, '3'}, {41, '3'}, {42, '3'}});
    w = openWindow("EMP1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->oBrowse->colCount(), 7);
    EXPECT_EQ(BroGetColWidth(w->oBrowse).size(), 7u) << "a saved list of eight loses its eighth";
}

// Seeing bookings (right 6 at level 1) lists them; New, Plus, Split and
// Delete stay off, and their keys do nothing.
TEST_F(ZBuList, ViewOnlyRightLeavesTheChangingButtonsOff) {
    setRights({{6, '1'}, {11, '3'}, {41, '3'}});
    BookingListWindow* w = openWindow("EMP1");
    ASSERT_NE(w, nullptr);
    auto on = [w](int id) {
        const int n = w->oSymbLei->exist(id);
        const ToolbarButtonRecord* r = n > 0 ? VYKsymbolleiste::recordOf(w->oSymbLei->Symbol[size_t(n - 1)]) : nullptr;
        return r && r->enabled;
    };
    for (int id : {ZBU_NEU, ZBU_PLUS, ZBU_TEILEN, ZBU_STDSATZ, ZBU_LOESCHEN}) EXPECT_FALSE(on(id)) << id;
    for (int id : {ZBU_PREVMA, ZBU_ANDMA, ZBU_NEXTMA, ZBU_ERSTE, ZBU_LETZTE}) EXPECT_TRUE(on(id)) << id;
    const int64_t before = dbe::workspace().area(w->ZE_).lastRec();
    ZBU_Brw_TA(w, w->oBrowse, gui::xbeK_DEL);
    ZBu_TA(w, gui::xbeK_CTRL_N);
    gui::test::drain();
    EXPECT_EQ(shownSingleBookingDialog(), nullptr);
    EXPECT_EQ(dbe::workspace().area(w->ZE_).lastRec(), before);

    // What the user sees: a refused button does not look like one he may
    // press; enabled, the same button shows otherwise.
    auto look = [w](int id) {
        const int n = w->oSymbLei->exist(id);
        return n > 0 ? w->oSymbLei->Symbol[size_t(n - 1)]->widget()->grab().toImage() : QImage();
    };
    for (int id : {ZBU_NEU, ZBU_PLUS, ZBU_TEILEN, ZBU_STDSATZ, ZBU_LOESCHEN}) {
        const QImage refused = look(id);
        ASSERT_FALSE(refused.isNull()) << id;
        w->oSymbLei->enable(id);
        EXPECT_NE(look(id), refused) << id;
    }
}

// The line over the list names the employee with what his record has: no
// stray blank or ", 0" without a first name or personnel number.
TEST_F(ZBuList, TheEmployeeLineShowsOnlyWhatTheRecordHas) {
    setField("UD", emp1, "VORNAME", xb::Value(std::string()));
    setField("UD", emp1, "DNNR", xb::Value(0));
    BookingListWindow* w = openWindow("EMP1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->oUsr->caption.str(), "Meier");
}

TEST_F(ZBuList, WithoutRight41TheOwnBookingsAreListed) {
    setRights({{6, '3'}, {11, '3'}});
    book(7, ymd(2025, 3, 18), "08:00", "09:00");
    BookingListWindow* w = openWindow("EMP1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cUKz, UCod(7));
}

// The date search through Ctrl+F and the date field keeps the rows in view:
// where the window has room for every booking the one found gets the cursor
// where it stands; in a window of four rows a booking below them comes in at
// the bottom edge and one above them at the top edge.
TEST_F(ZBuList, TheDateFoundKeepsTheRowsAboveItInView) {
    for (int day = 3; day <= 9; ++day) book(1, ymd(2025, 3, day), "08:00", "09:00");
    BookingListWindow* w = openWindow("EMP1");
    ASSERT_NE(w, nullptr);
    gui::XbpBrowse* b = w->oBrowse;
    test::roomForRows(w, b, 11);
    ASSERT_GE(b->rowCount(), 11) << "the window has room for every booking";
    auto search = [&](xb::Date day) {
        gui::SetAppFocus(b);
        gui::test::drain();
        QTest::keyClick(b->widget(), Qt::Key_F, Qt::ControlModifier);
        // The program's loop hands Ctrl+F from the list to the window.
        test::serveProgramEvents(2000, [&] { return gui::SetAppFocus() == w->oDatSle; });
        ASSERT_EQ(gui::SetAppFocus(), w->oDatSle) << "Ctrl+F goes to the date field";
        QTest::keyClick(w->oDatSle->widget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->oDatSle->widget(), QString::fromStdString(xb::dtoc(day)));
        QTest::keyClick(w->oDatSle->widget(), Qt::Key_Tab);
        gui::test::drain();
        ASSERT_EQ(gui::SetAppFocus(), b) << "the date taken, the focus is back on the list";
    };
    const std::string latest = xb::dtoc(ymd(2025, 3, 14));
    search(ymd(2025, 3, 7));
    EXPECT_EQ(b->cellText(b->rowPos(), 2), xb::dtoc(ymd(2025, 3, 7)));
    EXPECT_EQ(b->rowPos(), 7) << "the booking found stays in its place";
    EXPECT_EQ(b->shownRows(), 11);
    EXPECT_EQ(b->cellText(1, 2), latest) << "the rows above it stay in view";

    test::onlyRows(w, b, 4);
    ASSERT_EQ(b->rowCount(), 4);
    search(ymd(2025, 3, 3));
    EXPECT_EQ(b->cellText(b->rowPos(), 2), xb::dtoc(ymd(2025, 3, 3)));
    EXPECT_EQ(b->rowPos(), 4) << "the earliest booking comes in at the bottom edge";
    EXPECT_EQ(b->cellText(1, 2), xb::dtoc(ymd(2025, 3, 6)));
    search(ymd(2025, 3, 4));
    EXPECT_EQ(b->rowPos(), 3) << "a booking among the rows shown: the rows stay";
    EXPECT_EQ(b->cellText(1, 2), xb::dtoc(ymd(2025, 3, 6)));
    search(ymd(2025, 3, 13));
    EXPECT_EQ(recOf(w), e1Mid);
    EXPECT_EQ(b->rowPos(), 1) << "a booking above the rows shown comes in at the top edge";
    EXPECT_EQ(b->cellText(2, 2), xb::dtoc(ymd(2025, 3, 10)));
}

TEST_F(ZBuList, DeletingMovesToTheNextOlderOrNewerAndTheOnlyOneClosesTheWindow) {
    BookingListWindow* w = openWindow("EMP1");
    ASSERT_NE(w, nullptr);
    test::Boxes yes;
    // The earliest (last row): the cursor goes to the next newer one.
    w->oBrowse->goBottom();
    w->oBrowse->forceStable();
    ASSERT_EQ(recOf(w), e1Early);
    dbe::DBSELECTAREA(w->ZE_);
    ZBuLoe(w, w->oBrowse, w->UD_);
    EXPECT_EQ(recOf(w), e1Day10);
    // A middle one: the next older.
    w->oBrowse->goTop();
    w->oBrowse->forceStable();
    dbe::DBSELECTAREA(w->ZE_);
    ZBuLoe(w, w->oBrowse, w->UD_);
    EXPECT_EQ(recOf(w), e1Mid);
    ZBuLoe(w, w->oBrowse, w->UD_);
    EXPECT_EQ(recOf(w), e1Day10);
    ZBuLoe(w, w->oBrowse, w->UD_);
    gui::test::drain();
    EXPECT_EQ(shownBookingList(), nullptr) << "the only booking deleted closes the list";
    EXPECT_EQ(yes.seen.size(), 4u);
    // The info text of a deleted booking stays.
    int bi = 0;
    ASSERT_GT(BI_USE(true, {.cBase = "EMP12025", .lCreate = false, .nArea = &bi}), 0);
    dbe::DBSELECTAREA(bi);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value(CODBINR(1))));
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("INFO").str()), "Notiz");
}

TEST_F(ZBuList, NextOnTheLastEmployeeSaysNoFurtherEmployee) {
    BookingListWindow* w = openWindow("EMP1");
    ASSERT_NE(w, nullptr);
    // Order 4 is by name: Berg (ANNA), Meier (EMP1), Zander (EMP2).
    test::Boxes boxes;
    setSicherHook([](const std::vector<gui::XbpPushButton*>& bs) { bs[1]->activate({}, {}, bs[1]); });
    ZBuUsrSkip(*w, 1);
    EXPECT_EQ(w->cUKz, UCod(2)) << "Zander has a booking";
    ZBuUsrSkip(*w, 1);
    EXPECT_EQ(w->cUKz, UCod(2)) << "the list stays";
    ASSERT_FALSE(boxes.seen.empty());
    EXPECT_EQ(boxes.seen.back().text, qtext(llr("USSDKEIDAT")));
    xb::Value id;
    xb::getPublic("u_ID", id);
    EXPECT_EQ(id.str(), "EMP2");
}

}  // namespace
}  // namespace pyx
