// The error-log table and the text log.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datadir.h"
#include "fake_clock.h"
#include "platform/dbe/dbe.h"
#include "platform/gui/thread.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/rtl.h"
#include "system/errorlog.h"
#include "tables/access.h"
#include "tables/globals.h"
#include "tables/workstation.h"

namespace pyx {
namespace {

// One row of the log table as read back from disk. The text fields still carry the blanks that pad
// them to field width, so they are trimmed before comparing.
struct LogRecord {
    xb::Date datum;
    std::string zeit, appId, meldung;
    double prio = 0;
};

// Fixture with a fixed time of day. The clock member installs itself as the program's clock when
// it is built and takes itself out when it is destroyed, so a time stamp written during a test is
// exactly predictable.
class ErrorLogTest : public test::DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        clock.day = xb::makeDate(2025, 3, 12);
        // 09:08:07 as seconds since midnight, 32887. One-digit hour, minute and second make the
        // leading zeros of the stamp visible.
        clock.seconds = 9 * 3600 + 8 * 60 + 7;
    }

    // Every record of the log file, read in a work area of its own.
    std::vector<LogRecord> records(const std::string& base = "ERLOG") {
        // The table is opened in a new area, shared and read-only, under an alias that does not
        // clash with the writer's "EL". Closing it and selecting the earlier area again lets a
        // test call this without losing its place.
        std::vector<LogRecord> out;
        const int before = dbe::SELECT();
        dbe::DBUSEAREA(true, "", dir + base + ".DBF", "ELREAD", true, true);
        for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
            out.push_back({dbe::fieldGet("Datum").date(), dbe::fieldGet("Zeit").str(),
                           dbe::fieldGet("AppID").str(), dbe::fieldGet("Meldung").str(),
                           dbe::fieldGet("Prio").num()});
        }
        dbe::DBCLOSEAREA();
        dbe::DBSELECTAREA(before);
        return out;
    }
    std::vector<std::string> messages(const std::string& base = "ERLOG") {
        std::vector<std::string> v;
        // Trimming removes the field padding. It also means that trailing blanks in a stored piece
        // cannot be seen here; leading ones can.
        for (const auto& r : records(base)) v.push_back(xb::rtrim(r.meldung));
        return v;
    }
    std::string slurp(const std::string& path) {
        // Binary mode, because the comparisons are on the exact CR LF bytes.
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    test::FakeClock clock;
};

// The character at index i is i % 10, so a piece shows where it was cut: what follows a cut at 96
// starts with "6".
std::string digits(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char('0' + i % 10);
    return s;
}

