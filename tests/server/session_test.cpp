// The server session of the start-up on the test cluster: locations, the
// password's sources, the error numbers the callers test, a session per
// thread, and locks between processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/appsys.h"
#include "app/dbesys.h"
#include "app/pgsession.h"
#include "app/registerall.h"
#include "platform/dbe/dbe.h"
#include "platform/win/registry.h"
#include "platform/xbase/rtl.h"
#include "records/progend.h"
#include "server/server_env.h"
#include "support/startup_env.h"
#include "system/vykthread.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

// The cases run on the database that clusterLocation makes for this process. The fixture points
// the registry at a scratch directory and sets a private workspace, connectMain puts its session
// into the global c_oSession, and the cases open tables by paths of the form "location/NAME.DBF".
// c_oSession is a plain pointer, so it has to be cleared or replaced before the session behind it
// goes. Cases that change the process or need a second holder of locks work in forked children
// with a session of their own and report back by exit status or pipe.
std::string pgpassPassword() {
    std::ifstream in(servertest::clusterDir() + "/pgpass");
    std::string line;
    std::getline(in, line);
    // A pgpass line has the form host:port:database:user:password, so the password is what follows
    // the last colon and must hold no colon itself. Without a colon, npos + 1 wraps to 0 and the
    // whole line is returned.
    return line.substr(line.rfind(':') + 1);
}

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here skips the case's body, but TearDown still runs, so it has to cope with
        // members that were not set up.
        ASSERT_FALSE(servertest::clusterLocation().empty()) << "no test cluster (run through ctest)";
        loc = servertest::clusterLocation();
        app::registerAll();
        // The process id keeps cases that ctest runs side by side out of each other's directory;
        // what an earlier process with the same id left there is removed first.
        base = fs::temp_directory_path() / ("pyx_session_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "machine");
        ::setenv("PYX_REGISTRY_MACHINE_DIR", (base / "machine").c_str(), 1);
        // The former workspace is kept, because ws is a member and the thread must not go on
        // pointing at it after the case.
        prev = dbe::setWorkspace(&ws);
    }
    void TearDown() override {
        // The order matters: the areas close while their workspace is current and the session
        // still connected, then the global is cleared, and the disconnect comes last.
        ws.closeAll();
        dbe::setWorkspace(prev);
        c_oSession = nullptr;
        // The pointer is null in cases that do not call connectMain, such as the password case.
        if (session) session->disconnect();
        ::unsetenv("PYX_REGISTRY_MACHINE_DIR");
        ::setenv("PGPASSFILE", (servertest::clusterDir() + "/pgpass").c_str(), 1);
        fs::remove_all(base);
    }
    // The assertion leaves just this helper when the connection fails, with c_oSession unchanged.
    // A second call replaces the session, which the two-process case uses to connect again after
    // its children have ended.
    void connectMain() {
        session = app::openServerSession(app::connectionString(loc));
        ASSERT_TRUE(session->isConnected()) << session->getLastErrorMessage();
        c_oSession = session.get();
    }
    // The location already has the form "socketdir/database", so "SESSA" becomes
    // "socketdir/database/SESSA.DBF" and the path itself names the server.
    std::string table(const std::string& n) const { return loc + "/" + n + ".DBF"; }
    void makeTable(const std::string& n) {
        dbe::DBCREATE(table(n), dbe::Structure{{"WHO", 'C', 8, 0}, {"NR", 'N', 8, 0}});
    }

    std::string loc;
    fs::path base;
    dbe::Workspace ws;
    dbe::Workspace* prev = nullptr;
    std::shared_ptr<ServerSession> session;
};

