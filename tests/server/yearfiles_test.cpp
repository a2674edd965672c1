// Year files and the month-file listing on a server session: the carry-over
// into a new year under the year's creation lock (one workstation and
// several at once), the working period's opener telling a missing year from
// one that does not open, and the listing of a data directory's tables.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "app/dbesys.h"
#include "app/pgsession.h"
#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/pack.h"
#include "records/yearfiles.h"
#include "records/zebook.h"
#include "server/server_env.h"
#include "system/monthfiles.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/open.h"

namespace pyx {
namespace {

using xb::Value;

// Pins the day to 15 March 2024, which makes 2024 the current year and 2023 and 2022 past ones for
// the cases below. A sleep takes about a millisecond whatever length is asked for, so code that
// waits between attempts finishes quickly.
class FixedClock : public xb::Clock {
public:
    double secondsSinceMidnight() override { return 8 * 3600; }
    xb::Date today() override { return xb::makeDate(2024, 3, 15); }
    void sleepHundredths(int) override { ::usleep(1000); }
};

// Two connections work side by side: the table functions use session through the global
// c_oSession, while server resets and inspects the database from outside. The globals set in SetUp
// belong to the process, so a new one needs its counterpart in TearDown.
class ServerYear : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(servertest::clusterLocation().empty()) << "no test cluster (run through ctest)";
        loc = servertest::clusterLocation();
        server = servertest::attach();
        ASSERT_TRUE(server);
        // Every case starts on an empty database.
        server->exec("DROP SCHEMA public CASCADE");
        server->exec("CREATE SCHEMA public");
        // The tables go through a session, as in the program.
        session = app::openServerSession(app::connectionString(loc));
        ASSERT_TRUE(session->isConnected()) << session->getLastErrorMessage();
        c_oSession = session.get();
        prev = dbe::setWorkspace(&ws);
        c_DatP = loc + "/";
        c_TmpP = ::testing::TempDir();
        exclusiv = false;
        // Name, first day and last day of the working period have to agree with each other and
        // with the fixed clock.
        PeriName = "2024";
        PeriADat = xb::makeDate(2024, 1, 1);
        PeriEDat = xb::makeDate(2024, 12, 31);
        AktPeri = true;
        vUserID = "SUPV";
        xb::setClock(&clock);
        xb::compile("1");
        records::registerPackFunctions();
        // ws is a member and exists already, so the setting is also made by the call below; the
        // Workspace objects of the forked children are constructed after this line.
        dbe::Workspace::defaults().deleted = true;
        dbe::SETDELETED(true);
        records::installYearCarryOvers();
    }
    // Runs even when an ASSERT ended SetUp early, hence the test of session. Tables are closed
    // while their workspace and session are still current. The globals let go of clock, ws and
    // session before those objects are destroyed with the fixture.
    void TearDown() override {
        dbe::DBCLOSEALL();
        for (int t = 0; t < 3; ++t) setCarryOver(CarryTable(t), {});
        records::setYearFileDialogs({});
        xb::setClock(nullptr);
        dbe::setWorkspace(prev);
        c_DatP.clear();
        c_oSession = nullptr;
        if (session) session->disconnect();
        servertest::detach(server);
    }
    // Writes one row for each user from 1 to users: A is the user code and the end date, B the
    // coded number 100 + u and the start date. An ASSERT that fails here leaves only this helper,
    // not the calling test.
    void appointments(const std::string& year, int users, xb::Date from, xb::Date to) {
        int area = 0;
        ASSERT_GT(SE_USE(true, {.cBase = year, .cSelect = "0", .nArea = &area}), 0);
        for (int u = 1; u <= users; ++u) {
            ASSERT_TRUE(ADD_REC(1));
            dbe::fieldPut("A", Value(UCod(u) + DCOD(to)));
            dbe::fieldPut("B", Value(CODBEZNR(100 + u) + DCOD(from)));
            DBCU();
        }
        SE_USE(false, {.nArea = area});
    }
    // Tables left under a private name by a creator.
    std::vector<std::string> staged() {
        // Searching backwards from position 0 can match only at the start, so this is a
        // begins-with test: "qvb2024_7" would be listed, "qvb2024" not.
        std::vector<std::string> out;
        for (const auto& t : server->tables())
            if (t.rfind("qvb2024_", 0) == 0) out.push_back(t);
        return out;
    }

