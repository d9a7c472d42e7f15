#include "Record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <set>

#include "Csv.h"
#include "RecordChain.h"
#include "Series.h"
#include "Settings.h"

namespace kx72::commission {
namespace {

// The items in the order of their CSV columns: the settings in the table's order, then the
// readings.
const std::vector<Item>& CsvItems() {
    static const std::vector<Item> items = [] {
        std::vector<Item> out;
        for (const ItemRow& row : kItemTable)
            if (IsSettingRow(row))
                out.push_back(row.item);
        out.insert(out.end(), kReadings.begin(), kReadings.end());
        return out;
    }();
    return items;
}

// The line end of CsvLine, for a file whose last line lacks one.
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// A tag may be any text; in a file name it keeps its letters and digits (of any script) and
// - _ . +, the rest becomes "_", and it is held to a length every file system takes.
QString FileNameSafe(const QString& text) {
    constexpr int kMaxChars = 64;
    QString out;
    int chars = 0;
    for (int i = 0; i < text.size() && chars < kMaxChars; ++i, ++chars) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            if (QChar::isLetterOrNumber(code))
                out += text.mid(i, 2);
            else
                out += QLatin1Char('_');
            ++i;
            continue;
        }
        const bool keep = c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                          c == QLatin1Char('.') || c == QLatin1Char('+');
        out += keep ? c : QLatin1Char('_');
    }
    // No name that ends in a dot or is only separators.
    while (!out.isEmpty() && (out.back() == QLatin1Char('_') || out.back() == QLatin1Char('.')))
        out.chop(1);
    while (!out.isEmpty() && (out.front() == QLatin1Char('_') || out.front() == QLatin1Char('.')))
        out.remove(0, 1);
    return out;
}

const SettingResult* FindSetting(const ModuleRecord& record, Item item) {
    for (const SettingResult& s : record.settings)
        if (s.item == item)
            return &s;
    return nullptr;
}

// The channels a record tells an error as found and a trim of.
constexpr std::array<Item, 2> kTrimmedChannels = {Item::Ch1, Item::Ch2};

// A figure as the JSON has it: its shortest decimal.
QString Number(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// A cell of a figure or a word of the JSON; empty for null.
QString JsonCell(const QJsonValue& v) {
    if (v.isDouble())
        return Number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

// The last trim of a channel in the record, {} when it had none.
QJsonObject LastTrimOf(const ModuleRecord& record, Item channel) {
    QJsonObject found;
    for (const QJsonValue& t : record.trims)
        if (t.toObject().value(QStringLiteral("channel")).toString() == ItemName(channel))
            found = t.toObject();
    return found;
}

QStringList CsvRow(const ModuleRecord& record, const QString& jsonName) {
    // What was typed or named goes in as text cells; the rest are the tool's own words and
    // numbers.
    QStringList row = {
        RecordTimeText(record.time),
        CsvTextCell(record.operatorName),
        CsvTextCell(record.tag),
        CsvTextCell(record.port),
        CsvTextCell(record.device),
        CsvTextCell(record.profile ? record.profile->path : QString()),
        record.passed ? QStringLiteral("pass") : QStringLiteral("fail"),
        record.baudNow ? QString::number(*record.baudNow) : QString(),
        record.interrupted ? QStringLiteral("true") : QStringLiteral("false"),
    };
    // The cells of ItemCsvColumns.
    for (Item item : CsvItems()) {
        if (IsReading(item)) {
            row << ValueText(item, record.asLeft[item]);
        } else if (const SettingResult* s = FindSetting(record, item)) {
            row << ValueText(item, s->found) << ValueText(item, s->wanted)
                << ValueText(item, s->left) << OutcomeName(s->outcome) << ReasonName(s->reason);
        } else {
            // Not part of this work: what the module held, and no result.
            row << ValueText(item, record.asFound[item]) << QString()
                << ValueText(item, record.asLeft[item]) << QString() << QString();
        }
    }
    row << CsvTextCell(jsonName);
    // The columns added after json, so that an older header stays a prefix of the new one.
    row << CsvTextCell(record.serial)
        << CsvTextCell(record.instrument ? record.instrument->id : QString());
    for (Item channel : kTrimmedChannels) {
        const auto error = record.asFoundError.find(channel);
        row << (error == record.asFoundError.end() ? QString() : Number(Hundredths(error->second)));
        const QJsonObject trim = LastTrimOf(record, channel);
        for (const char* key : {"tolerance", "uncertainty", "verdict"})
            row << JsonCell(trim.value(QLatin1String(key)));
    }
    return row;
}

// A row per point of a check, in CheckCsvColumns' order; one without a point's figures when
// the check has none, so that every check can be found in its file.
std::vector<QStringList> CheckRows(const ModuleRecord& record, const QString& jsonName) {
    std::vector<QStringList> rows;
    const auto rowOf = [&](const QJsonObject& point) {
        QStringList row = {RecordTimeText(record.time), CsvTextCell(record.operatorName),
                           CsvTextCell(record.tag), CsvTextCell(record.serial),
                           record.channel ? ItemName(*record.channel) : QString()};
        for (const char* key : {"nominal", "reference", "reading", "error", "tolerance",
                                "uncertainty", "tur", "decision_rule", "verdict"})
            row << JsonCell(point.value(QLatin1String(key)));
        row << CsvTextCell(record.instrument ? record.instrument->id : QString())
            << CsvTextCell(jsonName);
        return row;
    };
    for (const QJsonValue& point : record.points) rows.push_back(rowOf(point.toObject()));
    if (rows.empty())
        rows.push_back(rowOf(QJsonObject()));
    return rows;
}

// Why a folder cannot be made: the nearest part of its path that exists says it.
QString WhyNoFolder(const QString& folder) {
    QFileInfo part(folder);
    while (!part.exists() && !part.isRoot() && part.absolutePath() != part.absoluteFilePath())
        part = QFileInfo(part.absolutePath());
    if (part.exists() && !part.isDir())
        return QCoreApplication::translate("Record", "%1 是文件, 不是文件夹")
            .arg(part.absoluteFilePath());
    if (part.exists() && !part.isWritable())
        return QCoreApplication::translate("Record", "%1 无写入权限").arg(part.absoluteFilePath());
    return QCoreApplication::translate("Record", "无法创建");
}

// Writes all of data to an unbuffered file; false with the system's reason otherwise. A write
// cut short by a full disk says nothing of why: the rest is tried again, which does.
bool WriteAll(QFile& file, const QByteArray& data, QString& why) {
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            why = file.errorString();
            return false;
        }
        done += n;
    }
    return true;
}

