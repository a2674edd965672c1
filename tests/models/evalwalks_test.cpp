// Deleting a user's rows from the evaluation tables' period files and
// packing them: which files a walk visits, which rows it touches, rows and
// files held by another process.
#include "models/evalwalks.h"

#include <fstream>
#include <iterator>

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "tables/evaluation.h"
#include "tables/tables_env.h"
#include "users/rowlock_env.h"

namespace pyx::test {
namespace {

using xb::Value;
using Row = std::map<std::string, Value>;
using UseFn = int (*)(bool, const OpenArgs&);

// Writes small period files through the tables' own use functions, closes them, runs a deletion
// walk or a pack over them, then reopens the files to see which rows are left. A walk goes back in
// time from its start period and returns the number of rows deleted, or a USRDEL code when a row
// or file is held elsewhere. The walks and packs open the files themselves, so the helpers close
// theirs first. Expected numbers follow from the rows each test writes; changing a row shifts
// them.
class EvalWalks : public TablesTest {
protected:
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on with
    // whatever rows were written so far.
    void rows(UseFn use, const std::string& base, const std::vector<Row>& rs) {
        int area = 0;
        ASSERT_GT(use(true, {.cBase = base, .nArea = &area}), 0) << base;
        for (const Row& r : rs) {
            ASSERT_TRUE(ADD_REC(1));
            for (const auto& [n, v] : r) dbe::fieldPut(n, v);
            DBCU();
        }
        use(false, {.nArea = area});
    }
    // Visible rows of a file whose field equals the value.
    int count(const std::string& file, const char* field, const Value& v) {
        // Opened directly and not through the table's use function, so the name needs its
        // extension here, while rows() takes the base name alone.
        dbe::DBUSEAREA(true, "", dir + file, "", true);
        int n = 0;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(1)) n += xb::valuesEqual(dbe::fieldGet(field), v, true);
        dbe::DBCLOSEAREA();
        return n;
    }
    std::string bytes(const std::string& file) {
        std::ifstream in(dbe::resolveFile(dir + file), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static Row ko(const char* id, int la) { return {{"ID", Value(id)}, {"LA", Value(la)}}; }
    static Row lb(int imn, int la) { return {{"IMN", Value(imn)}, {"LA", Value(la)}}; }
};

TEST_F(EvalWalks, MonthFilesSkipOrStopAtAMissingMonth) {
    for (const char* m : {"2403", "2401"}) {
        rows(KO_USE, std::string("QVK") + m, {ko("U7  ", 1), ko("U8  ", 1), ko("U7  ", 2)});
        rows(LB_USE, std::string("LBD") + m, {lb(7, 1), lb(8, 1), lb(7, 2)});
    }
    UserDeletionReport r;
    // March and January give two U7 rows each, 2 + 2 = 4; with a stop date the missing February is
    // passed over. The dates count by month: January's file is walked although the stop is the
    // 15th.
    EXPECT_EQ(KO_USRDEL("U7  ", ymd(2024, 3, 31), ymd(2024, 1, 15), &r), 4);
    // Despite its name the field counts period files, here two months; the missing one is not
    // counted.
    EXPECT_EQ(r.years, 2);
    EXPECT_EQ(count("QVK2403.DBF", "ID", Value("U7  ")), 0);
    EXPECT_EQ(count("QVK2401.DBF", "ID", Value("U7  ")), 0);
    EXPECT_EQ(count("QVK2401.DBF", "ID", Value("U8  ")), 1);
    // LB stops at the missing February.
    EXPECT_EQ(LB_USRDEL(7, ymd(2024, 3, 31), ymd(2024, 1, 15)), 2);
    EXPECT_EQ(count("LBD2403.DBF", "IMN", Value(7)), 0);
    EXPECT_EQ(count("LBD2401.DBF", "IMN", Value(7)), 2);
    EXPECT_EQ(count("LBD2403.DBF", "IMN", Value(8)), 1);
    // Without a stop date KO ends at February too; the start month is tried first.
    rows(PZ_USE, "LPZ2403", {ko("U7  ", 1)});
    rows(PZ_USE, "LPZ2401", {ko("U7  ", 1)});
    EXPECT_EQ(PZ_USRDEL("U7  ", ymd(2024, 3, 2)), 1);
    EXPECT_EQ(count("LPZ2401.DBF", "ID", Value("U7  ")), 1);
    // An empty start is today's month (March 2024); a start before the stop
    // month does the start month alone.
    EXPECT_EQ(PZ_USRDEL("U7  ", {}, ymd(2024, 3, 1)), 0);
    // January lies before the stop month, yet its file is still done once, and the row that both
    // calls above left there goes.
    EXPECT_EQ(PZ_USRDEL("U7  ", ymd(2024, 1, 20), ymd(2024, 3, 1)), 1);
}

TEST_F(EvalWalks, YearAndMonthPeriodFilesByUserNumber) {
    for (const char* y : {"2013", "2011", "2010"}) rows(FU_USE, std::string("QVJ") + y, {{{"B", Value(7)}}, {{"B", Value(17)}}});
    UserDeletionReport r;
    EXPECT_EQ(FU_USRDEL(7, ymd(2013, 3, 15), ymd(2011, 6, 1), &r), 2);  // 2012 skipped, 2010 below the bound
    EXPECT_EQ(r.years, 2);
    EXPECT_EQ(count("QVJ2010.DBF", "B", Value(7)), 1);
    EXPECT_EQ(count("QVJ2013.DBF", "B", Value(17)), 1);
    // User 7 still has a row in QVJ2010, but without a stop date the first missing year ends the
    // walk before it gets there.
    EXPECT_EQ(FU_USRDEL(7, ymd(2014, 3, 15)), 0);  // no 2014 file: stops at once

    // LD keeps B as text, right-aligned to four characters, so the number 7 must be matched as
    // three blanks and a 7.
    for (const char* m : {"201303", "201302", "201301", "201212", "201211", "201210"})
        rows(LD_USE, std::string("LD") + m, {{{"B", Value("   7")}}, {{"B", Value("  17")}}, {{"B", Value("   7")}}});
    // Five files, from March 2013 back over New Year to November 2012, with two rows each: 5 * 2 =
    // 10.
    EXPECT_EQ(LD_USRDEL(7, ymd(2013, 3, 15), ymd(2012, 11, 20), &r), 10);
    // The same report was filled by the FU walk with 2; 5 and not 7 shows that a walk starts it
    // afresh.
    EXPECT_EQ(r.years, 5);
    EXPECT_EQ(count("LD201210.DBF", "B", Value("   7")), 2);
    EXPECT_EQ(count("LD201211.DBF", "B", Value("  17")), 1);

    rows(LM_USE, "LM2013", {{{"B", Value("   7")}}, {{"B", Value("  17")}}});
    rows(LM_USE, "LM2011", {{{"B", Value("   7")}}});
    EXPECT_EQ(LM_USRDEL(7, ymd(2013, 5, 1), ymd(2011, 1, 1)), 1);  // the missing 2012 ends it
    EXPECT_EQ(count("LM2011.DBF", "B", Value("   7")), 1);

    rows(JP_USE, "2013", {{{"IMN", Value(7)}}, {{"IMN", Value(70)}}});
    EXPECT_TRUE(exists("QVZ20131.NTX"));
    EXPECT_EQ(JP_USRDEL(7, ymd(2013, 5, 1)), 1);
    // Deleted rows are not found again, so repeating a finished walk counts none.
    EXPECT_EQ(JP_USRDEL(7, ymd(2013, 5, 1)), 0);
    EXPECT_EQ(count("QVZ2013.DBF", "IMN", Value(70)), 1);
}

TEST_F(EvalWalks, ARowLockedByAnotherProcessStaysAndIsReported) {
    rows(KO_USE, "QVK2403", {ko("U7  ", 1), ko("U7  ", 2), ko("U7  ", 3)});
    rows(FU_USE, "QVJ2024", {{{"B", Value(7)}}});
    {
        // Record 2 is the middle one of the three U7 rows. The walk has to go on past it to record
        // 3, which gives two deleted and one locked.
        RowLockProcess other(dir + "QVK2403.DBF", 2);
        ASSERT_TRUE(other.ok());
        UserDeletionReport r;
        // The code takes the place of the row count, so the two deletions that did happen show
        // only in the report.
        EXPECT_EQ(KO_USRDEL("U7  ", ymd(2024, 3, 5), {}, &r), USRDEL_LOCKED);
        EXPECT_EQ(r.deleted, 2);
        EXPECT_EQ(r.locked, 1);
        EXPECT_EQ(count("QVK2403.DBF", "ID", Value("U7  ")), 1);
        RowLockProcess fu(dir + "QVJ2024.DBF", 1);
        ASSERT_TRUE(fu.ok());
        EXPECT_EQ(FU_USRDEL(7, ymd(2024, 3, 5), {}, &r), USRDEL_LOCKED);
        EXPECT_EQ(r.locked, 1);
    }
    // The locks ended with the block above; a repeated walk picks up the one row left behind.
    EXPECT_EQ(KO_USRDEL("U7  ", ymd(2024, 3, 5)), 1);
    // A file that exists but is held exclusively elsewhere fails the walk.
    ProcessHolder holder(dir + "QVJ2024.DBF");
    ASSERT_TRUE(holder.ok());
    // The result must differ from that of a missing file, which would give 0.
    EXPECT_EQ(FU_USRDEL(7, ymd(2024, 3, 5)), USRDEL_OPENFAIL);
}

TEST_F(EvalWalks, PacksCountTheirFilesAndFailOnAFileHeldElsewhere) {
    for (const char* m : {"2403", "2402", "2312"}) rows(LB_USE, std::string("LBD") + m, {lb(7, 1), lb(8, 1)});
    // There is no January file, so the walk ends after February and December keeps both of its
    // rows.
    ASSERT_EQ(LB_USRDEL(7, ymd(2024, 3, 1)), 2);
    EXPECT_EQ(LB_PACK(true), 2);  // March and February; January has no file
    // One byte for the deletion flag plus fields of 4, 4, 8 and 8 bytes: the packed file keeps its
    // 25-byte records.
    EXPECT_EQ(readHeader(dir + "LBD2403.DBF").recordLength, 1 + 4 + 4 + 8 + 8);
    dbe::DBUSEAREA(true, "", dir + "LBD2403.DBF", "", true);
    // LASTREC counts physical records, flagged ones included, so 1 shows that the deleted row was
    // really removed.
    EXPECT_EQ(dbe::LASTREC(), 1);
    dbe::DBCLOSEAREA();
    EXPECT_EQ(LB_PACK(true, ymd(2023, 12, 10)), 3);  // January skipped with a stop date
    {
        ProcessHolder holder(dir + "LBD2402.DBF");
        ASSERT_TRUE(holder.ok());
        // One held file turns the result into -1 instead of a number of files.
        EXPECT_EQ(LB_PACK(true, ymd(2023, 12, 1)), -1);
    }
    rows(FU_USE, "QVJ2024", {{{"B", Value(1)}}});
    EXPECT_EQ(FU_PACK(true), 1);
}

TEST_F(EvalWalks, APackWithoutIndexesLeavesAUsableIndex) {
    std::vector<Row> rs;
    // n % 5 spreads 30 rows evenly over the users 0 to 4, six each; deleting user 3 therefore
    // leaves 24.
    for (int n = 1; n <= 30; ++n) rs.push_back({{"B", Value(xb::str(n % 5, 4, 0))}, {"WRTANFDAT", Value(ymd(2024, n % 12 + 1, 1))}});
    rows(LM_USE, "LM2024", rs);
    rows(LD_USE, "LD202403", {{{"B", Value("   1")}}, {{"B", Value("   2")}}});
    EXPECT_EQ(LM_USRDEL(3, ymd(2024, 5, 1)), 6);
    EXPECT_EQ(LD_USRDEL(1, ymd(2024, 3, 1)), 1);
    // Taken after the deletions, so a difference further down can come only from the pack.
    const std::string before = bytes("LM2024.NTX");
    EXPECT_EQ(LM_PACK(false), 1);
    // Rebuilt by the pack itself, not left for the next open to notice.
    EXPECT_NE(bytes("LM2024.NTX"), before);
    EXPECT_EQ(LD_PACK(false, ymd(2024, 3, 1)), 1);
    ASSERT_EQ(LM_USE(true), TOR_OPENED);
    EXPECT_EQ(dbe::LASTREC(), 24);
    EXPECT_TRUE(dbe::ordCheck(1).ok) << dbe::ordCheck(1).problem;
    // One key for each of the 24 records; stale keys of the removed rows would raise the count.
    EXPECT_EQ(dbe::ORDKEYCOUNT(), 24);
    EXPECT_TRUE(dbe::DBSEEK(Value("   4"), false));
    EXPECT_FALSE(dbe::DBSEEK(Value("   3"), false));
    LM_USE(false);
    ASSERT_EQ(LD_USE(true), TOR_OPENED);
    EXPECT_TRUE(dbe::ordCheck(1).ok);
    EXPECT_TRUE(dbe::DBSEEK(Value("   2"), false));
    LD_USE(false);
}

}  // namespace
}  // namespace pyx::test