// D_USE turns a failed open into a code, while ORDLISTADD and DBUSEAREA throw. Either way the
// number stays readable afterwards: 5004 for the table, 7041 for the index, 5381 for the malformed
// name.
TEST_F(Session, MissingTablesAndIndexesAreToldApartByTheirServerErrors) {
    connectMain();
    EXPECT_EQ(GETDCT(c_oSession), 1) << "a socket directory";
    makeTable("SESSA");
    EXPECT_EQ(D_USE(table("SESSA"), "", false, 1, true), DUSE_OPEN);
    EXPECT_EQ(c_oSession->getLastError(), 0);
    EXPECT_EQ(D_USE(table("NOSUCH"), "", false, 1, true), DUSE_MISSING);
    EXPECT_EQ(c_oSession->getLastError(), 5004);

    // The index calls below act on the current area, so SESSA is selected by its alias after the
    // failed open of NOSUCH.
    dbe::DBSELECTAREA("SESSA");
    EXPECT_THROW(dbe::ORDLISTADD(loc + "/NOSUCHX.NTX"), xb::XbError);
    EXPECT_EQ(c_oSession->getLastError(), 7041);
    // A missing index is built from its list entry, as on files.
    IndexList list{{loc + "/SESSA1.NTX", "WHO", false}};
    EXPECT_TRUE(I_USE(list));
    // One order, not two: the ORDLISTADD that threw has left no entry in the area's order list.
    EXPECT_EQ(dbe::ORDCOUNT(), 1);
    EXPECT_EQ(dbe::ORDKEY(1), "WHO");

    // Any other server error comes with the client's own text.
    EXPECT_THROW(dbe::DBUSEAREA(true, "", loc + "/BAD-NAME.DBF", "", true, false), xb::XbError);
    std::string text;
    EXPECT_EQ(ADSLASTERROR(text), 5381);
    EXPECT_NE(text.find("BAD-NAME"), std::string::npos) << text;
}

TEST_F(Session, ATableOfANewPeriodIsMadeOnTheServerAsOnFiles) {
    connectMain();
    // File names are appended straight to c_DatP, so the slash at the end is part of the value.
    c_DatP = loc + "/";
    // The shared pointer is a temporary of this statement; srv stays good only as long as the
    // fixture's session keeps the server, which lasts until TearDown.
    auto* srv = dynamic_cast<dbe::pg::Server*>(dbe::threadServerFor(table("X")).get());
    ASSERT_NE(srv, nullptr);
    srv->exec("DROP TABLE IF EXISTS qva2031 CASCADE");
    // The driver's own tables may not exist yet in a new database. to_regclass gives NULL then
    // instead of an error, and the DELETE statements inside the IF are not planned until they are
    // reached.
    srv->exec("DO $$ BEGIN IF to_regclass('pyx_tables') IS NOT NULL THEN "
              "DELETE FROM pyx_tables WHERE name = 'qva2031'; DELETE FROM pyx_orders WHERE tbl = 'qva2031'; "
              "END IF; END $$");
    // Made under a private name, then put in place, with its orders built.
    int area = 0;
    EXPECT_GT(ZE_USE(true, {.cBase = std::string("2031"), .lCreate = true, .nArea = &area}), 0);
    EXPECT_EQ(dbe::ORDCOUNT(), 2);
    dbe::DBAPPEND();
    dbe::fieldPut("A", xb::Value(std::string("ABCDEFGHI")));
    dbe::DBCOMMIT();
    // Closing here makes the ZE_USE below open the table from the server again instead of meeting
    // an area that is still open.
    dbe::DBCLOSEALL();
    std::vector<std::string> names;
    // The test is for a name that starts with qva2031, so a staged table whose name is built on
    // that one would show up as a second entry.
    for (const auto& t : srv->tables())
        if (t.rfind("qva2031", 0) == 0) names.push_back(t);
    EXPECT_EQ(names, std::vector<std::string>{"qva2031"}) << "no staged table left behind";
    // Opened again, it is found and not made anew.
    EXPECT_GT(ZE_USE(true, {.cBase = std::string("2031"), .lCreate = false, .nArea = &area}), 0);
    // The one record appended before the close is still there; a table made anew would count 0.
    EXPECT_EQ(dbe::LASTREC(), 1);
    dbe::ordSetFocus(1);
    // The seek value is shorter than the stored "ABCDEFGHI", so this also shows that the server's
    // order finds a key by its first characters.
    EXPECT_TRUE(dbe::DBSEEK(xb::Value(std::string("ABC"))));
    dbe::DBCLOSEALL();
    // c_DatP is a global that TearDown does not reset, so the next case in this process would
    // inherit the path.
    c_DatP.clear();
}

