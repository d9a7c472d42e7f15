/*
 * Starts a program by fork and execv and gathers its stdout and stderr through one pipe or in one
 * file. start sets pid_ and, for a pipe, the read end out_; waitExit then polls for the end and
 * drains the pipe into output_ between its looks. terminate and running go through waitExit, which
 * sets status_ once it has reaped the child. From then on pid_ is not signalled or waited for, as
 * the system may reuse the number.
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
#include <fstream>
#include <sstream>

namespace kx72::test {

namespace {
using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A negative value must not get out: poll takes it as no time limit.
    return left > 0 ? static_cast<int>(left) : 0;
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
}  // namespace

ChildProcess::~ChildProcess() {
    // A child not yet reaped is killed and waited for, so that no zombie is left.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
    CloseFd(out_);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& outputFile) {
    if (pid_ > 0 || argv.empty())
        return false;
    // Close-on-exec, so that no other program started meanwhile holds these open.
    int fds[2] = {-1, -1};
    if (outputFile.empty()) {
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
    } else {
        fds[1] = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fds[1] < 0)
            return false;
    }
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        CloseFd(fds[0]);
        CloseFd(fds[1]);
        return false;
    }
    if (pid == 0) {
        // dup2 clears close-on-exec on the copies.
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::execv(cargv[0], cargv.data());
        // Reached only when execv fails. start still gives true in the parent, and the failure
        // shows as exit status 127. _Exit skips the exit handlers and stdio buffers copied from
        // the parent.
        std::_Exit(127);
    }
    pid_ = pid;
    outputFile_ = outputFile;
    // While the parent held a write end itself, read could never report the end of the output.
    CloseFd(fds[1]);
    out_ = fds[0];
    // Lets drain's loop stop with an error on an empty pipe instead of blocking in read.
    if (out_ >= 0)
        ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    return true;
}

// Waits up to waitMs for output, then reads all that is there.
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
        if (n == 0)  // every writer has gone
            CloseFd(out_);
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
            // SIGTERM is 15, so a child it ended gives 128 + 15 = 143.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            drain(0);
            return status_;
        }
        // Tested after the first look, so a limit of 0 asks once without waiting; running relies
        // on this.
        if (MsLeft(deadline) == 0)
            return std::nullopt;
        // Waiting on the output pipe paces the loop and reads what the program writes
        // meanwhile, so that it cannot block on a full pipe.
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

bool ChildProcess::running() {
    return pid_ > 0 && !waitExit(0);
}

const std::string& ChildProcess::output() {
    if (!outputFile_.empty()) {
        std::ifstream in(outputFile_);
        std::stringstream ss;
        ss << in.rdbuf();
        output_ = ss.str();
    }
    drain(0);
    return output_;
}

RunResult RunProgram(const std::vector<std::string>& argv, int limitMs) {
    ChildProcess child;
    RunResult result;
    if (!child.start(argv))
        return result;
    result.status = child.waitExit(limitMs);
    // The status terminate gives is not kept: an empty result.status tells the caller of the
    // timeout.
    if (!result.status)
        child.terminate(1000);
    result.output = child.output();
    return result;
}

}  // namespace kx72::test
