// Index files: order, seeks, scopes, relations, checks and rebuilds.
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "fixture.h"
#include "platform/xbase/dates.h"

using namespace dbetest;
using namespace pyx;

namespace {

// Exercises index files through the table engine: order of keys, seeks, scopes, filters,
// relations, upkeep on changes, and recovery of stale or damaged files. Most tests fill a small
// table with makeTable, create an index on it and compare what walk or a seek returns with a
// hand-worked result. The parameterized test compares two orders with an in-memory model instead.
// The later tests close the table, alter the table or the index file behind the engine's back, and
// open them again. Position, selected area and order in focus carry over from one call to the
// next, so the sequence of calls matters.
class IndexTest : public DbeTest {
protected:
    // A table of one character field K with the given keys, record i holding keys[i-1].
    void makeTable(const std::string& name, const std::vector<std::string>& keys, int width = 6) {
        dbe::DBCREATE(path(name), dbe::Structure{{"K", 'C', width, 0}, {"NO", 'N', 6, 0}, {"OK", 'L', 1, 0}});
        // Opened exclusively, so the appends and later field changes in these tests need no record
        // locks.
        dbe::DBUSEAREA(true, "", path(name), "", false);
        int no = 0;
        for (const auto& k : keys) {
            dbe::DBAPPEND();
            dbe::fieldPut("K", xb::Value(k));
            // NO is raised before it is stored and starts at 1, so it equals the record number,
            // and OK is then true for the odd records.
            dbe::fieldPut("NO", xb::Value(++no));
            dbe::fieldPut("OK", xb::Value(no % 2 == 1));
        }
        dbe::DBCOMMIT();
    }
    // Fields come back padded with blanks to their full width, so the padding is cut off to
    // compare with short literals.
    std::string k() { return dbe::Eof() ? std::string("<eof>") : rtrim(dbe::fieldGet("K").str()); }
    static std::string rtrim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // Gives the visible keys in the order in focus, with a blank after each one. The backward loop
    // has to test Bof, because skipping back from the first record stays on that record and sets
    // only this flag.
    std::string walk(bool back = false) {
        std::string out;
        if (back)
            for (dbe::DBGOBOTTOM(); !dbe::Bof() && !dbe::Eof(); dbe::DBSKIP(-1)) out += k() + " ";
        else
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) out += k() + " ";
        return out;
    }
};

TEST_F(IndexTest, AscendingOrderSeekAndSoftSeek) {
    makeTable("t.dbf", {"b10", "a20", "a10", "c00", "a20"});
    dbe::DBCREATEINDEX(path("t"), "K");
    EXPECT_EQ(walk(), "a10 a20 a20 b10 c00 ");
    EXPECT_EQ(walk(true), "c00 b10 a20 a20 a10 ");

    struct Case {
        const char* key;
        bool soft;
        bool last;
        bool found;
        const char* lands;  // key, or <eof>
        int recno;
    };
    // The index reads a10 (3), a20 (2), a20 (5), b10 (1), c00 (4). A short key matches as a
    // prefix, so "a" finds record 3, or record 5 when the last match is asked for. An empty key
    // matches the first entry. A miss without soft seek ends at record 6, one past the five
    // records.
    const Case cases[] = {
        {"a", false, false, true, "a10", 3},   {"a2", false, false, true, "a20", 2},
        {"a2", false, true, true, "a20", 5},   {"a", false, true, true, "a20", 5},
        {"a15", false, false, false, "<eof>", 6}, {"a15", true, false, false, "a20", 2},
        {"d", true, false, false, "<eof>", 6},  {"", false, false, true, "a10", 3},
        {"c00   ", false, false, true, "c00", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dbe::DBSEEK(xb::Value(c.key), c.soft, c.last), c.found) << c.key;
        EXPECT_EQ(dbe::Found(), c.found) << c.key;
        EXPECT_EQ(k(), c.lands) << c.key;
        EXPECT_EQ(dbe::RECNO(), c.recno) << c.key;
    }
    // The soft-seek setting is the default of a seek.
    dbe::SETSOFTSEEK(true);
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("a15")));
    EXPECT_EQ(k(), "a20");
    dbe::SETSOFTSEEK(false);
    // After a seek, skipping goes on in index order.
    dbe::DBSEEK(xb::Value("a20"));
    dbe::DBSKIP();
    EXPECT_EQ(dbe::RECNO(), 5);
    dbe::DBSKIP();
    EXPECT_EQ(k(), "b10");
    // Three steps back from b10 pass records 5 and 2 and end on a10, record 3.
    dbe::DBSKIP(-3);
    EXPECT_EQ(k(), "a10");
    dbe::DBSKIP(-1);
    EXPECT_TRUE(dbe::Bof());
    EXPECT_EQ(k(), "a10");
}

