// Lookups on user records: display names, the period test, group bits,
// change stamps, employer names, and the lookups that put the table back by
// the key it stood on (also when it stood at its end).
#include "users/lookups.h"

#include "records/pack.h"
#include "users_env.h"

namespace pyx::test {
namespace {

using namespace users;

// Checks the user lookups against a prepared user table that SetUp opens, with its work area kept
// in the fixture. A test usually puts the table on a user with onUser, selects work area 1 and
// passes the user area, so that a lookup which wrongly relied on the selected area would show.
// Besides the returned values, some tests check that the selected area, the record and the index
// order are as before the call. The change stamps run on a scripted clock, and the employer
// lookups work on a plain array.
class UserLookups : public SelectionTest {
protected:
    void SetUp() override {
        SelectionTest::SetUp();
        area = openUsers();
    }
    int area = 0;
};

// Mode 0 gives the name alone, 1 adds the id, 2 the number, 3 both; an unknown mode such as 7
// falls back to the name. Ids keep their padding to four characters. With an empty name a single
// blank is left and the comma goes too, hence " NONM".
TEST_F(UserLookups, DisplayNamesByMode) {
    struct Case {
        const char* id;
        int mode;
        bool firstFirst;
        const char* want;
    } cases[] = {
        {"ABCD", 0, false, "Maier Anna"},
        {"ABCD", 1, false, "Maier Anna, ABCD"},
        {"ABCD", 2, false, "Maier Anna, 101"},
        {"ABCD", 3, false, "Maier Anna, 101/ABCD"},
        {"ABCD", 2, true, "Anna Maier, 101"},
        {"ABCD", 7, false, "Maier Anna"},
        {"AB", 3, false, "Abel Bernd, 102/AB  "},
        {"AB", 1, false, "Abel Bernd, AB  "},
        {"NONM", 0, false, " "},
        {"NONM", 1, false, " NONM"},
        {"NONM", 3, false, " 109/NONM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.mode));
        onUser(c.id);
        // Called once with the area passed while another is selected, and once with 0, which
        // stands for the selected area.
        dbe::DBSELECTAREA(1);
        EXPECT_EQ(UsrName(area, c.mode, c.firstFirst), c.want);
        dbe::DBSELECTAREA(area);
        EXPECT_EQ(UsrName(0, c.mode, c.firstFirst), c.want);
    }
}

// Both ends compare strictly. ZZ01, who enters on 1 July, is hidden for a period ending on 1 July
// and shown for one ending on 2 July; ABX, who left on 31 March, is hidden from 31 March and shown
// from 30 March.
TEST_F(UserLookups, ShownForAPeriodByEntryAndLeavingDates) {
    const xb::Date d30 = xb::makeDate(2024, 3, 30), d31 = xb::makeDate(2024, 3, 31);
    const xb::Date j1 = xb::makeDate(2024, 7, 1), j2 = xb::makeDate(2024, 7, 2);
    struct Case {
        const char* id;
        xb::Date from, to;
        bool shown;
    } cases[] = {
        {"ZZ01", d30, j1, false},  // entry on the last day
        {"ZZ01", d30, j2, true},
        {"ABX", d31, j2, false},   // left on the first day
        {"ABX", d30, j2, true},
        {"MUEX", d30, j2, false},  // inactive without a leaving date
        {"ABCD", j2, j2, true},    // active without an entry date
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        onUser(c.id);
        EXPECT_EQ(ZEIGUSR(area, c.from, c.to), c.shown);
    }
}

// Group n is in word (n - 1) / 32, counted from 0, with the value 2^(31 - (n - 1) % 32): group 5
// is 2^27 in the first word. Numbers outside 1 to 128, here 0 and 129, answer false.
TEST_F(UserLookups, GroupBitsOfTheFourWords) {
    struct Case {
        const char* id;
        int group;
        bool member;
    } cases[] = {
        {"LANG", 32, true}, {"LANG", 31, false}, {"LANG", 128, true}, {"LANG", 1, false}, {"K1", 33, true},
        {"K1", 64, false},  {"K1", 96, false},   {"K1", 1, false},    {"ABCD", 5, true},  {"ABCD", 6, false},
        {"AB", 7, true},    {"ABCD", 0, false},  {"ABCD", 129, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.group));
        onUser(c.id);
        dbe::DBSELECTAREA(1);
        EXPECT_EQ(MitgldUG(c.group, area), c.member);
        EXPECT_EQ(MitgldUG(c.group), c.member);  // the area of alias UD
        // The evaluated text names area 2 literally, so the table has to be open there.
        EXPECT_EQ(xb::evalText("MitgldUG(" + std::to_string(c.group) + ", 2)").logical(), c.member);
    }
    // The stored words: group 32 is the value 1 of A, group 33 the highest
    // bit of UDH, group 128 the value 1 of UDJ.
    onUser("LANG");
    EXPECT_EQ(dbe::workspace().area(area).get("A").num(), 1);
    EXPECT_EQ(dbe::workspace().area(area).get("UDJ").num(), 1);
    onUser("K1");
    EXPECT_EQ(dbe::workspace().area(area).get("UDH").num(), 2147483648.0);
}

// Each call hands out the next entry of its list and repeats the last one when the list is used
// up. Seconds and days count separately. Both lists need at least one entry before a reading,
// since size() - 1 wraps round on an empty one.
class StepClock : public xb::Clock {
public:
    std::vector<double> secs;
    std::vector<xb::Date> days;
    size_t si = 0, di = 0;
    double secondsSinceMidnight() override { return secs[std::min(si++, secs.size() - 1)]; }
    xb::Date today() override { return days[std::min(di++, days.size() - 1)]; }
    void sleepHundredths(int) override {}
};

TEST_F(UserLookups, ChangeStampsOfOneClockReadingAndTheirReadableForm) {
    const xb::Date day = xb::makeDate(2024, 6, 12), next = xb::makeDate(2024, 6, 13);
    StepClock c;
    // The readings are 09:05:59.5 and 09:06:00; the stamp must keep the minute of the first.
    c.secs = {9 * 3600 + 5 * 60 + 59.5, 9 * 3600 + 6 * 60};
    c.days = {day};
    xb::setClock(&c);
    userKZ = UCod(4);
    const std::string stamp = CODAEPTK();
    EXPECT_EQ(stamp, UCod(4) + DCOD(day) + *ZCOD("09:05"));
    // Midnight passes between the readings: the date of the later one.
    StepClock m;
    m.secs = {86399.9, 0.4};
    m.days = {day, next};
    xb::setClock(&m);
    EXPECT_EQ(CODAEPTK(), UCod(4) + DCOD(next) + *ZCOD("00:00"));
    // Both clocks are locals of this test, so the pointer must be dropped before they go out of
    // scope.
    xb::setClock(nullptr);

    onUser("OTTO");
    dbe::ordSetFocus(1);
    dbe::DBSELECTAREA(1);
    EXPECT_EQ(DECAEPTK(stamp, area), "Mueller Dieter, MUEL " + xb::dtoc(day) + " 09:05");
    EXPECT_EQ(DECAEPTK(stamp, area, false), "MUEL " + xb::dtoc(day) + " 09:05");
    // No user has the number 77, so the question marks replace name and id while date and time
    // stay readable.
    const std::string gone = UCod(77) + DCOD(day) + *ZCOD("17:30");
    EXPECT_EQ(DECAEPTK(gone, area), "??? " + xb::dtoc(day) + " 17:30");
    EXPECT_EQ(dbe::SELECT(), 1);
    EXPECT_EQ(currentId(), "OTTO");
    EXPECT_EQ(dbe::workspace().area(area).ordNumber(), 1);
}

TEST_F(UserLookups, IdAndPasswordLookupsPutTheTableBackByKey) {
    for (bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd ? "from the end" : "from OTTO");
        dbe::DBSELECTAREA(area);
        dbe::ordSetFocus(4);
        if (atEnd) {
            dbe::DBGOBOTTOM();
            // One skip beyond the last record puts the table at its end, where there is no key to
            // return to.
            dbe::DBSKIP(1);
        } else {
            onUser("OTTO");
        }
        dbe::DBSELECTAREA(1);
        EXPECT_EQ(EUID(4, area), "MUEL");
        // An unknown number gives four blanks, the width of an id, whereas an unknown id gives an
        // empty password.
        EXPECT_EQ(EUID(77, area), "    ");
        EXPECT_EQ(EUSRPW("ABCD", area), "coded-anna");
        EXPECT_EQ(EUSRPW("QQQQ", 0), "");
        EXPECT_EQ(dbe::SELECT(), 1);
        EXPECT_EQ(dbe::workspace().area(area).ordNumber(), 4);
        EXPECT_EQ(currentId(), atEnd ? "<eof>" : "OTTO");
    }
    // EUNR leaves the table on the user found.
    EXPECT_EQ(EUNR(area, "MUEL"), 4);
    EXPECT_EQ(currentId(), "MUEL");
    EXPECT_EQ(EUNR(area, "QQ"), 0);
    EXPECT_EQ(dbe::SELECT(), 1);
}

// The name searched for is trimmed and compared without regard to case, but the stored name is not
// trimmed. A value that is no array counts as having no rows and gives 0.
TEST_F(UserLookups, EmployerNamesAndNumbers) {
    const xb::Value rows = xb::Value::array({xb::Value::array({xb::Value("Firma A"), xb::Value(1)}),
                                             xb::Value::array({xb::Value("firma b"), xb::Value(2)}),
                                             xb::Value::array({xb::Value("Trail  "), xb::Value(3)})});
    EXPECT_EQ(DgNr(" FIRMA B ", rows), 2);
    EXPECT_EQ(DgNr("firma a", rows), 1);
    EXPECT_EQ(DgNr("Trail", rows), 0);  // stored with trailing blanks
    EXPECT_EQ(DgNr("Firma C", rows), 0);
    EXPECT_EQ(Dienstgeber(2, rows), "firma b");
    EXPECT_EQ(Dienstgeber(9, rows), "");
    EXPECT_EQ(DgNr("x", xb::Value()), 0);
}

}  // namespace
}  // namespace pyx::test
