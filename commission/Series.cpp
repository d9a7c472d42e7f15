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

// What one probe came to: an answer, and the station address it shows.
struct Probe {
    bool answered = false;
    std::optional<int> address;
};

class Prober {
public:
    Prober(ModuleLink& link, const SeriesOptions& options) : link_(link), options_(options) {}

    // Waits until the last module has gone: two probes missed in a row (it was taken off), or
    // one answered with a station address other than leftAddress, the one the last module was
    // left with (another module is on already). False when the wait ran out or the work was
    // interrupted.
    Work<bool> waitForGone(std::optional<int> leftAddress) {
        int missed = 0;
        co_return co_await waitUntil([&](const Probe& p) {
            missed = p.answered ? 0 : missed + 1;
            const bool another =
                p.answered && leftAddress && p.address && *p.address != *leftAddress;
            return missed >= kMissedForGone || another;
        });
    }

    // Waits until a module has answered three probes in a row.
    Work<bool> waitForNew() {
        int answered = 0;
        co_return co_await waitUntil([&](const Probe& p) {
            answered = p.answered ? answered + 1 : 0;
            return answered >= kAnsweredForNew;
        });
    }

private:
    // Probes at the interval until done says so; false when the wait ran out or the work was
    // interrupted.
    Work<bool> waitUntil(std::function<bool(const Probe&)> done) {
        const auto limit = static_cast<std::uint64_t>(options_.waitS * 1000.0 + 0.5);
        Pace pace(link_, static_cast<std::uint64_t>(options_.probeIntervalMs));
        for (;;) {
            if (!co_await pace.next())
                co_return false;
            if (done(co_await probe()))
                co_return true;
            if (pace.nextBeyond(limit))
                co_return false;
        }
    }

    // One probe of the station address at the series' rate; the port opened again when it
    // went away or runs at another rate.
    Work<Probe> probe() {
        cComm& comm = link_.comm();
        if (!comm.PortOpen() || comm.Baudrate() != options_.rate) {
            if (!link_.reopenAt(options_.rate))
                co_return Probe{};
        }
        const ByteArray frame = ReadRegistersFrame(Register::StationAddress, 1);
        const RequestResult r = co_await link_.exchange(frame);
        if (r.end != RequestEnd::Answered)
            co_return Probe{};
        Snapshot shown;
        TakeReadAnswer(frame, r.reply, shown);
        Probe p;
        p.answered = true;
        if (shown[Item::Address].known())
            p.address = shown[Item::Address].number;
        co_return p;
    }

    ModuleLink& link_;
    const SeriesOptions& options_;
};

// Counts the link's requests that end without an answer after their retries, for as long as
// it lives.
class UnansweredRequests {
public:
    explicit UnansweredRequests(ModuleLink& link)
        : connection_(QObject::connect(&link, &ModuleLink::Finished,
                                       [this](const Request&, const RequestResult& result) {
                                           if (result.end == RequestEnd::NoAnswer)
                                               ++count_;
                                       })) {}
    ~UnansweredRequests() { QObject::disconnect(connection_); }
    UnansweredRequests(const UnansweredRequests&) = delete;
    UnansweredRequests& operator=(const UnansweredRequests&) = delete;

    int count() const { return count_; }

private:
    int count_ = 0;
    QMetaObject::Connection connection_;
};

// The station address the module was left with, when as left shows it.
std::optional<int> LeftAddress(const ApplyResult& result) {
    const Value& address = result.asLeft[Item::Address];
    return address.known() ? std::optional<int>(address.number) : std::nullopt;
}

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
    options.trim.rule = profile.decisionRule;
    options.asFoundCheck = profile.asFoundCheck;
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

Work<SeriesResult> RunSeries(ModuleLink& link, SeriesOptions options,
                             std::function<void(const SeriesModule&)> done) {
    SeriesResult series;
    Prober prober(link, options);
    // A probe is one request: a module that is there answers it.
    const int retries = link.retries();
    std::optional<int> address = options.firstAddress;
    // Whether the last module has gone already (before the first there is none), and the
    // address it was left with.
    bool lastGone = true;
    std::optional<int> lastAddress;
    for (int n = 1; n <= options.count; ++n) {
        link.setRetries(0);
        bool ready = lastGone || co_await prober.waitForGone(lastAddress);
        if (ready)
            ready = co_await prober.waitForNew();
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
        {
            // A request left without an answer after its retries means the module left the
            // line during its apply. The next one may have been put on before the apply
            // ended: it answers the probes at once, and the two missed probes that tell the
            // last one was taken off would never come.
            const UnansweredRequests unanswered(link);
            module.result = co_await Apply(link, wanted, options.apply);
            lastGone = unanswered.count() > 0;
        }
        lastAddress = LeftAddress(module.result);
        address = AddressAfter(module.result, address, options.addressStep);
        series.modules.push_back(module);
        if (done)
            done(series.modules.back());
        if (module.result.interrupted || link.interrupted()) {
            series.end = SeriesEnd::Interrupted;
            break;
        }
    }
    co_return series;
}

}  // namespace kx72::commission
