/*
 * Tests a registry kept in ini files, one directory for each hive, through the query and set
 * helpers and the Windows-style calls with handles. A written value goes to registry.ini, or to a
 * separate secrets file when it is marked as secret, and a query looks in both. Environment
 * variables decide where the files are, so the fixture points them at temporary directories before
 * a test touches a key. The tests read and write the files directly as well, because their text,
 * order and access rights are part of what callers rely on.
 */
#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/win/sysinfo.h"
#include "platform/win/win_env.h"
#include "platform/xbase/codepage.h"

using namespace pyx::win;
using pyx::test::EnvVar;
using pyx::test::slurp;
using pyx::test::spit;
using pyx::test::TempDir;
using pyx::xb::T;

namespace {

const char* kSettings = "Software\\VYK software\\PYX\\Settings";

// The order of the members matters: the directories are made before the variables that name them,
// and the variables are put back before the directories go.
class RegistryTest : public ::testing::Test {
protected:
    TempDir user_;
    TempDir machine_;
    EnvVar userDir_{"PYX_REGISTRY_USER_DIR", user_.path().c_str()};
    EnvVar machineDir_{"PYX_REGISTRY_MACHINE_DIR", machine_.path().c_str()};
    // Unset, so that a value from the surrounding session cannot move the secrets to another file.
    EnvVar secrets_{"PYX_LOCAL_MACHINE_INI", nullptr};

    // Gives 0 for a file that is not there, so a comparison with the expected mode fails instead
    // of passing by chance.
    static mode_t modeOf(const std::string& p) {
        struct stat st{};
        return stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
};

TEST_F(RegistryTest, ValuesRoundTripUnderBothHivesAndStaySeparate) {
    ASSERT_EQ(regSetValue(HKEY_CURRENT_USER, kSettings, "DataDir", "/home/anna/pyx/"), ERROR_SUCCESS);
    ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, kSettings, "DataDir", "/srv/pyx/daten/"), ERROR_SUCCESS);
    // The value holds a '=' itself, so a line must be split at its first one. T() gives the text
    // in the program's form, while the file below holds it as UTF-8.
    ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, kSettings, "DbConnect", T("Daten=/srv/größe")), ERROR_SUCCESS);

    EXPECT_EQ(QUERYREGISTRY(HKEY_CURRENT_USER, kSettings, "DataDir"), "/home/anna/pyx/");
    EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, kSettings, "DataDir"), "/srv/pyx/daten/");
    EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, kSettings, "DbConnect"), T("Daten=/srv/größe"));
    // A value missing for the user is not looked up under the machine.
    EXPECT_EQ(QUERYREGISTRY(HKEY_CURRENT_USER, kSettings, "DbConnect"), "");

    // Stored as UTF-8 text a person can read and edit.
    std::string machineFile = slurp(machine_ / "registry.ini");
    EXPECT_NE(machineFile.find("[Software\\VYK software\\PYX\\Settings]"), std::string::npos);
    EXPECT_NE(machineFile.find("DbConnect=Daten=/srv/größe"), std::string::npos);
    EXPECT_EQ(slurp(user_ / "registry.ini").find("srv"), std::string::npos);

    // Overwriting keeps one value.
    ASSERT_EQ(regSetValue(HKEY_CURRENT_USER, kSettings, "DATADIR", "/neu/"), ERROR_SUCCESS);
    EXPECT_EQ(QUERYREGISTRY(HKEY_CURRENT_USER, kSettings, "DataDir"), "/neu/");
    std::string userFile = slurp(user_ / "registry.ini");
    EXPECT_EQ(userFile.find("/home/anna"), std::string::npos);
}

TEST_F(RegistryTest, QueryGivesEmptyTextForMissingKeyValueAndEmptyValue) {
    spit(machine_ / "registry.ini",
         "; written by the administrator\n"
         "[Software\\VYK software\\PYX\\Settings]\n"
         "Leer=\n"
         "DataDir = /srv/pyx/ \n"
         "Blanks=\"  a b  \"\n"
         "Umlaut=Büro\n"
         "[Software\\Other]\n"
         "DataDir=/falsch/\n");
    // Blanks around the name and the value are cut unless quotes protect them. Keys match in any
    // case, with either slash and with a slash at the end, and a value counts only in its own
    // section. A missing value and an empty one look the same to the caller.
    struct Case {
        const char* key;
        const char* name;
        std::string want;
    } cases[] = {
        {"Software\\Missing", "DataDir", ""},
        {kSettings, "NoSuchValue", ""},
        {kSettings, "Leer", ""},
        {kSettings, "DataDir", "/srv/pyx/"},
        {"software/vyk SOFTWARE/pyx/settings/", "datadir", "/srv/pyx/"},
        {kSettings, "Blanks", "  a b  "},
        {kSettings, "Umlaut", T("Büro")},
    };
    for (const auto& c : cases) EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, c.key, c.name), c.want) << c.key << " " << c.name;
}

