#pragma once
// The start of a program for the bench's timed runs (TimedRun, WatchedRun): posix_spawn, no
// shell, its standard output and error on descriptors of the bench's, the moment of the spawn
// on both clocks; a descriptor that becomes readable when it ends; its exit status.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kx72::bench {

// Milliseconds since the epoch on the wall clock, with fractions.
double EpochMsNow();

struct Spawned {
    pid_t pid = -1;                            // -1: not started, error says why
    std::chrono::steady_clock::time_point at;  // just before the spawn
    double epochMs = 0;                        // the same on the wall clock, read just before
    std::string error;
};

// argv[0] is the program's path. out and err may be the same descriptor.
Spawned SpawnProgram(const std::vector<std::string>& argv, int out, int err);

// A descriptor of the child that becomes readable the moment it ends, also when it has ended
// already (it is not reaped before waitpid); -1 when there is none.
int OpenPidFd(pid_t pid);

// A waitpid status as the tests take it: the exit status, or 128 + the signal that ended it.
int ExitStatus(int waitStatus);

// Everything in a file from its start (the anonymous files the output goes to).
std::string ReadFromStart(int fd);

}  // namespace kx72::bench
