// The booking dialog helpers: durations for the list column, the first-change
// flag, deleting a list's record (also while another process holds it), the
// date check's texts and the messages of table open results.
#include <sys/wait.h>
#include <unistd.h>

#include "bookings/bookhelpers.h"
#include "platform/gui/controls.h"
#include "platform/gui/handles.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "support/bookings_env.h"
#include "ui/stddlg.h"

namespace pyx {
namespace {

using test::ymd;

// Adds nothing to the base fixture. The one test on it that reads bookings opens the booking table
// itself with openZE.
class BookHelpers : public test::BookingsTest {};

TEST_F(BookHelpers, DurationsPaddedToTheWidth) {
    // At 14:05, today's booking from 13:00 without an end counts up to now and gives 1:05. The
    // same open booking on an earlier day has no "now" to count to and gives 0:00.
    clock.at(14, 5);
    const xb::Date today = clock.day, earlier = ymd(2024, 6, 10);
    // An end before the start runs past midnight: 22:00 to 06:00 is 2 + 6 hours, and 23:30 to
    // 00:15 is 45 minutes. 24:00 counts as the end of the day. A blank start, or one written
    // "8:00" without the leading zero, gives 0:00.
    struct Case {
        xb::Date day;
        const char *start, *end;
        // An empty value leaves the width at its default, which the expected strings show as 5
        // characters. Width 6 puts one more blank in front.
        xb::Value width;
        const char* want;
    } cases[] = {
        {earlier, "08:00", "12:30", {}, " 4:30"},
        {earlier, "22:00", "06:00", {}, " 8:00"},
        {earlier, "23:30", "00:15", {}, " 0:45"},
        {earlier, "08:00", "24:00", {}, "16:00"},
        {today, "13:00", "  :  ", {}, " 1:05"},
        {earlier, "13:00", "  :  ", {}, " 0:00"},
        {earlier, "  :  ", "12:00", {}, " 0:00"},
        {earlier, "08:00", "12:30", xb::Value(6), "  4:30"},
        {earlier, "23:30", "00:15", xb::Value(6), "  0:45"},
        {today, "13:00", "", xb::Value(6), "  1:05"},
        {earlier, "8:00", "12:30", {}, " 0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuDBer(c.day, c.start, c.end, c.width), c.want) << c.start << "-" << c.end;
}

TEST_F(BookHelpers, ListColumnExpressionOnRealBookings) {
    openZE();
    // Without the column's own empty test, the open booking from 13:00 would show 1:05 at this
    // time.
    clock.at(14, 5);
    book(7, ymd(2024, 6, 11), "22:00", "06:00");
    book(7, clock.day, "08:00", "12:30");
    book(7, clock.day, "13:00", "");
    // Compiled from text, so BuDBer and the field functions must be reachable by name with exactly
    // this argument order.
    const auto column =
        xb::compile("iif(empty(ZBuEZCodAn()),'',BuDBer(ZBuDatumAn(),ZBuAnfZAn(),ZBuEndZAn()))");
    std::vector<std::string> shown;
    dbe::DBSELECTAREA("ZE");
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) shown.push_back(xb::eval(column).str());
    // Index order 1 runs newest first; the open booking shows nothing.
    EXPECT_EQ(shown, (std::vector<std::string>{"", " 4:30", " 8:00"}));
}

TEST_F(BookHelpers, FirstChangeEnablesTheSaveButtonOnce) {
    VykXbpDialog dlg(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{300, 200});
    dlg.create();
    auto* ok = new gui::XbpPushButton(dlg.drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{80, 24});
    ok->create();
    ok->disable();
    // AeStatus gets just the dialog and finds the button to enable through this member.
    dlg.BtnOk = ok;
    // The flag belongs to the caller and is passed by reference. It goes from false to true at the
    // first change and is what AeStatus returns.
    bool flag = false;
    EXPECT_FALSE(AeStatus(&dlg, false, flag));
    EXPECT_FALSE(ok->isEnabled()) << "no change, nothing enabled";
    EXPECT_TRUE(AeStatus(&dlg, true, flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(ok->isEnabled());
    // Disabled by hand, so that a second enabling would be visible in the next checks.
    ok->disable();
    EXPECT_TRUE(AeStatus(&dlg, true, flag));
    EXPECT_FALSE(ok->isEnabled()) << "only the first change enables";
    EXPECT_TRUE(AeStatus(&dlg, false, flag)) << "the flag is never cleared";

    // By name, as the dialogs' code blocks call it, the flag by reference.
    ok->disable();
    // The third element is the flag. The call by name writes back into this vector, so the new
    // state is read from args[2] afterwards.
    std::vector<xb::Value> args{gui::windowValue(&dlg), xb::Value(true), xb::Value(false)};
    EXPECT_TRUE(xb::callFunction("AESTATUS", args).logical());
    EXPECT_TRUE(args[2].logical());
    EXPECT_TRUE(ok->isEnabled());
    dlg.destroy();
}

// Three bookings of one day, with the table in record order, so that "next" and "previous" in the
// tests mean the neighbours in recs.
class DeleteRecord : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        openZE();
        for (const char* s : {"08:00", "09:00", "10:00"}) recs.push_back(book(7, ymd(2024, 6, 12), s, "11:00"));
        dbe::DBSELECTAREA("ZE");
        // Order 0 is the plain record order. Under index order 1, newest first, the neighbours of
        // a deleted record would be different ones.
        dbe::ordSetFocus(0);
    }
    // Counts the records a walk through the table reaches, so a deleted one drops out of the
    // number. The walk moves the record pointer, which is therefore put back.
    int visible() {
        int n = 0;
        const int64_t at = dbe::RECNO();
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) ++n;
        dbe::DBGOTO(at);
        return n;
    }
    std::vector<int64_t> recs;
};

TEST_F(DeleteRecord, LastRecordDeletedListStandsOnThePreviousOne) {
    dbe::DBGOTO(recs[2]);
    // Button 0 is Yes. The same object answers both deletions of this test, so seen collects both
    // boxes and the later checks look at the last one.
    test::Boxes yes([](const gui::test::SeenBox& b) { return b.buttons.value(0); });
    EXPECT_TRUE(DS_LOESCHEN(nullptr));
    ASSERT_EQ(yes.seen.size(), 1u);
    EXPECT_EQ(yes.seen[0].title, test::qtext(llr("IC_LOESCHEN_TN")));
    EXPECT_EQ(yes.seen[0].text, test::qtext(llr("IC_DSLOESCHEN")));
    EXPECT_NE(yes.seen[0].defaultButton, yes.seen[0].buttons.value(0)) << "No is preselected";
    // Nothing follows recs[2], so the pointer steps back to recs[1].
    EXPECT_EQ(dbe::RECNO(), recs[1]);
    EXPECT_EQ(visible(), 2);

    // A middle record: the list moves on to the next one.
    dbe::DBGOTO(recs[0]);
    EXPECT_TRUE(DS_LOESCHEN(nullptr, xb::Value("Weg?"), xb::Value("Wirklich?"), xb::Value(true)));
    EXPECT_EQ(yes.seen.back().title, "Weg?");
    EXPECT_EQ(yes.seen.back().defaultButton, yes.seen.back().buttons.value(0)) << "Yes preselected on request";
    EXPECT_EQ(dbe::RECNO(), recs[1]);
}

TEST_F(DeleteRecord, NoDeletesNothing) {
    dbe::DBGOTO(recs[1]);
    test::Boxes no;  // the default button: No
    EXPECT_FALSE(DS_LOESCHEN(nullptr));
    EXPECT_EQ(dbe::RECNO(), recs[1]);
    EXPECT_EQ(visible(), 3);
    // A lock left behind after No would keep the other workstations from changing the record.
    EXPECT_TRUE(dbe::DBRLOCKLIST().arr()->empty()) << "nothing was locked";
}

// The holder is a real second process. One pipe tells the parent that the lock is in place, the
// other tells the child to end, so no step depends on timing.
TEST_F(DeleteRecord, RecordHeldByAnotherProcessAsksRetryOrCancel) {
    const std::string file = dbe::resolveFile(dir + "QVA2024.DBF");
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
        // The child gives up the work areas copied by the fork and opens the table itself, so the
        // lock belongs to its own opening of the file.
        dbe::DBCLOSEALL();
        dbe::DBUSEAREA(true, "", file, "HOLD", true, false);
        dbe::DBGOTO(recs[1]);
        const char ok = dbe::RLOCK() ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        // Blocks until the parent writes to the go pipe, holding the lock meanwhile. The child
        // then leaves with _exit, which skips the test framework's clean-up and reporting; those
        // are the parent's business.
        char c;
        (void)!read(go[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    // Waits for the child's answer. Going on earlier could delete the record before it is locked.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    dbe::DBSELECTAREA("ZE");
    dbe::DBGOTO(recs[1]);
    int lockBoxes = 0;
    // The delete question is told from the lock box by its text. The sequence is Yes, Retry,
    // Cancel, which makes two lock boxes.
    test::Boxes answers([&](const gui::test::SeenBox& b) {
        if (b.buttons.size() == 2 && b.text == test::qtext(llr("IC_DSLOESCHEN"))) return b.buttons.value(0);  // Yes
        ++lockBoxes;
        if (lockBoxes == 1) return b.buttons.value(0);  // Retry: still held
        return b.buttons.value(1);                      // Cancel
    });
    EXPECT_FALSE(DS_LOESCHEN(nullptr));
    ASSERT_EQ(lockBoxes, 2);
    const auto& box = answers.seen.back();
    EXPECT_EQ(box.title, test::qtext(llr("IC_RECLOCKERROR") + " 3"));
    EXPECT_EQ(box.text, test::qtext(llr("IC_DSNIGELOE")));
    EXPECT_EQ(dbe::RECNO(), recs[1]);
    EXPECT_FALSE(dbe::Deleted());

    // Released: a Retry now deletes.
    (void)!write(go[1], "x", 1);
    int status = 0;
    // The lock is gone at the latest when the child has ended, so its end is awaited before
    // deleting again. With the counter back at 0, a lock box would be answered with Retry.
    waitpid(kid, &status, 0);
    lockBoxes = 0;
    EXPECT_TRUE(DS_LOESCHEN(nullptr));
    EXPECT_EQ(visible(), 2);
}

// Codes 1 and 2 stay silent. Codes 0 and -1 to -4 have texts of their own, and a code without one,
// here -7, shows just the appended last argument.
TEST_F(BookHelpers, TableOpenResultMessages) {
    struct Case {
        double code;
        std::string want;  // empty: no box
    } cases[] = {
        {1, ""},
        {2, ""},
        {0, llr("IC_USEERROR") + " 7"},
        {-1, llr("IC_FILNFOUND") + " 7"},
        {-2, xb::T("Datenbanktabelle konnte nicht erzeugt werden") + " 7"},
        {-3, xb::T("Tabellenindexe konnten nicht erzeugt/geöffnet werden") + " 7"},
        {-4, xb::T("Jahresübertrag misslungen") + " 7"},
        {-7, " 7"},
    };
    for (const auto& c : cases) {
        // Created anew for each code, so seen starts empty and the count belongs to this case
        // alone.
        test::Boxes boxes;
        XX_ERRMSG(nullptr, c.code, "Tabelle", xb::Value(" 7"));
        if (c.want.empty()) {
            EXPECT_TRUE(boxes.seen.empty()) << c.code;
        } else {
            ASSERT_EQ(boxes.seen.size(), 1u) << c.code;
            EXPECT_EQ(boxes.seen[0].title, "Tabelle");
            EXPECT_EQ(boxes.seen[0].text, test::qtext(c.want)) << c.code;
            EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
        }
    }
}

TEST_F(BookHelpers, DateCheckUsesTheProgramTexts) {
    gui::XbpDialog dlg(gui::AppDesktop(), nullptr, gui::Point{50, 50}, gui::Size{300, 200});
    dlg.create();
    auto* sle = new gui::XbpSLE(dlg.drawingArea(), nullptr, gui::Point{10, 10}, gui::Size{100, 22});
    sle->create();
    // A second field, so that the focus has somewhere to go when it leaves the first.
    auto* next = new gui::XbpSLE(dlg.drawingArea(), nullptr, gui::Point{10, 50}, gui::Size{100, 22});
    next->create();
    // The check acts when the focus has left the field.
    auto leave = [&] {
        gui::SetAppFocus(next);
        // The focus change has to be processed by Qt before the check looks at it.
        gui::test::processQtEvents();
    };
    leave();
    // February 2024 has 29 days, so this date is well formed but does not exist.
    sle->setData(xb::Value("31.02.24"));
    test::Boxes boxes;
    EXPECT_FALSE(zDatum(sle, xb::Value(false)));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, test::qtext(llr("IC_ERROR")));
    // Compared by its beginning, as the message may go on after the fixed text.
    EXPECT_TRUE(boxes.seen[0].text.startsWith(test::qtext(llr("DATNOK")))) << boxes.seen[0].text.toStdString();
    sle->setData(xb::Value("12.06.24"));
    leave();
    EXPECT_TRUE(zDatum(sle, xb::Value(false)));
    // Still the one box from the wrong date: a valid date passes silently.
    EXPECT_EQ(boxes.seen.size(), 1u);
    sle->setData(xb::Value(""));
    leave();
    EXPECT_TRUE(zDatum(sle)) << "empty allowed by default";
    leave();
    // False as second argument forbids an empty field; left out, as above, it is allowed.
    EXPECT_FALSE(zDatum(sle, xb::Value(false)));
    dlg.destroy();
}

}  // namespace
}  // namespace pyx
