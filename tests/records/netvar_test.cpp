// Network variables and counters of the system-parameter record, with the
// workstation registry they number; two processes drawing at once.
#include "records/netvar.h"

#include <set>

#include "records/pack.h"
#include "records/sysparam.h"
#include "support/lock_holder.h"
#include "tables/state_env.h"

namespace pyx::sttest {
namespace {

using Row = std::map<std::string, xb::Value>;

// Each test builds the one-record parameter table QVX.DBF itself through makeNV; tests that skip
// it exercise the behaviour without the table.
class NetVars : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        resetSysParamDefaults();
        records::registerPackFunctions();
        records::registerProgramState();
    }
    void TearDown() override {
        // Registering a workstation sets its code for the program, so the coding is emptied before
        // the next test.
        setWorkstationCoding({});
        StateTest::TearDown();
    }
    // Entries in row replace the defaults. Map keys are case-sensitive, so an override must use
    // the spelling of the base row: "PRJBVS" would add a second entry beside "PrjBVS". Both
    // counters start at 0.
    void makeNV(Row row = {}) {
        Row base = {{"PRJARS", xb::Value(3)}, {"PrjBVS", xb::Value(100)}, {"DBV", xb::Value(1.5)},
                    {"LAPN", xb::Value(0)},   {"LKLN", xb::Value(0)}};
        for (auto& [k, v] : row) base[k] = v;
        makeTable("QVX.DBF", sysParamStructure(), {base});
    }
    // Reads the counter from the table itself. Asking NetVar for LAPN or LKLN would draw a number
    // and move the counter under test.
    double stored(const char* field) { return rowsOf("QVX.DBF")[0][field].num(); }
    // The registry open in its area, as the registration has it.
    void openRegistry() {
        OpenArgs a;
        // Opens the registry the way the program does; the search for a free number relies on
        // finding it in its own area.
        ASSERT_EQ(PC_use(true, a), 1);
    }
};

TEST_F(NetVars, NamesAreMatchedInUpperCase) {
    makeNV();
    for (const char* n : {"PRJARS", "prjars", "PrjArs"}) EXPECT_EQ(NetVar(n).num(), 3) << n;
    EXPECT_EQ(NetVar("prjbvs").num(), 100);
    EXPECT_EQ(NetVar("dbv").num(), 1.5);
    // An unknown name gives Nil, which a caller can tell from a stored 0.
    EXPECT_TRUE(NetVar("NOSUCH").isNil());
}

TEST_F(NetVars, BalancesOnlyWhenSomeListIsFilled) {
    makeNV({{"SLD1TITL", xb::Value("Overtime")}, {"SLD2TITL", xb::Value("Leave")}});
    // Titles alone don't count as balances; a list field such as SLD3LAL has to be filled.
    EXPECT_TRUE(NetVar("MOBSLDN").isNil());
    // The table must be closed before its file is removed and built again with other values.
    dbe::DBCLOSEALL();
    std::filesystem::remove(dir + "QVX.DBF");
    makeNV({{"SLD1TITL", xb::Value(" Overtime ")}, {"SLD3LAL", xb::Value(" 110,120 ")}});
    const xb::Value b = NetVar("MOBSLDN");
    ASSERT_TRUE(b.isArray());
    ASSERT_EQ(b.arr()->size(), 4u);
    // Reads entry i as title and list. Index 0 belongs to SLD1, so pair(2) is SLD3; both texts
    // arrive trimmed.
    auto pair = [&](int i) {
        const xb::Array& p = *(*b.arr())[size_t(i)].arr();
        return std::make_pair(p[0].str(), p[1].str());
    };
    EXPECT_EQ(pair(0), std::make_pair(std::string("Overtime"), std::string("")));
    // A balance with neither title nor list keeps its place as a pair of empty texts, so the
    // positions stay fixed.
    EXPECT_EQ(pair(1), std::make_pair(std::string(""), std::string("")));
    EXPECT_EQ(pair(2), std::make_pair(std::string(""), std::string("110,120")));
}

TEST_F(NetVars, WithoutTheTableQuietlyTheArchiveStatusIs99) {
    // An area without a connection to the parameter table, selected so that the last check shows
    // the selection survives a failed open.
    dbe::DBSELECTAREA(5);
    // The second argument suppresses the box. The two archive names then answer 99 and the others
    // Nil.
    EXPECT_EQ(NetVar("PRJARS", true).num(), 99);
    EXPECT_EQ(NetVar("PRJBVS", true).num(), 99);
    EXPECT_TRUE(NetVar("DBV", true).isNil());
    EXPECT_TRUE(NetVar("LAPN", true).isNil());
    EXPECT_TRUE(screen.boxes.empty());
    EXPECT_EQ(dbe::SELECT(), 5);
}

