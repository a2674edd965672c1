// Time bookings written through the writers on a real ZE file and read back
// through the accessors, the descending first order, and the writers' edge
// cases.
#include "booking_env.h"

#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "tables/access.h"

namespace pyx::test {
namespace {

using xb::Value;

// Fixture for a ZE table opened afresh for each test. The tests write through ERZEUGZE, ZE_WRREC,
// ZE_ADREC and ENDZSET, then compare the raw fields with what the accessors return.
class ZeBook : public BookingTest {
protected:
    // The base class's set-up comes first because openZE works in the environment it prepares. ZE
    // ends up in work area 3, a number several tests below rely on.
    void SetUp() override {
        BookingTest::SetUp();
        openZE();
    }
    // Reads from the current work area, so ZE must be selected. It suits text fields only, because
    // the value is taken with str().
    std::string field(const char* name) { return dbe::fieldGet(name).str(); }
    // Goes through the function lookup instead of a direct C++ call, so a function that is not
    // registered under its name shows up here.
    Value byName(const char* name, std::vector<Value> args = {}) { return xb::callFunction(name, args); }
};

// One open booking is checked three ways: as raw fields, through the accessors tied to alias ZE,
// and through those that read the current work area. It is then closed, to show that only the end
// changes.
TEST_F(ZeBook, ABookingWrittenThroughTheWritersReadsBackPartByPart) {
    const xb::Date day = ymd(2024, 3, 15);
    ASSERT_TRUE(ERZEUGZE(42.29));
    // An end of two blanks means the booking is still open. ERZEUGZE has already appended the
    // record and stored the rate, so the rate is not among these parts.
    ASSERT_TRUE(ZE_WRREC(true, {.user = 1234.0, .date = day, .start = "08:30", .end = "  ",
                                .subject = 4711.0, .infoNr = 17.0}));
    DBCU();

    // The stored fields are the packed parts side by side.
    EXPECT_EQ(field("A"), UCod(1234) + DCOD(day) + *ZCOD("08:30"));
    // B is nine characters: four for the subject, two for the end, three for the booking info. An
    // open booking therefore has blanks at offsets 4 and 5, with the booking info still at offset
    // 6.
    EXPECT_EQ(field("B"), CODBEZNR(4711) + "  " + CODBINR(17));
    EXPECT_EQ(field("C"), "   ");
    EXPECT_EQ(field("D"), CODSSATZ(42.29));

    // On alias ZE, while another work area is current.
    dbe::DBSELECTAREA(10);
    EXPECT_EQ(ZBUUSRCOD(), UCod(1234));
    EXPECT_EQ(ZBUDTCOD(), DCOD(day));
    EXPECT_EQ(ZBUAZCOD(), *ZCOD("08:30"));
    EXPECT_EQ(ZBUBEZCOD(), CODBEZNR(4711));
    EXPECT_EQ(ZBUEZCOD(), "  ");
    EXPECT_FALSE(ZBUMITBDE());
    EXPECT_EQ(ZBUDATUM(), day);
    EXPECT_EQ(ZBUDTSTR(), "15.03.24");
    EXPECT_EQ(ZBUANFZ(), "08:30");
    EXPECT_TRUE(EXZBUANFZ());
    EXPECT_EQ(ZBUENDZ(), "  :  ");
    EXPECT_FALSE(EXZBUENDZ());
    // The work area can be given by number or by alias, and the alias is found in lower case too.
    EXPECT_EQ(ZBUBICOD(3), CODBINR(17));
    EXPECT_EQ(ZBUBICOD("ze"), CODBINR(17));
    EXPECT_TRUE(ZBUMITBI("ZE"));
    // The accessors above must restore the selection. Otherwise a caller stepping through another
    // table would find itself in ZE after reading one value.
    EXPECT_EQ(dbe::SELECT(), 10);

    // On the current work area.
    dbe::DBSELECTAREA("ZE");
    EXPECT_EQ(ZBuUsrCodAn(), UCod(1234));
    EXPECT_EQ(ZBUUDTCODAN(), UCod(1234) + DCOD(day));
    EXPECT_EQ(ZBuDtCodAn(), DCOD(day));
    EXPECT_EQ(ZBUAZCODAN(), *ZCOD("08:30"));
    EXPECT_EQ(ZBUBEZCODAN(), CODBEZNR(4711));
    EXPECT_EQ(ZBuEZCodAn(), "  ");
    EXPECT_EQ(ZBUSSCOD(), CODSSATZ(42.29));
    EXPECT_EQ(ZBuDatumAn(), day);
    EXPECT_EQ(ZBuDtStrAn(), "15.03.24");
    EXPECT_EQ(ZBuAnfZAn(), "08:30");
    EXPECT_TRUE(EXZBUANFZAN());
    EXPECT_EQ(ZBuEndZAn(), "  :  ");
    EXPECT_FALSE(EXZBUENDZAN());
    EXPECT_FALSE(NULLZBU());  // open, but with a start
    EXPECT_EQ(ZBUBEZNR(), 4711);
    // 42.29 has no exact binary form and comes back out of a packed code, hence the comparison
    // with rounding tolerance.
    EXPECT_DOUBLE_EQ(ZBuSSatz(), 42.29);
    EXPECT_EQ(ZBUBICOD(), CODBINR(17));
    // Work area 0 means the current one, the same as leaving the argument out.
    EXPECT_EQ(ZBUBICOD(0), CODBINR(17));
    EXPECT_TRUE(shown.empty());

    // Closed at midnight: subject and booking-info code stay.
    ASSERT_TRUE(ENDZSET("24:00"));
    EXPECT_EQ(ZBuEndZAn(), "24:00");
    EXPECT_TRUE(EXZBUENDZAN());
    // Only the two characters at offset 4 differ from the open state; "J!" is the stored code for
    // 24:00.
    EXPECT_EQ(field("B"), CODBEZNR(4711) + "J!" + CODBINR(17));
    EXPECT_EQ(ZBUENDZ(), "24:00");
}

// ENDZSET works on the current record and must finish the write itself: lock, store, commit,
// unlock. If the lock stayed, other workstations could not change the booking; without the commit
// they would still read blanks as its end.
TEST_F(ZeBook, EndzsetCommitsAndReleasesTheRecordForOtherWorkstations) {
    const int64_t r = book("00A", ymd(2024, 3, 15), "07:00", "");
    ASSERT_TRUE(ENDZSET("16:45"));
    EXPECT_FALSE(dbe::workspace().area().isLocked(r));
    // Another workstation reads the end from the file and can lock the record.
    EXPECT_EQ(readElsewhere(zeFile(), r, "B").substr(4, 2), *ZCOD("16:45"));
    LockHolder other(zeFile(), r, false);
    EXPECT_TRUE(other.ok());
}

// The record lock is retried with sleeps on the test clock before the user is asked once. The (R)
// in the title marks a record lock, whereas a failed append asks with (A). Without a Yes, ENDZSET
// returns false and the end stays blank.
TEST_F(ZeBook, EndzsetOfARecordLockedElsewhereAsksThenLeavesTheBookingOpen) {
    const int64_t r = book("00A", ymd(2024, 3, 15), "07:00", "");
    LockHolder other(zeFile(), r, false);
    ASSERT_TRUE(other.ok());
    dbe::DBGOTO(r);
    EXPECT_FALSE(ENDZSET("16:45"));
    EXPECT_EQ(questions, std::vector<std::string>{"Datenzugriff nicht gelungen! (R)"});
    EXPECT_GT(clock.sleeps, 0);
    EXPECT_EQ(ZBuEZCodAn(), "  ");
}

// "J!" is a valid stored code, yet it is refused: ENDZSET takes only five-character clock text,
// while ZE_WRREC also accepts two-character codes.
TEST_F(ZeBook, EndzsetRefusesATimeThatIsNoHhMmText) {
    const int64_t r = book("00A", ymd(2024, 3, 15), "07:00", "");
    for (const char* bad : {"J!", "8:30", ""}) {
        shown.clear();
        EXPECT_FALSE(ENDZSET(bad)) << bad;
        ASSERT_EQ(shown.size(), 1u) << bad;
        EXPECT_EQ(shown[0].title, "ZCOD.error");
    }
    EXPECT_EQ(ZBuEZCodAn(), "  ");
    // A refusal must not leave a lock behind, since the caller has no write to finish.
    EXPECT_FALSE(dbe::workspace().area().isLocked(r));
}

TEST_F(ZeBook, TheFirstOrderRunsDescendingSoAUsersLatestBookingComesFirst) {
    struct B {
        const char* user;
        xb::Date day;
        const char* start;
    };
    // Entered out of key order, so reading the records in the order they were added would fail the
    // check below.
    const B bookings[] = {
        {"00A", ymd(2024, 3, 14), "22:00"}, {"00A", ymd(2024, 3, 15), "07:00"}, {"00B", ymd(2024, 3, 16), "06:00"},
        {"00A", ymd(2024, 3, 15), "13:15"}, {"009", ymd(2024, 3, 17), "09:00"}, {"00A", ymd(2024, 3, 15), "10:00"},
    };
    for (const B& b : bookings) book(b.user, b.day, b.start, "");

    std::vector<std::string> keys;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) keys.push_back(field("A"));
    ASSERT_EQ(keys.size(), 6u);
    // Expected order: 00B on the 16th, then 00A on the 15th at 13:15, 10:00 and 07:00, then 00A on
    // the 14th, and 009 last although its day is the latest, because the user code leads the key.
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_GT(keys[i - 1], keys[i]) << i;  // bytes, unsigned

