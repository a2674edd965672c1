// The table engines and the server session of the start-up, with a test
// double for the server client (there is none on this machine).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/appsys.h"
#include "app/dbesys.h"
#include "app/registerall.h"
#include "dialogs/filenames.h"
#include "platform/win/registry.h"
#include "records/progend.h"
#include "support/startup_env.h"

namespace pyx {
namespace {

namespace fs = std::filesystem;

// Checks how DBESYS chooses between local tables and a server session, inside a temporary
// directory that holds the program directory and the machine registry. The engine file in the
// program directory decides whether a server is tried at all. If so, the client double notes the
// connection string in opened and hands back a session that is connected or not, as the test
// asked. Engines, client and message box are settings of the whole process, so SetUp and TearDown
// both reset them.
class FakeSession : public ServerSession {
public:
    explicit FakeSession(std::string conn, bool connected, int error)
        : conn_(std::move(conn)), connected_(connected), error_(error) {}
    int getLastError() override { return error_; }
    std::string getConnectionString() override { return conn_; }
    bool isConnected() override { return connected_; }
    bool isUsed() override { return false; }
    void disconnect() override { connected_ = false; }

private:
    std::string conn_;
    bool connected_;
    int error_;
};

class Dbesys : public ::testing::Test {
protected:
    void SetUp() override {
        app::registerAll();
        app::declareAppsysVariables();
        app::resetEngines();
        app::setServerClient({});
        // The process id keeps test processes that run at the same time apart; a leftover
        // directory with the same id is removed next.
        base = fs::temp_directory_path() / ("pyx_dbesys_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "exe");
        fs::create_directories(base / "machine");
        ::setenv("PYX_REGISTRY_MACHINE_DIR", (base / "machine").c_str(), 1);
        c_ExeP = (base / "exe").string() + "/";
        // The double holds a pointer to this fixture, which is why TearDown has to take it out
        // again.
        app::setDbeMessageBox([this](const std::string& text, const std::string& title) {
            boxes.push_back(title + "|" + text);
        });
    }
    void TearDown() override {
        app::setDbeMessageBox({});
        app::setServerClient({});
        app::resetEngines();
        ::unsetenv("PYX_REGISTRY_MACHINE_DIR");
        fs::remove_all(base);
    }
    // Only the file's presence counts. The temporary stream closes at the end of the statement, so
    // the file is complete when DBESYS looks for it.
    void installServerEngine() { std::ofstream(base / "exe" / app::kServerEngineFile) << "x"; }
    // A client whose sessions connect or not; remembers the connection string.
    void installClient(bool connects, int error = 0) {
        app::setServerClient([this, connects, error](const std::string& conn) -> std::shared_ptr<ServerSession> {
            opened.push_back(conn);
            // A failed connection still returns a session object; the failure shows in isConnected
            // and getLastError, not in a null pointer.
            return std::make_shared<FakeSession>(conn, connects, error);
        });
    }

    fs::path base;
    std::vector<std::string> boxes, opened;
};

TEST_F(Dbesys, WithoutTheServerEngineTablesStayLocal) {
    installClient(true);  // a client alone does not make a server start
    DBESYS();
    EXPECT_EQ(DBESETDEFAULT(), "DBFNTX");
    // The combined engine comes last, since its two parts have to be loaded before it can be
    // built.
    const std::vector<std::string> want = {"DBFDBE", "NTXDBE", "DELDBE", "SDFDBE", "DBFNTX"};
    EXPECT_EQ(DBELIST(), want);
    EXPECT_EQ(c_oSession, nullptr);
    EXPECT_EQ(c_DatP, "");
    EXPECT_TRUE(opened.empty()) << "no registry read, no session";
    EXPECT_EQ(DBEINFO(2, 6).num(), 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Dbesys, ServerEngineWithoutLocationConnectsOnTheCurrentDirectory) {
    installServerEngine();
    installClient(true);
    DBESYS();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "DBE=ADSDBE;SERVER=" + AKTPFAD());
    EXPECT_EQ(opened[0].back(), '/');
    EXPECT_EQ(c_DatP, "");
    EXPECT_NE(c_oSession, nullptr);
    EXPECT_EQ(DBESETDEFAULT(), "ADSDBE");
    EXPECT_EQ(c_AppGrp, "PYX");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Dbesys, ConfiguredLocationBecomesTheDataDirectoryWithItsSeparator) {
    installServerEngine();
    installClient(true);
    // Has to be stored before DBESYS runs, which reads the location while connecting.
    ASSERT_EQ(win::regSetValue(win::HKEY_LOCAL_MACHINE, "Software\\VYK software\\PYX\\Settings", "DbConnect",
                               "//server:6262/pyx"),
              win::ERROR_SUCCESS);
    EXPECT_EQ(IPCONNECT("PYX"), "//server:6262/pyx");
    DBESYS();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "DBE=ADSDBE;SERVER=//server:6262/pyx") << "the connection keeps the value";
    // Without the added slash, a table such as QVC.DBF would become //server:6262/pyxQVC.DBF.
    EXPECT_EQ(c_DatP, "//server:6262/pyx/") << "table names never run into the directory name";
    EXPECT_TRUE(boxes.empty()) << "the rights check stays on without a complaint";
}

TEST_F(Dbesys, AFailedConnectionShowsTheBoxAndEndsWithAFailureStatus) {
    installServerEngine();
    const test::ChildResult r = test::runChild([this](int fd) {
        installClient(false, 7008);
        // Entries in boxes would stay in the child's memory, so the text goes through the pipe
        // instead.
        app::setDbeMessageBox([fd](const std::string& text, const std::string& title) {
            test::writeTo(fd, title + "|" + text + "\n");
        });
        records::ProgEndHooks h;
        h.releaseWorkstation = [] {};
        records::setProgEndHooks(h);
        DBESYS();
        test::writeTo(fd, "went on\n");
    });
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.status, 100) << "the start does not go on";
    // 7008 is the error number given to the fake session. The connection string is looked for
    // separately, because its directory depends on where the test runs.
    EXPECT_NE(r.output.find("Programmende|Verbindung zum ADS kann nicht hergestellt werden\r\n\r\n7008 "),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("(DBE=ADSDBE;SERVER="), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("went on"), std::string::npos);
}

TEST_F(Dbesys, EngineRegistry) {
    EXPECT_FALSE(DBELOAD("ADSDBE")) << "no server client here";
    EXPECT_FALSE(DBEBUILD("DBFNTX", "DBFDBE", "NTXDBE")) << "the parts are not loaded yet";
    // The lower-case name is accepted, and the build below finds the engine under its upper-case
    // name.
    EXPECT_TRUE(DBELOAD("dbfdbe", true));
    EXPECT_TRUE(DBELOAD("NTXDBE", true));
    EXPECT_TRUE(DBEBUILD("DBFNTX", "DBFDBE", "NTXDBE"));
    // Both parts are loaded by now, so the refusal is about the name FOXCDX itself; it cannot
    // become the default either.
    EXPECT_FALSE(DBEBUILD("FOXCDX", "DBFDBE", "NTXDBE"));
    EXPECT_FALSE(DBESETDEFAULT("FOXCDX"));
    EXPECT_TRUE(DBESETDEFAULT("DBFNTX"));
    EXPECT_FALSE(DBELOAD("NODBE"));
    EXPECT_FALSE(AX_RightsCheck(false));
    // Starts with text so that the test can see ADSLASTERROR empty it when there is no error.
    std::string text = "old";
    EXPECT_EQ(ADSLASTERROR(text), 0);
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace pyx