    std::string loc;
    std::shared_ptr<dbe::pg::Server> server;  // for looking at the database
    std::shared_ptr<ServerSession> session;
    dbe::Workspace ws;
    dbe::Workspace* prev = nullptr;
    FixedClock clock;
};

// Users 1 and 2 have appointments ending on 2 January 2024, so they reach into the new year; user
// 9's ends on 31 December 2023. Two of the three rows must therefore arrive.
TEST_F(ServerYear, TheNewYearIsCarriedOverFromThePreviousYearsTable) {
    appointments("2023", 2, xb::makeDate(2023, 12, 20), xb::makeDate(2024, 1, 2));
    {
        // An appointment that ended in the old year stays behind.
        int area = 0;
        ASSERT_GT(SE_USE(true, {.cBase = "2023", .nArea = &area}), 0);
        ASSERT_TRUE(ADD_REC(1));
        dbe::fieldPut("A", Value(UCod(9) + DCOD(xb::makeDate(2023, 12, 31))));
        dbe::fieldPut("B", Value(CODBEZNR(109) + DCOD(xb::makeDate(2023, 12, 1))));
        DBCU();
        SE_USE(false, {.nArea = area});
    }
    EXPECT_FALSE(dbe::tableFileExists(c_DatP + "QVB2024.DBF"));
    // Without a year in the call the working period counts, here 2024. The first opening reports
    // the creation, the second finds the table and must not carry over again, which would give
    // four rows.
    ASSERT_EQ(SE_USE(true), TOR_CREATED);
    EXPECT_EQ(dbe::LASTREC(), 2);
    EXPECT_TRUE(dbe::DBSEEK(Value(UCod(2))));  // its orders hold the carried rows
    SE_USE();
    ASSERT_EQ(SE_USE(true), TOR_OPENED);
    EXPECT_EQ(dbe::LASTREC(), 2);
    SE_USE();
    EXPECT_TRUE(staged().empty()) << ::testing::PrintToString(staged());
}

// Three forked children wait on the pipe go and are released together when the parent closes its
// write end; their results come back through the pipe back. All 40 appointments end on 15 January
// 2024, so a complete carry-over has 40 rows.
TEST_F(ServerYear, WorkstationsOpeningTheNewYearAtOnceGetOneCarryOver) {
    appointments("2023", 40, xb::makeDate(2023, 11, 1), xb::makeDate(2024, 1, 15));
    int go[2], back[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(back), 0);
    std::vector<pid_t> kids;
    for (int i = 0; i < 3; ++i) {
        const pid_t pid = ::fork();
        // The child must close its copy of go's write end: while it stays open, the read below
        // never sees the end of the pipe and the child waits for itself.
        if (pid == 0) {
            ::close(go[1]);
            dbe::Workspace w;
            dbe::WorkspaceSwitch sw(w);
            // A connection of its own, since the one inherited through fork is still in use by the
            // parent.
            auto s = app::openServerSession(app::connectionString(loc));
            c_oSession = s.get();
            char c;
            (void)!::read(go[0], &c, 1);
            // These values remain if the opening throws, so the child still reports a line and the
            // parent can count three.
            int r = -99, n = -1;
            try {
                r = SE_USE(true);
                n = r > 0 ? int(dbe::LASTREC()) : -1;
            } catch (...) {
            }
            // One line per child, sent in a single write, which a pipe does not mix with others up
            // to PIPE_BUF bytes. The two numbers come first so that the parent can read them
            // whatever text follows.
            std::string msg = std::to_string(r) + " " + std::to_string(n);
            // What the server said, for a failure's message.
            if (r <= 0) msg += " #" + s->getLastErrorMessage();
            msg += "\n";
            (void)!::write(back[1], msg.data(), msg.size());
            ::_exit(0);
        }
        kids.push_back(pid);
    }
    ::close(go[0]);
    ::close(back[1]);
    ::close(go[1]);
    // Reading ends when no write end of back is left, which is why the parent closed its own
    // above. The pipe is emptied before waiting for the children, so none can hang on a full one.
    std::string out;
    char buf[256];
    ssize_t got;
    while ((got = ::read(back[0], buf, sizeof buf)) > 0) out.append(buf, size_t(got));
    ::close(back[0]);
    for (pid_t p : kids) ::waitpid(p, nullptr, 0);
    int created = 0, lines = 0;
    std::istringstream in(out);
    int r = 0, n = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // Passes over lines that do not begin with two numbers, such as the further lines of a
        // longer server message.
        if (!(fields >> r >> n)) continue;
        ++lines;
        EXPECT_GT(r, 0) << out;
        EXPECT_EQ(n, 40) << out;  // nobody sees a half-filled or doubled year
        created += r == TOR_CREATED;
    }
    EXPECT_EQ(lines, 3) << out;
    EXPECT_EQ(created, 1) << out;
    ASSERT_EQ(SE_USE(true), TOR_OPENED);
    // Distinct values of A are counted because 40 rows alone could still hold one appointment
    // twice and lack another.
    std::set<std::string> keys;
    for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) keys.insert(dbe::fieldGet("A").str());
    EXPECT_EQ(keys.size(), 40u);
    SE_USE();
    EXPECT_TRUE(staged().empty()) << ::testing::PrintToString(staged());
}

