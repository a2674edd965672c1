// The booking index as the unattended runs meet it: the real program started
// as a terminal starts it (the card-reader log-off, "PYX32 <id>") and as a
// scheduler starts it (the import, "PYX32 /IZ<year>"), on a data directory
// whose QVA<year>.NTX was damaged on the disk. After each run the booking
// table is read back with a reader of its own: the right booking closed, the
// others as they were, and the status.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/zebook.h"
#include "support/damage.h"
#include "support/lock_holder.h"
#include "support/program_data.h"
#include "support/program_start.h"
#include "support/settings_store.h"
#include "support/startup_env.h"
#include "support/table_bytes.h"
#include "support/test_clock.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pyx {
namespace {

namespace fs = std::filesystem;

constexpr int kEmployees = 60;
std::string employeeId(int i) {  // K001 ...
    char b[8];
    std::snprintf(b, sizeof b, "K%03d", i);
    return b;
}
double employeeNr(int i) { return 300 + i; }
std::string cardOf(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "CRD%03d", i);
    return b;
}

// How a run is started and what it books: the log-off of today, or the
// import of a leave on a day of 2025.
struct Caller {
    const char* name;
    bool import;
};
const Caller kCallers[] = {{"card-reader log-off", false}, {"import", true}};

class BookingIndex : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::useSetUpDataDir("pyx_bookidx");
        ASSERT_FALSE(data.empty());
        dbe::SETDELETED(true);
        test::writeSettingsStore(data, "[TRM_INIT]\r\nCardLog := .T.\r\n");
        std::vector<test::Employee> staff;
        for (int i = 1; i <= kEmployees; ++i)
            staff.push_back({.id = employeeId(i), .nr = employeeNr(i), .card = cardOf(i),
                             .name = "Name " + employeeId(i), .active = true});
        ASSERT_TRUE(test::addEmployees(staff));
    }
    void TearDown() override { test::dropDataDir(data); }

    void useCaller(const Caller& c) {
        caller = c;
        day = c.import ? xb::makeDate(2025, 3, 10) : xb::today();
        year = std::to_string(xb::civil(day).year);
    }
    // Open bookings of the day from 08:00: one for each employee from first
    // to last, and filler ones of users without an employee record, in an
    // exclusive open and one commit.
    void openBookings(int first, int last, int filler = 0) {
        int area = 0;
        ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area, .lExclusive = true}), 0);
        auto book = [&](double nr) {
            ASSERT_TRUE(ADD_REC(1));
            ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(nr)), xb::Value(day), xb::Value("08:00"), xb::Value("  "),
                                        xb::Value(4711.0)}));
        };
        // Fillers on both sides of the employees in key order: users below
        // them on the six days before, users above them on the day.
        const int below = std::min(filler / 2, 60 * 299);
        for (int i = 0; i < below; ++i) {
            ASSERT_TRUE(ADD_REC(1));
            ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(1 + i % 299)), xb::Value(xb::addDays(day, -(1 + i / 299))),
                                        xb::Value("08:00"), xb::Value("  "), xb::Value(4711.0)}));
        }
        for (int i = first; i <= last; ++i) book(employeeNr(i));
        for (int i = below; i < filler; ++i) book(400 + i);
        DBCU();
        dbe::DBCLOSEALL();
    }
    std::string ntx() const { return dbe::resolveFile(data + "QVA" + year + ".NTX"); }
    std::string dbf() const { return dbe::resolveFile(data + "QVA" + year + ".DBF"); }

    // The run of the caller for employee i: the log-off by id, or the
    // import of a leave at 16:00 by card.
    test::ProgramRun run(int i) {
        dbe::DBCLOSEALL();
        if (!caller.import) return test::startProgram(data, {employeeId(i)});
        std::ofstream(data + "MELDUNG.BDE", std::ios::binary)
            << "0001" << "100325" << "1600" << 'A' << "00" << xb::padr(cardOf(i), 8) << "\r\n";
        return test::startProgram(data, {"/IZ" + year});
    }

    // Read back without the engine: the ends of employee i's bookings
    // ("  " while open), in record order.
    std::vector<std::string> ends(int i) const {
        std::vector<std::string> out;
        const test::TableBytes t = test::readTableBytes(dbf());
        EXPECT_TRUE(t.ok);
        const std::string who = UCod(employeeNr(i));
        for (size_t r = 0; r < t.records.size(); ++r)
            if (!t.deleted[r] && t.records[r].at("A").substr(0, 3) == who) out.push_back(t.records[r].at("B").substr(4, 2));
        return out;
    }
    uint32_t recordOf(int i) const {
        const test::TableBytes t = test::readTableBytes(dbf());
        const std::string who = UCod(employeeNr(i));
        for (size_t r = 0; r < t.records.size(); ++r)
            if (t.records[r].at("A").substr(0, 3) == who) return uint32_t(r + 1);
        return 0;
    }
    // The index read back from its bytes: every record once, under the key
    // its record holds, in key order descending and equal keys in record order.
    std::string indexProblem() const {
        const test::TableBytes t = test::readTableBytes(dbf());
        const std::vector<test::damage::NtxEntry> es = test::damage::ntxEntries(test::fileBytes(ntx()));
        if (es.size() != t.records.size())
            return std::to_string(es.size()) + " entries for " + std::to_string(t.records.size()) + " records";
        for (size_t i = 0; i < es.size(); ++i) {
            const auto& e = es[i];
            if (e.recno < 1 || e.recno > t.records.size() || t.records[e.recno - 1].at("A") != e.key)
                return "the entry of record " + std::to_string(e.recno) + " does not hold its key";
            if (i > 0 && (es[i - 1].key < e.key || (es[i - 1].key == e.key && es[i - 1].recno >= e.recno)))
                return "the entry of record " + std::to_string(e.recno) + " out of order";
        }
        return {};
    }
    // The error log's entries, one a line, read without the engine.
    std::string errorLogText() const {
        std::string all;
        const std::string f = dbe::resolveFile(data + "ERLOG.DBF");
        if (!fs::exists(f)) return all;
        for (const auto& row : test::readTableBytes(f).records)
            if (row.count("MELDUNG")) all += row.at("MELDUNG") + "\n";
        return all;
    }
    const test::damage::NtxEntry& entryOf(const std::vector<test::damage::NtxEntry>& es, uint32_t recno) {
        for (const auto& e : es)
            if (e.recno == recno) return e;
        ADD_FAILURE() << "no entry for record " << recno;
        return es.front();
    }
    void damageIndex(const std::function<void(std::string&, const std::vector<test::damage::NtxEntry>&)>& fn) {
        std::string bytes = test::fileBytes(ntx());
        const auto es = test::damage::ntxEntries(bytes);
        ASSERT_FALSE(es.empty());
        fn(bytes, es);
        test::putFileBytes(ntx(), bytes);
    }

    std::string data, year;
    xb::Date day;
    Caller caller{};
};

