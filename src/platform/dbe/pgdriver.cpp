/*
 * Lets table paths lead to a PostgreSQL database instead of files. Each thread keeps a list of its
 * servers; the free functions ask which one owns a path and otherwise work on the local file or
 * report that no server is there. A server turns a path into a table name, runs its statements on
 * one session connection and keeps tables and orders listed in catalogue tables. Triggers send a
 * notice for each changing statement, and a watching thread flags incoming data so that the
 * session thread can cheaply bump its change counts. Extra connections fetch blocks ahead, with a
 * version that decides whether they may still be used.
 */
#include "platform/dbe/pgdriver.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <unordered_map>

#include "platform/dbe/files.h"
#include "platform/dbe/os.h"
#include "platform/dbe/pgdriver_common.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pyx::dbe {

namespace {
// One list per thread: a server added on one thread is not found from another. The list shares
// ownership, so an entry stays alive while it is listed.
thread_local std::vector<std::shared_ptr<RemoteServer>> tServers;
}

void addThreadServer(std::shared_ptr<RemoteServer> s) { tServers.push_back(std::move(s)); }

void removeThreadServer(const RemoteServer* s) {
    tServers.erase(std::remove_if(tServers.begin(), tServers.end(), [&](const auto& p) { return p.get() == s; }),
                   tServers.end());
}

std::shared_ptr<RemoteServer> threadServerFor(const std::string& path) {
    // Searched from the back, so of two servers that own the path the one added last wins.
    for (auto it = tServers.rbegin(); it != tServers.rend(); ++it)
        if ((*it)->owns(path)) return *it;
    return nullptr;
}

bool onServer(const std::string& path) { return bool(threadServerFor(path)); }

