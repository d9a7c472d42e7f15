#pragma once
// A settled reading: a channel sampled at an interval until every sample of the last hold
// seconds lies within a band around their mean, or a time limit gives up. A sensor fault ends
// it at once, as a fault; a read the module refuses with an exception reply, as an exception.

#include <QJsonObject>
#include <cstdint>
#include <functional>
#include <vector>

#include "ModuleValues.h"
#include "Work.h"

namespace kx72::commission {

class ModuleLink;

struct SettleOptions {
    int intervalMs = 500;
    double band = 0.1;    // degrees either side of the mean
    double holdS = 10;    // how long every sample must stay within the band
    double limitS = 120;  // the time after which it gives up
};

struct Sample {
    std::uint64_t atMs = 0;  // since the settling began
    Value value;
};

enum class SettleEnd { Settled, Unsettled, Fault, NoAnswer, Exception, Interrupted };
// "settled", "unsettled", "fault", "no_answer", "exception", "interrupted"
QString SettleEndName(SettleEnd end);

struct SettleResult {
    SettleEnd end = SettleEnd::Unsettled;
    double mean = 0;    // degrees, of the samples of the last hold seconds
    double spread = 0;  // degrees, their largest minus their smallest
    int samples = 0;    // how many of them
    int taken = 0;      // all samples taken
    std::uint64_t tookMs = 0;
    // Ended by an exception: the reply's text for a person (ExceptionText), else empty.
    QString refusal;
    bool settled() const { return end == SettleEnd::Settled; }
    QJsonObject json() const;  // "result", "mean", "spread", "samples"
};

// The rule on its own: whether the samples (in time order) have settled by the last one.
// Returns the window it judged by.
struct SettleWindow {
    bool settled = false;
    double mean = 0, spread = 0;
    int samples = 0;
};
SettleWindow JudgeSettling(const std::vector<Sample>& samples, const SettleOptions& options);

// Whether a settled window is the reading wanted: a check point takes only one that lies
// near its nominal, and samples on while a block is still on its way.
using AcceptFn = std::function<bool(const SettleWindow&)>;

// Samples item (a reading) until it settles; sampled is told of each sample as it comes.
// With accept, a settled window it refuses is passed over and the sampling goes on until one
// is accepted or the limit gives up.
Work<SettleResult> Settle(ModuleLink& link, Item item, SettleOptions options,
                          std::function<void(const Sample&, const SettleWindow&)> sampled = {},
                          AcceptFn accept = {});

}  // namespace kx72::commission