class BookingIndexCaller : public BookingIndex, public ::testing::WithParamInterface<Caller> {
protected:
    void SetUp() override {
        BookingIndex::SetUp();
        useCaller(GetParam());
    }
};

// Two neighbouring entries of one leaf point at each other's record: the
// run books K058, not K057, and the index is sound after it.
TEST_P(BookingIndexCaller, NeighboursPointingAtEachOthersRecordBookTheRightEmployee) {
    openBookings(55, 60);
    damageIndex([&](std::string& n, const auto& es) {
        const auto& a = entryOf(es, recordOf(57));
        const auto& b = entryOf(es, recordOf(58));
        ASSERT_EQ(a.page, b.page);
        ASSERT_EQ(std::abs(a.slot - b.slot), 1);
        test::damage::ntxSwapRecords(n, a, b);
    });
    const test::ProgramRun r = run(58);
    EXPECT_EQ(r.status, records::kExitOk) << GetParam().name << "\n" << r.err;
    EXPECT_EQ(ends(58).size(), 1u);
    EXPECT_NE(ends(58).at(0), "  ") << "K058's booking left open";
    EXPECT_EQ(ends(57), std::vector<std::string>{"  "}) << "K057's booking closed";
    EXPECT_EQ(indexProblem(), "");
}

// Damage while another workstation holds a record lock: the index cannot
// be rebuilt, and the run ends naming it, having booked nothing, with the
// status that says to run again: the mark it leaves has the next run that
// gets the lock rebuild it, as it builds a missing index. Found when K058's
// entry is reached (it points at K057's record), or as the table opens
// (the only leaf's count is 0).
TEST_P(BookingIndexCaller, DamageThatCannotBeRebuiltEndsTheRunNamingTheIndex) {
    struct Damage {
        const char* name;
        std::function<void(std::string&, const std::vector<test::damage::NtxEntry>&)> apply;
        int status = records::kExitKept;
        bool remove = false;
    };
    const Damage damages[] = {
        {"neighbours swapped",
         [&](std::string& n, const auto& es) {
             test::damage::ntxSwapRecords(n, entryOf(es, recordOf(57)), entryOf(es, recordOf(58)));
         }},
        {"item count 0", [&](std::string& n, const auto& es) { test::damage::ntxSetCount(n, es.front().page, 0); },
         records::kExitKept},
        {"missing", [](std::string&, const auto&) {}, records::kExitKept, true},
    };
    openBookings(55, 60);
    const std::string clean = test::fileBytes(ntx());
    for (const Damage& d : damages) {
        if (d.remove && GetParam().import) continue;
        SCOPED_TRACE(d.name);
        test::putFileBytes(ntx(), clean);
        damageIndex(d.apply);
        if (d.remove) fs::remove(ntx());
        const size_t logged = errorLogText().size();
        test::ProgramRun r;
        {
            test::LockHolder other(dbf(), recordOf(60), false);
            ASSERT_TRUE(other.ok());
            r = run(58);
        }
        const std::string index = fs::path(ntx()).filename().string();
        const std::string log = errorLogText().substr(logged);
        // The operator is told which file, on standard error and in the log.
        EXPECT_EQ(r.status, d.status) << GetParam().name << "\n" << r.err;
        EXPECT_NE(r.err.find(index), std::string::npos) << r.err;
        EXPECT_NE(log.find(index), std::string::npos) << log;
        EXPECT_EQ(ends(58), std::vector<std::string>{"  "});
        EXPECT_EQ(ends(57), std::vector<std::string>{"  "});
    }
}