bool tableFileExists(const std::string& path) {
    auto s = threadServerFor(path);
    if (!s) {
        struct stat st {};
        return ::stat(resolveFile(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    // The last four characters decide, and a path of four characters or fewer counts as having no
    // extension. On a server an .NTX is looked up among the orders and a .DBT is never there.
    const std::string ext = os::upper(path.size() > 4 ? path.substr(path.size() - 4) : std::string());
    if (ext == ".NTX") return s->orderExists(path);
    if (ext == ".DBT") return false;
    return s->exists(path);
}

void eraseTableFile(const std::string& path) {
    auto s = threadServerFor(path);
    if (!s) {
        ::unlink(resolveFile(path).c_str());
        return;
    }
    // Errors are dropped, as the result of unlink is above: a caller that must know has to ask
    // tableFileExists() afterwards.
    try {
        s->erase(path);
    } catch (const xb::XbError&) {
    }
}

bool renameServerTable(const std::string& from, const std::string& to, bool replace) {
    auto s = threadServerFor(from);
    if (!s) {
        // Callers tell the reason from errno, as with a file rename. Only from picks the server;
        // to is taken as a path on the same one.
        errno = ENOTSUP;
        return false;
    }
    return s->rename(from, to, replace);
}

namespace {
// Null both when no server owns the path and when the owner is another kind of RemoteServer.
std::shared_ptr<pg::Server> pgServerFor(const std::string& path) {
    return std::dynamic_pointer_cast<pg::Server>(threadServerFor(path));
}
// Name locks and notes under a class of advisory locks of their own.
constexpr const char* kNameLockClass = "1348950017";
}  // namespace

bool listServerTables(const std::string& dir, std::vector<std::string>& files) {
    std::string d = dir;
    for (char& c : d)
        if (c == '\\') c = '/';
    if (!d.empty() && d.back() != '/') d += '/';
    // A made-up file name is added because owns() wants something after the prefix; the directory
    // alone would not match.
    auto s = pgServerFor(d + "X.DBF");
    if (!s) return false;
    files.clear();
    try {
        // Tables of a subdirectory are named "dir_base"; the names of the
        // directory itself have no such prefix.
        const std::string probe = s->tableName(d + "X.DBF", "DIRECTORY");
        // The made-up name ends in one letter, which is cut off: a subdirectory SUB gives "sub_x"
        // and so the prefix "sub_", while the data directory gives "x" and an empty prefix.
        const std::string prefix = probe.substr(0, probe.size() - 1);
        s->clearError();
        s->ensureCatalogue();
        auto r = s->run("SELECT name FROM pyx_tables ORDER BY 1", std::vector<std::string>{}, "DIRECTORY");
        for (int i = 0; i < r.rows(); ++i) {
            const std::string name = r.text(i, 0);
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string rest = name.substr(prefix.size());
            if (rest.find('_') != std::string::npos) continue;  // deeper down, or a private staging name
            files.push_back(os::upper(rest) + ".DBF");
        }
    } catch (const xb::XbError&) {
        // A failed query still returns true, with an empty list: false is kept for a directory
        // that is on no PostgreSQL server.
        files.clear();
    }
    return true;
}

bool lockServerName(const std::string& path) {
    auto s = pgServerFor(path);
    if (!s) return false;
    try {
        s->clearError();
        // Waits until the lock is free. It belongs to the session, not to a transaction, so it
        // lasts until unlockServerName() or the end of the connection, and each lock taken needs
        // an unlock of its own.
        s->run(std::string("SELECT pg_advisory_lock(") + kNameLockClass + ", hashtext($1))",
               {s->tableName(path, "LOCK")}, "LOCK");
        return true;
    } catch (const xb::XbError&) {
        return false;
    }
}

void unlockServerName(const std::string& path) {
    auto s = pgServerFor(path);
    if (!s) return;
    try {
        // Works only on the connection that took the lock, so it has to be called on a thread
        // whose list holds that same server.
        s->run(std::string("SELECT pg_advisory_unlock(") + kNameLockClass + ", hashtext($1))",
               {s->tableName(path, "LOCK")}, "LOCK");
    } catch (const xb::XbError&) {
    }
}

std::string serverNameNote(const std::string& path) {
    auto s = pgServerFor(path);
    if (!s) return {};
    try {
        s->exec("CREATE TABLE IF NOT EXISTS pyx_notes (name text PRIMARY KEY, note text NOT NULL)");
        auto r = s->run("SELECT note FROM pyx_notes WHERE name = $1", {s->tableName(path, "LOCK")}, "LOCK");
        // An empty result can mean no note, no server or an error; the caller cannot tell them
        // apart.
        return r.rows() > 0 ? r.text(0, 0) : std::string();
    } catch (const xb::XbError&) {
        return {};
    }
}

void setServerNameNote(const std::string& path, const std::string& text) {
    auto s = pgServerFor(path);
    if (!s) return;
    try {
        s->exec("CREATE TABLE IF NOT EXISTS pyx_notes (name text PRIMARY KEY, note text NOT NULL)");
        const std::string name = s->tableName(path, "LOCK");
        // An empty text removes the row, which reads back the same as a note never set.
        if (text.empty())
            s->run("DELETE FROM pyx_notes WHERE name = $1", {name}, "LOCK");
        else
            s->run("INSERT INTO pyx_notes VALUES ($1, $2) ON CONFLICT (name) DO UPDATE SET note = excluded.note",
                   {name, text}, "LOCK");
    } catch (const xb::XbError&) {
    }
}

}  // namespace pyx::dbe

namespace pyx::dbe::pg {

using namespace pgdetail;

// ---- Location ----------------------------------------------------------------

bool parseLocation(const std::string& textIn, Location& out, std::string& err) {
    std::string text = textIn;
    for (char& c : text)
        if (c == '\\') c = '/';
    while (!text.empty() && (text.back() == '/' || text.back() == ' ')) text.pop_back();
    // Cleared first, so nothing of an earlier call is left in out. After a failure it may be
    // partly filled.
    out = Location{};
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash + 1 >= text.size()) {
        err = "no database named in the location";
        return false;
    }
    out.database = text.substr(slash + 1);
    std::string where = text.substr(0, slash);
    // A leading "/" means a socket directory: "/run/pg/sales" gives host "/run/pg" and database
    // "sales". Otherwise "db1:5432/sales" gives host "db1", port "5432" and database "sales".
    // Backslashes have been turned by now, so both spellings work.
    if (!text.empty() && text[0] == '/') {
        out.socket = true;
        out.host = where.empty() ? "/" : where;
    } else {
        const size_t colon = where.find(':');
        if (colon == std::string::npos || colon == 0) {
            err = "the location is neither host:port/database nor a socket directory";
            return false;
        }
        out.host = where.substr(0, colon);
        out.port = where.substr(colon + 1);
        if (out.port.empty() || out.port.find_first_not_of("0123456789") != std::string::npos) {
            err = "the port is not a number";
            return false;
        }
    }
    // A name that identifier() refuses is still taken unless it holds a quote or a blank.
    if (!identifier(out.database) && out.database.find_first_of("'\" ") != std::string::npos) {
        err = "the database name is not valid";
        return false;
    }
    return true;
}

// ---- Results -------------------------------------------------------------------

int Server::Result::rows() const { return res ? PQntuples(static_cast<PGresult*>(res.get())) : 0; }
bool Server::Result::null(int r, int c) const { return PQgetisnull(static_cast<PGresult*>(res.get()), r, c); }
std::string Server::Result::text(int r, int c) const {
    auto* p = static_cast<PGresult*>(res.get());
    // The length comes from the result, so a value with zero bytes in it is not cut short.
    return std::string(PQgetvalue(p, r, c), size_t(PQgetlength(p, r, c)));
}
std::string Server::Result::bytes(int r, int c) const {
    auto* p = static_cast<PGresult*>(res.get());
    const char* v = PQgetvalue(p, r, c);
    int n = PQgetlength(p, r, c);
    std::string out;
    // The server sends bytea as text in the form \x and two hex digits a byte: "\x4142" has length
    // 6 and gives the 2 bytes "AB". A value in another form gives an empty string.
    if (n >= 2 && v[0] == '\\' && v[1] == 'x') {
        out.resize(size_t(n - 2) / 2);
        for (size_t i = 0; i < out.size(); ++i) out[i] = char(hexval(v[2 + 2 * i]) * 16 + hexval(v[3 + 2 * i]));
    }
    return out;
}

// Points into the result and is good only while a copy of this Result is alive.
const char* Server::Result::value(int r, int c) const { return PQgetvalue(static_cast<PGresult*>(res.get()), r, c); }
int Server::Result::length(int r, int c) const { return PQgetlength(static_cast<PGresult*>(res.get()), r, c); }

// ---- Server --------------------------------------------------------------------

std::shared_ptr<Server> Server::connect(const std::string& location, const Credentials& cred, std::string& err) {
    Location loc;
    if (!parseLocation(location, loc, err)) return nullptr;
    std::vector<const char*> keys, vals;
    auto add = [&](const char* k, const std::string& v) {
        // An empty value is left out, so libpq falls back on its own defaults, such as the
        // environment.
        if (v.empty()) return;
        keys.push_back(k);
        vals.push_back(v.c_str());
    };
    add("host", loc.host);
    add("port", loc.port);
    add("dbname", loc.database);
    add("user", cred.user);
    add("password", cred.password);
    add("application_name", std::string("PYX32"));
    add("connect_timeout", std::string("10"));
    keys.push_back(nullptr);
    vals.push_back(nullptr);
    // The 0 keeps libpq from reading the database name as a whole connection string.
    PGconn* c = PQconnectdbParams(keys.data(), vals.data(), 0);
    if (!c || PQstatus(c) != CONNECTION_OK) {
        err = c ? PQerrorMessage(c) : "out of memory";
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        if (c) PQfinish(c);
        return nullptr;
    }
    auto s = std::shared_ptr<Server>(new Server());
    s->conn_ = c;
    s->location_ = location;
    std::string p = location;
    for (char& ch : p)
        if (ch == '\\') ch = '/';
    while (!p.empty() && p.back() == '/') p.pop_back();
    // Lower case with a closing "/", the form owns() compares with: "DB1:5432\Sales" becomes
    // "db1:5432/sales/".
    s->prefix_ = lower(p) + "/";
    // Level warning silences the notices that the many IF EXISTS and IF NOT EXISTS statements
    // would cause. LISTEN subscribes this session to the notices of the table triggers.
    PGresult* r = PQexec(c, "SET client_min_messages = warning; LISTEN pyx_changed");
    PQclear(r);
    s->wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (s->wakeFd_ >= 0) {
        // The thread gets a plain pointer: a shared one would keep the server alive for as long as
        // the thread runs, and the destructor that ends the thread would never be called.
        Server* raw = s.get();
        s->watcherOwner_ = ::getpid();
        s->watcher_ = std::thread([raw] { raw->watch(); });
    } else {
        s->readable_ = true;  // no watch: every look reads the socket
    }
    return s;
}

Server::~Server() { disconnect(); }

// Tells the state libpq last knew and asks nothing of the server, so a connection that has just
// died may still count as good.
bool Server::connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

// The watching thread is ended before its descriptors are closed, as it polls both of them. A
// second call finds nothing left to do, so the destructor may follow an explicit disconnect.
void Server::disconnect() {
    for (auto& a : ahead_) PQfinish(a.conn);
    ahead_.clear();
    if (watcher_.joinable()) {
        if (watcherOwner_ == ::getpid()) {
            stopWatch_ = true;
            const uint64_t one = 1;
            (void)!::write(wakeFd_, &one, sizeof one);
            readable_.store(false);
            readable_.notify_all();
            watcher_.join();
        } else {
            // A child process has the object but not the thread.
            new std::thread(std::move(watcher_));
        }
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

bool Server::owns(const std::string& path) const {
    if (!conn_) return false;
    std::string p = lower(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    // The prefix ends in "/", so a database "sales" does not claim the paths of "sales2". The bare
    // directory is not owned either: something must follow it.
    return p.size() > prefix_.size() && p.compare(0, prefix_.size(), prefix_) == 0;
}

void Server::fail(int code, const std::string& text, int genCode, int osCode, const std::string& file,
                  const char* op) {
    // Code and text are kept before the error is raised, so they can still be asked for after the
    // exception was caught.
    lastError_ = code;
    lastText_ = text;
    os::failCode(genCode, osCode, text, file, op);
}

Server::Result Server::run(const std::string& sql, const std::vector<const char*>& vals,
                           const std::vector<int>& lens, const std::vector<int>& fmts, const char* op,
                           int resultFormat) {
    // vals, lens and fmts run side by side, one entry for each parameter. A failed statement
    // raises, so a returned Result holds a good reply.
    if (!conn_) fail(kErrServer, "not connected to the database server", xb::EG_OPEN, OS_NETLOST, location_, op);
    PGresult* r = nullptr;
    // Statements with parameters are prepared once per connection: their
    // planning would otherwise cost more than the block they read.
    if (!vals.empty() && (prepared_.count(sql) || prepared_.size() < kMaxPrepared)) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto it = prepared_.find(sql);
            if (it == prepared_.end()) {
                const std::string name = "pyx" + std::to_string(++preparedSerial_);
                PGresult* p = PQprepare(conn_, name.c_str(), sql.c_str(), int(vals.size()), nullptr);
                const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
                PQclear(p);
                // r is still null here, so the statement goes on to PQexecParams below, whose
                // reply decides.
                if (!ok) break;
                it = prepared_.emplace(sql, name).first;
            }
            r = PQexecPrepared(conn_, it->second.c_str(), int(vals.size()), vals.data(), lens.data(), fmts.data(),
                               resultFormat);
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            // A table made anew under the same name: the plan is made again.
            if (attempt == 0 && state && std::string(state) == "0A000" && PQtransactionStatus(conn_) == PQTRANS_IDLE) {
                PQclear(r);
                r = nullptr;
                prepared_.erase(it);
                continue;
            }
            break;
        }
    }
    if (!r)
        r = PQexecParams(conn_, sql.c_str(), int(vals.size()), nullptr, vals.data(), lens.data(), fmts.data(),
                         resultFormat);
    // Notices that came with the reply are taken now: the watching thread
    // may not have seen them come.
    drainNotices();
    ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string msg = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
        PQclear(r);
        // Read before the handler runs, as the handler may change the state of the connection. The
        // error is raised after it in either case.
        const bool gone = PQstatus(conn_) == CONNECTION_BAD;
        if (gone && lost_) {
            lastError_ = kErrServer;
            lastText_ = msg;
            // Once: what the handler does may meet the dead connection again.
            const std::function<void()> lost = std::move(lost_);
            lost_ = nullptr;
            lost();
        }
        fail(kErrServer, msg, xb::EG_WRITE, gone ? int(OS_NETLOST) : 0, location_, op);
    }
    Result res;
    // Copies of a Result share the reply, and the last one to go frees it.
    res.res = std::shared_ptr<void>(r, [](void* p) { PQclear(static_cast<PGresult*>(p)); });
    return res;
}

Server::Result Server::run(const std::string& sql, const std::vector<std::string>& texts, const char* op,
                           int resultFormat) {
    const TextParams p(texts);
    return run(sql, p.vals, p.lens, p.fmts, op, resultFormat);
}

void Server::exec(const std::string& sql) { run(sql, std::vector<std::string>{}, "EXEC"); }

bool Server::transaction(const std::function<bool()>& body) {
    // Inside a transaction already: the body is part of it, and its caller
    // commits or rolls back.
    if (conn_ && PQtransactionStatus(conn_) == PQTRANS_INTRANS) return body();
    exec("BEGIN");
    try {
        // False from the body means undo without an error: the work is rolled back and the caller
        // gets false.
        if (!body()) {
            exec("ROLLBACK");
            return false;
        }
        exec("COMMIT");
        return true;
    } catch (...) {
        // Straight to the connection, so the body's error is the one kept.
        PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
}

Server::Ahead* Server::aheadSlot(uint64_t scan) {
    // A free connection comes first, then a new one up to kAheadReads, then one busy for another
    // scan, whose read is thrown away. Null means that every connection is busy for this very
    // scan.
    for (auto& a : ahead_)
        if (!a.busy) return &a;
    if (!aheadFailed_ && ahead_.size() < size_t(kAheadReads)) {
        // The same parameters as the session's own connection.
        PQconninfoOption* o = PQconninfo(conn_);
        std::vector<const char*> keys, vals;
        for (PQconninfoOption* p = o; p && p->keyword; ++p)
            if (p->val && *p->val) {
                keys.push_back(p->keyword);
                vals.push_back(p->val);
            }
        keys.push_back(nullptr);
        vals.push_back(nullptr);
        PGconn* c = PQconnectdbParams(keys.data(), vals.data(), 0);
        if (o) PQconninfoFree(o);
        if (c && PQstatus(c) == CONNECTION_OK) {
            ahead_.push_back(Ahead{});
            ahead_.back().conn = c;
            return &ahead_.back();
        }
        if (c) PQfinish(c);
        // After one refusal no more connections are tried, so a server at its limit is not asked
        // again for each block.
        aheadFailed_ = true;
    }
    // A read of another scan nobody will take now.
    for (auto& a : ahead_)
        if (a.scan != scan) {
            settle(a);
            return &a;
        }
    return nullptr;
}

// libpq takes no new query until PQgetResult has returned null, so the reply is read to its end
// and dropped. This may wait for the server to finish the query.
void Server::settle(Ahead& a) {
    if (!a.busy) return;
    a.busy = false;
    while (PGresult* r = PQgetResult(a.conn)) PQclear(r);
}

void Server::sendAhead(uint64_t scan, uint64_t block, const std::string& sql, const std::vector<std::string>& texts,
                       uint64_t version) {
    // Rows this connection wrote and did not commit the others cannot see.
    if (!conn_ || PQtransactionStatus(conn_) != PQTRANS_IDLE) return;
    Ahead* a = aheadSlot(scan);
    if (!a) return;
    auto it = a->prepared.find(sql);
    if (it == a->prepared.end()) {
        if (a->prepared.size() >= kMaxPrepared) return;
        // Names count up within one connection: with 2 plans held the next is "pyxa3". Plans are
        // only dropped together, by takeAhead(), so a number in use is not given out twice.
        const std::string name = "pyxa" + std::to_string(a->prepared.size() + 1);
        PGresult* p = PQprepare(a->conn, name.c_str(), sql.c_str(), int(texts.size()), nullptr);
        const bool ok = PQresultStatus(p) == PGRES_COMMAND_OK;
        PQclear(p);
        if (!ok) return;
        it = a->prepared.emplace(sql, name).first;
    }
    const TextParams p(texts);
    if (!PQsendQueryPrepared(a->conn, it->second.c_str(), int(p.vals.size()), p.vals.data(), p.lens.data(),
                             p.fmts.data(), 1))
        return;
    a->busy = true;
    a->scan = scan;
    a->block = block;
    // Kept as given, to be compared when the block is taken; a different version by then makes the
    // rows useless.
    a->version = version;
}

// Tells that the block was asked for and not yet taken, not that its reply has come.
bool Server::aheadPending(uint64_t scan, uint64_t block) const {
    for (const auto& a : ahead_)
        if (a.busy && a.scan == scan && a.block == block) return true;
    return false;
}

// False means that the caller must read the block itself, and out is left untouched. The rows come
// in binary format, as sendAhead() asked for them.
bool Server::takeAhead(uint64_t scan, uint64_t block, uint64_t version, Result& out) {
    for (auto& a : ahead_) {
        if (!a.busy || a.scan != scan || a.block != block) continue;
        // The table's version moved after the read was sent, so its rows may be out of date and
        // are dropped.
        if (a.version != version) {
            settle(a);
            return false;
        }
        a.busy = false;
        // Waits if the reply is still on its way. The rest is read up to null so that the
        // connection can take the next query.
        PGresult* r = PQgetResult(a.conn);
        for (PGresult* more; (more = PQgetResult(a.conn));) PQclear(more);
        if (!r || PQresultStatus(r) != PGRES_TUPLES_OK) {
            // Asked again on the session's connection, which reports any
            // error; the statements are prepared anew (a table made again).
            if (r) PQclear(r);
            PQclear(PQexec(a.conn, "DEALLOCATE ALL"));
            a.prepared.clear();
            return false;
        }
        out.res = std::shared_ptr<void>(r, [](void* p) { PQclear(static_cast<PGresult*>(p)); });
        return true;
    }
    return false;
}

void Server::tidy(const std::string& table) {
    // VACUUM marks the pages all visible (index-only scans) and drops the row
    // versions a key column's filling left; it cannot run in a transaction.
    const bool idle = conn_ && PQtransactionStatus(conn_) == PQTRANS_IDLE;
    exec((idle ? "VACUUM (ANALYZE) " : "ANALYZE ") + quoted(table));
}

void Server::drainNotices() {
    while (PGnotify* n = PQnotifies(conn_)) {
        // The trigger sends the table's name as the text of the notice, so the counts are kept by
        // table. A listening session gets its own notices too, so its own writes are counted as
        // well.
        ++changes_[n->extra ? std::string(n->extra) : std::string()];
        ++allChanges_;
        PQfreemem(n);
    }
}

void Server::poll() {
    if (!conn_) return;
    // The socket is read when the watching thread saw it readable: a notice
    // is taken at the first look after it came, and a look without one
    // costs no system call. Every 1,024th look reads it anyway, should the
    // thread be slow to wake. The flag is cleared before the read, so data
    // that comes during the read raises it again.
    if (!readable_.load(std::memory_order_acquire) && ++quietLooks_ < 1024) return;
    quietLooks_ = 0;
    readable_.store(false, std::memory_order_release);
    // Lets the watching thread go back to poll(). If it gets there before the read below, it sees
    // the same data and raises the flag once more, which costs one extra look.
    readable_.notify_one();
    // PQnotifies only looks at input already taken in, so the socket has to be read first. This
    // does not wait when nothing is there.
    PQconsumeInput(conn_);
    drainNotices();
}

void Server::watch() {
    // The only libpq call of this thread. A PGconn must not be used by two threads at once, so
    // from here on the thread handles just the descriptor and leaves reading to poll() on the
    // session's thread.
    const int fd = PQsocket(conn_);
    while (!stopWatch_.load()) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents || stopWatch_.load()) return;
        if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // A dead socket raises the flag a last time, so the session reads it and meets the
            // error itself; the thread has nothing more to watch.
            readable_.store(true);
            return;
        }
        // Until the session has read what came.
        readable_.store(true, std::memory_order_release);
        // Sleeps while the flag is true. Without this the unread bytes would make poll() return at
        // once, again and again.
        readable_.wait(true);
    }
}

