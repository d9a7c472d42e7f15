/*
 * Runs a program to its end or its limit and returns its time, output and peak memory, then
 * reduces columns of such figures to median, min and max. The child writes to an anonymous file,
 * so no pipe has to be drained while the parent sleeps in poll. The file is read back only after
 * the child has been reaped.
 */
#include "TimedRun.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "Spawn.h"

namespace kx72::bench {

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
    const Spawned spawned = SpawnProgram(argv, out, out);
    if (spawned.pid < 0) {
        ::close(out);
        run.error = spawned.error;
        return run;
    }
    const pid_t pid = spawned.pid;
    const int pidfd = OpenPidFd(pid);
    bool ended = false;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int n;
        do {
            n = ::poll(&p, 1, limitMs);
        } while (n < 0 && errno == EINTR);
        // Zero is the limit passing and a negative result a failed poll; both lead to the kill
        // below.
        ended = n > 0;
        ::close(pidfd);
    }
    // poll does not reap: an ended child stays a zombie until it is waited for below, so pid still
    // names it.
    int st = 0;
    rusage usage{};
    if (ended && ::wait4(pid, &st, 0, &usage) == pid) {
        run.ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - spawned.at)
                .count();
        run.status = ExitStatus(st);
        run.maxRssKb = usage.ru_maxrss;
    } else {
        // Over its limit (or no descriptor to wait on): stopped by its own process id.
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
        run.error = argv[0] +
                    (pidfd < 0 ? std::string(": cannot wait on its process")
                               : " did not end within " + std::to_string(limitMs) + " ms; killed");
    }
    // Read on both paths, so a killed program's partial output is kept beside its error.
    run.output = ReadFromStart(out);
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
    // An even count takes the mean of the two middle values: 1, 2, 3, 4 has mid 2 and gives (2 +
    // 3) / 2 = 2.5.
    s.median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

}  // namespace kx72::bench
