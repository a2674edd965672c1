#pragma once
// The table driver on a PostgreSQL server (client side, through libpq).
//
// Each table is a table named after the file's base name (lower case):
// recno (from a sequence, in append order), deleted, and one column per
// field: C and M as bytea (code page 850 bytes kept as they are), N as
// numeric, D as date, L as boolean. Each order is a bytea column holding
// the NTX key bytes the client computes, under a B-tree on (key, recno),
// descending where the order is; pyx_tables and pyx_orders describe them.
// Record, file and open locks are advisory locks of the connection, so
// they end with it. Every change notifies the other connections, which
// drop the rows and key blocks they read ahead.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/xbase/value.h"

#include "platform/dbe/driver.h"

struct pg_conn;

namespace pyx::dbe::pg {

// Where the server is: "host:port/database" (TCP) or "/socket/dir/database"
// (the Unix socket in that directory).
struct Location {
    std::string host;  // host name or socket directory
    std::string port;
    std::string database;
    bool socket = false;
};
// false with a reason in err when the text is of neither form.
bool parseLocation(const std::string& text, Location& out, std::string& err);

// Error numbers the session reports (the callers test them).
inline constexpr int kErrNoTable = 5004;
inline constexpr int kErrNoIndex = 7041;
inline constexpr int kErrServer = 5381;

struct Credentials {
    std::string user;      // "" the login name
    std::string password;  // "" PostgreSQL's password file, if any
};

class Server : public RemoteServer, public std::enable_shared_from_this<Server> {
public:
    // Connects; on failure null and the client's text in err (no password in it).
    static std::shared_ptr<Server> connect(const std::string& location, const Credentials& cred, std::string& err);
    ~Server() override;

    const std::string& location() const { return location_; }
    bool connected() const;
    void disconnect();
    int lastError() const { return lastError_; }
    const std::string& lastErrorText() const { return lastText_; }
    int openTables() const { return openTables_; }
    // Called once, before the error is thrown, when a statement finds the
    // connection gone (the server stopped, the network down); the session
    // of the program ends it there. Never for a disconnect of our own.
    void whenLost(std::function<void()> handler) { lost_ = std::move(handler); }

    bool owns(const std::string& path) const override;
    std::unique_ptr<RemoteTable> open(const std::string& path, bool shared, bool readOnly, bool& conflict) override;
    void create(const std::string& path, const Structure& s) override;
    bool exists(const std::string& path) override;
    bool orderExists(const std::string& path) override;
    void erase(const std::string& path) override;
    bool rename(const std::string& from, const std::string& to, bool replace) override;

    // Table names on the server, for tools (pyxsetup, pyxmove).
    std::vector<std::string> tables();
    // Loads rows into a table made by create() and not yet written, in one
    // stream: record numbers from 1 on in the order given. For moving a
    // data directory; values are those of the fields (memo texts included).
    struct Row {
        bool deleted = false;
        std::vector<xb::Value> values;
    };
    void load(const std::string& path, const std::vector<Row>& rows);
    // Runs a statement without parameters; throws on error. For tools and tests.
    void exec(const std::string& sql);
    // Runs body in a transaction, committed when it returns true and rolled
    // back when it returns false or throws (the body's error stands).
    bool transaction(const std::function<bool()>& body);
    // COPY ... FROM STDIN with the rows in text format.
    void copyIn(const std::string& sql, const std::string& data);

    // Internal, for the tables and orders of this server.
    struct Result;
    // resultFormat 1: the rows in the server's binary form (see Result).
    Result run(const std::string& sql, const std::vector<const char*>& vals, const std::vector<int>& lens,
               const std::vector<int>& fmts, const char* op, int resultFormat = 0);
    Result run(const std::string& sql, const std::vector<std::string>& texts, const char* op, int resultFormat = 0);
    // Reads sent before they are needed (the next blocks of a scan), each on
    // a connection of its own beside the session's, so the server works on
    // them while the client uses the block before, and this connection stays
    // free for the change notices. Outside a transaction only.
    // (scan, block): what the read is, the scan's number (newScan) and the
    // block's place in it; version: the table's change counter when sent.
    void sendAhead(uint64_t scan, uint64_t block, const std::string& sql, const std::vector<std::string>& texts,
                   uint64_t version);
    bool aheadPending(uint64_t scan, uint64_t block) const;
    // true with the result (binary) when the read in flight is the one asked
    // for and was sent while the table's change counter stood at version.
    bool takeAhead(uint64_t scan, uint64_t block, uint64_t version, Result& out);
    uint64_t newScan() { return ++scans_; }
    [[noreturn]] void fail(int code, const std::string& text, int genCode, int osCode, const std::string& file,
                           const char* op);
    void clearError() {
        lastError_ = 0;
        lastText_.clear();
    }
    // The change counter of a table: moves when this or another connection changed it.
    uint64_t changes(const std::string& table);
    // The same counter, kept where a table can read it without a look-up.
    const uint64_t* counter(const std::string& table) { return &changes_[table]; }
    // Reads the change notices that came (without a system call when none did).
    void poll();
    void changed(const std::string& table);
    // The planner's figures for a table after a bulk write (and its pages tidied).
    void tidy(const std::string& table);
    void tableOpened(int d) { openTables_ += d; }
    std::string tableName(const std::string& path, const char* op);
    void ensureCatalogue();
    void createCatalogue();

private:
    Server() = default;
    struct Ahead {
        pg_conn* conn = nullptr;
        bool busy = false;
        uint64_t scan = 0, block = 0, version = 0;
        std::map<std::string, std::string> prepared;
    };
    Ahead* aheadSlot(uint64_t scan);
    void settle(Ahead& a);

    pg_conn* conn_ = nullptr;
    std::string location_;
    std::string prefix_;  // location as a path prefix, lower case, with "/"
    int lastError_ = 0;
    std::string lastText_;
    int openTables_ = 0;
    std::function<void()> lost_;
    bool catalogue_ = false;
    std::map<std::string, uint64_t> changes_;
    std::map<std::string, std::string> prepared_;  // statement text -> name
    uint64_t preparedSerial_ = 0;
    uint64_t allChanges_ = 0;
    std::vector<Ahead> ahead_;
    bool aheadFailed_ = false;  // no more connections to be had
    uint64_t scans_ = 0;
    // A thread waits for the connection's socket to become readable and says
    // so here, so that looking for change notices costs no system call.
    void watch();
    void drainNotices();
    std::atomic<bool> readable_{false}, stopWatch_{false};
    int wakeFd_ = -1;  // ends the watch
    unsigned quietLooks_ = 0;
    std::thread watcher_;
    pid_t watcherOwner_ = 0;
};

// A result of a statement (rows as text, bytea decoded by the caller).
struct Server::Result {
    std::shared_ptr<void> res;
    int rows() const;
    bool null(int r, int c) const;
    std::string text(int r, int c) const;
    std::string bytes(int r, int c) const;  // bytea text output decoded
    // A value as it came, and its length in bytes (binary results).
    const char* value(int r, int c) const;
    int length(int r, int c) const;
};

}  // namespace pyx::dbe::pg
