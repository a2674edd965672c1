// Start-up time of the program: PYX32 is started in a fresh data directory
// (made by pyxsetup before the clock starts) on the offscreen platform, and
// the time runs until the login dialog is shown and waits for input, which
// the program reports on the descriptor named by PYX_READY_FD. Prints the
// median and the spread of several runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kTimeoutMs = 60000;

const std::string kBin = PYX_BINARY_DIR;

bool makeDataDir(const std::string& dir) {
    const std::string cmd =
        "PYX_SUPV_PASSWORD=bench-startup '" + kBin + "/tools/pyxsetup' '" + dir + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Seconds from the start of the process to its report; negative on failure.
double oneRun(const std::string& dir) {
    int p[2];
    if (::pipe(p) != 0) return -1;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        if (::chdir(dir.c_str()) != 0) ::_exit(101);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("PYX_READY_FD", std::to_string(p[1]).c_str(), 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        const std::string prog = kBin + "/src/main/PYX32";
        ::execl(prog.c_str(), "PYX32", static_cast<char*>(nullptr));
        ::_exit(102);
    }
    ::close(p[1]);
    if (pid < 0) {
        ::close(p[0]);
        return -1;
    }
    std::string got;
    pollfd pf{p[0], POLLIN, 0};
    while (got.find('\n') == std::string::npos && ::poll(&pf, 1, kTimeoutMs) > 0) {
        char buf[64];
        const ssize_t n = ::read(p[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    const auto t1 = std::chrono::steady_clock::now();
    ::close(p[0]);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (got.rfind("login", 0) != 0) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main() {
    std::vector<double> times;
    for (int i = 0; i < kRuns + 1; ++i) {
        char tmpl[] = "/tmp/pyx-bench-start-XXXXXX";
        if (!::mkdtemp(tmpl)) return 1;
        const std::string dir = std::string(tmpl) + "/data";
        if (!makeDataDir(dir)) {
            std::fprintf(stderr, "bench_startup: pyxsetup failed\n");
            return 1;
        }
        const double s = oneRun(dir);
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
        if (s < 0) {
            std::fprintf(stderr, "bench_startup: PYX32 did not report its login dialog\n");
            return 1;
        }
        if (i > 0) times.push_back(s);  // the first run only warms the page cache
    }
    std::sort(times.begin(), times.end());
    std::printf("\nstart-up to the login dialog ready for input (PYX32, offscreen, fresh data directory)\n");
    std::printf("  median %.0f ms of %d runs (fastest %.0f ms, slowest %.0f ms)\n", times[times.size() / 2] * 1000,
                int(times.size()), times.front() * 1000, times.back() * 1000);
    return 0;
}
