// The booking split on real tables: the parts list's row layout, the
// writer over a real time-booking file with booking-info texts, the rows it
// refuses, and a partial failure while another process holds the file.
#include <sys/wait.h>
#include <unistd.h>

#include "bookings/bookinfo.h"
#include "bookings/split.h"
#include "platform/xbase/rtl.h"
#include "support/bookings_env.h"
#include "tables/access.h"
#include "tables/prompt.h"

namespace pyx {
namespace {

using test::ymd;

// Builds rows for the tests that are about times, subject number, wage type and text. Duration
// "1:00" and percentage " 10" are the same in each row whatever its times, so 08:00 to 09:30
// carries "1:00" too; a test on these rows says nothing about those two columns. Number 1 gives
// "Projekt X", a number other than 1, such as 3, gives "Projekt Y".
std::vector<std::string> rowsOf(std::initializer_list<std::tuple<const char*, const char*, double, double, const char*>> r) {
    std::vector<std::string> rows;
    for (auto& [s, e, nr, lasb, info] : r)
        SPDETSATZ(rows, s, e, nr == 1 ? "Projekt X" : "Projekt Y", "1:00", " 10", nr, lasb, info);
    return rows;
}

// Fixes the column widths other code relies on when it cuts a row apart: start 5, end 5, subject
// 48, duration 5, percentage 3, subject number 8, wage type 4, together 78. The info text follows
// from offset 78 and is the only part of variable length.
TEST(SplitRows, EveryFieldRoundTripsInPlace) {
    std::vector<std::string> rows;
    SPDETSATZ(rows, "08:00", "     ", "Angebot", "", "  0", 12345678, 0, "");
    SPDETSATZ(rows, "09:30", "11:00", "Projekt Y", "1:30", " 17", 42, -3, "Zeile 1\r\nZeile 2\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 78u) << "no info text: the row ends after the wage type";
    // Offset 58 is 5 + 5 + 48. The duration "1:30" is right-aligned to five places and the
    // percentage takes three, which gives these eight characters.
    EXPECT_EQ(rows[1].substr(58, 8), " 1:30 17");
    // Offset 66 is 58 + 5 + 3: the number right-aligned in eight places, then the wage type in
    // four, sign included.
    EXPECT_EQ(rows[1].substr(66, 12), "      42  -3");

    std::string start, end, subject, duration, percent, nr, info;
    // A value neither row holds, so the check for -3 below proves that the reader wrote the
    // variable.
    double lasb = 99;
    // Rows are counted from 1 here, so 2 reads rows[1]. What comes back is not uniformly trimmed:
    // the duration loses its leading blank, while subject, percentage and number keep their
    // padding.
    LIESZBTARDS(rows, 2, &start, &end, &subject, &duration, &percent, &nr, &info, &lasb);
    EXPECT_EQ(start, "09:30");
    EXPECT_EQ(end, "11:00");
    EXPECT_EQ(subject, xb::padr("Projekt Y", 48));
    EXPECT_EQ(duration, "1:30");
    EXPECT_EQ(percent, " 17");
    EXPECT_EQ(nr, "      42");
    EXPECT_EQ(info, "Zeile 1\r\nZeile 2") << "line breaks inside kept, the trailing one removed";
    EXPECT_EQ(lasb, -3);

    // The variables still hold the values of row 2, so the empty duration and the empty text must
    // be written, not merely skipped. A null pointer leaves out a field the caller does not want.
    // The number 12345678 fills its eight places without a blank.
    LIESZBTARDS(rows, 1, &start, &end, nullptr, &duration, &percent, &nr, &info, &lasb);
    EXPECT_EQ(start, "08:00");
    EXPECT_EQ(end, "     ");
    EXPECT_EQ(duration, "");
    EXPECT_EQ(percent, "  0");
    EXPECT_EQ(nr, "12345678");
    EXPECT_EQ(info, "");
    EXPECT_EQ(lasb, 0);

    // Rebuilding from what was read gives the same text.
    std::vector<std::string> again;
    LIESZBTARDS(rows, 2, &start, &end, &subject, &duration, &percent, &nr, &info, &lasb);
    SPDETSATZ(again, start, end, subject, duration, percent, xb::val(nr), lasb, info);
    // The first build had a line break at the end of the text and the second had not, yet the rows
    // are equal: SPDETSATZ brings both to the same form.
    EXPECT_EQ(again[0], rows[1]);
}

// The booking runs from 08:00 to 12:00 in each case. Parts may touch (09:30 and 09:30) and may
// leave a gap, but each needs an end after its own start, may not begin before the part ahead of
// it has ended, and may not leave the booking on either side.
TEST(SplitRows, OnlyOrderedPartsInsideTheBookingAreValid) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"partition", rowsOf({{"08:00", "09:30", 1, 0, ""}, {"09:30", "11:00", 2, 0, ""}, {"11:00", "12:00", 1, 0, ""}}), true},
        {"gap", rowsOf({{"08:00", "09:00", 1, 0, ""}, {"10:00", "12:00", 2, 0, ""}}), true},
        {"untouched first row", rowsOf({{"08:00", "     ", 1, 0, ""}}), false},
        {"overlap", rowsOf({{"08:00", "10:00", 1, 0, ""}, {"09:30", "12:00", 2, 0, ""}}), false},
        {"end before start", rowsOf({{"08:00", "07:30", 1, 0, ""}}), false},
        {"zero length", rowsOf({{"08:00", "08:00", 1, 0, ""}}), false},
        {"past the end", rowsOf({{"08:00", "12:30", 1, 0, ""}}), false},
        {"before the start", rowsOf({{"07:00", "12:00", 1, 0, ""}}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(splitRowsValid(c.rows, "08:00", "12:00"), c.valid) << c.what;
}

// One employee, one booking and three subjects in real tables. The booking on 12 June 2024 is the
// only record of ZE when a test starts, so the parts appended by a split become records 2 and 3,
// and the tests address them by these numbers.
class SplitWrite : public test::BookingsTest {
protected:
    void SetUp() override {
        BookingsTest::SetUp();
        openUD();
        dbe::DBSELECTAREA("UD");
        dbe::DBGOTO(onUserRec("ANNA"));
        ASSERT_TRUE(dbe::RLOCK());
        // Two different rates, the first dated 1 June 2024. As the booking lies after that date,
        // the tests expect 38.5 for appended parts; 30.0 would show that the wrong rate was
        // chosen.
        dbe::fieldPut("MK1", xb::Value(38.5));
        dbe::fieldPut("MK2", xb::Value(30.0));
        dbe::fieldPut("MK1ABD", xb::Value(ymd(2024, 6, 1)));
        DBCU();
        openBZ({{1, "Projekt X"}, {2, "Projekt Y"}, {3, "Pause"}});
        dbe::DBSELECTAREA("BZ");
        dbe::DBGOTOP();
        // Two skips from the top lead to the third subject, the pause, which gets wage type -3.
        // The rows of the deletion test carry the same number and wage type.
        dbe::DBSKIP(2);
        ASSERT_TRUE(dbe::RLOCK());
        dbe::fieldPut("LASB", xb::Value(-3));
        DBCU();
        openZE();
        rec = book(7, day, "08:00", "12:00", 1);
        dbe::DBGOTO(rec);
        ASSERT_TRUE(dbe::RLOCK());
        // Recognizable contents for C and D: the split has to leave both in the rewritten record.
        // The rate 55 differs from 38.5, so a kept rate and a newly determined one cannot be
        // mistaken for each other.
        dbe::fieldPut("C", xb::Value("MC!"));
        dbe::fieldPut("D", xb::Value(CODSSATZ(55)));
        DBCU();
    }
    // Goes to the employee and gives the record number in UD. SetUp uses it to write the rates,
    // the lock test to lock exactly this record from outside. UD must be open already, as the area
    // found is used without a check.
    int64_t onUserRec(const std::string& id) {
        onUser(id);
        return dbe::workspace().findAlias("UD")->recNo();
    }
    struct Stored {
        std::string start, end, c, d, info;
        double subject;
        bool deleted;
    };
    // Every booking of the file in record order, deleted ones too.
    std::vector<Stored> stored() {
        // Restores the selected area and the deleted setting, but not the record pointer of ZE,
        // which stays on the last record. A test that reads fields directly afterwards has to go
        // to its record first.
        std::vector<Stored> out;
        dbe::WorkArea* a = dbe::workspace().findAlias("ZE");
        const int prev = dbe::SELECT();
        dbe::DBSELECTAREA("ZE");
        // With the setting off, deleted records stay visible; the call hands back the former
        // setting, which is put back after the loop.
        const bool del = dbe::SETDELETED(false);
        for (int64_t r = 1; r <= dbe::LASTREC(); ++r) {
            dbe::DBGOTO(r);
            out.push_back({ZBuAnfZAn(), ZBuEndZAn(), a->get("C").str(), a->get("D").str(), ZBUBICOD(), ZBUBEZNR(),
                           dbe::Deleted()});
        }
        dbe::SETDELETED(del);
        dbe::DBSELECTAREA(prev);
        return out;
    }
    // The split works on the current record of ZE, so the pointer is set anew before each save,
    // whatever a test or stored() did to it. The return value and out.ok must agree in success and
    // failure alike.
    SplitOutcome save(const std::vector<std::string>& rows, int& bi) {
        onUser("ANNA");
        dbe::DBSELECTAREA("ZE");
        dbe::DBGOTO(rec);
        SplitOutcome out;
        EXPECT_EQ(ZBTSave(rows, xb::Value("UD"), xb::Value("ZE"), bi, nullptr, &out), out.ok);
        return out;
    }
    // Reads through a table object of its own, so it sees what was really stored and not what the
    // save still held. It finds only texts of Anna on the fixture's day.
    std::string infoText(const std::string& code) {
        oTbl_BI t;
        t.use("ANNA", day);
        return xb::rtrim(t.read(code).str());
    }

    xb::Date day = ymd(2024, 6, 12);
    int64_t rec = 0;
};

// The first row overwrites record 1, the other two are appended as records 2 and 3. Start and end
// of neighbours meet: 09:30 ends the first and begins the second, 11:00 ends the second and begins
// the third.
TEST_F(SplitWrite, ThreePartsRewriteTheBookingAndAppendTwoAtTheStandardRate) {
    int bi = 0;
    const SplitOutcome out = save(rowsOf({{"08:00", "09:30", 1, 0, "Angebot"},
                                           {"09:30", "11:00", 2, 0, ""},
                                           {"11:00", "12:00", 1, 0, "Nacharbeit"}}),
                                   bi);
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.notStored.empty());
    EXPECT_EQ(bi, 0) << "the info table opened by the save is closed again outside the list";
    const auto s = stored();
    ASSERT_EQ(s.size(), 3u);
    dbe::DBSELECTAREA("ZE");
    dbe::DBGOTO(rec);
    // Seven characters for employee and date, then two for the start. The code ";?" found as the
    // end in B of this record appears again as the start in A of the next one, since both are
    // 09:30.
    EXPECT_EQ(dbe::fieldGet("A").str(), UCod(7) + DCOD(day) + ":!");
    EXPECT_EQ(dbe::fieldGet("B").str().substr(4, 2), ";?");
    EXPECT_EQ(s[0].subject, 1);
    EXPECT_EQ(s[0].c, "MC!") << "C stays";
    EXPECT_EQ(s[0].d, CODSSATZ(55)) << "the booking keeps its own rate";
    EXPECT_EQ(s[0].info, CODBINR(1)) << "a booking without a text gets a new number";
    EXPECT_EQ(infoText(s[0].info), "Angebot");
    dbe::DBGOTO(2);
    EXPECT_EQ(dbe::fieldGet("A").str(), UCod(7) + DCOD(day) + ";?");
    // Four characters for the subject, two for the end and three for the info number, which stay
    // blank because this part has no text.
    EXPECT_EQ(dbe::fieldGet("B").str(), CODBEZNR(2) + "=!" + "   ");
    EXPECT_EQ(s[1].d, CODSSATZ(38.5)) << "STDSATZ of the date";
    dbe::DBGOTO(3);
    EXPECT_EQ(dbe::fieldGet("A").str().substr(7), "=!");
    EXPECT_EQ(ZBuEndZAn(), "12:00");
    EXPECT_EQ(s[2].subject, 1);
    // The third part has the same subject as the booking, and still does not inherit its rate of
    // 55.
    EXPECT_EQ(s[2].d, CODSSATZ(38.5)) << "STDSATZ of the date, not the booking's own rate";
    EXPECT_EQ(infoText(s[2].info), "Nacharbeit");
    EXPECT_NE(s[2].info, s[0].info);
    EXPECT_TRUE(dbe::DBRLOCKLIST().arr()->empty()) << "locks released";
}

TEST_F(SplitWrite, FirstRowTextGoesUnderTheBookingsOwnNumber) {
    // The booking already has text number 1.
    onUser("ANNA");
    dbe::DBSELECTAREA("ZE");
    dbe::DBGOTO(rec);
    // The same counter goes through BI_SAVE and then through the split.
    int bi = 0;
    ASSERT_TRUE(BI_SAVE("alt", xb::Value("UD"), xb::Value("ZE"), bi));
    dbe::DBGOTO(rec);
    ASSERT_EQ(ZBUBICOD(), CODBINR(1));
    const SplitOutcome out = save(rowsOf({{"08:00", "10:00", 1, 0, "neu"}, {"10:00", "12:00", 2, 0, ""}}), bi);
    EXPECT_TRUE(out.ok);
    const auto s = stored();
    EXPECT_EQ(s[0].info, CODBINR(1));
    EXPECT_EQ(infoText(CODBINR(1)), "neu");
}

// The row in the middle takes no record, so 10:00 to 12:00 lands in record 2, not 3. The first
// part cannot be skipped like that, because its record exists already: it is rewritten and then
// marked deleted.
TEST_F(SplitWrite, WageTypeMinusThreeDeletesTheFirstAndSkipsOthers) {
    int bi = 0;
    SplitOutcome out = save(rowsOf({{"08:00", "09:00", 3, -3, ""}, {"09:00", "10:00", 3, -3, ""},
                                     {"10:00", "12:00", 2, 0, ""}}),
                             bi);
    EXPECT_TRUE(out.ok);
    const auto s = stored();
    ASSERT_EQ(s.size(), 2u) << "the middle row is not stored at all";
    EXPECT_TRUE(s[0].deleted);
    EXPECT_EQ(s[0].end, "09:00") << "rewritten, then deleted";
    EXPECT_FALSE(s[1].deleted);
    EXPECT_EQ(s[1].start, "10:00");
    EXPECT_EQ(s[1].subject, 2);
}

// An empty end, an overlap and an end past the booking. The three saves run against the same
// record, so the single check after the loop covers them all: a write by one of them would show
// there.
TEST_F(SplitWrite, RowsThatDoNotFitAreRefusedWithNothingWritten) {
    int bi = 0;
    for (const auto& rows : {rowsOf({{"08:00", "     ", 1, 0, ""}}),
                             rowsOf({{"08:00", "10:00", 1, 0, ""}, {"09:00", "12:00", 2, 0, ""}}),
                             rowsOf({{"08:00", "10:00", 1, 0, ""}, {"10:00", "12:30", 2, 0, ""}})}) {
        const SplitOutcome out = save(rows, bi);
        EXPECT_FALSE(out.ok);
        EXPECT_FALSE(out.written);
    }
    const auto s = stored();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].start, "08:00");
    EXPECT_EQ(s[0].end, "12:00");
}

