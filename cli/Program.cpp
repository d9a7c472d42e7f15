/*
 * Holds what the kx72ctl subcommands share: the output streams, the serial line, the exit codes
 * and the wording of results. Results go to stdout through Out() or PrintJson(), diagnostics to
 * stderr through Diagnose(). openLine() or openSearchLine() must run before link() is used; both
 * pass through hookUp(), which wires the link's signals and keeps the line in line_. Two flags
 * outlive single calls: interrupted_ decides what exitOf() returns, and recordFailed_ lets
 * exitCode() replace the final code. Helpers that return an optional int give nullopt to go on, or
 * the exit code to stop with.
 */
#include "Program.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QObject>
#include <cstdio>

#include "Calibration.h"
#include "FrameCodec.h"
#include "Instruments.h"
#include "ModuleLink.h"
#include "Progress.h"

namespace kx72::cli {

using namespace commission;

namespace {

// A value that is not known, in text: never a blank, which a reader takes for a missing column.
const QString kUnknown = QStringLiteral("—");

}  // namespace

// The stream is built on first use, so it doesn't depend on the order in which globals of other
// files are initialised. All callers share its buffer, which holds text until a flush.
QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

// The compact form has no line breaks, so each object is one line of JSON Lines. The flush lets a
// program reading a pipe have each object at once.
void PrintJson(const QJsonObject& object) {
    Out() << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
    Out().flush();
}

void Diagnose(const QString& text) {
    // Breaks off a progress line first, so that the message doesn't run on from it. Out() is not
    // flushed here: a caller that needs its results ahead of the message must flush them itself.
    SettleProgress::BreakLine();
    Err() << "kx72ctl: " << text << '\n';
    Err().flush();
}

QString UsableRatesText() {
    QStringList rates;
    for (std::int32_t rate : UsableRates()) rates << QString::number(rate);
    return rates.join(QStringLiteral(", "));
}

// Once the traffic log has failed, kPass, kFailedCheck and even kInterrupted all become
// kRecordNotWritten. Only kUsage is kept.
int Program::exitCode(int code) const {
    return recordFailed_ && code != kUsage ? kRecordNotWritten : code;
}

// Returns kUsage so that a caller can tell the user and leave in one return statement.
int Program::usage(const QString& message) {
    Diagnose(message);
    Err() << tr("用 kx72ctl --help 查看用法。\n");
    Err().flush();
    return kUsage;
}

// Prepares a line before it is opened and takes ownership of it. A line held earlier is destroyed,
// so references to it or its link end here. The link is the context object of both connections, so
// they go away with it.
SerialLine& Program::hookUp(std::unique_ptr<SerialLine> line) {
    ModuleLink& link = line->link();
    if (global_.timeoutMs)
        link.setAnswerTimeoutMs(*global_.timeoutMs);
    // Bytes a flooded line brought faster than they could be kept are told on stderr (the
    // traffic log has them too).
    QObject::connect(&link, &ModuleLink::BytesDropped, &link,
                     [](qint64 count) { Diagnose(tr("丢弃 %1 字节(接收缓冲区已满)").arg(count)); });
    // A traffic log that cannot be written stops the work: a record of the work without its
    // frames would pass for a complete one.
    QObject::connect(&link, &ModuleLink::TrafficLogFailed, &link,
                     [this, &link](const QString& reason) {
                         // The reason comes from the link, the file name from the global options.
                         Diagnose(tr("通讯记录文件写入失败: %1: %2").arg(global_.log, reason));
                         recordFailed_ = true;
                         // Stops the link directly and not through Program::interrupt(), so
                         // interrupted_ stays false: this is reported as a failed record, not as
                         // the user's interruption.
                         link.interrupt();
                     });
    // Moves only the pointer; the reference to the link taken above stays valid.
    line_ = std::move(line);
    // An interruption that came before there was a line was only noted in the flag. It is passed
    // on here, or the new link would start work that was already called off.
    if (interrupted_)
        link.interrupt();
    return *line_;
}

// Chooses and opens no port and leaves port_ as it was; opening is up to the caller.
SerialLine& Program::openSearchLine() {
    SerialLine& line = hookUp(std::make_unique<SerialLine>(runtime_));
    // The search's frames go to the traffic log as any others do.
    QString why;
    if (!global_.log.isEmpty())
        line.logTo(global_.log, why);
    return line;
}

// Returns nullopt once the port is open, otherwise kPortError with the reason already told.
std::optional<int> Program::openLine() {
    QString error;
    const auto choice = ChooseSystemPort(global_.port, &error);
    if (!choice) {
        Diagnose(error);
        return kPortError;
    }
    // Kept for later as well: lostText() and newRecord() read the device from it.
    port_ = *choice;
    SerialLine& line = hookUp(std::make_unique<SerialLine>(runtime_, port_));
    line.link().setRetries(global_.retries);
    QString why;
    // The log is attached before the port is opened, so it is in place for the first frame.
    if (!global_.log.isEmpty() && !line.logTo(global_.log, why))
        Diagnose(tr("通讯记录文件无法打开: %1: %2").arg(global_.log, why));
    if (!line.open(port_.number, global_.baud, why)) {
        Diagnose(tr("串口打开失败: %1 (%2): %3").arg(global_.port, port_.device, why));
        return kPortError;
    }
    return std::nullopt;
}

// Needs a line: before openLine() or openSearchLine() line_ is null and must not be dereferenced.
ModuleLink& Program::link() {
    return line_->link();
}

// The flag is set first and works without a line; hookUp() hands it to a line made later.
void Program::interrupt() {
    interrupted_ = true;
    if (line_)
        line_->link().interrupt();
}

int Program::exitOf(Verdict verdict) const {
    // Comes before the verdict, since work that was cut short can't be judged by what it had
    // reached.
    if (interrupted_)
        return kInterrupted;
    switch (verdict) {
        case Verdict::Pass:
            return kPass;
        case Verdict::NoAnswer:
            return kNoAnswer;
        case Verdict::FailedCheck:
            break;
    }
    return kFailedCheck;
}

QString Program::lostText() const {
    // The device is put in brackets only if the user named the port differently: "COM3
    // (/dev/ttyUSB0)", but plain "/dev/ttyUSB0" if that was the name given.
    const QString port = global_.port.isEmpty() || global_.port == port_.device
                             ? port_.device
                             : QStringLiteral("%1 (%2)").arg(global_.port, port_.device);
    return tr("串口已断开: %1").arg(port);
}

// A lost line also looks like silence from the module, so it is checked first and named as the
// cause.
QString Program::noAnswerText() const {
    return lost() ? lostText() : tr("模块无应答");
}

QString Program::refusalText(const QString& exception) {
    return tr("模块拒绝了请求: %1").arg(exception);
}

// Lists the items that gave no usable value, grouped by cause. An empty string means there is
// nothing to report, which reportUnread() relies on.
QString Program::unreadText(const Snapshot& snapshot) {
    QStringList refused, silent, parts;
    for (Item item : kAllItems) {
        const Value& v = snapshot[item];
        if (v.kind == Value::Kind::Exception)
            refused << ItemName(item);
        else if (v.kind == Value::Kind::NoAnswer)
            silent << ItemName(item);
        else if (v.kind == Value::Kind::Invalid)
            parts << tr("%1 (无效值 %2)").arg(ItemName(item)).arg(v.number);
    }
    // The groups are put in front one after the other, so the last one added leads: silent items,
    // then refused ones, then invalid values, parted by semicolons.
    if (!refused.isEmpty())
        parts.prepend(tr("%1 (异常应答)").arg(refused.join(QStringLiteral(", "))));
    if (!silent.isEmpty())
        parts.prepend(tr("%1 (无应答)").arg(silent.join(QStringLiteral(", "))));
    return parts.join(QStringLiteral("; "));
}

void Program::reportUnread(const ApplyResult& result) {
    if (const QString found = unreadText(result.asFound); !found.isEmpty())
        Diagnose(tr("调试前未能读出: %1").arg(found));
    if (const QString left = unreadText(result.asLeft); !left.isEmpty())
        Diagnose(tr("调试后未能读出: %1").arg(left));
    // Told last, as the likely cause of the unread items above.
    if (lost())
        Diagnose(lostText());
}

void Program::printSettings(const std::vector<SettingResult>& settings) {
    for (const SettingResult& s : settings) {
        if (global_.json) {
            PrintJson(s.json());
            continue;
        }
        // All five texts go into one arg() call, which fills the places in a single pass. In
        // chained calls a %1 inside a value could be replaced by the next one.
        Out() << tr("%1\t%2\t原值 %3\t目标 %4\t现值 %5")
                     .arg(ItemName(s.item), outcomeWord(s.outcome), valueText(s.item, s.found),
                          valueText(s.item, s.wanted), valueText(s.item, s.left));
        // Reason and detail are optional extra columns; with no reason, the detail stands in its
        // place.
        if (s.reason != Reason::None)
            Out() << '\t' << reasonWord(s.reason);
        if (!s.detail.isEmpty())
            Out() << '\t' << s.detail;
        Out() << '\n';
    }
    Out().flush();
}

// Both pointers may be null: written when no record was attempted, record when there is none to
// quote.
void Program::printTrim(const TrimResult& trim, const RecordWritten* written,
                        const ModuleRecord* record) {
    // Built for text output too, because the figures printed below are read from it by key.
    QJsonObject o = trim.json();
    if (written) {
        // A failed write gives null paths, while no attempt at writing leaves the keys out.
        o.insert(QStringLiteral("record"),
                 written->ok ? QJsonValue(written->jsonPath) : QJsonValue());
        o.insert(QStringLiteral("csv"), written->ok ? QJsonValue(written->csvPath) : QJsonValue());
    }
    if (record)
        putRecordKeys(o, *record);
    if (global_.json) {
        PrintJson(o);
        return;
    }
    // The figures as the record writes them: the settled mean an offset is computed from to
    // 0.001, the reference and the errors to 0.01, the offsets in the module's tenths.
    const auto text = [&](const char* key, int decimals) {
        const QJsonValue v = o.value(QString::fromLatin1(key));
        // A missing key yields an undefined value, which is not a double, so it prints as a dash.
        // A reading of 25.0374 with 3 decimals prints as 25.037.
        return v.isDouble() ? QString::number(v.toDouble(), 'f', decimals) : kUnknown;
    };
    Out() << tr("trim\t%1\t%2\t参考 %3\t读数 %4\t偏移 %5 -> %6\t误差 %7 -> %8")
                 .arg(ItemName(trim.channel), trimWord(trim), text("reference", 2),
                      text("reading", 3), text("offset_old", 1), text("offset_new", 1),
                      text("error_before", 2), text("error_after", 2));
    if (!trim.detail.isEmpty())
        Out() << '\t' << trim.detail;
    Out() << '\n';
    if (record)
        printAsFoundErrors(*record);
    if (written)
        printRecordFiles(*written);
    Out().flush();
}

void Program::printAsFoundErrors(const ModuleRecord& record) {
    // Silent in JSON mode, where putRecordKeys() carries the same errors in as_found_error.
    if (global_.json)
        return;
    for (const auto& [channel, error] : record.asFoundError)
        Out() << tr("原始误差 %1 %2\n").arg(ItemName(channel)).arg(Hundredths(error), 0, 'f', 2);
    Out().flush();
}

// Takes the values from the record's own JSON, so both outputs agree. A key missing there is
// undefined, and inserting that removes the key from the object.
void Program::putRecordKeys(QJsonObject& object, const ModuleRecord& record) {
    const QJsonObject json = RecordJson(record);
    for (const char* key : {"serial", "instrument", "as_found_error"})
        object.insert(QLatin1String(key), json.value(QLatin1String(key)));
}

void Program::noteWritten(const RecordWritten& written) {
    if (const QString note = NoteOncePerFile(written); !note.isEmpty())
        Diagnose(note);
}

// Does not look at the JSON switch itself, so it must be called for text output only; printTrim()
// returns before it in JSON mode.
void Program::printRecordFiles(const RecordWritten& written) {
    if (!written.ok)
        return;  // the diagnostic says where the record went instead
    Out() << tr("记录\t%1\n").arg(written.jsonPath) << tr("CSV 文件\t%1\n").arg(written.csvPath);
    Out().flush();
}

// The switch has no default, so a compiler can warn when a new outcome is not handled. The last
// case leaves through break to the final return; the other word functions are built alike.
QString Program::outcomeWord(Outcome outcome) {
    switch (outcome) {
        case Outcome::Unchanged:
            return tr("未变");
        case Outcome::Written:
            return tr("已写入");
        case Outcome::Verified:
            return tr("已核实");
        case Outcome::Failed:
            return tr("失败");
        case Outcome::Skipped:
            break;
    }
    return tr("跳过");
}

QString Program::reasonWord(Reason reason) {
    switch (reason) {
        case Reason::None:
            // Empty, because no reason means nothing to print; printSettings() skips the column.
            return {};
        case Reason::NoAnswer:
            return tr("无应答");
        case Reason::Exception:
            return tr("异常应答");
        case Reason::Mismatch:
            return tr("不符");
        case Reason::Skipped:
            return tr("跳过");
        case Reason::OutOfRange:
            break;
    }
    return tr("超出范围");
}

QString Program::trimEndWord(TrimEnd end) {
    switch (end) {
        case TrimEnd::Pass:
            return verdictWord(true);
        case TrimEnd::Fail:
            return verdictWord(false);
        case TrimEnd::Unsettled:
            return tr("读数未稳定");
        case TrimEnd::Fault:
            return tr("故障 (传感器)");
        case TrimEnd::OutOfRange:
            return tr("偏移超出范围");
        case TrimEnd::NoAnswer:
            return tr("无应答");
        case TrimEnd::Exception:
            return tr("异常应答");
        case TrimEnd::WriteFailed:
            return tr("写入失败");
        case TrimEnd::Interrupted:
            break;
    }
    return tr("已中断");
}

// A conditional judgement takes precedence over how the trim ended, which alone could only say
// pass or fail here.
QString Program::trimWord(const TrimResult& trim) {
    if (trim.judgement && trim.judgement->verdict == PointVerdict::Conditional)
        return pointVerdictWord(PointVerdict::Conditional);
    return trimEndWord(trim.end);
}

QString Program::verdictWord(bool passed) {
    return passed ? tr("合格") : tr("不合格");
}

QString Program::pointVerdictWord(PointVerdict verdict) {
    switch (verdict) {
        case PointVerdict::Pass:
            return verdictWord(true);
        case PointVerdict::Conditional:
            // As the record's page words it: neither a pass nor a plain fail.
            return tr("待定");
        case PointVerdict::Fail:
            break;
    }
    return verdictWord(false);
}

// An empty text becomes a dash, so the column is never blank.
QString Program::valueText(Item item, const Value& value) {
    const QString text = ValueText(item, value);
    return text.isEmpty() ? kUnknown : text;
}

// To be called before the module is touched: its message tells the user that nothing was done to
// the module.
std::optional<int> Program::checkRecordFirst(const QString& csv) {
    const QString why = CheckRecordCanBeFiled(csv);
    if (why.isEmpty())
        return std::nullopt;
    Diagnose(tr("记录无法保存, 未对模块做任何操作: %1").arg(why));
    return kRecordNotWritten;
}

// Without the option, or with an unknown name, rule is left alone, so the caller's default stands.
std::optional<int> Program::takeRule(const QCommandLineParser& parser, DecisionRule& rule) {
    if (!parser.isSet(QStringLiteral("decision-rule")))
        return std::nullopt;
    const QString name = parser.value(QStringLiteral("decision-rule"));
    const auto named = DecisionRuleFromName(name);
    if (!named)
        return usage(tr("--decision-rule 应为 simple 或 guarded: %1").arg(name));
    rule = *named;
    return std::nullopt;
}

// No refusal doesn't mean there is an instrument: the choice may be empty, and tellJudging() then
// says so.
std::optional<int> Program::takeInstrument(const QString& id,
                                           std::optional<Instrument>& instrument) {
    const InstrumentChoice choice = ChooseInstrument(id, QDate::currentDate());
    if (!choice.refusal.isEmpty()) {
        Diagnose(choice.refusal);
        return kUsage;
    }
    instrument = choice.instrument;
    return std::nullopt;
}

void Program::tellJudging(double tolerance, const std::optional<Instrument>& instrument) {
    // No ratio means no warning. The warning goes to stderr and so is given in JSON mode too; only
    // the instrument line below is left out there.
    if (const auto tur = TestUncertaintyRatio(tolerance, instrument);
        tur && *tur < kTurWarningBelow)
        Diagnose(TurWarning(*tur));
    if (global_.json)
        return;
    if (instrument)
        Out() << tr("参考仪器\t%1\tU %2 ℃\t有效至 %3\n")
                     .arg(instrument->id, QString::number(instrument->uncertainty, 'g', 6),
                          instrument->validUntil.toString(Qt::ISODate));
    else
        Out() << tr("参考仪器\t%1\n").arg(NoInstrumentText());
    Out().flush();
}

// For work on a module, call it after openLine(), which fills port_; before that the device is not
// the chosen one. The time is that of this call, and options not given leave their fields empty.
ModuleRecord Program::newRecord(const QCommandLineParser& parser, const QString& tag) const {
    ModuleRecord record;
    record.time = QDateTime::currentDateTime();
    record.operatorName = parser.value(QStringLiteral("operator"));
    record.serial = parser.value(QStringLiteral("serial"));
    record.tag = tag;
    record.port = global_.port;
    record.device = port_.device;
    return record;
}

// Returns false only for a bad value. A missing option is fine and leaves into unchanged, so the
// caller's default holds.
bool Program::positiveOption(const QCommandLineParser& parser, const char* name, double& into) {
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option))
        return true;
    const auto v = ParseDecimal(parser.value(option).toStdString());
    // The range is above 0 up to and including 100000: 0 and 100000.5 are refused, 100000 is
    // taken. Written as !(v > 0), the test refuses NaN as well.
    if (!v || !(*v > 0) || *v > 100000)
        return false;
    into = *v;
    return true;
}

// A name given with --record is used as it stands; the default applies only when the option is
// absent.
QString Program::recordFile(const QCommandLineParser& parser) {
    return parser.isSet(QStringLiteral("record")) ? parser.value(QStringLiteral("record"))
                                                  : DefaultRecordFile();
}

}  // namespace kx72::cli
