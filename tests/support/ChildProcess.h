#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kx72::test {

// A program run by fork/exec (no shell), its stdout and stderr gathered, stopped by its own
// process id. For programs whose exit status a test looks at (kx72sim's options, mbpoll) and
// for the simulated module under the tests and benchmarks (SimProcess).
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Without outputFile the output comes through a pipe that is read only when this object
    // is asked (waitExit, terminate, output); a program that writes more than a pipe holds
    // while nobody asks would block. With outputFile it goes to that file, which never fills:
    // for a program that runs long beside the test. False when it could not be started, or
    // when this object has already started one.
    bool start(const std::vector<std::string>& argv, const std::string& outputFile = {});
    // Waits up to limitMs for the program to end; its exit status (128 + signal when a
    // signal ended it), or no value when it is still running.
    std::optional<int> waitExit(int limitMs);
    // SIGTERM, then the exit status (SIGKILL after limitMs).
    std::optional<int> terminate(int limitMs = 10000);
    // Started and not yet ended (an ended program is reaped here).
    bool running();
    // Everything it wrote so far.
    const std::string& output();
    pid_t pid() const { return pid_; }

private:
    void drain(int waitMs);
    pid_t pid_ = -1;
    int out_ = -1;  // the output pipe's read end
    std::string outputFile_;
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
