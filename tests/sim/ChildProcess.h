#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kx72::test {

// A program run by fork/exec (no shell), its stdout and stderr gathered, stopped by its own
// process id. For programs whose exit status a test looks at (kx72sim's options, mbpoll).
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::vector<std::string>& argv);
    // Waits up to limitMs for the program to end; its exit status (128 + signal when a
    // signal ended it), or no value when it is still running.
    std::optional<int> waitExit(int limitMs);
    // SIGTERM, then the exit status (SIGKILL after limitMs).
    std::optional<int> terminate(int limitMs = 10000);
    // Everything it wrote so far.
    const std::string& output();
    pid_t pid() const { return pid_; }

private:
    void drain(int waitMs);
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
    std::optional<int> status_;
};

struct RunResult {
    std::optional<int> status;  // no value: killed after the time limit
    std::string output;
};

// Runs a program to its end, killing it after limitMs.
RunResult RunProgram(const std::vector<std::string>& argv, int limitMs);

}  // namespace kx72::test
