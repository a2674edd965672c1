#pragma once
// Starts the program binary as a terminal or a scheduler starts it: in the
// data directory, without a display and without a controlling terminal,
// optionally under a file-size limit, and collects its exit status and what
// it wrote to standard error and standard output.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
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
    std::string out;  // standard output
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
    int err[2], out[2];
    if (::pipe(err) != 0) return {};
    if (::pipe(out) != 0) {
        ::close(err[0]);
        ::close(err[1]);
        return {};
    }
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
        ::dup2(out[1], 1);
        for (int fd : {err[0], err[1], out[0], out[1]}) ::close(fd);
        std::vector<char*> argv{const_cast<char*>("PYX32")};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(121);
    }
    ::close(err[1]);
    ::close(out[1]);
    ProgramRun r;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(how.deadlineSeconds);
    // Both pipes, so that a run that fills one does not stall.
    pollfd p[2] = {{err[0], POLLIN, 0}, {out[0], POLLIN, 0}};
    std::string* into[2] = {&r.err, &r.out};
    char buf[4096];
    auto drain = [&](int timeoutMs) {
        if (p[0].fd < 0 && p[1].fd < 0) {
            ::usleep(useconds_t(timeoutMs) * 1000);
            return;
        }
        if (::poll(p, 2, timeoutMs) <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, size_t(n));
            } else {
                ::close(p[i].fd);
                p[i].fd = -1;
            }
        }
    };
    int st = 0;
    for (;;) {
        drain(50);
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
    // What is left once it ended (a child it left may hold the pipes: not waited for).
    for (int i = 0; i < 2; ++i) {
        if (p[i].fd < 0) continue;
        ::fcntl(p[i].fd, F_SETFL, ::fcntl(p[i].fd, F_GETFL) | O_NONBLOCK);
        for (ssize_t n; (n = ::read(p[i].fd, buf, sizeof buf)) > 0;) into[i]->append(buf, size_t(n));
        ::close(p[i].fd);
    }
    return r;
}

}  // namespace pyx::test