TEST_F(IndexTest, DescendingOrderSeeksTheLatestKeyOfAPrefix) {
    // user (3) + day (4) + start (2), as the time bookings' first index holds them
    makeTable("ze.dbf", {"U01D001T08", "U01D001T13", "U01D002T07", "U02D001T09", "U01D001T10", "U01D003T12"}, 10);
    // The second member asks for a descending order; the empty first member sets no record
    // condition.
    dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
    dbe::ORDCREATE(path("zea"), "", "K");
    EXPECT_TRUE(dbe::ORDDESCEND());
    EXPECT_EQ(walk(), "U02D001T09 U01D003T12 U01D002T07 U01D001T13 U01D001T10 U01D001T08 ");
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("U01D001")));
    EXPECT_EQ(k(), "U01D001T13");
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("U01")));
    EXPECT_EQ(k(), "U01D003T12");
    dbe::DBSKIP();
    EXPECT_EQ(k(), "U01D002T07");
    // A day without bookings: the soft seek lands on the latest booking before it.
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("U01D004"), true));
    EXPECT_EQ(k(), "U01D003T12");
    // A soft seek in a descending order stops at the first key not above the one sought. Every key
    // here is above U00, so it runs to the end of file.
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("U00"), true));
    EXPECT_TRUE(dbe::Eof());
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("U01D004"), false));
    EXPECT_TRUE(dbe::Eof());
    // The last entry of a prefix in a descending order is its earliest key.
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("U01D001"), false, true));
    EXPECT_EQ(k(), "U01D001T08");
    // The header says so, for other readers too.
    dbe::DBCLOSEAREA();
    // The condition is not set again after reopening, so the direction and the key text must come
    // from the index file itself.
    dbe::DBUSEAREA(true, "", path("ze.dbf"), "", true);
    dbe::ORDLISTADD(path("ZEA.NTX"));
    EXPECT_TRUE(dbe::ORDDESCEND());
    EXPECT_EQ(dbe::ORDKEY(), "K");
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("U01D002")));
    EXPECT_EQ(k(), "U01D002T07");
}

TEST_F(IndexTest, KeysCompareAsUnsignedBytes) {
    makeTable("b.dbf", {"\xFF", "\x80", "\x01", "A", "\x99"}, 1);
    dbe::DBCREATEINDEX(path("b"), "K");
    std::string order;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) order += dbe::fieldGet("K").str();
    // The literal is split because a hex escape takes in every hex digit that follows, and A would
    // become part of \x01. With signed comparison the three bytes from 0x80 up would come before
    // 0x01.
    EXPECT_EQ(order, "\x01" "A\x80\x99\xFF");
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("\x99")));
    EXPECT_EQ(dbe::RECNO(), 5);
}

