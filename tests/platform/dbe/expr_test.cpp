// Keys, conditions, filters and relations written as expressions, the way
// the index lists of the tables give them.
#include "fixture.h"
#include "platform/xbase/rtl.h"

using namespace dbetest;
using namespace pyx;

namespace {

// Checks that key, filter and relation texts are evaluated against table records and keep index
// orders right. The set-up registers the standard functions, and makeMailbox builds a six-row
// table with two descending orders that the seek, scope and relation tests read through. The other
// tests build small tables of their own, one to change a field inside a compound key and one to
// reject bad key texts. Orders are numbered in the sequence their index files are added, so the
// ordSetFocus calls depend on that sequence.
class ExprTest : public DbeTest {
protected:
    void SetUp() override {
        DbeTest::SetUp();
        xb::registerStandardFunctions();
    }
    // The mailbox's fields that its keys use.
    void makeMailbox() {
        dbe::DBCREATE(path("QVN.DBF"), dbe::Structure{{"MsgO", 'N', 4, 0},
                                                       {"MsgD", 'C', 1, 0},
                                                       {"MsgStatus", 'C', 1, 0},
                                                       {"MsgDate", 'C', 8, 0},
                                                       {"MsgTime", 'C', 6, 0},
                                                       {"MsgP", 'N', 4, 0}});
        dbe::DBUSEAREA(true, "", path("QVN.DBF"), "NA", true);
        struct Row {
            int owner;
            const char* box;
            const char* status;
            const char* date;
            const char* time;
            int partner;
        };
        const Row rows[] = {
            {7, "R", " ", "20240105", "080000", 3},  {7, "R", "2", "20240106", "090000", 3},
            {7, "R", " ", "20240107", "100000", 12}, {7, "S", "1", "20240108", "110000", 3},
            {12, "R", " ", "20240109", "120000", 7}, {3, "A", "4", "20240101", "070000", 7},
        };
        for (const auto& r : rows) {
            dbe::DBAPPEND();
            dbe::fieldPut("MsgO", xb::Value(r.owner));
            dbe::fieldPut("MsgD", xb::Value(r.box));
            dbe::fieldPut("MsgStatus", xb::Value(r.status));
            dbe::fieldPut("MsgDate", xb::Value(r.date));
            dbe::fieldPut("MsgTime", xb::Value(r.time));
            dbe::fieldPut("MsgP", xb::Value(r.partner));
            dbe::DBUNLOCK();
        }
        // The area was opened shared, so the whole table is locked while both indexes are built
        // from it.
        ASSERT_TRUE(dbe::FLOCK());
        dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
        // Status stands before date here, so within a box rows group by status first: for owner 7,
        // box R, the order is 0106 (status 2), 0107, 0105. The second key leaves status out and
        // gives 0107, 0106, 0105.
        dbe::ORDCREATE(path("QVN1"), "", "str(MsgO,4,0)+MsgD+MsgStatus+MsgDate+MsgTime");
        dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
        dbe::ORDCREATE(path("QVN2"), "", "str(MsgO,4,0)+MsgD+MsgDate+MsgTime");
        dbe::DBUNLOCK();
        // Dropping the orders and adding the files again makes the tests work on indexes opened
        // from disk, with QVN1 as order 1 and QVN2 as order 2.
        dbe::ORDLISTCLEAR();
        dbe::ORDLISTADD(path("QVN1"));
        dbe::ORDLISTADD(path("QVN2"));
    }
    // Formats the owner as the keys do, so results can be compared with key prefixes; the status
    // is left out.
    std::string row() {
        return xb::str(dbe::fieldGet("MsgO"), 4, 0) + dbe::fieldGet("MsgD").str() + dbe::fieldGet("MsgDate").str();
    }
};

TEST_F(ExprTest, TheMailboxFindsAUsersNewestNewMessageWithOneSeek) {
    makeMailbox();
    EXPECT_EQ(dbe::ORDKEY(1), "str(MsgO,4,0)+MsgD+MsgStatus+MsgDate+MsgTime");
    // Key lengths as the header keeps them: 20 and 19.
    dbe::ordSetFocus(1);
    // The blank after R is the status of a new message. In a descending order the first entry with
    // this prefix has the latest date, so one seek reaches 0107 without reading the others.
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("   7R ")));
    EXPECT_EQ(row(), "   7R20240107");
    dbe::DBSKIP();
    EXPECT_EQ(row(), "   7R20240105");
    dbe::DBSKIP();
    EXPECT_EQ(row(), "   3A20240101");  // the next owner down; the loop of the caller stops here
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("   7")));
    EXPECT_EQ(row(), "   7S20240108");  // the sent copy with the highest status first
    EXPECT_TRUE(dbe::ordCheck(1).ok) << dbe::ordCheck(1).problem;
    EXPECT_TRUE(dbe::ordCheck(2).ok) << dbe::ordCheck(2).problem;
}

