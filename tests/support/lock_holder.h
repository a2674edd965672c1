/*
 * The constructor starts a thread that opens the table and takes the lock, and returns only once
 * that thread has reported the outcome, so ok() is settled as soon as the object exists. The
 * thread then sleeps on the condition variable until release() wakes it, closes its tables itself
 * and is joined. One mutex guards the flags passed both ways.
 */
#pragma once
// Keeps a record, the whole file or an exclusive open of it from a workspace
// of its own on another thread, as another workstation would, until released.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dbe/dbe.h"

namespace pyx::test {

class LockHolder {
public:
    enum class Mode { Exclusive, Shared, RecordLock, FileLock };
    LockHolder(std::string file, int64_t recno, bool fileLock)
        : LockHolder(std::move(file), fileLock ? Mode::FileLock : Mode::RecordLock, recno) {}
    // recno matters only for Mode::RecordLock; the other modes ignore it.
    LockHolder(std::string file, Mode mode, int64_t recno = 1) {
        th_ = std::thread([this, file = std::move(file), mode, recno] {
            bool ok = false;
            try {
                dbe::DBUSEAREA(true, "", file, "HOLD", mode != Mode::Exclusive, false);
                // A failed open skips the locking, but the thread still waits below for release().
                ok = !dbe::NETERR();
                if (ok && mode == Mode::RecordLock) {
                    dbe::DBGOTO(recno);
                    ok = dbe::RLOCK();
                }
                if (ok && mode == Mode::FileLock) ok = dbe::FLOCK();
            } catch (...) {
                ok = false;
            }
            std::unique_lock lock(mu_);
            ok_ = ok;
            ready_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return released_; });
            dbe::DBCLOSEALL();
        });
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return ready_; });
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool ok() const { return ok_; }
    void release() {
        {
            std::lock_guard lock(mu_);
            released_ = true;
        }
        cv_.notify_all();
        // After the first join the thread is no longer joinable, so the destructor may follow an
        // explicit release().
        if (th_.joinable()) th_.join();
    }

private:
    std::thread th_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool ready_ = false, ok_ = false, released_ = false;
};

}  // namespace pyx::test
