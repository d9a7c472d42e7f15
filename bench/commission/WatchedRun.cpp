/*
 * Starts a program with its standard output on a non-blocking pipe and its standard error in an
 * in-memory file, then follows it through repeated calls of step(). Each step polls the pipe and
 * the process descriptor together, cuts what arrived into timed lines, and reaps the program once
 * it ends. The end of the program and the end of its output are tracked apart, by pid_ and out_
 * going back to -1, and may come in either order.
 */
#include "WatchedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "Spawn.h"

namespace kx72::bench {

WatchedRun::~WatchedRun() {
    kill();
    if (out_ >= 0)
        ::close(out_);
    if (err_ >= 0)
        ::close(err_);
}

bool WatchedRun::start(const std::vector<std::string>& argv, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (argv.empty() || pid_ >= 0 || out_ >= 0)
        return fail("nothing to run, or already running");
    // Close-on-exec keeps both ends out of other programs this process executes; a stray copy of
    // the write end would hold back the end of file.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return fail(std::string("pipe2: ") + std::strerror(errno));
    err_ = ::memfd_create("kx72-bench-errors", MFD_CLOEXEC);
    if (err_ < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return fail(std::string("memfd_create: ") + std::strerror(errno));
    }
    const Spawned spawned = SpawnProgram(argv, pipe[1], err_);
    ::close(pipe[1]);  // the child's end only: the bench sees the end of file when it ends
    if (spawned.pid < 0) {
        ::close(pipe[0]);
        return fail(spawned.error);
    }
    pid_ = spawned.pid;
    spawnEpochMs_ = spawned.epochMs;
    spawnAt_ = spawned.at;
    out_ = pipe[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    pidfd_ = OpenPidFd(pid_);
    if (pidfd_ < 0) {
        kill();
        return fail(std::string("pidfd_open: ") + std::strerror(errno));
    }
    return true;
}

// Reads until the pipe is empty, which relies on O_NONBLOCK: a blocking read would stall here.
// Lines completed by the same read share one time. After "ab\ncd", "ab" is stored and "cd" waits
// in partial_ for its newline or the end of file.
void WatchedRun::readOutput() {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n > 0) {
            const double at = EpochMsNow();
            partial_.append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
                lines_.push_back({at, partial_.substr(0, nl)});
                partial_.erase(0, nl + 1);
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {  // every writer has gone
            if (!partial_.empty())
                lines_.push_back({EpochMsNow(), partial_});
            partial_.clear();
            ::close(out_);
            out_ = -1;
        }
        return;
    }
}

void WatchedRun::reap() {
    int st = 0;
    if (::waitpid(pid_, &st, 0) == pid_)
        status_ = ExitStatus(st);
    pid_ = -1;
    ::close(pidfd_);
    pidfd_ = -1;
}

bool WatchedRun::step(int waitMs) {
    if (pid_ < 0 && out_ < 0)
        return false;
    pollfd p[2];
    nfds_t n = 0;
    int outAt = -1, endAt = -1;
    if (out_ >= 0) {
        outAt = static_cast<int>(n);
        p[n++] = {out_, POLLIN, 0};
    }
    if (pidfd_ >= 0) {
        endAt = static_cast<int>(n);
        p[n++] = {pidfd_, POLLIN, 0};
    }
    int ready;
    do {
        ready = ::poll(p, n, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return true;
    // The end first: its time is the program's, not that of the bench's reading.
    if (endAt >= 0 && (p[endAt].revents & POLLIN)) {
        endEpochMs_ = EpochMsNow();
        ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - spawnAt_)
                  .count();
        reap();
    }
    // A hang-up with no data left sets POLLHUP without POLLIN, so any event must lead to the read
    // that finds the end of file.
    if (outAt >= 0 && p[outAt].revents != 0)
        readOutput();
    return pid_ >= 0 || out_ >= 0;
}

// Until reap() has waited for it, an ended child keeps its process id, so the signal cannot reach
// an unrelated process. Clearing status_ leaves a killed run without an exit status.
void WatchedRun::kill() {
    if (pid_ < 0)
        return;
    ::kill(pid_, SIGKILL);
    reap();
    status_.reset();
}

std::string WatchedRun::errors() const {
    return err_ < 0 ? std::string() : ReadFromStart(err_);
}

}  // namespace kx72::bench
