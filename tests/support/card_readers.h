#pragma once
// Card readers at the same moment: twelve workstations, each with a computer
// name of its own, start the real program with an employee's id or card code
// at once, with the card-reader log-off on, on a data directory or on the
// server. Used by the server tests (a few rounds) and by the benchmarks (the
// soak of both drivers); the helpers that make and open a store serve the
// other server tests' stores as well.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/dbesys.h"
#include "app/pgsession.h"
#include "platform/dbe/dbe.h"
#include "platform/dbe/pgdriver.h"
#include "platform/win/registry.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/rtl.h"
#include "records/pack.h"
#include "records/progend.h"
#include "records/zebook.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/globals.h"
#include "tables/store.h"

extern char** environ;

namespace pyx::cardlog {

namespace fs = std::filesystem;

inline constexpr const char* kPassword = "Geheim-42";

// A fresh database named db in the cluster directory, made through a
// connection to at; its location, or empty with the reason in why.
inline std::string freshDatabase(const std::string& at, const std::string& cluster, const std::string& db,
                                 std::string& why) {
    std::string err;
    auto s = dbe::pg::Server::connect(at, {"pyx", ""}, err);
    if (!s) {
        why = err;
        return {};
    }
    s->exec("DROP DATABASE IF EXISTS " + db);
    s->exec("CREATE DATABASE " + db);
    s->disconnect();
    return cluster + "/" + db;
}

// The program of this build linked (or copied) into bin, with the server
// driver beside it, where it finds it; its path, or empty with the reason in
// why.
inline std::string installBesideDriver(const fs::path& bin, std::string& why) {
    const std::string program = std::string(PYX_BINARY_DIR) + "/src/main/PYX32";
    const std::string exe = (bin / "PYX32").string();
    std::error_code ec;
    fs::create_hard_link(program, exe, ec);
    if (ec) fs::copy_file(program, exe, ec);
    std::ofstream((bin / "ADSDBE.DLL").string());
    if (ec) {
        why = ec.message();
        return {};
    }
    return exe;
}

// The machine settings (PYX_REGISTRY_MACHINE_DIR) that name the server store.
inline void nameServerStore(const std::string& location) {
    win::regSetValue(win::HKEY_LOCAL_MACHINE, "Software\\VYK software\\PYX\\Settings", "DbConnect", location);
    win::regSetValue(win::HKEY_LOCAL_MACHINE, app::kServerKey, "User", "pyx");
}

// Runs body with c_DatP on the store's data and, for a server store at
// location, a session of this thread.
template <class F>
void withinStore(bool server, const std::string& location, const std::string& data, F body) {
    std::shared_ptr<ServerSession> s;
    if (server) {
        s = app::openServerSession(app::connectionString(location));
        c_oSession = s.get();
    }
    {
        dbe::Workspace ws;
        dbe::WorkspaceSwitch sw(ws);
        c_DatP = data;
        exclusiv = false;
        body();
        dbe::DBCLOSEALL();
        c_DatP.clear();
    }
    c_oSession = nullptr;
    if (s) s->disconnect();
}

inline constexpr int kStations = 12;
inline std::string userId(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "K%03d", i + 1);
    return b;
}
inline double userNr(int i) { return 301 + i; }
// Half the readers pass the card code, half the id: both look-ups.
inline std::string cardCode(int i) { return "CARD-" + userId(i) + "-0001"; }
inline std::string startParam(int i) { return i % 2 ? cardCode(i) : userId(i); }