TEST_F(RegistryTest, WrappersFollowTheSizeProtocol) {
    ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, kSettings, "DataDir", "/srv/"), ERROR_SUCCESS);
    HKEY h = 0;
    EXPECT_EQ(REGOPENKEYEXA(HKEY_LOCAL_MACHINE, "Software\\Nothing", 0, KEY_QUERY_VALUE, h), ERROR_FILE_NOT_FOUND);
    // No section has this name; the key exists because a longer key begins with it.
    ASSERT_EQ(REGOPENKEYEXA(HKEY_LOCAL_MACHINE, "Software\\VYK software", 0, KEY_QUERY_VALUE, h), ERROR_SUCCESS);
    HKEY sub = 0;
    // A path can be opened relative to a key that is already open.
    ASSERT_EQ(REGOPENKEYEXA(h, "PYX\\Settings", 0, KEY_QUERY_VALUE, sub), ERROR_SUCCESS);

    uint32_t type = 0, size = 0;
    // Without a buffer the call gives just the type and the size, counted with the closing zero:
    // "/srv/" needs 5 + 1 = 6.
    EXPECT_EQ(REGQUERYVALUEEXA(sub, "DataDir", nullptr, type, nullptr, size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, REG_SZ);
    std::string buf = "xx";
    size = 2;
    // Two bytes are too few: the size needed comes back in size and the buffer stays as it was.
    // The next call succeeds because size now holds 6.
    EXPECT_EQ(REGQUERYVALUEEXA(sub, "DataDir", nullptr, type, &buf, size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buf, "xx");
    EXPECT_EQ(REGQUERYVALUEEXA(sub, "DataDir", nullptr, type, &buf, size), ERROR_SUCCESS);
    EXPECT_EQ(buf, std::string("/srv/\0", 6));
    size = 0;
    EXPECT_EQ(REGQUERYVALUEEXA(sub, "Missing", nullptr, type, &buf, size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(size, 0u);

    EXPECT_EQ(REGCLOSEKEY(sub), ERROR_SUCCESS);
    EXPECT_EQ(REGCLOSEKEY(h), ERROR_SUCCESS);
    // A closed handle is no longer valid, neither for a second close nor for a query.
    EXPECT_EQ(REGCLOSEKEY(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(REGQUERYVALUEEXA(sub, "DataDir", nullptr, type, nullptr, size), ERROR_INVALID_HANDLE);
    // A number that is neither a hive nor an open key is refused before the path matters.
    EXPECT_EQ(REGOPENKEYEXA(12345, kSettings, 0, KEY_QUERY_VALUE, h), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, RewritingKeepsCommentsOrderAndOtherValues) {
    const std::string before =
        "# Arbeitsplatz\n"
        "[Software\\VYK software\\PYX\\Settings]\n"
        "DataDir=/srv/pyx/\n"
        "\n"
        "[Software\\VYK software\\PYX\\Other]\n"
        "X=1\n";
    spit(machine_ / "registry.ini", before);
    // The new value goes behind the last one of its section, before the blank line that parts it
    // from the next section.
    ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, kSettings, "DbConnect", "srv:6262"), ERROR_SUCCESS);
    // A new key is added at the end of the file. The value without a name is written as @, and the
    // quotes keep its outer blanks.
    ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, "Software\\New", "", " default "), ERROR_SUCCESS);
    EXPECT_EQ(slurp(machine_ / "registry.ini"),
              "# Arbeitsplatz\n"
              "[Software\\VYK software\\PYX\\Settings]\n"
              "DataDir=/srv/pyx/\n"
              "DbConnect=srv:6262\n"
              "\n"
              "[Software\\VYK software\\PYX\\Other]\n"
              "X=1\n"
              "\n"
              "[Software\\New]\n"
              "@=\" default \"\n");
    EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, "Software\\New", ""), " default ");
    // Deleting one value leaves its neighbour in the same section readable.
    ASSERT_EQ(regDeleteValue(HKEY_LOCAL_MACHINE, kSettings, "DataDir"), ERROR_SUCCESS);
    EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, kSettings, "DataDir"), "");
    EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, kSettings, "DbConnect"), "srv:6262");
}

