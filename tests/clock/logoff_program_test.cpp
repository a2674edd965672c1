// The card-reader log-off as a terminal starts it: the real program with the
// user's id or card code as its parameter, no display, on a data directory of
// the set-up tool whose settings text switches CardLog on. The terminal has
// nothing but the exit status and the error log to go by: both are read
// back, with the booking table.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/zebook.h"
#include "support/program_start.h"
#include "support/settings_store.h"
#include "support/startup_env.h"
#include "support/temp_dir.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

// A text as the program's language files give it, in the program's code page.
std::string text(const char* key) {
    lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
    return lang::text(key);
}

class CardLogOff : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(makeData(test::makeDataDir("pyx_cardlogoff"))); }
    void TearDown() override {
        dbe::DBCLOSEALL();
        c_DatP.clear();
        if (!data.empty()) fs::remove_all(data);
        if (!mounted.empty()) {
            ::umount2(mounted.c_str(), MNT_DETACH);
            fs::remove_all(mounted);
        }
    }
    // The settings text with CardLog on, and the supervisor's booking of
    // today open since 00:00.
    bool makeData(const std::string& dir) {
        data = dir;
        if (data.empty()) return false;
        year = std::to_string(xb::civil(xb::today()).year);
        c_DatP = data;
        exclusiv = false;
        xb::compile("1");
        test::writeSettingsStore(data, "[TRM_INIT]\r\nCardLog := .T.\r\n");
        if (UD_USE(true) <= 0) return false;
        dbe::ordSetFocus(1);
        if (!dbe::DBSEEK(xb::Value("SUPV"), false)) return false;
        userNr = dbe::fieldGet("B").num();
        dbe::DBCLOSEAREA();
        int area = 0;
        if (ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}) <= 0) return false;
        if (!ERZEUGZE(0)) return false;
        if (!ZE_WRREC(true, {xb::Value(userNr), xb::Value(xb::today()), xb::Value("00:00"), xb::Value("  "),
                             xb::Value(4711.0)}))
            return false;
        DBCU();
        dbe::DBCLOSEALL();
        return true;
    }
    test::ProgramRun logOff(const std::string& param, const test::ProgramStart& how = {}) {
        dbe::DBCLOSEALL();
        return test::startProgram(data, {param}, how);
    }
    // The end of the first booking: "  :  " while it is open.
    std::string bookingEnd() {
        std::string end = "<none>";
        c_DatP = data;
        int area = 0;
        if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) > 0) {
            dbe::DBGOTO(1);
            if (!dbe::Eof()) end = ZBuEndZAn();
        }
        dbe::DBCLOSEALL();
        return end;
    }
    std::vector<std::string> errorLog() {
        std::vector<std::string> out;
        const std::string f = dbe::resolveFile(data + "ERLOG.DBF");
        if (!fs::exists(f)) return out;
        dbe::DBUSEAREA(true, "", f, "ELCHK", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) out.push_back(xb::rtrim(dbe::fieldGet("MELDUNG").str()));
        dbe::DBCLOSEAREA();
        return out;
    }
    bool logHas(const std::string& part) {
        for (const std::string& l : errorLog())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::string logText() {
        std::string all;
        for (const std::string& l : errorLog()) all += l + "\n";
        return all;
    }
    std::string data, year, mounted;
    double userNr = 0;
};

TEST_F(CardLogOff, ClosesTheBookingAndEndsWithSuccess) {
    const test::ProgramRun r = logOff("supv");
    EXPECT_EQ(r.status, records::kExitOk) << r.err;
    EXPECT_NE(bookingEnd(), "  :  ");
    EXPECT_TRUE(logHas(text("STARTLOGOFF_I") + ": supv")) << logText();
}

// Another workstation holds the booking table exclusively: the booking stays
// open, and the terminal learns it from the status and the error log.
TEST_F(CardLogOff, BookingTableThatDoesNotOpenIsAFailure) {
    c_DatP = data;
    int area = 0;
    ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area, .lExclusive = true}), 0);
    const test::ProgramRun r = test::startProgram(data, {"supv"});
    dbe::DBCLOSEALL();
    EXPECT_EQ(r.status, records::kExitLogoffFailed) << r.err;
    EXPECT_EQ(bookingEnd(), "  :  ");
    EXPECT_TRUE(logHas(text("LOGOFFNOTAB_I"))) << logText();
}

// Another workstation books for the same employee at this moment and holds
// his booking lock: the log-off waits its time, then gives up with the
// failure status, the booking open.
TEST_F(CardLogOff, EmployeeLockedByAnotherWriterIsAFailure) {
    c_DatP = data;
    ASSERT_GT(UD_USE(true), 0);
    dbe::ordSetFocus(1);
    ASSERT_TRUE(dbe::DBSEEK(xb::Value("SUPV"), false));
    {
        const EmployeeBookingLock held{xb::Value(dbe::SELECT())};
        ASSERT_TRUE(held.held());
        const test::ProgramRun r = test::startProgram(data, {"supv"});
        EXPECT_EQ(r.status, records::kExitLogoffFailed) << r.err;
    }
    dbe::DBCLOSEALL();
    EXPECT_EQ(bookingEnd(), "  :  ");
    EXPECT_TRUE(logHas(text("LOGOFFLOCK_I"))) << logText();
}

