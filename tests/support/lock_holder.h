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
    LockHolder(std::string file, int64_t recno, bool fileLock)
        : LockHolder(std::move(file), recno, fileLock ? Hold::File : Hold::Record) {}
    // The file opened exclusively (a maintenance run elsewhere).
    struct Exclusive {};
    LockHolder(std::string file, Exclusive) : LockHolder(std::move(file), 0, Hold::Exclusive) {}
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
        if (th_.joinable()) th_.join();
    }

private:
    enum class Hold { Record, File, Exclusive };
    LockHolder(std::string file, int64_t recno, Hold hold) {
        th_ = std::thread([this, file = std::move(file), recno, hold] {
            bool ok = false;
            try {
                dbe::DBUSEAREA(true, "", file, "HOLD", hold != Hold::Exclusive, false);
                if (hold == Hold::Exclusive) {
                    ok = !dbe::NETERR();
                } else {
                    dbe::DBGOTO(recno);
                    ok = !dbe::NETERR() && (hold == Hold::File ? dbe::FLOCK() : dbe::RLOCK());
                }
            } catch (...) {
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

    std::thread th_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool ready_ = false, ok_ = false, released_ = false;
};

}  // namespace pyx::test
