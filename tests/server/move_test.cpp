// pyxsetup --server and pyxmove against the test cluster, run as the real
// tools on real data directories.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dbe/dbe.h"
#include "platform/xbase/rtl.h"
#include "server/server_env.h"

namespace {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;
namespace fs = std::filesystem;

// The status stays -1 when the command could not be started or did not exit by itself, so a check
// for 0 fails then too.
struct ToolRun {
    int status = -1;
    std::string output;
};

// The command goes through the shell, so a leading assignment such as PYX_SUPV_PASSWORD=...
// reaches that tool alone. popen reads only standard output; error text is joined to it so that
// checks on the output see both.
ToolRun run(const std::string& cmd) {
    ToolRun r;
    std::FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reads until the tool closes its output. Closing the pipe earlier could end a tool that is
    // still writing with SIGPIPE and falsify the status.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string tool(const char* name) { return std::string(PYX_BINARY_DIR) + "/tools/" + name; }

// A fresh, empty database on the test cluster; its location.
std::string freshDatabase(const std::string& name) {
    const std::string loc = servertest::clusterLocation();
    std::string err;
    // The check is an EXPECT with a return of its own, because an ASSERT returns without a value
    // and does not compile in a function that returns a string.
    auto s = pyx::dbe::pg::Server::connect(loc, {"pyx", ""}, err);
    EXPECT_TRUE(s) << err;
    if (!s) return {};
    // Tables left by an earlier run would make the tools refuse the database. The name stands
    // unquoted in the SQL, where PostgreSQL folds it to lower case, while the returned location
    // keeps it as given: pass lower-case names only.
    s->exec("DROP DATABASE IF EXISTS " + name);
    s->exec("CREATE DATABASE " + name);
    s->disconnect();
    return servertest::clusterDir() + "/" + name;
}

class Move : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(servertest::clusterLocation().empty()) << "no test cluster (run through ctest)";
        dir = (fs::temp_directory_path() / ("pyx_move_" + std::to_string(::getpid()))).string();
        // Removed but not made again: pyxsetup gets the path of a directory that does not exist
        // yet.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

TEST_F(Move, AGeneratedYearMovesWithEveryCountAndChecksumAndIsRefusedTwice) {
    ASSERT_EQ(run("PYX_SUPV_PASSWORD=Geheim-42 " + tool("pyxsetup") + " " + dir).status, 0);
    ASSERT_EQ(run(tool("pyxgen") + " --employees 30 --weeks 6 " + dir).status, 0);
    const std::string loc = freshDatabase("pyxmovetest");
    const ToolRun m = run(tool("pyxmove") + " " + dir + " " + loc);
    EXPECT_EQ(m.status, 0) << m.output;
    EXPECT_NE(m.output.find("every count and checksum matches"), std::string::npos) << m.output;
    EXPECT_EQ(m.output.find("FAILED"), std::string::npos) << m.output;
    EXPECT_EQ(m.output.find("not copied"), std::string::npos) << m.output;

    // What the program reads there is what the directory holds, in key order too.
    auto s = servertest::attach(nullptr, loc);
    ASSERT_TRUE(s);
    {
        // The workspace lives in a block of its own, so it is gone before the session is detached
        // below.
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        std::string year;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            // QVA2024.DBF has 11 characters: the year is the four from position 3, the ending
            // starts at position 7.
            if (n.rfind("QVA", 0) == 0 && n.size() == 11 && n.substr(7) == ".DBF") year = n.substr(3, 4);
        }
        ASSERT_FALSE(year.empty());
        // Gives the record count, the record numbers in index order and the last record of that
        // order: three records sorted 2, 1, 3 give "3:2,1,3,|3". The walk stops after 300 records,
        // so the jump to the bottom also checks the far end of a longer table.
        auto keysOf = [&](const std::string& base) {
            dbe::DBUSEAREA(true, "", base + "QVA" + year + ".DBF", "", true, true);
            dbe::ORDLISTADD(base + "QVG" + year + ".NTX");
            std::string out = std::to_string(dbe::LASTREC()) + ":";
            int n = 0;
            for (dbe::DBGOTOP(); !dbe::Eof() && n < 300; dbe::DBSKIP(), ++n) out += std::to_string(dbe::RECNO()) + ",";
            dbe::DBGOBOTTOM();
            out += "|" + std::to_string(dbe::RECNO());
            dbe::DBCLOSEAREA();
            return out;
        };
        const std::string files = keysOf(dir + "/"), server = keysOf(loc + "/");
        // Two empty tables would compare equal as well; the length shows that a real list was
        // read.
        EXPECT_GT(files.size(), 300u);
        EXPECT_EQ(server, files);
    }
    servertest::detach(s);

    const ToolRun again = run(tool("pyxmove") + " " + dir + " " + loc);
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.output.find("already holds tables"), std::string::npos) << again.output;
}

TEST_F(Move, SetupOnTheServerMakesTheDataSetOnceAndRefusesADatabaseWithTables) {
    const std::string loc = freshDatabase("pyxsetuptest");
    const ToolRun r = run("PYX_SUPV_PASSWORD=Geheim-42 " + tool("pyxsetup") + " --server " + loc);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("tables made on the server"), std::string::npos) << r.output;
    auto s = servertest::attach(nullptr, loc);
    ASSERT_TRUE(s);
    {
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        dbe::DBUSEAREA(true, "", loc + "/QVC.DBF", "", true, true);
        // The seek below searches this index, so it must be opened first.
        dbe::ORDLISTADD(loc + "/QVC.NTX");
        EXPECT_TRUE(dbe::DBSEEK(xb::Value("SUPV")));
        EXPECT_EQ(xb::rtrim(dbe::fieldGet("NAME").str()), "Supervisor");
        dbe::DBCLOSEAREA();
    }
    servertest::detach(s);
    const ToolRun again = run("PYX_SUPV_PASSWORD=Geheim-42 " + tool("pyxsetup") + " --server " + loc);
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.output.find("already holds tables"), std::string::npos) << again.output;
}

}  // namespace
