#pragma once
// The program as a user meets it on a real X server: started as a process of
// its own on the xcb platform of the display that tests/e2e/xserver.sh runs
// (PYX_XSERVER_DISPLAY), with keys and clicks sent through the X server by
// xdotool and pictures of the screen taken with import. The program reports
// every change of the keyboard focus to a file (PYX_FOCUS_PROBE), so a test
// can tell which control takes the next key and whether it shows that; each
// key, click or activation sent waits until the program reports that it has
// handled what was sent (settle), not for a time.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pyx::test {

inline std::string shellQuoted(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// What a command printed on its standard output; its status in *status.
inline std::string commandOutput(const std::string& cmd, int* status = nullptr) {
    std::string text;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return text;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    const int st = ::pclose(p);
    if (status) *status = st;
    return text;
}

// Whether a window title answers a pattern: a pattern that starts with "^"
// or ends with "$" is a regular expression (as xdotool's search takes it,
// without regard to case), any other one a part of the title.
inline bool titleMatches(const std::string& title, const std::string& pattern) {
    if (!pattern.empty() && (pattern.front() == '^' || pattern.back() == '$'))
        return std::regex_search(title, std::regex(pattern, std::regex::extended | std::regex::icase));
    return title.find(pattern) != std::string::npos;
}

// An employee pyxgen made, with the password it printed for him.
struct GeneratedEmployee {
    std::string id, first, last, password;
};

// Fills a data directory made by pyxsetup as make demo does (pyxgen with
// passwords) and returns the employees it printed; empty when it failed.
inline std::vector<GeneratedEmployee> generateOrganisation(const std::string& data, int employees = 12,
                                                          int weeks = 4) {
    std::vector<GeneratedEmployee> out;
    int status = -1;
    const std::string text = commandOutput(std::string("'") + PYX_BINARY_DIR + "/tools/pyxgen' --employees " +
                                               std::to_string(employees) + " --weeks " + std::to_string(weeks) +
                                               " --passwords " + shellQuoted(data) + " 2>&1",
                                           &status);
    if (status != 0) return out;
    // Each employee's line: "  ID  first last  password".
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream w(line);
        GeneratedEmployee e;
        if (w >> e.id >> e.first >> e.last >> e.password && e.id.size() == 4) out.push_back(e);
    }
    return out;
}

// The keyboard focus as the program last reported it.
struct Focus {
    std::string window;  // title of the window that holds it
    std::string kind;    // button, field, text, combo, list, check, radio, tab, none, or the widget class
    std::string name;    // a button's caption, else the label beside the control
    bool visible = false;  // the control is shown in the active window
    bool drawn = false;    // and draws its focus (a button its focus frame)
    int rows = -1;         // a list: the rows it shows
};

class XSession {
public:
    XSession() = default;
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession() { stop(); }

    // The X display of xserver.sh, empty outside it.
    static std::string displayName() {
        const char* d = std::getenv("PYX_XSERVER_DISPLAY");
        return d ? d : "";
    }

    std::string display = displayName();
    std::string data;   // the data directory the program starts in
    std::string shots = std::string(PYX_BINARY_DIR) + "/xscreens/";
    pid_t pid = -1;
    int status = -1;  // the wait status once the program ended
    std::string mainTitle = "Zeiterfassung";  // the main window's title in the user's language
    // The focus probe's file in the data directory: a second program on the
    // same directory reports to a file of its own, or each session would
    // read the other's focus and sync lines.
    std::string probeFile = "focus.log";

