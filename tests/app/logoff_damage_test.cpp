// The card-reader log-off (PYX32 <id>, no display) on copies of a data
// directory with one of the files it opens damaged: cut short (inside its
// header or short of its records), its header zeroed or its length off by
// a byte, garbage in a memo file. Every run that does not do its job ends
// with the status of the exit-status table (a damaged file 3) and names the
// file, on standard error and in the error log where that can be written.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/progend.h"
#include "support/cardlog_dir.h"
#include "support/damage.h"
#include "support/program_start.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

constexpr int kOtherBookings = 4000;
constexpr size_t kIndexPage = 1024;

class LogOffOnDamagedFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Bookings enough that their index is a large one (at least 64 pages).
        base_ = new test::CardLogDir(test::makeCardLogDir("pyx_logoff_damage", kOtherBookings));
        if (base_->dir.empty()) return;
        // The error log as the first log-off makes it, damaged as the others.
        const std::string first = test::copyDataDir(base_->dir, "pyx_logoff_first");
        if (test::startProgram(first, {test::kCardLogUser}).status == records::kExitOk)
            fs::copy_file(first + "ERLOG.DBF", base_->dir + "ERLOG.DBF");
        fs::remove_all(first);
    }
    static void TearDownTestSuite() {
        if (base_ && !base_->dir.empty()) fs::remove_all(base_->dir);
        delete base_;
        base_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(base_->dir.empty()) << "no data directory";
        ASSERT_TRUE(fs::exists(base_->dir + "ERLOG.DBF")) << "the first log-off did not end well";
    }

    static test::CardLogDir* base_;
};
test::CardLogDir* LogOffOnDamagedFiles::base_ = nullptr;

namespace d = test::damage;

// The damages, each on a file's bytes.
void cutInsideHeader(std::string& b) { b.resize(std::min<size_t>(b.size(), 20)); }
void cutInsideFields(std::string& b) { b.resize(std::min<size_t>(b.size(), d::rd16(b, 8) - 10)); }
void zeroHeader(std::string& b) { std::fill_n(b.begin(), std::min<size_t>(32, b.size()), '\0'); }
void fieldName(std::string& b) { d::fieldName(1)(b); }
// Shorter than its count says: the last record gone, or cut inside it.
int lastRecord(const std::string& b) { return int(d::rd32(b, 4)); }
void cutBeforeTheLastRecord(std::string& b) { b.resize(std::min(b.size(), d::dbfRecordAt(b, lastRecord(b)))); }
void cutInsideTheLastRecord(std::string& b) { d::cutInsideRecord(lastRecord(b))(b); }
// The memo blocks after the header block: bytes of something else, zeros.
void memoGarbage(std::string& b) {
    uint32_t x = 2463534242u;
    for (size_t i = 512; i < b.size(); ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b[i] = char(x & 0xFF);
    }
}
void memoZeroed(std::string& b) { std::fill(b.begin() + std::min<size_t>(512, b.size()), b.end(), '\0'); }
// An index: its header page zeroed, or cut inside it.
void indexHeaderZeroed(std::string& b) { std::fill_n(b.begin(), std::min<size_t>(1024, b.size()), '\0'); }
void indexCut(std::string& b) { b.resize(std::min<size_t>(b.size(), 600)); }
// Every page but the header and the root: whatever a search reads below the root.
void indexPagesBelowTheRoot(std::string& b) {
    const size_t root = d::ntxRoot(b);
    uint32_t x = 88172645u;
    for (size_t page = kIndexPage; page + kIndexPage <= b.size(); page += kIndexPage) {
        if (page == root) continue;
        for (size_t i = page; i < page + kIndexPage; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            b[i] = char(x & 0xFF);
        }
    }
}

struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    bool ofRecords = false;  // a table without records has nothing to cut
};

TEST_F(LogOffOnDamagedFiles, EveryRefusalNamesItsFileWithTheStatusOfTheTable) {
    const std::string year = base_->year;
    // The files a log-off opens: the workstations, the system parameters,
    // the employees, the template store, this year's bookings, the error
    // log, and their indexes.
    const std::vector<std::string> tables = {"PYX.DBF", "QVX.DBF", "QVC.DBF", "QVI.DBF", "QVA" + year + ".DBF",
                                             "ERLOG.DBF"};
    const std::vector<Damage> tableDamages = {{"cut inside the header", cutInsideHeader},
                                              {"cut inside the field list", cutInsideFields},
                                              {"header zeroed", zeroHeader},
                                              {"field name", fieldName},
                                              {"header length a byte long", d::headerLength(1)},
                                              {"header length a byte short", d::headerLength(-1)},
                                              {"cut before the last record", cutBeforeTheLastRecord, true},
                                              {"cut inside the last record", cutInsideTheLastRecord, true}};
    const std::vector<Damage> memoDamages = {{"garbage in the memo blocks", memoGarbage},
                                             {"memo blocks zeroed", memoZeroed},
                                             {"memo cut after its header", d::memoCut},
                                             {"memo header cut", d::memoHeaderCut}};
    const std::vector<std::string> indexes = {"PYX" + year + ".NTX", "QVC.NTX", "QVI.NTX", "QVA" + year + ".NTX"};
    const std::vector<Damage> indexDamages = {{"index header zeroed", indexHeaderZeroed},
                                              {"index cut", indexCut},
                                              {"pages below the root", indexPagesBelowTheRoot}};
    ASSERT_GE(fs::file_size(base_->dir + "QVA" + year + ".NTX"), 64 * kIndexPage);

    // refused: the damage must end the run (a table or memo file); else a
    // rebuilt index may let it do its job.
    auto check = [&](const std::string& file, const Damage& dmg, bool refused) {
        SCOPED_TRACE(file + ", " + dmg.name);
        if (dmg.ofRecords && d::rd32(test::fileBytes(base_->dir + file), 4) == 0) return;
        const std::string dir = test::copyDataDir(base_->dir, "pyx_logoff_damaged");
        ASSERT_TRUE(test::damageFile(dir, {dmg.name, file.c_str(), dmg.apply}));
        const test::ProgramRun r = test::startProgram(dir, {test::kCardLogUser});
        const std::string end = test::firstBookingEnd(dir, year);
        const std::string log = test::errorLogText(dir);
        const bool closed = end != "  :  " && end != "<none>";
        if (file == "ERLOG.DBF") {
            // The booking closed, its entry lost: said on standard error with the file.
            EXPECT_TRUE(closed) << end << "\n" << r.err;
            EXPECT_EQ(r.status, records::kExitNotLogged) << r.err;
        } else if (!refused && r.status == records::kExitOk) {
            EXPECT_TRUE(closed) << end << "\n" << r.err;
        } else {
            EXPECT_EQ(r.status, records::kExitError) << r.err;
            EXPECT_FALSE(closed) << end;
            EXPECT_NE(log.find(file), std::string::npos) << log;
        }
        if (r.status != records::kExitOk) EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
        fs::remove_all(dir);
    };
    for (const std::string& t : tables)
        for (const Damage& dmg : tableDamages) check(t, dmg, true);
    for (const Damage& dmg : memoDamages) check("QVI.DBT", dmg, true);
    for (const std::string& i : indexes)
        for (const Damage& dmg : indexDamages) check(i, dmg, false);
}

}  // namespace
}  // namespace pyx
