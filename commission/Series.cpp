#include "Series.h"

#include "ModuleLink.h"
#include "Pace.h"
#include "Registers.h"
#include "cComm.h"

namespace kx72::commission {

namespace {
// Probes missed that tell a module was taken off, and answered that tell one was put on.
constexpr int kMissedForGone = 2;
constexpr int kAnsweredForNew = 3;

class Prober {
public:
    Prober(ModuleLink& link, const SeriesOptions& options) : link_(link), options_(options) {}

    // Waits until probes come out count times in a row as wanted (answered or missed); false
    // when the wait ran out or the work was interrupted.
    bool waitFor(bool answered, int count) {
        const auto limit = static_cast<std::uint64_t>(options_.waitS * 1000.0 + 0.5);
        Pace pace(link_.runtime(), static_cast<std::uint64_t>(options_.probeIntervalMs));
        for (int inRow = 0;;) {
            if (!pace.next([&] { return link_.interrupted(); }))
                return false;
            inRow = probe() == answered ? inRow + 1 : 0;
            if (inRow >= count)
                return true;
            if (pace.nextBeyond(limit))
                return false;
        }
    }

private:
    // One probe of the station address at the series' rate; the port opened again when it
    // went away or runs at another rate.
    bool probe() {
        cComm& comm = link_.comm();
        if (!comm.PortOpen() || comm.Baudrate() != options_.rate) {
            if (!link_.reopenAt(options_.rate))
                return false;
        }
        return link_.exchange(ReadRegistersFrame(Register::StationAddress, 1)).end ==
               RequestEnd::Answered;
    }

    ModuleLink& link_;
    const SeriesOptions& options_;
};

}  // namespace

QString SeriesTag(const QString& tagTemplate, int n, std::optional<int> address) {
    QString tag = tagTemplate;
    tag.replace(QStringLiteral("{n}"), QString::number(n));
    tag.replace(QStringLiteral("{address}"), address ? QString::number(*address) : QString());
    return tag;
}

WantedSettings ProfileWanted(const Profile& profile) {
    WantedSettings wanted;
    for (Item item : kSettings) {
        const Value v = Wanted(profile, item);
        if (v.known() && item != Item::Address)
            wanted.push_back({item, v});
    }
    return wanted;
}

ApplyOptions ProfileApplyOptions(const Profile& profile) {
    ApplyOptions options;
    options.trim.tolerance = profile.tolerance;
    if (profile.reference1)
        options.trims.push_back({Item::Ch1, *profile.reference1});
    if (profile.reference2)
        options.trims.push_back({Item::Ch2, *profile.reference2});
    return options;
}

std::optional<int> AddressAfter(const ApplyResult& result, std::optional<int> address, int step) {
    if (!address)
        return address;
    // A module whose address did not take leaves it free for the next one.
    for (const SettingResult& s : result.settings)
        if (s.item == Item::Address &&
            (s.outcome == Outcome::Verified || s.outcome == Outcome::Unchanged))
            return *address + step;
    return address;
}

SeriesResult RunSeries(ModuleLink& link, const SeriesOptions& options,
                       const std::function<void(const SeriesModule&)>& done) {
    SeriesResult series;
    Prober prober(link, options);
    // A probe is one request: a module that is there answers it.
    const int retries = link.retries();
    std::optional<int> address = options.firstAddress;
    for (int n = 1; n <= options.count; ++n) {
        link.setRetries(0);
        const bool ready = (n == 1 || prober.waitFor(false, kMissedForGone)) &&
                           prober.waitFor(true, kAnsweredForNew);
        link.setRetries(retries);
        if (!ready) {
            series.end = link.interrupted() ? SeriesEnd::Interrupted : SeriesEnd::NoAnswer;
            break;
        }
        SeriesModule module;
        module.n = n;
        module.address = address;
        module.tag = SeriesTag(options.tagTemplate, n, address);
        WantedSettings wanted = options.wanted;
        if (address)
            wanted.push_back({Item::Address, Value::of(*address)});
        module.result = Apply(link, wanted, options.apply);
        address = AddressAfter(module.result, address, options.addressStep);
        series.modules.push_back(module);
        if (done)
            done(series.modules.back());
        if (module.result.interrupted || link.interrupted()) {
            series.end = SeriesEnd::Interrupted;
            break;
        }
    }
    return series;
}

}  // namespace kx72::commission