// An index refused as its table opens (damaged, and another workstation
// keeps the table from being locked for its rebuild): the refusal names the
// index and its cause, and a run that opens the table again row by row does
// not wait for the lock again. Once the other lets go, the next open
// rebuilds it.
TEST_F(BookingIndex, AnIndexRefusedAtOpenIsNamedAndNotWaitedForAgain) {
    useCaller(kCallers[0]);
    openBookings(55, 60);
    damageIndex([&](std::string& n, const auto& es) { test::damage::ntxSetCount(n, es.front().page, 0); });
    test::SetClock clock(8 * 3600, day);
    xb::setClock(&clock);
    struct Restore {
        ~Restore() { xb::setClock(nullptr); }
    } restore;
    auto openBookingTable = [&] {
        int area = 0;
        const int opened = ZE_USE(true, {.cBase = year, .nArea = &area});
        dbe::DBCLOSEALL();
        return opened;
    };
    {
        test::LockHolder other(dbf(), recordOf(60), false);
        ASSERT_TRUE(other.ok());
        EXPECT_LT(openBookingTable(), 1);
        const std::string why = lastOpenFailure();
        EXPECT_NE(why.find(fs::path(ntx()).filename().string()), std::string::npos) << why;
        EXPECT_NE(why.find("damaged index file"), std::string::npos) << why;
        const int waited = clock.sleeps;
        EXPECT_GT(waited, 0) << "the first open did not wait for the lock";
        for (int row = 0; row < 3; ++row) {
            EXPECT_LT(openBookingTable(), 1);
            EXPECT_NE(lastOpenFailure().find(fs::path(ntx()).filename().string()), std::string::npos);
        }
        EXPECT_EQ(clock.sleeps, waited) << "the opens after the first waited for the lock again";
    }
    EXPECT_GT(openBookingTable(), 0) << lastOpenFailure();
    EXPECT_EQ(indexProblem(), "");
}