TEST_F(IndexTest, NumericAndDateKeys) {
    dbe::DBCREATE(path("nd.dbf"), dbe::Structure{{"N", 'N', 7, 2}, {"D", 'D', 8, 0}});
    dbe::DBUSEAREA(true, "", path("nd.dbf"), "", false);
    // Compared as plain text, -1.00 would come before -5.00, so the negative values show whether
    // numeric keys are ordered by value.
    const double nums[] = {12.5, -5, 3, 0, -1, -100.25};
    int day = 1;
    for (double n : nums) {
        dbe::DBAPPEND();
        dbe::fieldPut("N", xb::Value(n));
        // Each record gets an earlier date than the one before, from 27 November for record 1 to
        // 22 June for record 6. The date order is therefore the reverse of the record order.
        dbe::fieldPut("D", xb::Value(xb::makeDate(2024, 12 - day, 28 - day)));
        ++day;
    }
    dbe::DBCREATEINDEX(path("ndn"), "N");
    std::vector<double> seen;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) seen.push_back(dbe::fieldGet("N").num());
    EXPECT_EQ(seen, (std::vector<double>{-100.25, -5, -1, 0, 3, 12.5}));
    EXPECT_TRUE(dbe::DBSEEK(xb::Value(-1)));
    EXPECT_EQ(dbe::RECNO(), 5);
    EXPECT_FALSE(dbe::DBSEEK(xb::Value(2.0), true));
    EXPECT_EQ(dbe::fieldGet("N").num(), 3);

    // The new order takes the focus, so the next moves and seeks use dates until order 1 is
    // selected again.
    dbe::DBCREATEINDEX(path("ndd"), "D");
    dbe::DBGOTOP();
    EXPECT_EQ(dbe::RECNO(), 6);
    EXPECT_TRUE(dbe::DBSEEK(xb::Value(xb::makeDate(2024, 9, 25))));
    EXPECT_EQ(dbe::RECNO(), 3);
    dbe::ordSetFocus(1);
    dbe::DBGOTOP();
    EXPECT_EQ(dbe::RECNO(), 6);
}

TEST_F(IndexTest, OrdersOfOneTableStayCurrentOnEveryChange) {
    makeTable("m.dbf", {"x", "y", "z"});
    dbe::DBCREATEINDEX(path("m1"), "K");
    dbe::DBCREATEINDEX(path("m2"), "NO");
    // Creating the second index keeps the first one open, and both must follow the changes below.
    EXPECT_EQ(dbe::ORDCOUNT(), 2);
    dbe::ordSetFocus(1);
    dbe::DBSEEK(xb::Value("y"));
    // Record 2 moves to the front of both orders, as "a" in the first and as -7 in the second, so
    // both walks give the same keys.
    dbe::fieldPut("K", xb::Value("a"));
    dbe::fieldPut("NO", xb::Value(-7));
    dbe::DBSKIP();  // from the record's new place
    EXPECT_EQ(k(), "x");
    EXPECT_EQ(walk(), "a x z ");
    dbe::ordSetFocus(2);
    EXPECT_EQ(walk(), "a x z ");
    // Setting the focus returns the number of the order that had it before, here 2. Without an
    // argument the call only reports the current one, now 1.
    EXPECT_EQ(dbe::ordSetFocus("M1"), 2);
    EXPECT_EQ(dbe::ordSetFocus(), 1);
    for (int o = 1; o <= 2; ++o) EXPECT_TRUE(dbe::ordCheck(o).ok) << dbe::ordCheck(o).problem;
    dbe::ORDLISTCLEAR();
    EXPECT_EQ(dbe::ORDCOUNT(), 0);
    // A seek needs an order; with the list cleared it throws instead of reporting a miss.
    EXPECT_THROW(dbe::DBSEEK(xb::Value("a")), xb::XbError);
}

TEST_F(IndexTest, ScopesBoundEveryMove) {
    makeTable("s.dbf", {"A1", "B1", "B2", "B3", "C1", "B0"});
    dbe::DBCREATEINDEX(path("s"), "K");
    // The scope value works as a prefix at both ends, so B covers B0 to B3.
    dbe::DBSETSCOPE(dbe::SCOPE_BOTH, xb::Value("B"));
    EXPECT_EQ(walk(), "B0 B1 B2 B3 ");
    EXPECT_EQ(walk(true), "B3 B2 B1 B0 ");
    EXPECT_EQ(dbe::ORDKEYCOUNT(), 4);
    // C1 exists in the index but lies outside the scope, so the seek must fail.
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("C1")));
    EXPECT_TRUE(dbe::Eof());
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("B2")));
    EXPECT_EQ(dbe::ORDKEYNO(), 3);
    // The position counts from the first to the last key in scope: B2 is key 3 of 4, so (3 - 1) /
    // (4 - 1) gives 66.67 percent, and 100 percent is B3.
    EXPECT_DOUBLE_EQ(dbe::DBPOSITION(), 200.0 / 3);
    dbe::DBGOPOSITION(100);
    EXPECT_EQ(k(), "B3");
    EXPECT_EQ(dbe::DBSCOPE(dbe::SCOPE_TOP).str(), "B");
    dbe::DBCLEARSCOPE();
    EXPECT_EQ(walk(), "A1 B0 B1 B2 B3 C1 ");
    dbe::DBSETSCOPE(dbe::SCOPE_TOP, xb::Value("B2"));
    EXPECT_EQ(walk(), "B2 B3 C1 ");
    // The top limit B2 has to go first, since together with a bottom limit of B1 nothing would lie
    // in between.
    dbe::DBCLEARSCOPE(dbe::SCOPE_TOP);
    dbe::DBSETSCOPE(dbe::SCOPE_BOTTOM, xb::Value("B1"));
    EXPECT_EQ(walk(true), "B1 B0 A1 ");
}

