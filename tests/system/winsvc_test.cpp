/*
 * Runs the Windows-style service functions on a POSIX host and compares their answers with known
 * values. Environment guards, temporary directories and replaceable callbacks stand in for the
 * machine: a test sets one up, calls the function, then checks the result or what a callback
 * recorded. The sound player and the monitor source stay installed between calls, so a test puts
 * nullptr back when it has finished with them. The last tests tie the version to the build file
 * and look functions up by name.
 */
#include "system/winsvc.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "platform/win/win_env.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/runtime.h"
#include "support/current_dir.h"
#include "support/hooked_boxes.h"
#include "system/localsecrets.h"

using namespace pyx;
using pyx::test::EnvVar;
using pyx::test::slurp;
using pyx::test::spit;
using pyx::test::TempDir;
namespace fs = std::filesystem;

namespace {

using Boxes = test::HookedBoxes;
using Cwd = test::CurrentDir;

TEST(WinServices, UserNameTempPathAndAllUsersPath) {
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(SYSUSRNAME(), pw->pw_name);
    EXPECT_FALSE(CHECKLOGON(pw->pw_name, "not the password", ""));

    TempDir base;
    EnvVar tmp("TMPDIR", base.path().c_str());
    // TMPPFAD() keeps its directory for later calls. Removing one left from earlier in the process
    // makes the next call create a new one below the TMPDIR set here.
    win::removePrivateTempDir();
    const std::string t = TMPPFAD();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), '/');
    EXPECT_EQ(t.rfind(base.path() + "pyx-", 0), 0u) << t;
    struct stat st{};
    ASSERT_EQ(stat(t.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(TMPPFAD(), t);
    win::removePrivateTempDir();
    EXPECT_FALSE(fs::exists(t));

    {
        EnvVar all("ALLUSERSPROFILE", "/srv/profile");
        EXPECT_EQ(ALLPFAD(), "/srv/profile");
    }
    EnvVar none("ALLUSERSPROFILE", nullptr);
    EXPECT_EQ(ALLPFAD(), "");
}

TEST(WinServices, PlayWavStartsOnlyExistingFiles) {
    TempDir dir;
    // The default sound is looked up by its bare name, so the current directory decides whether it
    // is found.
    Cwd cwd(dir.path());
    std::vector<std::string> played;
    win::setSoundPlayer([&](const std::string& f) { played.push_back(f); });

    EXPECT_EQ(PLAYWAV(dir / "post.wav"), -2);
    EXPECT_EQ(PLAYWAV(), -2);  // no VYK1.wav here
    EXPECT_TRUE(played.empty());

    spit(dir / "post.wav", "RIFF");
    spit(dir / "VYK1.wav", "RIFF");
    EXPECT_EQ(PLAYWAV(dir / "post.wav"), 0);
    EXPECT_EQ(PLAYWAV(""), 0);
    std::string winStyle = dir / "post.wav";
    for (char& c : winStyle)
        if (c == '/') c = '\\';
    EXPECT_EQ(PLAYWAV(winStyle), 0);
    EXPECT_EQ(PLAYWAV(dir.path()), -2);  // a directory is no sound
    // The player holds a reference to the local played, so it has to be uninstalled before this
    // test returns.
    win::setSoundPlayer(nullptr);
    EXPECT_EQ(played, (std::vector<std::string>{dir / "post.wav", "VYK1.wav", dir / "post.wav"}));
}

win::MonitorDesc mon(win::RECT m, win::RECT w, bool info = true) {
    win::MonitorDesc d;
    d.monitor = m;
    d.work = w;
    d.infoAvailable = info;
    return d;
}

// The width is the sum of the work widths, even for stacked monitors: 1920 + 1920 = 3840. The
// height at x is bottom minus top of the last work area that contains x, left edge included and
// right edge excluded, so 1919 gives 1040, 1920 gives 1160, and 39 and 3800 give 0. A monitor
// without information still counts but adds neither width nor height.
TEST(WinServices, MonitorSizesFollowTheWorkAreas) {
    struct Case {
        const char* what;
        std::vector<win::MonitorDesc> monitors;
        int count, sizeX;
        std::vector<std::pair<int, int>> heightAt;  // x, MONISIZEY(x)
    } cases[] = {
        {"two side by side, task bars",
         {mon({0, 0, 1920, 1080}, {40, 0, 1920, 1040}), mon({1920, 0, 3840, 1200}, {1920, 0, 3800, 1160})},
         2,
         1880 + 1880,
         {{2000, 1160}, {5000, 0}, {1919, 1040}, {1920, 1160}, {39, 0}, {3800, 0}}},
        {"stacked: the last one decides",
         {mon({0, 0, 1920, 1080}, {0, 0, 1920, 1080}), mon({0, 1080, 1920, 1680}, {0, 1080, 1920, 1680})},
         2,
         3840,
         {{100, 600}}},
        {"no information for one",
         {mon({0, 0, 1920, 1080}, {0, 0, 1920, 1080}), mon({1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}, false)},
         2,
         1920,
         {{2000, 0}, {10, 1080}}},
        {"none", {}, 0, 0, {{0, 0}}},
    };
    for (const auto& c : cases) {
        win::setMonitorSource([&] { return c.monitors; });
        EXPECT_EQ(MONICOUNT(), c.count) << c.what;
        EXPECT_EQ(MONISIZEX(), c.sizeX) << c.what;
        for (auto [x, h] : c.heightAt) EXPECT_EQ(MONISIZEY(x), h) << c.what << " at " << x;
        MonitorList list = GETMONITORINFOARRAY();
        ASSERT_EQ(list.size(), c.monitors.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].has_value(), c.monitors[i].infoAvailable);
            if (list[i]) EXPECT_EQ(list[i]->cbSize, 72u);
        }
    }
    win::setMonitorSource(nullptr);
}

