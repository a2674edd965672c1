/*
 * Checks what the program asks of the system: user name, logon, temporary and data directories,
 * sounds and its version. Calls that fill a buffer report the size they need when it is too small
 * and leave the buffer alone. The private temporary directory is state of the whole process: the
 * first request makes it, later ones return the same, and removePrivateTempDir() ends it. Tests
 * that need a fresh one under their own TMPDIR therefore have to control when it is removed.
 */
#include "platform/win/sysinfo.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/win/win_env.h"
#include "support/temp_dir.h"

using namespace pyx::win;
using pyx::test::EnvVar;
using pyx::test::slurp;
using pyx::test::TempDir;
namespace fs = std::filesystem;

namespace {

bool isDir(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The result is the length without the closing zero, so the text is cut there; 0 means failure and
// gives empty text.
std::string tempPath() {
    std::string buf;
    uint32_t n = GETTEMPPATHA(4096, buf);
    return n ? buf.substr(0, n) : std::string();
}

TEST(UserName, IsTheEffectiveUsersEntry) {
    std::string buf;
    uint32_t size = 1024;
    ASSERT_TRUE(GETUSERNAMEA(buf, size));
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    // The closing zero is part of the buffer and is counted in the size.
    EXPECT_EQ(buf, std::string(pw->pw_name) + '\0');
    EXPECT_EQ(size, std::string(pw->pw_name).size() + 1);

    // Too small a buffer: false and the size needed.
    std::string small = "unchanged";
    // The size goes in as 1 and comes back as the size needed.
    uint32_t one = 1;
    EXPECT_FALSE(GETUSERNAMEA(small, one));
    EXPECT_EQ(one, std::string(pw->pw_name).size() + 1);
    EXPECT_EQ(small, "unchanged");
}

TEST(Logon, AcceptsNoCredentials) {
    // Starts at 77 so that the test can see the refused logon set it to 0.
    uintptr_t token = 77;
    EXPECT_FALSE(LOGONUSERA("root", "", "wrong", 3, 0, token));
    EXPECT_EQ(token, 0u);
}

TEST(TempDirectory, SystemDirectoryFollowsTmpdirOnlyWhenItExists) {
    TempDir t;
    {
        EnvVar e("TMPDIR", t.path().c_str());
        EXPECT_EQ(systemTempDir(), t.path());
    }
    {
        // The path of a TempDir ends in a slash; without it the result must still have one.
        std::string noSlash = t.path().substr(0, t.path().size() - 1);
        EnvVar e("TMPDIR", noSlash.c_str());
        EXPECT_EQ(systemTempDir(), t.path());
    }
    {
        EnvVar e("TMPDIR", "/no/such/dir");
        EXPECT_EQ(systemTempDir(), "/tmp/");
    }
    {
        EnvVar e("TMPDIR", "relative");
        // A relative path would depend on the current directory, so it is passed over like a
        // missing one.
        EXPECT_EQ(systemTempDir(), "/tmp/");
    }
    {
        EnvVar e("TMPDIR", nullptr);
        EXPECT_EQ(systemTempDir(), "/tmp/");
    }
}

TEST(TempDirectory, IsPrivateToTheProcessAndRemovedWithItsContent) {
    TempDir base;
    EnvVar e("TMPDIR", base.path().c_str());
    // An earlier test in this process may have left a directory behind, and tempPath() would then
    // return that one instead of one under base.
    removePrivateTempDir();
    const std::string dir = tempPath();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir.rfind(base.path(), 0), 0u) << dir;
    struct stat st{};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(tempPath(), dir);  // one directory for the whole run

    std::ofstream(dir + "U001ZE.DBF") << "x";
    // A directory inside with a file of its own shows that the removal goes all the way down.
    fs::create_directories(dir + "sub");
    std::ofstream(dir + "sub/f") << "y";

    // Too small a buffer: the length needed, the buffer untouched.
    std::string buf = "keep";
    // The size needed counts the closing zero, unlike the length returned on success.
    EXPECT_EQ(GETTEMPPATHA(3, buf), dir.size() + 1);
    EXPECT_EQ(buf, "keep");

    removePrivateTempDir();
    EXPECT_FALSE(fs::exists(dir));
    const std::string again = tempPath();
    EXPECT_NE(again, dir);
    EXPECT_TRUE(isDir(again));
    removePrivateTempDir();
}

TEST(TempDirectory, AChildProcessGetsItsOwnAndItGoesAtItsExit) {
    TempDir base;
    EnvVar e("TMPDIR", base.path().c_str());
    // Made before the fork, so the child starts out knowing the parent's directory and must
    // neither use it nor remove it.
    const std::string mine = tempPath();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        std::string d = tempPath();
        [[maybe_unused]] ssize_t n = write(fds[1], d.data(), d.size());
        close(fds[1]);
        // std::exit() runs the exit handlers, which _exit() would skip. It does not destroy local
        // objects, so base stays for the parent.
        std::exit(0);  // normal end: the directory goes with it
    }
    // As long as the parent holds the writing end open, the read loop below would never see the
    // end of the data.
    close(fds[1]);
    char buf[4096];
    std::string childDir;
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) childDir.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    // The child must have ended before the test looks whether its directory is gone.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_FALSE(childDir.empty());
    EXPECT_NE(childDir, mine);
    EXPECT_FALSE(fs::exists(childDir));
    EXPECT_TRUE(isDir(mine));  // the child did not take the parent's with it
    removePrivateTempDir();
}

