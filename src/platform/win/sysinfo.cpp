/*
 * Answers questions about the user, host and folders from POSIX calls and environment variables,
 * and keeps two pieces of process-wide state. One is a private temporary directory, made lazily by
 * GETTEMPPATHA and torn down through removeLocked, either on request or from an exit handler. The
 * other is the installed sound player, which PLAYSOUNDA copies before use. Each has its own mutex,
 * and the path functions share getEnv, which turns an unset variable into an empty string.
 */
#include "platform/win/sysinfo.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#ifndef PYX_VERSION
#define PYX_VERSION "0.0.0"
#endif

namespace pyx::win {

namespace {

// Because stat follows symbolic links, a link to a directory counts as one.
bool isDir(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Guards the three variables below. A non-empty gTmpDir belongs to the process recorded in
// gTmpPid, which is how a forked child recognises an inherited path.
std::mutex gTmpMu;
std::string gTmpDir;  // with trailing "/"
pid_t gTmpPid = 0;
bool gAtExitSet = false;

// The caller must hold gTmpMu. In a forked child the pid differs, so the parent's directory stays
// on disk and only the child's record of it is cleared. Removal errors land in ec and are dropped.
void removeLocked() {
    if (!gTmpDir.empty() && gTmpPid == getpid()) {
        std::error_code ec;
        std::filesystem::remove_all(gTmpDir, ec);
    }
    gTmpDir.clear();
    gTmpPid = 0;
}

void removeAtExit() {
    std::lock_guard lock(gTmpMu);
    removeLocked();
}

std::string makePrivateDir(const std::string& base) {
    std::string tmpl = base + "pyx-XXXXXX";
    if (!mkdtemp(tmpl.data())) return {};
    chmod(tmpl.c_str(), 0700);  // mkdtemp already does; says what the directory must be
    return tmpl + "/";
}

std::mutex gSoundMu;
SoundPlayer gSound;

}  // namespace

std::string computerName() {
    // Passing one byte less than the zeroed buffer keeps a terminating zero even if a long name is
    // cut.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    std::string name(buf);
    return name.substr(0, name.find('.'));
}

bool GETUSERNAMEA(std::string& buffer, uint32_t& size) {
    long bufLen = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fallback size.
    std::string work(bufLen > 0 ? size_t(bufLen) : 16384, '\0');
    passwd pw{};
    passwd* res = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; only the null res tells that case
    // apart.
    if (getpwuid_r(geteuid(), &pw, work.data(), work.size(), &res) != 0 || !res || !res->pw_name) return false;
    std::string name(res->pw_name);
    // The zero is counted: "anna" needs 5, so a size of 4 fails and comes back as 5.
    uint32_t needed = uint32_t(name.size() + 1);
    if (size < needed) {
        size = needed;
        return false;
    }
    buffer = name;
    buffer += '\0';
    size = needed;
    return true;
}

bool LOGONUSERA(std::string_view, std::string_view, std::string_view, uint32_t, uint32_t, uintptr_t& token) {
    token = 0;
    return false;
}

std::string systemTempDir() {
    std::string t = getEnv("TMPDIR");
    // A relative TMPDIR is ignored, since its meaning would shift with the working directory.
    if (!t.empty() && t[0] == '/' && isDir(t)) return t.back() == '/' ? t : t + "/";
    return "/tmp/";
}

uint32_t GETTEMPPATHA(uint32_t bufferLength, std::string& buffer) {
    std::string dir;
    {
        std::lock_guard lock(gTmpMu);
        if (gTmpPid != getpid()) {  // a forked child makes its own
            gTmpDir.clear();
            gTmpPid = 0;
        }
        if (gTmpDir.empty()) {
            std::string base = systemTempDir();
            dir = makePrivateDir(base);
            if (dir.empty() && base != "/tmp/") dir = makePrivateDir("/tmp/");
            if (dir.empty()) return 0;
            gTmpDir = dir;
            gTmpPid = getpid();
            // A forked child inherits both the registered handler and this flag, so it needs no
            // second registration for its own directory.
            if (!gAtExitSet) {
                std::atexit(removeAtExit);
                gAtExitSet = true;
            }
        }
        dir = gTmpDir;
    }
    // "/tmp/pyx-Ab12Cd/" has 16 characters: a bufferLength of 16 returns 17 and leaves buffer
    // alone, while 17 succeeds and returns 16.
    if (dir.size() + 1 > bufferLength) return uint32_t(dir.size() + 1);
    buffer = dir;
    return uint32_t(dir.size());
}

void removePrivateTempDir() {
    std::lock_guard lock(gTmpMu);
    removeLocked();
}

std::string getEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

namespace {
// The user's data folder exists wherever the account does, as it does on the
// system this layer stands in for: a fresh account may not have it yet.
std::string madeUnder(const std::string& home, const std::string& path) {
    // Creation is attempted only under an existing home, and its errors are ignored, so the
    // returned path may still not exist.
    std::error_code ec;
    if (!home.empty() && std::filesystem::is_directory(home, ec) && !std::filesystem::exists(path, ec))
        std::filesystem::create_directories(path, ec);
    return path;
}
}  // namespace

std::string appDataPath() {
    if (std::string a = getEnv("APPDATA"); !a.empty()) return a;
    const std::string home = getEnv("HOME");
    if (std::string x = getEnv("XDG_DATA_HOME"); !x.empty() && x[0] == '/') {
        while (x.size() > 1 && x.back() == '/') x.pop_back();
        return madeUnder(home, x);
    }
    if (std::string h = home; !h.empty()) {
        while (h.size() > 1 && h.back() == '/') h.pop_back();
        // A home of "/" is replaced by an empty string, giving "/.local/share" instead of a
        // doubled slash.
        return madeUnder(h, (h == "/" ? std::string() : h) + "/.local/share");
    }
    return {};
}

void setSoundPlayer(SoundPlayer player) {
    std::lock_guard lock(gSoundMu);
    gSound = std::move(player);
}

bool PLAYSOUNDA(std::string_view file, uintptr_t, uint32_t) {
    SoundPlayer p;
    {
        std::lock_guard lock(gSoundMu);
        // Calling a copy outside the lock lets a player call setSoundPlayer itself without
        // deadlocking.
        p = gSound;
    }
    if (p) {
        p(std::string(file));
    } else if (isatty(STDERR_FILENO)) {
        [[maybe_unused]] ssize_t n = write(STDERR_FILENO, "\a", 1);
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> versionResourceEntries() {
    return {{"FileDescription", "PYX32"},
            {"ProductName", "PYX32"},
            {"FileVersion", PYX_VERSION},
            {"ProductVersion", PYX_VERSION}};
}

}  // namespace pyx::win