TEST_F(IndexTest, FiltersAndTheDeletedSettingHideRecords) {
    makeTable("f.dbf", {"a", "b", "c", "d", "e"});
    dbe::DBCREATEINDEX(path("f"), "K");
    dbe::DBSETFILTER("OK");  // records 1, 3, 5
    EXPECT_EQ(dbe::DBFILTER(), "OK");
    EXPECT_EQ(walk(), "a c e ");
    EXPECT_EQ(walk(true), "e c a ");
    // Key b is in the index, but record 2 fails the filter, so the seek treats it as absent.
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("b")));
    dbe::DBSEEK(xb::Value("c"));
    dbe::DBDELETE();
    dbe::SETDELETED(true);
    EXPECT_EQ(walk(), "a e ");
    // Order 0 is the plain record order; the filter and the deleted setting must hide the same
    // records there.
    dbe::ordSetFocus(0);
    EXPECT_EQ(walk(), "a e ");
    // Without the filter b and d come back, while c stays hidden because it is marked as deleted.
    dbe::DBCLEARFILTER();
    EXPECT_EQ(walk(), "a b d e ");
}

TEST_F(IndexTest, RelationsMoveTheChildAndLandOnTheBlankRecord) {
    dbe::DBCREATE(path("child.dbf"), dbe::Structure{{"ID", 'C', 3, 0}, {"NAME", 'C', 8, 0}});
    dbe::DBUSEAREA(true, "", path("child.dbf"), "CH", false);
    for (auto [id, name] : {std::pair{"001", "first"}, {"002", "second"}}) {
        dbe::DBAPPEND();
        dbe::fieldPut("ID", xb::Value(id));
        dbe::fieldPut("NAME", xb::Value(name));
    }
    dbe::DBCREATEINDEX(path("child"), "ID");
    const int child = dbe::SELECT();
    dbe::DBCREATE(path("par.dbf"), dbe::Structure{{"ID", 'C', 3, 0}});
    dbe::DBUSEAREA(true, "", path("par.dbf"), "PA", false);
    for (const char* id : {"002", "009", "001"}) {
        dbe::DBAPPEND();
        dbe::fieldPut("ID", xb::Value(id));
    }
    dbe::DBSETRELATION("CH", nullptr, "ID");
    EXPECT_EQ(dbe::DBRELATION(1), "ID");
    EXPECT_EQ(dbe::DBRSELECT(1), child);
    EXPECT_EQ(dbe::DBRELATION(2), "");
    EXPECT_EQ(dbe::DBRSELECT(2), 0);

    std::vector<std::string> names;
    // Reads the child's field by alias while the parent stays selected, so the loop's skips keep
    // moving the parent.
    xb::FieldProvider* fp = xb::fieldProvider();
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        xb::Value v;
        ASSERT_TRUE(fp->getField("CH", "NAME", v));
        names.push_back(v.str());
    }
    // No child has the ID 009, so the second name is the blank record, as wide as the NAME field.
    EXPECT_EQ(names, (std::vector<std::string>{"second  ", "        ", "first   "}));
    dbe::DBGOTO(2);
    dbe::DBSELECTAREA(child);
    EXPECT_TRUE(dbe::Eof());
    EXPECT_FALSE(dbe::Found());
    dbe::DBSELECTAREA("PA");
    dbe::DBGOTO(3);
    dbe::DBSELECTAREA(child);
    EXPECT_EQ(dbe::RECNO(), 1);
    EXPECT_TRUE(dbe::Found());
    dbe::DBSELECTAREA("PA");
    dbe::DBCLEARRELATION();
    EXPECT_EQ(dbe::DBRSELECT(1), 0);
    // Parent record 1 holds 002 and would move the child to record 2 if the relation were still
    // set.
    dbe::DBGOTO(1);
    dbe::DBSELECTAREA(child);
    EXPECT_EQ(dbe::RECNO(), 1);  // no longer moved
}