TEST_F(NetVars, WithoutTheTableTheUserMayRetryOrCancel) {
    // No answer is scripted, so the box ends the call and the result is Nil.
    EXPECT_TRUE(NetVar("PRJARS").isNil());
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0].title, "NetVar");
    EXPECT_EQ(screen.boxes[0].buttons, 5);  // Retry and Cancel
    // Retry after the file has come back.
    screen.answers = {4};
    // The table is created while the box is showing, so the retry that follows finds it.
    screen.onBox = [this] { makeNV(); };
    EXPECT_EQ(NetVar("PRJARS").num(), 3);
    // One box from each call: the retry succeeded without asking again.
    EXPECT_EQ(screen.boxes.size(), 2u);
}

TEST_F(NetVars, WorkstationNumbersCountUpAndStopAtTheirEnd) {
    makeNV({{"LAPN", xb::Value(9998)}});
    // 9999 is still given out; it is the last number the counter reaches.
    EXPECT_EQ(NetVar("LAPN").num(), 9999);
    EXPECT_EQ(stored("LAPN"), 9999);
    // At the end, and no registry open in its area: none.
    EXPECT_EQ(NetVar("LAPN").num(), 0);
    EXPECT_EQ(stored("LAPN"), 9999);
}

TEST_F(NetVars, AtTheEndTheSmallestFreeNumberOfTheRegistryIsGiven) {
    makeNV({{"LAPN", xb::Value(9999)}});
    // Physical order 1, 2, 10, 3: the walk by jumps would give 3, which is taken.
    makeRegistry({station("A", "P:Y:X", 1), station("B", "P:Y:X", 2), station("C", "P:Y:X", 10),
                  station("D", "P:Y:X", 3)});
    openRegistry();
    // Parks the registry on the station numbered 10. The search walks the same table and must put
    // this record and the selection back.
    dbe::DBGOTO(3);
    EXPECT_EQ(NetVar("LAPN").num(), 4);
    EXPECT_EQ(dbe::SELECT(), 9);
    EXPECT_EQ(dbe::RECNO(), 3);
    // A number found in the registry leaves the counter at its end value.
    EXPECT_EQ(stored("LAPN"), 9999);
}

TEST_F(NetVars, TheNumberWhoseCodeIsBlankIsNeverGiven) {
    makeNV({{"LAPN", xb::Value(403)}});
    // 403 would be followed by 404, which is skipped; the stored counter moves on to 405 with the
    // number given.
    EXPECT_EQ(NetVar("LAPN").num(), 405);
    EXPECT_EQ(stored("LAPN"), 405);
    EXPECT_EQ(CODAPN(404), "  ");  // why
    dbe::DBCLOSEALL();
    std::filesystem::remove(dir + "QVX.DBF");
    makeNV({{"LAPN", xb::Value(9999)}});
    std::vector<Row> rows;
    // Numbers 1 to 403 are taken, so 404 is the smallest free one. The registry search must skip
    // it just as the counter does.
    for (int i = 1; i <= 403; ++i) rows.push_back(station("W" + std::to_string(i), "P:Y:X", i));
    makeRegistry(rows);
    openRegistry();
    EXPECT_EQ(NetVar("LAPN").num(), 405);
}

TEST_F(NetVars, RunningNumbersStopAt99999) {
    makeNV({{"LKLN", xb::Value(99998)}});
    EXPECT_EQ(NetVar("LKLN").num(), 99999);
    // At its end the counter gives 0 and stays where it is.
    EXPECT_EQ(NetVar("LKLN").num(), 0);
    EXPECT_EQ(stored("LKLN"), 99999);
}

TEST_F(NetVars, ARecordLockedElsewhereGivesNoNumberAndWritesNothing) {
    makeNV({{"LAPN", xb::Value(7)}, {"LKLN", xb::Value(7)}});
    test::LockHolder other(dir + "QVX.DBF", 1, false);
    ASSERT_TRUE(other.ok());
    // A draw that can't get the lock returns 0 without a box, so a caller has to test for 0 before
    // using the number.
    EXPECT_EQ(NetVar("LAPN").num(), 0);
    EXPECT_EQ(NetVar("LKLN").num(), 0);
    EXPECT_TRUE(screen.boxes.empty());
    other.release();
    EXPECT_EQ(stored("LAPN"), 7);
    EXPECT_EQ(stored("LKLN"), 7);
}

TEST_F(NetVars, ANewWorkstationIsNumberedByTheCounter) {
    makeNV({{"LAPN", xb::Value(41)}});
    makeRegistry({station("WS1", "P:Y:X", 41)});
    // WS2 is not in the registry yet, so the call draws 42 from the counter at 41 and appends a
    // second row with it.
    ASSERT_EQ(PC1_USE(true, "WS2"), PC1_REGISTERED);
    EXPECT_EQ(c_HwCod, CODAPN(42));
    EXPECT_EQ(rowsOf("PYX.DBF")[1]["APNR"].num(), 42);
    EXPECT_EQ(stored("LAPN"), 42);
    PC1_USE(false);
    // Known now: the counter is not asked again.
    ASSERT_EQ(PC1_USE(true, "WS2"), PC1_REGISTERED);
    EXPECT_EQ(stored("LAPN"), 42);
}