uint64_t Server::changes(const std::string& table) {
    poll();
    // A number to compare with an earlier one, not a tally of changes. The name must be in the
    // form tableName() gives; one not seen before starts at 0.
    return changes_[table];
}

// Counts a change of this session at once, without waiting for its notice. The notice may raise
// the count again later, which is harmless for a test of whether it moved.
void Server::changed(const std::string& table) { ++changes_[table]; }

std::string Server::tableName(const std::string& path, const char* op) {
    // A file in a subdirectory of the data directory: "dir_base".
    std::string rel = path;
    for (char& c : rel)
        if (c == '\\') c = '/';
    // Only the length of the prefix is used, so the path should be one that owns() accepts. With
    // the prefix "db1:5432/sales/" the path "db1:5432/sales/SUB/CUST.DBF" leaves "SUB/CUST.DBF"
    // and in the end gives "sub_cust".
    rel = rel.size() > prefix_.size() ? rel.substr(prefix_.size()) : os::baseName(path);
    const size_t dot = rel.rfind('.');
    // A dot is taken for the start of an extension only when no "/" follows it, so a dot in a
    // directory name stays and is judged by identifier() below.
    if (dot != std::string::npos && rel.find('/', dot) == std::string::npos) rel.erase(dot);
    std::string name;
    size_t a = 0;
    // The <= lets an empty last part through to the check as well, so a path ending in "/" is not
    // quietly shortened.
    while (a <= rel.size()) {
        size_t b = rel.find('/', a);
        if (b == std::string::npos) b = rel.size();
        std::string part = rel.substr(a, b - a);
        for (char& c : part)
            if (c == '~') c = '_';
        if (!identifier(part)) fail(kErrServer, "not a valid table name: " + rel, xb::EG_ARG, 0, path, op);
        name += (name.empty() ? "" : "_") + part;
        a = b + 1;
    }
    return lower(name);
}