INSTANTIATE_TEST_SUITE_P(Callers, BookingIndexCaller, ::testing::ValuesIn(kCallers),
                         [](const auto& info) { return info.param.import ? "Import" : "LogOff"; });

// A large index (3,400 open bookings, more than 64 pages) with one leaf far
// inside damaged, through both callers.
struct LeafDamage {
    const char* name;
    // Damages the leaf that holds entry e (K058's), given its record and K057's.
    std::function<void(std::string& n, const test::damage::NtxEntry& e, uint32_t other)> apply;
};
const LeafDamage kLeafDamages[] = {
    {"item count 0", [](std::string& n, const auto& e, uint32_t) { test::damage::ntxSetCount(n, e.page, 0); }},
    {"one item less, K058's entry dropped",
     [](std::string& n, const auto& e, uint32_t) {
         // As a delete cut short leaves it: its offset moved behind the others.
         const int count = test::damage::rd16(n, e.page);
         const uint16_t mine = test::damage::rd16(n, e.page + 2 + 2 * size_t(e.slot));
         for (int s = e.slot; s < count; ++s)
             test::damage::wr16(n, e.page + 2 + 2 * size_t(s), test::damage::rd16(n, e.page + 2 + 2 * size_t(s + 1)));
         test::damage::wr16(n, e.page + 2 + 2 * size_t(count), mine);
         test::damage::ntxSetCount(n, e.page, count - 1);
     }},
    {"K058's entry redirected to K057's record",
     [](std::string& n, const auto& e, uint32_t other) { test::damage::ntxSetRecno(n, e, other); }},
};

class LargeIndex : public BookingIndex, public ::testing::WithParamInterface<std::tuple<Caller, size_t>> {};

TEST_P(LargeIndex, OneDamagedLeafFarInsideIsMendedAndTheRightBookingClosed) {
    const auto& [c, which] = GetParam();
    const LeafDamage& d = kLeafDamages[which];
    useCaller(c);
    openBookings(1, kEmployees, 3400 - kEmployees);
    ASSERT_GE(fs::file_size(ntx()), 65u * 1024) << "the index is smaller than intended";
    const uint32_t k057 = recordOf(57), k058 = recordOf(58);
    damageIndex([&](std::string& n, const auto& es) {
        const auto& e = entryOf(es, k058);
        ASSERT_TRUE(e.leaf);
        std::vector<size_t> leaves;
        for (const auto& x : es)
            if (x.leaf && (leaves.empty() || leaves.back() != x.page)) leaves.push_back(x.page);
        const size_t at = size_t(std::find(leaves.begin(), leaves.end(), e.page) - leaves.begin());
        ASSERT_TRUE(at > 2 && at + 3 < leaves.size()) << "leaf " << at << " of " << leaves.size();
        d.apply(n, e, k057);
    });
    const test::ProgramRun r = run(58);
    EXPECT_EQ(r.status, records::kExitOk) << c.name << ", " << d.name << "\n" << r.err;
    EXPECT_EQ(ends(58).size(), 1u) << d.name << ": a second booking beside the open one";
    EXPECT_NE(ends(58).at(0), "  ") << d.name << ": K058's booking left open";
    EXPECT_EQ(ends(57), std::vector<std::string>{"  "}) << d.name << ": K057's booking closed";
    EXPECT_EQ(indexProblem(), "") << d.name;
}