// One store and its twelve card-reader workstations.
class Readers {
public:
    // cluster: the directory of the PostgreSQL cluster (pgcluster.sh) the
    // server store is made in; the role and its password file are taken from
    // there.
    Readers(bool server, std::string cluster) : server_(server), cluster_(std::move(cluster)) {
        base_ = fs::temp_directory_path() /
                ("pyx_cardlog_" + std::string(server ? "srv_" : "dbf_") + std::to_string(::getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "work");
        fs::create_directories(base_ / "bin");
    }
    ~Readers() {
        fs::remove_all(base_);
        if (!data_.empty() && !server_) fs::remove_all(data_);
    }

    // The store made by the set-up tool, the employees and the settings
    // text that switches the card reader on; false with the reason in why.
    bool make(std::string& why) {
        const std::string program = std::string(PYX_BINARY_DIR) + "/src/main/PYX32";
        if (!server_) {
            const fs::path dir = fs::temp_directory_path() / ("pyx_cardlog_files_" + std::to_string(::getpid()));
            fs::remove_all(dir);
            const std::string cmd = "PYX_SUPV_PASSWORD='" + std::string(kPassword) + "' '" + std::string(PYX_BINARY_DIR) +
                                    "/tools/pyxsetup' '" + dir.string() + "' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0) data_ = dir.string() + "/";
            exe_ = program;
            if (data_.empty()) why = "pyxsetup did not make the directory";
        } else {
            const std::string db = "pyxcardlog_" + std::to_string(::getpid());
            ::setenv("PGPASSFILE", (cluster_ + "/pgpass").c_str(), 0);
            ::setenv("PGUSER", "pyx", 0);
            std::string admin;
            std::getline(std::ifstream(cluster_ + "/location"), admin);
            location_ = freshDatabase(admin, cluster_, db, why);
            if (location_.empty()) return false;
            const std::string cmd = "PYX_SUPV_PASSWORD='" + std::string(kPassword) + "' " +
                                    PYX_BINARY_DIR + "/tools/pyxsetup --server " + location_ + " >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) {
                why = "pyxsetup --server failed";
                return false;
            }
            data_ = location_ + "/";
            exe_ = installBesideDriver(base_ / "bin", why);
            if (exe_.empty()) return false;
        }
        if (data_.empty()) return false;
        bool ok = false;
        within([&] {
            if (UD_USE(true) < 1) return;
            for (int i = 0; i < kStations; ++i) {
                if (!ADD_REC(1)) return;
                dbe::fieldPut("ID", xb::Value(userId(i)));
                dbe::fieldPut("G", xb::Value(cardCode(i)));
                dbe::fieldPut("B", xb::Value(userNr(i)));
                dbe::fieldPut("NAME", xb::Value("Leser " + std::to_string(i + 1)));
                dbe::fieldPut("E", xb::Value(true));
                DBCU();
            }
            if (IN_USE(true) < 1 || !ADD_REC(1)) return;
            dbe::fieldPut("IID", xb::Value("PYX.INI"));
            dbe::fieldPut("IInhalt", xb::Value("[TRM_INIT]\r\nCardLog := .T.\r\n"));
            DBCU();
            ok = true;
        });
        if (!ok) {
            why = "the employees or the settings text could not be written";
            return false;
        }
        for (int i = 0; i < kStations; ++i) {
            const fs::path m = station(i);
            fs::create_directories(m / "machine");
            fs::create_directories(m / "appdata");
            ::setenv("PYX_REGISTRY_MACHINE_DIR", (m / "machine").c_str(), 1);
            win::regSetValue(win::HKEY_LOCAL_MACHINE,
                             "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName",
                             "CARD-" + std::to_string(i + 1));
            if (server_) nameServerStore(location_);
        }
        ::unsetenv("PYX_REGISTRY_MACHINE_DIR");
        return true;
    }

    // Runs body with c_DatP on the store and, for the server, a session of
    // this thread.
    template <class F>
    void within(F body) const {
        withinStore(server_, location_, data_, [&] {
            records::registerPackFunctions();
            body();
        });
    }

    // An open booking of today for every employee, starting at that time.
    bool openBookings(const std::string& year, xb::Date day, const std::string& start) const {
        bool ok = true;
        within([&] {
            int area = 0;
            if (ZE_USE(true, {.cBase = year, .nArea = &area}) < 1) {
                ok = false;
                return;
            }
            for (int i = 0; i < kStations && ok; ++i) {
                ok = ADD_REC(1) && ZE_WRREC(true, {xb::Value(UCod(userNr(i))), xb::Value(day), xb::Value(start),
                                                   xb::Value("  "), xb::Value(4711.0)});
                DBCU();
            }
        });
        return ok;
    }

    // Takes the booking indexes away, as if nobody had built them yet.
    void dropBookingIndexes(const std::string& year) const { IFDEL(ZE_ILIST(year, data_, true)); }

    // Every booking of the year: user code -> "day start-end" in record order.
    std::map<std::string, std::vector<std::string>> bookings(const std::string& year) const {
        std::map<std::string, std::vector<std::string>> out;
        within([&] {
            int area = 0;
            if (ZE_USE(true, {.cBase = year, .lCreate = false, .nArea = &area}) < 1) return;
            dbe::ordSetFocus(0);
            for (dbe::DBGOTOP(); !dbe::Eof(); dbe::DBSKIP())
                out[ZBuUsrCodAn()].push_back(xb::dtos(ZBuDatumAn()) + " " + ZBuAnfZAn() + "-" + ZBuEndZAn());
        });
        return out;
    }

    struct Run {
        int status = -1;  // exit status, 128 + signal, -1 not ended in time
        std::string errors;
    };

