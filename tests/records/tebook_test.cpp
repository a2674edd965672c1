// Appointment bookings written through the writers on a real SE file, their
// entry stamp, the accessors and the overlap test.
#include "booking_env.h"

#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"

namespace pyx::test {
namespace {

using xb::Value;

// Opens the 2024 appointment file for each test and leaves it as the current work area, which the
// writers, the accessors and field() all work on.
class TeBook : public BookingTest {
protected:
    void SetUp() override {
        BookingTest::SetUp();
        ASSERT_GT(SE_USE(true, {.cBase = "2024"}), 0);
        // field() reads from whatever area is current, so the checks would look at another file if
        // SE were not selected.
        ASSERT_EQ(dbe::ALIAS(), "SE");
    }
    std::string field(const char* name) { return dbe::fieldGet(name).str(); }
    // Builds the expected stamp from user code, day and time, using userKZ as it stands at the
    // moment of the call.
    std::string stampAt(xb::Date day, const char* hhmm) { return userKZ + DCOD(day) + *ZCOD(hhmm); }
};

TEST_F(TeBook, AnAppointmentWrittenThroughTheWritersReadsBackWithItsStamp) {
    clock.at(9, 41);
    ASSERT_TRUE(SE_ADREC({.user = 1234.0, .startDate = ymd(2024, 7, 1), .endDate = ymd(2024, 7, 12), .subject = 88.0}));
    // The record is still locked when SE_ADREC returns; a caller that is done with it has to call
    // DBCU.
    EXPECT_TRUE(dbe::workspace().area().isLocked(dbe::RECNO()));
    DBCU();

    // The dates are split crosswise: field A holds the user and the end date, field B the subject
    // and the start date.
    EXPECT_EQ(field("A"), UCod(1234) + DCOD(ymd(2024, 7, 12)));
    EXPECT_EQ(field("B"), CODBEZNR(88) + DCOD(ymd(2024, 7, 1)));
    EXPECT_EQ(field("C"), "   ");
    EXPECT_EQ(field("D"), stampAt(ymd(2024, 3, 15), "09:41"));

    EXPECT_EQ(TBuUsrCod(), UCod(1234));
    EXPECT_EQ(TBUEDCOD(), DCOD(ymd(2024, 7, 12)));
    EXPECT_EQ(TBUBEZCOD(), CODBEZNR(88));
    EXPECT_EQ(TBUADCOD(), DCOD(ymd(2024, 7, 1)));
    EXPECT_EQ(TBuAnfDt(), ymd(2024, 7, 1));
    EXPECT_EQ(TBuADStr(), "01.07.24");
    EXPECT_EQ(TBuEndDt(), ymd(2024, 7, 12));
    EXPECT_EQ(TBuEDStr(), "12.07.24");
    EXPECT_EQ(TBUBEZNR(), 88);
    EXPECT_EQ(TBUPUCOD(), "00A");
    // User codes count in base 36 with the digits 0-9 and A-Z, so 00A is 10, and 36 is written
    // 010.
    EXPECT_EQ(TBUPUSR(), 10);
    EXPECT_EQ(TBUPDCOD(), DCOD(ymd(2024, 3, 15)));
    EXPECT_EQ(TBUPDAT(), ymd(2024, 3, 15));
    EXPECT_EQ(TBUPDTSTR(), "15.03.24");
    EXPECT_EQ(TBUPZCOD(), *ZCOD("09:41"));
    EXPECT_EQ(TBUPZEIT(), "09:41");

    // The stored expressions of the appointment lists.
    EXPECT_EQ(xb::evalText("1+TBuEndDt()-TBuAnfDt()").num(), 12);
    EXPECT_EQ(xb::evalText("tbuusrcod()").str(), UCod(1234));
    EXPECT_EQ(xb::evalText("TBuADStr()+'-'+TBuEDStr()").str(), "01.07.24-12.07.24");
    EXPECT_TRUE(shown.empty());
}

TEST_F(TeBook, WrrecWithOnlyTheStartDateKeepsTheUserAndRestampsTheRecord) {
    clock.at(9, 0);
    ASSERT_TRUE(SE_ADREC({.user = 7.0, .startDate = ymd(2024, 7, 1), .endDate = ymd(2024, 7, 12), .subject = 88.0}));
    const std::string a = field("A");

    // User, day and time all change, so a part of the stamp that was not renewed would show.
    userKZ = "00B";
    clock.day = ymd(2024, 3, 18);
    clock.at(14, 5);
    ASSERT_TRUE(SE_WRREC({.startDate = ymd(2024, 7, 3)}));
    EXPECT_EQ(field("A"), a);
    // Only the date half of B is replaced. The subject half is kept from the record, although both
    // share one field.
    EXPECT_EQ(field("B"), CODBEZNR(88) + DCOD(ymd(2024, 7, 3)));
    EXPECT_EQ(field("D"), "00B" + DCOD(ymd(2024, 3, 18)) + *ZCOD("14:05"));

    // No part at all: only the stamp is renewed.
    clock.at(14, 6);
    const std::string b = field("B");
    ASSERT_TRUE(SE_WRREC({}));
    EXPECT_EQ(field("A"), a);
    EXPECT_EQ(field("B"), b);
    EXPECT_EQ(TBUPZEIT(), "14:06");
    DBCU();
}

TEST_F(TeBook, WrrecPacksValuesAndStoresCodesAsGiven) {
    // Creates the record without any part. The cases below then write to this one record in turn,
    // and each starts from what the one before left, so their order matters.
    ASSERT_TRUE(SE_ADREC({}));
    struct Case {
        const char* what;
        AppointmentParts parts;
        std::string wantA, wantB;
    };
    const Case cases[] = {
        {"values", {.user = 36.0, .startDate = ymd(2024, 1, 2), .endDate = ymd(2024, 1, 5), .subject = 3.0},
         "010" + DCOD(ymd(2024, 1, 5)), CODBEZNR(3) + DCOD(ymd(2024, 1, 2))},
        {"codes", {.user = "0ZZ", .endDate = DCOD(ymd(2024, 2, 9))}, "0ZZ" + DCOD(ymd(2024, 2, 9)),
         CODBEZNR(3) + DCOD(ymd(2024, 1, 2))},
        {"long and short codes", {.user = "ABCDE", .startDate = "xy", .subject = "SUBJECTX"},
         "ABC" + DCOD(ymd(2024, 2, 9)), "SUBJxy  "},
        {"no subject", {.subject = 0.0}, "ABC" + DCOD(ymd(2024, 2, 9)), "    xy  "},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SE_WRREC(c.parts)) << c.what;
        // Codes are fitted to their place: ABCDE is cut to ABC, SUBJECTX to SUBJ, and xy is filled
        // up with two blanks. Subject 0 is stored as four blanks and leaves the xy beside it
        // alone.
        EXPECT_EQ(field("A"), c.wantA) << c.what;
        EXPECT_EQ(field("B"), c.wantB) << c.what;
        EXPECT_EQ(field("C"), "   ") << c.what;
    }
    DBCU();
}

TEST_F(TeBook, ADateThatCannotBePackedWritesAndAppendsNothing) {
    EXPECT_FALSE(SE_ADREC({.user = 7.0, .startDate = ymd(1400, 5, 1), .endDate = ymd(2024, 5, 3)}));
    // The parts must be packed before the append, or the bad start date would leave an empty
    // record behind.
    EXPECT_EQ(dbe::LASTREC(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "DCOD.error");

    ASSERT_TRUE(SE_ADREC({.user = 7.0, .startDate = ymd(2024, 5, 1), .endDate = ymd(2024, 5, 3)}));
    const std::string a = field("A"), b = field("B"), d = field("D");
    // Moves the clock on, so that a stamp written despite the failure would change field D.
    clock.at(15, 0);
    // One date outside the packable range and two values of the wrong type, a logical as user and
    // a date as subject. Each must be refused before the first field is written.
    for (const AppointmentParts& bad : {AppointmentParts{.endDate = ymd(2600, 1, 1)}, AppointmentParts{.user = true},
                                        AppointmentParts{.subject = Value(ymd(2024, 1, 1))}}) {
        EXPECT_FALSE(SE_WRREC(bad));
        EXPECT_EQ(field("A"), a);
        EXPECT_EQ(field("B"), b);
        EXPECT_EQ(field("D"), d);  // not even restamped
    }
    DBCU();
}

TEST_F(TeBook, AdrecThatCannotAppendAsksAndShowsNothingElse) {
    LockHolder other(dbe::resolveFile(dir + "QVB2024.DBF"), 1, true);
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(SE_ADREC({.user = 7.0}));
    // The failed append leads to exactly one question. The caller gets false and need not show a
    // message of its own.
    EXPECT_EQ(questions, std::vector<std::string>{"Datenzugriff nicht gelungen! (A)"});
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(dbe::LASTREC(), 0);
}

TEST_F(TeBook, OverlapOfAnAppointmentWithARangeOfDays) {
    // Day codes can be compared like days, which is what lets the overlap test work on packed
    // dates.
    const auto day = [](int d) { return DCOD(ymd(2024, 5, d)); };
    ASSERT_TRUE(SE_ADREC({.user = "00A", .startDate = ymd(2024, 5, 3), .endDate = ymd(2024, 5, 5)}));
    struct Case {
        const char* user;
        int from, to, want;
    };
    const Case cases[] = {
        {"00A", 5, 9, TBU_ENDS_IN},  {"00A", 1, 3, TBU_STARTS_IN}, {"00A", 1, 9, TBU_INSIDE},
        {"00A", 4, 4, TBU_ENCLOSES}, {"00A", 6, 9, TBU_NONE},      {"00A", 1, 2, TBU_NONE},
        {"00B", 1, 9, TBU_NONE},     {"00a", 1, 9, TBU_NONE},      {"00A", 3, 5, TBU_INSIDE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBUCHKUE(c.user, day(c.from), day(c.to)), c.want) << c.user << " " << c.from << "-" << c.to;

    // A one-day appointment against that very day.
    ASSERT_TRUE(SE_WRREC({.startDate = ymd(2024, 5, 5)}));
    // Start and end both fall on the 5th, so the result is TBU_INSIDE and neither of the one-sided
    // answers.
    EXPECT_EQ(TBUCHKUE("00A", day(5), day(5)), TBU_INSIDE);
    // Across a month end the codes still order as days.
    ASSERT_TRUE(SE_WRREC({.startDate = ymd(2024, 1, 31), .endDate = ymd(2024, 2, 1)}));
    EXPECT_EQ(TBUCHKUE("00A", DCOD(ymd(2024, 1, 20)), DCOD(ymd(2024, 1, 31))), TBU_STARTS_IN);
    EXPECT_EQ(TBUCHKUE("00A", DCOD(ymd(2024, 2, 1)), DCOD(ymd(2024, 2, 29))), TBU_ENDS_IN);
    DBCU();
}

TEST_F(TeBook, AnfDtSelLeavesTheGivenWorkAreaCurrent) {
    ASSERT_TRUE(SE_ADREC({.user = "00A", .startDate = ymd(2024, 5, 3), .endDate = ymd(2024, 5, 5)}));
    DBCU();
    // Remembers the area number, because the accessors take either a number or an alias.
    const int se = dbe::SELECT();
    dbe::DBSELECTAREA(20);
    EXPECT_EQ(TBuUsrCod(se), "00A");
    EXPECT_EQ(TBuUsrCod("SE"), "00A");
    EXPECT_EQ(dbe::SELECT(), 20);
    EXPECT_EQ(TBuAnfDtSel("SE"), ymd(2024, 5, 3));
    // Unlike TBuUsrCod, which puts the caller's area back, this accessor leaves the area it was
    // given selected. Callers rely on or must allow for that change.
    EXPECT_EQ(dbe::SELECT(), se);
    // The call above moved the selection to SE, so area 20 has to be chosen again before the
    // by-name call can show the same effect.
    dbe::DBSELECTAREA(20);
    EXPECT_EQ(xb::evalText("TBuAnfDtSel(" + std::to_string(se) + ")").date(), ymd(2024, 5, 3));
    EXPECT_EQ(dbe::SELECT(), se);
}

// Stored expressions such as those evaluated above can use an accessor only if it is found under
// its name.
TEST_F(TeBook, EveryAccessorIsCallableByName) {
    for (const char* name : {"TBuUsrCod", "TBUEDCOD", "TBUBEZCOD", "TBUADCOD", "TBUPUCOD", "TBUPDCOD", "TBUPZCOD",
                             "TBuAnfDt", "TBuAnfDtSel", "TBuADStr", "TBuEndDt", "TBuEDStr", "TBUBEZNR", "TBUPUSR",
                             "TBUPDAT", "TBUPDTSTR", "TBUPZEIT"})
        EXPECT_NE(xb::findFunction(name), nullptr) << name;
}

}  // namespace
}  // namespace pyx::test