// Another process holds the place of the third part's record (it appends
// itself): the last append is refused (the retry question answered No); the
// parts before it are committed once and the row not stored is named.
// Another workstation books for Anna at this moment and holds her booking
// lock: the split writes nothing, and says so.
TEST_F(SplitWrite, NothingIsWrittenWhileAnotherWorkstationHoldsTheEmployeesBookingLock) {
    // The booking lock is a lock on the employee's record in UD, not on the booking in ZE, hence
    // this record number and the file name of UD.
    const int64_t anna = onUserRec("ANNA");
    test::LockHolder other(dbe::workspace().findAlias("UD")->fileName(), anna, false);
    ASSERT_TRUE(other.ok());
    // Must exist before the save, to receive the one message the refusal brings up.
    test::Boxes answers;
    int bi = 0;
    const SplitOutcome out = save(rowsOf({{"08:00", "09:30", 1, 0, ""}, {"09:30", "12:00", 2, 0, ""}}), bi);
    other.release();
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.written);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, test::qtext(llr("IC_DATNIGESP")));
    const auto s = stored();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].start + "-" + s[0].end, "08:00-12:00");
}

TEST_F(SplitWrite, LastAppendRefusedWhileAnotherProcessHoldsItsRecord) {
    const std::string file = dbe::workspace().findAlias("ZE")->fileName();
    // Two pipes keep the processes in step: through ready the child reports whether it has the
    // lock, through go the parent lets it end. The lock is thus held from before the save until
    // after it.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
        // Stays '0' when opening or locking throws, so the parent gets an answer in any case and
        // does not wait in vain.
        char ok = '0';
        try {
            // The child drops the areas taken over from the parent and opens the file itself, so
            // that the lock is its own.
            dbe::DBCLOSEALL();
            dbe::DBUSEAREA(true, "", file, "HOLD", true, false);
            // Record 3 does not exist yet. The file has one record, the second part becomes record
            // 2, and the third append would need number 3.
            ok = dbe::DBRLOCK(3) ? '1' : '0';
        } catch (...) {
        }
        (void)!write(ready[1], &ok, 1);
        // Waits here until the parent writes. It then leaves through _exit, otherwise the child
        // would go on as a second run of the tests.
        char c;
        (void)!read(go[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    int questions = 0;
    // Counts only the question about the refused append. The answer is No to yes/no boxes and OK
    // to others, so the save cannot retry for ever.
    setConfirmBox([&](const std::string&, const std::string& title, int buttons, int) {
        if (buttons == XBPMB_YESNO && title == "Datenzugriff nicht gelungen! (A)") ++questions;
        return buttons == XBPMB_YESNO ? XBPMB_RET_NO : XBPMB_RET_OK;
    });
    test::Boxes answers;
    int bi = 0;
    const SplitOutcome out = save(rowsOf({{"08:00", "09:30", 1, 0, ""}, {"09:30", "11:00", 2, 0, ""},
                                           {"11:00", "12:00", 1, 0, ""}}),
                                   bi);
    (void)!write(go[1], "x", 1);
    int status = 0;
    waitpid(kid, &status, 0);
    EXPECT_FALSE(out.ok) << "a failed row is never reported as success";
    // ok and written are independent: two parts are in the file although the save as a whole
    // failed. Only after a refusal before the first write are both false.
    EXPECT_TRUE(out.written);
    // Row numbers count from 1, so 3 is the last part.
    EXPECT_EQ(out.notStored, std::vector<int>{3});
    // The hook refers to the local counter and must be gone before the test ends.
    setConfirmBox({});
    EXPECT_EQ(questions, 1);
    const auto s = stored();
    // The refused append leaves no empty third record behind.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].end, "09:30") << "the first part committed";
    EXPECT_EQ(s[1].start, "09:30");
    EXPECT_EQ(s[1].end, "11:00");
    EXPECT_TRUE(dbe::DBRLOCKLIST().arr()->empty());
}

}  // namespace
}  // namespace pyx
