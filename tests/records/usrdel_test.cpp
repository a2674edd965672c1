// Per-user deletion and packing over real year files: which years a walk
// covers, which rows it touches, and a row locked elsewhere reported as such.
#include "records/usrdel.h"

#include <fstream>
#include <iterator>

#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "tables/tables_env.h"

namespace pyx::test {
namespace {

using xb::Value;

class UsrDelTest : public TablesTest {
protected:
    // A booking of the user on the date in the year file of the date.
    void booking(int user, xb::Date d, const char* start = "08:00") {
        append(ZE_USE, xb::left(xb::dtos(d), 4), {{"A", Value(UCod(user) + DCOD(d) + *ZCOD(start))}});
    }
    void appointment(int user, xb::Date from, xb::Date to) {
        append(SE_USE, xb::left(xb::dtos(from), 4),
               {{"A", Value(UCod(user) + DCOD(to))}, {"B", Value(CODBEZNR(7) + DCOD(from))}});
    }
    void append(int (*use)(bool, const OpenArgs&), const std::string& year,
                const std::map<std::string, Value>& fields) {
        int area = 0;
        ASSERT_GT(use(true, {.cBase = year, .nArea = &area}), 0);
        ASSERT_TRUE(ADD_REC(1));
        for (const auto& [n, v] : fields) dbe::fieldPut(n, v);
        DBCU();
        use(false, {.nArea = area});
    }
    void assignment(const char* id, xb::Date bis) {
        int area = 0;
        ASSERT_GT(MK_USE(true, {.cBase = bis, .nArea = &area}), 0);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("ID", Value(id));
        dbe::fieldPut("VON", Value(xb::makeDate(xb::dateYear(bis), 1, 1)));
        dbe::fieldPut("BIS", Value(bis));
        DBCU();
        MK_USE(false, {.nArea = area});
    }
    void message(int owner, const char* box, const char* title = "t") {
        int area = 0;
        ASSERT_GT(NA_USE(true, {.nArea = &area}), 0);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("MsgO", Value(owner));
        dbe::fieldPut("MsgD", Value(box));
        dbe::fieldPut("MsgTitle", Value(title));
        dbe::fieldPut("MsgDate", Value("20240301"));
        DBCU();
        NA_USE(false, {.nArea = area});
    }
    // Visible records of a file whose first field part belongs to the user code.
    int left(const std::string& file, const std::string& prefix, const char* field = "A") {
        dbe::DBUSEAREA(true, "", dir + file, "", true);
        int n = 0;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) {
            const Value v = dbe::fieldGet(field);
            const std::string s = v.isNum() ? xb::str(v.num(), 4, 0) : v.str();
            n += s.compare(0, prefix.size(), prefix) == 0;
        }
        dbe::DBCLOSEAREA();
        return n;
    }
    // Record number of the first visible record whose field starts with prefix.
    int64_t recordOf(const std::string& file, const std::string& prefix) {
        dbe::DBUSEAREA(true, "", dir + file, "", true);
        int64_t r = 0;
        for (dbe::DBGOTOP(); !dbe::Eof() && !r; dbe::DBSKIP(1))
            if (dbe::fieldGet("A").str().compare(0, prefix.size(), prefix) == 0) r = dbe::RECNO();
        dbe::DBCLOSEAREA();
        return r;
    }
    std::string bytes(const std::string& file) {
        std::ifstream in(dbe::resolveFile(dir + file), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(UsrDelTest, BookingsOfTheUserGoInEveryYearOfTheWalkAndNoNeighbourIsTouched) {
    for (int y : {2024, 2022, 2021}) {
        for (int u : {4, 5, 6}) booking(u, ymd(y, 2, 1));
        booking(5, ymd(y, 6, 1), "09:30");
    }
    const std::string five = UCod(5);
    struct Case {
        const char* what;
        xb::Date start, bound;
        int result;
        int left2024, left2022;
    };
    // No file for 2023: without a bound the walk ends there; with one it goes
    // on to 2022, so no older booking outlives its user.
    const std::vector<Case> cases = {
        {"no bound: 2024 only", ymd(2024, 3, 1), {}, 2, 0, 2},
        {"bound 2020: 2024, 2022 and 2021", ymd(2024, 3, 1), ymd(2020, 1, 1), 4, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The working period's own bookings stay open meanwhile.
        ASSERT_EQ(ZE_USE(true), TOR_OPENED);
        UserDeletionReport r;
        EXPECT_EQ(ZE_USRDEL(5, c.start, c.bound, &r), c.result);
        EXPECT_EQ(r.deleted, c.result);
        EXPECT_EQ(r.locked, 0);
        EXPECT_EQ(left("QVA2024.DBF", five), c.left2024);
        EXPECT_EQ(left("QVA2022.DBF", five), c.left2022);
        for (const char* f : {"QVA2024.DBF", "QVA2022.DBF", "QVA2021.DBF"}) {
            EXPECT_EQ(left(f, UCod(4)), 1) << f;
            EXPECT_EQ(left(f, UCod(6)), 1) << f;
        }
        ZE_USE();
    }
    EXPECT_FALSE(exists("QVA2023.DBF"));  // never created by the walk
    // A bound in a later year than the start: the start's year only.
    booking(5, ymd(2022, 7, 1));
    EXPECT_EQ(ZE_USRDEL(5, ymd(2022, 8, 1), ymd(2024, 1, 1)), 1);
    // Nothing of the user: a count of 0, not a failure.
    EXPECT_EQ(ZE_USRDEL(33, ymd(2024, 8, 1)), 0);
}

TEST_F(UsrDelTest, ALockedRowIsReportedAndNotCountedAsDone) {
    booking(5, ymd(2024, 1, 2));
    booking(5, ymd(2024, 1, 3));
    booking(5, ymd(2024, 1, 4));
    appointment(5, ymd(2024, 1, 2), ymd(2024, 1, 9));
    appointment(5, ymd(2024, 2, 2), ymd(2024, 2, 9));
    assignment("ANNA", ymd(2024, 12, 31));
    assignment("ANNA", ymd(2024, 6, 30));
    message(5, "S");
    message(5, "R");
    struct Case {
        const char* what;
        std::string file;
        int64_t recno;
        std::function<int(UserDeletionReport*)> run;
        int total;
    };
    const std::vector<Case> cases = {
        {"bookings", "QVA2024.DBF", recordOf("QVA2024.DBF", UCod(5) + DCOD(ymd(2024, 1, 3))),
         [](UserDeletionReport* r) { return ZE_USRDEL(5, ymd(2024, 5, 1), {}, r); }, 3},
        {"appointments", "QVB2024.DBF", 2, [](UserDeletionReport* r) { return SE_USRDEL(5, ymd(2024, 5, 1), {}, r); },
         2},
        {"assignments", "QVR2024.DBF", 1,
         [](UserDeletionReport* r) { return MK_USRDEL("ANNA", ymd(2024, 5, 1), {}, r); }, 2},
        {"mailbox", "QVN.DBF", 2, [](UserDeletionReport* r) { return NA_USRDEL(5, r); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserDeletionReport r;
        {
            Holder other(dir + c.file, Holder::Mode::RecordLock, c.recno);
            ASSERT_TRUE(other.ok());
            EXPECT_EQ(c.run(&r), USRDEL_LOCKED);
        }
        EXPECT_EQ(r.deleted, c.total - 1);
        EXPECT_EQ(r.locked, 1);
        // Once the lock is gone, the rest goes.
        EXPECT_EQ(c.run(&r), 1);
        EXPECT_EQ(r.locked, 0);
        EXPECT_EQ(c.run(&r), 0);
    }
}

TEST_F(UsrDelTest, AppointmentsAndAssignmentsSkipMissingYearsOnlyWithABound) {
    appointment(5, ymd(2024, 1, 2), ymd(2024, 1, 9));
    appointment(5, ymd(2022, 1, 2), ymd(2022, 1, 9));
    appointment(6, ymd(2022, 1, 2), ymd(2022, 1, 9));
    // The user part decides: written by another user for user 5 counts, and
    // one user 5 wrote for user 6 does not.
    EXPECT_EQ(SE_USRDEL(5, ymd(2024, 3, 1)), 1);
    EXPECT_EQ(SE_USRDEL(5, ymd(2024, 3, 1), ymd(2021, 1, 1)), 1);
    EXPECT_EQ(left("QVB2022.DBF", UCod(6)), 1);

    assignment("ANNA", ymd(2024, 6, 30));
    assignment("ANNB", ymd(2024, 6, 30));
    assignment("ANN ", ymd(2024, 6, 30));
    assignment("ANNA", ymd(2022, 6, 30));
    EXPECT_EQ(MK_USRDEL("ANN", ymd(2024, 3, 1), ymd(2020, 1, 1)), 0);  // exact, trailing blanks included
    EXPECT_EQ(MK_USRDEL("ANNA", ymd(2024, 3, 1)), 1);
    EXPECT_EQ(MK_USRDEL("ANNA", ymd(2024, 3, 1), ymd(2020, 1, 1)), 1);
    EXPECT_EQ(MK_USRDEL("ANNB", ymd(2024, 3, 1)), 1);
    EXPECT_EQ(MK_USRDEL("ANN ", ymd(2024, 3, 1)), 1);
}

TEST_F(UsrDelTest, BookingInfoFilesAreEmptiedYearByYear) {
    auto info = [&](const std::string& base) {
        int area = 0;
        ASSERT_GT(BI_USE(true, {.cBase = base, .nArea = &area}), 0);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("INFO", Value("note"));
        DBCU();
        BI_USE(false, {.nArea = area});
    };
    auto records = [&](const std::string& f) {
        dbe::DBUSEAREA(true, "", dir + f, "", true);
        const int64_t n = dbe::LASTREC();
        dbe::DBCLOSEAREA();
        return n;
    };
    // Today is in 2024: files for this year and the last, none before.
    info("ANNA2024");
    info("ANNA2023");
    info("BOBB2024");
    EXPECT_EQ(BI_USRDEL("ANNA"), 2);
    EXPECT_EQ(records("ANNA2024.DBF"), 0);
    EXPECT_EQ(records("ANNA2023.DBF"), 0);
    EXPECT_EQ(records("BOBB2024.DBF"), 1);
    EXPECT_TRUE(exists("ANNA2024.NTX"));  // the emptied files stay with their index

    // With a limit, missing years are skipped down to the limit's year.
    info("CARL2024");
    info("CARL2021");
    info("CARL2018");
    EXPECT_EQ(BI_USRDEL("CARL", ymd(2024, 2, 29), ymd(2019, 5, 1)), 2);
    EXPECT_EQ(records("CARL2018.DBF"), 1);

    // A file in use elsewhere: -1, and no earlier year is touched.
    info("DORA2024");
    info("DORA2023");
    {
        Holder other(dir + "DORA2024.DBF", Holder::Mode::Shared);
        EXPECT_EQ(BI_USRDEL("DORA"), -1);
    }
    EXPECT_EQ(records("DORA2023.DBF"), 1);
    // An id that would lead out of the directory opens nothing.
    EXPECT_EQ(BI_USRDEL("../X"), -1);
}

TEST_F(UsrDelTest, MailboxRowsOfTheOwnerInEveryBox) {
    EXPECT_EQ(NA_USRDEL(5), 0);
    EXPECT_FALSE(exists("QVN.DBF"));  // a missing mailbox is not created
    message(4, "R");
    message(5, "S");
    message(5, "R");
    message(5, "R");
    message(5, "A");
    message(6, "S");
    message(50, "R");
    EXPECT_EQ(NA_USRDEL(5), 4);
    EXPECT_EQ(left("QVN.DBF", "   4", "MsgO"), 1);
    EXPECT_EQ(left("QVN.DBF", "   5", "MsgO"), 0);
    EXPECT_EQ(left("QVN.DBF", "   6", "MsgO"), 1);
    EXPECT_EQ(left("QVN.DBF", "  50", "MsgO"), 1);
    EXPECT_EQ(NA_USRDEL(5), 0);
}

TEST_F(UsrDelTest, APackRemovesMarkedRowsYearByYear) {
    for (int y : {2024, 2022}) {
        booking(5, ymd(y, 2, 1));
        booking(6, ymd(y, 2, 1));
    }
    ASSERT_EQ(ZE_USRDEL(5, ymd(2024, 3, 1), ymd(2020, 1, 1)), 2);
    // Files for 2024 and 2022 only: without a bound the walk stops at 2023.
    EXPECT_EQ(ZE_PACK(true, {}, ymd(2024, 3, 1)), 1);
    EXPECT_EQ(ZE_PACK(true, ymd(2020, 1, 1), ymd(2024, 3, 1)), 2);
    ASSERT_EQ(ZE_USE(true, {.cBase = "2022"}), TOR_OPENED);
    EXPECT_EQ(dbe::LASTREC(), 1);
    EXPECT_TRUE(dbe::DBSEEK(Value(UCod(6))));  // its indexes were kept current
    ZE_USE();

    // Without indexes the index files stay as they were.
    booking(6, ymd(2024, 4, 1));
    ASSERT_EQ(ZE_USRDEL(6, ymd(2024, 5, 1)), 2);
    const std::string before = bytes("QVA2024.NTX");
    EXPECT_EQ(ZE_PACK(false, {}, ymd(2024, 5, 1)), 1);
    EXPECT_EQ(bytes("QVA2024.NTX"), before);

    // A file open anywhere, this workstation included, cannot be packed.
    ASSERT_EQ(ZE_USE(true), TOR_OPENED);
    EXPECT_EQ(ZE_PACK(true, {}, ymd(2024, 5, 1)), -1);
    ZE_USE();

    appointment(5, ymd(2024, 1, 2), ymd(2024, 1, 9));
    assignment("ANNA", ymd(2024, 6, 30));
    ASSERT_EQ(SE_USRDEL(5, ymd(2024, 5, 1)), 1);
    ASSERT_EQ(MK_USRDEL("ANNA", ymd(2024, 5, 1)), 1);
    EXPECT_EQ(SE_PACK(true, {}, ymd(2024, 5, 1)), 1);
    EXPECT_EQ(MK_PACK(true, {}, ymd(2024, 5, 1)), 1);
    dbe::SETDELETED(false);
    ASSERT_EQ(SE_USE(true, {.cBase = "2024"}), TOR_OPENED);
    EXPECT_EQ(dbe::LASTREC(), 0);
    SE_USE();
    ASSERT_EQ(MK_USE(true, {.cBase = ymd(2024, 1, 1)}), TOR_OPENED);
    EXPECT_EQ(dbe::LASTREC(), 0);
    MK_USE();
}

TEST_F(UsrDelTest, MarkingAMailboxRowKeepsItsWholeTitle) {
    const std::string title(64, 'T');
    message(5, "R", title.c_str());
    ASSERT_EQ(NA_USE(true), TOR_OPENED);
    dbe::SETDELETED(false);  // the mailbox showing marked rows
    dbe::DBGOTOP();
    ASSERT_TRUE(NA_DELMARK());
    EXPECT_TRUE(dbe::DELETED());
    EXPECT_EQ(NA_TITLE(), "*" + title);
    ASSERT_TRUE(NA_DELMARK());
    EXPECT_FALSE(dbe::DELETED());
    EXPECT_EQ(dbe::fieldGet("MsgTitle").str(), title);
    EXPECT_EQ(NA_TITLE(), title);
    {
        Holder other(dir + "QVN.DBF", Holder::Mode::RecordLock, 1);
        EXPECT_FALSE(NA_DELMARK());
    }
    EXPECT_FALSE(dbe::DELETED());
}

}  // namespace
}  // namespace pyx::test
