#pragma once
// Steps at an interval counted from the start, whatever a step took: the sampling of a settled
// reading, the probes between the modules of a series, kx72ctl's watch. A step that took longer
// than the interval makes the steps it overran fall out, not come in a burst after it: three
// probes in a row must span their intervals, and samples stay apart.

#include <cstdint>
#include <functional>

#include "Runtime.h"

namespace kx72::commission {

class Pace {
public:
    Pace(Runtime& runtime, std::uint64_t intervalMs)
        : runtime_(runtime), start_(runtime.ticks().GetTickCount()), interval_(intervalMs) {}

    std::uint64_t elapsedMs() const {
        return static_cast<std::uint64_t>(runtime_.ticks().GetTickCount() - start_);
    }

    // Waits until the next step is due (the first at once); false when stop holds then.
    bool next(const std::function<bool()>& stop) {
        const std::uint64_t now = elapsedMs();
        if (now < due_)
            WaitMs(runtime_, static_cast<int>(due_ - now), stop);
        else if (interval_ > 0 && now >= due_ + interval_)
            due_ = now / interval_ * interval_;  // the grid point this step stands for
        due_ += interval_;
        return !stop();
    }

    // Whether the step after this one would begin later than limitMs from the start.
    bool nextBeyond(std::uint64_t limitMs) const { return elapsedMs() + interval_ > limitMs; }

private:
    Runtime& runtime_;
    const std::uint32_t start_;
    const std::uint64_t interval_;
    std::uint64_t due_ = 0;
};

}  // namespace kx72::commission