INSTANTIATE_TEST_SUITE_P(Damages, LargeIndex,
                         ::testing::Combine(::testing::ValuesIn(kCallers),
                                            ::testing::Range(size_t(0), std::size(kLeafDamages))),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).import ? "Import" : "LogOff") + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Damage that leaves every page sound by itself and every entry leading to
// a record with its key, in a booking index too large to be walked whole at
// the open (more than 256 pages) or a small one: the run closes K058's
// booking, once, K057's stays open, and the index is sound after it.
struct QuietDamage {
    const char* name;
    int bookings;  // in the table: the index's size
    // Damages the index, given its entries and the records of K057 and K058.
    std::function<void(std::string& n, const std::vector<test::damage::NtxEntry>& es, uint32_t k057,
                       uint32_t k058, const xb::Date& day)>
        apply;
    bool twin = false;  // K058 has a closed booking of the same start besides the open one
};
const QuietDamage kQuietDamages[] = {
    // K058's key says the next day: in the descending order it still stands
    // between K059's and K057's, and a seek for today lands beside it.
    {"a key that says the next day, 8 pages", 210,
     [](std::string& n, const auto& es, uint32_t, uint32_t k058, const xb::Date& day) {
         for (const auto& e : es)
             if (e.recno == k058) test::damage::ntxSetKey(n, e, e.key.substr(0, 3) + DCOD(xb::addDays(day, 1)));
     }},
    // The leaf of K058's entry and its neighbour change places in their parent.
    {"two child addresses exchanged in a branch page", 20000,
     [](std::string& n, const auto& es, uint32_t, uint32_t k058, const xb::Date&) {
         for (const auto& e : es) {
             if (e.recno != k058) continue;
             ASSERT_TRUE(e.leaf);
             const test::damage::NtxParent p = test::damage::ntxParentOf(n, e.page);
             ASSERT_NE(p.page, 0u);
             test::damage::ntxSwapChildren(n, p.page, p.slot, p.slot > 0 ? p.slot - 1 : p.slot + 1);
         }
     }},
    // K058's two bookings of 08:00 (one closed, one open): their entries
    // point at each other's record.
    {"equal keys exchanged", 20000,
     [](std::string& n, const auto& es, uint32_t, uint32_t k058, const xb::Date&) {
         for (size_t i = 0; i + 1 < es.size(); ++i)
             if (es[i].recno == k058 || es[i + 1].recno == k058) {
                 ASSERT_EQ(es[i].key, es[i + 1].key);
                 test::damage::ntxSwapRecords(n, es[i], es[i + 1]);
                 return;
             }
     },
     true},
};

class QuietIndexDamage : public BookingIndex,
                         public ::testing::WithParamInterface<std::tuple<Caller, size_t>> {};

