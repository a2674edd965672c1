/*
 * Passes staged rows one by one to bookRow and compares the result of each row, the bookings then
 * in the table, the counters and the employees held back with the case. The users' table is opened
 * once in SetUp, while each case gets a new booking table, filled with the bookings it starts
 * from. In two cases a second process locks a record before the first row and lets go after it, so
 * that the later rows run without the lock. The set of held employees and the counters run through
 * the rows of a case, so their order counts.
 */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// The booking stage of the terminal import by a table of cases: staged rows
// booked into a real booking table beside the bookings already there, and
// the rows of an employee another process holds kept for the next run.
#include "admin/izbook.h"

#include <filesystem>
#include <optional>

#include "admin_env.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "records/openbook.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "support/child_holder.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "users/selection.h"

namespace pyx::admin::iz {
// Results read as words in a failure.
void PrintTo(RowResult r, std::ostream* os) { *os << (r == RowResult::Kept ? "Kept" : "Booked"); }
}  // namespace pyx::admin::iz

namespace pyx::admintest {
namespace {

namespace fs = std::filesystem;
using admin::iz::RowResult;
using admin::iz::StagedLine;

const xb::Date kDay = xb::makeDate(2024, 3, 12), kEve = xb::makeDate(2024, 3, 11);

// A booking there before the rows (open without an end).
struct Before {
    int user;
    xb::Date day;
    const char* start;
    const char* end;
    double subject;
};

// Who another process holds while the rows are booked.
enum class Hold { Nobody, Anna, FirstBooking };

class IzBook : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        records::registerPackFunctions();
        // The night case has its leave at 03:00, between these two times, while the leaves at
        // 16:00 lie outside them. Both are globals, so TearDown clears them again.
        z_NPAnfZ = "21:00";
        z_NPEndZ = "07:00";
        OpenArgs u;
        u.lCreate = true;
        ASSERT_GT(UD_USE(true, u), 0);
        usersArea = dbe::SELECT();
        auto user = [](const char* id, int b, int nr, double rate) {
            dbe::DBAPPEND();
            dbe::fieldPut("ID", xb::Value(id));
            dbe::fieldPut("B", xb::Value(b));
            dbe::fieldPut("NR", xb::Value(nr));
            dbe::fieldPut("MK1", xb::Value(rate));
            dbe::fieldPut("NAME", xb::Value(id));
        };
        // ANNA has a rate and BERT has none. That is why a booking opened by a row of employee 1
        // ends in r in the expected lists and one of employee 2 does not.
        user("ANNA", 1, 0, 40);
        user("BERT", 2, 55, 0);
        DBCU();
    }
    void TearDown() override {
        z_NPAnfZ.clear();
        z_NPEndZ.clear();
        AdminTest::TearDown();
    }
    // A booking table of its own for each case, holding the bookings before.
    void freshBookings(const std::vector<Before>& before) {
        // The table of the case before is still open under this alias and must be closed before
        // its files are deleted and a new one is created.
        if (dbe::WorkArea* a = dbe::workspace().findAlias("ZE")) {
            dbe::DBSELECTAREA(a->number());
            dbe::DBCLOSEAREA();
        }
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("QVA2024", 0) == 0) fs::remove(e.path());
        OpenArgs z;
        z.lCreate = true;
        ASSERT_GT(ZE_USE(true, z), 0);
        bookingsArea = dbe::SELECT();
        for (const Before& b : before) {
            ASSERT_TRUE(ADD_REC(1));
            // No rate is given here, so a booking from before that a row only closes shows no r
            // afterwards, while one the row opens for ANNA does.
            TimeBookingParts p{.user = xb::Value(double(b.user)),
                               .date = xb::Value(b.day),
                               .start = xb::Value(b.start),
                               .subject = xb::Value(b.subject)};
            if (b.end) p.end = xb::Value(b.end);
            ASSERT_TRUE(ZE_WRREC(true, p));
            DBCU();
        }
    }
    // "user dd.mm start-end subject", and " r" with a rate, of every booking in file order.
    std::vector<std::string> bookings() {
        std::vector<std::string> out;
        dbe::DBSELECTAREA(bookingsArea);
        // Order 0 walks the records as they were appended, so a new booking comes after those
        // there before. The order in use is put back at the end.
        const int order = dbe::ordSetFocus(0);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            if (dbe::Deleted()) continue;
            // A holds the employee in characters 0 to 2, the date in 3 to 6 and the start in 7 and
            // 8; B holds the subject in 0 to 3 and the end in 4 and 5. The date becomes 20240312
            // and is cut to 12.03.
            const std::string a = dbe::fieldGet("A").str(), b = dbe::fieldGet("B").str();
            const std::string day = xb::dtos(DDEC(a.substr(3, 4)));
            std::string s = std::to_string(Udec(a.substr(0, 3))) + " " + day.substr(6, 2) + "." + day.substr(4, 2) +
                            " " + ZDEC(a.substr(7, 2)) + "-" + ZDEC(b.substr(4, 2)) + " " +
                            std::to_string(long(DECBEZNR(b.substr(0, 4))));
            if (!xb::alltrim(dbe::fieldGet("D").str()).empty()) s += " r";
            out.push_back(s);
        }
        dbe::ordSetFocus(order);
        return out;
    }
    int usersArea = 0, bookingsArea = 0;
};