    // The seek key is only the first seven characters, user and day. In a descending order the
    // first match is the highest start, so 13:15 is found and not 07:00.
    ASSERT_TRUE(dbe::DBSEEK(Value("00A" + DCOD(ymd(2024, 3, 15))), false));
    EXPECT_EQ(ZBuAnfZAn(), "13:15");
    // With the user code alone the match is that user's latest day, again at its latest start.
    ASSERT_TRUE(dbe::DBSEEK(Value("00A"), false));
    EXPECT_EQ(ZBuDatumAn(), ymd(2024, 3, 15));
    EXPECT_EQ(ZBuAnfZAn(), "13:15");
}

// Parts left out are taken from the record itself, so a change of one part keeps its neighbours in
// the same packed field.
TEST_F(ZeBook, WrrecRewritesOnlyTheFieldsOfTheGivenParts) {
    const xb::Date day = ymd(2024, 3, 15);
    ASSERT_TRUE(ERZEUGZE(20));
    ASSERT_TRUE(ZE_WRREC(true, {.user = "00A", .date = day, .start = "08:00", .end = "12:00",
                                .subject = 12.0, .infoNr = 3.0}));
    const std::string a = field("A"), d = field("D");
    struct Case {
        const char* what;
        TimeBookingParts parts;
        std::string wantA, wantB;
    };
    // The cases build on one another, because the record is not reset between them. "user code"
    // expects the blank end left by "reopen", and "start code" expects user 123 and the subject
    // and info written by "codes". Moving or removing a case changes what the later ones must
    // expect.
    const Case cases[] = {
        // Only the end: B from the record's subject and booking-info code.
        {"end", {.end = "16:30"}, a, CODBEZNR(12) + *ZCOD("16:30") + CODBINR(3)},
        // Two blanks open a closed booking again.
        {"reopen", {.end = "  "}, a, CODBEZNR(12) + "  " + CODBINR(3)},
        // A packed user code is stored as passed; the date value is packed.
        {"user code", {.user = "0ZZ", .date = ymd(2024, 3, 16)}, "0ZZ" + DCOD(ymd(2024, 3, 16)) + *ZCOD("08:00"),
         CODBEZNR(12) + "  " + CODBINR(3)},
        // An empty text is a given part: three blanks.
        {"no note", {.infoNr = ""}, "0ZZ" + DCOD(ymd(2024, 3, 16)) + *ZCOD("08:00"), CODBEZNR(12) + "     "},
        // Codes longer than their part are cut, shorter ones padded.
        {"codes", {.user = "12345", .subject = "AB", .infoNr = "XYZW"}, "123" + DCOD(ymd(2024, 3, 16)) + *ZCOD("08:00"),
         "AB    XYZ"},
        // A start given as a two-character code.
        {"start code", {.start = "<!"}, "123" + DCOD(ymd(2024, 3, 16)) + "<!", "AB    XYZ"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ZE_WRREC(true, c.parts)) << c.what;
        EXPECT_EQ(field("A"), c.wantA) << c.what;
        EXPECT_EQ(field("B"), c.wantB) << c.what;
        EXPECT_EQ(field("D"), d) << c.what;
        EXPECT_EQ(field("C"), "   ") << c.what;
    }
    // The rate has a field of its own, D, which the cases above had to leave untouched.
    ASSERT_TRUE(ZE_WRREC(true, {.rate = 31.5}));
    EXPECT_DOUBLE_EQ(ZBuSSatz(), 31.5);
    EXPECT_TRUE(shown.empty());
    DBCU();
}

// A part that cannot be packed leaves the record as it was, and says so.
TEST_F(ZeBook, WrrecWritesNothingWhenAGivenPartCannotBePacked) {
    ASSERT_TRUE(ERZEUGZE(20));
    ASSERT_TRUE(ZE_WRREC(true, {.user = "00A", .date = ymd(2024, 3, 15), .start = "08:00", .subject = 12.0}));
    const std::string a = field("A"), b = field("B"), d = field("D");
    struct Case {
        const char* what;
        TimeBookingParts parts;
        const char* title;
    };
    // Several cases pair a bad part with a good one, such as subject 99 beside the start "8:00".
    // The good part must not reach the record either, so every part has to be packed before the
    // first field is stored. The title tells who refused: ZCOD or DCOD for a text or date they
    // cannot pack, ZE_WRREC for a value of the wrong type or a user number out of range.
    const Case cases[] = {
        {"short start", {.start = "8:00", .subject = 99.0}, "ZCOD.error"},
        {"end of three", {.end = "800", .rate = 5.0}, "ZCOD.error"},
        {"number as end", {.end = 800.0}, "ZE_WRREC.error"},
        {"year out of range", {.user = "00B", .date = ymd(1400, 1, 1)}, "DCOD.error"},
        {"logical as user", {.user = true}, "ZE_WRREC.error"},
        {"user number too big", {.user = 46656.0}, "ZE_WRREC.error"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that exactly one box per refusal can be checked.
        shown.clear();
        EXPECT_FALSE(ZE_WRREC(true, c.parts)) << c.what;
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].title, c.title) << c.what;
        EXPECT_EQ(field("A"), a) << c.what;
        EXPECT_EQ(field("B"), b) << c.what;
        EXPECT_EQ(field("D"), d) << c.what;
    }
    DBCU();
}

