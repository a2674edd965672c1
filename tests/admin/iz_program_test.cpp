// The real program started with "/IZ<year>" and no display, on a data
// directory made by the set-up tool: it imports the terminal records and
// ends, saying by its exit status and the error log how the run went.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/texts.h"
#include "platform/dbe/dbe.h"
#include "platform/lang/lang.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "startup_env.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pyx {
namespace {

namespace fs = std::filesystem;

std::string rec(const char* ddmmyy, const char* hhmm, char kind, const std::string& card) {
    return std::string("0001") + ddmmyy + hhmm + kind + "00" + xb::padr(card, 8) + "\r\n";
}

class ImportStart : public ::testing::Test {
protected:
    void SetUp() override {
        data = test::makeDataDir("pyx_iz");
        ASSERT_FALSE(data.empty());
        saved = c_DatP;
        c_DatP = data;
        exclusiv = false;
        xb::compile("1");
        dbe::SETDELETED(true);
        OpenArgs u;
        u.nArea = &ud;
        ASSERT_GT(UD_USE(true, u), 0);
        int b = 1;
        for (const char* id : {"ANNA", "BERT", "CARL"}) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("ID", xb::Value(id));
            dbe::fieldPut("B", xb::Value(100 + b));
            dbe::fieldPut("G", xb::Value(std::string("CARD000") + char('0' + b)));
            dbe::fieldPut("NAME", xb::Value(id));
            ++b;
        }
        DBCU();
        dbe::DBCLOSEALL();
    }
    void TearDown() override {
        dbe::DBCLOSEALL();
        c_DatP = saved;
        if (!data.empty()) fs::remove_all(data);
    }
    void file(const std::string& text) { std::ofstream(data + "MELDUNG.BDE", std::ios::binary) << text; }

    // Runs PYX32 /IZ2025 in the data directory without a display; the exit
    // status, or -1 when it had not ended after a minute (then it is killed).
    // resources, when given, is where the program looks for its texts.
    int start(const std::string& param, const std::string& resources = {}) {
        const std::string exe = std::string(PYX_BINARY_DIR) + "/src/main/PYX32";
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(data.c_str()) != 0) ::_exit(120);
            if (!resources.empty()) ::setenv("PYX_RESOURCES", resources.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execl(exe.c_str(), "PYX32", param.c_str(), static_cast<char*>(nullptr));
            ::_exit(121);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int st = 0;
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
        return -1;
    }
    std::vector<std::map<std::string, xb::Value>> rows(const std::string& name) {
        std::vector<std::map<std::string, xb::Value>> out;
        const std::string f = dbe::resolveFile(data + name);
        if (!fs::exists(f)) return out;
        std::thread([&] {
            dbe::SETDELETED(true);
            dbe::DBUSEAREA(true, "", f, "", true, true);
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
                std::map<std::string, xb::Value> r;
                for (int i = 1; i <= dbe::FCOUNT(); ++i) r[xb::upper(dbe::FIELDNAME(i))] = dbe::FIELDGET(i);
                out.push_back(r);
            }
            dbe::DBCLOSEALL();
        }).join();
        return out;
    }
    std::vector<std::string> bookings() {
        std::vector<std::string> out;
        for (auto& r : rows("QVA2025.DBF")) {
            const std::string a = r.at("A").str(), b = r.at("B").str();
            out.push_back(std::to_string(Udec(a.substr(0, 3))) + " " + xb::dtos(DDEC(a.substr(3, 4))) + " " +
                          ZDEC(a.substr(7, 2)) + "-" + ZDEC(b.substr(4, 2)));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> errorLog() {
        std::vector<std::string> out;
        for (auto& r : rows("ERLOG.DBF")) out.push_back(xb::rtrim(r.at("MELDUNG").str()));
        return out;
    }
    std::map<std::string, xb::Date> lte() {
        std::map<std::string, xb::Date> out;
        for (auto& r : rows("QVC.DBF")) out[xb::rtrim(r.at("ID").str())] = r.at("LTE").date();
        return out;
    }
    int backups() {
        int n = 0;
        for (auto& e : fs::directory_iterator(data))
            if (e.path().filename().string().rfind("IZ", 0) == 0 && e.path().extension() == ".001") ++n;
        return n;
    }
    // The title the log entries begin with, in the program's language.
    std::string title() {
        lang::setLanguageDir(std::string(PYX_SOURCE_DIR) + "/resources/lang");
        c_LangDll = "ZELng_DE.DLL";
        LangDllLoad();
        return llr("Z3RT01") + " : ";
    }

    std::string data, saved;
    int ud = 0;
};

TEST_F(ImportStart, AFaultFreeRunBooksLogsNothingAndEndsWithStatusZero) {
    file(rec("100325", "0800", 'B', "CARD0001") + rec("100325", "1600", 'A', "CARD0001") +
         rec("100325", "0900", 'B', "CARD0002") + rec("110325", "0700", 'B', "CARD0003") +
         rec("110325", "1200", 'A', "CARD0003"));
    EXPECT_EQ(start("/IZ2025"), 0);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-16:00", "102 20250310 09:00-  :  ",
                                                    "103 20250311 07:00-12:00"}));
    EXPECT_EQ(backups(), 1);
    EXPECT_FALSE(fs::exists(data + "MELDUNG.BDE"));
    auto l = lte();
    EXPECT_EQ(l["ANNA"], xb::makeDate(2025, 3, 10));
    EXPECT_EQ(l["BERT"], xb::makeDate(2025, 3, 10));
    EXPECT_EQ(l["CARL"], xb::makeDate(2025, 3, 11));
    EXPECT_TRUE(errorLog().empty());
}

