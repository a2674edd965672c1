// Checking and saving one time booking on a real ZE of 2025: the bytes of
// the packed fields, the future and period checks, the subject check at save time, and what a
// refusal leaves stored (nothing).
#include <QMessageBox>

#include "bookings/bookingsave.h"
#include "platform/xbase/rtl.h"
#include "support/bookinglist_env.h"
#include "tables/catalogue.h"

namespace pyx {
namespace {

using test::qtext;
using test::ymd;

// Runs the save without a window or browser. What the save would get from the list, such as the
// scope on the employee, the current record and the user's row, is set up by save() before each
// call.
class ZBuSave : public test::ZeitBuTest {
protected:
    void SetUp() override {
        ZeitBuTest::SetUp();
        openTables();
        cUKz = UCod(1);
    }
    // The list's view of employee 1: order 1, scoped to his code.
    void scopeOn(const std::string& code) {
        dbe::DBSELECTAREA("ZE");
        dbe::ordSetFocus(1);
        // The same code as lower and upper bound limits ZE to the bookings of that one employee.
        dbe::DBSETSCOPE(dbe::SCOPE_BOTH, xb::Value(code));
        dbe::DBSEEK(xb::Value(code));
    }
    // For a change, onRec names the booking to overwrite. It must be set after scopeOn, whose seek
    // moves the record pointer; 0 leaves the pointer where the seek put it.
    bool save(bool neu, const BookingWorkingRecord& d, int64_t onRec = 0) {
        scopeOn(cUKz);
        if (onRec) dbe::DBGOTO(onRec);
        dbe::WorkArea& ud = dbe::workspace().area(area("UD"));
        ud.goTo(emp1);
        // BI_ is a member so that the info table's area, set by the save, is still known to the
        // test afterwards.
        return ZBu1gSave(nullptr, nullptr, neu, cUKz, d, xb::Value(area("UD")), xb::Value(area("BZ")), BI_);
    }
    // The subject comes before the times here, so the short calls read as day, subject, start, end
    // and optional info.
    static BookingWorkingRecord data(xb::Date day, std::string subject, std::string s, std::string e,
                                     std::string info = {}) {
        BookingWorkingRecord d;
        d.datum = day;
        d.betreff = std::move(subject);
        d.von = std::move(s);
        d.bis = std::move(e);
        d.info = std::move(info);
        return d;
    }
    std::string cUKz;
    int BI_ = 0;
};

// Spells out packed bytes by number where they include control codes that a literal would not
// show.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += char(c);
    return s;
}

// The expected fields are literal bytes, not results of the packing functions, so a change in
// those functions fails here as well. The subject is typed in lower case and still found.
TEST_F(ZBuSave, NewBookingPacksItsFieldsByteExactAndStoresItsInfoText) {
    test::Boxes boxes;
    ASSERT_TRUE(save(true, data(ymd(2025, 3, 14), "projekt a", "08:00", "12:30", "Kickoff")));
    EXPECT_TRUE(boxes.seen.empty());
    ASSERT_EQ(liveBookings(), 1);
    const int64_t rec = dbe::LASTREC();
    EXPECT_EQ(zeField(rec, "A"), "00135NT:!");
    // The first six bytes hold subject and end, the last three the number of the info text.
    EXPECT_EQ(zeField(rec, "B"), "(>Tj>?" + bytes({28, 28, 29}));
    EXPECT_EQ(zeField(rec, "C"), "   ");
    EXPECT_EQ(zeField(rec, "D"), bytes({28, 28, 73, 78}));
    // The info table opened by the save is handed back, on the new text.
    ASSERT_GT(BI_, 0);
    dbe::WorkArea& bi = dbe::workspace().area(BI_);
    // The same three bytes that end field B are the key of the info row, which links the booking
    // to its text.
    EXPECT_EQ(bi.get("NR").str(), bytes({28, 28, 29}));
    EXPECT_EQ(xb::rtrim(bi.get("INFO").str()), "Kickoff");
    EXPECT_FALSE(dbe::workspace().area(area("ZE")).isLocked(rec)) << "released after the commit";
}

// Each case must raise exactly one box and leave the count of bookings as it was, so a refusal may
// come neither silently nor after a record was appended.
TEST_F(ZBuSave, RefusalsShowTheirMessageAndStoreNothing) {
    const xb::Date d = ymd(2025, 3, 14);
    book(1, d, "10:00", "12:00");
    struct Case {
        const char* what;
        BookingWorkingRecord in;
        std::string text;
    };
    // The subject cases use 13:00 to 14:00, clear of the stored 10:00 to 12:00, so that the
    // overlap check cannot refuse them first. The cases of 20 March rest on the test clock
    // standing at 10:00 that day.
    const Case cases[] = {
        {"end before start", data(d, "", "11:00", "10:00"), llr("BUENDZZKL")},
        {"overlap", data(d, "", "11:00", "13:00"), llr("BUUEBERSCH_I")},
        {"today ending after now", data(ymd(2025, 3, 20), "", "09:00", "10:30"), llr("NIVORAUS_I")},
        {"today ending 24:00", data(ymd(2025, 3, 20), "", "09:00", "24:00"), llr("NIVORAUS_I")},
        {"a future day", data(ymd(2025, 3, 21), "", "08:00", "09:00"), llr("NIVORAUS_I")},
        {"previous period", data(ymd(2024, 12, 30), "", "08:00", "09:00"), llr("NUAKTPER_I")},
        {"subject prefix only", data(d, "PROJEKT", "13:00", "14:00"), xb::lower(llr("IC_NIGEFUNDEN"))},
        {"subject status too high", data(d, "GESPERRT", "13:00", "14:00"), llr("IC_KEINZUGRIFF")},
    };
    for (const Case& c : cases) {
        test::Boxes boxes;
        const int64_t before = liveBookings();
        EXPECT_FALSE(save(true, c.in)) << c.what;
        EXPECT_EQ(liveBookings(), before) << c.what;
        ASSERT_EQ(boxes.seen.size(), 1u) << c.what;
        EXPECT_TRUE(boxes.seen[0].text.contains(qtext(c.text))) << c.what << ": " << boxes.seen[0].text.toStdString();
    }
}

TEST_F(ZBuSave, AnEmptyStartIsRefusedWithTheTimeMessage) {
    test::Boxes boxes;
    EXPECT_FALSE(save(true, data(ymd(2025, 3, 14), "", "", "09:00")));
    EXPECT_EQ(liveBookings(), 0);
    ASSERT_EQ(boxes.seen.size(), 1u);
    // Looks only for the time picture, which is part of the message and does not depend on the
    // rest of its wording.
    EXPECT_TRUE(boxes.seen[0].text.contains("99:99"));
}

// The access check applies to a named subject only: with the same rights, a blank subject is
// saved.
TEST_F(ZBuSave, SubjectWithoutAccessIsRefusedAndAnEmptySubjectStoresBlanks) {
    setRights({{6, '3'}, {11, '3'}, {42, '1'}});  // no group shares a bit with the subject
    {
        test::Boxes boxes;
        EXPECT_FALSE(save(true, data(ymd(2025, 3, 14), "PROJEKT A", "08:00", "09:00")));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, qtext(llr("IC_KEINZUGRIFF")));
        EXPECT_EQ(liveBookings(), 0);
    }
    test::Boxes boxes;
    ASSERT_TRUE(save(true, data(ymd(2025, 3, 14), "  ", "08:00", "")));
    EXPECT_TRUE(boxes.seen.empty());
    const int64_t rec = dbe::LASTREC();
    // Nine blanks are the six bytes of subject and end and the three of the info number.
    EXPECT_EQ(zeField(rec, "B"), std::string(9, ' ')) << "no subject, open, no info";
}

