/*
 * Starts a child with posix_spawn on the caller's output descriptors, and supplies what is needed
 * to wait for its end, turn its wait status into one number and read back its output.
 */
#include "Spawn.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kx72::bench {

double EpochMsNow() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

Spawned SpawnProgram(const std::vector<std::string>& argv, int out, int err) {
    Spawned s;
    if (argv.empty()) {
        s.error = "nothing to run";
        return s;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies.
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    // These pointers lead into args, so args must stay unchanged until the spawn has returned.
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    s.epochMs = EpochMsNow();
    s.at = std::chrono::steady_clock::now();
    pid_t pid = -1;
    // posix_spawn returns the error number rather than setting errno, so the message is built from
    // spawned.
    const int spawned = ::posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        s.error = "cannot run " + argv[0] + ": " + std::strerror(spawned);
    else
        s.pid = pid;
    return s;
}

int OpenPidFd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int ExitStatus(int waitStatus) {
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

std::string ReadFromStart(int fd) {
    std::string text;
    char buf[4096];
    for (off_t at = 0;;) {
        // pread leaves the file offset alone; a child writing through a dup2 copy shares that
        // offset.
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            at += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end here, with the text gathered so far.
        return text;
    }
}

}  // namespace kx72::bench
