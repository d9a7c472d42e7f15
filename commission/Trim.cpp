/*
 * Trims one channel's offset in two halves that share a TrimResult the caller owns. MeasureTrim
 * reads the present offset, waits for a settled reading and computes the new offset; WriteTrim,
 * run only when that returned true, writes it, settles again and has the remaining error judged. A
 * half that stops early sets end first, so json() can report the figures reached by then.
 */
#include "Trim.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

#include "Commissioning.h"
#include "FrameCodec.h"
#include "ModuleLink.h"
#include "Registers.h"

namespace kx72::commission {

// Interrupted breaks out to the last return, which also catches a value outside the enum. With no
// default case, a compiler can warn when a new end is left out here.
QString TrimEndName(TrimEnd end) {
    switch (end) {
        case TrimEnd::Pass:
            return QStringLiteral("pass");
        case TrimEnd::Fail:
            return QStringLiteral("fail");
        case TrimEnd::Unsettled:
            return QStringLiteral("unsettled");
        case TrimEnd::Fault:
            return QStringLiteral("fault");
        case TrimEnd::OutOfRange:
            return QStringLiteral("out_of_range");
        case TrimEnd::NoAnswer:
            return QStringLiteral("no_answer");
        case TrimEnd::Exception:
            return QStringLiteral("exception");
        case TrimEnd::WriteFailed:
            return QStringLiteral("write_failed");
        case TrimEnd::Interrupted:
            break;
    }
    return QStringLiteral("interrupted");
}

// Looks up the offset item with the channel number of the given item's row; when there is none the
// result is Offset1, not an error.
Item OffsetOf(Item channel) {
    return ChannelItem(ItemKind::Offset, Row(channel).channel).value_or(Item::Offset1);
}

int TrimmedOffsetTenths(int offsetTenths, double reference, double reading) {
    // The correction in tenths, from the decimal texts of the figures, so that 0.15 is a
    // half and rounds to even as the window rounds a typed 0.15.
    const double correction = (reference - reading) * 10.0;
    // The inner rounding to six decimals removes binary error before the half is decided. With
    // reference 25.15 and reading 25.0 the product is 1.49999999999999, which would round to 1;
    // cleaned to 1.5 it goes to the even 2, so an offset of 5 becomes 7.
    const double rounded = RoundHalfEven(std::round(correction * 1e6) / 1e6);
    return offsetTenths + static_cast<int>(rounded);
}

namespace {

// An error or a reference as written: to 0.01.
QJsonValue Degrees(const std::optional<double>& v) {
    return v ? QJsonValue(Hundredths(*v)) : QJsonValue();
}

// The figures a judgement would add, each null: a trim that never came to an error after.
void PutNoJudgement(QJsonObject& out) {
    for (const char* key : {"tolerance", "uncertainty", "tur", "decision_rule", "verdict"})
        out.insert(QLatin1String(key), QJsonValue());
}

}  // namespace

// Positive when the channel reads high. A mean of 25.1234 against 25.00 becomes 25.123 - 25.00 =
// 0.123, reported as 0.12.
double SettledError(double mean, double reference) {
    return Hundredths(Thousandths(mean) - Hundredths(reference));
}

QJsonObject TrimResult::json() const {
    QJsonObject out;
    out.insert(QStringLiteral("channel"), ItemName(channel));
    out.insert(QStringLiteral("reference"), Hundredths(reference));
    // The settled mean the offset was computed from, to 0.001.
    out.insert(QStringLiteral("reading"),
               before.samples > 0 ? QJsonValue(Thousandths(before.mean)) : QJsonValue());
    out.insert(QStringLiteral("offset_old"), JsonValue(OffsetOf(channel), offsetOld));
    out.insert(QStringLiteral("offset_new"), JsonValue(OffsetOf(channel), offsetNew));
    out.insert(QStringLiteral("error_before"), Degrees(errorBefore));
    out.insert(QStringLiteral("error_after"), Degrees(errorAfter));
    out.insert(QStringLiteral("result"), TrimEndName(end));
    out.insert(QStringLiteral("written"), written);
    out.insert(QStringLiteral("settle_before"), before.json());
    out.insert(QStringLiteral("settle_after"), after.json());
    if (judgement)
        judgement->putInto(out);
    else
        PutNoJudgement(out);
    // Unlike the figures above, which are null when missing, this key is left out altogether when
    // there is nothing to say.
    if (!detail.isEmpty())
        out.insert(QStringLiteral("detail"), detail);
    return out;
}

namespace {

// The verdict on the error after: only a pass passes; a conditional ends the trim as a fail.
void JudgeAfter(TrimResult& t, const TrimOptions& options) {
    // Dereferences errorAfter, so both paths of WriteTrim set it before they call this.
    t.judgement = JudgePoint(*t.errorAfter, options.tolerance, options.rule, options.instrument);
    t.end = t.judgement->verdict == PointVerdict::Pass ? TrimEnd::Pass : TrimEnd::Fail;
}

// Called only once settled() was false. The Settled case is there to complete the switch, and its
// Pass is not a verdict.
TrimEnd EndOfSettling(SettleEnd e) {
    switch (e) {
        case SettleEnd::Unsettled:
            return TrimEnd::Unsettled;
        case SettleEnd::Fault:
            return TrimEnd::Fault;
        case SettleEnd::NoAnswer:
            return TrimEnd::NoAnswer;
        case SettleEnd::Exception:
            return TrimEnd::Exception;
        case SettleEnd::Interrupted:
            return TrimEnd::Interrupted;
        case SettleEnd::Settled:
            break;
    }
    return TrimEnd::Pass;
}

}  // namespace

Work<bool> MeasureTrim(ModuleLink& link, Item channel, double reference, TrimOptions options,
                       TrimResult& t, SampledFn sampled) {
    // Clears whatever an earlier measurement left in t, so a stop further down cannot show old
    // figures.
    t = TrimResult{};
    t.channel = channel;
    t.reference = reference;
    const Item offset = OffsetOf(channel);

    const std::vector<Item> items(1, offset);
    QString refusal;
    // Read before the settling because the new offset builds on this value, and a module that
    // refuses or stays silent ends the trim here without the long wait for a settled reading.
    t.offsetOld = (co_await ReadItems(link, items, nullptr, &refusal))[offset];
    if (t.offsetOld.kind == Value::Kind::Exception) {
        t.end = TrimEnd::Exception;
        t.detail = refusal;
        co_return false;
    }
    if (!t.offsetOld.known()) {
        // A missing value alone does not tell a stopped link from a silent module, so the link is
        // asked.
        t.end = link.interrupted() ? TrimEnd::Interrupted : TrimEnd::NoAnswer;
        co_return false;
    }
    t.before = co_await Settle(link, channel, options.settle, sampled);
    if (!t.before.settled()) {
        t.end = EndOfSettling(t.before.end);
        t.detail = t.before.refusal;
        co_return false;
    }
    t.errorBefore = SettledError(t.before.mean, reference);
    // Uses the mean and reference rounded as json() reports them, so the new offset can be
    // recomputed from the record. Offset 5, reference 25.00 and mean 25.312 give -3.12 tenths,
    // rounded to -3, so the new offset is 2 (0.2 degrees).
    const int wanted =
        TrimmedOffsetTenths(t.offsetOld.number, Hundredths(reference), Thousandths(t.before.mean));
    t.offsetNew = Value::of(wanted);
    // offsetNew is already stored, so the record shows the value that did not fit; nothing has
    // been written at this point.
    if (wanted < kMinOffsetTenths || wanted > kMaxOffsetTenths) {
        t.end = TrimEnd::OutOfRange;
        t.detail =
            QCoreApplication::translate("Trim", "新偏移值 %1 超出 -12.8..12.7").arg(wanted / 10.0);
        co_return false;
    }
    co_return true;
}

Work<SettingResult> WriteTrim(ModuleLink& link, TrimResult& t, TrimOptions options,
                              SampledFn sampled) {
    // A correction of up to half a tenth rounds to zero: a channel 0.04 degrees high needs -0.4
    // tenths and keeps its offset. The tolerance may still fail it.
    if (t.offsetNew == t.offsetOld) {
        // Nothing to write, and nothing changed on the module: the settled reading stands as the
        // reading after, and the tolerance judges it.
        SettingResult s;
        s.item = OffsetOf(t.channel);
        s.outcome = Outcome::Unchanged;
        s.found = s.wanted = s.left = t.offsetOld;
        t.written = false;
        t.after = t.before;
        t.errorAfter = t.errorBefore;
        JudgeAfter(t, options);
        t.detail = QCoreApplication::translate("Trim", "偏移值无需更改");
        co_return s;
    }
    ApplyOptions writeOnly;
    writeOnly.readEverything = false;
    WantedSettings wanted;
    wanted.emplace_back(OffsetOf(t.channel), t.offsetNew);
    const ApplyResult written = co_await Apply(link, wanted, writeOnly);
    // One setting was asked for, so its result is the first entry; this needs Apply to return at
    // least one.
    const SettingResult s = written.settings.front();
    // An offset the module had already is no write.
    t.written = s.outcome == Outcome::Written || s.outcome == Outcome::Verified;
    // written is set before this test, so it also holds its value when the trim stops here.
    if (!s.passed()) {
        t.end = written.interrupted ? TrimEnd::Interrupted : TrimEnd::WriteFailed;
        // The setting's own text goes first; the name of the reason stands in when there is none.
        t.detail = s.detail.isEmpty() ? ReasonName(s.reason) : s.detail;
        co_return s;
    }

    t.after = co_await Settle(link, t.channel, options.settle, sampled);
    if (!t.after.settled()) {
        t.end = EndOfSettling(t.after.end);
        // May hold two notes, the refusal of the second reading and the fact that the module now
        // keeps the new offset although no error after is known.
        QStringList detail;
        if (!t.after.refusal.isEmpty())
            detail << t.after.refusal;
        if (t.written)
            detail << QCoreApplication::translate("Trim", "新偏移值已写入");
        t.detail = detail.join(QStringLiteral("; "));
        co_return s;
    }
    t.errorAfter = SettledError(t.after.mean, t.reference);
    JudgeAfter(t, options);
    // Nothing puts the old offset back after a fail, so the detail says the new one is on the
    // module.
    if (t.end == TrimEnd::Fail && t.written)
        t.detail = QCoreApplication::translate("Trim", "新偏移值已写入");
    co_return s;
}

// t lives in this coroutine until both halves are done, which keeps the reference they hold valid.
// The SettingResult of WriteTrim is dropped, since t carries the end and detail. The same sampled
// hears both readings and is not told which one a sample belongs to.
Work<TrimResult> Trim(ModuleLink& link, Item channel, double reference, TrimOptions options,
                      SampledFn sampled) {
    TrimResult t;
    if (co_await MeasureTrim(link, channel, reference, options, t, sampled))
        co_await WriteTrim(link, t, options, sampled);
    co_return t;
}

}  // namespace kx72::commission
