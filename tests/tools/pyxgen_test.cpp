// pyxgen on a directory made by pyxsetup: what it writes is read back
// through the system's own open functions and accessors, as the program
// reads it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/holidays.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/rights.h"
#include "records/tebook.h"
#include "records/zebook.h"
#include "support/run_tool.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/groups.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

using Outcome = test::ToolOutcome;

// Both tools get the supervisor's password through the environment, since pyxsetup refuses to work
// when it has neither the variable nor a terminal to ask on.
Outcome runTool(const char* path, const std::vector<std::string>& args) {
    return test::runTool(path, args, {{"PYX_SUPV_PASSWORD", "Zeit-4711"}});
}

// Takes the fixed form HH:MM, so "22:30" gives 22 * 60 + 30 = 1350 and "24:00" gives 1440, the
// value that marks a booking running up to midnight. A blank time makes std::stoi throw, which
// fails the test.
int minutes(const std::string& hhmm) { return std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(3, 2)); }

// One booking as read from a year's file. The user is the code that UCod gives, not the ID, and
// start and end are minutes since midnight of the one date, so a shift over midnight has to be two
// of these.
struct Booking {
    std::string user;
    xb::Date date;
    int start, end;
    std::string subject;
};

// One record of the user table. The id is its key there, while the booking tables carry the code;
// subject is the plain number and must go through CODBEZNR before it is compared with
// Booking::subject.
struct Employee {
    std::string id, code, password, model;
    double subject = 0;
    xb::Date lastBooked;
};

// Gives each test a fresh directory already prepared by pyxsetup. A test runs pyxgen on it and
// then calls readBack, which fills the members the checks work on.
class PyxGen : public ::testing::Test {
protected:
    void SetUp() override {
        const bool shm = ::access("/dev/shm", W_OK) == 0;
        // mkdtemp replaces the six X in place and needs a writable buffer, hence the copy in t.
        // Memory-backed storage is taken where it can be written, the ordinary temporary directory
        // otherwise.
        std::string t = (shm ? std::string("/dev/shm") : fs::temp_directory_path().string()) + "/pyxgenXXXXXX";
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        root = t;
        data = root + "/data";
        xb::compile("1");
        records::registerBookingFunctions();
        // The data path is a global that readBack and some tests point at their own directory, so
        // the old value is kept for TearDown.
        saved = c_DatP;
        ASSERT_EQ(runTool(PYXSETUP_PATH, {data}).status, 0);
    }
    // Tables are closed before their files are removed. The error code keeps a failed removal from
    // throwing out of the teardown.
    void TearDown() override {
        dbe::DBCLOSEALL();
        c_DatP = saved;
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Reads back everything the generator wrote between from and to.
    void readBack(xb::Date from, xb::Date to) {
        c_DatP = data + "/";
        ASSERT_EQ(UD_USE(true), TOR_OPENED);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            const std::string id = dbe::fieldGet("ID").str();
            // These two records are not employees: pyxsetup makes the system record and the
            // supervisor, and the employee counts in the tests leave them out.
            if (id == "////" || id == "SUPV") continue;
            Employee e;
            e.id = id;
            e.code = UCod(dbe::fieldGet("B").num());
            e.password = dbe::fieldGet("C").str();
            e.subject = dbe::fieldGet("NR").num();
            e.lastBooked = dbe::fieldGet("LTE").date();
            e.model = dbe::fieldGet("MNR").str();
            EXPECT_TRUE(dbe::fieldGet("E").logical()) << id;
            std::string rights;
            const std::string coded = dbe::fieldGet("D").str();
            // The rights are coded in blocks of ten characters, each decoded with the same two
            // values derived from the ID. The plain text starts with the ID itself, so a record
            // coded for another ID shows up in the comparison below; with a four-character ID it
            // is 4 + 95 + 1 = 100 characters long.
            for (size_t i = 0; i < coded.size(); i += 10) rights += PWDEC(coded.substr(i, 10), STE(id, 1), STE(id, 2));
            EXPECT_EQ(rights, id + std::string(95, '1') + "2") << id;
            EXPECT_TRUE(readGroupSet(kUserGroupFields).has(1)) << "everyone is in group 1: " << id;
            EXPECT_FALSE(byCode.count(e.code)) << "two employees with one number: " << id;
            // The index is taken before push_back, so it is the position this employee is about to
            // get in staff.
            byCode[e.code] = staff.size();
            staff.push_back(e);
        }
        dbe::DBCLOSEALL();

        // Subjects, appointments and bookings are kept in one set of tables per year, so a span
        // from December to January opens two sets.
        for (int y = xb::dateYear(from); y <= xb::dateYear(to); ++y) {
            OpenArgs a;
            a.cBase = std::to_string(y);
            // A missing table must fail the test instead of being created empty on opening. The
            // same arguments serve all three tables of the year.
            a.lCreate = false;
            ASSERT_EQ(BZ_USE(true, a), TOR_OPENED) << y;
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                const double nr = dbe::fieldGet("NR").num();
                EXPECT_EQ(dbe::fieldGet("BZI").str(), CODBEZNR(nr));
                const GroupSet may = readGroupSet(kSubjectGroupFields);
                EXPECT_NE(may, GroupSet{}) << "nobody may book " << nr;
                // Group 1 is everyone: a subject open to it is open to no
                // department besides, so its form and its rights agree.
                if (may.has(1)) {
                    GroupSet one;
                    one.set(1);
                    EXPECT_EQ(may, one) << nr;
                }
                // Names are trimmed because table fields are padded with blanks. The key is the
                // coded number, the form in which appointments and bookings refer to a subject.
                subjects[y][CODBEZNR(nr)] = xb::alltrim(dbe::fieldGet("BEZ").str());
            }
            dbe::DBCLOSEALL();

            ASSERT_EQ(SE_USE(true, a), TOR_OPENED) << y;
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                EXPECT_TRUE(byCode.count(TBuUsrCod())) << "an appointment of nobody";
                EXPECT_TRUE(subjects[y].count(TBUBEZCOD()));
                EXPECT_LE(TBuAnfDt(), TBuEndDt());
                // Both ends count, so an appointment from the 3rd to the 5th enters three days.
                // The pair of user code and day number is the same key byDay uses, which lets the
                // tests look up a booked day here directly.
                for (xb::Date d = TBuAnfDt(); d <= TBuEndDt(); d = xb::addDays(d, 1))
                    away.insert({TBuUsrCod(), d.jd});
                // Counts records, not days: a two-week absence adds one.
                ++appointments;
            }
            dbe::DBCLOSEALL();

