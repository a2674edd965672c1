#pragma once
// Another process that opens or locks something (a table, a row, a file) and
// holds it until released, as another workstation would.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace pyx::test {

// Forks a child that runs hold() and tells the parent whether it returned
// true (an exception counts as false). The child keeps whatever hold() opened
// or locked until release() or destruction, then ends. The constructor waits
// for the child's answer.
class ChildHolder {
public:
    explicit ChildHolder(const std::function<bool()>& hold) {
        int toChild[2], toParent[2];
        if (::pipe(toChild) != 0) return;
        if (::pipe(toParent) != 0) {
            closeBoth(toChild);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            char ok = '0';
            try {
                ok = hold() ? '1' : '0';
            } catch (...) {
            }
            (void)!::write(toParent[1], &ok, 1);
            char c;
            (void)!::read(toChild[0], &c, 1);
            ::_exit(0);
        }
        if (pid_ < 0) {
            closeBoth(toChild);
            closeBoth(toParent);
            return;
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        wfd_ = toChild[1];
        char ok = '0';
        if (::read(toParent[0], &ok, 1) != 1) ok = '0';
        ::close(toParent[0]);
        ok_ = ok == '1';
    }
    ChildHolder(const ChildHolder&) = delete;
    ChildHolder& operator=(const ChildHolder&) = delete;
    ~ChildHolder() { release(); }

    bool ok() const { return ok_; }
    // Lets the child go and waits until it has ended; what it held is free then.
    void release() {
        if (pid_ <= 0) return;
        char c = 'x';
        (void)!::write(wfd_, &c, 1);
        ::close(wfd_);
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
    }

private:
    static void closeBoth(int fds[2]) {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    pid_t pid_ = -1;
    int wfd_ = -1;
    bool ok_ = false;
};

}  // namespace pyx::test