TEST_F(IndexTest, UniqueIndexKeepsTheFirstRecordOfAKey) {
    makeTable("u.dbf", {"a", "b", "a", "c", "b"});
    dbe::DBCREATEINDEX(path("u"), "K", nullptr, true);
    std::string recs;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) recs += std::to_string(dbe::RECNO());
    // The keys a, b, a, c, b leave records 1, 2 and 4. The later c of record 6 is kept out in the
    // same way, while d of record 7 is new and goes in.
    EXPECT_EQ(recs, "124");
    dbe::DBAPPEND();
    dbe::fieldPut("K", xb::Value("c"));
    dbe::DBAPPEND();
    dbe::fieldPut("K", xb::Value("d"));
    recs.clear();
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) recs += std::to_string(dbe::RECNO());
    EXPECT_EQ(recs, "1247");
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
}

TEST_F(IndexTest, ConditionalIndexHoldsOnlyTheRecordsThatPass) {
    makeTable("c.dbf", {"a", "b", "c", "d"});
    dbe::ORDCONDSET(dbe::OrdCond{"OK", false, 0});
    dbe::ORDCREATE(path("c"), "", "K");
    EXPECT_EQ(walk(), "a c ");
    // Going to a record by number reaches record 2 although the index does not hold it. Changing
    // OK, which is not part of the key, must add b to the index and take a out.
    dbe::DBGOTO(2);
    dbe::fieldPut("OK", xb::Value(true));
    dbe::DBGOTO(1);
    dbe::fieldPut("OK", xb::Value(false));
    EXPECT_EQ(walk(), "b c ");
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
}

// The tree against a model under many inserts, key changes and re-reads:
// splits, merges and borrowing all happen with keys this wide.
class IndexModelTest : public IndexTest, public ::testing::WithParamInterface<bool> {};