            ASSERT_EQ(ZE_USE(true, a), TOR_OPENED) << y;
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                // The accessors read the current record, so the booking has to be copied out
                // before DBSKIP moves on.
                Booking b{ZBuUsrCodAn(), ZBuDatumAn(), minutes(ZBuAnfZAn()), minutes(ZBuEndZAn()), ZBUBEZCODAN()};
                EXPECT_TRUE(EXZBUENDZAN()) << "an open booking";
                EXPECT_EQ(xb::dateYear(b.date), y) << "a booking in another year's file";
                EXPECT_GT(ZBuSSatz(), 0);
                bookings.push_back(b);
            }
            dbe::DBCLOSEALL();
        }
    }

    std::string root, data, saved;
    // readBack adds to these members and empties none of them. A test that reads twice must clear
    // the ones it counts.
    std::vector<Employee> staff;
    std::map<std::string, size_t> byCode;
    std::map<int, std::map<std::string, std::string>> subjects;  // year -> code -> name
    std::set<std::pair<std::string, int32_t>> away;
    std::vector<Booking> bookings;
    int appointments = 0;
};

// Bookings of one user and day, ordered by start.
std::map<std::pair<std::string, int32_t>, std::vector<Booking>> byDay(const std::vector<Booking>& all) {
    // A key comes into being only with its first booking, so no day's list is empty and the
    // callers may use front() and back() without asking. The map runs through one user's days in
    // date order before the next user.
    std::map<std::pair<std::string, int32_t>, std::vector<Booking>> days;
    for (const Booking& b : all) days[{b.user, b.date.jd}].push_back(b);
    for (auto& [k, v] : days)
        std::sort(v.begin(), v.end(), [](const Booking& x, const Booking& y) { return x.start < y.start; });
    return days;
}

