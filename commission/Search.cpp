/*
 * Tries one pair of port and rate after another until a module answers the probe. SearchTrials
 * hands out the pairs, SearchJudge holds the probe and decides whether a reply counts, and the
 * link's own port object is reopened for each trial. A trial is recorded and reported before its
 * outcome is acted on, so the one that found the module is last in the list.
 */
#include "Search.h"

#include <utility>

#include "ModuleLink.h"
#include "ModuleValues.h"
#include "Registers.h"
#include "SearchJudge.h"
#include "SearchTrials.h"
#include "cComm.h"

namespace kx72::commission {

std::vector<std::int32_t> DefaultSearchRates() {
    // The window tries 56000 too, which no port opens at.
    return UsableRates();
}

QJsonObject SearchResult::json(const QString& device) const {
    QJsonObject out;
    // Port 3 gives "COM3" on any platform; without a port both this and "device" are null,
    // whatever name was passed in.
    out.insert(QStringLiteral("port"),
               port ? QJsonValue(QStringLiteral("COM%1").arg(*port)) : QJsonValue());
    out.insert(QStringLiteral("device"), port ? QJsonValue(device) : QJsonValue());
    out.insert(QStringLiteral("baud"), rate ? QJsonValue(*rate) : QJsonValue());
    out.insert(QStringLiteral("address"), address ? QJsonValue(*address) : QJsonValue());
    return out;
}

Work<SearchResult> Search(ModuleLink& link, SearchOptions options,
                          std::function<void(const SearchTrial&)> trial) {
    SearchTrials trials(std::move(options.ports),
                        options.rates.empty() ? DefaultSearchRates() : std::move(options.rates));
    SearchJudge judge(ReadRegistersFrame(0, 5));

    SearchResult result;
    cComm& comm = link.comm();
    // A trial is one probe: a module that is there answers it.
    const int retries = link.retries();
    link.setRetries(0);
    // The destructor puts the retry count back on each way out, also when the coroutine is
    // destroyed while it waits for a reply. The link must therefore outlive the search.
    struct Restore {
        ModuleLink& link;
        int retries;
        ~Restore() { link.setRetries(retries); }
    } restore{link, retries};
    while (trials.next()) {
        if (link.interrupted())
            co_return result;
        SearchTrial t{trials.port(), trials.rate(), false, false};
        // The trial before may have left its port open at another rate, so it is closed first.
        comm.CloseComm();
        t.opened = comm.OpenComm(t.port, t.rate) == 0;
        if (t.opened) {
            judge.startTrial();
            // The link hands over a reply as soon as it is complete, its echo taken off.
            const RequestResult r = co_await link.exchange(judge.probe());
            t.answered = judge.take(r.reply);
            if (t.answered) {
                result.port = t.port;
                result.rate = t.rate;
                result.address = judge.stationAddress();
            }
        } else {
            trials.notOpened();
        }
        result.trials.push_back(t);
        if (trial)
            trial(t);
        if (t.answered)
            co_return result;
    }
    comm.CloseComm();
    co_return result;
}

}  // namespace kx72::commission