TEST_F(RegistryTest, LineBreaksAndBadNamesAreRefusedAndNothingChanges) {
    ASSERT_EQ(regSetValue(HKEY_CURRENT_USER, kSettings, "A", "1"), ERROR_SUCCESS);
    const std::string before = slurp(user_ / "registry.ini");
    // Written as it is, this text would end its line and add a section and a value of its own to
    // the file.
    EXPECT_EQ(regSetValue(HKEY_CURRENT_USER, kSettings, "A", "1\n[Evil]\nB=2"), ERROR_INVALID_PARAMETER);
    // The length is given because the text would otherwise end at the zero.
    EXPECT_EQ(regSetValue(HKEY_CURRENT_USER, kSettings, "A", std::string("x\0y", 3)), ERROR_INVALID_PARAMETER);
    // A '=' in the name would be read back as the name B with the value "C=1".
    EXPECT_EQ(regSetValue(HKEY_CURRENT_USER, kSettings, "B=C", "1"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(regSetValue(HKEY_CURRENT_USER, "Software]\n[X", "B", "1"), ERROR_INVALID_PARAMETER);
    // A wrong hive is reported as a bad handle, not as a bad parameter.
    EXPECT_EQ(regSetValue(0x12345, kSettings, "B", "1"), ERROR_INVALID_HANDLE);
    // The whole file is compared, so a refused write may not even change its layout.
    EXPECT_EQ(slurp(user_ / "registry.ini"), before);
    EXPECT_EQ(QUERYREGISTRY(HKEY_CURRENT_USER, kSettings, "A"), "1");
}

TEST_F(RegistryTest, SecretsLiveOnlyInThePrivateFile) {
    ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, kSettings, "EmPw", "alt"), ERROR_SUCCESS);
    // Writing the value as a secret also takes the open copy out of registry.ini; otherwise the
    // old text would stay readable there.
    ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, kSettings, "EmPw", "geheim", true), ERROR_SUCCESS);
    EXPECT_EQ(modeOf(machine_ / "secrets.ini"), 0600u);
    EXPECT_EQ(modeOf(machine_ / "registry.ini"), 0644u);
    EXPECT_EQ(slurp(machine_ / "registry.ini").find("EmPw"), std::string::npos);
    EXPECT_NE(slurp(machine_ / "secrets.ini").find("EmPw=geheim"), std::string::npos);
    EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, kSettings, "EmPw"), "geheim");

    // A loosened secrets file is tightened again on the next write.
    chmod((machine_ / "secrets.ini").c_str(), 0644);
    // The file already exists with 0644 here, so setting the mode only when it is made would not
    // be enough.
    ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, kSettings, "EmPw", "neu", true), ERROR_SUCCESS);
    EXPECT_EQ(modeOf(machine_ / "secrets.ini"), 0600u);

    // Deleting needs no mark for secrets: the value is found in secrets.ini too.
    ASSERT_EQ(regDeleteValue(HKEY_LOCAL_MACHINE, kSettings, "EmPw"), ERROR_SUCCESS);
    EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, kSettings, "EmPw"), "");

    // The mail settings' file, where it is set elsewhere, is the secrets file.
    {
        TempDir other;
        // Overrides the fixture's unset variable until the end of the block. f is declared after
        // other, so the variable is put back before the directory goes.
        EnvVar f("PYX_LOCAL_MACHINE_INI", (other / "local.ini").c_str());
        ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, "Mail", "Password", "pw", true), ERROR_SUCCESS);
        EXPECT_EQ(modeOf(other / "local.ini"), 0600u);
        EXPECT_EQ(slurp(other / "local.ini"), "[Mail]\nPassword=pw\n");
        EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, "Mail", "Password"), "pw");
    }
    // With the variable unset again the lookup no longer reads local.ini.
    EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, "Mail", "Password"), "");

    // The current user's file is private from the start.
    ASSERT_EQ(regSetValue(HKEY_CURRENT_USER, kSettings, "X", "1"), ERROR_SUCCESS);
    EXPECT_EQ(modeOf(user_ / "registry.ini"), 0600u);
}