TEST_F(Session, ThePasswordComesFromTheSecretsFileAndIsShownNowhere) {
    const std::string pw = pgpassPassword();
    // The checks below look for pw in texts and expect npos; an empty pw would be found at
    // position 0 in each of them.
    ASSERT_FALSE(pw.empty());
    ::unsetenv("PGPASSFILE");
    ::setenv("HOME", base.c_str(), 1);  // no ~/.pgpass either
    {
        // openServerSession hands back an object even when it could not connect, and the error is
        // read from that object.
        auto none = app::openServerSession(app::connectionString(loc));
        EXPECT_FALSE(none->isConnected()) << "no password anywhere";
        EXPECT_EQ(none->getLastError(), 5381);
    }
    ASSERT_EQ(win::regSetValue(win::HKEY_LOCAL_MACHINE, app::kServerKey, "User", "pyx"), win::ERROR_SUCCESS);
    // With the last argument true the value goes to secrets.ini; the checks below prove that
    // registry.ini does not hold it.
    ASSERT_EQ(win::regSetValue(win::HKEY_LOCAL_MACHINE, app::kServerKey, "Password", pw, true), win::ERROR_SUCCESS);
    struct stat st {};
    ASSERT_EQ(::stat((base / "machine" / "secrets.ini").c_str(), &st), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner and nothing
    // to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream reg(base / "machine" / "registry.ini");
    std::stringstream regText;
    regText << reg.rdbuf();
    EXPECT_EQ(regText.str().find(pw), std::string::npos) << "the readable file keeps no password";

    // PGPASSFILE is still unset, so this connection can succeed only with the password just stored
    // in the registry.
    auto s = app::openServerSession(app::connectionString(loc));
    EXPECT_TRUE(s->isConnected()) << s->getLastErrorMessage();
    EXPECT_EQ(s->getConnectionString().find(pw), std::string::npos);
    s->disconnect();

    // The wrong password is the right one plus "x". It contains pw, so the last search in the
    // message would notice either of them.
    ASSERT_EQ(win::regSetValue(win::HKEY_LOCAL_MACHINE, app::kServerKey, "Password", pw + "x", true),
              win::ERROR_SUCCESS);
    auto wrong = app::openServerSession(app::connectionString(loc));
    EXPECT_FALSE(wrong->isConnected());
    // A refused password gives the same 5381 as no password at all; the message text is what tells
    // a user the cause.
    EXPECT_EQ(wrong->getLastError(), 5381);
    EXPECT_NE(wrong->getLastErrorMessage().find("password"), std::string::npos) << wrong->getLastErrorMessage();
    EXPECT_EQ(wrong->getLastErrorMessage().find(pw), std::string::npos);
}

TEST_F(Session, TheStartUpConnectsThroughDbConnectAndEndsWithTheBoxWhenItCannot) {
    fs::create_directories(base / "exe");
    // The file is empty: the directory that c_ExeP names in the child just has an entry with the
    // server engine's name.
    std::ofstream(base / "exe" / app::kServerEngineFile) << "";
    // The start-up sets globals and may end the process, so it runs in a child. A body that runs
    // to its end gives status 100, which is how the parent tells a start that went on from one
    // that stopped.
    auto start = [&](const std::string& location) {
        return test::runChild([&](int fd) {
            app::resetEngines();
            app::installServerClient();
            c_ExeP = (base / "exe").string() + "/";
            win::regSetValue(win::HKEY_LOCAL_MACHINE, "Software\\VYK software\\PYX\\Settings", "DbConnect", location);
            // The box is replaced by a line "title|text" on the pipe, so the parent can check its
            // words and no window waits for a click.
            app::setDbeMessageBox([fd](const std::string& text, const std::string& title) {
                test::writeTo(fd, title + "|" + text + "\n");
            });
            records::ProgEndHooks h;
            h.releaseWorkstation = [] {};
            records::setProgEndHooks(h);
            DBESYS();
            // Reached only when DBESYS returns; the failed start writes the box's line and ends
            // before this one.
            test::writeTo(fd, "type " + std::to_string(GETDCT(c_oSession)) + " datp " + c_DatP + "\n");
            dbe::DBCREATE(c_DatP + "STARTED.DBF", dbe::Structure{{"X", 'C', 1, 0}});
            dbe::DBUSEAREA(true, "", c_DatP + "STARTED.DBF", "", true, false);
            test::writeTo(fd, std::string("open ") + (dbe::USED() ? "yes" : "no") + "\n");
        });
    };
    const test::ChildResult ok = start(loc);
    EXPECT_EQ(ok.status, 100) << ok.output;
    EXPECT_NE(ok.output.find("type 1 datp " + loc + "/"), std::string::npos) << ok.output;
    EXPECT_NE(ok.output.find("open yes"), std::string::npos) << ok.output;

    // No server is expected on port 1 of this machine, so the connection is refused at once and
    // not after a network timeout.
    const test::ChildResult bad = start("localhost:1/pyxtest");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.status, 100) << "the start does not go on";
    EXPECT_NE(bad.output.find("Programmende|Verbindung zum ADS kann nicht hergestellt werden\r\n\r\n"), std::string::npos)
        << bad.output;
    EXPECT_NE(bad.output.find("localhost"), std::string::npos) << "the client's own text: " << bad.output;
    EXPECT_NE(bad.output.find("(DBE=ADSDBE;SERVER=localhost:1/pyxtest)"), std::string::npos) << bad.output;
    // The kind of location is told from the connection string, so it is known without a
    // connection: 1 for a socket directory, 2 for host:port/database.
    auto tcp = app::openServerSession("DBE=ADSDBE;SERVER=localhost:1/pyxtest");
    EXPECT_EQ(GETDCT(tcp.get()), 2) << "host:port/database";
}