TEST_F(PyxGen, TheDemoOrganisationReadsBackWithItsPasswordsAndTheBookingsOfTheLastWeeks) {
    const Outcome r = runTool(PYXGEN_PATH, {"--employees", "12", "--weeks", "3", "--passwords", data});
    ASSERT_EQ(r.status, 0) << r.err;
    // Three weeks end yesterday: today - 21 to today - 1 are 21 days, both ends included.
    const xb::Date to = xb::addDays(xb::today(), -1), from = xb::addDays(xb::today(), -21);
    readBack(from, to);
    ASSERT_EQ(staff.size(), 12u);

    // Every printed password opens its own employee's record and no other.
    std::map<std::string, std::string> printed;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream w(line);
        std::string id, first, last, pw;
        // A password line is recognised by its shape: exactly four words, the first of them four
        // characters long. The last test tries to read a fifth word; when there is none the
        // extraction fails before touching pw, which therefore still holds the password.
        if (w >> id >> first >> last >> pw && id.size() == 4 && !(w >> pw)) printed[id] = pw;
    }
    ASSERT_EQ(printed.size(), 12u) << r.out;
    // The first two employees are tried, each with the right password and with that of the next
    // record. The index i + 1 reaches 2, which the count of twelve above covers.
    for (size_t i = 0; i < 2; ++i) {
        const Employee& e = staff[i];
        ASSERT_TRUE(printed.count(e.id)) << e.id;
        EXPECT_TRUE(PWSCHK(printed[e.id], e.password, false)) << e.id;
        EXPECT_FALSE(PWSCHK(printed[staff[i + 1].id], e.password, false)) << e.id;
    }

    // The default subject of everyone is a subject of the year.
    const int year = xb::dateYear(to);
    for (const Employee& e : staff) EXPECT_TRUE(subjects[year].count(CODBEZNR(e.subject))) << e.id;
    // Every year holds the general subject the arrival of a user without a
    // default subject offers by name.
    for (const auto& [y, byCodeName] : subjects) {
        bool general = false;
        for (const auto& [code, subjectName] : byCodeName) general = general || subjectName == "Allgemein";
        EXPECT_TRUE(general) << y;
    }

    // Working days of the last three weeks: a lunch break, nothing overlapping.
    ASSERT_GT(bookings.size(), 12u * 10);
    std::map<std::string, xb::Date> last;
    for (const auto& [key, day] : byDay(bookings)) {
        const Booking& first = day.front();
        EXPECT_GE(first.date, from);
        EXPECT_LE(first.date, to);
        EXPECT_FALSE(away.count(key)) << "booked on an appointment day";
        bool lunch = false;
        for (size_t i = 0; i < day.size(); ++i) {
            EXPECT_LT(day[i].start, day[i].end);
            EXPECT_TRUE(byCode.count(day[i].user));
            EXPECT_TRUE(subjects[xb::dateYear(day[i].date)].count(day[i].subject));
            if (i > 0) {
                // Bookings may touch, as when the subject changes at 10:00, but not overlap. The
                // list is sorted by start, so comparing neighbours is enough. A gap of 30 minutes,
                // such as 12:00 to 12:30 (750 - 720), counts as the break.
                EXPECT_GE(day[i].start, day[i - 1].end) << "overlapping bookings";
                lunch = lunch || day[i].start - day[i - 1].end >= 30;
            }
        }
        // Two kinds of day need no lunch break: one that opens with the rest of last night's shift
        // at minute 0, and one whose first booking is a night shift starting at 22:00, minute
        // 1320.
        const bool nightOnly = first.start == 0 || first.start == 22 * 60;
        if (!nightOnly) {
            EXPECT_TRUE(lunch) << "a working day without a break";
        }
        // A user seen for the first time starts with a default date, which any real date exceeds.
        // The result is the latest day booked per user code, compared below with the date stored
        // in the user record.
        if (first.date > last[first.user]) last[first.user] = first.date;
    }
    for (const Employee& e : staff) EXPECT_EQ(e.lastBooked, last[e.code]) << e.id;

    // A second run refuses and adds nobody.
    const Outcome again = runTool(PYXGEN_PATH, {"--employees", "3", data});
    // Status 1 is a refusal because of what the directory holds; wrong arguments give 2.
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("already holds employees"), std::string::npos) << again.err;
    // Without this the duplicate check on byCode would report every employee on the second
    // reading, and staff would count 24.
    staff.clear();
    byCode.clear();
    bookings.clear();
    readBack(from, to);
    EXPECT_EQ(staff.size(), 12u);
}

