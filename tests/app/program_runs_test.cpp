// The program as a terminal or a scheduler starts it (no display, no
// controlling terminal): its usage, and the exit status of each way a
// log-off or a start ends, read back with the tables.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "records/progend.h"
#include "support/cardlog_dir.h"
#include "support/damage.h"
#include "support/program_start.h"
#include "support/table_bytes.h"
#include "support/temp_dir.h"
#include "tables/catalogue.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

// Started in an empty directory: it must open no table there (a start
// would create or refuse them) and need no display.
TEST(ProgramUsage, HelpAndVersionAnswerWithoutOpeningAnything) {
    const std::string dir = test::makeTempDir("pyx_usage");
    ASSERT_FALSE(dir.empty());
    const test::ProgramRun help = test::startProgram(dir, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    // The call forms, the data directory and every status of the table.
    for (const char* part :
         {"usage: PYX32", "PYX32 /IZ[year]", "PYX32 ID|CARDCODE", "CardLog := .T.", "PYX32_DATA", "/etc/pyx32/datadir",
          "\n  0  done", "\n  1  the call was refused", "a terminal backup or its marker the import cannot open",
          "\n  2  not done, nothing lost, run again", "\n  3  a damaged file, or a line the import could not book: repair it",
          "\n  4  the log-off was done but its error-log entry could not be written",
          "\n  5  the disk is full or a write was refused", "\n  6  another import runs",
          "\n  7  the database server was not reached or was lost", "\n  98 "})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    const test::ProgramRun version = test::startProgram(dir, {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind("PYX32 ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos) << version.out;
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(dir)) made.push_back(e.path().filename().string());
    EXPECT_TRUE(made.empty()) << made.front();
    fs::remove_all(dir);
}

// A text of the program's language files, as a terminal shows it (UTF-8).
// Read from the German language files themselves (the program's default),
// so that no library is loaded for the other tests of this process; "" when
// no file has the key.
std::string said(const char* key) {
    const fs::path dir = fs::path(PYX_SOURCE_DIR) / "resources/lang";
    std::vector<fs::path> files{dir / "DE.txt"};
    for (const auto& e : fs::directory_iterator(dir / "DE.d")) files.push_back(e.path());
    const std::string head = std::string(key) + "=";
    for (const fs::path& f : files) {
        std::ifstream in(f);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(head, 0) == 0) return l.substr(head.size());
    }
    return {};
}

// One way a log-off ends: what is done to a copy of the directory before,
// the parameter, the status, what standard error says and the booking
// afterwards.
enum class Booking { Closed, Open, Unreadable };
struct EndCase {
    const char* name;
    std::function<void(const std::string& dir, const std::string& year)> before;
    std::string param;
    int status;
    std::vector<std::string> says;
    Booking booking;
    test::ProgramStart how = {};
};

class LogOffStatuses : public ::testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() { base_ = new test::CardLogDir(test::makeCardLogDir("pyx_statuses")); }
    static void TearDownTestSuite() {
        if (base_ && !base_->dir.empty()) fs::remove_all(base_->dir);
        delete base_;
        base_ = nullptr;
    }
    static test::CardLogDir* base_;
};
test::CardLogDir* LogOffStatuses::base_ = nullptr;

void zeroBytes(const std::string& file, size_t from, size_t count) {
    std::string b = test::fileBytes(file);
    for (size_t i = from; i < std::min(b.size(), from + count); ++i) b[i] = '\0';
    test::putFileBytes(file, b);
}

// The record of the template store that holds the settings text PYX.INI.
int settingsRecord(const std::string& dir) {
    const test::TableBytes t = test::readTableBytes(dir + "QVI.DBF");
    for (size_t i = 0; i < t.records.size(); ++i)
        if (t.records[i].at("IID").rfind("PYX.INI", 0) == 0) return int(i) + 1;
    return 0;
}

// The settings text of the store rewritten: its memo block in place.
std::function<void(const std::string&, const std::string&)> settingsText(std::string text) {
    return [text](const std::string& dir, const std::string&) {
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        dbe::DBUSEAREA(true, "", dir + "QVI.DBF", "INT", false);
        dbe::DBGOTO(settingsRecord(dir));
        dbe::fieldPut("IInhalt", xb::Value(text));
        dbe::DBCOMMIT();
        dbe::DBCLOSEAREA();
    };
}

test::ProgramStart noFileGrows() {
    test::ProgramStart how;
    how.fileSizeLimit = 0;
    return how;
}

const std::vector<EndCase>& endCases() {
    static const std::vector<EndCase> cases = {
        {"the booking closed", nullptr, test::kCardLogUser, records::kExitOk, {}, Booking::Closed},
        {"an id of nobody", nullptr, "ZZZZ", records::kExitFailed, {said("LOGOFFNOUSER_I")}, Booking::Open},
        {"an empty parameter", nullptr, "", records::kExitFailed, {said("LOGOFFNOUSER_I")}, Booking::Open},
        {"a parameter of blanks", nullptr, "   ", records::kExitFailed, {said("LOGOFFNOUSER_I")}, Booking::Open},
        {"the booking table held by another workstation",
         [](const std::string& dir, const std::string& year) {
             c_DatP = dir;
             int area = 0;
             ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area, .lExclusive = true});
         },
         test::kCardLogUser, records::kExitLogoffFailed, {said("LOGOFFNOTAB_I"), ".DBF", "another workstation"}, Booking::Open},
        {"the system parameters damaged",
         [](const std::string& dir, const std::string&) { zeroBytes(dir + "QVX.DBF", 0, 32); }, test::kCardLogUser,
         records::kExitError, {"QVX.DBF", "not a DBF table"}, Booking::Open},
        {"the bookings damaged",
         [](const std::string& dir, const std::string& year) {
             zeroBytes(dir + "QVA" + year + ".DBF", 0, 32);
         },
         test::kCardLogUser, records::kExitError, {said("LOGOFFNOTAB_I"), "not a DBF table: QVA"}, Booking::Unreadable},
        {"the error log damaged",
         [](const std::string& dir, const std::string&) {
             // Nothing but zeros where the log should be.
             test::putFileBytes(dir + "ERLOG.DBF", std::string(400, '\0'));
         },
         test::kCardLogUser, records::kExitNotLogged, {said("LOGOFFNOLOG_I"), "ERLOG.DBF"}, Booking::Closed},
        {"the system parameters' record marked deleted",
         [](const std::string& dir, const std::string&) {
             std::string b = test::fileBytes(dir + "QVX.DBF");
             b[test::damage::dbfRecordAt(b, 1)] = '*';
             test::putFileBytes(dir + "QVX.DBF", b);
         },
         test::kCardLogUser, records::kExitError, {"QVX.DBF", "deleted"}, Booking::Open},
        {"the system parameters' header counting no record",
         [](const std::string& dir, const std::string&) {
             std::string b = test::fileBytes(dir + "QVX.DBF");
             test::damage::wr32(b, 4, 0);
             test::putFileBytes(dir + "QVX.DBF", b);
         },
         test::kCardLogUser, records::kExitError, {"QVX.DBF", "no record"}, Booking::Open},
        {"the store's settings record zeroed",
         [](const std::string& dir, const std::string&) {
             test::damageFile(dir, {"zeroed", "QVI.DBF", test::damage::recordZeroed(settingsRecord(dir))});
         },
         test::kCardLogUser, records::kExitError, {said("LOGOFFSTORE_I"), "QVI.DBF"}, Booking::Open},
        {"the card log-off switched off", settingsText("[TRM_INIT]\r\nCardLog := .F.\r\n"), test::kCardLogUser,
         records::kExitFailed, {said("LOGOFFOFF_I")}, Booking::Open},
        {"the card log-off not set", settingsText("[TRM_INIT]\r\n"), test::kCardLogUser, records::kExitFailed,
         {said("LOGOFFOFF_I")}, Booking::Open},
        {"the card log-off set by a broken line", settingsText("[TRM_INIT]\r\nCardLog := .T\r\n"),
         test::kCardLogUser, records::kExitFailed, {said("LOGOFFOFF_I")}, Booking::Open},
        {"no file may grow", nullptr, test::kCardLogUser, records::kExitNoRoom, {"PYX.DBF", "File too large"}, Booking::Open,
         noFileGrows()},
    };
    return cases;
}