TEST_F(ExprTest, AScopeOnTheSecondOrderListsOneBoxNewestFirst) {
    makeMailbox();
    dbe::ordSetFocus(2);
    dbe::DBSETSCOPE(dbe::SCOPE_BOTH, xb::Value("   7R"));
    std::vector<std::string> rows;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) rows.push_back(dbe::fieldGet("MsgDate").str());
    EXPECT_EQ(rows, (std::vector<std::string>{"20240107", "20240106", "20240105"}));
    // With the date filter: the scope grows by the date.
    dbe::DBSETSCOPE(dbe::SCOPE_BOTH, xb::Value("   7R20240106"));
    dbe::DBGOTOP();
    EXPECT_EQ(dbe::fieldGet("MsgDate").str(), "20240106");
    dbe::DBSKIP();
    EXPECT_TRUE(dbe::Eof());
    // A soft seek for a date inside the scope stops on the newest row on or before it.
    dbe::DBSETSCOPE(dbe::SCOPE_BOTH, xb::Value("   7R"));
    // The time 235959 lies after 090000 on the same day, so the descending order passes 0107 and
    // stops at 0106. The seek returns false because no key matches exactly, yet the position is
    // valid.
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("   7R20240106235959"), true));
    EXPECT_FALSE(dbe::Eof());
    EXPECT_EQ(dbe::fieldGet("MsgDate").str(), "20240106");
}

TEST_F(ExprTest, KeysFollowChangesOfEveryFieldTheyRead) {
    dbe::DBCREATE(path("ZE.DBF"), bookingLayout());
    dbe::DBUSEAREA(true, "", path("ZE.DBF"), "ZE", false);
    for (auto [a, b] : {std::pair{"U01D001T1", "S001E1BI1"}, {"U01D002T1", "S002E1BI1"}, {"U02D001T1", "S001E2BI2"}}) {
        dbe::DBAPPEND();
        dbe::fieldPut("A", xb::Value(a));
        dbe::fieldPut("B", xb::Value(b));
    }
    // Records 1 and 3 both get the key S001D001 and record 2 gets S002D002. Equal keys stand in
    // record order, so skipping from record 1 leads to record 3.
    dbe::DBCREATEINDEX(path("QVG"), "substr(B,1,4)+substr(A,4,4)");
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("S001")));
    EXPECT_EQ(dbe::RECNO(), 1);
    dbe::DBSKIP();
    EXPECT_EQ(dbe::RECNO(), 3);
    // Changing the date part of A moves the record in this order.
    dbe::DBGOTO(1);
    // The key of record 1 becomes S001D009. Its old entry must go as well, otherwise the seek for
    // S001D001 would still land on record 1 instead of 3.
    dbe::fieldPut("A", xb::Value("U01D009T1"));
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("S001D009")));
    EXPECT_EQ(dbe::RECNO(), 1);
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("S001D001")));
    EXPECT_EQ(dbe::RECNO(), 3);
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
}

TEST_F(ExprTest, RelationsAndFiltersWrittenAsExpressions) {
    dbe::DBCREATE(path("QVC.DBF"), dbe::Structure{{"B", 'N', 4, 0}, {"NAME", 'C', 10, 0}});
    dbe::DBUSEAREA(true, "", path("QVC.DBF"), "UD", false);
    for (auto [nr, name] : {std::pair{3, "Anna"}, {7, "Bert"}, {12, "Cleo"}}) {
        dbe::DBAPPEND();
        dbe::fieldPut("B", xb::Value(nr));
        dbe::fieldPut("NAME", xb::Value(name));
    }
    dbe::DBCREATEINDEX(path("QVF"), "str(B,4,0)");
    dbe::DBCLOSEAREA();
    makeMailbox();
    dbe::DBUSEAREA(true, "", path("QVC.DBF"), "UD", true);
    dbe::ORDLISTADD(path("QVF"));
    // The relation and the filter belong to the selected area, so the mailbox has to be current
    // again after UD was opened.
    dbe::DBSELECTAREA("NA");
    // The relation text must give the same four-character form as the child's key: partner 3
    // becomes "   3", which matches str(B,4,0) of Anna.
    dbe::DBSETRELATION("UD", nullptr, "str(MsgP,4,0)");
    // The filter reads a field of the related area, so the child must have moved before a row is
    // judged. The = operator accepts the blank-padded NAME because it compares only up to the
    // length of the right-hand text.
    dbe::DBSETFILTER("MsgO = 7 .and. UD->NAME = 'Anna'");
    std::vector<std::string> seen;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
        seen.push_back(dbe::fieldGet("MsgDate").str() + xb::evalText("trim(UD->NAME)").str());
    // The row of 0107 is missing because its partner is 12, Cleo. Both mailbox orders would list
    // the remaining three rows in this sequence.
    EXPECT_EQ(seen, (std::vector<std::string>{"20240108Anna", "20240106Anna", "20240105Anna"}));
    dbe::DBCLEARFILTER();
    dbe::ordSetFocus(0);
    // Record 5 belongs to owner 12 and has partner 7, so the relation leads to Bert.
    dbe::DBGOTO(5);
    EXPECT_EQ(xb::evalText("UD->NAME").str(), "Bert      ");
    dbe::DBGOTO(99);
    EXPECT_EQ(xb::evalText("UD->NAME").str(), std::string(10, ' '));  // the blank record
}

TEST_F(ExprTest, AKeyThatCannotBeEvaluatedLeavesNoFile) {
    dbe::DBCREATE(path("T.DBF"), dbe::Structure{{"K", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("T.DBF"), "", false);
    dbe::DBAPPEND();
    // The first text names an unknown function and the second ends after an operator. Both must
    // throw and leave neither a file nor an entry in the order list.
    EXPECT_THROW(dbe::DBCREATEINDEX(path("T1"), "NoSuchFunction(K)"), xb::XbError);
    EXPECT_THROW(dbe::DBCREATEINDEX(path("T2"), "K +"), xb::XbError);
    EXPECT_FALSE(exists("T1.NTX"));
    EXPECT_FALSE(exists("T2.NTX"));
    EXPECT_EQ(dbe::ORDCOUNT(), 0);
}

}  // namespace