// Weeks that reach back over a new year, as in the first days of January:
// every year's files get the same subjects and that year's bookings.
TEST_F(PyxGen, WeeksOverANewYearFillTheFilesOfBothYears) {
    // Sixty weeks are 420 days, more than a leap year's 366, so the span crosses a new year on
    // whatever day the test runs. Early in a year it can touch three calendar years, which is why
    // the loop below goes by year and not by a fixed pair.
    const Outcome r = runTool(PYXGEN_PATH, {"--employees", "3", "--weeks", "60", data});
    ASSERT_EQ(r.status, 0) << r.err;
    const xb::Date to = xb::addDays(xb::today(), -1), from = xb::addDays(xb::today(), -7 * 60);
    readBack(from, to);
    ASSERT_EQ(staff.size(), 3u);
    ASSERT_LT(xb::dateYear(from), xb::dateYear(to));
    std::set<int> booked;
    for (const Booking& b : bookings) booked.insert(xb::dateYear(b.date));
    for (int y = xb::dateYear(from); y <= xb::dateYear(to); ++y) {
        EXPECT_EQ(subjects[y], subjects[xb::dateYear(to)]) << y;
        // A year's part of at least a week holds working days.
        if (xb::makeDate(y, 12, 31).jd - from.jd >= 7 && to.jd - xb::makeDate(y, 1, 1).jd >= 7)
            EXPECT_TRUE(booked.count(y)) << "no bookings in " << y;
    }
}

// On 1 January the last weeks end in the year before; the new year holds the
// organisation all the same (its subjects, the same as the old year's), as
// the program's own change of year leaves it. pyxgen reads the system's
// clock, so it runs under a clock set to that day (faketime).
TEST_F(PyxGen, OnTheFirstOfJanuaryTheNewYearHoldsTheOrganisation) {
    // pyxsetup has run under the real clock, in the year before the one pyxgen is shown. readBack
    // creates nothing, so the new year's tables must exist when pyxgen has finished.
    const int year = xb::dateYear(xb::today()) + 1;
    // The shared helper is called directly because the environment differs here. The "@" starts
    // the clock at the given moment and lets it run on, while the monotonic clock stays real.
    const Outcome r = test::runTool("/usr/bin/faketime",
                                    {"-f", "@" + std::to_string(year) + "-01-01 09:00:00", PYXGEN_PATH, "--employees",
                                     "3", "--weeks", "2", data},
                                    {{"FAKETIME_DONT_FAKE_MONOTONIC", "1"}});
    ASSERT_EQ(r.status, 0) << "pyxgen under faketime (scripts/install-deps.sh installs it): " << r.err;
    // Two weeks before 1 January reach back to 18 December. The end is set to 1 January, not 31
    // December, so that readBack opens the new year's tables as well.
    readBack(xb::makeDate(year - 1, 12, 18), xb::makeDate(year, 1, 1));
    // Asserted before the comparison, since two empty maps would be equal too.
    ASSERT_EQ(subjects[year - 1].size(), 16u);
    EXPECT_EQ(subjects[year], subjects[year - 1]);
    for (const Employee& e : staff) EXPECT_TRUE(subjects[year].count(CODBEZNR(e.subject))) << e.id;
}