TEST_P(LogOffStatuses, EachEndHasTheStatusOfTheTable) {
    const EndCase& c = endCases()[GetParam()];
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(base_->dir.empty());
    const std::string dir = test::copyDataDir(base_->dir, "pyx_status_case");
    if (c.before) c.before(dir, base_->year);
    const test::ProgramRun r = test::startProgram(dir, {c.param}, c.how);
    dbe::DBCLOSEALL();
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& part : c.says) {
        ASSERT_FALSE(part.empty()) << "a text the language files lack";
        EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    }
    // Each file a refusal names stands whole in one record of the error log
    // (a long entry goes on in the next record at a blank), so that a search
    // for it finds the entry.
    if (r.status != records::kExitOk && r.status != records::kExitNotLogged && !c.how.fileSizeLimit) {
        std::vector<std::string> entries;
        for (const auto& row : test::readTableBytes(dir + "ERLOG.DBF").records)
            for (const auto& [name, value] : row)
                if (xb::upper(name) == "MELDUNG") entries.push_back(value);
        static const std::regex kFile("[A-Z][A-Z0-9_]*\\.(DBF|DBT|NTX)");
        for (auto m = std::sregex_iterator(r.err.begin(), r.err.end(), kFile); m != std::sregex_iterator(); ++m)
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                                    [&](const std::string& e) { return e.find(m->str()) != std::string::npos; }))
                << m->str() << " in no one record of the error log";
    }
    const std::string end = test::firstBookingEnd(dir, base_->year);
    if (c.booking == Booking::Closed)
        EXPECT_TRUE(end != "  :  " && end != "<none>") << end;
    else
        EXPECT_EQ(end, c.booking == Booking::Open ? "  :  " : "<none>");
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Ends, LogOffStatuses, ::testing::Range(size_t(0), endCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                             std::string n;
                             for (char ch : std::string(endCases()[i.param].name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
                             return n;
                         });

// The booking table on a read-only mount: the log-off cannot write the end
// of the booking and says so with the file, the status a refused write's.
TEST_F(LogOffStatuses, ABookingTableThatRefusesWritesEndsWithFive) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a bind mount";
    ASSERT_FALSE(base_->dir.empty());
    const std::string dir = test::copyDataDir(base_->dir, "pyx_status_readonly");
    const std::string file = dir + "QVA" + base_->year + ".DBF";
    ASSERT_EQ(::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    const bool readOnly = ::mount(nullptr, file.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    const int why = errno;
    const test::ProgramRun r = readOnly ? test::startProgram(dir, {test::kCardLogUser}) : test::ProgramRun{};
    ::umount2(file.c_str(), MNT_DETACH);
    ASSERT_TRUE(readOnly) << std::strerror(why);
    EXPECT_EQ(r.status, records::kExitNoRoom) << r.err;
    EXPECT_NE(r.err.find(said("LOGOFFNOTAB_I")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("QVA" + base_->year + ".DBF"), std::string::npos) << r.err;
    EXPECT_EQ(test::firstBookingEnd(dir, base_->year), "  :  ");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pyx
