#pragma once
// A program run as a whole and timed from its spawn to its exit, without a poll between: the
// exit is waited for on a process descriptor, so the figure is the program's own and not the
// waiter's tick. Its output goes to an anonymous file, read after the end. A program that
// outlives its limit is killed by its process id.

#include <optional>
#include <string>
#include <vector>

namespace kx72::bench {

struct TimedRun {
    std::optional<int> status;  // the exit status (128 + signal); none: not started or killed
    double ms = 0;              // spawn to exit
    std::string output;         // stdout and stderr together
    std::string error;          // why it could not be run or waited for
    long maxRssKb = 0;          // the most resident memory it held (kB), once it ended
};

TimedRun RunTimed(const std::vector<std::string>& argv, int limitMs);

// Median, min and max of a column of figures.
struct Spread {
    double median = 0, min = 0, max = 0;
    std::size_t count = 0;
};
Spread SpreadOf(std::vector<double> values);

}  // namespace kx72::bench