TEST_P(QuietIndexDamage, IsFoundOnTheWayAndTheRightBookingClosed) {
    const auto& [c, which] = GetParam();
    const QuietDamage& d = kQuietDamages[which];
    useCaller(c);
    if (d.twin) {
        // K058's closed booking of 08:00 first, then the open ones.
        int area = 0;
        ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area, .lExclusive = true}), 0);
        ASSERT_TRUE(ADD_REC(1));
        ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(employeeNr(58))), xb::Value(day), xb::Value("08:00"),
                                    xb::Value("09:00"), xb::Value(4711.0)}));
        DBCU();
        dbe::DBCLOSEALL();
    }
    openBookings(1, kEmployees, d.bookings - kEmployees);
    const uint32_t k057 = recordOf(57);
    uint32_t k058 = 0;  // the open one
    {
        const test::TableBytes t = test::readTableBytes(dbf());
        for (size_t r = 0; r < t.records.size(); ++r)
            if (t.records[r].at("A").substr(0, 3) == UCod(employeeNr(58)) && t.records[r].at("B").substr(4, 2) == "  ")
                k058 = uint32_t(r + 1);
    }
    ASSERT_NE(k058, 0u);
    if (d.bookings > 10000) ASSERT_GT(fs::file_size(ntx()), 256u * 1024) << "the index is walked whole at the open";
    damageIndex([&](std::string& n, const auto& es) { d.apply(n, es, k057, k058, day); });
    ASSERT_NE(indexProblem(), "") << "no damage done";
    const test::ProgramRun r = run(58);
    EXPECT_EQ(r.status, records::kExitOk) << c.name << ", " << d.name << "\n" << r.err;
    const std::vector<std::string> k058Ends = ends(58);
    EXPECT_EQ(k058Ends.size(), d.twin ? 2u : 1u) << d.name << ": a second booking beside the open one";
    EXPECT_EQ(std::count(k058Ends.begin(), k058Ends.end(), "  "), 0) << d.name << ": K058's booking left open";
    EXPECT_EQ(ends(57), std::vector<std::string>{"  "}) << d.name << ": K057's booking closed";
    EXPECT_EQ(indexProblem(), "") << d.name;
}

INSTANTIATE_TEST_SUITE_P(Damages, QuietIndexDamage,
                         ::testing::Combine(::testing::ValuesIn(kCallers),
                                            ::testing::Range(size_t(0), std::size(kQuietDamages))),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).import ? "Import" : "LogOff") + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Another program changed K058's card code in place (to one that sorts
// before every other) and kept the table's time older than its indexes: the
// log-off by card walks the employees in card order, meets K058's entry
// under the old code, rebuilds the card index and goes on. The record met
// lies behind the walk in the rebuilt index: it is still the walk's next
// record, and K058's booking is closed.
TEST_F(BookingIndex, AWalkThatRebuildsTheIndexGoesOnWithTheRecordItMet) {
    useCaller(kCallers[0]);
    openBookings(55, 60);
    const std::string employees = dbe::resolveFile(data + "QVC.DBF");
    const std::string cards = dbe::resolveFile(data + "QVP.NTX");
    {
        std::string t = test::fileBytes(employees);
        const test::TableBytes rows = test::readTableBytes(employees);
        ASSERT_TRUE(rows.ok);
        size_t at = 0;
        for (size_t r = 0; r < rows.records.size(); ++r)
            if (rows.records[r].at("G").substr(0, 6) == cardOf(58)) at = test::damage::dbfRecordAt(t, int(r + 1));
        ASSERT_NE(at, 0u);
        const size_t g = t.find(cardOf(58), at);
        ASSERT_NE(g, std::string::npos);
        t.replace(g, 6, "CRA058");
        test::putFileBytes(employees, t);
        // The other program kept the table's time, older than the indexes'.
        struct timespec older[2] = {{0, UTIME_OMIT}, {1000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, employees.c_str(), older, 0), 0);
    }
    const test::ProgramRun r = test::startProgram(data, {"CRA058"});
    EXPECT_EQ(r.status, records::kExitOk) << r.err;
    EXPECT_EQ(ends(58).size(), 1u);
    EXPECT_NE(ends(58).at(0), "  ") << "K058's booking left open\n" << r.err;
    EXPECT_EQ(ends(57), std::vector<std::string>{"  "});
    // The card index holds the new code now.
    bool rebuilt = false;
    for (const auto& e : test::damage::ntxEntries(test::fileBytes(cards)))
        rebuilt = rebuilt || e.key.substr(0, 6) == "CRA058";
    EXPECT_TRUE(rebuilt);
}

