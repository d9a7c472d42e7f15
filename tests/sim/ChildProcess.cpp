/*
 * Runs a program as a child process with stdout and stderr in one pipe, and gathers its text and
 * exit status. start() forks, and waitExit() polls for the end while reading the pipe between
 * polls, so a program with much output is not left blocked on a full pipe. Once the child is
 * reaped its status is kept, and later calls neither signal nor wait for a process id that the
 * system may have reused. RunProgram() joins these steps for one run with a time limit.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace kx72::test {

namespace {
using Clock = std::chrono::steady_clock;

// Held at 0, since poll() takes a negative timeout as no limit.
int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
}  // namespace

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
    if (out_ >= 0)
        ::close(out_);
}

bool ChildProcess::start(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    std::vector<std::string> args = argv;
    // Points into args, which must stay alive and unresized until execv() has run.
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(cargv[0], cargv.data());
        // Reached only when execv() fails; leaving by _Exit keeps the child from running the
        // parent's atexit handlers.
        std::_Exit(127);
    }
    ::close(fds[1]);
    // Non-blocking, so drain() can read until the pipe is empty and then return.
    out_ = fds[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    return true;
}

void ChildProcess::drain(int waitMs) {
    if (out_ < 0) {
        ::poll(nullptr, 0, waitMs);  // nothing to read: just wait
        return;
    }
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n > 0) {
            output_.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) {  // every writer has gone
            ::close(out_);
            out_ = -1;
        }
        return;
    }
}

std::optional<int> ChildProcess::waitExit(int limitMs) {
    if (status_ || pid_ <= 0)
        return status_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            // Death by SIGKILL (9) gives 128 + 9 = 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            drain(0);
            return status_;
        }
        if (MsLeft(deadline) == 0)
            return std::nullopt;
        // Waiting on the output pipe paces the loop; its end also tells of the exit.
        drain(std::min(MsLeft(deadline), 10));
    }
}

std::optional<int> ChildProcess::terminate(int limitMs) {
    if (pid_ <= 0 || status_)
        return status_;
    ::kill(pid_, SIGTERM);
    if (auto st = waitExit(limitMs))
        return st;
    ::kill(pid_, SIGKILL);
    return waitExit(limitMs);
}

const std::string& ChildProcess::output() {
    drain(0);
    return output_;
}

RunResult RunProgram(const std::vector<std::string>& argv, int limitMs) {
    ChildProcess child;
    RunResult result;
    if (!child.start(argv))
        return result;
    result.status = child.waitExit(limitMs);
    // The killed child's status is dropped, so result.status stays empty.
    if (!result.status)
        child.terminate(1000);
    result.output = child.output();
    return result;
}

}  // namespace kx72::test