TEST_F(PyxGen, AYearHasHolidaysAndNightShiftsThatCrossMidnight) {
    // The year before this one is complete, so holidays, absences and night shifts can be expected
    // over its whole length.
    const int year = xb::dateYear(xb::today()) - 1;
    const Outcome r = runTool(PYXGEN_PATH, {"--employees", "8", "--year", std::to_string(year), data});
    ASSERT_EQ(r.status, 0) << r.err;
    readBack(xb::makeDate(year, 1, 1), xb::makeDate(year, 12, 31));
    ASSERT_EQ(staff.size(), 8u);
    // Without --passwords nobody of them can log in with a guess.
    EXPECT_FALSE(PWSCHK("", staff[0].password, false));
    // At least 24 appointment records, three per employee on average.
    EXPECT_GE(appointments, 8 * 3);

    const auto days = byDay(bookings);
    int nights = 0;
    for (const auto& [key, day] : days) {
        EXPECT_FALSE(away.count(key)) << "booked on an appointment day";
        // A night shift is stored as two bookings, one from 22:00 to 24:00 and one from 00:00 on
        // the next date. Only days whose last booking ends at minute 1440 are the first half of
        // one.
        if (day.back().end != 24 * 60) continue;
        ++nights;
        EXPECT_EQ(day.back().start, 22 * 60);
        // Continued from 00:00 the next morning on the same subject.
        const auto next = days.find({key.first, key.second + 1});
        // The night of 31 December goes on in the next year's file, which was not read, so its
        // second half cannot be looked up.
        if (key.second + 1 > xb::makeDate(year, 12, 31).jd) continue;
        ASSERT_NE(next, days.end()) << "a night shift that stops at midnight";
        EXPECT_EQ(next->second.front().start, 0);
        EXPECT_EQ(next->second.front().subject, day.back().subject);
    }
    EXPECT_GT(nights, 4);

    // The region's public holidays stand in the holiday table, where the
    // models and the attendance list look; nobody begins work on one.
    c_DatP = data + "/";
    ASSERT_GT(FT_USE(true, {.lCreate = false}), 0);
    std::map<int32_t, std::string> holidays;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        EXPECT_EQ(xb::alltrim(dbe::fieldGet("Religion").str()), "") << "a holiday for everybody";
        // Keyed by day number, so two holidays on one date would count once in the size checked
        // below.
        holidays[dbe::fieldGet("Datum").date().jd] = xb::alltrim(dbe::fieldGet("Feiertag").str());
    }
    dbe::DBCLOSEALL();
    // Seven fixed dates and the Monday after Easter, which moves: with Easter Sunday on 31 March
    // 2024 it is 1 April.
    for (const xb::Date d : {xb::makeDate(year, 1, 1), xb::makeDate(year, 1, 6), xb::makeDate(year, 5, 1),
                             xb::makeDate(year, 10, 3), xb::makeDate(year, 11, 1), xb::makeDate(year, 12, 25),
                             xb::makeDate(year, 12, 26), xb::addDays(OSTERSONNTAG(year), 1)})
        EXPECT_TRUE(holidays.count(d.jd)) << xb::dtoc(d);
    EXPECT_EQ(holidays.size(), 13u);
    EXPECT_EQ(holidays[xb::makeDate(year, 12, 25).jd], "1. Weihnachtstag");
    // A booking from minute 0 is exempt because it may be the end of a shift begun the evening
    // before, as when work from 22:00 on 30 April runs into 1 May.
    for (const Booking& b : bookings)
        if (b.start > 0) EXPECT_FALSE(holidays.count(b.date.jd)) << b.user << " works on " << xb::dtoc(b.date);

    // The models: everybody works the full day; each week of night shifts is
    // the night model assigned from its Monday to its Thursday.
    for (const Employee& e : staff) EXPECT_EQ(e.model, "001") << e.id;
    c_DatP = data + "/";
    ASSERT_EQ(UD_USE(true), TOR_OPENED);
    // DBSEEK searches the active order, so the one keyed by the ID has to be selected first.
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV")));
    EXPECT_EQ(dbe::fieldGet("MNR").str(), "001") << "the supervisor's lines come from the model too";
    EXPECT_GT(dbe::fieldGet("NR").num(), 0) << "and have a subject";
    dbe::DBCLOSEALL();
    ASSERT_GT(MO_USE(true, {.lCreate = false}), 0);
    std::set<std::string> models;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) models.insert(dbe::fieldGet("MNr").str());
    EXPECT_EQ(models, (std::set<std::string>{"001", "002", "003"}));
    ASSERT_GT(MP_USE(true, {.lCreate = false}), 0);
    // Slots are listed in record order, and the comparison below depends on that order. Times are
    // trimmed, so a slot without any leaves only the dashes.
    std::map<std::string, std::vector<std::string>> rules;  // model -> slot: days core from-to break
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
        rules[dbe::fieldGet("MNR").str()].push_back(
            dbe::fieldGet("MPeri").str() + ":" + std::to_string(int(dbe::fieldGet("MPTage").num())) + " " +
            xb::alltrim(dbe::fieldGet("KBis").str()) + "-" + xb::alltrim(dbe::fieldGet("GVon").str()) + " " +
            xb::alltrim(dbe::fieldGet("P1Von").str()) + "-" + xb::alltrim(dbe::fieldGet("P1Bis").str()));
    // Model 001 has five days with times and two without, model 003 four and three; both add up to
    // a week of seven. The blank slot reads "02:2 - -".
    EXPECT_EQ(rules["001"], (std::vector<std::string>{"01:5 08:00-16:30 12:00-12:30", "02:2 - -"}));
    EXPECT_EQ(rules["003"], (std::vector<std::string>{"01:4 22:00-06:00 02:00-02:30", "02:3 - -"}));
    dbe::DBCLOSEALL();
    // This table is opened by a date in the year, where the others take the year as text.
    ASSERT_GT(MK_USE(true, {.cBase = xb::makeDate(year, 1, 1), .lCreate = false}), 0);
    // The assignments name the employee by ID, the bookings by code; this map translates, so that
    // nightModel gets the same keys as days.
    std::map<std::string, std::string> codeOf;
    for (const Employee& e : staff) codeOf[e.id] = e.code;
    std::set<std::pair<std::string, int32_t>> nightModel;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        EXPECT_EQ(dbe::fieldGet("MNR").str(), "003");
        const xb::Date von = dbe::fieldGet("VON").date(), bis = dbe::fieldGet("BIS").date();
        // The weekday is counted from Sunday as 1, which makes Monday 2. Adding three days gives
        // Thursday, the four nights of model 003's first slot.
        EXPECT_EQ(xb::dateDow(von), 2) << "a Monday";
        EXPECT_EQ(bis, xb::addDays(von, 3));
        for (xb::Date d = von; d <= bis; d = xb::addDays(d, 1)) nightModel.insert({codeOf[dbe::fieldGet("ID").str()], d.jd});
    }
    dbe::DBCLOSEALL();
    for (const auto& [key, day] : days)
        if (day.back().end == 24 * 60) EXPECT_TRUE(nightModel.count(key)) << "a night shift without the night model";
    // About 230 working days each, less holidays and sick days.
    std::map<std::string, int> worked;
    // Counts dates with at least one booking, so a week of four nights gives five: Monday to
    // Thursday evening and the Friday morning on which the last one ends.
    for (const auto& [key, day] : days) ++worked[key.first];
    for (const auto& [user, n] : worked) {
        EXPECT_GT(n, 180) << user;
        EXPECT_LT(n, 262) << user;
    }
}