TEST_F(Session, EachThreadHasASessionOfItsOwn) {
    connectMain();
    makeTable("SESST");
    dbe::DBUSEAREA(true, "", table("SESST"), "", true, false);
    ASSERT_TRUE(dbe::USED());
    // The thread writes this string and the case reads it after join, so it needs no lock.
    std::string seen;
    std::thread t([&] {
        std::shared_ptr<ServerSession> mine;
        if (!ThSet(mine)) {
            seen = "no session";
            return;
        }
        seen += mine.get() != c_oSession ? "own " : "shared ";
        dbe::DBUSEAREA(true, "", table("SESST"), "", true, false);
        dbe::DBAPPEND();
        dbe::fieldPut("WHO", xb::Value("thread"));
        dbe::DBCOMMIT();
        seen += mine->isUsed() ? "used " : "unused ";
        // The pointer outlives the reset, so the thread can still ask the object whether it is
        // connected; the thread's open area is gone as well.
        ThReset(mine);
        seen += mine->isConnected() ? "connected" : "released";
        seen += dbe::USED() ? " open" : " closed";
    });
    t.join();
    EXPECT_EQ(seen, "own used released closed");
    EXPECT_TRUE(c_oSession && session->isConnected());
    // Opened afresh: an open area may still hold rows it read ahead until the
    // other session's change notice arrives.
    dbe::DBCLOSEAREA();
    dbe::DBUSEAREA(true, "", table("SESST"), "", true, false);
    dbe::DBGOTOP();
    // WHO is eight characters wide and comes back padded, as "thread" with two blanks.
    EXPECT_EQ(xb::rtrim(dbe::fieldGet("WHO").str()), "thread");
}