// Keeps an ascending and a descending order on one table and compares them with a model after the
// appends, after each of three rounds of changes, and after reopening. The parameter chooses
// shared or exclusive use; shared use also takes and releases record locks.
TEST_P(IndexModelTest, TreeMatchesAModelThroughManyChanges) {
    const bool shared = GetParam();
    dbe::DBCREATE(path("big.dbf"), dbe::Structure{{"K", 'C', 100, 0}});
    dbe::DBUSEAREA(true, "", path("big.dbf"), "", shared);
    dbe::DBCREATEINDEX(path("bigup"), "K");
    dbe::ORDCONDSET(dbe::OrdCond{"", true, 0});
    dbe::ORDCREATE(path("bigdown"), "", "K");
    // Fixed seeds make each run repeat the same keys and changes, so a failure can be reproduced.
    std::mt19937 rnd(shared ? 7 : 11);
    // Element 0 is a placeholder, so that keyOf[r] is the key of record r.
    std::vector<std::string> keyOf(1);
    auto randomKey = [&] {
        std::string s(100, ' ');
        // One to three letters out of six allow 6 + 36 + 216 = 258 different keys, so 600 records
        // are bound to contain duplicates.
        int n = int(rnd() % 3) + 1;
        for (int i = 0; i < n; ++i) s[size_t(i)] = char('a' + rnd() % 6);
        return s;
    };
    auto verify = [&](const char* when) {
        // Pairs sort by key and then by record number, which is the sequence the ascending order
        // must give for equal keys.
        std::multiset<std::pair<std::string, int64_t>> model;
        for (size_t r = 1; r < keyOf.size(); ++r) model.insert({keyOf[r], int64_t(r)});
        std::vector<std::pair<std::string, int64_t>> up(model.begin(), model.end());
        std::vector<std::pair<std::string, int64_t>> got;
        dbe::ordSetFocus(1);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) got.push_back({dbe::fieldGet("K").str(), dbe::RECNO()});
        ASSERT_EQ(got, up) << when;
        got.clear();
        // The backward pass is collected and reversed, so it must give the same sequence as the
        // forward pass, including the place of equal keys.
        for (dbe::DBGOBOTTOM(); !dbe::Bof(); dbe::DBSKIP(-1)) {
            got.push_back({dbe::fieldGet("K").str(), dbe::RECNO()});
        }
        std::reverse(got.begin(), got.end());
        ASSERT_EQ(got, up) << when;
        dbe::ordSetFocus(2);
        std::string prev;
        size_t n = 0;
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP(), ++n) {
            std::string key = dbe::fieldGet("K").str();
            // For the descending order only falling or equal keys are required, not a sequence
            // among equal ones; the count below shows whether entries are lost or doubled.
            if (n) ASSERT_LE(key, prev) << when;
            prev = key;
        }
        ASSERT_EQ(n, up.size()) << when;
        for (int o = 1; o <= 2; ++o) {
            dbe::IndexCheck c = dbe::ordCheck(o);
            ASSERT_TRUE(c.ok) << when << ": " << c.problem;
        }
    };
    for (int i = 0; i < 600; ++i) {
        dbe::DBAPPEND();
        keyOf.push_back(randomKey());
        dbe::fieldPut("K", xb::Value(keyOf.back()));
        if (shared) dbe::DBUNLOCK();
    }
    verify("after appends");
    // Rounds 0 and 2 assign random keys. Round 1 gives every chosen record the same key, "a" and
    // 99 blanks, so the record number alone decides the sequence among them.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 400; ++i) {
            // The result lies between 1 and 600, so the placeholder at index 0 is never chosen.
            int64_t r = 1 + int64_t(rnd() % (keyOf.size() - 1));
            dbe::DBGOTO(r);
            if (shared) ASSERT_TRUE(dbe::RLOCK());
            // Most changes move keys to the front, emptying pages at the back.
            keyOf[size_t(r)] = round == 1 ? std::string("a") + std::string(99, ' ') : randomKey();
            dbe::fieldPut("K", xb::Value(keyOf[size_t(r)]));
            if (shared) dbe::DBUNLOCK();
        }
        verify(("after changes round " + std::to_string(round)).c_str());
    }
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "", path("big.dbf"), "", shared);
    // The ascending file must be added first, because verify expects it as order 1 and the
    // descending one as order 2.
    dbe::ORDLISTADD(path("bigup"));
    dbe::ORDLISTADD(path("bigdown"));
    verify("after reopening");
}

INSTANTIATE_TEST_SUITE_P(ExclusiveAndShared, IndexModelTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Shared" : "Exclusive"; });

TEST_F(IndexTest, AnIndexMissingAppendedRecordsIsDetectedAndRebuilt) {
    makeTable("st.dbf", {"a", "b"});
    dbe::DBCREATEINDEX(path("st"), "K");
    dbe::DBCLOSEAREA();
    // Records appended while the index was not open.
    dbe::DBUSEAREA(true, "", path("st.dbf"), "", true);
    dbe::DBAPPEND();
    dbe::fieldPut("K", xb::Value("new"));
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "", path("st.dbf"), "", true);
    dbe::ORDLISTADD(path("st"));
    // No rebuild is asked for here, so the index must have caught up through being opened again.
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("new")));
    EXPECT_EQ(dbe::RECNO(), 3);
}

TEST_F(IndexTest, AnIndexWithStaleKeysIsDetectedAndRebuilt) {
    makeTable("sk.dbf", {"a", "b", "c"});
    dbe::DBCREATEINDEX(path("sk"), "K");
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "", path("sk.dbf"), "", false);
    dbe::DBGOTO(2);
    dbe::fieldPut("K", xb::Value("z"));  // the index is not open
    dbe::DBCOMMIT();
    // Its time after the table's, as if it had been kept: only the check
    // can tell.
    {
        struct stat st {};
        ASSERT_EQ(::stat(path("SK.NTX").c_str(), &st), 0);
        // Five seconds are added to the index's own time, so it looks newer than the table change
        // just made. The number of records has not changed either, so neither sign gives the old
        // key away.
        struct timeval tv[2] = {{st.st_atime, 0}, {st.st_mtime + 5, 0}};
        ASSERT_EQ(::utimes(path("SK.NTX").c_str(), tv), 0);
    }
    dbe::ORDLISTADD(path("sk"));
    dbe::IndexCheck c = dbe::ordCheck();
    // Record 2 holds z in the table while its index entry still says b, and the check must name
    // that record.
    EXPECT_FALSE(c.ok);
    EXPECT_NE(c.problem.find("record 2"), std::string::npos) << c.problem;
    dbe::DBREINDEX();
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("z")));
    EXPECT_FALSE(dbe::DBSEEK(xb::Value("b")));
}

