#pragma once
// The worker thread of the periodic checks, and the set-up every thread that
// touches tables makes for itself.
//
// Calling order in a worker:
//     std::shared_ptr<ServerSession> session;
//     if (ThSet(session)) { ...open, use and close its own tables... }
//     ThReset(session);
// Tables a worker opens stand in its own workspace (the table engine keeps
// one per thread), so it uses the same area numbers as the GUI thread
// without touching the GUI thread's areas, record pointers or settings.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/thread.h"
#include "tables/globals.h"

namespace pyx {

// A run first waits nWarteSek seconds in quarter-second steps, checking for
// a stop request before each, then evaluates bAnweisung with the thread.
// Runs at the repeat interval (setInterval, in hundredths) do not wait first.
class VykThread : public gui::Thread {
public:
    using Task = std::function<void(VykThread&)>;

    VykThread();
    // Asks the thread to stop and waits for it, bounded (see gui::Thread).
    ~VykThread() override;

    // Asks the thread to stop; any thread may call it. A running task is not
    // interrupted: the stop is acted on at the next check.
    void terminate();
    // Inside the thread: quits it when a stop was requested.
    VykThread& checkTermination();

    // Set by the owner while the thread is inactive.
    double nWarteSek = 0;  // seconds to wait at the beginning of the next run
    Task bAnweisung;       // the task; an empty one does nothing

protected:
    void execute() override;
    void atEnd() override;

    std::atomic<bool> terminated{false};
    double nStartZeit = 0;  // seconds since midnight at which the run began
};

// (Re)starts th with a new first wait and task. An active thread is asked to
// stop first and waited for, at most 10 seconds; when it does not end in that
// time the failure is logged, no second instance is started and the result
// is false. The repeat interval is the caller's: it is the same afterwards.
bool STARTTH(VykThread& th, double nWarteSek, VykThread::Task bAnweisung);

// ---- Per-thread set-up ---------------------------------------------------------------

// The database server session's operations the thread set-up uses. The
// server client layer implements it; c_oSession points to one when the
// program works through a server.
class ServerSession : public Session {
public:
    virtual std::string getConnectionString() = 0;
    virtual bool isConnected() = 0;
    virtual bool isUsed() = 0;  // the session has tables in use
    virtual void disconnect() = 0;
    // The text of the last error (empty when the client gives none).
    virtual std::string getLastErrorMessage() { return {}; }
    // What to do when the connection is found gone while the program runs;
    // called once, before the failing call throws.
    virtual void whenLost(std::function<void()>) {}
};
// Opens a new session from a connection string (the server client layer
// installs it; without one no server session can be opened).
using SessionOpener = std::function<std::shared_ptr<ServerSession>(const std::string& connectionString)>;
void setSessionOpener(SessionOpener opener);

// The main thread's settings a worker takes over. The start-up points the
// source at the system options (xDtFormat, xEpoche) once they are loaded;
// until then the options' defaults apply.
struct ThreadSettings {
    std::string dateFormat = "dd.mm.yy";
    int epoch = 1935;
};
void setThreadSettingsSource(std::function<ThreadSettings()> source);

// Prepares the calling thread for table access: the main thread's date
// format and epoch, deleted records hidden, and with a server session
// (c_oSession) a new session of its own from the same connection string,
// handed back in session. True when the thread is ready; false when the new
// session is not connected (session then holds it, for its last error, or
// stays empty when none could be opened). Without a server session the
// argument is left as it is and the result is true.
bool ThSet(std::shared_ptr<ServerSession>& session);
// Releases a session ThSet opened: closes the calling thread's tables when
// the session has tables in use, then disconnects it. Empty: nothing.
void ThReset(const std::shared_ptr<ServerSession>& session);

// The connection type of a session: 0 none; 3 a connection string without
// "DBE=ADSDBE"; else 2 when it has a ":" not directly followed by its first
// path separator (a server address with a port), 1 otherwise (a drive or
// share path). "\" counts as "/".
int GETDCT(Session* session);

}  // namespace pyx
