#include "Commissioning.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "ModuleLink.h"
#include "Registers.h"
#include "ReplyCheck.h"
#include "Settle.h"
#include "cComm.h"

namespace kx72::commission {
namespace {

// Registers read together, and where each item stands among them.
struct Group {
    std::uint16_t first;
    std::vector<std::pair<Item, std::uint16_t>> items;  // item, offset in the group
};

// The read groups of the item table, in their order, each from its lowest register.
const std::vector<Group>& Groups() {
    static const std::vector<Group> groups = [] {
        std::map<int, std::vector<const ItemRow*>> rows;
        for (const ItemRow& row : kItemTable) rows[row.readGroup].push_back(&row);
        std::vector<Group> out;
        for (const auto& [id, members] : rows) {
            Group group{members.front()->reg, {}};
            for (const ItemRow* row : members) group.first = std::min(group.first, row->reg);
            for (const ItemRow* row : members)
                group.items.push_back(
                    {row->item, static_cast<std::uint16_t>(row->reg - group.first)});
            out.push_back(std::move(group));
        }
        return out;
    }();
    return groups;
}

Value Decode(Item item, std::uint16_t word) {
    const auto signedWord = static_cast<std::int16_t>(word);
    switch (Row(item).kind) {
        case ItemKind::Reading:
            // A broken sensor reads -2048: a fault, never a temperature.
            return signedWord == kSensorFaultTenths ? Value::fault() : Value::of(signedWord);
        case ItemKind::Offset:
            return Value::of(signedWord);
        case ItemKind::Rate: {
            // A code outside the list of rates is no rate, whatever the module runs at.
            const std::int32_t rate = ModuleBaudRate(word);
            return rate > 0 ? Value::of(rate) : Value::invalid(word);
        }
        case ItemKind::Type:
            return word <= 1 ? Value::of(word) : Value::invalid(word);
        case ItemKind::Address:
            break;
    }
    return Value::of(word);
}

bool Contains(const std::vector<Item>& items, Item item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

bool Worse(RequestEnd a, RequestEnd b) {
    // No answer is worse than a refusal, which is worse than an answer.
    const auto rank = [](RequestEnd e) {
        return e == RequestEnd::NoAnswer ? 2 : e == RequestEnd::Exception;
    };
    return rank(a) > rank(b);
}

// The word to write, none when the value lies outside the item's domain.
std::optional<std::uint16_t> Encode(Item item, const Value& value) {
    const ItemRow& row = Row(item);
    if (!value.known() || !IsSettingRow(row))
        return std::nullopt;
    const std::int32_t n = value.number;
    if (n < row.domain.lowest || n > row.domain.highest)
        return std::nullopt;
    switch (row.kind) {
        case ItemKind::Rate:
            if (!IsUsableRate(n))
                return std::nullopt;
            return *ModuleBaudCode(n);
        case ItemKind::Offset:
            return static_cast<std::uint16_t>(static_cast<std::int16_t>(n));
        case ItemKind::Type:
        case ItemKind::Address:
        case ItemKind::Reading:
            break;
    }
    return static_cast<std::uint16_t>(n);
}

QString ExceptionDetail(const RequestResult& r) {
    return QString::fromStdString(
        ExceptionText(r.judgement.exceptionFunction, r.judgement.exceptionCode));
}

class Applier {
public:
    Applier(ModuleLink& link, const ApplyOptions& options) : link_(link), options_(options) {}

    Work<ApplyResult> run(WantedSettings wanted) {
        ApplyResult result;
        std::vector<Item> items;
        if (options_.readEverything) {
            items.assign(kAllItems.begin(), kAllItems.end());
        } else {
            for (const auto& [item, value] : wanted) items.push_back(item);
        }
        std::optional<RequestEnd> worst;
        result.asFound = co_await ReadItems(link_, items, &worst);
        result.foundRead = worst != RequestEnd::NoAnswer;
        baudNow_ = link_.comm().Baudrate();
        // A setting written before the trims changes what they read first: the module as found
        // is then read on its own.
        const bool writesFirst = WritesAny(wanted, result.asFound);
        const bool settleAsFound =
            result.foundRead && options_.asFoundCheck && !options_.trims.empty() && writesFirst;
        if (settleAsFound)
            co_await settleAsFoundReadings(result);

        bool anyFailed = false;
        std::set<int> typeFailed;  // the channels whose sensor type failed
        for (Item item : kSettings) {
            const auto want = std::find_if(wanted.begin(), wanted.end(),
                                           [item](const auto& w) { return w.first == item; });
            if (want == wanted.end())
                continue;
            SettingResult s;
            s.item = item;
            s.found = result.asFound[item];
            s.wanted = want->second;
            const ItemRow& row = Row(item);
            const bool dependsOnType =
                row.kind == ItemKind::Offset && typeFailed.count(row.channel) > 0;
            // How the module is reached changes only when everything else took.
            const bool last = row.kind == ItemKind::Address || row.kind == ItemKind::Rate;
            if (!result.foundRead || link_.interrupted() || dependsOnType || (last && anyFailed)) {
                s.outcome = Outcome::Skipped;
                s.reason = !result.foundRead ? Reason::NoAnswer : Reason::Skipped;
                s.left = s.found;
            } else {
                co_await apply(s);
            }
            if (s.outcome == Outcome::Failed) {
                anyFailed = true;
                if (row.kind == ItemKind::Type)
                    typeFailed.insert(row.channel);
            }
            result.settings.push_back(s);
        }
        for (const auto& [channel, reference] : options_.trims) {
            // A channel whose type or offset failed is not trimmed: its reading means nothing.
            const auto type = ChannelItem(ItemKind::Type, Row(channel).channel);
            const bool broken = std::any_of(
                result.settings.begin(), result.settings.end(), [&](const SettingResult& s) {
                    return (s.item == type || s.item == OffsetOf(channel)) && !s.passed();
                });
            if (!result.foundRead || link_.interrupted() || broken) {
                TrimResult skipped;
                skipped.channel = channel;
                skipped.reference = reference;
                skipped.end = link_.interrupted() ? TrimEnd::Interrupted
                              : !result.foundRead ? TrimEnd::NoAnswer
                                                  : TrimEnd::Fail;
                skipped.detail =
                    QCoreApplication::translate("Commissioning", "未校准: 此通道的设置未成功");
                result.trims.push_back(skipped);
                continue;
            }
            // Trim() in its two halves, so that each sample is told with its half.
            TrimResult t;
            if (co_await MeasureTrim(link_, channel, reference, options_.trim, t,
                                     trimSampled(channel, SettlePhase::BeforeTrim)))
                co_await WriteTrim(link_, t, options_.trim,
                                   trimSampled(channel, SettlePhase::AfterTrim));
            result.trims.push_back(t);
            // Nothing was written before this trim: what it read first is the module as found.
            if (!writesFirst && result.trims.back().errorBefore)
                result.asFoundError[channel] = *result.trims.back().errorBefore;
        }
        result.interrupted = link_.interrupted();
        // A plain write that is not to be read back is not read as left either.
        const bool readLeft = options_.verify || options_.readEverything;
        result.leftRead = !readLeft;
        if (!result.interrupted && readLeft) {
            std::optional<RequestEnd> leftWorst;
            result.asLeft = co_await ReadItems(link_, items, &leftWorst);
            // A module that went silent shows nothing, and so no sensor fault either.
            result.leftRead = leftWorst != RequestEnd::NoAnswer;
        }
        for (SettingResult& s : result.settings)
            if (!result.interrupted && readLeft && s.outcome != Outcome::Skipped)
                s.left = result.asLeft[s.item];
        result.baudNow = baudNow_;
        co_return result;
    }

private:
    // The sampled callback of one half of a trim; none when nobody listens.
    SampledFn trimSampled(Item channel, SettlePhase phase) const {
        if (!options_.trimSampled)
            return {};
        return [this, channel, phase](const Sample& sample, const SettleWindow& window) {
            options_.trimSampled(channel, phase, sample, window);
        };
    }

    // Whether any wanted setting differs from what the module was found with.
    static bool WritesAny(const WantedSettings& wanted, const Snapshot& found) {
        return std::any_of(wanted.begin(), wanted.end(),
                           [&](const auto& w) { return !(found[w.first] == w.second); });
    }

    // Each channel to trim, settled as the module was found, for its error as found. A channel
    // that does not settle has none, and the work goes on; an interrupt ends the work as
    // anywhere else.
    Work<> settleAsFoundReadings(ApplyResult& result) {
        for (const auto& [channel, reference] : options_.trims) {
            if (link_.interrupted())
                co_return;
            const SettleResult settled = co_await Settle(
                link_, channel, options_.trim.settle, trimSampled(channel, SettlePhase::AsFound));
            result.asFoundSettle[channel] = settled;
            if (settled.settled()) {
                result.asFoundError[channel] = SettledError(settled.mean, reference);
            } else if (settled.end != SettleEnd::Interrupted) {
                result.warnings << QCoreApplication::translate("Commissioning",
                                                               "%1 的原始误差未测得: %2")
                                       .arg(ItemName(channel), NotSettledReason(settled));
            }
        }
    }

    static QString NotSettledReason(const SettleResult& settled) {
        switch (settled.end) {
            case SettleEnd::Fault:
                return QCoreApplication::translate("Commissioning", "传感器故障");
            case SettleEnd::NoAnswer:
                return QCoreApplication::translate("Commissioning", "模块无应答");
            case SettleEnd::Exception:
                return settled.refusal;
            case SettleEnd::Unsettled:
            case SettleEnd::Settled:
            case SettleEnd::Interrupted:
                break;
        }
        return QCoreApplication::translate("Commissioning", "读数未稳定");
    }

    Work<> apply(SettingResult& s) {
        const std::optional<std::uint16_t> word = Encode(s.item, s.wanted);
        if (!word) {
            s.outcome = Outcome::Failed;
            s.reason = Reason::OutOfRange;
            s.left = s.found;
            co_return;
        }
        if (s.found == s.wanted) {
            s.outcome = Outcome::Unchanged;
            s.left = s.found;
            co_return;
        }
        const RequestResult written =
            co_await link_.exchange(WriteRegisterFrame(Row(s.item).reg, *word));
        if (written.end == RequestEnd::Exception) {
            s.outcome = Outcome::Failed;
            s.reason = Reason::Exception;
            s.detail = ExceptionDetail(written);
            s.left = s.found;
            co_return;
        }
        if (Row(s.item).kind == ItemKind::Rate) {
            co_await applyRate(s, written);
            co_return;
        }
        if (written.end == RequestEnd::NoAnswer) {
            s.outcome = Outcome::Failed;
            s.reason = Reason::NoAnswer;
            co_return;
        }
        if (!options_.verify) {
            s.outcome = Outcome::Written;
            co_return;
        }
        if (link_.interrupted()) {
            // The write stands; its read-back would not go out, and is no silent module.
            s.outcome = Outcome::Written;
            s.detail = QCoreApplication::translate("Commissioning", "已中断, 未回读");
            co_return;
        }
        co_await verify(s);
    }

    Work<> verify(SettingResult& s) {
        std::optional<RequestEnd> worst;
        // Named, not braced in the call: g++ 12 cannot keep an initializer list over a wait.
        const std::vector<Item> items(1, s.item);
        const Snapshot back = co_await ReadItems(link_, items, &worst);
        s.left = back[s.item];
        if (worst == RequestEnd::NoAnswer) {
            // The write was answered; only the read-back was not.
            s.outcome = Outcome::Written;
            s.reason = Reason::NoAnswer;
            s.detail = QCoreApplication::translate("Commissioning", "回读无应答");
        } else if (s.left == s.wanted) {
            s.outcome = Outcome::Verified;
        } else {
            s.outcome = Outcome::Failed;
            s.reason = worst == RequestEnd::Exception ? Reason::Exception : Reason::Mismatch;
        }
    }

    // The module answers the write at the old rate and takes the new one after: the new rate
    // is tried first (its answer may have been lost and the rate taken all the same), then the
    // old rate once.
    Work<> applyRate(SettingResult& s, RequestResult written) {
        const std::int32_t oldRate = link_.comm().Baudrate();
        const std::int32_t newRate = s.wanted.number;
        if (!options_.verify && written.end == RequestEnd::Answered) {
            s.outcome = Outcome::Written;
            baudNow_ = newRate;
            link_.reopenAt(newRate);
            co_return;
        }
        const std::array<std::int32_t, 2> rates = {newRate, oldRate};
        for (const std::int32_t rate : rates) {
            if (!link_.reopenAt(rate))
                continue;
            std::optional<RequestEnd> worst;
            const std::vector<Item> rateItem(1, s.item);
            const Snapshot back = co_await ReadItems(link_, rateItem, &worst);
            if (worst == RequestEnd::NoAnswer)
                continue;
            baudNow_ = rate;
            s.left = back[s.item];
            if (rate == newRate && s.left == s.wanted) {
                s.outcome = Outcome::Verified;
            } else {
                s.outcome = Outcome::Failed;
                s.reason = Reason::Mismatch;
                s.detail =
                    QCoreApplication::translate("Commissioning", "模块仍在 %1 bit/s").arg(rate);
            }
            co_return;
        }
        baudNow_.reset();
        s.outcome = Outcome::Failed;
        s.reason = Reason::NoAnswer;
        s.detail = QCoreApplication::translate("Commissioning", "新旧波特率下均无应答");
    }

    ModuleLink& link_;
    const ApplyOptions& options_;
    std::optional<std::int32_t> baudNow_;
};

}  // namespace

std::vector<ByteArray> ReadFrames(const std::vector<Item>& items) {
    std::vector<ByteArray> frames;
    for (const Group& group : Groups()) {
        // Only the registers from the first to the last item wanted: a read of one channel
        // asks one register, as short on the line as it can be.
        std::optional<std::uint16_t> lo, hi;
        for (const auto& [item, offset] : group.items) {
            if (!Contains(items, item))
                continue;
            lo = lo ? std::min(*lo, offset) : offset;
            hi = hi ? std::max(*hi, offset) : offset;
        }
        if (!lo)
            continue;
        const auto count = static_cast<std::uint16_t>(*hi - *lo + 1);
        frames.push_back(ReadRegistersFrame(static_cast<std::uint16_t>(group.first + *lo), count));
    }
    return frames;
}

void TakeReadEnd(const ByteArray& request, const RequestResult& result,
                 const std::vector<Item>& items, Snapshot& snapshot) {
    if (result.end == RequestEnd::Answered) {
        TakeReadAnswer(request, result.reply, snapshot);
        return;
    }
    if (request.size() < 6)
        return;
    const int first = request[2] << 8 | request[3];
    const int count = request[4] << 8 | request[5];
    const Value why = result.end == RequestEnd::Exception ? Value::exception() : Value::noAnswer();
    for (const Group& group : Groups())
        for (const auto& [item, offset] : group.items) {
            const int at = group.first + offset - first;
            if (at >= 0 && at < count && Contains(items, item))
                snapshot[item] = why;
        }
}

void TakeReadAnswer(const ByteArray& request, const ByteArray& answer, Snapshot& snapshot) {
    if (request.size() < 6)
        return;
    const int first = request[2] << 8 | request[3];
    const std::vector<std::uint16_t> words = RegisterValues(answer);
    for (const Group& group : Groups())
        for (const auto& [item, offset] : group.items) {
            const int at = group.first + offset - first;
            if (at >= 0 && at < static_cast<int>(words.size()))
                snapshot[item] = Decode(item, words[static_cast<std::size_t>(at)]);
        }
}

int ShortestReadIntervalMs(const std::vector<Item>& items, std::int32_t rate) {
    int ms = 0;
    for (const ByteArray& frame : ReadFrames(items))
        ms +=
            LineTimeMs(frame.size() + LongestReplyBytes(frame), rate) + ModuleLink::SilenceMs(rate);
    return ms;
}

Work<Snapshot> ReadItems(ModuleLink& link, std::vector<Item> items,
                         std::optional<RequestEnd>* worst, QString* refusal) {
    Snapshot snapshot;
    bool refused = false;
    for (const ByteArray& frame : ReadFrames(items)) {
        const RequestResult r = co_await link.exchange(frame);
        if (worst && (!*worst || Worse(r.end, **worst)))
            *worst = r.end;
        if (refusal && r.end == RequestEnd::Exception && !refused) {
            *refusal = ExceptionDetail(r);
            refused = true;
        }
        TakeReadEnd(frame, r, items, snapshot);
    }
    co_return snapshot;
}

bool ApplyResult::passed() const {
    if (!foundRead || !leftRead || interrupted || !asLeft.faults().empty())
        return false;
    // Every value of the record was read. An invalid value as found may have been put right
    // by a setting; as left it is what the module keeps.
    for (const Snapshot* s : {&asFound, &asLeft})
        if (s->holds(Value::Kind::NoAnswer) || s->holds(Value::Kind::Exception))
            return false;
    if (asLeft.holds(Value::Kind::Invalid))
        return false;
    return std::all_of(settings.begin(), settings.end(),
                       [](const SettingResult& s) { return s.passed(); }) &&
           std::all_of(trims.begin(), trims.end(), [](const TrimResult& t) { return t.passed(); });
}

Verdict VerdictOf(const ApplyResult& result) {
    if (result.passed())
        return Verdict::Pass;
    const auto unread = [&](Value::Kind kind) {
        return result.asFound.holds(kind) || result.asLeft.holds(kind);
    };
    // A module that refused a read has answered: a failed check, whatever else went silent. So
    // has one that refused a read of a trim.
    if (unread(Value::Kind::Exception) ||
        std::any_of(result.trims.begin(), result.trims.end(),
                    [](const TrimResult& t) { return t.end == TrimEnd::Exception; }))
        return Verdict::FailedCheck;
    if (!result.foundRead)
        return Verdict::NoAnswer;
    const bool silentAtTheEnd = !result.leftRead || unread(Value::Kind::NoAnswer);
    // A setting that failed only for want of an answer is a module that went silent.
    const bool silent =
        std::any_of(result.settings.begin(), result.settings.end(),
                    [](const auto& s) {
                        return s.outcome == Outcome::Failed && s.reason == Reason::NoAnswer;
                    }) ||
        std::any_of(result.trims.begin(), result.trims.end(),
                    [](const TrimResult& t) { return t.end == TrimEnd::NoAnswer; });
    const bool refused =
        result.asLeft.holds(Value::Kind::Invalid) ||
        std::any_of(result.settings.begin(), result.settings.end(),
                    [](const auto& s) {
                        return s.outcome == Outcome::Failed && s.reason != Reason::NoAnswer;
                    }) ||
        std::any_of(result.trims.begin(), result.trims.end(),
                    [](const TrimResult& t) { return !t.passed() && t.end != TrimEnd::NoAnswer; });
    return (silent || silentAtTheEnd) && !refused ? Verdict::NoAnswer : Verdict::FailedCheck;
}

Work<ApplyResult> Apply(ModuleLink& link, WantedSettings wanted, ApplyOptions options) {
    Applier applier(link, options);
    co_return co_await applier.run(std::move(wanted));
}

}  // namespace kx72::commission