TEST(WinServices, MonitorBoxReportsTheThreeValues) {
    Boxes boxes;
    win::setMonitorSource([] { return std::vector<win::MonitorDesc>{mon({0, 0, 1280, 1024}, {0, 0, 1280, 984})}; });
    // Position 2000 lies beyond the only work area, which ends at 1280, so the box shows height 0
    // beside width 1280.
    AnzahlMonitore();
    win::setMonitorSource(nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Anzahl Monitore:          1");
    EXPECT_EQ(boxes.shown[0].text, "Gesamtbreite:      1280\r\n" + xb::T("Höhe an Position 2000") + "         0");
}

TEST(WinServices, MailPasswordWrittenAsSecretIsWhatTheMailSettingsRead) {
    TempDir machine;
    EnvVar dir("PYX_REGISTRY_MACHINE_DIR", machine.path().c_str());
    EnvVar file("PYX_LOCAL_MACHINE_INI", nullptr);
    ASSERT_EQ(win::regSetValue(HKEY_LOCAL_MACHINE, "Software\\VYK software\\PYX\\Settings", "DataDir", "/srv/"), 0);
    ASSERT_EQ(win::regSetValue(HKEY_LOCAL_MACHINE, system::kMailKey, system::kMailPasswordName, xb::T("Kennwört"), true), 0);
    // The reader gets its file named only after the write, which had just the machine directory to
    // go by. Both must arrive at the same secrets.ini.
    EnvVar same("PYX_LOCAL_MACHINE_INI", (machine / "secrets.ini").c_str());
    EXPECT_EQ(system::localMachineValue(system::kMailKey, system::kMailPasswordName), xb::T("Kennwört"));
    // The search text stops before the umlaut, so the result does not depend on how that letter is
    // encoded.
    EXPECT_EQ(slurp(machine / "registry.ini").find("Kennw"), std::string::npos);
}

TEST(WinServices, VersionIsTheBuildsProjectVersion) {
    std::smatch m;
    // The match results hold iterators into top, so the text needs a named string that lives until
    // m has been read.
    const std::string top = slurp(std::string(PYX_SOURCE_DIR) + "/CMakeLists.txt");
    ASSERT_TRUE(std::regex_search(top, m, std::regex(R"(project\(\s*PYX32\s+VERSION\s+([0-9.]+))")));
    EXPECT_EQ(EXEVERSION(), m[1].str());
}

TEST(WinServices, RegistrationMakesTheDiagnosticsCallableByName) {
    system::registerWinServiceFunctions();
    system::registerWinServiceFunctions();
    for (const char* name : {"SHOWALLRELS", "showdb", "ShowArray", "SHOWERROR", "TOASCII", "BIN2AOH", "SHOWASCII",
                             "ALL2STR"})
        EXPECT_NE(xb::findFunction(name), nullptr) << name;
    // Stored text gets no way to read the registry or to try passwords.
    for (const char* name : {"QUERYREGISTRY", "CHECKLOGON"})
        EXPECT_EQ(xb::findFunction(name), nullptr) << name;
    std::vector<xb::Value> args{xb::Value("abc")};
    // Each code is padded to three places, so 97 appears with a leading space.
    EXPECT_EQ(xb::callFunction("toascii", args).str(), " 97, 98, 99");
}

}  // namespace