// The import takes "/iz" in any case; without a display the start must too.
TEST_F(ImportStart, ALowerCaseParameterRunsWithoutADisplayToo) {
    file(rec("100325", "0800", 'B', "CARD0001") + rec("100325", "1600", 'A', "CARD0001"));
    EXPECT_EQ(start("/iz2025"), 0);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-16:00"}));
    EXPECT_EQ(lte()["ANNA"], xb::makeDate(2025, 3, 10));
    EXPECT_TRUE(errorLog().empty());
}

// Without its language files the start would show a box nobody can answer
// there: the run goes on and books.
TEST_F(ImportStart, MissingLanguageFilesStopNoRunWithoutADisplay) {
    file(rec("100325", "0800", 'B', "CARD0001") + rec("100325", "1600", 'A', "CARD0001"));
    const std::string empty = data + "noresources";
    fs::create_directory(empty);
    EXPECT_EQ(start("/IZ2025", empty), 0);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-16:00"}));
}

TEST_F(ImportStart, FaultsLeaveOneLogEntryThatBeginsWithTheTitle) {
    file(rec("100325", "0800", 'B', "NOBODY") + rec("100325", "0800", 'B', "CARD0001"));
    EXPECT_EQ(start("/IZ2025"), 0);  // an unknown card is no write fault
    const auto log = errorLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind(title(), 0), 0u) << log[0];
    size_t starts = 0;
    for (auto& e : log) starts += e.rfind(title(), 0) == 0;
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-  :  "}));
}

// Another workstation holds the booking the import must close: a write
// fault, logged, a non-zero status, and the program does not hang.
TEST_F(ImportStart, ABookingLockedElsewhereIsAWriteFaultWithoutAHang) {
    int ze = 0;
    OpenArgs z;
    z.cBase = "2025";
    z.nArea = &ze;
    ASSERT_GT(ZE_USE(true, z), 0);
    ASSERT_TRUE(ADD_REC(1));
    ASSERT_TRUE(ZE_WRREC(true, {.user = xb::Value(101.0), .date = xb::Value(xb::makeDate(2025, 3, 10)),
                                .start = xb::Value("08:00"), .subject = xb::Value(10.0)}));
    DBCU();
    dbe::DBCLOSEALL();
    int hold[2], go[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(go), 0);
    const std::string f = dbe::resolveFile(data + "QVA2025.DBF");
    const pid_t holder = ::fork();
    if (holder == 0) {
        dbe::DBUSEAREA(true, "", f, "", true, false);
        dbe::DBGOTO(1);
        char c = dbe::RLOCK() ? 'H' : 'F';
        (void)!::write(hold[1], &c, 1);
        (void)!::read(go[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(hold[0], &c, 1), 1);
    ASSERT_EQ(c, 'H');
    file(rec("100325", "1600", 'A', "CARD0001") + rec("100325", "0900", 'B', "CARD0002"));
    const int status = start("/IZ2025");
    (void)!::write(go[1], "g", 1);
    ::waitpid(holder, nullptr, 0);
    for (int fd : {hold[0], hold[1], go[0], go[1]}) ::close(fd);
    EXPECT_EQ(status, 1);
    const auto log = errorLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind(title(), 0), 0u) << log[0];
    EXPECT_EQ(bookings(), (std::vector<std::string>{"101 20250310 08:00-  :  ", "102 20250310 09:00-  :  "}));
}

}  // namespace
}  // namespace pyx