RecordWritten Failed(const QString& csvPath, const QString& error) {
    RecordWritten out;
    out.csvPath = csvPath;
    out.error = error;
    return out;
}

}  // namespace

QString ExpandHome(const QString& path) {
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// With the offset from UTC always written out (+00:00, never "Z" or nothing), so that records
// from machines in other zones sort and compare.
QString RecordTimeText(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

namespace {

void Warn(ModuleRecord& record, const QString& text) {
    if (!record.warnings.contains(text))
        record.warnings << text;
}

// The warnings of trims judged: a low TUR once, and no instrument to judge them by.
void WarnOfJudging(ModuleRecord& record, const std::vector<const TrimResult*>& trims) {
    if (trims.empty())
        return;
    for (const TrimResult* t : trims)
        if (t->judgement && t->judgement->turLow()) {
            Warn(record, TurWarning(*t->judgement->tur));
            break;
        }
    if (!record.instrument)
        Warn(record, NoInstrumentText());
}

}  // namespace

QString NoInstrumentText() {
    return QCoreApplication::translate("Record", "无参考仪器");
}

void TakeResult(ModuleRecord& record, const ApplyResult& result, bool stopped,
                const std::optional<ApplyOptions>& options) {
    const ApplyOptions used = options          ? *options
                              : record.profile ? ProfileApplyOptions(*record.profile)
                                               : ApplyOptions{};
    record.kind = QStringLiteral("apply");
    record.tolerance = used.trim.tolerance;
    record.decisionRule = used.trim.rule;
    if (options)
        record.instrument = options->trim.instrument;
    const bool settled = !result.trims.empty() || !result.asFoundSettle.empty();
    record.settling = settled ? std::optional<SettleOptions>(used.trim.settle) : std::nullopt;
    record.asFound = result.asFound;
    record.asLeft = result.asLeft;
    record.settings = result.settings;
    record.passed = result.passed();
    record.interrupted = result.interrupted || stopped;
    record.baudNow = result.baudNow;
    for (const TrimResult& t : result.trims) record.trims.append(t.json());
    record.asFoundError = result.asFoundError;
    for (const QString& w : result.warnings) Warn(record, w);
    std::vector<const TrimResult*> trims;
    for (const TrimResult& t : result.trims) trims.push_back(&t);
    WarnOfJudging(record, trims);
}

QStringList RecordCsvColumns() {
    QStringList columns = {
        QStringLiteral("time"),   QStringLiteral("operator"), QStringLiteral("tag"),
        QStringLiteral("port"),   QStringLiteral("device"),   QStringLiteral("profile"),
        QStringLiteral("result"), QStringLiteral("baud_now"), QStringLiteral("interrupted"),
    };
    for (Item item : CsvItems()) columns << ItemCsvColumns(item);
    columns << QStringLiteral("json") << QStringLiteral("serial") << QStringLiteral("instrument");
    for (Item channel : kTrimmedChannels)
        for (const char* part : {"_as_found_error", "_tolerance", "_uncertainty", "_verdict"})
            columns << ItemName(channel) + QLatin1String(part);
    return columns;
}

QStringList CheckCsvColumns() {
    return {QStringLiteral("time"),          QStringLiteral("operator"),
            QStringLiteral("tag"),           QStringLiteral("serial"),
            QStringLiteral("channel"),       QStringLiteral("nominal"),
            QStringLiteral("reference"),     QStringLiteral("reading"),
            QStringLiteral("error"),         QStringLiteral("tolerance"),
            QStringLiteral("uncertainty"),   QStringLiteral("tur"),
            QStringLiteral("decision_rule"), QStringLiteral("verdict"),
            QStringLiteral("instrument"),    QStringLiteral("json")};
}

QString RecordJsonFileName(const ModuleRecord& record) {
    const QString tag = FileNameSafe(record.tag);
    return record.time.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
           (tag.isEmpty() ? QString() : QLatin1Char('-') + tag) + QStringLiteral(".json");
}

QString RecordsFolder() {
    const QString configured =
        OpenSettingsStore()->value(QStringLiteral("Config/RecordsFolder")).toString().trimmed();
    const QString folder =
        configured.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/kx72/records")
            : ExpandHome(configured);
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // A folder that cannot be made is reported when a record is written into it.
    QDir().mkpath(absolute);
    return absolute;
}

QString ProfilesFolder() {
    const QString configured =
        OpenSettingsStore()->value(QStringLiteral("Config/ProfilesFolder")).toString().trimmed();
    const QString folder =
        configured.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/kx72")
            : ExpandHome(configured);
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QDir().mkpath(absolute);
    return absolute;
}

void RememberProfilesFolder(const QString& profilePath) {
    const auto store = OpenSettingsStore();
    store->setValue(QStringLiteral("Config/ProfilesFolder"), QFileInfo(profilePath).absolutePath());
    store->sync();
}

QString DefaultRecordFile() {
    return RecordsFolder() + QStringLiteral("/records.csv");
}

QString DefaultCheckFile() {
    return RecordsFolder() + QStringLiteral("/checks.csv");
}

namespace {

QJsonValue SettlingJson(const std::optional<SettleOptions>& s) {
    if (!s)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("band"), Thousandths(s->band)},
                       {QStringLiteral("hold"), Thousandths(s->holdS)},
                       {QStringLiteral("interval_ms"), s->intervalMs},
                       {QStringLiteral("limit"), Thousandths(s->limitS)}};
}

// The keys of a record that names its kind: what the work was judged by and against.
void PutJudging(QJsonObject& out, const ModuleRecord& record) {
    out.insert(QStringLiteral("kind"), record.kind);
    out.insert(QStringLiteral("serial"), record.serial);
    out.insert(QStringLiteral("instrument"),
               record.instrument ? QJsonValue(record.instrument->json()) : QJsonValue());
    QJsonObject asFound;
    for (Item channel : kTrimmedChannels) {
        const auto error = record.asFoundError.find(channel);
        asFound.insert(ItemName(channel), error == record.asFoundError.end()
                                              ? QJsonValue()
                                              : QJsonValue(Hundredths(error->second)));
    }
    out.insert(QStringLiteral("as_found_error"), asFound);
    out.insert(QStringLiteral("tolerance"), Thousandths(record.tolerance));
    out.insert(QStringLiteral("decision_rule"), DecisionRuleName(record.decisionRule));
    out.insert(QStringLiteral("settling"), SettlingJson(record.settling));
    out.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(record.warnings));
    if (record.kind != QLatin1String("check"))
        return;
    out.insert(QStringLiteral("channel"),
               record.channel ? QJsonValue(ItemName(*record.channel)) : QJsonValue());
    out.insert(QStringLiteral("span_error"), record.spanError);
    out.insert(QStringLiteral("after_trim"),
               record.afterTrim.isEmpty() ? QJsonValue() : QJsonValue(record.afterTrim));
    out.insert(QStringLiteral("points"), record.points);
}

}  // namespace