    // The program in the data directory, on the xcb platform, with its
    // focus reported to a file of the data directory.
    void start(const std::vector<std::string>& args = {},
               const std::vector<std::pair<std::string, std::string>>& env = {}) {
        std::filesystem::create_directories(shots);
        probe = data + probeFile;
        std::filesystem::remove(probe);
        status = -1;
        pid = ::fork();
        if (pid == 0) {
            if (::chdir(data.c_str()) != 0) ::_exit(101);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("PYX_FOCUS_PROBE", probe.c_str(), 1);
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            const std::string exe = std::string(PYX_BINARY_DIR) + "/src/main/PYX32";
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(102);
        }
    }
    // Ends the program if it still runs (TERM, then KILL).
    void stop() {
        using namespace std::chrono_literals;
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 50 && !reaped(); ++i) std::this_thread::sleep_for(100ms);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            pid = -1;
        }
    }
    bool running() { return pid > 0 && !reaped(); }
    // Waits for the program to end by itself; its status is in status.
    bool ended(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return waitFor([&] { return !running(); }, limit);
    }

    // ---- The X server --------------------------------------------------------------
    int x(const std::string& args) const {
        return std::system(("DISPLAY=" + shellQuoted(display) + " xdotool " + args + " >/dev/null 2>&1").c_str());
    }
    // How many visible windows have the text in their title.
    int count(const std::string& title) const {
        const std::string out = commandOutput("DISPLAY=" + shellQuoted(display) + " xdotool search --onlyvisible --name " +
                                              shellQuoted(title) + " 2>/dev/null");
        int n = 0;
        for (char c : out) n += c == '\n';
        return n;
    }
    // Waits for a visible window whose title holds the text.
    bool window(const std::string& title, std::chrono::milliseconds limit = std::chrono::seconds(15)) const {
        return waitFor([&] { return count(title) > 0; }, limit);
    }
    bool counted(const std::string& title, int n, std::chrono::milliseconds limit = std::chrono::seconds(15)) const {
        return waitFor([&] { return count(title) == n; }, limit);
    }
    bool gone(const std::string& title, std::chrono::milliseconds limit = std::chrono::seconds(15)) const {
        return waitFor([&] { return count(title) == 0; }, limit);
    }
    // The title of the window that has the input focus of the X server.
    std::string activeTitle() const {
        std::string t = commandOutput("DISPLAY=" + shellQuoted(display) + " xdotool getactivewindow getwindowname 2>/dev/null");
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return t;
    }
    // Waits until the active window's title answers the pattern (titleMatches).
    bool active(const std::string& title, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        return waitFor([&] { return titleMatches(activeTitle(), title); }, limit);
    }
    // The titles of the program's visible windows.
    // The title of the topmost window the window manager keeps (the last of
    // its stacking list, bottom to top).
    std::string topTitle() const {
        const std::string list = commandOutput("DISPLAY=" + shellQuoted(display) +
                                               " xprop -root -notype _NET_CLIENT_LIST_STACKING 2>/dev/null");
        const size_t at = list.rfind("0x");
        if (at == std::string::npos) return {};
        size_t end = at + 2;
        while (end < list.size() && std::isxdigit(static_cast<unsigned char>(list[end]))) ++end;
        std::string t = commandOutput("DISPLAY=" + shellQuoted(display) + " xdotool getwindowname " +
                                      std::to_string(std::stoul(list.substr(at, end - at), nullptr, 16)) + " 2>/dev/null");
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return t;
    }
    std::vector<std::string> windows() const {
        std::vector<std::string> out;
        if (pid <= 0) return out;
        const std::string ids = commandOutput("DISPLAY=" + shellQuoted(display) + " xdotool search --onlyvisible --pid " +
                                              std::to_string(pid) + " 2>/dev/null");
        std::istringstream in(ids);
        for (std::string id; std::getline(in, id);) {
            std::string t = commandOutput("DISPLAY=" + shellQuoted(display) + " xdotool getwindowname " + id + " 2>/dev/null");
            while (!t.empty() && t.back() == '\n') t.pop_back();
            if (!t.empty()) out.push_back(t);
        }
        return out;
    }
    void activate(const std::string& title) const {
        x("search --onlyvisible --name " + shellQuoted(title) + " windowactivate --sync");
        settle();
    }
    // Types the text at the given pace (ms a key).
    void type(const std::string& text, int delayMs = 60) const {
        x("type --delay " + std::to_string(delayMs) + " " + shellQuoted(text));
        settle();
    }
    // Presses a key or chord in xdotool's spelling ("Return", "ctrl+s").
    void key(const std::string& k) const {
        x("key " + k);
        settle();
    }
    // A picture of the whole screen into shots/<name>.png.
    void shot(const std::string& name) const {
        settle();
        std::system(("DISPLAY=" + shellQuoted(display) + " import -window root " + shellQuoted(shots + name + ".png") +
                     " >/dev/null 2>&1")
                        .c_str());
    }
    // Clicks into a window, at a point of its client area.
    void clickIn(const std::string& title, int px, int py) const {
        x("search --onlyvisible --name " + shellQuoted(title) + " mousemove --window %1 " + std::to_string(px) + " " +
          std::to_string(py) + " click 1");
        settle();
    }
    // Clicks at a point of the screen.
    void clickAt(int px, int py) const {
        x("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
        settle();
    }

    // Waits until the program has handled the events the X server sent it
    // so far (the keys and clicks sent before, the activation): the probe
    // names a window of the program on which a changed property is answered
    // by the line "#sync" once the events before it are through. The window
    // may go on (a dialog opened by the key); this only says the program has
    // taken what was sent. False when the program does not answer in time
    // or does not run.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        std::string window;
        const bool named = waitFor(
            [&] {
                const auto r = reports("syncwindow");
                if (!r.empty() && !r.front().empty()) window = r.front()[0];
                return !window.empty() || over();
            },
            limit);
        if (!named || window.empty()) return false;
        const std::uintmax_t from = probeBytes();
        std::system(("DISPLAY=" + shellQuoted(display) + " xprop -id " + window +
                     " -f _PYX_PROBE_SYNC 8s -set _PYX_PROBE_SYNC 1 >/dev/null 2>&1")
                        .c_str());
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (probeHasAfter(from, "#sync\t")) return true;
            if (std::chrono::steady_clock::now() >= until || over()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // ---- The focus the program reports ----------------------------------------------
    Focus focus() const {
        Focus f;
        std::ifstream in(probe);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#') last = line;
        if (last.empty()) return f;
        std::vector<std::string> parts;
        std::istringstream s(last);
        for (std::string p; std::getline(s, p, '\t');) parts.push_back(p);
        parts.resize(6);
        f.window = parts[0];
        f.kind = parts[1];
        f.name = parts[2];
        f.visible = parts[3] == "1";
        f.drawn = parts[4] == "1";
        if (!parts[5].empty()) f.rows = std::atoi(parts[5].c_str());
        return f;
    }
    // How many focus reports the program has written so far: a key that
    // moves the focus has been taken once the count grows.
    int focusReports() const {
        std::ifstream in(probe);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += !line.empty() && line[0] != '#';
        return n;
    }
    // Waits until the program reports a focus after the given count.
    bool focusReported(int after, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        return waitFor([&] { return focusReports() > after; }, limit);
    }
    // Waits until the focus is on a visibly focused control of that kind
    // whose caption or label holds the name (an empty name: any).
    bool focusedOn(const std::string& kind, const std::string& name,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        return waitFor(
            [&] {
                const Focus f = focus();
                return f.visible && f.kind == kind && f.name.find(name) != std::string::npos;
            },
            limit);
    }
    // ---- The steps the program reports ----------------------------------------------
    // Beside the focus the program reports steps of its own as lines
    // "#<what>\t<field>...": "#box\t<title>\t<button, Esc or time>" when one
    // of its boxes went, "#check\t<n>" when a step of the message check is
    // over. The lines of the probe so far, to look at what comes after them:
    int probeLines() const {
        std::ifstream in(probe);
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    // The fields of the reports of that kind from line `from` on, oldest first.
    std::vector<std::vector<std::string>> reports(const std::string& what, int from = 0) const {
        std::vector<std::vector<std::string>> out;
        std::ifstream in(probe);
        int n = 0;
        for (std::string line; std::getline(in, line); ++n) {
            if (n < from || line.rfind("#" + what + "\t", 0) != 0) continue;
            std::vector<std::string> fields;
            std::istringstream s(line.substr(what.size() + 2));
            for (std::string p; std::getline(s, p, '\t');) fields.push_back(p);
            out.push_back(fields);
        }
        return out;
    }
    // Waits for a report of that kind from line `from` on; its fields, or
    // none when the program gave none in time.
    std::optional<std::vector<std::string>> reported(const std::string& what, int from,
                                                     std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::optional<std::vector<std::string>> got;
        waitFor(
            [&] {
                auto r = reports(what, from);
                if (!r.empty()) got = r.front();
                return got.has_value();
            },
            limit);
        return got;
    }

    // A guard against input left over for a timed window that closed drops
    // the keys and clicks that come at once ("#guard\ton", each one dropped
    // "#guard\tdropped"); it ends ("#guard\toff") once the user held still
    // long enough. Waits until no guard is on: a key sent then is taken.
    bool unguarded(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        settle();  // a guard begun by what was sent before is in the probe
        return waitFor(
            [&] {
                const auto r = reports("guard");
                for (auto it = r.rbegin(); it != r.rend(); ++it)
                    if (!it->empty() && (*it)[0] != "dropped") return (*it)[0] == "off";
                return true;
            },
            limit);
    }
    // Whether the guard dropped input from line `from` of the probe on.
    bool guardDropped(int from) const {
        for (const auto& r : reports("guard", from))
            if (!r.empty() && r[0] == "dropped") return true;
        return false;
    }
    // How many key presses the program got from the X server from line
    // `from` of the probe on (a key that did nothing still counts; a key
    // that never came does not).
    int keysGot(int from) const { return int(reports("key", from).size()); }

    // After the login the message check's first step shows what waits for
    // the user (a request received, the list of new messages) and is over
    // once that is closed: each window of the program but the main window is
    // closed with the key until the program reports the step over and only
    // the main window is left. False when the step does not end.
    bool closeWhatTheLoginBrings(const std::string& closeKey = "alt+F4") {
        using namespace std::chrono_literals;
        const auto otherOpen = [&] {
            for (const auto& t : windows())
                if (t.find(mainTitle) == std::string::npos) return t;
            return std::string();
        };
        for (int closed = 0; closed < 10;) {
            std::string other;
            const bool settled = waitFor(
                [&] {
                    other = otherOpen();
                    return !other.empty() || !reports("check", linesAtLogin).empty();
                },
                90s);
            if (!settled) return false;
            if (other.empty()) {
                activate(mainTitle);
                return true;
            }
            const int n = count(other);
            activate(other);
            key(closeKey);
            // Closed (or replaced by the next one with the same title) before the next look.
            waitFor([&] { return count(other) < n || !titleMatches(activeTitle(), other); }, 10s);
            ++closed;
        }
        return false;
    }

    static std::string describe(const Focus& f) {
        return "[" + f.window + "] " + f.kind + " \"" + f.name + "\"" + (f.visible ? "" : " (not visibly focused)");
    }

    // The login as a user does it: the id (four characters move on by
    // themselves), the password, Enter; then the main window is active.
    // Each step waits for the program's report that it took the keys (the
    // focus moved on, the key presses arrived) and types again where they
    // were lost: a dialog just shown may not take keys yet on a busy machine.
    bool login(const std::string& id, const std::string& password, const std::string& step = "") {
        using namespace std::chrono_literals;
        const auto failed = [&](const std::string& why) {
            loginFailure = why + "; the focus is on " + describe(focus());
            shot("login_failed_" + std::to_string(::getpid()));
            return false;
        };
        loginFailure.clear();
        if (!running()) start();
        if (!window("Login")) return failed("no login window");
        const auto inLogin = [&](const Focus& f) {
            return f.kind == "field" && f.window.find("Login") != std::string::npos;
        };
        // The window may be up before it takes keys: the program reports
        // the focus in one of its fields once it does.
        if (!waitFor([&] { return inLogin(focus()); }, 20s)) return failed("no field of the login took the focus");
        bool typed = false;
        for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
            activate("Login");
            clickIn("Login", 264, 95);  // the id field: a later start shows the last id there
            if (!waitFor([&] { return inLogin(focus()); }, 5s)) continue;
            const std::string idField = focus().name;
            key("ctrl+a");
            type(id);
            if (id.size() < 4) key("Tab");
            // The id taken, the focus is in the password.
            if (!waitFor([&] { const Focus f = focus(); return inLogin(f) && f.name != idField; }, 10s)) continue;
            clickIn("Login", 264, 123);
            key("ctrl+a");
            const int mark = probeLines();
            type(password);
            typed = keysGot(mark) >= int(password.size());
        }
        if (!typed) return failed("the id and password were not taken");
        if (!step.empty()) shot(step + "_login");
        linesAtLogin = probeLines();
        const std::vector<std::string> before = windows();
        key("Return");
        // The password's check is slow on purpose, the more so on a busy
        // machine. A window that comes while the login stays is its box: a
        // refusal is the test's failure, not typed again.
        std::string box;
        waitFor(
            [&] {
                if (count("Login") == 0) return true;
                for (const auto& t : windows())
                    if (std::find(before.begin(), before.end(), t) == before.end() &&
                        t.find(mainTitle) == std::string::npos)
                        box = t;
                return !box.empty();
            },
            60s);
        if (count("Login") != 0) return failed(box.empty() ? "the login window stayed" : "the login was refused: " + box);
        if (!window(mainTitle)) return failed("no main window");
        activate(mainTitle);
        return true;
    }
    std::string loginFailure;  // what the last login that failed met

    template <class F>
    static bool waitFor(F done, std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    // The program ended (or was never started); it is not reaped here.
    bool over() const {
        if (pid <= 0) return true;
        siginfo_t info{};
        return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
    }
    std::uintmax_t probeBytes() const {
        std::error_code ec;
        const std::uintmax_t n = std::filesystem::file_size(probe, ec);
        return ec ? 0 : n;
    }
    // Whether a line that begins with the text was written to the probe
    // after its first `from` bytes.
    bool probeHasAfter(std::uintmax_t from, const std::string& begin) const {
        std::ifstream in(probe, std::ios::binary);
        if (!in) return false;
        in.seekg(std::streamoff(from));
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = 0; at < rest.size();) {
            if (rest.compare(at, begin.size(), begin) == 0) return true;
            const size_t nl = rest.find('\n', at);
            if (nl == std::string::npos) break;
            at = nl + 1;
        }
        return false;
    }
    bool reaped() {
        if (pid <= 0) return true;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        return false;
    }
    std::string probe;
    int linesAtLogin = 0;  // the probe's lines before the last login's Enter
public:
    int keyMark = 0;  // the probe's lines before a table row's key (set by the table)
    bool keySent = false;  // the row sent a key (set by the table)
};

}  // namespace pyx::test