    // The twelve programs, started at the same moment.
    std::vector<Run> startAll() const {
        std::vector<std::vector<std::string>> envs(kStations);
        for (int i = 0; i < kStations; ++i) {
            for (char** e = environ; *e; ++e) {
                const std::string v = *e;
                const std::string name = v.substr(0, v.find('='));
                if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
                    name == "PYX_REGISTRY_MACHINE_DIR" || name == "APPDATA" || name == "PYX_RESOURCES")
                    continue;
                envs[size_t(i)].push_back(v);
            }
            envs[size_t(i)].push_back("QT_QPA_PLATFORM=offscreen");
            envs[size_t(i)].push_back("PYX_REGISTRY_MACHINE_DIR=" + (station(i) / "machine").string());
            envs[size_t(i)].push_back("APPDATA=" + (station(i) / "appdata").string());
            envs[size_t(i)].push_back("PYX_RESOURCES=" + std::string(PYX_SOURCE_DIR) + "/resources");
        }
        const std::string cwd = server_ ? (base_ / "work").string() : data_;
        int gate[2];
        if (::pipe(gate) != 0) return {};
        std::vector<pid_t> pids;
        for (int i = 0; i < kStations; ++i) {
            std::vector<char*> envp;
            for (auto& v : envs[size_t(i)]) envp.push_back(v.data());
            envp.push_back(nullptr);
            const std::string err = (station(i) / "stderr.txt").string();
            std::string id = startParam(i);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(gate[1]);
                const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) {
                    ::dup2(fd, 1);
                    ::dup2(fd, 2);
                }
                if (::chdir(cwd.c_str()) != 0) ::_exit(120);
                char c;
                (void)!::read(gate[0], &c, 1);  // until every one is ready
                char name[] = "PYX32";
                char* argv[] = {name, id.data(), nullptr};
                ::execve(exe_.c_str(), argv, envp.data());
                ::_exit(121);
            }
            pids.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        std::vector<Run> runs(static_cast<size_t>(kStations));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        size_t left = pids.size();
        while (left > 0 && std::chrono::steady_clock::now() < until) {
            for (size_t i = 0; i < pids.size(); ++i) {
                if (pids[i] <= 0) continue;
                int st = 0;
                if (::waitpid(pids[i], &st, WNOHANG) != pids[i]) continue;
                runs[i].status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                pids[i] = -1;
                --left;
            }
            if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (size_t i = 0; i < pids.size(); ++i) {
            if (pids[i] > 0) {
                ::kill(pids[i], SIGKILL);
                ::waitpid(pids[i], nullptr, 0);
            }
            if (runs[i].status != 0) {
                std::ifstream in((station(int(i)) / "stderr.txt").string());
                std::stringstream ss;
                ss << in.rdbuf();
                runs[i].errors = ss.str();
            }
        }
        return runs;
    }

private:
    fs::path station(int i) const { return base_ / ("ws" + std::to_string(i + 1)); }

    bool server_;
    std::string cluster_;
    fs::path base_;
    std::string data_, location_, exe_;
};

// One round: an open booking of today for every employee, starting at
// start, the twelve log-offs at once, and what went wrong (each line names
// the reader and what it saw); empty when every run ended well and closed
// its employee's booking, once. seen: each employee's bookings after the
// rounds before, brought up to date. dayChanged: midnight came between, and
// the round says nothing.
inline std::vector<std::string> cardLogRound(const Readers& readers, const std::string& start, bool noIndexes,
                                             std::map<std::string, std::vector<std::string>>& seen,
                                             bool& dayChanged) {
    std::vector<std::string> problems;
    const xb::Date day = xb::today();
    const std::string year = std::to_string(xb::civil(day).year);
    dayChanged = false;
    if (!readers.openBookings(year, day, start)) return {"the open bookings could not be written"};
    if (noIndexes) readers.dropBookingIndexes(year);
    const std::vector<Readers::Run> runs = readers.startAll();
    if (runs.size() != size_t(kStations)) return {"the readers could not be started"};
    if (xb::today() != day) {
        dayChanged = true;
        return {};
    }
    for (int i = 0; i < kStations; ++i)
        if (runs[size_t(i)].status != records::kExitOk)
            problems.push_back("reader " + std::to_string(i + 1) + ": status " +
                               std::to_string(runs[size_t(i)].status) + "\n" + runs[size_t(i)].errors);
    // Each employee: the bookings before unchanged, the new one closed.
    const auto now = readers.bookings(year);
    for (int i = 0; i < kStations; ++i) {
        const std::string who = "reader " + std::to_string(i + 1);
        const auto it = now.find(UCod(userNr(i)));
        if (it == now.end()) {
            problems.push_back(who + ": no booking");
            continue;
        }
        const std::vector<std::string>& rows = it->second;
        std::vector<std::string>& before = seen[UCod(userNr(i))];
        if (rows.size() != before.size() + 1) {
            problems.push_back(who + ": " + std::to_string(rows.size()) + " bookings, " +
                               std::to_string(before.size() + 1) + " expected");
        } else {
            for (size_t k = 0; k < before.size(); ++k)
                if (rows[k] != before[k]) problems.push_back(who + ": closed twice: " + rows[k]);
            const std::string& last = rows.back();
            if (last.substr(last.size() - 5) == "  :  ") problems.push_back(who + " left open: " + last);
        }
        before = rows;
    }
    return problems;
}


}  // namespace pyx::cardlog
