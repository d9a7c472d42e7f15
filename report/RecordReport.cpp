#include "RecordReport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

#include "Fonts.h"
#include "PdfReadBack.h"
#include "Record.h"
#include "Registers.h"

namespace kx72 {
namespace {

using namespace commission;

const QColor kInk(0x1e, 0x1e, 0x1e);
const QColor kMuted(0x5f, 0x63, 0x68);
const QColor kRule(0xa0, 0xa4, 0xa8);
const QColor kHeaderFill(0xe6, 0xea, 0xee);
const QColor kChangedFill(0xfd, 0xf3, 0xd0);
const QColor kPass(0x1b, 0x7f, 0x3b);
const QColor kFail(0xc6, 0x28, 0x28);
// Neither a pass nor a fail: a conditional verdict, a warning.
const QColor kCaution(0xb2, 0x6a, 0x00);

// A value that was not read, or not answered.
const QString kNoValue = QStringLiteral("—");

constexpr double kMarginMm = 15;
// The rule under a table's row; the next row's tint starts below it, so that it stays seen.
constexpr double kRowRuleMm = 0.2;
constexpr double kMinScale = 0.75;  // below this the table text (9 pt at full size) is too small

// The warning a check's table gives when its errors differ by more than the tolerance; the
// record's own list carries it too, in the language it was made in.
const char* const kSpanErrorText =
    QT_TRANSLATE_NOOP("RecordReport", "量程误差: 偏移无法修正, 模块或传感器需检修");

// A record made from raw readings may still carry a broken sensor's reading as a number; it
// is never a temperature.
bool IsFault(Item item, const Value& value) {
    return value.kind == Value::Kind::Fault ||
           (IsReading(item) && value.known() && value.number == kSensorFaultTenths);
}

QString ValueCell(Item item, const Value& value) {
    if (IsFault(item, value))
        return QCoreApplication::translate("RecordReport", "故障");
    switch (value.kind) {
        case Value::Kind::Invalid:
            return QCoreApplication::translate("RecordReport", "无效");
        case Value::Kind::NoAnswer:
            return QCoreApplication::translate("RecordReport", "无应答");
        case Value::Kind::Exception:
            return QCoreApplication::translate("RecordReport", "异常应答");
        case Value::Kind::None:
            return kNoValue;
        case Value::Kind::Fault:
        case Value::Kind::Number:
            break;
    }
    const QString text = ValueText(item, value);
    switch (Row(item).kind) {
        case ItemKind::Reading:
        case ItemKind::Offset:
            // Always the tenth, so that a column of temperatures lines up: 25.0, not 25.
            return QString::number(value.number / 10.0, 'f', 1) + QStringLiteral(" °C");
        case ItemKind::Rate:
            return text + QStringLiteral(" bit/s");
        case ItemKind::Type:
        case ItemKind::Address:
            break;
    }
    return text;
}

QString OutcomeLabel(Outcome outcome) {
    switch (outcome) {
        case Outcome::Unchanged:
            return QCoreApplication::translate("RecordReport", "无需更改");
        case Outcome::Written:
            return QCoreApplication::translate("RecordReport", "已写入");
        case Outcome::Verified:
            return QCoreApplication::translate("RecordReport", "已写入并核实");
        case Outcome::Failed:
            return QCoreApplication::translate("RecordReport", "失败");
        case Outcome::Skipped:
            break;
    }
    return QCoreApplication::translate("RecordReport", "跳过");
}

QString ReasonLabel(Reason reason) {
    switch (reason) {
        case Reason::None:
            return {};
        case Reason::NoAnswer:
            return QCoreApplication::translate("RecordReport", "无应答");
        case Reason::Exception:
            return QCoreApplication::translate("RecordReport", "异常应答");
        case Reason::Mismatch:
            return QCoreApplication::translate("RecordReport", "读回不符");
        case Reason::Skipped:
            return QCoreApplication::translate("RecordReport", "因前项失败跳过");
        case Reason::OutOfRange:
            return QCoreApplication::translate("RecordReport", "超出范围");
    }
    return {};
}

QString TrimResultLabel(const QString& name) {
    static const std::pair<const char*, const char*> labels[] = {
        {"pass", QT_TRANSLATE_NOOP("RecordReport", "通过")},
        {"fail", QT_TRANSLATE_NOOP("RecordReport", "未通过")},
        {"unsettled", QT_TRANSLATE_NOOP("RecordReport", "读数未稳定")},
        {"fault", QT_TRANSLATE_NOOP("RecordReport", "传感器故障")},
        {"out_of_range", QT_TRANSLATE_NOOP("RecordReport", "偏移超出范围")},
        {"no_answer", QT_TRANSLATE_NOOP("RecordReport", "无应答")},
        {"exception", QT_TRANSLATE_NOOP("RecordReport", "异常应答")},
        {"write_failed", QT_TRANSLATE_NOOP("RecordReport", "写入失败")},
        {"interrupted", QT_TRANSLATE_NOOP("RecordReport", "已中断")},
    };
    for (const auto& [key, label] : labels)
        if (name == QLatin1String(key))
            return QCoreApplication::translate("RecordReport", label);
    return name.isEmpty() ? kNoValue : name;
}

// A figure at the decimals the record keeps it to; never "-0.00".
QString Fixed(double value, int decimals) {
    const double rounded = RoundTo(value, decimals);
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals);
}

// A figure in degrees at the decimals it means: a settled mean 3, references, readings and
// errors 2, offsets (tenths in the module) 1.
QString Degrees(const QJsonValue& value, int decimals) {
    if (!value.isDouble())
        return kNoValue;
    return Fixed(value.toDouble(), decimals) + QStringLiteral(" °C");
}

// A criterion in degrees (a tolerance, an uncertainty, a band): two decimals, or three when
// the third is not 0.
QString Criterion(double value) {
    QString text = Fixed(value, 3);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

QString DecisionRuleLabel(DecisionRule rule) {
    return rule == DecisionRule::Guarded
               ? QCoreApplication::translate("RecordReport", "保护带判定 (guarded)")
               : QCoreApplication::translate("RecordReport", "简单判定 (simple)");
}

QString TimeCell(const QDateTime& time) {
    if (!time.isValid())
        return kNoValue;
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" (UTC%1%2:%3)")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString OrNone(const QString& text) {
    return text.trimmed().isEmpty() ? kNoValue : text;
}

QString KindLabel(const QString& kind) {
    if (kind == QLatin1String("apply"))
        return QCoreApplication::translate("RecordReport", "写入设置");
    if (kind == QLatin1String("trim"))
        return QCoreApplication::translate("RecordReport", "偏移校准");
    if (kind == QLatin1String("check"))
        return QCoreApplication::translate("RecordReport", "多点校验");
    return OrNone(kind);
}

// ---- What the page says, before any of it is placed ------------------------------------

struct Cell {
    QString text;
    QColor color = kInk;
    bool bold = false;
    Qt::TextElideMode elide = Qt::ElideRight;
    int lines = 1;  // at most; the row grows for them
};
using Row = std::vector<Cell>;

struct Table {
    QString heading;
    std::vector<double> widths;  // parts of the page's width
    Row header;
    std::vector<Row> rows;
    std::vector<bool> marked;  // rows drawn on a tint: as left differs from as found
    QString empty;             // the one line when there are no rows
    bool cuttable = true;      // rows beyond what fits may be summed up in a last line
    Cell note;                 // a line under the table, when it has a text
};

struct Fact {
    QString label;
    Cell value;
    bool wide = false;  // a line of its own
};

// A value of the facts: bold, or muted when there is none.
Cell FactValue(const QString& text) {
    return text == kNoValue ? Cell{text, kMuted} : Cell{text, kInk, true};
}

struct Content {
    QString title, subtitle;
    bool passed = false, interrupted = false;
    std::vector<Fact> facts;  // the module, who and when: two to a line
    // The reference instrument, how the points were judged and the errors as found.
    QString judgingHeading;
    std::vector<Fact> judging;
    std::vector<Cell> warnings;
    std::vector<Table> tables;  // in the page's order
    QString signer, signedAt;   // the one who calibrated, and when
    QString footerLeft, footerRight;
};

// The verdict on one point; "conditional" is a word of its own, neither green nor red.
Cell VerdictCell(const QJsonValue& verdict) {
    const QString name = verdict.toString();
    if (name == QLatin1String("pass"))
        return {QCoreApplication::translate("RecordReport", "合格"), kPass};
    if (name == QLatin1String("fail"))
        return {QCoreApplication::translate("RecordReport", "不合格"), kFail, true};
    if (name == QLatin1String("conditional"))
        return {QCoreApplication::translate("RecordReport", "待定"), kCaution, true};
    return {OrNone(name), name.isEmpty() ? kMuted : kInk};
}

Table ItemsTable(const ModuleRecord& record) {
    Table t;
    t.heading = QCoreApplication::translate("RecordReport", "调试前后 (as found / as left)");
    t.widths = {52, 24, 42, 42, 20};
    t.header = {{QCoreApplication::translate("RecordReport", "项目")},
                {QCoreApplication::translate("RecordReport", "代码")},
                {QCoreApplication::translate("RecordReport", "调试前")},
                {QCoreApplication::translate("RecordReport", "调试后")},
                {QCoreApplication::translate("RecordReport", "变化")}};
    for (Item item : kAllItems) {
        const Value found = record.asFound[item];
        const Value left = record.asLeft[item];
        const auto cell = [&](const Value& v) {
            Cell c{ValueCell(item, v)};
            if (IsFault(item, v) || v.unread())
                c.color = kFail;
            else if (!v.known())
                c.color = kMuted;
            return c;
        };
        // An invalid value put right was changed too.
        const bool changed =
            found != left && left.known() && (found.known() || found.kind == Value::Kind::Invalid);
        const bool isSetting = !IsReading(item);
        t.rows.push_back(
            {{ItemCaption(item)},
             {ItemName(item), kMuted},
             cell(found),
             cell(left),
             {changed && isSetting ? QCoreApplication::translate("RecordReport", "已更改")
                                   : QString(),
              kInk}});
        t.marked.push_back(changed && isSetting);
    }
    return t;
}

Table SettingsTable(const ModuleRecord& record) {
    Table t;
    t.heading = QCoreApplication::translate("RecordReport", "设置结果");
    t.widths = {32, 24, 21, 22, 21, 60};
    t.header = {{QCoreApplication::translate("RecordReport", "设置")},
                {QCoreApplication::translate("RecordReport", "结果")},
                {QCoreApplication::translate("RecordReport", "调试前")},
                {QCoreApplication::translate("RecordReport", "目标值")},
                {QCoreApplication::translate("RecordReport", "调试后")},
                {QCoreApplication::translate("RecordReport", "原因")}};
    t.empty = record.profile ? QCoreApplication::translate("RecordReport", "配置文件未要求任何设置")
                             : QCoreApplication::translate("RecordReport", "未写入任何设置");
    for (const SettingResult& s : record.settings) {
        QString reason;
        if (s.reason != Reason::None)
            reason = ReasonLabel(s.reason) + QStringLiteral(" (") + ReasonName(s.reason) +
                     QLatin1Char(')');
        if (!s.detail.isEmpty())
            reason += (reason.isEmpty() ? QString() : QStringLiteral(": ")) + s.detail;
        const QColor resultColor = s.passed() ? kPass : kFail;
        t.rows.push_back({{ItemCaption(s.item) + QStringLiteral(" ") + ItemName(s.item)},
                          {OutcomeLabel(s.outcome), resultColor, !s.passed()},
                          {ValueCell(s.item, s.found)},
                          {ValueCell(s.item, s.wanted), kInk, true},
                          {ValueCell(s.item, s.left)},
                          {OrNone(reason), s.passed() ? kMuted : kFail, false, Qt::ElideRight, 2}});
        t.marked.push_back(false);
    }
    return t;
}

Table TrimsTable(const ModuleRecord& record) {
    Table t;
    t.heading = QCoreApplication::translate("RecordReport", "偏移校准");
    t.widths = {17, 20, 21, 15, 15, 17, 17, 23, 35};
    t.header = {{QCoreApplication::translate("RecordReport", "通道")},
                {QCoreApplication::translate("RecordReport", "参考值")},
                {QCoreApplication::translate("RecordReport", "读数")},
                {QCoreApplication::translate("RecordReport", "原偏移")},
                {QCoreApplication::translate("RecordReport", "新偏移")},
                {QCoreApplication::translate("RecordReport", "校准前误差")},
                {QCoreApplication::translate("RecordReport", "校准后误差")},
                {QCoreApplication::translate("RecordReport", "判定")},
                {QCoreApplication::translate("RecordReport", "结果")}};
    t.empty = QCoreApplication::translate("RecordReport", "未做偏移校准");
    for (const QJsonValue& entry : record.trims) {
        const QJsonObject o = entry.toObject();
        const QString end = o.value(QStringLiteral("result")).toString();
        const bool passed = end == QLatin1String("pass");
        QString result = TrimResultLabel(end);
        if (!passed && o.value(QStringLiteral("written")).toBool())
            result += QCoreApplication::translate("RecordReport", ", 新偏移已写入");
        // The reading is the settled mean the new offset was computed from.
        t.rows.push_back({{OrNone(o.value(QStringLiteral("channel")).toString())},
                          {Degrees(o.value(QStringLiteral("reference")), 2)},
                          {Degrees(o.value(QStringLiteral("reading")), 3)},
                          {Degrees(o.value(QStringLiteral("offset_old")), 1)},
                          {Degrees(o.value(QStringLiteral("offset_new")), 1), kInk, true},
                          {Degrees(o.value(QStringLiteral("error_before")), 2)},
                          {Degrees(o.value(QStringLiteral("error_after")), 2), kInk, true},
                          VerdictCell(o.value(QStringLiteral("verdict"))),
                          {result, passed ? kPass : kFail, !passed, Qt::ElideRight, 2}});
        t.marked.push_back(false);
    }
    return t;
}

// Under a check's points: whether their errors differ by more than the tolerance, and by how
// much they differ.
Cell SpanNote(const ModuleRecord& record, const std::vector<double>& errors) {
    QString spread;
    if (errors.size() >= 2) {
        const auto [low, high] = std::minmax_element(errors.begin(), errors.end());
        spread = QCoreApplication::translate("RecordReport", " (各点误差相差 %1 °C, 允差 ±%2 °C)")
                     .arg(Fixed(*high - *low, 2), Criterion(record.tolerance));
    }
    if (record.spanError)
        return {QCoreApplication::translate("RecordReport", kSpanErrorText) + spread, kFail, true,
                Qt::ElideRight, 2};
    if (errors.size() < 2)
        return {QCoreApplication::translate("RecordReport", "量程误差: —"), kMuted};
    return {QCoreApplication::translate("RecordReport", "量程误差: 无") + spread, kMuted, false,
            Qt::ElideRight, 2};
}

Table CheckTable(const ModuleRecord& record) {
    Table t;
    const QString channel = record.channel ? ItemCaption(*record.channel) + QStringLiteral(" (") +
                                                 ItemName(*record.channel) + QLatin1Char(')')
                                           : kNoValue;
    t.heading = QCoreApplication::translate("RecordReport", "多点校验: %1").arg(channel);
    t.widths = {22, 24, 24, 24, 23, 63};
    t.header = {{QCoreApplication::translate("RecordReport", "标称值")},
                {QCoreApplication::translate("RecordReport", "参考值")},
                {QCoreApplication::translate("RecordReport", "读数")},
                {QCoreApplication::translate("RecordReport", "误差")},
                {QCoreApplication::translate("RecordReport", "判定")},
                {QCoreApplication::translate("RecordReport", "说明")}};
    t.empty = QCoreApplication::translate("RecordReport", "没有校验点");
    std::vector<double> errors;
    for (const QJsonValue& entry : record.points) {
        const QJsonObject o = entry.toObject();
        const QJsonValue error = o.value(QStringLiteral("error"));
        if (error.isDouble())
            errors.push_back(Hundredths(error.toDouble()));
        t.rows.push_back({{Degrees(o.value(QStringLiteral("nominal")), 2)},
                          {Degrees(o.value(QStringLiteral("reference")), 2)},
                          {Degrees(o.value(QStringLiteral("reading")), 2)},
                          {Degrees(error, 2), kInk, true},
                          VerdictCell(o.value(QStringLiteral("verdict"))),
                          {OrNone(o.value(QStringLiteral("detail")).toString()), kMuted}});
        t.marked.push_back(false);
    }
    t.note = SpanNote(record, errors);
    return t;
}

// A record written before records named their kind does not say how its trims were judged.
bool SaysHowItJudged(const ModuleRecord& record) {
    return !record.kind.isEmpty();
}

std::optional<double> RecordTur(const ModuleRecord& record) {
    if (!SaysHowItJudged(record))
        return std::nullopt;
    return TestUncertaintyRatio(record.tolerance, record.instrument);
}

std::vector<Fact> JudgingFacts(const ModuleRecord& record) {
    std::vector<Fact> f;
    if (const auto& i = record.instrument) {
        f.push_back({QCoreApplication::translate("RecordReport", "参考仪器"),
                     FactValue(i->description.trimmed().isEmpty()
                                   ? OrNone(i->id)
                                   : OrNone(i->id) + QStringLiteral(" · ") + i->description)});
        f.push_back({QCoreApplication::translate("RecordReport", "证书编号"),
                     FactValue(OrNone(i->certificate))});
        f.push_back({QCoreApplication::translate("RecordReport", "不确定度"),
                     FactValue(QCoreApplication::translate("RecordReport", "U = %1 °C (k = 2)")
                                   .arg(Criterion(i->uncertainty)))});
        f.push_back({QCoreApplication::translate("RecordReport", "有效期至"),
                     FactValue(i->validUntil.isValid()
                                   ? i->validUntil.toString(QStringLiteral("yyyy-MM-dd"))
                                   : kNoValue)});
    } else {
        f.push_back({QCoreApplication::translate("RecordReport", "参考仪器"),
                     FactValue(QCoreApplication::translate("RecordReport", "无参考仪器"))});
        f.push_back({QCoreApplication::translate("RecordReport", "证书编号"), FactValue(kNoValue)});
        f.push_back({QCoreApplication::translate("RecordReport", "不确定度"), FactValue(kNoValue)});
        f.push_back({QCoreApplication::translate("RecordReport", "有效期至"), FactValue(kNoValue)});
    }
    const bool judged = SaysHowItJudged(record);
    f.push_back({QCoreApplication::translate("RecordReport", "允差"),
                 FactValue(judged ? QStringLiteral("±") + Criterion(record.tolerance) +
                                        QStringLiteral(" °C")
                                  : kNoValue)});
    f.push_back({QCoreApplication::translate("RecordReport", "判定规则"),
                 FactValue(judged ? DecisionRuleLabel(record.decisionRule) : kNoValue)});
    const std::optional<double> tur = RecordTur(record);
    if (tur && *tur < kTurWarningBelow)
        f.push_back({QStringLiteral("TUR"),
                     {QCoreApplication::translate("RecordReport", "%1 (低于 %2)")
                          .arg(Fixed(*tur, 2), QString::number(kTurWarningBelow)),
                      kCaution, true}});
    else
        f.push_back({QStringLiteral("TUR"), FactValue(tur ? Fixed(*tur, 2) : kNoValue)});
    f.push_back({QCoreApplication::translate("RecordReport", "稳定判据"),
                 FactValue(record.settling ? QCoreApplication::translate("RecordReport",
                                                                         "带宽 ±%1 °C, 保持 %2 s")
                                                 .arg(Criterion(record.settling->band),
                                                      QString::number(record.settling->holdS))
                                           : kNoValue)});
    const auto asFound = [&](Item channel) {
        const auto it = record.asFoundError.find(channel);
        return it == record.asFoundError.end() ? kNoValue
                                               : Fixed(it->second, 2) + QStringLiteral(" °C");
    };
    f.push_back({QCoreApplication::translate("RecordReport", "调试前误差"),
                 FactValue(QStringLiteral("%1 %2, %3 %4")
                               .arg(ItemName(Item::Ch1), asFound(Item::Ch1), ItemName(Item::Ch2),
                                    asFound(Item::Ch2)))});
    return f;
}

// Every warning of the record as it was written, but the TUR's in the page's language (the
// record may have been made in the other) and added when the record lacks it. The span error
// is left to the check's table, which says it under the points.
std::vector<Cell> Warnings(const ModuleRecord& record, bool spanShown) {
    const std::optional<double> tur = RecordTur(record);
    const bool turLow = tur && *tur < kTurWarningBelow;
    QStringList texts;
    bool turWarned = false;
    for (const QString& w : record.warnings) {
        if (w.trimmed().isEmpty())
            continue;
        if (spanShown && (w == QString::fromUtf8(kSpanErrorText) ||
                          w == QCoreApplication::translate("RecordReport", kSpanErrorText)))
            continue;
        // The instrument's row says it already, in either language the record was made in.
        if (!record.instrument &&
            (w == QString::fromUtf8(QT_TRANSLATE_NOOP("Record", "无参考仪器")) ||
             w == QLatin1String("No reference instrument") || w == commission::NoInstrumentText()))
            continue;
        if (turLow && w.startsWith(QLatin1String("TUR"))) {
            if (!turWarned)
                texts << TurWarning(*tur);
            turWarned = true;
            continue;
        }
        texts << w;
    }
    if (turLow && !turWarned)
        texts.prepend(TurWarning(*tur));
    std::vector<Cell> out;
    for (const QString& w : texts)
        out.push_back({QCoreApplication::translate("RecordReport", "警告: %1").arg(w), kCaution,
                       false, Qt::ElideRight, 2});
    return out;
}

bool HasValues(const Snapshot& snapshot) {
    return std::any_of(snapshot.values.begin(), snapshot.values.end(),
                       [](const Value& v) { return v.kind != Value::Kind::None; });
}

Content Describe(const ModuleRecord& record, const QString& jsonFileName) {
    Content c;
    c.title = QCoreApplication::translate("RecordReport", "KX72-P 模块调试记录");
    c.subtitle = QCoreApplication::translate("RecordReport", "双通道热电阻温度变送器 · Modbus-RTU");
    c.passed = record.passed;
    c.interrupted = record.interrupted;
    const QString port =
        record.device.isEmpty() || record.device == record.port
            ? OrNone(record.port)
            : record.port + QStringLiteral(" (") + record.device + QLatin1Char(')');
    c.facts = {
        {QCoreApplication::translate("RecordReport", "位号"), FactValue(OrNone(record.tag))},
        {QCoreApplication::translate("RecordReport", "序列号"), FactValue(OrNone(record.serial))},
        {QCoreApplication::translate("RecordReport", "操作员"),
         FactValue(OrNone(record.operatorName))},
        {QCoreApplication::translate("RecordReport", "日期时间"), FactValue(TimeCell(record.time))},
        {QCoreApplication::translate("RecordReport", "端口"), FactValue(port)},
        {QCoreApplication::translate("RecordReport", "记录类型"),
         FactValue(KindLabel(record.kind))},
        {QCoreApplication::translate("RecordReport", "站地址"),
         FactValue(ValueCell(Item::Address, record.asLeft[Item::Address]))},
        {QCoreApplication::translate("RecordReport", "现波特率"),
         FactValue(record.baudNow ? QString::number(*record.baudNow) + QStringLiteral(" bit/s")
                                  : kNoValue)},
    };
    const bool check = record.kind == QLatin1String("check");
    if (check)
        c.facts.push_back({QCoreApplication::translate("RecordReport", "前次校准"),
                           {OrNone(record.afterTrim)},
                           true});
    else if (record.profile || record.kind != QLatin1String("trim"))
        c.facts.push_back(
            {QCoreApplication::translate("RecordReport", "配置文件"),
             {record.profile ? OrNone(record.profile->path)
                             : QCoreApplication::translate("RecordReport", "无 (直接写入)")},
             true});

    c.judgingHeading = QCoreApplication::translate("RecordReport", "参考仪器与判定");
    c.judging = JudgingFacts(record);
    const bool showCheck = check || !record.points.isEmpty();
    c.warnings = Warnings(record, showCheck);

    // A check changes nothing: it shows the items only when it read them, and no settings or
    // trims unless it has some; a trim writes no settings.
    if (!check || HasValues(record.asFound) || HasValues(record.asLeft)) {
        c.tables.push_back(ItemsTable(record));
        c.tables.back().cuttable = false;
    }
    if (record.kind.isEmpty() || record.kind == QLatin1String("apply") || !record.settings.empty())
        c.tables.push_back(SettingsTable(record));
    if (!check || !record.trims.isEmpty())
        c.tables.push_back(TrimsTable(record));
    if (showCheck)
        c.tables.push_back(CheckTable(record));

    c.signer = OrNone(record.operatorName);
    c.signedAt =
        record.time.isValid() ? record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : kNoValue;
    c.footerLeft = QCoreApplication::translate("RecordReport", "记录文件: %1").arg(jsonFileName);
#ifdef KX72_VERSION
    c.footerRight = QCoreApplication::translate("RecordReport", "KX72-P 调试软件 %1")
                        .arg(QStringLiteral(KX72_VERSION));
#else
    c.footerRight = QCoreApplication::translate("RecordReport", "KX72-P 调试软件");
#endif
    return c;
}

// The Song face, unshaped: shaping puts in glyphs that no character maps to (ligatures,
// alternate figures), and the PDF's text, read back by a search or a copy, would lack them.
QFont ReportFont(double points, bool bold) {
    QFont font = SongFont(points, bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// ---- Placing it on the page ---------------------------------------------------------------

// How much of it goes on the page: the sizes scaled, and at the smallest scale the rows of
// the longer tables cut short.
struct Fit {
    double scale = 1.0;
    std::vector<int> tableRows;  // at most, per table in the page's order; -1 or none: all
    int warnings = -1;
};

// Lays the page out from the top, drawing only when asked: the same code measures and
// draws, so what was measured is what is drawn.
class Sheet {
public:
    Sheet(QPainter& painter, double width, double unitsPerMm, double scale, bool draw)
        : p_(painter), width_(width), unitsPerMm_(unitsPerMm), scale_(scale), draw_(draw) {}

    double y = 0;

    double mm(double v) const { return v * unitsPerMm_; }
    double width() const { return width_; }

    QFont font(double points, bool bold = false) const { return ReportFont(points * scale_, bold); }
    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, p_.device()); }

    void text(const QRectF& rect, int flags, const QString& text, const QFont& f,
              const QColor& color, Qt::TextElideMode elide = Qt::ElideRight) {
        if (!draw_)
            return;
        const QString shown = metrics(f).elidedText(text, elide, rect.width());
        for (QChar c : shown) drawn_.insert(c);
        p_.setFont(f);
        p_.setPen(color);
        p_.drawText(rect, flags, shown);
    }
    // The text broken into lines of the width, at most maxLines, the last one elided.
    QStringList wrap(const QString& text, const QFont& f, double width, int maxLines) const {
        if (maxLines <= 1)
            return {text};
        QTextLayout layout(text, f, p_.device());
        QStringList out;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (out.size() + 1 == maxLines) {
                out << text.mid(line.textStart());
                break;
            }
            out << text.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        return out.isEmpty() ? QStringList{text} : out;
    }

    void fill(const QRectF& rect, const QColor& color) {
        if (draw_)
            p_.fillRect(rect, color);
    }
    void line(double x1, double y1, double x2, double y2, const QColor& color, double widthMm) {
        if (!draw_)
            return;
        p_.setPen(QPen(color, mm(widthMm)));
        p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void frame(const QRectF& rect, const QColor& color, double widthMm) {
        if (!draw_)
            return;
        p_.setPen(QPen(color, mm(widthMm)));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(rect);
    }

    // Every character drawn so far.
    const QSet<QChar>& drawn() const { return drawn_; }

private:
    QPainter& p_;
    double width_, unitsPerMm_, scale_;
    bool draw_;
    QSet<QChar> drawn_;
};

void Header(Sheet& s, const Content& c) {
    const QFont title = s.font(18, true);
    const QFont subtitle = s.font(9.5);
    const QFont verdict = s.font(24, true);
    const QFont note = s.font(12, true);

    // The verdict: a box at the right, green or red, with 已中断 under it when the work was
    // stopped before its end.
    const QColor colour = c.passed ? kPass : kFail;
    const QString passWord = QCoreApplication::translate("RecordReport", "通过");
    const QString failWord = QCoreApplication::translate("RecordReport", "未通过");
    const QString interruptedWord = QCoreApplication::translate("RecordReport", "已中断");
    const QString word = c.passed ? passWord : failWord;
    const double verdictHeight = s.metrics(verdict).height();
    const double noteHeight = c.interrupted ? s.metrics(note).height() : 0;
    // One width for either verdict, so that the box stays where it is; the longer word sets it
    // (in a translation it need not be the one that fails).
    const double boxWidth = std::max({s.metrics(verdict).horizontalAdvance(passWord),
                                      s.metrics(verdict).horizontalAdvance(failWord),
                                      s.metrics(note).horizontalAdvance(interruptedWord)}) +
                            s.mm(8);
    const double boxHeight = verdictHeight + noteHeight + s.mm(3);
    const QRectF box(s.width() - boxWidth, s.y, boxWidth, boxHeight);
    s.frame(box, colour, 0.6);
    s.text(QRectF(box.left(), box.top() + s.mm(1.5), box.width(), verdictHeight), Qt::AlignCenter,
           word, verdict, colour);
    if (c.interrupted)
        s.text(QRectF(box.left(), box.top() + s.mm(1.5) + verdictHeight, box.width(), noteHeight),
               Qt::AlignCenter, interruptedWord, note, kFail);

    const double textWidth = s.width() - boxWidth - s.mm(4);
    const double titleHeight = s.metrics(title).height();
    const double subtitleHeight = s.metrics(subtitle).height();
    s.text(QRectF(0, s.y + s.mm(1), textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
           c.title, title, kInk);
    s.text(QRectF(0, s.y + s.mm(1) + titleHeight, textWidth, subtitleHeight),
           Qt::AlignLeft | Qt::AlignVCenter, c.subtitle, subtitle, kMuted);
    s.y += std::max(boxHeight, s.mm(1) + titleHeight + subtitleHeight) + s.mm(2.5);
    s.line(0, s.y, s.width(), s.y, kInk, 0.5);
    s.y += s.mm(3);
}

// The width of the facts' labels: the widest, so that every value starts at one place.
double LabelWidth(Sheet& s, const Content& c) {
    const QFontMetricsF m = s.metrics(s.font(10));
    double widest = 0;
    for (const auto* facts : {&c.facts, &c.judging})
        for (const Fact& f : *facts) widest = std::max(widest, m.horizontalAdvance(f.label));
    return std::clamp(widest + s.mm(3), s.mm(20), s.width() / 5);
}

// Two to a line, a wide one on a line of its own; spacing: the line's height in the text's.
void Facts(Sheet& s, const std::vector<Fact>& facts, double labelWidth, double spacing) {
    const QFont label = s.font(10);
    const QFont plain = s.font(10);
    const QFont bold = s.font(10, true);
    const double lineHeight = s.metrics(bold).height() * spacing;
    const double half = s.width() / 2;
    int column = 0;
    for (const Fact& f : facts) {
        if (f.wide && column == 1) {
            s.y += lineHeight;
            column = 0;
        }
        const double x = column * half;
        const double width = f.wide ? s.width() : half - s.mm(3);
        s.text(QRectF(x, s.y, labelWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, f.label,
               label, kMuted);
        s.text(QRectF(x + labelWidth, s.y, width - labelWidth, lineHeight),
               Qt::AlignLeft | Qt::AlignVCenter, f.value.text, f.value.bold ? bold : plain,
               f.value.color, Qt::ElideMiddle);
        if (f.wide || column == 1) {
            s.y += lineHeight;
            column = 0;
        } else {
            column = 1;
        }
    }
    if (column == 1)
        s.y += lineHeight;
}

void Heading(Sheet& s, const QString& text) {
    const QFont heading = s.font(11.5, true);
    const double height = s.metrics(heading).height();
    s.y += s.mm(1.5);
    s.text(QRectF(0, s.y, s.width(), height), Qt::AlignLeft | Qt::AlignVCenter, text, heading,
           kInk);
    s.y += height + s.mm(1);
}

// A cell's text set in lines across the page, as many as it may take.
void Lines(Sheet& s, const Cell& cell, double size, double indent = 0) {
    const QFont f = s.font(size, cell.bold);
    const double height = s.metrics(f).height();
    for (const QString& line : s.wrap(cell.text, f, s.width() - indent, cell.lines)) {
        s.text(QRectF(indent, s.y, s.width() - indent, height), Qt::AlignLeft | Qt::AlignVCenter,
               line, f, cell.color, cell.elide);
        s.y += height;
    }
}

// The warnings beyond maxShown (when not -1) are summed up in a last line.
void DrawWarnings(Sheet& s, const std::vector<Cell>& warnings, int maxShown) {
    if (warnings.empty())
        return;
    s.y += s.mm(1);
    const std::size_t shown = maxShown < 0
                                  ? warnings.size()
                                  : std::min(warnings.size(), static_cast<std::size_t>(maxShown));
    for (std::size_t i = 0; i < shown; ++i) Lines(s, warnings[i], 9.5);
    if (shown < warnings.size())
        Lines(s,
              {QCoreApplication::translate("RecordReport", "…… 另有 %1 条警告, 详见记录文件")
                   .arg(warnings.size() - shown),
               kMuted},
              9.5);
}

// A table with its heading; rows beyond maxRows (when not -1) are summed up in a last line.
void DrawTable(Sheet& s, const Table& t, int maxRows) {
    const QFont headerFont = s.font(9, true);
    const QFont body = s.font(9);
    const QFont bodyBold = s.font(9, true);
    const double rowHeight = s.metrics(body).height() * 1.42;
    const double pad = s.mm(1.6);

    Heading(s, t.heading);

    double total = 0;
    for (double w : t.widths) total += w;
    std::vector<double> left = {0};
    for (double w : t.widths) left.push_back(left.back() + w / total * s.width());

    const double top = s.y;
    const double lineHeight = s.metrics(body).height();
    const auto drawRow = [&](const Row& row, bool header, bool marked) {
        std::vector<QStringList> cells;
        int most = 1;
        for (std::size_t i = 0; i < row.size() && i + 1 < left.size(); ++i) {
            const Cell& cell = row[i];
            const QFont& f = header ? headerFont : (cell.bold ? bodyBold : body);
            // A heading of a narrow column may take a second line rather than lose its end.
            const int lines = header ? std::max(cell.lines, 2) : cell.lines;
            cells.push_back(s.wrap(cell.text, f, left[i + 1] - left[i] - 2 * pad, lines));
            most = std::max(most, static_cast<int>(cells.back().size()));
        }
        const double height = rowHeight + (most - 1) * lineHeight;
        if (header)
            s.fill(QRectF(0, s.y + s.mm(kRowRuleMm), s.width(), height - s.mm(kRowRuleMm)),
                   kHeaderFill);
        else if (marked)
            s.fill(QRectF(0, s.y + s.mm(kRowRuleMm), s.width(), height - s.mm(kRowRuleMm)),
                   kChangedFill);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = row[i];
            const QFont& f = header ? headerFont : (cell.bold ? bodyBold : body);
            const double n = static_cast<double>(cells[i].size());
            double y = s.y + (height - n * lineHeight) / 2;
            for (const QString& line : cells[i]) {
                s.text(QRectF(left[i] + pad, y, left[i + 1] - left[i] - 2 * pad, lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, line, f, header ? kInk : cell.color,
                       cell.elide);
                y += lineHeight;
            }
        }
        s.y += height;
        s.line(0, s.y, s.width(), s.y, kRule, header ? 0.3 : kRowRuleMm);
    };
    const auto drawLine = [&](const QString& text, const QColor& color) {
        s.text(QRectF(pad, s.y, s.width() - 2 * pad, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               text, body, color);
        s.y += rowHeight;
    };

    drawRow(t.header, true, false);
    const std::size_t shown =
        maxRows < 0 ? t.rows.size() : std::min(t.rows.size(), static_cast<std::size_t>(maxRows));
    for (std::size_t r = 0; r < shown; ++r)
        drawRow(t.rows[r], false, r < t.marked.size() && t.marked[r]);
    if (t.rows.empty())
        drawLine(t.empty, kMuted);
    else if (shown < t.rows.size())
        drawLine(QCoreApplication::translate("RecordReport", "…… 另有 %1 项未列出, 详见记录文件")
                     .arg(t.rows.size() - shown),
                 kMuted);
    s.frame(QRectF(0, top, s.width(), s.y - top), kRule, 0.3);
    // The columns' rules run through the header and the rows, not through a summary line.
    const double columnsBottom = t.rows.empty() || shown < t.rows.size() ? s.y - rowHeight : s.y;
    for (std::size_t i = 1; i + 1 < left.size(); ++i)
        s.line(left[i], top, left[i], columnsBottom, kRule, 0.15);
    if (!t.note.text.isEmpty()) {
        s.y += s.mm(0.8);
        Lines(s, t.note, 9, pad);
    }
    s.y += s.mm(1.5);
}

// Everything above the signatures; returns where it ends.
double Compose(Sheet& s, const Content& c, const Fit& fit) {
    Header(s, c);
    const double labelWidth = LabelWidth(s, c);
    Facts(s, c.facts, labelWidth, 1.35);
    Heading(s, c.judgingHeading);
    Facts(s, c.judging, labelWidth, 1.25);
    DrawWarnings(s, c.warnings, fit.warnings);
    for (std::size_t i = 0; i < c.tables.size(); ++i)
        DrawTable(s, c.tables[i], i < fit.tableRows.size() ? fit.tableRows[i] : -1);
    return s.y;
}

double FooterHeight(Sheet& s) {
    return s.metrics(s.font(8.5)).height() + s.mm(3);
}

// Room for a signature above each line, and the space kept between it and what comes before.
double SignaturesHeight(Sheet& s) {
    return s.mm(3) + s.metrics(s.font(9)).height() + s.mm(7.5);
}

// At the foot: who calibrated, filled in, and who reviews, to be signed by hand; each with
// its date.
void Signatures(Sheet& s, const Content& c, double bottom) {
    const QFont label = s.font(9);
    const QFont value = s.font(10, true);
    const double labelHeight = s.metrics(label).height();
    const double valueHeight = s.metrics(value).height();
    const double gap = s.mm(12);
    const double column = (s.width() - gap) / 2;
    const double top = bottom - SignaturesHeight(s) + s.mm(3);
    const double rule = top + labelHeight + s.mm(6.5);
    const struct {
        QString label, name, date;
    } parts[] = {
        {QCoreApplication::translate("RecordReport", "校准人 / 日期"), c.signer, c.signedAt},
        {QCoreApplication::translate("RecordReport", "审核人 / 日期"), {}, {}},
    };
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        const double x = i * (column + gap);
        s.text(QRectF(x, top, column, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
               parts[i].label, label, kMuted);
        const double dateWidth = s.metrics(value).horizontalAdvance(parts[i].date) + s.mm(1);
        const QRectF on(x + s.mm(2), rule - valueHeight - s.mm(0.8), column - s.mm(3), valueHeight);
        s.text(QRectF(on.left(), on.top(), on.width() - dateWidth - s.mm(4), on.height()),
               Qt::AlignLeft | Qt::AlignVCenter, parts[i].name, value, kInk);
        s.text(QRectF(on.right() - dateWidth, on.top(), dateWidth, on.height()),
               Qt::AlignRight | Qt::AlignVCenter, parts[i].date, value, kInk);
        s.line(x, rule, x + column, rule, kInk, 0.3);
    }
}

void Footer(Sheet& s, const Content& c, double pageHeight) {
    const QFont f = s.font(8.5);
    const double h = s.metrics(f).height();
    const double top = pageHeight - h;
    s.line(0, top - s.mm(1.5), s.width(), top - s.mm(1.5), kRule, 0.3);
    const double rightWidth = s.metrics(f).horizontalAdvance(c.footerRight) + s.mm(1);
    s.text(QRectF(0, top, s.width() - rightWidth - s.mm(4), h), Qt::AlignLeft | Qt::AlignVCenter,
           c.footerLeft, f, kMuted, Qt::ElideMiddle);
    s.text(QRectF(s.width() - rightWidth, top, rightWidth, h), Qt::AlignRight | Qt::AlignVCenter,
           c.footerRight, f, kMuted);
}

// The largest scale at which everything fits; at the smallest, the longest of the tables
// that may be cut (settings before trims before points) and the warnings are cut short,
// one row at a time, until it fits.
Fit ChooseFit(QPainter& painter, const Content& c, double width, double height, double unitsPerMm) {
    const auto fits = [&](const Fit& fit) {
        Sheet s(painter, width, unitsPerMm, fit.scale, false);
        const double foot = FooterHeight(s) + SignaturesHeight(s);
        return Compose(s, c, fit) <= height - foot;
    };
    Fit fit;
    constexpr int kSteps = 5;  // from 1 down to kMinScale
    for (int step = 0; step <= kSteps; ++step) {
        fit.scale = 1.0 - (1.0 - kMinScale) * step / kSteps;
        if (fits(fit))
            return fit;
    }
    for (const Table& t : c.tables)
        fit.tableRows.push_back(t.cuttable ? static_cast<int>(t.rows.size()) : -1);
    fit.warnings = static_cast<int>(c.warnings.size());
    while (!fits(fit)) {
        int* longest = nullptr;
        for (int& rows : fit.tableRows)
            if (rows > 1 && (!longest || rows > *longest))
                longest = &rows;
        if (fit.warnings > 1 && (!longest || fit.warnings > *longest))
            longest = &fit.warnings;
        if (!longest)
            break;
        --*longest;
    }
    return fit;
}

}  // namespace

bool WriteRecordPdf(const ModuleRecord& record, const QString& path, QString* error,
                    const QString& jsonFileName) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QCoreApplication::translate("RecordReport", "PDF 未保存: %1").arg(why);
        return false;
    };
    RegisterSongFontSubstitutions();
    const Content content =
        Describe(record, jsonFileName.isEmpty() ? RecordJsonFileName(record) : jsonFileName);
    QByteArray pdf;
    QSet<QChar> drawn;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        writer.setTitle(content.title +
                        (record.tag.isEmpty() ? QString() : QStringLiteral(" ") + record.tag));
        writer.setCreator(content.footerRight);
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QCoreApplication::translate("RecordReport", "无法生成页面"));
        painter.setRenderHint(QPainter::Antialiasing);
        const double unitsPerMm = writer.resolution() / 25.4;
        const double width = writer.width();
        const double height = writer.height();
        const Fit fit = ChooseFit(painter, content, width, height, unitsPerMm);
        Sheet sheet(painter, width, unitsPerMm, fit.scale, true);
        Compose(sheet, content, fit);
        Signatures(sheet, content, height - FooterHeight(sheet));
        Footer(sheet, content, height);
        drawn = sheet.drawn();
        painter.end();
    }
    FixReadBack(pdf, ReadBackFixes(drawn, {ReportFont(10, false), ReportFont(10, true)}));

    // Into a file beside the target that takes its name only when complete: a failed write
    // leaves any earlier report as it was and no half of a new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QCoreApplication::translate("RecordReport", "无法创建 %1: %2")
                        .arg(path, file.errorString()));
    if (file.write(pdf) != pdf.size() || !file.commit())
        return fail(QCoreApplication::translate("RecordReport", "无法写入 %1: %2")
                        .arg(path, file.errorString()));
    return true;
}

}  // namespace kx72