// A rate of zero or below is stored as four blanks, which read back as 0. The record is appended
// all the same, so two calls leave two records.
TEST_F(ZeBook, ErzeugzeWithoutARateLeavesTheRateBlank) {
    ASSERT_TRUE(ERZEUGZE(0));
    EXPECT_EQ(field("A"), std::string(9, ' '));
    EXPECT_EQ(field("D"), "    ");
    EXPECT_EQ(ZBuSSatz(), 0);
    EXPECT_TRUE(dbe::workspace().area().isLocked(dbe::RECNO()));  // stays locked for the caller
    ASSERT_TRUE(ERZEUGZE(-3));
    EXPECT_EQ(field("D"), "    ");
    DBCU();
    EXPECT_EQ(dbe::LASTREC(), 2);
}

// The lock held elsewhere blocks the append. ERZEUGZE first puts the retry question and then shows
// its warning, and the file stays empty.
TEST_F(ZeBook, ErzeugzeThatCannotAppendAsksThenWarns) {
    LockHolder other(zeFile(), 1, true);
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(ERZEUGZE(10));
    EXPECT_EQ(questions, std::vector<std::string>{"Datenzugriff nicht gelungen! (A)"});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, xb::MsgKind::Warning);
    EXPECT_EQ(shown[0].title, "Fehler");
    EXPECT_EQ(shown[0].text, "Kein neuer Datensatz (ZE)");
    EXPECT_EQ(dbe::LASTREC(), 0);
}