// Two processes write 25 values each into the same file. A write reads the file, changes it and
// stores it whole, so without a lock around all of that one process would overwrite what the other
// has just added.
TEST_F(RegistryTest, ConcurrentWritersLoseNoValue) {
    constexpr int kPerProcess = 25;
    std::vector<pid_t> kids;
    for (int p = 0; p < 2; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int bad = 0;
            for (int i = 0; i < kPerProcess; ++i)
                if (regSetValue(HKEY_LOCAL_MACHINE, kSettings, "V" + std::to_string(p) + "_" + std::to_string(i),
                                std::to_string(i)) != ERROR_SUCCESS)
                    ++bad;
            // _exit() skips the destructors, so the child does not remove the directories the
            // parent still uses. The number of failed writes is the exit status; at most 25, it
            // fits.
            _exit(bad);
        }
        kids.push_back(pid);
    }
    // Both children must be done before the values are read back.
    for (pid_t k : kids) {
        int status = 0;
        waitpid(k, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; ++i)
            EXPECT_EQ(QUERYREGISTRY(HKEY_LOCAL_MACHINE, kSettings, "V" + std::to_string(p) + "_" + std::to_string(i)),
                      std::to_string(i));
}

TEST_F(RegistryTest, ComputerNameComesFromTheSystemUnlessTheFileSetsIt) {
    ASSERT_FALSE(computerName().empty());
    // Just the host's own name is given, without a domain behind it.
    EXPECT_EQ(computerName().find('.'), std::string::npos);
    EXPECT_EQ(NETNAME(), computerName());
    ASSERT_EQ(regSetValue(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                          "ComputerName", "PLATZ7"),
              ERROR_SUCCESS);
    // The name was already asked for above, so it must be looked up anew each time and not kept
    // from the first call.
    EXPECT_EQ(NETNAME(), "PLATZ7");
    // Only the local machine knows the computer name.
    EXPECT_EQ(QUERYREGISTRY(HKEY_CURRENT_USER, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                            "ComputerName"),
              "");
}

// For the user the order is PYX_REGISTRY_USER_DIR, then XDG_CONFIG_HOME, then .config under HOME.
// The variables of a block are put back at its end, so the cases do not affect each other.
TEST(RegistryLocation, FollowsTheEnvironmentInOrder) {
    TempDir home;
    TempDir xdg;
    EnvVar h("HOME", home.path().c_str());
    {
        EnvVar u("PYX_REGISTRY_USER_DIR", nullptr);
        EnvVar x("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(registryDir(HKEY_CURRENT_USER), home / ".config/pyx/");
    }
    {
        EnvVar u("PYX_REGISTRY_USER_DIR", nullptr);
        EnvVar x("XDG_CONFIG_HOME", xdg.path().c_str());
        EXPECT_EQ(registryDir(HKEY_CURRENT_USER), xdg / "pyx/");
        // The directory is made on the first write.
        ASSERT_EQ(regSetValue(HKEY_CURRENT_USER, kSettings, "DataDir", "/d/"), ERROR_SUCCESS);
        EXPECT_NE(slurp(xdg / "pyx/registry.ini").find("DataDir=/d/"), std::string::npos);
        EXPECT_EQ(QUERYREGISTRY(HKEY_CURRENT_USER, kSettings, "DataDir"), "/d/");
    }
    {
        // This variable wins although XDG_CONFIG_HOME is set too. It names the directory itself,
        // so no "pyx/" is added, just the closing slash.
        EnvVar u("PYX_REGISTRY_USER_DIR", "/somewhere/else");
        EnvVar x("XDG_CONFIG_HOME", xdg.path().c_str());
        EXPECT_EQ(registryDir(HKEY_CURRENT_USER), "/somewhere/else/");
    }
    {
        // Just the path is asked for here; nothing is written to the system's directory.
        EnvVar m("PYX_REGISTRY_MACHINE_DIR", nullptr);
        EXPECT_EQ(registryDir(HKEY_LOCAL_MACHINE), "/etc/pyx/");
    }
    {
        EnvVar m("PYX_REGISTRY_MACHINE_DIR", "/opt/pyx/etc");
        EXPECT_EQ(registryDir(HKEY_LOCAL_MACHINE), "/opt/pyx/etc/");
    }
}

}  // namespace