void Server::ensureCatalogue() {
    if (catalogue_) return;
    // Both functions give null for a missing name where a direct use would raise an error. This
    // spares the usual case, a catalogue already there, the lock and the transaction.
    auto have = run("SELECT to_regclass('pyx_orders') IS NOT NULL AND to_regproc('pyx_changed') IS NOT NULL",
                    std::vector<std::string>{}, "DBUSEAREA");
    if (have.text(0, 0) == "t") {
        catalogue_ = true;
        return;
    }
    // Several workstations may meet an empty database at once.
    transaction([&] {
        // Held until the transaction ends. Whoever waited here then finds everything in place, and
        // the IF NOT EXISTS statements do nothing.
        exec("SELECT pg_advisory_xact_lock(1348950016, 0)");
        createCatalogue();
        return true;
    });
    catalogue_ = true;
}

void Server::createCatalogue() {
    exec("CREATE TABLE IF NOT EXISTS pyx_tables (name text PRIMARY KEY, structure text NOT NULL, "
         "updated date NOT NULL DEFAULT current_date)");
    exec("CREATE TABLE IF NOT EXISTS pyx_orders (bag text PRIMARY KEY, tbl text NOT NULL, tag text NOT NULL, "
         "keyexpr text NOT NULL, forexpr text NOT NULL, keysize int NOT NULL, keydec int NOT NULL, "
         "descending boolean NOT NULL, uniq boolean NOT NULL)");
    // The server delivers notices only at commit, so others hear of a change once they can see it,
    // and a rolled back change sends none. The NULL is ignored for a trigger that runs after the
    // statement.
    exec("CREATE OR REPLACE FUNCTION pyx_changed() RETURNS trigger LANGUAGE plpgsql AS "
         "$$BEGIN PERFORM pg_notify('pyx_changed', TG_TABLE_NAME); RETURN NULL; END$$");
}