// The terminal's parameter holds control characters: the entry shows them as
// escapes, in one record, and carries nothing a terminal would act on.
TEST_F(CardLogOff, ControlCharactersOfTheParameterAreLoggedAsEscapes) {
    // "\xc3\xa4" is an a-umlaut, 0x84 in the program's code page.
    const std::string param = "X\x1b[2J\r\nForged\x7f\xc3\xa4";
    // It names nobody, and without a display there is no login to go on to.
    const test::ProgramRun r = logOff(param);
    EXPECT_EQ(r.status, records::kExitFailed) << r.err;
    // Beside it the failed end's own entry.
    std::vector<std::string> entries;
    for (const std::string& e : errorLog())
        if (e.find("Forged") != std::string::npos) entries.push_back(e);
    ASSERT_EQ(entries.size(), 1u) << logText();
    EXPECT_NE(entries[0].find(": X\\e[2J\\r\\nForged\\x7F\x84 ("), std::string::npos) << entries[0];
    for (const std::string& e : errorLog())
        for (unsigned char c : e) EXPECT_FALSE(c < 0x20 || c == 0x7f) << int(c);
}


// A damaged copy of the store that holds the settings text: no CardLog can
// be read, and the terminal's log-off ends with the status of a damaged file
// and an entry naming the store, never in the login dialog nor as a
// parameter that named nobody.
struct StoreDamage {
    const char* name;
    std::function<void(const std::string& data)> damage;
};

void patch(const std::string& file, off_t at, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

const StoreDamage kStoreDamages[] = {
    {"memo file missing", [](const std::string& d) { fs::remove(d + "QVI.DBT"); }},
    {"header length beyond the file", [](const std::string& d) { patch(d + "QVI.DBF", 8, std::string("\xff\x7f", 2)); }},
    {"record length zero", [](const std::string& d) { patch(d + "QVI.DBF", 10, std::string("\0\0", 2)); }},
    {"file cut inside the header", [](const std::string& d) { fs::resize_file(d + "QVI.DBF", 20); }},
    {"memo blocks zeroed",
     [](const std::string& d) { patch(d + "QVI.DBT", 512, std::string(size_t(fs::file_size(d + "QVI.DBT") - 512), '\0')); }},
    {"memo blocks overwritten by another file's bytes",
     [](const std::string& d) {
         std::string junk;
         for (size_t i = 0; i < fs::file_size(d + "QVI.DBT") - 512; ++i) junk += char((i * 37 + 11) % 256);
         patch(d + "QVI.DBT", 512, junk);
     }},
};

class DamagedStore : public CardLogOff, public ::testing::WithParamInterface<size_t> {};

TEST_P(DamagedStore, LogOffEndsWithTheDamageStatusNamingTheStore) {
    const StoreDamage& d = kStoreDamages[GetParam()];
    d.damage(data);
    const test::ProgramRun r = logOff("supv");
    EXPECT_EQ(r.status, records::kExitError) << d.name << "\n" << r.err;
    EXPECT_TRUE(logHas(text("LOGOFFSTORE_I"))) << d.name << "\n" << logText();
    EXPECT_NE(r.err.find(xb::cp850ToUtf8(text("LOGOFFSTORE_I"))), std::string::npos) << d.name << "\n" << r.err;
    EXPECT_NE(r.err.find("QVI."), std::string::npos) << d.name << "\n" << r.err;
    EXPECT_EQ(bookingEnd(), "  :  ") << d.name;
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedStore, ::testing::Range(size_t(0), std::size(kStoreDamages)));

// The data directory on a small file system that is full: the booking is
// closed (a rewrite in place needs no room), but the error-log entry of the
// log-off is lost, and the terminal is told so.
TEST_F(CardLogOff, FullDiskLosesTheEntryAndSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a tmpfs";
    const std::string tmpl = pyx::test::makeTempDir("pyx_full");
    ASSERT_FALSE(tmpl.empty());
    mounted = tmpl;
    ASSERT_EQ(::mount("tmpfs", tmpl.c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
    const std::string small = mounted + "/data/";
    fs::copy(data, small, fs::copy_options::recursive);
    fs::remove_all(data);
    data = small;
    // A first log-off makes this workstation's record; the error log is
    // then taken away, so that its entry needs room, and the booking opened
    // again.
    ASSERT_EQ(logOff("supv").status, records::kExitOk);
    fs::remove(dbe::resolveFile(data + "ERLOG.DBF"));
    c_DatP = data;
    int area = 0;
    ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}), 0);
    dbe::DBGOTO(1);
    ASSERT_TRUE(REC_LOCK(1));
    ASSERT_TRUE(ZE_WRREC(true, {.end = xb::Value("  ")}));
    DBCU();
    dbe::DBCLOSEALL();
    ASSERT_EQ(bookingEnd(), "  :  ");
    // Room for nothing more.
    {
        std::ofstream fill(mounted + "/fill", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), std::streamsize(block.size())) && fill.flush()) {
        }
    }
    const test::ProgramRun r = logOff("supv");
    fs::remove(mounted + "/fill");
    EXPECT_NE(bookingEnd(), "  :  ") << r.err;
    EXPECT_FALSE(logHas(text("STARTLOGOFF_I"))) << logText();
    EXPECT_EQ(r.status, records::kExitNotLogged) << r.err;
    EXPECT_NE(r.err.find(xb::cp850ToUtf8(text("STARTLOGOFF_I")) + ": supv"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pyx
