#pragma once
// Shared set-up of the table engine tests: a fresh directory and workspace
// per test, and helpers for child processes.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/dbe/dbe.h"
#include "support/temp_dir.h"

namespace dbetest {

namespace dbe = pyx::dbe;
namespace xb = pyx::xb;

class DbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tmpl = pyx::test::makeTempDir("pyx-dbe-test-");
        ASSERT_FALSE(tmpl.empty());
        dir = std::string(tmpl) + "/";
        prev = dbe::setWorkspace(&ws);
    }
    void TearDown() override {
        try {
            ws.closeAll();
        } catch (...) {
        }
        dbe::setWorkspace(prev);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return dir + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(dir + name); }

    std::string dir;
    dbe::Workspace ws;
    dbe::Workspace* prev = nullptr;
};

// A one-way channel between processes.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe() {
        if (fd[0] >= 0) ::close(fd[0]);
        if (fd[1] >= 0) ::close(fd[1]);
    }
    void send(char c = 'x') const { (void)!::write(fd[1], &c, 1); }
    // Waits up to 30 s for one byte; 0 on timeout or end.
    char receive() const {
        pollfd p{fd[0], POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) return 0;
        char c = 0;
        return ::read(fd[0], &c, 1) == 1 ? c : 0;
    }
};

// Runs fn in a child process with a workspace of its own; the child's exit
// code is fn's result (an exception gives 99). Never returns in the child.
inline pid_t spawn(const std::function<int()>& fn) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 99;
        try {
            auto* ws = new dbe::Workspace;  // never destroyed: the parent's areas stay untouched
            dbe::setWorkspace(ws);
            rc = fn();
            ws->closeAll();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
        }
        ::_exit(rc);
    }
    return pid;
}

inline int waitChild(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The booking layout: four character fields, 26 bytes a record.
inline dbe::Structure bookingLayout() {
    return {{"A", 'C', 9, 0}, {"B", 'C', 9, 0}, {"C", 'C', 3, 0}, {"D", 'C', 4, 0}};
}

}  // namespace dbetest