QJsonObject RecordJson(const ModuleRecord& record) {
    const std::vector<Item> all(kAllItems.begin(), kAllItems.end());
    QJsonArray settings;
    for (const SettingResult& s : record.settings) {
        QJsonObject o = s.json();
        o.insert(QStringLiteral("detail"), s.detail);
        settings.append(o);
    }
    QJsonObject out;
    out.insert(QStringLiteral("time"), RecordTimeText(record.time));
    out.insert(QStringLiteral("operator"), record.operatorName);
    out.insert(QStringLiteral("tag"), record.tag);
    out.insert(QStringLiteral("port"), record.port);
    out.insert(QStringLiteral("device"), record.device);
    out.insert(QStringLiteral("profile"), record.profile ? QJsonValue(ProfileJson(*record.profile))
                                                         : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("as_found"), record.asFound.json(all));
    out.insert(QStringLiteral("as_left"), record.asLeft.json(all));
    out.insert(QStringLiteral("settings"), settings);
    out.insert(QStringLiteral("trims"), record.trims);
    out.insert(QStringLiteral("result"),
               record.passed ? QStringLiteral("pass") : QStringLiteral("fail"));
    out.insert(QStringLiteral("baud_now"),
               record.baudNow ? QJsonValue(*record.baudNow) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("interrupted"), record.interrupted);
    out.insert(QStringLiteral("csv"), QJsonValue::Null);
    if (!record.kind.isEmpty())
        PutJudging(out, record);
    return out;
}

