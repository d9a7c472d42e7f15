#include "Search.h"

#include "Global.h"
#include "ModuleLink.h"
#include "ModuleValues.h"
#include "Registers.h"
#include "cComm.h"

namespace kx72::commission {

namespace {
constexpr int kLastSearchPort = 16;
}  // namespace

std::vector<std::int32_t> DefaultSearchRates() {
    // The window tries 56000 too, which no port opens at.
    return UsableRates();
}

QJsonObject SearchResult::json(const QString& device) const {
    QJsonObject out;
    out.insert(QStringLiteral("port"),
               port ? QJsonValue(QStringLiteral("COM%1").arg(*port)) : QJsonValue());
    out.insert(QStringLiteral("device"), port ? QJsonValue(device) : QJsonValue());
    out.insert(QStringLiteral("baud"), rate ? QJsonValue(*rate) : QJsonValue());
    out.insert(QStringLiteral("address"), address ? QJsonValue(*address) : QJsonValue());
    return out;
}

Work<SearchResult> Search(ModuleLink& link, SearchOptions options,
                          std::function<void(const SearchTrial&)> trial) {
    std::vector<int> ports = options.ports;
    if (ports.empty())
        for (int p = 1; p <= kLastSearchPort; ++p) ports.push_back(p);
    const std::vector<std::int32_t> rates =
        options.rates.empty() ? DefaultSearchRates() : options.rates;
    const ByteArray probe = ReadRegistersFrame(0, 5);

    SearchResult result;
    cComm& comm = link.comm();
    // A trial is one probe: a module that is there answers it.
    const int retries = link.retries();
    link.setRetries(0);
    struct Restore {
        ModuleLink& link;
        int retries;
        ~Restore() { link.setRetries(retries); }
    } restore{link, retries};
    for (int port : ports) {
        for (std::int32_t rate : rates) {
            if (link.interrupted())
                co_return result;
            SearchTrial t{port, rate, false, false};
            comm.CloseComm();
            t.opened = comm.OpenComm(port, rate) == 0;
            if (t.opened) {
                const RequestResult r = co_await link.exchange(probe);
                t.answered = r.end != RequestEnd::NoAnswer;
                if (t.answered) {
                    result.port = port;
                    result.rate = rate;
                    if (r.end == RequestEnd::Answered) {
                        const auto words = RegisterValues(r.reply);
                        if (words.size() > 1)
                            result.address = words[1];
                    }
                }
            }
            result.trials.push_back(t);
            if (trial)
                trial(t);
            if (t.answered)
                co_return result;
            // A port that does not open at a rate it supports is absent or held: leave it.
            if (!t.opened && GetBaudCode(rate) != -1)
                break;
        }
    }
    comm.CloseComm();
    co_return result;
}

}  // namespace kx72::commission