TEST_F(PyxGen, ADirectoryWithoutTablesIsRefusedAndStaysEmpty) {
    // This directory lies beside data and has never seen pyxsetup, so the message must point the
    // user to that tool and nothing may be written.
    const std::string empty = root + "/empty";
    fs::create_directory(empty);
    const Outcome r = runTool(PYXGEN_PATH, {empty});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("pyxsetup"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(empty));
    EXPECT_EQ(runTool(PYXGEN_PATH, {"--employees", "0", data}).status, 2);
    // Here the option takes the directory name as its value, which is no number of weeks. Like the
    // zero employees above, it is a usage error with status 2, not a refusal with 1.
    EXPECT_EQ(runTool(PYXGEN_PATH, {"--weeks", data}).status, 2);
}

TEST_F(PyxGen, HelpAndVersionAreAnsweredAndAnUnknownOptionIsRefused) {
    Outcome r = runTool(PYXGEN_PATH, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: pyxgen"), std::string::npos) << r.out;
    r = runTool(PYXGEN_PATH, {"--version"});
    EXPECT_EQ(r.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the name.
    EXPECT_EQ(r.out.rfind("pyxgen ", 0), 0u) << r.out;
    r = runTool(PYXGEN_PATH, {"--colour", data});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: pyxgen"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pyx