namespace {

// Degrees, as the JSON has them, in tenths.
std::int32_t Tenths(double degrees) {
    return static_cast<std::int32_t>(std::lround(degrees * 10.0));
}

// The inverse of JsonValue: null is none (a sensor fault is told by the "faults" list, why a
// value is missing by "unread").
Value ValueFromJson(Item item, const QJsonValue& v) {
    const auto type = [](int code) {
        return code == 0 || code == 1 ? Value::of(code) : Value::invalid(code);
    };
    switch (Row(item).kind) {
        case ItemKind::Type:
            if (v.isString()) {
                if (const auto named = SensorTypeFromName(v.toString()))
                    return Value::of(static_cast<std::int32_t>(*named));
                // Older records wrote a code that is no type as its number.
                bool ok = false;
                const int code = v.toString().toInt(&ok);
                return ok ? type(code) : Value::none();
            }
            return v.isDouble() ? type(v.toInt()) : Value::none();
        case ItemKind::Offset:
        case ItemKind::Reading:
            return v.isDouble() ? Value::of(Tenths(v.toDouble())) : Value::none();
        case ItemKind::Address:
        case ItemKind::Rate:
            break;
    }
    return v.isDouble() ? Value::of(static_cast<std::int32_t>(std::lround(v.toDouble())))
                        : Value::none();
}

Snapshot SnapshotFromJson(const QJsonObject& o) {
    Snapshot s;
    const QJsonArray faults = o.value(QStringLiteral("faults")).toArray();
    const QJsonObject unread = o.value(QStringLiteral("unread")).toObject();
    for (Item item : kAllItems) {
        const QString name = ItemName(item);
        s[item] = faults.contains(name) ? Value::fault() : ValueFromJson(item, o.value(name));
        // A reason is kept only for what is not a value.
        if (s[item].kind == Value::Kind::None)
            s[item] = UnreadFromName(unread.value(name).toString()).value_or(Value::none());
    }
    return s;
}

std::optional<int> IntFromJson(const QJsonValue& v) {
    return v.isDouble() ? std::optional<int>(static_cast<int>(std::lround(v.toDouble())))
                        : std::nullopt;
}

std::optional<double> DoubleFromJson(const QJsonValue& v) {
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

Profile ProfileFromJson(const QJsonObject& o) {
    Profile p;
    for (Item item : kSettings) {
        const QJsonValue v = o.value(ItemName(item));
        // A profile names its types; a code is not what a profile wants.
        if (Row(item).kind == ItemKind::Type && !v.isString())
            continue;
        if (const Value wanted = ValueFromJson(item, v); wanted.known())
            p.settings[item] = wanted;
    }
    p.addressStep = IntFromJson(o.value(QStringLiteral("address_step")));
    if (const auto d = DoubleFromJson(o.value(QStringLiteral("tolerance"))))
        p.tolerance = *d;
    p.reference1 = DoubleFromJson(o.value(QStringLiteral("reference1")));
    p.reference2 = DoubleFromJson(o.value(QStringLiteral("reference2")));
    p.instrument = o.value(QStringLiteral("instrument")).toString();
    if (const auto rule = DecisionRuleFromName(o.value(QStringLiteral("decision_rule")).toString()))
        p.decisionRule = *rule;
    if (const QJsonValue check = o.value(QStringLiteral("as_found_check")); check.isBool())
        p.asFoundCheck = check.toBool();
    p.path = o.value(QStringLiteral("path")).toString();
    for (const QJsonValue& entry : o.value(QStringLiteral("raw")).toArray()) {
        const QJsonObject e = entry.toObject();
        p.entries.push_back({e.value(QStringLiteral("line")).toInt(),
                             e.value(QStringLiteral("key")).toString(),
                             e.value(QStringLiteral("value")).toString()});
    }
    return p;
}

template <typename Enum, std::size_t N>
std::optional<Enum> FromName(const QString& name, const std::array<Enum, N>& all,
                             QString (*nameOf)(Enum)) {
    for (Enum e : all)
        if (nameOf(e) == name)
            return e;
    return std::nullopt;
}

constexpr std::array<Outcome, 5> kOutcomes = {Outcome::Unchanged, Outcome::Written,
                                              Outcome::Verified, Outcome::Failed, Outcome::Skipped};
constexpr std::array<Reason, 5> kReasons = {Reason::NoAnswer, Reason::Exception, Reason::Mismatch,
                                            Reason::Skipped, Reason::OutOfRange};

std::optional<Instrument> InstrumentFromJson(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    Instrument i;
    i.id = o.value(QStringLiteral("id")).toString();
    i.description = o.value(QStringLiteral("description")).toString();
    i.certificate = o.value(QStringLiteral("certificate")).toString();
    i.uncertainty = o.value(QStringLiteral("uncertainty")).toDouble();
    i.validUntil =
        QDate::fromString(o.value(QStringLiteral("valid_until")).toString(), Qt::ISODate);
    return i;
}

std::optional<SettleOptions> SettlingFromJson(const QJsonValue& v) {
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    SettleOptions s;
    s.band = o.value(QStringLiteral("band")).toDouble(s.band);
    s.holdS = o.value(QStringLiteral("hold")).toDouble(s.holdS);
    s.intervalMs = o.value(QStringLiteral("interval_ms")).toInt(s.intervalMs);
    s.limitS = o.value(QStringLiteral("limit")).toDouble(s.limitS);
    return s;
}

// The keys RecordJson's PutJudging writes; what is missing keeps ModuleRecord's default.
void TakeJudging(ModuleRecord& r, const QJsonObject& json) {
    r.kind = json.value(QStringLiteral("kind")).toString();
    r.serial = json.value(QStringLiteral("serial")).toString();
    r.instrument = InstrumentFromJson(json.value(QStringLiteral("instrument")));
    const QJsonObject asFound = json.value(QStringLiteral("as_found_error")).toObject();
    for (Item channel : kTrimmedChannels)
        if (const auto e = DoubleFromJson(asFound.value(ItemName(channel))))
            r.asFoundError[channel] = *e;
    if (const auto t = DoubleFromJson(json.value(QStringLiteral("tolerance"))))
        r.tolerance = *t;
    if (const auto rule =
            DecisionRuleFromName(json.value(QStringLiteral("decision_rule")).toString()))
        r.decisionRule = *rule;
    r.settling = SettlingFromJson(json.value(QStringLiteral("settling")));
    for (const QJsonValue& w : json.value(QStringLiteral("warnings")).toArray())
        r.warnings << w.toString();
    if (const auto channel = ItemFromName(json.value(QStringLiteral("channel")).toString()))
        r.channel = channel;
    r.spanError = json.value(QStringLiteral("span_error")).toBool();
    r.afterTrim = json.value(QStringLiteral("after_trim")).toString();
    r.points = json.value(QStringLiteral("points")).toArray();
}

}  // namespace

ModuleRecord RecordFromJson(const QJsonObject& json) {
    ModuleRecord r;
    r.time =
        QDateTime::fromString(json.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    r.operatorName = json.value(QStringLiteral("operator")).toString();
    r.tag = json.value(QStringLiteral("tag")).toString();
    r.port = json.value(QStringLiteral("port")).toString();
    r.device = json.value(QStringLiteral("device")).toString();
    if (const QJsonValue profile = json.value(QStringLiteral("profile")); profile.isObject())
        r.profile = ProfileFromJson(profile.toObject());
    r.asFound = SnapshotFromJson(json.value(QStringLiteral("as_found")).toObject());
    r.asLeft = SnapshotFromJson(json.value(QStringLiteral("as_left")).toObject());
    for (const QJsonValue& entry : json.value(QStringLiteral("settings")).toArray()) {
        const QJsonObject o = entry.toObject();
        const auto item = ItemFromName(o.value(QStringLiteral("name")).toString());
        if (!item)
            continue;
        r.settings.push_back(
            {*item,
             FromName(o.value(QStringLiteral("result")).toString(), kOutcomes, OutcomeName)
                 .value_or(Outcome::Skipped),
             ValueFromJson(*item, o.value(QStringLiteral("found"))),
             ValueFromJson(*item, o.value(QStringLiteral("wanted"))),
             ValueFromJson(*item, o.value(QStringLiteral("left"))),
             FromName(o.value(QStringLiteral("reason")).toString(), kReasons, ReasonName)
                 .value_or(Reason::None),
             o.value(QStringLiteral("detail")).toString()});
    }
    r.trims = json.value(QStringLiteral("trims")).toArray();
    r.passed = json.value(QStringLiteral("result")).toString() == QLatin1String("pass");
    r.interrupted = json.value(QStringLiteral("interrupted")).toBool();
    r.baudNow = IntFromJson(json.value(QStringLiteral("baud_now")));
    TakeJudging(r, json);
    return r;
}

namespace {

// The header of a CSV file: its first record; none when it cannot be read.
QStringList CsvHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Far more than any header of ours; a file without a line end in it has no header of ours.
    const QByteArray head = file.read(64 * 1024);
    const qsizetype end = head.indexOf('\n');
    if (end < 0)
        return {};
    const QString text = QString::fromUtf8(head.left(end + 1));
    int pos = 0;
    return ParseCsvRecord(text, pos);
}

// Files the record where it belongs; on failure nothing of it is left there.
RecordWritten FileRecord(const ModuleRecord& given, const QString& csvPath) {
    ModuleRecord record = given;
    if (!record.time.isValid())
        record.time = QDateTime::currentDateTime();

    const bool check = record.kind == QLatin1String("check");
    const QString defaultFile = check ? DefaultCheckFile() : DefaultRecordFile();
    const QString csvAbsolute =
        QDir::cleanPath(QFileInfo(csvPath.isEmpty() ? defaultFile : csvPath).absoluteFilePath());
    const QString folder = QFileInfo(csvAbsolute).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return Failed(csvAbsolute,
                      QCoreApplication::translate("Record", "记录未保存: 无法创建文件夹 %1: %2")
                          .arg(folder, WhyNoFolder(folder)));

    // The chain of the folder moves on by this record under its lock, held until the record
    // is filed: another writer's record comes before or after it, never between its parts.
    ChainWriter chain(folder);
    if (!chain.locked())
        return Failed(csvAbsolute,
                      QCoreApplication::translate("Record", "记录未保存: %1").arg(chain.error()));

    // The CSV is opened first: most reasons it cannot take the row show before the JSON file
    // exists. Unbuffered, so that the row goes to the file in the one write below.
    QFile csv(csvAbsolute);
    if (QFileInfo(csvAbsolute).isDir() ||
        !csv.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return Failed(
            csvAbsolute,
            QCoreApplication::translate("Record", "记录未保存: 无法打开记录文件 %1: %2")
                .arg(csvAbsolute, QFileInfo(csvAbsolute).isDir()
                                      ? QCoreApplication::translate("Record", "这是一个文件夹")
                                      : csv.errorString()));
    const qint64 oldSize = csv.size();
    const QStringList columns = check ? CheckCsvColumns() : RecordCsvColumns();
    qsizetype kept = columns.size();  // the cells of each row that go into this file
    QString note;
    QByteArray chunk;
    if (oldSize == 0) {
        chunk = CsvLine(columns);
    } else {
        // A file edited by hand may lack its last line end; the row must not join that line.
        QFile tail(csvAbsolute);
        if (tail.open(QIODevice::ReadOnly) && tail.seek(oldSize - 1) && tail.read(1) != "\n")
            chunk = kLineEnd;
        // An older version's header stays as it is, and its rows keep to its columns: a
        // spreadsheet or a script reading the file finds what it found before.
        const QStringList header = CsvHeader(csvAbsolute);
        if (!header.isEmpty() && header.size() < columns.size() &&
            columns.mid(0, header.size()) == header) {
            kept = header.size();
            note = QCoreApplication::translate(
                       "Record",
                       "记录文件 %1 的表头为旧版, 保持不变: 新增的列 (%2) 未写入, "
                       "完整记录见 JSON 文件")
                       .arg(csvAbsolute, columns.mid(kept).join(QStringLiteral(", ")));
        }
    }

    const QString base = RecordJsonFileName(record);
    const QString stem = base.left(base.size() - 5);  // without ".json"
    QFile json;
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : stem + QStringLiteral("-%1.json").arg(n);
        json.setFileName(folder + QLatin1Char('/') + name);
        if (json.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        if (!json.exists() || n >= 10000)
            return Failed(csvAbsolute,
                          QCoreApplication::translate("Record", "记录未保存: 无法创建 %1: %2")
                              .arg(json.fileName(), json.errorString()));
    }
    const QString jsonPath = json.fileName();

    QJsonObject object = RecordJson(record);
    object.insert(QStringLiteral("csv"), csvAbsolute);
    chain.seal(object);
    const QByteArray document = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QString jsonError;
    const bool jsonOk = WriteAll(json, document, jsonError);
    json.close();
    if (!jsonOk || json.error() != QFileDevice::NoError) {
        json.remove();
        return Failed(csvAbsolute,
                      QCoreApplication::translate("Record", "记录未保存: 无法写入 %1: %2")
                          .arg(jsonPath, jsonError));
    }

    const QString jsonName = QFileInfo(jsonPath).fileName();
    const std::vector<QStringList> rows =
        check ? CheckRows(record, jsonName) : std::vector<QStringList>{CsvRow(record, jsonName)};
    for (const QStringList& row : rows) chunk += CsvLine(row.mid(0, kept));
    // One write at the end of the file, so that another writer's row cannot come between
    // its parts.
    QString csvError;
    const bool csvOk = WriteAll(csv, chunk, csvError);
    if (!csvOk) {
        csv.resize(oldSize);
        csv.close();
        QFile::remove(jsonPath);
        return Failed(csvAbsolute,
                      QCoreApplication::translate("Record", "记录未保存: 无法写入 %1: %2")
                          .arg(csvAbsolute, csvError));
    }
    // Last, so that a record on the chain is a record filed whole.
    if (const QString chainError = chain.append(jsonName); !chainError.isEmpty()) {
        csv.resize(oldSize);
        csv.close();
        QFile::remove(jsonPath);
        return Failed(csvAbsolute,
                      QCoreApplication::translate("Record", "记录未保存: %1").arg(chainError));
    }
    csv.close();

    RecordWritten out;
    out.ok = true;
    out.csvPath = csvAbsolute;
    out.jsonPath = jsonPath;
    out.note = note;
    return out;
}

// The record's JSON in the folder of unsaved records, under the name it would have had. It
// is on no chain ("previous" null, the head of its folder left alone) and says why it is
// there, so that when it is moved into its folder later it is told as recovered, not as a
// record put in after the fact.
RecordWritten KeepUnsaved(const ModuleRecord& record, RecordWritten failed) {
    QJsonObject object = RecordJson(record);
    object.insert(QStringLiteral("csv"), failed.csvPath);
    object.insert(UnsavedKey(), failed.error);
    object.insert(QStringLiteral("previous"), QJsonValue());
    object.insert(QStringLiteral("sha256"), RecordHash(object));
    const QByteArray document = QJsonDocument(object).toJson(QJsonDocument::Indented);
    const QString folder = UnsavedRecordsFolder();
    const QString base = RecordJsonFileName(record);
    const QString stem = base.left(base.size() - 5);  // without ".json"
    if (QDir().mkpath(folder)) {
        for (int n = 1; n < 10000; ++n) {
            QFile file(folder + QLatin1Char('/') +
                       (n == 1 ? base : stem + QStringLiteral("-%1.json").arg(n)));
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (file.exists())
                    continue;
                break;
            }
            if (file.write(document) == document.size() && file.flush()) {
                failed.unsavedPath = file.fileName();
                return failed;
            }
            file.close();
            file.remove();
            break;
        }
    }
    failed.unsavedJson = document;
    return failed;
}

}  // namespace

RecordWritten WriteRecord(const ModuleRecord& given, const QString& csvPath) {
    ModuleRecord record = given;
    if (!record.time.isValid())
        record.time = QDateTime::currentDateTime();
    RecordWritten written = FileRecord(record, csvPath);
    if (written.ok)
        return written;
    return KeepUnsaved(record, std::move(written));
}

QString NoteOncePerFile(const RecordWritten& written) {
    static QMutex mutex;
    static std::set<QString> told;
    if (written.note.isEmpty())
        return {};
    const QMutexLocker lock(&mutex);
    return told.insert(written.csvPath).second ? written.note : QString();
}

QString RecordWritten::failureText() const {
    if (ok)
        return {};
    if (!unsavedPath.isEmpty())
        return QCoreApplication::translate("Record", "%1; 整份记录已另存到 %2")
            .arg(error, unsavedPath);
    return QCoreApplication::translate("Record", "%1; 也无法另存到 %2, 记录内容如下:\n%3")
        .arg(error, UnsavedRecordsFolder(), QString::fromUtf8(unsavedJson));
}

QString UnsavedRecordsFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG_STATE_HOME counts only as an absolute path; anything else is ignored.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state + QStringLiteral("/kx72/unsaved"));
}

