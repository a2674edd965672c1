#pragma once
// Starts the program binary as a terminal or a scheduler starts it: in the
// data directory, without a display and without a controlling terminal,
// optionally under a file-size limit, and collects its exit status and what
// it wrote to standard error.
#include <poll.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pyx::test {

struct ProgramRun {
    int status = -1;  // the exit status; 128 + signal; -1 when it was stopped at the deadline
    std::string err;  // standard error
};

struct ProgramStart {
    std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE in bytes
    std::vector<std::pair<std::string, std::string>> env;
    int deadlineSeconds = 90;
    // Asked while the program runs (about every 50 ms): true stops it.
    std::function<bool()> stopWhen;
    // Another user to run as (needs root): user and group id.
    std::optional<std::pair<uid_t, gid_t>> runAs;
};

inline std::string programPath() { return std::string(PYX_BINARY_DIR) + "/src/main/PYX32"; }

inline ProgramRun startProgram(const std::string& dataDir, const std::vector<std::string>& args,
                               const ProgramStart& how = {}) {
    int err[2];
    if (::pipe(err) != 0) return {};
    const std::string exe = programPath();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (::chdir(dataDir.c_str()) != 0) ::_exit(120);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        for (const auto& [k, v] : how.env) ::setenv(k.c_str(), v.c_str(), 1);
        if (how.runAs &&
            (::setgroups(0, nullptr) != 0 || ::setgid(how.runAs->second) != 0 || ::setuid(how.runAs->first) != 0))
            ::_exit(122);
        if (how.fileSizeLimit) {
            const rlimit l{*how.fileSizeLimit, *how.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &l);
        }
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::close(err[1]);
        std::vector<char*> argv{const_cast<char*>("PYX32")};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(121);
    }
    ::close(err[1]);
    ProgramRun r;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(how.deadlineSeconds);
    pollfd p{err[0], POLLIN, 0};
    bool open = true;
    char buf[4096];
    int st = 0;
    for (;;) {
        if (open && ::poll(&p, 1, 50) > 0) {
            const ssize_t n = ::read(err[0], buf, sizeof buf);
            if (n > 0)
                r.err.append(buf, size_t(n));
            else
                open = false;
        } else if (!open) {
            ::usleep(50000);
        }
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        if (std::chrono::steady_clock::now() > until || (how.stopWhen && how.stopWhen())) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            r.status = -1;
            break;
        }
    }
    while (open) {
        const ssize_t n = ::read(err[0], buf, sizeof buf);
        if (n <= 0) break;
        r.err.append(buf, size_t(n));
    }
    ::close(err[0]);
    return r;
}

}  // namespace pyx::test
