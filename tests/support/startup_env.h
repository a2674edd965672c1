#pragma once
// Helpers of the start-up tests: a data directory made by pyxsetup, and a
// child process that runs a piece of the start-up to its end, reporting the
// exit status and what it wrote into a pipe.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace pyx::test {

namespace fs = std::filesystem;

inline constexpr const char* kSupvPassword = "Geheim-42";

// Makes a fresh data directory with the real set-up tool; empty on failure.
inline std::string makeDataDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string tool = std::string(PYX_BINARY_DIR) + "/tools/pyxsetup";
    const std::string cmd = "PYX_SUPV_PASSWORD='" + std::string(kSupvPassword) + "' '" + tool + "' '" +
                            dir.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return dir.string() + "/";
}

struct ChildResult {
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // what the child wrote to its pipe
};

// Runs body in a child; body gets the pipe's write end. A body that returns
// ends the child with status 100.
inline ChildResult runChild(const std::function<void(int fd)>& body) {
    int p[2];
    if (::pipe(p) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        body(p[1]);
        ::_exit(100);
    }
    ::close(p[1]);
    ChildResult r;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(p[0], buf, sizeof buf)) > 0) r.output.append(buf, size_t(n));
    ::close(p[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

inline void writeTo(int fd, const std::string& s) {
    const char* d = s.data();
    size_t left = s.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, d, left);
        if (n <= 0) return;
        d += n;
        left -= size_t(n);
    }
}

}  // namespace pyx::test
