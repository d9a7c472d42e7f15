#pragma once
// A series: one profile applied to a tray of modules, connected one at a time. Between two
// modules the station address register is probed every 500 ms at the series' rate: the next
// module counts when the last one has gone and then a module answers three probes in a row.
// The last one has gone when it missed two probes (it was taken off), when a probe's answer
// shows another station address than it was left with (another module is on), or at once when
// a request of its apply went without an answer after its retries (it left the line while its
// apply ran, and the next may be on already). A port that went away (a USB adapter
// re-plugged) is opened again.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Commissioning.h"
#include "Profile.h"

namespace kx72::commission {

class ModuleLink;

struct SeriesOptions {
    int count = 1;
    std::int32_t rate = 9600;  // the rate the modules come in at
    int probeIntervalMs = 500;
    double waitS = 600;     // the longest each wait for a module may take
    WantedSettings wanted;  // without the station address
    std::optional<int> firstAddress;
    int addressStep = 0;
    ApplyOptions apply;
    QString tagTemplate;  // {n} is the module's place (from 1), {address} its address
};

struct SeriesModule {
    int n = 0;
    QString tag;
    std::optional<int> address;  // the address it was given
    ApplyResult result;
};

enum class SeriesEnd { Done, NoAnswer, Interrupted };

struct SeriesResult {
    SeriesEnd end = SeriesEnd::Done;
    std::vector<SeriesModule> modules;
};

// {n} and {address} in the template.
QString SeriesTag(const QString& tagTemplate, int n, std::optional<int> address);

// What a profile asks of every module: its settings without the station address (a series
// gives each module its own), and the trims against its references within its tolerance, by
// its decision rule, with or without the settle as found. The instrument it names is the
// caller's to choose (ChooseInstrument), as its refusal is the caller's to show.
WantedSettings ProfileWanted(const Profile& profile);
ApplyOptions ProfileApplyOptions(const Profile& profile);

// The address the module after this one gets: a step up when this one's address took
// (verified or unchanged), the same again when it did not; none stays none.
std::optional<int> AddressAfter(const ApplyResult& result, std::optional<int> address, int step);

// Runs the series; done is told of each module as soon as it is done (its record can then be
// written before the next module is put on).
Work<SeriesResult> RunSeries(ModuleLink& link, SeriesOptions options,
                             std::function<void(const SeriesModule&)> done = {});

}  // namespace kx72::commission