// ZE_ADREC does in one call what ERZEUGZE and ZE_WRREC do in two, and likewise leaves the new
// record locked until the caller's DBCU.
TEST_F(ZeBook, AdrecAppendsAndWritesTheBooking) {
    ASSERT_TRUE(ZE_ADREC(false, Value(), {.user = 7.0, .date = ymd(2024, 3, 15), .start = "09:00", .end = "09:00",
                                          .subject = 5.0, .rate = 18.0, .infoNr = 2.0}));
    EXPECT_TRUE(dbe::workspace().area().isLocked(dbe::RECNO()));
    DBCU();
    EXPECT_EQ(dbe::LASTREC(), 1);
    EXPECT_EQ(ZBuUsrCodAn(), "007");
    EXPECT_TRUE(NULLZBU());  // start and end alike: a booking of no length
    EXPECT_EQ(ZBUBEZNR(), 5);
    EXPECT_EQ(ZBuSSatz(), 18);
    EXPECT_EQ(ZBUBICOD(), CODBINR(2));

    // Refused parts: nothing appended.
    EXPECT_FALSE(ZE_ADREC(Value(), Value(), {.start = "9"}));
    // The parts are checked before the append; otherwise a refused start such as "9" would leave a
    // blank record in the file.
    EXPECT_EQ(dbe::LASTREC(), 1);
}

