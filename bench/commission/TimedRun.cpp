#include "TimedRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace kx72::bench {

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(int fd) {
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return text;
    }
}

int StatusOf(int st) {
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace

TimedRun RunTimed(const std::vector<std::string>& argv, int limitMs) {
    TimedRun run;
    if (argv.empty()) {
        run.error = "nothing to run";
        return run;
    }
    const int out = ::memfd_create("kx72-bench-output", MFD_CLOEXEC);
    if (out < 0) {
        run.error = std::string("memfd_create: ") + std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    pid_t pid = -1;
    const auto start = Clock::now();
    const int spawned = ::posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ::close(out);
        run.error = "cannot run " + argv[0] + ": " + std::strerror(spawned);
        return run;
    }
    // A descriptor of the child: it becomes readable the moment the child ends, also when it
    // has ended already (it is not reaped before waitpid below).
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int n;
        do {
            n = ::poll(&p, 1, limitMs);
        } while (n < 0 && errno == EINTR);
        ended = n > 0;
        ::close(pidfd);
    }
    int st = 0;
    if (ended && ::waitpid(pid, &st, 0) == pid) {
        run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        run.status = StatusOf(st);
    } else {
        // Over its limit (or no descriptor to wait on): stopped by its own process id.
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
        run.error = argv[0] +
                    (pidfd < 0 ? std::string(": cannot wait on its process")
                               : " did not end within " + std::to_string(limitMs) + " ms; killed");
    }
    run.output = ReadAll(out);
    ::close(out);
    return run;
}

Spread SpreadOf(std::vector<double> values) {
    Spread s;
    s.count = values.size();
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    s.median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

}  // namespace kx72::bench