// PROJEKT B is already in the table as number 22. With a second row of that name even the exact
// spelling no longer decides, so the save refuses instead of taking the first.
TEST_F(ZBuSave, TwoSubjectsOfOneNameAreNoChoice) {
    addSubject({44, "PROJEKT B", 1, 0, 0});
    test::Boxes boxes;
    EXPECT_FALSE(save(true, data(ymd(2025, 3, 14), "PROJEKT B", "08:00", "09:00")));
    EXPECT_EQ(liveBookings(), 0);
    ASSERT_EQ(boxes.seen.size(), 1u);
}

// An end equal to now is not in the future, and a booking of an earlier day may be left open.
TEST_F(ZBuSave, TodayUntilNowAndAnEarlierOpenDayPass) {
    test::Boxes boxes;
    EXPECT_TRUE(save(true, data(ymd(2025, 3, 20), "", "08:00", "10:00")));
    EXPECT_TRUE(save(true, data(ymd(2025, 3, 19), "", "08:00", "")));
    EXPECT_EQ(liveBookings(), 2);
    EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(ZBuSave, AChangeKeepsRateAndCAlsoWhenDateAndSubjectChange) {
    const int64_t rec = book(1, ymd(2025, 3, 14), "08:00", "09:00", 22);
    // Rate and C are written straight into the record, as the working record handed to the save is
    // filled here without either of them.
    setField("ZE", rec, "D", xb::Value(CODSSATZ(12.0)));
    setField("ZE", rec, "C", xb::Value("XYZ"));
    test::Boxes boxes;
    ASSERT_TRUE(save(false, data(ymd(2025, 3, 10), "PROJEKT A", "08:30", "09:30", "neu"), rec));
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(liveBookings(), 1);
    // The same record number carries the new day and start, and the count stays 1: the booking is
    // changed in place, not deleted and appended again.
    EXPECT_EQ(zeField(rec, "A"), UCod(1) + DCOD(ymd(2025, 3, 10)) + *ZCOD("08:30"));
    EXPECT_EQ(zeField(rec, "B").substr(0, 6), CODBEZNR(12345678) + *ZCOD("09:30"));
    EXPECT_EQ(zeField(rec, "B").substr(6), bytes({28, 28, 29})) << "the new info text's number";
    // The rate stays with the booking although its subject went from 22 to 12345678.
    EXPECT_EQ(zeField(rec, "D"), CODSSATZ(12.0));
    EXPECT_EQ(zeField(rec, "C"), "XYZ");
}

TEST_F(ZBuSave, AnAppendThatCannotLockTheTableIsReported) {
    // The lock has to be on the very file the save appends to, so its name is taken from the open
    // area.
    const std::string file = dbe::workspace().area(area("ZE")).fileName();
    test::LockHolder other(file, 1, true);
    ASSERT_TRUE(other.ok());
    test::Boxes boxes;
    EXPECT_FALSE(save(true, data(ymd(2025, 3, 14), "", "08:00", "09:00")));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, qtext(llr("IC_DATNIGESP")));
    // The lock is given up before the count, so that the table is read without it.
    other.release();
    EXPECT_EQ(liveBookings(), 0);
}

}  // namespace
}  // namespace pyx