std::vector<std::string> Server::tables() {
    clearError();
    // Asks the server's own list, not pyx_tables, so the catalogue tables and tables made by other
    // programs are listed too.
    Result r = run("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                   "WHERE c.relkind = 'r' AND n.nspname = current_schema() ORDER BY 1",
                   std::vector<std::string>{}, "TABLES");
    std::vector<std::string> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(r.text(i, 0));
    return out;
}

bool Server::orderExists(const std::string& path) {
    clearError();
    ensureCatalogue();
    // An order is known by its upper-case base name alone, the primary key of pyx_orders; the
    // directory plays no part.
    std::string b = os::upper(os::baseName(path));
    if (!identifier(b)) return false;
    return run("SELECT 1 FROM pyx_orders WHERE bag = $1", {b}, "FILE").rows() > 0;
}

void Server::erase(const std::string& path) {
    clearError();
    ensureCatalogue();
    std::string ext = os::upper(path.size() > 4 ? path.substr(path.size() - 4) : std::string());
    if (ext == ".NTX") {
        std::string b = os::upper(os::baseName(path));
        if (!identifier(b)) return;
        // RETURNING tells which table the order belonged to, so that its key column can go too:
        // CUST1.NTX is the row "CUST1" and the column "k_cust1". An unknown order returns no row,
        // and nothing more happens.
        auto r = run("DELETE FROM pyx_orders WHERE bag = $1 RETURNING tbl", {b}, "FERASE");
        for (int i = 0; i < r.rows(); ++i)
            exec("ALTER TABLE IF EXISTS " + quoted(r.text(i, 0)) + " DROP COLUMN IF EXISTS " + quoted("k_" + lower(b)));
        return;
    }
    if (ext == ".DBT") return;  // memo texts live in the rows
    const std::string t = tableName(path, "FERASE");
    // In one transaction, so that no table is left without its catalogue row, nor a row without
    // its table.
    transaction([&] {
        run("DELETE FROM pyx_orders WHERE tbl = $1", {t}, "FERASE");
        run("DELETE FROM pyx_tables WHERE name = $1", {t}, "FERASE");
        exec("DROP TABLE IF EXISTS " + quoted(t) + " CASCADE");
        exec("DROP SEQUENCE IF EXISTS " + quoted(t + "_recno"));
        return true;
    });
    changed(t);
}