// The table is cut at 96 characters, the width of the message field. Only the pair CR LF ends a
// line; within a line the cut moves back to a blank if there is one to use, otherwise it falls
// exactly at the width.
TEST_F(ErrorLogTest, LongMessagesAreSplitIntoPieces) {
    const std::string crlf = "\r\n";
    const std::string d200 = digits(200);
    const std::string d96 = digits(96);
    struct Case {
        std::string name, text;
        std::vector<std::string> pieces;
    };
    // Worked examples: 200 digits give 96 + 96 + 8. With 97 digits the one left over is index 96,
    // a "6", and the CR LF after it still starts a new piece. In the file name case 90 letters, a
    // blank and 25 characters make 116, so the cut goes back to the blank at index 90, which is
    // dropped. The 200 digits after "ab " fit no single piece, so they start a new one and are
    // then cut at the width.
    const std::vector<Case> cases = {
        {"exactly one width", d96, {d96}},
        {"cut at the width", d200, {d200.substr(0, 96), d200.substr(96, 96), d200.substr(192)}},
        {"empty lines write nothing", "A" + crlf + crlf + "B", {"A", "B"}},
        {"line break beyond the width", digits(97) + crlf + "X", {digits(96), "6", "X"}},
        {"line break right at the width", d96 + crlf + "X", {d96, "X"}},
        {"a file name across the width goes on whole at its blank",
         std::string(90, 'a') + " IZ261227.001 (25 Zeichen)", {std::string(90, 'a'), "IZ261227.001 (25 Zeichen)"}},
        {"blanks at the width, the next piece starts with the word", d96 + "   tail", {d96, "tail"}},
        {"a word longer than the width is cut at the width", "ab " + d200,
         {"ab", d200.substr(0, 96), d200.substr(96, 96), d200.substr(192)}},
        {"trailing spaces dropped, leading ones kept", "  lead   " + crlf + "   " + crlf + " B  ", {"  lead", " B"}},
        {"lone CR and LF shown as escapes", "a\rb\nc", {"a\\rb\\nc"}},
        {"escape sequence shown, code page 850 kept", "x\x1b[2J\x84\x7f\x01", {"x\\e[2J\x84\\x7F\\x01"}},
        {"only blanks", " \t" + crlf + "  ", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a missing table: only then is the result TOR_CREATED and are the pieces
        // read back those of this case alone.
        std::filesystem::remove(dbe::resolveFile(dir + "ERLOG.DBF"));
        // The result tells how the table was opened, not whether anything was written: blank or
        // empty text gives TOR_CREATED too and leaves a table without records.
        EXPECT_EQ(LOG2DBF(c.text, 2, "P:Y:X"), TOR_CREATED);
        EXPECT_EQ(messages(), c.pieces);
    }
}

TEST_F(ErrorLogTest, EveryPieceCarriesDateTimeApplicationAndPriority) {
    // 109 characters: "Import :" is cut off at its blank, the 100 digits then fill one piece of 96
    // and one of 4. That makes three records, and the next call adds the fourth.
    EXPECT_EQ(LOG2DBF("Import : " + digits(100), 2, "P:Y:X"), TOR_CREATED);
    // One second later, so the record of the second call can be told from the first three by its
    // time.
    clock.seconds += 1;
    EXPECT_EQ(LOG2DBF("second", xb::Value("2"), xb::Value()), TOR_OPENED);
    const auto r = records();
    // "Import :", then the digits over two records: it goes on at its blank.
    ASSERT_EQ(r.size(), 4u);
    // The pieces of one message share date, time, application id and priority, so they can be
    // recognised as belonging together.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].datum, xb::makeDate(2025, 3, 12));
        EXPECT_EQ(r[i].zeit, "09:08:07");
        EXPECT_EQ(xb::rtrim(r[i].appId), "P:Y:X");
        EXPECT_EQ(r[i].prio, 2);
    }
    // A priority given as text is 0, a missing application id blank.
    EXPECT_EQ(r[3].zeit, "09:08:08");
    EXPECT_EQ(r[3].prio, 0);
    EXPECT_EQ(xb::rtrim(r[3].appId), "");
}

TEST_F(ErrorLogTest, TheCallersWorkAreaStaysCurrent) {
    // Area 12 is neither the start area 1 nor the log's default 54, so finding it current
    // afterwards shows that it was really restored.
    dbe::DBSELECTAREA(12);
    EXPECT_EQ(LOG2DBF("one", 2, "P:Y:X"), TOR_CREATED);
    EXPECT_EQ(dbe::SELECT(), 12);
    EXPECT_EQ(dbe::ALIAS(54), "");  // nothing stays open
    EXPECT_EQ(dbe::workspace().usedAreas().size(), 0u);
    // Also when the open fails: a file that is no table.
    {
        // The inner block closes the stream, so the text is on disk before LOG2DBF tries to open
        // the file.
        std::ofstream f(dir + "BROKEN.DBF");
        f << "not a table";
    }
    // Only failure as such is checked, a result not above 0; the exact code is left open.
    EXPECT_LE(LOG2DBF("two", 2, "P:Y:X", "BROKEN"), 0);
    EXPECT_EQ(dbe::SELECT(), 12);
}