QString CheckRecordCanBeFiled(const QString& csvPath) {
    const QString csvAbsolute = QDir::cleanPath(
        QFileInfo(csvPath.isEmpty() ? DefaultRecordFile() : csvPath).absoluteFilePath());
    const QString folder = QFileInfo(csvAbsolute).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return QCoreApplication::translate("Record", "无法创建记录文件夹 %1: %2")
            .arg(folder, WhyNoFolder(folder));
    if (QFileInfo(csvAbsolute).isDir())
        return QCoreApplication::translate("Record", "无法打开记录文件 %1: %2")
            .arg(csvAbsolute, QCoreApplication::translate("Record", "这是一个文件夹"));
    {
        const bool existed = QFileInfo::exists(csvAbsolute);
        QFile csv(csvAbsolute);
        if (!csv.open(QIODevice::WriteOnly | QIODevice::Append))
            return QCoreApplication::translate("Record", "无法打开记录文件 %1: %2")
                .arg(csvAbsolute, csv.errorString());
        csv.close();
        // An empty file made only to try it would stand there as a record file of nothing.
        if (!existed)
            csv.remove();
    }
    // The record moves the folder's chain on: a chain file that cannot take its line would
    // leave the record unfiled after the work.
    {
        QFile chain(folder + QLatin1Char('/') + ChainFileName());
        if (chain.exists() && (QFileInfo(chain.fileName()).isDir() ||
                               !chain.open(QIODevice::WriteOnly | QIODevice::Append)))
            return QCoreApplication::translate("Record", "无法写入记录链 %1: %2")
                .arg(chain.fileName(), QFileInfo(chain.fileName()).isDir()
                                           ? QCoreApplication::translate("Record", "这是一个文件夹")
                                           : chain.errorString());
    }
    QFile probe(folder + QStringLiteral("/.kx72-probe-%1").arg(QCoreApplication::applicationPid()));
    const bool written = probe.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                         probe.write("kx72\n", 5) == 5 && probe.flush();
    const QString why = probe.errorString();
    probe.close();
    if (!written) {
        probe.remove();
        return QCoreApplication::translate("Record", "无法在记录文件夹 %1 中写入文件: %2")
            .arg(folder, why);
    }
    if (!probe.remove())
        return QCoreApplication::translate("Record", "无法在记录文件夹 %1 中删除文件: %2")
            .arg(folder, probe.errorString());
    return {};
}

