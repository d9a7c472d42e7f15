#pragma once
// Steps at an interval counted from the start, whatever a step took: the sampling of a settled
// reading, the probes between the modules of a series, kx72ctl's watch. A step that took longer
// than the interval makes the steps it overran fall out, not come in a burst after it: three
// probes in a row must span their intervals, and samples stay apart.

#include <cstdint>

#include "ModuleLink.h"
#include "Runtime.h"
#include "Work.h"

namespace kx72::commission {

class Pace {
public:
    Pace(ModuleLink& link, std::uint64_t intervalMs)
        : link_(link), start_(link.runtime().ticks().GetTickCount()), interval_(intervalMs) {}

    std::uint64_t elapsedMs() const {
        return static_cast<std::uint64_t>(link_.runtime().ticks().GetTickCount() - start_);
    }

    // Goes on when the next step is due (the first at once); false when the link is
    // interrupted (the wait ends at once then).
    Work<bool> next() {
        const std::uint64_t now = elapsedMs();
        if (now < due_)
            co_await link_.pause(static_cast<int>(due_ - now));
        else if (interval_ > 0 && now >= due_ + interval_)
            due_ = now / interval_ * interval_;  // the grid point this step stands for
        due_ += interval_;
        co_return !link_.interrupted();
    }

    // Whether the step after this one would begin later than limitMs from the start.
    bool nextBeyond(std::uint64_t limitMs) const { return elapsedMs() + interval_ > limitMs; }

private:
    ModuleLink& link_;
    const std::uint32_t start_;
    const std::uint64_t interval_;
    std::uint64_t due_ = 0;
};

}  // namespace kx72::commission
