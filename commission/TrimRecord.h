#pragma once
// The record of an offset trim, kx72ctl's and the window's alike, made from what the trim of
// one channel or both came to; and its verdict.

#include <optional>
#include <vector>

#include "ModuleValues.h"
#include "Record.h"
#include "Trim.h"

namespace kx72::commission {

// What the trim of one channel came to.
struct ChannelTrim {
    TrimResult trim;
    // Its first half ended well (MeasureTrim): the new offset may be written.
    bool measured = false;
    // What became of the write of the new offset, once one was tried.
    std::optional<SettingResult> write;
    // After the operator's cancel: whether the old offset was put back, once that was offered.
    std::optional<bool> restored;
};

// As left: not read (no module as found, the work stopped), read, or read with a request that
// went unanswered.
enum class AsLeftRead { NotRead, Read, Unanswered };

struct TrimOutcome {
    Snapshot asFound, asLeft;
    AsLeftRead left = AsLeftRead::NotRead;
    std::vector<ChannelTrim> channels;
    // A signal, the operator's cancel, the window taking its port back: the record says so.
    bool interrupted = false;
    // The link was stopped by what the record does not call an interruption (a traffic log
    // that could not be written).
    bool linkStopped = false;
};

// The verdict, then the record. What the module was left with is not known when as left went
// unanswered: every trim neither interrupted nor refused (an exception) then ends no_answer (in
// outcome). The record passes when every trim passed, as left was read and holds no sensor
// fault, and the link was neither interrupted nor stopped. Takes into record as found, as left,
// each write that went out with its value as left, each trim, the verdict and whether the work
// was interrupted; after an offered restore, the trim's "restored" and its detail on the write;
// kind "trim", each trimmed channel's error before as its error as found, and the warnings of a
// low TUR and of no instrument. The tolerance, rule, settling criteria and instrument are
// options'; without options, the tolerance and rule of the first trim judged, and the rest
// stays. The rest of the record (time, operator, tag, serial, port, device) is the caller's.
void TakeTrims(ModuleRecord& record, TrimOutcome& outcome,
               const std::optional<TrimOptions>& options = std::nullopt);

}  // namespace kx72::commission