// Opening the three tables creates 2023, while 2022 stays without. Asking for 2022 must return 0
// with one notice and no question, create nothing, and leave the period at 2024, not at the 2023
// opened just before.
TEST_F(ServerYear, APastYearWithoutTablesIsSaidPlainly) {
    for (auto use : {ZE_USE, SE_USE, BZ_USE}) {
        ASSERT_GT(use(true, {.cBase = "2023"}), 0);
        dbe::DBCLOSEAREA();
    }
    std::vector<std::string> infos, questions;
    // The hooks refer to the two vectors of this test body; TearDown replaces them with empty
    // ones.
    records::setYearFileDialogs(
        {[&](gui::XbpWindow*, const std::string&, const std::string& x) {
             questions.push_back(x);
             return false;
         },
         {},
         [&](gui::XbpWindow*, const std::string&, const std::string& x) { infos.push_back(x); }});
    EXPECT_EQ(AUFPYX(xb::makeDate(2023, 5, 1)), TOR_OPENED);
    EXPECT_EQ(PeriName, "2023");
    EXPECT_EQ(AUFPYX(xb::makeDate(2022, 5, 1)), 0);
    EXPECT_TRUE(questions.empty()) << ::testing::PrintToString(questions);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_NE(infos[0].find(" 2022."), std::string::npos) << infos[0];
    EXPECT_FALSE(dbe::tableFileExists(c_DatP + "QVA2022.DBF"));
    EXPECT_EQ(PeriName, "2024");
}

// A listed name is the prefix, the year in the given number of digits and two digits for the
// month. For 2024 and "LD" that admits LD202401 but not LD20240101 (too long), LB202401 (other
// prefix) or LD2024~1 (no month); ld202405.dbf is reported in capitals.
TEST_F(ServerYear, TheMonthFileListingShowsTheTablesOfTheDataDirectory) {
    const dbe::Structure s{{"A", 'C', 4, 0}};
    for (const char* f : {"LD202401.DBF", "LD202402.DBF", "ld202405.dbf", "LD20240101.DBF", "LB202401.DBF",
                          "202401.DBF", "202412.DBF", "202301.DBF", "2401.DBF", "SUB/LD202403.DBF",
                          "LD2024~1.DBF"})
        dbe::DBCREATE(c_DatP + f, s);
    dbe::DBUSEAREA(true, "", c_DatP + "LD202401.DBF", "LD", false);
    dbe::DBCREATEINDEX(c_DatP + "LD202404.NTX", "A");  // an order is no table
    dbe::DBCLOSEAREA();
    const int keep = c_DCType;
    c_DCType = 1;
    struct Case {
        const char* prefix;
        int digits;
        std::vector<std::string> want;
    } cases[] = {
        {"LD", 4, {"LD202401.DBF", "LD202402.DBF", "LD202405.DBF"}},
        {"", 4, {"202401.DBF", "202412.DBF"}},
        {"", 2, {"2401.DBF"}},
        {"LX", 4, {}},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that the case without a match shows that the function itself writes the
        // 0.
        int count = -1;
        auto names = csDirDtFiles(c.prefix, c.digits, true, false, xb::makeDate(2024, 5, 5), count);
        // The order of the listing is not part of what is checked.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.want) << c.prefix;
        EXPECT_EQ(count, int(c.want.size())) << c.prefix;
    }
    // The subdirectory lists its own.
    c_DatP = loc + "/SUB/";
    int count = 0;
    EXPECT_EQ(csDirDtFiles("LD", 4, true, false, xb::makeDate(2024, 5, 5), count),
              std::vector<std::string>{"LD202403.DBF"});
    c_DCType = keep;
}

}  // namespace
}  // namespace pyx