TEST_F(ErrorLogTest, BaseNamesStayInTheDataDirectory) {
    // A base name holding a path separator of either kind, a bare ".." or nothing at all is
    // refused before a table is opened, with TOR_NOTOPEN.
    for (const char* base : {"../ErLog", "sub/ErLog", "..", "a\\b", ""}) {
        SCOPED_TRACE(base);
        EXPECT_EQ(LOG2DBF("x", 2, "P:Y:X", base), TOR_NOTOPEN);
    }
    EXPECT_EQ(LOG2DBF("x", 2, "P:Y:X", "Other"), TOR_CREATED);
    // Written under "Other" and read under "OTHER": the case of the base name makes no difference.
    EXPECT_EQ(messages("OTHER"), (std::vector<std::string>{"x"}));
}

TEST_F(ErrorLogTest, ATableWithoutAMessageFieldIsRefusedInsteadOfLoopingForever) {
    // Date and time are there, but there is no field whose width could tell how long a piece may
    // be.
    dbe::DBCREATE(dir + "ODD.DBF", dbe::Structure{{"Datum", 'D', 8, 0}, {"Zeit", 'C', 8, 0}});
    // -1 reports that the message was not stored although the table itself could be opened.
    EXPECT_EQ(LOG2DBF("text", 2, "P:Y:X", "ODD"), -1);
    EXPECT_EQ(dbe::SELECT(), 1);
}

TEST_F(ErrorLogTest, AnAppendThatFailsEndsTheMessage) {
    // Another area holds the file lock (under another alias: "EL" is the writer's).
    ASSERT_EQ(EL_USE(true, {.cAlias = "HOLD"}), TOR_CREATED);
    // The lock covers the whole file, so an append from a different area is refused for as long as
    // it is held.
    ASSERT_TRUE(dbe::FLOCK());
    const int holder = dbe::SELECT();
    // Leaves the holder's area, so that the check below shows the caller's area restored and not
    // the holder's.
    dbe::DBSELECTAREA(1);
    EXPECT_EQ(LOG2DBF("blocked", 2, "P:Y:X"), -1);
    EXPECT_EQ(dbe::SELECT(), 1);
    dbe::DBSELECTAREA(holder);
    dbe::DBUNLOCK();
    // Read in the holder's area: the refused append left no empty record behind.
    EXPECT_EQ(dbe::LASTREC(), 0);
    EXPECT_EQ(EL_USE(false), 0);
}

TEST_F(ErrorLogTest, OpenAndCloseWithDefaultsUseArea54) {
    dbe::DBSELECTAREA(3);
    std::optional<int> area;  // not given: the defaults apply
    std::optional<std::string> alias;
    // Area and alias are passed by address. Empty optionals ask for the defaults, and the values
    // used are written back into them, here 54 and "EL".
    EXPECT_EQ(EL_USE(true, {.nArea = &area, .cAlias = &alias}), TOR_CREATED);
    EXPECT_EQ(area, 54);
    EXPECT_EQ(alias, "EL");
    EXPECT_EQ(dbe::SELECT(), 54);
    // The new file must have the declared structure field by field; names are compared without
    // case.
    const auto& want = errorLogStructure();
    const auto got = dbe::dbStruct();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(xb::upperName(got[i].name), xb::upperName(want[i].name));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].width, want[i].width);
        EXPECT_EQ(got[i].dec, want[i].dec);
    }
    // The fifth field sets the 96 characters at which messages are cut. The expected pieces of the
    // splitting test depend on this number.
    EXPECT_EQ(want[4].width, 96);
    // Closing from another area must reach area 54 and still leave area 3 current.
    dbe::DBSELECTAREA(3);
    EXPECT_EQ(EL_USE(false), 0);
    EXPECT_EQ(dbe::SELECT(), 3);
    EXPECT_EQ(dbe::ALIAS(54), "");
    // Missing and not to be created.
    EXPECT_EQ(EL_USE(true, {.cBase = "NONE", .lCreate = false}), TOR_MISSING);
    // Area 0: the next free one.
    int next = 0;
    EXPECT_EQ(EL_USE(true, {.nArea = &next}), TOR_OPENED);
    // Area 3 is current but holds no table, so the lowest free area is 1. The number is written
    // back, and the close needs it because its default is 54.
    EXPECT_EQ(next, 1);
    EXPECT_EQ(EL_USE(false, {.nArea = next}), 0);
}