TEST_F(IndexTest, AWriterThatDiedBetweenItsPagesIsDetectedAndItsIndexRebuilt) {
    makeTable("iw.dbf", {"a", "b", "c", "d"});
    dbe::DBCREATEINDEX(path("iw"), "K");
    dbe::DBCLOSEAREA();
    {
        // What a writer killed in the middle leaves: the change counter odd
        // (set before the first page is written) and a page half changed.
        std::fstream f(path("IW.NTX"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(1008);
        unsigned char c[4];
        f.read(reinterpret_cast<char*>(c), 4);
        c[0] |= 1;
        // Reading moved the position past the counter, and a file stream needs a seek between
        // reading and writing.
        f.seekp(1008);
        f.write(reinterpret_cast<char*>(c), 4);
        f.seekg(0);
        std::string all((std::istreambuf_iterator<char>(f)), {});
        // The search starts behind the 1024-byte header and looks for the key padded to the field
        // width of six. Overwriting it with z's gives a key that is not in the table and breaks
        // the ascending order.
        size_t at = all.find("a     ", 1024);  // the first key in the root leaf
        ASSERT_NE(at, std::string::npos);
        f.clear();
        f.seekp(long(at));
        f.write("zzzzzz", 6);
    }
    dbe::DBUSEAREA(true, "", path("iw.dbf"), "", true);
    dbe::ORDLISTADD(path("iw"));
    // DBREINDEX is not called, so an intact index at this point means that opening it dealt with
    // the odd counter.
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
    EXPECT_EQ(walk(), "a b c d ");
}

TEST_F(IndexTest, ADamagedIndexFileIsReported) {
    makeTable("dm.dbf", {"a", "b", "c"});
    dbe::DBCREATEINDEX(path("dm"), "K");
    dbe::DBCLOSEAREA();
    {
        std::fstream f(path("DM.NTX"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4);
        // The four bytes, lowest first, give the offset 16, while the first page starts at 1024.
        const char bad[4] = {0x10, 0, 0, 0};  // root inside the header
        f.write(bad, 4);
    }
    dbe::DBUSEAREA(true, "", path("dm.dbf"), "", true);
    try {
        dbe::ORDLISTADD(path("dm"));
        // Reached only if the damaged file is accepted without an error.
        FAIL();
    } catch (const xb::XbError& e) {
        EXPECT_EQ(e.genCode, dbe::EG_CORRUPTION);
    }
}

TEST_F(IndexTest, ReadersChangeOverToARebuiltIndexFile) {
    makeTable("rb.dbf", {"a", "b"});
    dbe::DBCREATEINDEX(path("rb"), "K");
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "", path("rb.dbf"), "ONE", true);
    dbe::ORDLISTADD(path("rb"));
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("b")));  // pages cached
    dbe::DBUSEAREA(true, "", path("rb.dbf"), "TWO", true);
    dbe::ORDLISTADD(path("rb"));
    dbe::DBAPPEND();
    dbe::fieldPut("K", xb::Value("c"));
    dbe::DBUNLOCK();
    // The table is open shared in both areas, so the file lock keeps the other one from writing
    // during the rebuild.
    ASSERT_TRUE(dbe::FLOCK());
    dbe::DBREINDEX();  // a new file under the old name
    dbe::DBUNLOCK();
    dbe::DBSELECTAREA("ONE");
    // This area read its pages before c was added, so finding c shows that it has moved on to the
    // new file.
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("c")));
    dbe::DBAPPEND();
    dbe::fieldPut("K", xb::Value("d"));
    dbe::DBUNLOCK();
    dbe::DBSELECTAREA("TWO");
    // The append made through ONE must have gone into the same new file that TWO reads; written to
    // the replaced file, d would not be found here.
    EXPECT_TRUE(dbe::DBSEEK(xb::Value("d")));
    EXPECT_TRUE(dbe::ordCheck().ok) << dbe::ordCheck().problem;
}

}  // namespace
