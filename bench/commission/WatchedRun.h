#pragma once
// A program run as a whole while the bench goes on with its own work: each line of its
// standard output is taken with the wall-clock time it arrived (the clock kx72ctl's traffic
// log is written with, so that the two can be laid side by side), and its end is seen on a
// process descriptor the moment it comes. Its standard error goes to an anonymous file, read
// after the end. A program still running when this object goes is killed by its process id.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Spawn.h"

namespace kx72::bench {

struct OutputLine {
    double epochMs = 0;  // when the bench read it
    std::string text;    // without its newline
};

class WatchedRun {
public:
    WatchedRun() = default;
    ~WatchedRun();
    WatchedRun(const WatchedRun&) = delete;
    WatchedRun& operator=(const WatchedRun&) = delete;

    // False with *error set when it could not be started.
    bool start(const std::vector<std::string>& argv, std::string* error);
    // Waits up to waitMs for output or the end and takes what came. False once the program has
    // ended and its output is all in.
    bool step(int waitMs);
    // SIGKILL to its own process id, then reaped; harmless when it has ended.
    void kill();

    bool ended() const { return pid_ < 0; }
    const std::vector<OutputLine>& lines() const { return lines_; }
    std::optional<int> status() const { return status_; }  // exit status (128 + signal)
    double spawnEpochMs() const { return spawnEpochMs_; }
    double endEpochMs() const { return endEpochMs_; }
    double ms() const { return ms_; }  // spawn to exit, on the steady clock
    std::string errors() const;        // its standard error

private:
    void readOutput();
    void reap();

    pid_t pid_ = -1;
    int pidfd_ = -1, out_ = -1, err_ = -1;
    std::chrono::steady_clock::time_point spawnAt_;
    double spawnEpochMs_ = 0, endEpochMs_ = 0, ms_ = 0;
    std::optional<int> status_;
    std::string partial_;
    std::vector<OutputLine> lines_;
};

}  // namespace kx72::bench
