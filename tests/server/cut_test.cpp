// A connection cut between the append of a record and the write of its
// fields (the backend ended from a second connection, as a server that stops
// or a network that fails ends it): read back on a new connection, the table
// holds the row whole or not at all, never a blank row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dbesys.h"
#include "app/pgsession.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/zebook.h"
#include "server/server_env.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"

namespace pyx {
namespace {

// Ends the backend of s from a connection of its own.
void cut(pyx::dbe::pg::Server& s) {
    const std::string pid = s.run("SELECT pg_backend_pid()", std::vector<std::string>{}, "TEST").text(0, 0);
    std::string err;
    auto other = pyx::dbe::pg::Server::connect(servertest::clusterLocation(), {"pyx", ""}, err);
    ASSERT_TRUE(other) << err;
    other->exec("SELECT pg_terminate_backend(" + pid + ")");
    other->disconnect();
}

// Every record as "deleted|fields" on a new connection, in record order.
std::vector<std::string> readBack(const std::string& path) {
    auto s = servertest::attach();
    std::vector<std::string> out;
    {
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        dbe::DBUSEAREA(true, "", path, "", true, true);
        for (int64_t n = 1; n <= dbe::LASTREC(); ++n) {
            dbe::DBGOTO(n);
            std::string row = dbe::Deleted() ? "*" : " ";
            for (int f = 1; f <= dbe::FCOUNT(); ++f) row += "|" + xb::alltrim(dbe::FIELDGET(f).str());
            out.push_back(row);
        }
        dbe::DBCLOSEALL();
    }
    servertest::detach(s);
    return out;
}

TEST(CutConnection, AnAppendWithoutItsFieldsLeavesNoRow) {
    ASSERT_FALSE(servertest::clusterLocation().empty()) << "no test cluster (run through ctest)";
    const std::string loc = servertest::clusterLocation();
    struct Case {
        const char* name;
        bool cutBeforeWrite;  // else after the booking was committed
        const char* year;     // a table of its own
    };
    for (const Case c : {Case{"cut between the append and the booking's fields", true, "2031"},
                         Case{"cut after the booking was committed", false, "2032"}}) {
        SCOPED_TRACE(c.name);
        const std::string year = c.year;
        // The program's session: the table of a new year is made through it.
        std::shared_ptr<ServerSession> session = app::openServerSession(app::connectionString(loc));
        ASSERT_TRUE(session->isConnected()) << session->getLastErrorMessage();
        c_oSession = session.get();
        auto s = std::dynamic_pointer_cast<dbe::pg::Server>(dbe::threadServerFor(loc + "/X.DBF"));
        ASSERT_TRUE(s);
        c_TmpP = ::testing::TempDir();
        std::vector<std::string> before;
        size_t expected = 0;
        {
            dbe::Workspace ws;
            dbe::WorkspaceSwitch sw(ws);
            c_DatP = loc + "/";
            exclusiv = false;
            records::registerPackFunctions();
            int area = 0;
            ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = true, .nArea = &area}), 0);
            // One booking written whole before.
            ASSERT_TRUE(ADD_REC(1));
            ASSERT_TRUE(ZE_WRREC(true, {xb::Value(UCod(7)), xb::Value(xb::makeDate(std::stoi(year), 3, 4)), xb::Value("07:00"),
                                        xb::Value("08:00"), xb::Value(4711.0)}));
            DBCU();
            const std::string path = dbe::workspace().area(area).fileName();
            before = readBack(path);
            ASSERT_EQ(before.size(), 1u);

            ASSERT_TRUE(ADD_REC(1));
            if (c.cutBeforeWrite) cut(*s);
            bool failed = false;
            try {
                ZE_WRREC(true, {xb::Value(UCod(7)), xb::Value(xb::makeDate(std::stoi(year), 3, 4)), xb::Value("09:00"),
                                xb::Value("10:00"), xb::Value(4711.0)});
                DBCU();
            } catch (const xb::XbError&) {
                failed = true;
            }
            EXPECT_EQ(failed, c.cutBeforeWrite);
            if (!c.cutBeforeWrite) cut(*s);
            try {
                dbe::DBCLOSEALL();
            } catch (const xb::XbError&) {
            }
            c_DatP.clear();

            const std::vector<std::string> after = readBack(path);
            std::vector<std::string> live;
            expected = c.cutBeforeWrite ? 1 : 2;
            for (const auto& r : after)
                if (r[0] != '*') live.push_back(r);
            if (c.cutBeforeWrite) {
                EXPECT_EQ(live, before) << "no blank row, no row of the booking";
            } else {
                ASSERT_EQ(live.size(), 2u);
                EXPECT_EQ(live[0], before[0]);
                EXPECT_NE(live[1], before[0]);
                EXPECT_NE(live[1].substr(0, 3), " ||") << "the booking whole: " << live[1];
            }
        }
        c_oSession = nullptr;
        session->disconnect();
        // The rows read through the booking order too: no key left out.
        auto s2 = servertest::attach();
        {
            dbe::Workspace ws2;
            dbe::WorkspaceSwitch sw2(ws2);
            c_DatP = loc + "/";
            int a2 = 0;
            ASSERT_GT(ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &a2}), 0);
            dbe::ordSetFocus(1);
            size_t inOrder = 0;
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP()) ++inOrder;
            EXPECT_EQ(inOrder, expected);
            dbe::DBCLOSEALL();
            c_DatP.clear();
        }
        servertest::detach(s2);
    }
}

}  // namespace
}  // namespace pyx