// Returns false only when the new name is taken and replace is not set; other failures raise.
bool Server::rename(const std::string& from, const std::string& to, bool replace) {
    clearError();
    ensureCatalogue();
    const std::string a = tableName(from, "FRENAME"), b = tableName(to, "FRENAME");
    const bool done = transaction([&] {
        // Serialised with other creators of the same name.
        run("SELECT pg_advisory_xact_lock(1348950016, hashtext($1))", {b}, "FRENAME");
        if (run("SELECT 1 FROM pyx_tables WHERE name = $1", {b}, "FRENAME").rows() > 0) {
            if (!replace) return false;
            run("DELETE FROM pyx_orders WHERE tbl = $1", {b}, "FRENAME");
            run("DELETE FROM pyx_tables WHERE name = $1", {b}, "FRENAME");
            exec("DROP TABLE IF EXISTS " + quoted(b) + " CASCADE");
        }
        // Done even when no table had the new name, as a sequence left over under it would make
        // the rename below fail.
        exec("DROP SEQUENCE IF EXISTS " + quoted(b + "_recno"));
        // The trigger and the key columns go with the table, and TG_TABLE_NAME then gives the new
        // name, so only the sequence and the catalogue rows are changed separately.
        exec("ALTER TABLE " + quoted(a) + " RENAME TO " + quoted(b));
        exec("ALTER SEQUENCE " + quoted(a + "_recno") + " RENAME TO " + quoted(b + "_recno"));
        run("UPDATE pyx_tables SET name = $2 WHERE name = $1", {a, b}, "FRENAME");
        run("UPDATE pyx_orders SET tbl = $2 WHERE tbl = $1", {a, b}, "FRENAME");
        return true;
    });
    if (!done) {
        // Set after the transaction is over, since the calls of the rollback could overwrite
        // errno.
        errno = EEXIST;
        return false;
    }
    // Both names now stand for something else, so both counts move.
    changed(a);
    changed(b);
    return true;
}