// Two processes drawing at once never get the same number.
class TwoWorkstations : public NetVars {
protected:
    // Runs draw in two processes at once and returns the numbers of both. Process k receives its
    // index, so it can make identifiers of its own.
    std::vector<long> drawBoth(const std::function<std::string(int)>& draw) {
        // Closed before the processes start, so each opens the tables for itself.
        dbe::DBCLOSEALL();
        Gate gate;
        auto run = [&](int k) {
            return [&, k] {
                screen.answerAfterScript = XBPMB_RET_YES;
                clock.usPerHundredth = 1000;
                // The gate comes after the settings and right before the draw, so both processes
                // start drawing together.
                gate.pass(k);
                return draw(k);
            };
        };
        Child a(run(0)), b(run(1));
        const std::string outA = a.join(), outB = b.join();
        // Output beginning with "!" counts as a failed process and is shown in the message.
        EXPECT_NE(outA.substr(0, 1), "!") << outA;
        EXPECT_NE(outB.substr(0, 1), "!") << outB;
        std::vector<long> all = numbersOf(outA);
        for (long n : numbersOf(outB)) all.push_back(n);
        return all;
    }
    // Demands the full count, no number twice and no 0, since 0 means that a draw came back empty.
    static void expectDistinct(const std::vector<long>& all, size_t count) {
        EXPECT_EQ(all.size(), count);
        EXPECT_EQ(std::set<long>(all.begin(), all.end()).size(), all.size());
        EXPECT_EQ(std::count(all.begin(), all.end(), 0L), 0);
    }
};

TEST_F(TwoWorkstations, CountersGiveNoNumberTwice) {
    makeNV();
    const auto all = drawBoth([](int) {
        std::string out;
        for (int i = 0; i < 1000; ++i) {
            out += std::to_string(long(NetVar("LAPN").num())) + "\n";
            // Running numbers are written negated, so the sign tells the two counters apart in one
            // list. Two processes with 1000 rounds of two draws give 4000 entries.
            out += std::to_string(-long(NetVar("LKLN").num())) + "\n";
        }
        return out;
    });
    ASSERT_EQ(all.size(), 4000u);
    // A draw may come back empty (0) when the other held the lock all of
    // its 5 seconds; every number handed out is handed out once, and the
    // counter moved exactly once per number (no update lost).
    std::set<long> seen;
    long workstations = 0, running = 0;
    for (long n : all) {
        if (n == 0) continue;
        EXPECT_TRUE(seen.insert(n).second) << n;
        ++(n > 0 ? workstations : running);
    }
    // Allows at most 400 empty draws out of 4000, so the test can't pass by drawing hardly
    // anything.
    EXPECT_GE(workstations + running, 3600);
    EXPECT_FALSE(seen.count(404));
    // The counter starts at 0 and skips 404. The 404th number given is therefore 405, and the
    // stored value is one ahead of the count from then on.
    EXPECT_EQ(stored("LAPN"), workstations + (workstations >= 404 ? 1 : 0));
    EXPECT_EQ(stored("LKLN"), running);
}

TEST_F(TwoWorkstations, RegistrationsAtTheCountersEndGetDistinctNumbers) {
    makeNV({{"LAPN", xb::Value(9999)}});
    // Leaves gaps at 1, 3 and 4 below the taken numbers, so both processes search the same free
    // numbers from the start.
    makeRegistry({station("OLD1", "P:Y:X", 2), station("OLD2", "P:Y:X", 5)});
    const auto all = drawBoth([](int k) {
        std::string out;
        for (int i = 0; i < 1000; ++i) {
            // Process 0 uses A0 to A999 and process 1 B0 to B999, so each name is new to the
            // registry and needs a number.
            const std::string id = std::string(1, char('A' + k)) + std::to_string(i);
            if (PC1_USE(true, id) != PC1_REGISTERED) throw std::runtime_error("not registered");
            // Registration leaves the station's own record current, so the number is read from
            // there and not from the counter.
            out += std::to_string(long(dbe::fieldGet("APNr").num())) + "\n";
            PC1_USE(false);
        }
        return out;
    });
    expectDistinct(all, 2000);
    std::set<long> numbers;
    for (auto& row : rowsOf("PYX.DBF")) numbers.insert(long(row["APNR"].num()));
    // The 2000 new stations and the two old ones all differ in the table itself, not just in what
    // the processes reported.
    EXPECT_EQ(numbers.size(), 2002u);
    EXPECT_FALSE(numbers.count(404));
    EXPECT_EQ(stored("LAPN"), 9999);
}

}  // namespace
}  // namespace pyx::sttest
