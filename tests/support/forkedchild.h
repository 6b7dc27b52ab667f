#pragma once
// Another process of the program, as a second instance or a killed run is
// to the one under test: a child of the test process that takes a step
// (through the program's own code) and then either is killed at once, as
// by "kill -9", or goes on running until the test releases it.
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace orvtest {

class ForkedChild {
public:
    enum class Then { Killed, Waits };
    // Returns once the child has taken the step (and, when killed, is gone).
    // `atRelease` runs in the child when it is released.
    ForkedChild(const std::function<void()>& step, Then then, const std::function<void()>& atRelease = {}) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            step();
            char c = 1;
            if (::write(ready[1], &c, 1) != 1) ::_exit(2);
            if (then == Then::Killed) ::raise(SIGKILL);
            if (::read(go[0], &c, 1) < 0) ::_exit(2);
            if (atRelease) atRelease();
            ::_exit(0); // none of the test process's own ends run here
        }
        ::close(ready[1]);
        ::close(go[0]);
        go_ = go[1];
        char c = 0;
        ok_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        if (then == Then::Killed) reap();
    }
    ~ForkedChild() { release(); }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    // The step was taken.
    bool ok() const { return ok_; }
    // The process id, to be checked as gone once killed.
    pid_t pid() const { return pid_; }
    // Lets a waiting child go on to its end, and waits for that.
    void release() {
        if (go_ >= 0) {
            ::close(go_);
            go_ = -1;
        }
        reap();
    }

private:
    void reap() {
        if (pid_ > 0 && !reaped_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            reaped_ = true;
        }
    }
    pid_t pid_ = -1;
    int go_ = -1;
    bool ok_ = false;
    bool reaped_ = false;
};

} // namespace orvtest