bool Server::exists(const std::string& path) {
    clearError();
    ensureCatalogue();
    // The catalogue decides: a table in the database without a row in pyx_tables does not count.
    Result r = run("SELECT 1 FROM pyx_tables WHERE name = $1", {tableName(path, "FILE")}, "FILE");
    return r.rows() > 0;
}

void Server::create(const std::string& path, const Structure& s) {
    clearError();
    std::vector<DbfField> fields = DbfFile::layout(s);
    ensureCatalogue();
    const std::string t = tableName(path, "DBCREATE");
    std::string cols = "recno bigint PRIMARY KEY, deleted boolean NOT NULL DEFAULT false";
    for (const auto& f : fields) {
        // Checked before anything is dropped, so a bad field name leaves the old table as it was.
        if (!identifier(f.name)) fail(kErrServer, "not a valid field name: " + f.name, xb::EG_ARG, 0, path, "DBCREATE");
        // Types other than N, F, D and L are stored as bytea, so the server keeps their bytes
        // without converting any character set.
        const char* type = f.type == 'N' || f.type == 'F' ? "numeric" : f.type == 'D' ? "date" : f.type == 'L' ? "boolean" : "bytea";
        cols += ", " + quoted(f.name) + " " + type;
    }
    // A new table replaces the old one with its orders, as a new file does.
    transaction([&] {
        Result old = run("SELECT bag FROM pyx_orders WHERE tbl = $1", {t}, "DBCREATE");
        exec("DROP TABLE IF EXISTS " + quoted(t) + " CASCADE");
        exec("DROP SEQUENCE IF EXISTS " + quoted(t + "_recno"));
        run("DELETE FROM pyx_orders WHERE tbl = $1", {t}, "DBCREATE");
        exec("CREATE TABLE " + quoted(t) + " (" + cols + ")");
        // Being owned by the column, the sequence goes when the table is dropped.
        exec("CREATE SEQUENCE " + quoted(t + "_recno") + " OWNED BY " + quoted(t) + ".recno");
        // Fires once for a statement, however many rows it touches, so a large update does not
        // send a notice for each row.
        exec("CREATE TRIGGER pyx_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + quoted(t) +
             " FOR EACH STATEMENT EXECUTE FUNCTION pyx_changed()");
        // The old table's row was not deleted above, so creating a table again overwrites its
        // structure and date here.
        run("INSERT INTO pyx_tables (name, structure) VALUES ($1, $2) ON CONFLICT (name) DO UPDATE "
            "SET structure = EXCLUDED.structure, updated = current_date",
            {t, encodeStructure(s)}, "DBCREATE");
        return true;
    });
    // Reached only after the commit; when the transaction raises, the count stays as it was.
    changed(t);
}

}  // namespace pyx::dbe::pg