TEST_F(IzBook, ARowOpensClosesOrSplitsTheBookingsOrIsKeptForTheNextRun) {
    struct Case {
        const char* name;
        // With 1 a row carries start and end. With 2 the kind says whether it is an arrival, a
        // leave or an absence. With 3 the rows use X, which is none of these, and an event closes
        // the open booking or, if there is none, opens one.
        int satzArt;
        std::vector<Before> before;
        std::vector<StagedLine> rows;
        std::vector<RowResult> results;
        std::vector<std::string> after;
        // Rows are counted here, not bookings: the one booking 08:00-16:00, found again by its
        // arrival and by its leave, gives alreadyBooked 2.
        int alreadyBooked = 0, goWithoutCome = 0, kept = 0;
        Hold hold = Hold::Nobody;
        int releaseAfter = -1;  // the holder lets go after this row
    };
    const RowResult B = RowResult::Booked, K = RowResult::Kept;
    // The night case starts with 22:00 on the 11th and a leave at 03:00 on the 12th. The old
    // booking is closed at 24:00 and a second one, 00:00-03:00 with the same subject 10, is
    // written for the 12th, so neither crosses midnight.
    const std::vector<Case> cases = {
        {"an arrival opens a booking at the employee's rate", 2, {}, {{1, kDay, "08:00", "B", 10}}, {B},
         {"1 12.03 08:00-  :   10 r"}},
        {"an arrival of an employee without a rate", 2, {}, {{2, kDay, "09:00", "B", 55}}, {B},
         {"2 12.03 09:00-  :   55"}},
        {"a leave closes the open booking", 2, {{1, kDay, "08:00", nullptr, 10}}, {{1, kDay, "16:00", "A", 0}}, {B},
         {"1 12.03 08:00-16:00 10"}},
        {"a leave with nothing booked that day gets a booking without a start", 2, {},
         {{1, kDay, "16:00", "A", 0}}, {B}, {"1 12.03   :  -16:00 10 r"}},
        {"a leave after the day's booking closed is a leave without an arrival", 2,
         {{1, kDay, "08:00", "12:00", 10}}, {{1, kDay, "16:00", "A", 0}}, {B}, {"1 12.03 08:00-12:00 10"}, 0, 1},
        {"a change of subject closes the open booking and opens one of its own", 2,
         {{1, kDay, "08:00", nullptr, 10}}, {{1, kDay, "12:00", "B", 20}}, {B},
         {"1 12.03 08:00-12:00 10", "1 12.03 12:00-  :   20 r"}},
        {"an absence closes the open booking and opens the absence", 2, {{2, kDay, "07:00", nullptr, 55}},
         {{2, kDay, "10:00", "C", 13}}, {B}, {"2 12.03 07:00-10:00 55", "2 12.03 10:00-  :   13"}},
        {"a leave in the night window ends the evening's booking at midnight", 2,
         {{1, kEve, "22:00", nullptr, 10}}, {{1, kDay, "03:00", "A", 0}}, {B},
         {"1 11.03 22:00-24:00 10", "1 12.03 00:00-03:00 10 r"}},
        {"lines booked before are counted and not booked again", 2, {{1, kDay, "08:00", "16:00", 10}},
         {{1, kDay, "08:00", "B", 10}, {1, kDay, "16:00", "A", 0}}, {B, B}, {"1 12.03 08:00-16:00 10"}, 2},
        {"start and end in one line", 1, {}, {{1, kDay, "08:00", "16:30", 10}}, {B}, {"1 12.03 08:00-16:30 10 r"}},
        {"the same start and end booked before", 1, {{1, kDay, "08:00", "16:30", 10}},
         {{1, kDay, "08:00", "16:30", 10}}, {B}, {"1 12.03 08:00-16:30 10"}, 1},
        {"alternating events open, close and open again", 3, {},
         {{1, kDay, "08:00", "X", 10}, {1, kDay, "12:00", "X", 10}, {1, kDay, "13:00", "X", 10}}, {B, B, B},
         {"1 12.03 08:00-12:00 10 r", "1 12.03 13:00-  :   10 r"}},
        {"an employee another process holds is kept with his later rows, the others booked", 2, {},
         {{1, kDay, "08:00", "B", 10}, {2, kDay, "09:00", "B", 55}, {1, kDay, "16:00", "A", 0}}, {K, B, K},
         {"2 12.03 09:00-  :   55"}, 0, 0, 2, Hold::Anna, 0},
        {"a booking another process holds keeps the leave that would close it, and what follows", 2,
         {{1, kDay, "08:00", nullptr, 10}}, {{1, kDay, "12:00", "A", 0}, {1, kDay, "13:00", "B", 10}}, {K, K},
         {"1 12.03 08:00-  :   10"}, 0, 0, 2, Hold::FirstBooking, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshBookings(c.before);
        const std::string usersFile = dbe::workspace().findArea(usersArea)->fileName();
        const std::string bookingsFile = dbe::workspace().findArea(bookingsArea)->fileName();
        std::optional<test::ChildHolder> other;
        if (c.hold != Hold::Nobody) {
            const std::string file = c.hold == Hold::Anna ? usersFile : bookingsFile;
            other.emplace([&] {
                dbe::DBUSEAREA(true, "", file, "", true, false);
                // Record 1 is ANNA, appended first in SetUp, or the first booking of the case. The
                // table is opened shared because this process has it open too.
                dbe::DBGOTO(1);
                return dbe::RLOCK();
            });
            ASSERT_TRUE(other->ok());
        }
        const admin::iz::BookRules rules{.satzArt = c.satzArt, .kindCome = "B", .kindGo = "A", .subjCome = 10};
        const admin::iz::BookTables tables{.users = usersArea, .bookings = bookingsArea};
        std::set<int> held;
        admin::TerminalImportCounts counts;
        std::vector<RowResult> results;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            ASSERT_TRUE(users::USELNR(usersArea, c.rows[i].user));
            results.push_back(admin::iz::bookRow(rules, c.rows[i], tables, held, counts));
            // Rows after this one meet no lock any more. ANNA's row 2 is still kept because her
            // number is in held; booking it would record a leave whose arrival is still waiting.
            if (int(i) == c.releaseAfter) other->release();
        }
        other.reset();
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(bookings(), c.after);
        EXPECT_EQ(counts.alreadyBooked, c.alreadyBooked);
        EXPECT_EQ(counts.goWithoutCome, c.goWithoutCome);
        EXPECT_EQ(counts.kept, c.kept);
        EXPECT_EQ(counts.writeFaults, 0);
        // Both hold cases concern employee 1, so that number must be in the set exactly when
        // something was locked.
        EXPECT_EQ(held.count(1) > 0, c.hold != Hold::Nobody);
    }
}

}  // namespace
}  // namespace pyx::admintest