TEST_F(ErrorLogTest, RecreateReplacesOnlyAFileNobodyHolds) {
    ASSERT_EQ(LOG2DBF("old", 2, "P:Y:X"), TOR_CREATED);
    // The old record is gone: the table is replaced by an empty one, which stays open in the
    // default area for the next step.
    EXPECT_EQ(EL_USE(true, {.lRecreate = true}), TOR_CREATED);
    EXPECT_EQ(dbe::LASTREC(), 0);
    // Held open now: making it anew fails and keeps it.
    dbe::DBSELECTAREA(1);
    // Area 0 picks another area, so the table still open in the default one is not closed by this
    // call and blocks the replacement.
    EXPECT_EQ(EL_USE(true, {.nArea = 0, .lRecreate = true}), TOR_CREATFAIL);
    EXPECT_EQ(EL_USE(false), 0);
}

// Parent and children share a pipe as a starting gate. Each child appends its own numbered
// messages, and the parent then checks that the number of records and the number of different
// texts are both 1000.
TEST_F(ErrorLogTest, TwoProcessesAppendingAtOnceLoseNothing) {
    constexpr int kEach = 500;
    // No file yet: both may find it missing and create it at the same time.
    xb::setClock(nullptr);  // real waits in the children
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> kids;
    for (char who : {'A', 'B'}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A read on the pipe sees its end only when no write end is open any more, so the
            // child must close its own copy or it would wait forever.
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1);  // start together
            int bad = 0;
            for (int i = 0; i < kEach; ++i) {
                int r = LOG2DBF(std::string(1, who) + " " + std::to_string(i), 2, "P:Y:X");
                // Either child may be the one that creates the table, so both results count as
                // success.
                if (r != TOR_OPENED && r != TOR_CREATED) ++bad;
            }
            // Leaves at once with the verdict as exit status. Returning instead would let the
            // child go on with the parent's test run and clean up its fixture.
            _exit(bad == 0 ? 0 : 1);
        }
        kids.push_back(pid);
    }
    close(go[0]);
    // No byte is ever sent: closing the last write end makes the waiting reads return.
    close(go[1]);  // releases both children
    for (pid_t pid : kids) {
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    // The fixture's clock goes back in only after both children have ended.
    xb::setClock(&clock);
    const auto all = messages();
    EXPECT_EQ(all.size(), size_t(2 * kEach));
    std::set<std::string> distinct(all.begin(), all.end());
    // The total alone would not notice one record overwritten by a copy of another; the set does.
    EXPECT_EQ(distinct.size(), size_t(2 * kEach));
    EXPECT_TRUE(distinct.count("A 0") && distinct.count("B 499"));
    // One file, no staging leftovers.
    int tables = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) tables += e.path().extension() == ".DBF";
    EXPECT_EQ(tables, 1);
}

TEST_F(ErrorLogTest, TextLogAppendsTimeStampedEntries) {
    // The application id is a global, so it is put back at the end for the tests that follow.
    const std::string savedApp = c_AppID;
    c_AppID = "P:Y:X";
    LOG2TXT("first");
    // 61 seconds carry into the minutes: 09:08:07 becomes 09:09:08.
    clock.seconds += 61;
    LOG2TXT("second");
    // An entry begins with its line break instead of ending with one, so the file starts with CR
    // LF and has none at its end. The default file is PYX.log in the data directory, the id
    // "P:Y:X" without its colons.
    EXPECT_EQ(slurp(dir + "PYX.log"), "\r\n20250312 09:08:07: first\r\n20250312 09:09:08: second");
    LOG2TXT("elsewhere", dir + "other.txt");
    EXPECT_EQ(slurp(dir + "other.txt"), "\r\n20250312 09:09:08: elsewhere");
    c_AppID = savedApp;
}