TEST_F(Session, TwoProcessesAppendUnderLocksAndLoseNothing) {
    connectMain();
    makeTable("SESSP");
    // A forked child would share the parent's open socket, and two processes on one connection
    // would mix up its traffic. The parent therefore disconnects first and connects again once
    // both children are done.
    session->disconnect();
    c_oSession = nullptr;
    constexpr int kEach = 1000;
    std::vector<pid_t> kids;
    for (int k = 0; k < 2; ++k) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // The exit code says how far a child came: 1 not connected or table not opened, 2 an
            // append refused, 3 an exception, 0 all its rows written.
            int rc = 1;
            // An exception must not climb out of this block, or the child would go on as a second
            // copy of the test runner.
            try {
                dbe::Workspace w;
                dbe::WorkspaceSwitch sw(w);
                auto s = app::openServerSession(app::connectionString(loc));
                c_oSession = s.get();
                if (s->isConnected() && D_USE(table("SESSP"), "", false, 5, true) == DUSE_OPEN) {
                    rc = 0;
                    for (int i = 0; i < kEach && rc == 0; ++i) {
                        if (!ADD_REC(5)) {
                            rc = 2;
                            break;
                        }
                        dbe::fieldPut("WHO", xb::Value("p" + std::to_string(k)));
                        dbe::fieldPut("NR", xb::Value(double(i)));
                        DBCU();
                    }
                }
                dbe::DBCLOSEALL();
                s->disconnect();
            } catch (...) {
                rc = 3;
            }
            ::_exit(rc);
        }
        kids.push_back(pid);
    }
    for (pid_t p : kids) {
        int st = 0;
        ::waitpid(p, &st, 0);
        // The raw wait status is printed on failure, so exit code 2 shows as 512.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    connectMain();
    dbe::DBUSEAREA(true, "", table("SESSP"), "", true, false);
    EXPECT_EQ(dbe::LASTREC(), 2 * kEach);
    // The pair of process and counter names a row, for instance p0 with 17. With 2000 records,
    // 2000 different pairs mean that none was lost or written twice.
    std::set<std::string> rows;
    std::set<int64_t> recnos;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) {
        rows.insert(xb::rtrim(dbe::fieldGet("WHO").str()) + "/" + xb::str(dbe::fieldGet("NR")));
        recnos.insert(dbe::RECNO());
    }
    EXPECT_EQ(rows.size(), size_t(2 * kEach)) << "every append kept, none twice";
    EXPECT_EQ(recnos.size(), size_t(2 * kEach));
    // 2000 different record numbers with 2000 as the highest leave no gap, given that numbering
    // starts at 1.
    EXPECT_EQ(*recnos.rbegin(), 2 * kEach) << "numbers 1..n";
}

TEST_F(Session, AKilledHoldersLockIsFreedAtOnce) {
    connectMain();
    makeTable("SESSK");
    dbe::DBUSEAREA(true, "", table("SESSK"), "", true, false);
    dbe::DBAPPEND();
    dbe::DBCOMMIT();
    // The append leaves record 1 locked by this session, so it has to be let go before the child
    // can take it.
    dbe::DBUNLOCK();
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        dbe::Workspace w;
        dbe::WorkspaceSwitch sw(w);
        auto s = app::openServerSession(app::connectionString(loc));
        // The child sends '0' when the lock is refused or a call in the block throws, so the
        // parent gets an answer instead of waiting.
        char ok = '0';
        try {
            dbe::DBUSEAREA(true, "", table("SESSK"), "", true, false);
            dbe::DBGOTO(1);
            if (dbe::RLOCK()) ok = '1';
        } catch (...) {
        }
        (void)!::write(p[1], &ok, 1);
        // The child keeps its lock until SIGKILL ends it, so no destructor or disconnect can
        // release the lock in an orderly way.
        for (;;) ::pause();
    }
    ::close(p[1]);
    char c = 0;
    // This waits until the child has tried its lock. The parent's own write end is closed before,
    // so a child that dies early gives end of file here and not an endless wait.
    ASSERT_EQ(::read(p[0], &c, 1), 1);
    ::close(p[0]);
    ASSERT_EQ(c, '1');
    dbe::DBGOTO(1);
    EXPECT_FALSE(dbe::RLOCK()) << "held by the other session";
    EXPECT_FALSE(REC_LOCK(0.5)) << "the timed retry gives up while it is held";
    ::kill(pid, SIGKILL);
    int st = 0;
    ::waitpid(pid, &st, 0);
    bool got = false;
    // The server notices the closed socket a little after the process is gone, so the lock is
    // tried again every 5 ms, for ten seconds at the longest.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(got = dbe::RLOCK()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(got) << "the server ends the dead connection and its locks";
}

}  // namespace
}  // namespace pyx
