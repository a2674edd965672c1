// The per-user directory, the registry's data directory and the workstation id.
#include <sys/stat.h>

#include "platform/win/registry.h"
#include "tables/dirs.h"
#include "tables/state_env.h"

namespace pyx::sttest {
namespace {

// Holds one environment variable at a given state for the lifetime of the object. The destructor
// puts the earlier state back, and a variable that did not exist before is removed again rather
// than left behind as an empty string.
class Env {
public:
    Env(const char* name, const std::string* value) : name_(name) {
        // The old text is copied before the variable is changed, because the pointer from getenv
        // may become invalid with the next setenv or unsetenv.
        if (const char* old = getenv(name)) old_ = old, had_ = true;
        // A null pointer removes the variable, which is a different state from setting it to an
        // empty string.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~Env() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

struct NoSession : Session {
    int getLastError() override { return 0; }
};

class Dirs : public StateTest {
protected:
    bool isDir(const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

TEST_F(Dirs, LocalTablesWithoutArgumentKeepPerUserFilesInTheCurrentDirectory) {
    const std::string app = dir + "roaming";
    Env e("APPDATA", &app);
    // Nil, false, the number 1 and the text "T" all count as no argument here; a logical true is
    // what selects APPDATA.
    for (const xb::Value& arg : {xb::Value(), xb::Value(false), xb::Value(1), xb::Value("T")}) {
        EXPECT_EQ(USRPFAD(arg), "");
    }
    EXPECT_FALSE(isDir(app + "/PYXld"));
}

struct AppDataCase {
    const char* appData;  // below the test directory
    bool session;         // else the argument .T.
    const char* result;   // below the test directory
    // Tells whether R/PYXld exists after the call, also in the rows whose APPDATA lies elsewhere.
    bool made;
};
// The last two rows show the fallback's separator: "missing/R" gets one appended, "missing/R/"
// keeps the one it has.
const AppDataCase kAppData[] = {
    {"R", true, "R/PYXld/", true},
    {"R", false, "R/PYXld/", true},
    {"R/", false, "R//PYXld/", true},                 // used as it comes
    {"missing/R", false, "missing/R/", false},        // cannot be made: APPDATA itself
    {"missing/R/", false, "missing/R/", false},
};

TEST_F(Dirs, PerUserFolderUnderAppDataIsMadeWhenMissing) {
    // Just R is created. The directory "missing" stays absent, so the rows below it reach the
    // fallback.
    std::filesystem::create_directory(dir + "R");
    NoSession session;
    for (const AppDataCase& c : kAppData) {
        SCOPED_TRACE(c.appData);
        // A folder left by an earlier row would make the check of c.made pass or fail for the
        // wrong reason.
        std::filesystem::remove_all(dir + "R/PYXld");
        const std::string app = dir + c.appData;
        Env e("APPDATA", &app);
        c_oSession = c.session ? &session : nullptr;
        EXPECT_EQ(USRPFAD(c.session ? xb::Value() : xb::Value(true)), dir + c.result);
        EXPECT_EQ(isDir(dir + "R/PYXld"), c.made);
        EXPECT_EQ(USRPFAD(true), dir + c.result);  // found the second time
    }
    // The session is a local object, so the global pointer must be cleared before the test
    // returns.
    c_oSession = nullptr;
}

// Points the user and the machine hive at two directories of the test through environment
// variables, so that stored values go there and disappear with them from the view of later tests.
class RegistryDirs : public Dirs {
protected:
    void SetUp() override {
        Dirs::SetUp();
        std::filesystem::create_directories(dir + "user");
        std::filesystem::create_directories(dir + "machine");
        user = dir + "user";
        machine = dir + "machine";
        eu = std::make_unique<Env>("PYX_REGISTRY_USER_DIR", &user);
        em = std::make_unique<Env>("PYX_REGISTRY_MACHINE_DIR", &machine);
    }
    void TearDown() override {
        // Both variables are restored before the base fixture is torn down.
        eu.reset();
        em.reset();
        Dirs::TearDown();
    }
    // A failed assertion in here ends this helper but not the calling test.
    void set(win::HKEY root, const std::string& value) {
        ASSERT_EQ(win::regSetValue(root, "Software\\VYK software\\PYX\\Settings", "DataDir", value),
                  win::ERROR_SUCCESS);
    }
    std::string user, machine;
    std::unique_ptr<Env> eu, em;
};

TEST_F(RegistryDirs, DataDirGetsItsTrailingSeparatorOnce) {
    // Without a stored value the result stays empty and does not become a lone "/".
    EXPECT_EQ(ZDBPFAD(), "");
    EXPECT_EQ(ZDBLMPFAD(), "");
    // The third pair also shows backslashes turned into slashes: \\server\pyx is returned as
    // //server/pyx/.
    const std::pair<const char*, const char*> cases[] = {
        {"/srv/pyx", "/srv/pyx/"}, {"/srv/pyx/", "/srv/pyx/"}, {"\\\\server\\pyx", "//server/pyx/"}};
    for (auto [stored, expected] : cases) {
        set(win::HKEY_CURRENT_USER, stored);
        EXPECT_EQ(ZDBPFAD(), expected) << stored;
    }
}

TEST_F(RegistryDirs, EachReaderKeepsToItsOwnHive) {
    set(win::HKEY_LOCAL_MACHINE, "/srv/pyx");
    EXPECT_EQ(ZDBPFAD(), "");
    EXPECT_EQ(ZDBLMPFAD(), "/srv/pyx/");
}

TEST_F(RegistryDirs, ComputerNameWinsOverMaschine) {
    const std::string m = "  SPARE-PC  ";
    Env e("MASCHINE", &m);
    const char* key = "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
    ASSERT_EQ(win::regSetValue(win::HKEY_LOCAL_MACHINE, key, "ComputerName", " DESK-7 "), win::ERROR_SUCCESS);
    EXPECT_EQ(CLIENTID(), "DESK-7");
    // No readable computer name: MASCHINE without its blanks.
    ASSERT_EQ(win::regSetValue(win::HKEY_LOCAL_MACHINE, key, "ComputerName", "   "), win::ERROR_SUCCESS);
    EXPECT_EQ(CLIENTID(), "SPARE-PC");
    // Saves the MASCHINE value set by e. Destruction runs in reverse order, so that value comes
    // back first and then the one from before the test.
    Env none("MASCHINE", nullptr);
    EXPECT_EQ(CLIENTID(), "");
}

}  // namespace
}  // namespace pyx::sttest