std::optional<std::vector<std::map<QString, QString>>> ReadRecordRows(const QString& csvPath) {
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    int pos = 0;
    const QStringList header = ParseCsvRecord(text, pos);
    std::vector<std::map<QString, QString>> rows;
    while (pos < text.size()) {
        const QStringList fields = ParseCsvRecord(text, pos);
        if (fields.size() == 1 && fields[0].isEmpty())
            continue;
        std::map<QString, QString> row;
        // Only a text cell can begin with the mark, so every cell is read as one.
        for (int i = 0; i < header.size() && i < fields.size(); ++i)
            row[header[i]] = TextFromCsvCell(fields[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<int> NextStationAddress(const Profile& profile, const QString& csvPath) {
    const Value address = Wanted(profile, Item::Address);
    const std::optional<int> first =
        address.known() ? std::optional<int>(address.number) : std::nullopt;
    if (!first || !profile.addressStep)
        return first;
    const auto rows = ReadRecordRows(csvPath);
    if (!rows)
        return first;
    for (auto row = rows->rbegin(); row != rows->rend(); ++row) {
        const auto at = [&](const char* column) {
            const auto found = row->find(QString::fromLatin1(column));
            return found == row->end() ? QString() : found->second;
        };
        if (at("profile") != profile.path || at("address_wanted").isEmpty())
            continue;
        const QString result = at("address_result");
        bool ok = false;
        if (result == OutcomeName(Outcome::Verified) || result == OutcomeName(Outcome::Unchanged)) {
            const int left = at("address_left").toInt(&ok);
            if (ok)
                return left + *profile.addressStep;
        }
        const int wanted = at("address_wanted").toInt(&ok);
        return ok ? std::optional<int>(wanted) : first;
    }
    return first;
}

}  // namespace kx72::commission
