#include "WatchedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace kx72::bench {

namespace {

double SteadyMsNow() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

double EpochMsNow() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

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
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return fail(std::string("pipe2: ") + std::strerror(errno));
    err_ = ::memfd_create("kx72-bench-errors", MFD_CLOEXEC);
    if (err_ < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return fail(std::string("memfd_create: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_, 2);
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    spawnEpochMs_ = EpochMsNow();
    spawnSteadyMs_ = SteadyMsNow();
    const int spawned = ::posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);  // the child's end only: the bench sees the end of file when it ends
    if (spawned != 0) {
        pid_ = -1;
        ::close(pipe[0]);
        return fail("cannot run " + argv[0] + ": " + std::strerror(spawned));
    }
    out_ = pipe[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        kill();
        return fail(std::string("pidfd_open: ") + std::strerror(errno));
    }
    return true;
}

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
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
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
        ms_ = SteadyMsNow() - spawnSteadyMs_;
        reap();
    }
    if (outAt >= 0 && p[outAt].revents != 0)
        readOutput();
    return pid_ >= 0 || out_ >= 0;
}

void WatchedRun::kill() {
    if (pid_ < 0)
        return;
    ::kill(pid_, SIGKILL);
    reap();
    status_.reset();
}

std::string WatchedRun::errors() const {
    std::string text;
    if (err_ < 0)
        return text;
    char buf[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(err_, buf, sizeof buf, at);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            at += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return text;
    }
}

}  // namespace kx72::bench
