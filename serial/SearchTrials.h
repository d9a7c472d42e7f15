#pragma once
// The trials of a search, in order: each port at each rate. A port that does not open at a
// rate the port object supports is absent or held, and its other rates are left; a rate the
// port object does not know says nothing about the port, so its next rate follows. The
// window's search and kx72ctl's go through the same list.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx72 {

class SearchTrials {
public:
    // The ports a search tries when it is given none: COM1 to COM16.
    static constexpr int kLastPort = 16;

    SearchTrials(std::vector<int> ports, std::vector<std::int32_t> rates);

    // To the next trial; false when every trial has been made.
    bool next();
    // The trial under way; 0 before the first and after the last.
    int port() const;
    std::int32_t rate() const;
    // The trial's port did not open at its rate.
    void notOpened();
    // From the first trial again.
    void restart();

private:
    bool underWay() const;

    std::vector<int> ports_;
    std::vector<std::int32_t> rates_;
    std::size_t portIndex_ = 0;
    std::size_t rateIndex_ = 0;
    bool started_ = false;
    bool leavePort_ = false;
};

}  // namespace kx72