// The first argument switches the messages. Only a logical false silences both the question and
// the box; a value of another type counts as true.
TEST_F(ZeBook, AdrecThatCannotAppendShowsItsBoxOnlyWithMessages) {
    LockHolder other(zeFile(), 1, true);
    ASSERT_TRUE(other.ok());
    EXPECT_FALSE(ZE_ADREC(false, Value(), {.user = 7.0}));
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(shown.empty());

    EXPECT_FALSE(ZE_ADREC("not a logical", Value(), {.user = 7.0}));  // messages by default
    EXPECT_EQ(questions, std::vector<std::string>{"Datenzugriff nicht gelungen! (A)"});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Fehler");
    EXPECT_EQ(shown[0].text, "ZE-Datensatz wird bearbeitet");
    EXPECT_EQ(dbe::LASTREC(), 0);
}

TEST_F(ZeBook, AdrecSucceedsWhenTheRetryQuestionIsAnsweredAfterTheLockIsGone) {
    // Held by pointer so that the confirm box below can release the lock while ZE_ADREC is still
    // waiting for its answer.
    auto other = std::make_unique<LockHolder>(zeFile(), 1, true);
    ASSERT_TRUE(other->ok());
    // This replaces the box that answers by default, so it has to record the title itself. Yes
    // sends ZE_ADREC into another attempt, which now finds the lock gone.
    setConfirmBox([&](const std::string&, const std::string& title, int, int) {
        questions.push_back(title);
        other.reset();  // the other workstation is done meanwhile
        return XBPMB_RET_YES;
    });
    ASSERT_TRUE(ZE_ADREC(true, true, {.user = 7.0, .date = ymd(2024, 3, 15), .start = "10:00"}));
    DBCU();
    EXPECT_EQ(dbe::LASTREC(), 1);
    EXPECT_EQ(ZBuAnfZAn(), "10:00");
}