// Another program appended K058's booking and left the index as it was,
// while another workstation holds a record lock: the stale index is not
// used. The run ends naming it and saying to run again (nothing to
// repair), and the next run that may rebuild it books.
TEST_F(BookingIndex, StaleIndexBesideARecordLockIsNotUsed) {
    useCaller(kCallers[0]);
    openBookings(55, 60);
    // Another program's append: K057's record with K058's user code.
    {
        std::string t = test::fileBytes(dbf());
        const size_t hdr = test::damage::rd16(t, 8), len = test::damage::rd16(t, 10);
        const uint32_t n = test::damage::rd32(t, 4);
        std::string rec = t.substr(hdr + size_t(recordOf(57) - 1) * len, len);
        const std::string who = UCod(employeeNr(58));
        // K058 had a booking of its own: it goes, the appended one stays.
        t[hdr + size_t(recordOf(58) - 1) * len] = '*';
        rec.replace(1, 3, who);
        t.resize(hdr + size_t(n) * len);
        t += rec;
        t += '\x1A';
        test::damage::wr32(t, 4, n + 1);
        test::putFileBytes(dbf(), t);
        struct timespec later[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dbf().c_str(), later, 0), 0);
        struct timespec older[2] = {{0, UTIME_OMIT}, {1000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, ntx().c_str(), older, 0), 0);
    }
    const uint32_t appended = test::readTableBytes(dbf()).count;
    test::ProgramRun r;
    {
        test::LockHolder other(dbf(), recordOf(60), false);
        ASSERT_TRUE(other.ok());
        r = run(58);
    }
    EXPECT_EQ(r.status, records::kExitKept) << r.err;
    EXPECT_NE(r.err.find(fs::path(ntx()).filename().string()), std::string::npos) << r.err;
    EXPECT_EQ(test::readTableBytes(dbf()).records.at(appended - 1).at("B").substr(4, 2), "  ");
    // Nobody holds a lock now: the next run rebuilds the index and books.
    r = run(58);
    EXPECT_EQ(r.status, records::kExitOk) << r.err;
    EXPECT_NE(test::readTableBytes(dbf()).records.at(appended - 1).at("B").substr(4, 2), "  ");
    EXPECT_EQ(indexProblem(), "");
}

// An index header written by another xBase program lacks this program's
// fields: the first writer to open it replaces it with a full one.
TEST_F(BookingIndex, ForeignIndexHeaderIsRebuiltByTheNextWriter) {
    useCaller(kCallers[0]);
    openBookings(55, 60);
    damageIndex([](std::string& n, const auto&) { test::damage::ntxForeignHeader(n); });
    const test::ProgramRun r = run(58);
    EXPECT_EQ(r.status, records::kExitOk) << r.err;
    const std::string n = test::fileBytes(ntx());
    EXPECT_EQ(n.substr(1000, 4), "PYX1");
    EXPECT_EQ(test::damage::rd32(n, 1004), test::readTableBytes(dbf()).count);
    EXPECT_NE(ends(58).at(0), "  ");
    EXPECT_EQ(indexProblem(), "");
}

// A booking table of an earlier build declares no code page (byte 29 is 0):
// the run's header rewrite (the log-off's write in place, the import's
// append) declares cp850, and the records stay as they were.
TEST_P(BookingIndexCaller, HeaderRewriteDeclaresCodePage850) {
    openBookings(55, 60);
    if (caller.import) {
        // A come of K054's card: the import appends a booking.
        std::ofstream(data + "MELDUNG.BDE", std::ios::binary)
            << "0001" << "100325" << "0900" << 'B' << "00" << xb::padr(cardOf(54), 8) << "\r\n";
    }
    {
        std::string t = test::fileBytes(dbf());
        t[29] = '\0';
        test::putFileBytes(dbf(), t);
    }
    const test::ProgramRun r = caller.import ? test::startProgram(data, {"/IZ" + year}) : run(58);
    EXPECT_EQ(r.status, records::kExitOk) << r.err;
    const test::TableBytes t = test::readTableBytes(dbf());
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(int(t.codePage), 0x02);
    if (caller.import)
        EXPECT_EQ(t.count, 7u);
    else
        EXPECT_NE(ends(58).at(0), "  ");
}

}  // namespace
}  // namespace pyx
