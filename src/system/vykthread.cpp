#include "system/vykthread.h"

#include <mutex>
#include <optional>

#include "common/timecalc.h"
#include "platform/dbe/dbe.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

namespace pyx {

namespace {

std::mutex gMu;
SessionOpener gOpener;
std::function<ThreadSettings()> gSettings;

SessionOpener opener() {
    std::lock_guard lock(gMu);
    return gOpener;
}

ThreadSettings mainSettings() {
    std::function<ThreadSettings()> source;
    {
        std::lock_guard lock(gMu);
        source = gSettings;
    }
    return source ? source() : ThreadSettings{};
}

std::string connectionString(Session* s) {
    auto* server = dynamic_cast<ServerSession*>(s);
    return server ? server->getConnectionString() : std::string();
}

}  // namespace

// ---- VykThread ----------------------------------------------------------------------

VykThread::VykThread() : bAnweisung([](VykThread&) {}) {}

VykThread::~VykThread() {
    terminate();
    stopAndWait();
}

void VykThread::terminate() { terminated = true; }

VykThread& VykThread::checkTermination() {
    if (terminated.exchange(false)) quit();
    return *this;
}

void VykThread::execute() {
    xb::Clock& clock = xb::clock();
    nStartZeit = clock.secondsSinceMidnight();
    while (WARTESEK(nStartZeit) < nWarteSek) {
        checkTermination();
        clock.sleepHundredths(25);
    }
    nWarteSek = 0;
    checkTermination();
    if (bAnweisung) bAnweisung(*this);
}

void VykThread::atEnd() {
    // A stop asked for during the last run has been served by the end; left
    // standing it would quit the next start before its task.
    terminated = false;
}

bool STARTTH(VykThread& th, double nWarteSek, VykThread::Task bAnweisung) {
    if (th.active()) {
        // Without its interval the old thread ends after the run in progress
        // instead of waiting for a next run to act on the stop request.
        const std::optional<int> interval = th.interval();
        th.terminate();
        th.setInterval(std::nullopt);
        const bool ended = th.synchronize(gui::Thread::kJoinLimit);
        th.setInterval(interval);
        if (!ended) return false;
    }
    th.nWarteSek = nWarteSek;
    th.bAnweisung = bAnweisung ? std::move(bAnweisung) : VykThread::Task([](VykThread&) {});
    return th.start();
}

// ---- Per-thread set-up -------------------------------------------------------------------

void setSessionOpener(SessionOpener o) {
    std::lock_guard lock(gMu);
    gOpener = std::move(o);
}

void setThreadSettingsSource(std::function<ThreadSettings()> source) {
    std::lock_guard lock(gMu);
    gSettings = std::move(source);
}

bool ThSet(std::shared_ptr<ServerSession>& session) {
    const bool withServer = c_oSession != nullptr;
    // The numbered runtime and engine settings the start-up makes have no
    // counterpart in our run time and table engine.
    const ThreadSettings s = mainSettings();
    xb::setDateFormat(s.dateFormat);
    xb::setEpoch(s.epoch);
    dbe::SETDELETED(true);
    if (!withServer) return true;
    // Table file names carry c_DatP, so the session needs no default directory.
    SessionOpener open = opener();
    session = open ? open(connectionString(c_oSession)) : nullptr;
    return session && session->isConnected();
}

void ThReset(const std::shared_ptr<ServerSession>& session) {
    if (!session) return;
    if (session->isUsed()) dbe::DBCLOSEALL();
    session->disconnect();
}

int GETDCT(Session* session) {
    if (!session) return 0;
    std::string c = connectionString(session);
    if (c.find("DBE=ADSDBE") == std::string::npos) return 3;
    for (char& ch : c)
        if (ch == '\\') ch = '/';
    const size_t colon = c.find(':');
    if (colon == std::string::npos) return 1;
    const size_t sep = c.find('/');
    return sep == colon + 1 ? 1 : 2;
}

}  // namespace pyx