// MK1 applies from the day in MK1ABD on, that day included, and MK2 before it. With 1 March
// stored, 1 March gives 25.5 and 29 February gives 22.0.
TEST_F(ZeBook, StdsatzTakesTheFormerRateBeforeTheDateTheCurrentOneAppliesFrom) {
    dbe::DBCREATE(dir + "RATES.DBF", Structure{{"MK1", 'N', 8, 2}, {"MK2", 'N', 8, 2}, {"MK1ABD", 'D', 8, 0}});
    dbe::DBUSEAREA(true, "", dir + "RATES.DBF", "RATES", false);
    dbe::DBAPPEND();
    dbe::fieldPut("MK1", Value(25.5));
    dbe::fieldPut("MK2", Value(22.0));
    dbe::fieldPut("MK1ABD", Value(ymd(2024, 3, 1)));
    const int area = dbe::SELECT();
    dbe::DBSELECTAREA("ZE");
    EXPECT_EQ(STDSATZ(area, ymd(2024, 3, 1)), 25.5);
    EXPECT_EQ(STDSATZ("RATES", ymd(2024, 2, 29)), 22.0);
    EXPECT_EQ(STDSATZ(area, ymd(2024, 12, 31)), 25.5);
    // STDSATZ reads from the rates table but must leave ZE selected, because ERZEUGZE is called
    // next.
    EXPECT_EQ(dbe::ALIAS(), "ZE");

    // What a new booking carries.
    ASSERT_TRUE(ERZEUGZE(STDSATZ(area, ymd(2024, 2, 1))));
    EXPECT_EQ(ZBuSSatz(), 22.0);
    DBCU();

    // An empty first argument means the current work area, so the rates table has to be selected
    // for the last check.
    dbe::DBSELECTAREA(area);
    dbe::fieldPut("MK1ABD", Value(xb::Date{}));
    EXPECT_EQ(STDSATZ(Value(), ymd(1990, 1, 1)), 25.5);  // no date: MK1 always
}

// Unlike the accessors tied to alias ZE, ZBuDatumSel does not restore the selection; its caller
// goes on in the area it named.
TEST_F(ZeBook, DatumSelLeavesTheGivenWorkAreaCurrent) {
    book("00A", ymd(2024, 3, 15), "07:00", "");
    dbe::DBSELECTAREA(12);
    EXPECT_EQ(ZBuDatumSel(3), ymd(2024, 3, 15));
    EXPECT_EQ(dbe::SELECT(), 3);
    // Back to another area first, or the check after the second call would pass on the selection
    // left by the first.
    dbe::DBSELECTAREA(12);
    EXPECT_EQ(ZBuDatumSel("ZE"), ymd(2024, 3, 15));
    EXPECT_EQ(dbe::SELECT(), 3);
}

// A missing table must raise an error and not yield a blank code, which would look like an empty
// booking. This covers an empty work area, an unknown alias, and ZE itself once closed.
TEST_F(ZeBook, AccessorsWithoutTheirTableRaiseTheEnginesError) {
    dbe::DBSELECTAREA(12);
    EXPECT_THROW(ZBuDtCodAn(), xb::XbError);
    EXPECT_THROW(ZBUBICOD("NOSUCH"), xb::XbError);
    dbe::DBSELECTAREA("ZE");
    dbe::DBCLOSEAREA();
    EXPECT_THROW(ZBUDTCOD(), xb::XbError);
}

TEST_F(ZeBook, UwUsrCodReadsTheUserCodeOfAWorkPlacePermission) {
    dbe::DBCREATE(dir + "UW.DBF", Structure{{"A", 'C', 5, 0}});
    dbe::DBUSEAREA(true, "", dir + "UW.DBF", "UW", false);
    dbe::DBAPPEND();
    dbe::fieldPut("A", Value("00K12"));
    EXPECT_EQ(UWUSRCOD(), "00K");
}

