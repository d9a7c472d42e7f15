/*
 * Steps through ports and rates like two nested loops, rates innermost, one trial per next();
 * notOpened() only marks the port, and the following next() acts on the mark.
 */
#include "SearchTrials.h"

#include <utility>

#include "Global.h"

namespace kx72 {

SearchTrials::SearchTrials(std::vector<int> ports, std::vector<std::int32_t> rates)
    : ports_(std::move(ports)), rates_(std::move(rates)) {
    if (ports_.empty())
        for (int p = 1; p <= kLastPort; ++p) ports_.push_back(p);
}

// Ports {1, 2} with two rates give 1/first, 1/second, 2/first, 2/second; a mark on the first trial
// skips to 2/first. Past the end portIndex_ stays put, so further calls keep returning false.
bool SearchTrials::next() {
    if (!started_) {
        started_ = true;
        portIndex_ = 0;
        rateIndex_ = 0;
    } else if (portIndex_ < ports_.size() && (leavePort_ || ++rateIndex_ >= rates_.size())) {
        ++portIndex_;
        rateIndex_ = 0;
    }
    leavePort_ = false;
    return underWay();
}

bool SearchTrials::underWay() const {
    return started_ && portIndex_ < ports_.size() && rateIndex_ < rates_.size();
}

int SearchTrials::port() const {
    return underWay() ? ports_[portIndex_] : 0;
}

std::int32_t SearchTrials::rate() const {
    return underWay() ? rates_[rateIndex_] : 0;
}

void SearchTrials::notOpened() {
    if (underWay() && GetBaudCode(rates_[rateIndex_]) != -1)
        leavePort_ = true;
}

void SearchTrials::restart() {
    started_ = false;
    leavePort_ = false;
    portIndex_ = 0;
    rateIndex_ = 0;
}

}  // namespace kx72
