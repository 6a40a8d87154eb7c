// Children of the test process, under a private X server or not.
#include "tests/support/child_under_x.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/x_windows.h"

ChildProcess::ChildProcess(const std::function<int()>& body, const ChildOptions& options) {
    const unsigned seconds = options.seconds != 0 ? options.seconds : TestWaitSeconds();
    pid_ = fork();
    // Only the child goes on from here. When fork fails, pid_ stays -1, so started() is false and
    // Wait returns -1.
    if (pid_ != 0) return;
    // The alarm is set in the child alone, so SIGALRM ends only the child when its time runs out.
    alarm(seconds);
    if (!options.display.empty()) {
        setenv("DISPLAY", options.display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    const int result = body();
    // std::exit runs atexit handlers and static destructors, including the leak check; std::_Exit
    // skips them.
    if (options.exit_checks) std::exit(result);
    std::_Exit(result);
}

ChildProcess::~ChildProcess() {
    // When no child was made or it was already reaped, there is no pid left to kill.
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
}

int ChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    if (!reaped_) {
        int status = -1;
        // If waitpid returns anything other than the pid, reaped_ stays false, so a later call
        // tries again.
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        status_ = status;
        reaped_ = true;
    }
    return status_;
}

bool ChildProcess::WaitFor(int* status, int timeout_ms) {
    *status = -1;
    if (pid_ <= 0) return false;
    if (reaped_) {
        *status = status_;
        return true;
    }
    int got = -1;
    // Polls without blocking until the child has ended or timeout_ms has passed.
    if (WaitUntil([&] { return waitpid(pid_, &got, WNOHANG) == pid_; }, timeout_ms)) {
        status_ = *status = got;
        reaped_ = true;
        return true;
    }
    // On a time-out the child is killed and reaped, so no zombie is left, and status_ keeps the
    // status of its death by signal.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    reaped_ = true;
    *status = status_;
    return false;
}

int RunInChild(const std::function<int()>& body, const ChildOptions& options) {
    ChildProcess child(body, options);
    return child.Wait();
}