TEST(Environment, AppDataFallsBackInOrder) {
    EnvVar home("HOME", "/home/anna");
    struct Case {
        const char* appdata;
        const char* xdg;
        std::string want;
    } cases[] = {
        {"/mnt/roaming", "/home/anna/.data", "/mnt/roaming"},
        {nullptr, "/home/anna/.data/", "/home/anna/.data"},
        {nullptr, "relative", "/home/anna/.local/share"},
        {"", nullptr, "/home/anna/.local/share"},
    };
    for (const auto& c : cases) {
        EnvVar a("APPDATA", c.appdata);
        EnvVar x("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(appDataPath(), c.want) << (c.appdata ? c.appdata : "-") << " " << (c.xdg ? c.xdg : "-");
    }
    EnvVar a("ALLUSERSPROFILE", "/srv/all");
    EXPECT_EQ(getEnv("ALLUSERSPROFILE"), "/srv/all");
}

// A fresh account without a data folder gets one, so the per-user files of a
// session have a place; a home that is not there makes nothing.
TEST(Environment, AppDataOfAFreshAccountIsMade) {
    const std::string tmpl = pyx::test::makeTempDir("pyx_appdata_");
    ASSERT_FALSE(tmpl.empty());
    const std::string home = tmpl;
    EnvVar a("APPDATA", nullptr);
    EnvVar x("XDG_DATA_HOME", nullptr);
    {
        EnvVar h("HOME", home.c_str());
        EXPECT_EQ(appDataPath(), home + "/.local/share");
        EXPECT_TRUE(fs::is_directory(home + "/.local/share"));
    }
    {
        // The path is still returned, but nothing is made, as the home itself is missing.
        EnvVar h("HOME", (home + "/gone").c_str());
        EXPECT_EQ(appDataPath(), home + "/gone/.local/share");
        EXPECT_FALSE(fs::exists(home + "/gone"));
    }
    fs::remove_all(home);
}

TEST(Sound, GoesToTheInstalledPlayer) {
    std::vector<std::string> played;
    setSoundPlayer([&](const std::string& f) { played.push_back(f); });
    EXPECT_TRUE(PLAYSOUNDA("/opt/pyx/post.wav", 0, SND_FILENAME | SND_ASYNC));
    // Without a player the call still reports success and plays nothing. This also drops the
    // reference to the local played.
    setSoundPlayer(nullptr);
    EXPECT_TRUE(PLAYSOUNDA("/opt/pyx/post.wav", 0, SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(played, std::vector<std::string>{"/opt/pyx/post.wav"});
}

TEST(Version, IsTheProjectVersionOfTheBuild) {
    std::smatch m;
    const std::string top = slurp(std::string(PYX_SOURCE_DIR) + "/CMakeLists.txt");
    // Takes the digits and dots behind VERSION from the project line, so the test needs no change
    // when the version does.
    ASSERT_TRUE(std::regex_search(top, m, std::regex(R"(project\(\s*PYX32\s+VERSION\s+([0-9.]+))")));
    auto entries = versionResourceEntries();
    ASSERT_GE(entries.size(), 3u);
    // The entry is found by its place in the list, so the order of the entries matters.
    EXPECT_EQ(entries[2].first, "FileVersion");
    EXPECT_EQ(entries[2].second, m[1].str());
}

}  // namespace