TEST_F(ErrorLogTest, TextLogOfTwoProcessesKeepsEveryEntry) {
    constexpr int kEach = 300;
    std::vector<pid_t> kids;
    for (char who : {'A', 'B'}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kEach; ++i) LOG2TXT(std::string(1, who) + std::to_string(i), dir + "T.log");
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) waitpid(pid, nullptr, 0);
    const std::string text = slurp(dir + "T.log");
    std::set<std::string> entries;
    size_t pos = 0;
    // An entry runs from one CR LF to the next, and the last one to the end of the text. Stepping
    // over the two characters keeps the search from finding the same break again.
    while ((pos = text.find("\r\n", pos)) != std::string::npos) {
        size_t next = text.find("\r\n", pos + 2);
        std::string e = text.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        // In "20250312 09:08:07: A0" the colons inside the time have no blank after them, so the
        // first ": " is the one before the message.
        entries.insert(e.substr(e.find(": ") + 2));
        pos += 2;
    }
    // The 600 messages all differ, so a lost entry makes the set smaller.
    EXPECT_EQ(entries.size(), size_t(2 * kEach));
}

TEST_F(ErrorLogTest, ThreadsThatDoNotEndAreLoggedInTheTable) {
    system::logThreadFailuresToErrorLog();
    gui::Thread th;
    std::mutex mu;
    std::condition_variable cv;
    bool release = false;
    // The thread waits for the flag, with 20 seconds as the limit so that a failing test does not
    // hang.
    ASSERT_TRUE(th.start([&](gui::Thread&) {
        std::unique_lock lock(mu);
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
    }));
    // The wait is given in hundredths of a second: 1 is the "0.01 s" of the logged message.
    EXPECT_FALSE(th.synchronize(1));
    {
        // The flag is changed under the mutex; otherwise the thread could test it, miss the
        // notification and sleep on until its limit.
        std::lock_guard lock(mu);
        release = true;
    }
    cv.notify_all();
    // The thread uses mu, cv and release by reference, so it must have ended before they go out of
    // scope.
    EXPECT_TRUE(th.synchronize());
    // The failure log is shared by all threads of the program; it is removed so that later tests
    // do not write into this table.
    gui::Thread::setFailureLog({});
    const auto r = records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].prio, 2);
    EXPECT_EQ(xb::rtrim(r[0].meldung), "Thread : thread did not end within 0.01 s");
}

TEST_F(ErrorLogTest, CallableByNameWritesOnlyTheDefaultTextLog) {
    system::registerThreadAndLogFunctions();
    const std::string savedApp = c_AppID;
    c_AppID = "P:Y:X";
    // The second argument names another file. Called by name, the function ignores it and writes
    // to the default log.
    std::vector<xb::Value> args = {xb::Value("by name"), xb::Value(dir + "elsewhere.txt")};
    xb::callFunction("log2txt", args);
    EXPECT_FALSE(std::filesystem::exists(dir + "elsewhere.txt"));
    EXPECT_EQ(slurp(dir + "PYX.log"), "\r\n20250312 09:08:07: by name");
    std::vector<xb::Value> dbf = {xb::Value("stored"), xb::Value(1), xb::Value("P:Y:X")};
    EXPECT_EQ(xb::callFunction("Log2Dbf", dbf).num(), TOR_CREATED);
    EXPECT_EQ(messages(), (std::vector<std::string>{"stored"}));
    c_AppID = savedApp;
}

}  // namespace
}  // namespace pyx
