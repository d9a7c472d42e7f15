#pragma once
// The commissioning work on one module over a link, step after step: reading what it holds,
// and applying the settings it should end up with, each written only when it differs, in a
// safe order, and read back.

#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ModuleValues.h"
#include "RequestQueue.h"
#include "Trim.h"
#include "Work.h"

namespace kx72::commission {

class ModuleLink;

// The items asked for, read in as few requests as the registers allow (the station address,
// the rate and the module temperature in one). An item whose request got no answer or an
// exception holds that as its value; a type or rate code outside its domain is invalid.
// worst, when given, tells the worst end of the requests: an exception or no answer. refusal,
// when given, gets the text of the first exception reply (ExceptionText, for a person).
Work<Snapshot> ReadItems(ModuleLink& link, std::vector<Item> items,
                         std::optional<RequestEnd>* worst = nullptr, QString* refusal = nullptr);

// The requests ReadItems makes for the items, in its order, for a caller that sends them
// without waiting (ModuleLink::submit).
std::vector<ByteArray> ReadFrames(const std::vector<Item>& items);
// What the answer to one of those requests holds, put into snapshot: the items among its
// registers, a broken sensor as a fault.
void TakeReadAnswer(const ByteArray& request, const ByteArray& answer, Snapshot& snapshot);
// How one of those requests ended, put into snapshot as ReadItems puts it: an answer as
// TakeReadAnswer takes it; without an answer, or refused, each of the items asked for among
// its registers holds the reason.
void TakeReadEnd(const ByteArray& request, const RequestResult& result,
                 const std::vector<Item>& items, Snapshot& snapshot);
// The shortest interval at which the items can be read one sample after another at the rate:
// the line time of each request and its answer, and for each the gap that parts frames on the
// line (3.5 characters, at least 20 ms for the bursts of a USB adapter) as the module's turn.
int ShortestReadIntervalMs(const std::vector<Item>& items, std::int32_t rate);

// The value of each setting wanted, in no particular order; a setting not named is left.
using WantedSettings = std::vector<std::pair<Item, Value>>;

struct ApplyOptions {
    bool verify = true;          // read each write back
    bool readEverything = true;  // as found and as left hold every item, not only the wanted
    // Channels (Ch1, Ch2) to trim against their reference once the settings are applied and
    // before as left is read (a line with a fixed calibrator).
    std::vector<std::pair<Item, double>> trims;
    TrimOptions trim;
    // Told of each sample of those trims' settled readings as it comes: the channel, and
    // which of its settled readings (as found, before or after the new offset is written).
    std::function<void(Item channel, SettlePhase phase, const Sample&, const SettleWindow&)>
        trimSampled;
    // With trims and a setting to write before them: each trimmed channel's reading is first
    // settled with the module exactly as found, for its error as found against the reference.
    bool asFoundCheck = true;
};

struct ApplyResult {
    Snapshot asFound, asLeft;
    std::vector<SettingResult> settings;  // in the order they were applied
    std::vector<TrimResult> trims;
    // Each trimmed channel's error against its reference with the module exactly as found
    // (Ch1, Ch2), to 0.01: settled before any setting was written, or the trim's error before
    // when nothing was written before it. A channel not measured is absent.
    std::map<Item, double> asFoundError;
    // The settled readings taken as found, before the settings (none when there was no need).
    std::map<Item, SettleResult> asFoundSettle;
    // For a person, in the program's language: an error as found that could not be measured.
    QStringList warnings;
    // The rate the module answers at now; none when it answered at no rate tried.
    std::optional<std::int32_t> baudNow;
    bool foundRead = false;  // the module answered as found
    bool leftRead = false;   // and as left (or as left was not to be read)
    bool interrupted = false;
    // Every setting unchanged, written or verified, every trim passed, every item as found
    // and as left answered (no exception, no item without an answer), and as left no sensor
    // fault and no invalid value.
    bool passed() const;
};

// What a piece of work comes to, for a script's exit code: every check passed; a check failed
// (a setting, a sensor fault, an invalid value as left, any exception reply); the module did
// not answer.
enum class Verdict { Pass, FailedCheck, NoAnswer };
Verdict VerdictOf(const ApplyResult& result);

// Applies the settings: reads the module as found, settles each channel to trim when a
// setting is to be written before its trim (ApplyOptions::asFoundCheck), writes only what
// differs in the order
// sensor types, offsets, station address and the rate last (the module takes a new rate after
// it has answered), reads each write back, and reads the module as left whatever failed.
// A failed type skips its channel's offset; any failure skips the address and the rate.
// After a rate write the new rate is tried first, then the old one once. Values outside what
// the module takes fail as out of range without a write.
Work<ApplyResult> Apply(ModuleLink& link, WantedSettings wanted, ApplyOptions options);

}  // namespace kx72::commission
