#include "Trim.h"

#include <QCoreApplication>
#include <cmath>

#include "Commissioning.h"
#include "FrameCodec.h"
#include "ModuleLink.h"
#include "Registers.h"

namespace kx72::commission {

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
        case TrimEnd::WriteFailed:
            return QStringLiteral("write_failed");
        case TrimEnd::Interrupted:
            break;
    }
    return QStringLiteral("interrupted");
}

Item OffsetOf(Item channel) {
    return channel == Item::Ch2 ? Item::Offset2 : Item::Offset1;
}

int TrimmedOffsetTenths(int offsetTenths, double reference, double reading) {
    // The correction in tenths, from the decimal texts of the figures, so that 0.15 is a
    // half and rounds to even as the window rounds a typed 0.15.
    const double correction = (reference - reading) * 10.0;
    const double rounded = RoundHalfEven(std::round(correction * 1e6) / 1e6);
    return offsetTenths + static_cast<int>(rounded);
}

namespace {

QJsonValue Degrees(const std::optional<double>& v) {
    // Shortest decimal of a figure in tenths and hundredths.
    return v ? QJsonValue(std::round(*v * 1000.0) / 1000.0) : QJsonValue();
}

}  // namespace

QJsonObject TrimResult::json() const {
    QJsonObject out;
    out.insert(QStringLiteral("channel"), ItemName(channel));
    out.insert(QStringLiteral("reference"), reference);
    out.insert(QStringLiteral("reading"), before.samples > 0 ? Degrees(before.mean) : QJsonValue());
    out.insert(QStringLiteral("offset_old"), JsonValue(OffsetOf(channel), offsetOld));
    out.insert(QStringLiteral("offset_new"), JsonValue(OffsetOf(channel), offsetNew));
    out.insert(QStringLiteral("error_before"), Degrees(errorBefore));
    out.insert(QStringLiteral("error_after"), Degrees(errorAfter));
    out.insert(QStringLiteral("result"), TrimEndName(end));
    out.insert(QStringLiteral("written"), written);
    out.insert(QStringLiteral("settle_before"), before.json());
    out.insert(QStringLiteral("settle_after"), after.json());
    if (!detail.isEmpty())
        out.insert(QStringLiteral("detail"), detail);
    return out;
}

namespace {

TrimEnd EndOfSettling(SettleEnd e) {
    switch (e) {
        case SettleEnd::Unsettled:
            return TrimEnd::Unsettled;
        case SettleEnd::Fault:
            return TrimEnd::Fault;
        case SettleEnd::NoAnswer:
            return TrimEnd::NoAnswer;
        case SettleEnd::Interrupted:
            return TrimEnd::Interrupted;
        case SettleEnd::Settled:
            break;
    }
    return TrimEnd::Pass;
}

}  // namespace

bool MeasureTrim(ModuleLink& link, Item channel, double reference, const TrimOptions& options,
                 TrimResult& t, const SampledFn& sampled) {
    t = TrimResult{};
    t.channel = channel;
    t.reference = reference;
    const Item offset = OffsetOf(channel);

    t.offsetOld = ReadItems(link, {offset})[offset];
    if (!t.offsetOld.known()) {
        t.end = link.interrupted() ? TrimEnd::Interrupted : TrimEnd::NoAnswer;
        return false;
    }
    t.before = Settle(link, channel, options.settle, sampled);
    if (!t.before.settled()) {
        t.end = EndOfSettling(t.before.end);
        return false;
    }
    t.errorBefore = t.before.mean - reference;
    const int wanted = TrimmedOffsetTenths(t.offsetOld.number, reference, t.before.mean);
    t.offsetNew = Value::of(wanted);
    if (wanted < kMinOffsetTenths || wanted > kMaxOffsetTenths) {
        t.end = TrimEnd::OutOfRange;
        t.detail =
            QCoreApplication::translate("Trim", "新偏移值 %1 超出 -12.8..12.7").arg(wanted / 10.0);
        return false;
    }
    return true;
}

SettingResult WriteTrim(ModuleLink& link, TrimResult& t, const TrimOptions& options,
                        const SampledFn& sampled) {
    ApplyOptions writeOnly;
    writeOnly.readEverything = false;
    const ApplyResult written = Apply(link, {{OffsetOf(t.channel), t.offsetNew}}, writeOnly);
    const SettingResult& s = written.settings.front();
    t.written = s.passed();
    if (!t.written) {
        t.end = written.interrupted ? TrimEnd::Interrupted : TrimEnd::WriteFailed;
        t.detail = s.detail.isEmpty() ? ReasonName(s.reason) : s.detail;
        return s;
    }

    t.after = Settle(link, t.channel, options.settle, sampled);
    if (!t.after.settled()) {
        t.end = EndOfSettling(t.after.end);
        t.detail = QCoreApplication::translate("Trim", "新偏移值已写入");
        return s;
    }
    t.errorAfter = t.after.mean - t.reference;
    t.end = std::fabs(*t.errorAfter) <= options.tolerance + 1e-9 ? TrimEnd::Pass : TrimEnd::Fail;
    if (t.end == TrimEnd::Fail)
        t.detail = QCoreApplication::translate("Trim", "新偏移值已写入");
    return s;
}

TrimResult Trim(ModuleLink& link, Item channel, double reference, const TrimOptions& options,
                const SampledFn& sampled) {
    TrimResult t;
    if (MeasureTrim(link, channel, reference, options, t, sampled))
        WriteTrim(link, t, options, sampled);
    return t;
}

}  // namespace kx72::commission