TEST_F(ZeBook, StoredExpressionsCallTheAccessorsByName) {
    const xb::Date day = ymd(2024, 3, 15);
    ASSERT_TRUE(ERZEUGZE(35));
    ASSERT_TRUE(ZE_WRREC(true, {.user = "00A", .date = day, .start = "08:15", .end = "12:45", .subject = 9.0}));
    DBCU();
    // The returned reference is the live variable, so assigning to it changes what the next
    // evaluation sees. It must not be used after releasePublic. The packed dates compare as text
    // in date order: the 15th is not below the 1st, but it is below the 16th.
    Value& from = xb::declarePublic("CodVonDt", Value(DCOD(ymd(2024, 3, 1))));
    EXPECT_TRUE(xb::evalText("ZBuDtCodAn()>=CodVonDt").logical());
    from = Value(DCOD(ymd(2024, 3, 16)));
    EXPECT_FALSE(xb::evalText("ZBuDtCodAn()>=CodVonDt").logical());
    xb::releasePublic("CodVonDt");

    struct Case {
        const char* text;
        Value want;
    };
    // ZBuDatumSel(3) leaves area 3 selected. That is ZE, so the cases after it still read the same
    // booking.
    const Case cases[] = {
        {"zbuusrcodan()", Value("00A")},
        {"ZBuEZCodAn()", Value(*ZCOD("12:45"))},
        {"ZBuDatumAn()", Value(day)},
        {"ZBuDtStrAn()", Value("15.03.24")},
        {"ZBuAnfZAn()+'-'+ZBuEndZAn()", Value("08:15-12:45")},
        {"ZBuSSatz()", Value(35.0)},
        {"ZBuDatumSel(3)", Value(day)},
        {"ZBUANFZ()", Value("08:15")},
        {"ZBUBEZNR()", Value(9.0)},
        {"ZBUMITBI()", Value(false)},
        {"EXZBUENDZAN()", Value(true)},
    };
    // An engine error is caught for each expression, so one failing name is reported and the
    // remaining ones still run.
    for (const Case& c : cases) {
        Value got;
        try {
            got = xb::evalText(c.text);
        } catch (const xb::XbError& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
            continue;
        }
        EXPECT_TRUE(xb::valuesEqual(got, c.want, true)) << c.text << " gave " << xb::toText(got);
    }
}

// Stored expressions find functions only at run time, so a lost registration would not show when
// the program is built.
TEST_F(ZeBook, EveryAccessorAndTheAppendIsCallableByName) {
    for (const char* name :
         {"ZBUUSRCOD", "ZBUDTCOD", "ZBUAZCOD", "ZBUBEZCOD", "ZBUEZCOD", "ZBUMITBDE", "ZBUDATUM", "ZBUDTSTR",
          "ZBUANFZ", "EXZBUANFZ", "ZBUENDZ", "EXZBUENDZ", "ZBuUsrCodAn", "ZBUUDTCODAN", "ZBuDtCodAn", "ZBUAZCODAN",
          "ZBUBEZCODAN", "ZBuEZCodAn", "ZBUSSCOD", "ZBuDatumAn", "ZBuDtStrAn", "ZBuAnfZAn", "EXZBUANFZAN",
          "ZBuEndZAn", "EXZBUENDZAN", "ZBUBEZNR", "ZBuSSatz", "NULLZBU", "UWUSRCOD", "ZBUBICOD", "ZBUMITBI",
          "ZBuDatumSel", "ZE_ADREC"})
        EXPECT_NE(xb::findFunction(name), nullptr) << name;

    // ZE_ADREC by name: arguments left out keep their parts blank.
    Value r = byName("ze_adrec", {Value(false), Value(), Value("00C"), Value(ymd(2024, 3, 15)), Value("11:00")});
    EXPECT_TRUE(r.logical());
    DBCU();
    EXPECT_EQ(field("A"), "00C" + DCOD(ymd(2024, 3, 15)) + *ZCOD("11:00"));
    // End, subject and booking info were left out, which gives 2 + 4 + 3 blanks.
    EXPECT_EQ(field("B"), std::string(9, ' '));
}

}  // namespace
}  // namespace pyx::test
