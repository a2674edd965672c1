#pragma once
// Another process that holds a record lock on one row of a table file.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/dbe/dbe.h"

namespace pyx::test {

// Another process holds a record lock on a row until release().
class RowLockProcess {
public:
    RowLockProcess(const std::string& file, int64_t recno) {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(toParent[0]);
            char ok = '0';
            try {
                dbe::DBUSEAREA(true, "", file, "", true, false);
                dbe::DBGOTO(recno);
                ok = !dbe::NETERR() && dbe::RLOCK() ? '1' : '0';
            } catch (...) {
            }
            (void)!write(toParent[1], &ok, 1);
            char c;
            (void)!read(toChild[0], &c, 1);
            _exit(0);
        }
        close(toChild[0]);
        close(toParent[1]);
        wfd_ = toChild[1];
        char ok = '0';
        if (read(toParent[0], &ok, 1) != 1) ok = '0';
        close(toParent[0]);
        ok_ = ok == '1';
    }
    ~RowLockProcess() { release(); }
    bool ok() const { return ok_; }
    void release() {
        if (pid_ <= 0) return;
        char c = 'x';
        (void)!write(wfd_, &c, 1);
        close(wfd_);
        int st;
        waitpid(pid_, &st, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int wfd_ = -1;
    bool ok_ = false;
};

}  // namespace pyx::test
