// kx72ctl check: one channel checked at several points against a reference brought to each in
// turn (a dry block, a calibrator), and recorded. Nothing on the module is changed.

#include "Check.h"

#include <QObject>
#include <QSocketNotifier>
#include <QtGlobal>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>
#ifdef Q_OS_WIN
#include <io.h>

#include <QMetaObject>
#include <thread>
#else
#include <unistd.h>
#endif

#include "FrameCodec.h"
#include "ModuleLink.h"
#include "Program.h"
#include "Progress.h"

namespace kx72::cli {

using namespace commission;

namespace {

constexpr OptionDecl kOptions[] = {
    {"at", "LIST"},         {"references", "LIST"}, {"instrument", "ID"}, {"tolerance", "X"},
    {"decision-rule", "R"}, {"band", "X"},          {"hold", "S"},        {"limit", "S"},
    {"record", "FILE"},     {"operator", "TEXT"},   {"tag", "TEXT"},      {"serial", "TEXT"}};

// What a check point may be set to: the module's range.
constexpr double kLowest = -200, kHighest = 850;

bool StdinIsTerminal() {
#ifdef Q_OS_WIN
    return ::_isatty(::_fileno(stdin)) != 0;
#else
    return ::isatty(STDIN_FILENO) != 0;
#endif
}

// A temperature as typed, in the module's range.
std::optional<double> Temperature(const QString& text) {
    const auto v = ParseDecimal(text.trimmed().toStdString());
    if (!v || !(*v >= kLowest && *v <= kHighest))
        return std::nullopt;
    return v;
}

// "0,50,100": none when any is no temperature in the range, or the list is empty.
std::optional<std::vector<double>> Temperatures(const QString& list) {
    std::vector<double> out;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const auto v = Temperature(part);
        if (!v)
            return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

// The points as the record writes them, to 0.01: two that are the same there are one point.
bool HasDuplicates(const std::vector<double>& points) {
    std::vector<long long> seen;
    for (double p : points) {
        const long long h = std::llround(Hundredths(p) * 100.0);
        for (long long s : seen)
            if (s == h)
                return true;
        seen.push_back(h);
    }
    return false;
}

// The lines typed on stdin, taken as they come from the event loop, so that the work's
// requests and timers (and a signal) go on while a question waits for its answer.
class InputLines {
public:
    InputLines() {
#ifdef Q_OS_WIN
        // The console has no notifier: a thread of its own reads it and hands each piece to the
        // loop. It is left to the end of the program, blocked in its read.
        std::thread([alive = alive_] {
            for (;;) {
                char buffer[4096];
                const int n = ::_read(0, buffer, sizeof buffer);
                const QByteArray piece = n > 0 ? QByteArray(buffer, n) : QByteArray();
                QMetaObject::invokeMethod(QCoreApplication::instance(), [alive, piece] {
                    if (*alive)
                        (*alive)->took(piece);
                });
                if (n <= 0)
                    return;
            }
        }).detach();
        *alive_ = this;
#else
        notifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { readSome(); });
#endif
    }
    ~InputLines() {
#ifdef Q_OS_WIN
        *alive_ = nullptr;
#endif
    }
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    bool hasLine() const {
        return !lines_.empty();
    }
    // The input has ended (Ctrl-D, a terminal gone) and every line of it was taken.
    bool ended() const {
        return ended_ && lines_.empty();
    }
    QString takeLine() {
        QString line = lines_.front();
        lines_.pop_front();
        return line;
    }
    // What was typed before a question is no answer to it: an Enter pressed while the block
    // moved must not confirm the next point.
    void dropTypedAhead() {
        lines_.clear();
    }

private:
#ifndef Q_OS_WIN
    // The notifier says there is something to read: one read cannot block.
    void readSome() {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        took(n > 0 ? QByteArray(buffer, static_cast<int>(n)) : QByteArray());
    }
#endif
    // A piece of input; empty at its end.
    void took(const QByteArray& piece) {
        if (piece.isEmpty()) {
            ended_ = true;
#ifndef Q_OS_WIN
            notifier_->setEnabled(false);
#endif
            // A last line without its line end is still a line.
            if (!pending_.isEmpty())
                lines_.push_back(QString::fromLocal8Bit(pending_));
            pending_.clear();
            return;
        }
        pending_ += piece;
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
            QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            lines_.push_back(QString::fromLocal8Bit(line));
        }
    }

#ifdef Q_OS_WIN
    std::shared_ptr<InputLines*> alive_ = std::make_shared<InputLines*>(nullptr);
#else
    std::unique_ptr<QSocketNotifier> notifier_;
#endif
    QByteArray pending_;
    std::deque<QString> lines_;
    bool ended_ = false;
};

// The JSON file name of the last trim of this module's channel in the records file: the trim
// a check of the same serial follows. "" without a serial, or when the file holds none (a trim
// that never came to an error after is no trim to follow).
QString LastTrimOf(const QString& serial, Item channel) {
    if (serial.isEmpty())
        return {};
    const auto rows = ReadRecordRows(DefaultRecordFile());
    if (!rows)
        return {};
    const QString verdict = ItemName(channel) + QStringLiteral("_verdict");
    QString found;
    for (const std::map<QString, QString>& row : *rows) {
        const auto s = row.find(QStringLiteral("serial"));
        const auto v = row.find(verdict);
        const auto json = row.find(QStringLiteral("json"));
        if (s != row.end() && s->second == serial && v != row.end() && !v->second.isEmpty() &&
            json != row.end())
            found = json->second;
    }
    return found;
}

// Why the points stopped before the last.
enum class Stop { None, EndOfInput, Interrupted, NoAnswer, Exception };

class CheckCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl --port PORT check CHANNEL --at 0,50,100 [--references "
            "0.02,49.97,100.05]\n"
            "                               [--instrument ID] [--tolerance X] [--decision-rule R]\n"
            "                               [--band X] [--hold S] [--limit S] [--record FILE]\n"
            "                               [--operator TEXT] [--tag TEXT] [--serial TEXT]\n"
            "在几个标称点上检查一个通道 (ch1 或 ch2), 不改动模块的任何设置: 每点等读数稳定,\n"
            "其误差 (稳定读数 - 参考读数) 按判定规则对照容差判定; "
            "各点误差之差超过容差为量程误差。\n"
            "结果记入记录文件 (每点一行), 同一文件夹内另存一个 JSON 文件; 有 --serial 时, 记录\n"
            "文件夹的 records.csv 中同一序列号该通道的最后一次校准记为其前次校准 (after_trim)。\n"
            "不给 --references 时逐点询问 (须在终端上): 将参考调到该点后按 Enter, 再输入参考仪器\n"
            "的读数 (直接按 Enter 取标称值)。给出 --references 时不询问: 读数稳定在本点标称值\n"
            "附近 (相邻标称点间距的四分之一以内) 才取该点, 以免取到仍在升降的读数。\n"
            "文本输出每点一行 (标称值、参考读数、稳定读数、误差、判定), "
            "然后是结果、量程误差的警告\n"
            "和记录文件的路径。--json 时最后输出一个对象: kind, channel, points (每点的 nominal,\n"
            "reference, reading, error, tolerance, uncertainty, tur, decision_rule, verdict),\n"
            "span_error, result, interrupted, serial, instrument, tolerance, decision_rule,\n"
            "warnings, record, csv。\n"
            "退出码: 0 各点合格, 1 有点不合格, 2 用法错误、参考仪器不可用或输入已结束, 3 无应答,\n"
            "4 串口错误, 5 记录未保存, 130 被中断。\n"
            "  --at LIST          标称点 ℃, 用逗号分隔, -200..850, 不得重复\n"
            "  --references LIST  各点参考仪器的读数 ℃, 个数同 --at\n"
            "  --instrument ID    参考仪器的编号 (见 kx72ctl instruments); 未知或已过期的不能用\n"
            "  --tolerance X      容差 ℃, 默认 0.2\n"
            "  --decision-rule R  判定规则: simple (默认) 或 guarded\n"
            "  --band X           稳定带宽 ±X ℃, 默认 0.1\n"
            "  --hold S           须保持稳定的秒数, 默认 10\n"
            "  --limit S          每点等待稳定的最长秒数, 默认 1800\n"
            "  --record FILE      记录 CSV 文件 (默认: 记录文件夹中的 checks.csv)\n"
            "  --operator TEXT    操作员\n"
            "  --tag TEXT         模块标签\n"
            "  --serial TEXT      模块标签上的序列号\n");
    }

    static int run(Program& program, const QCommandLineParser& parser,
                   const QStringList& arguments) {
        return CheckCommand(program, parser).check(arguments);
    }

private:
    CheckCommand(Program& program, const QCommandLineParser& parser)
        : program_(program), parser_(parser) {}

    int check(const QStringList& arguments);
    // The command line into channel_, at_, references_ and options_; the exit code of a usage
    // error.
    std::optional<int> takeArguments(const QStringList& arguments);
    // The points, one after another, into points_.
    void takePoints();
    // Asks for the reference at point i: to bring it there, then its reading. None when the
    // input ended or a signal came (stop_ says which).
    std::optional<double> askReference(std::size_t i);
    // Asks on stderr and waits for a line: none at the end of input or on a signal.
    std::optional<QString> ask(const QString& question);
    void printPoint(const CheckPointResult& point, std::size_t i) const;
    void printResult(const ModuleRecord& record, const RecordWritten& written) const;
    bool interactive() const { return !references_; }

    Program& program_;
    const QCommandLineParser& parser_;
    Item channel_ = Item::Ch1;
    std::vector<double> at_;
    std::optional<std::vector<double>> references_;
    CheckOptions options_;
    std::optional<InputLines> input_;
    std::optional<SettleProgress> progress_;
    std::vector<CheckPointResult> points_;
    Stop stop_ = Stop::None;
    // The module went silent (as found, at a point or as left).
    bool silent_ = false;
};

std::optional<int> CheckCommand::takeArguments(const QStringList& arguments) {
    const auto channel = arguments.size() == 1 ? ItemFromName(arguments[0]) : std::nullopt;
    if (!channel || (*channel != Item::Ch1 && *channel != Item::Ch2))
        return program_.usage(tr("check 需要一个通道: ch1 或 ch2"));
    channel_ = *channel;
    if (!parser_.isSet(QStringLiteral("at")))
        return program_.usage(tr("check 需要 --at, 如 --at 0,50,100"));
    const auto at = Temperatures(parser_.value(QStringLiteral("at")));
    if (!at)
        return program_.usage(tr("--at 应为用逗号分隔的温度, 每个在 -200..850 ℃ 内: %1")
                                  .arg(parser_.value(QStringLiteral("at"))));
    if (HasDuplicates(*at))
        return program_.usage(
            tr("--at 的标称点不得重复: %1").arg(parser_.value(QStringLiteral("at"))));
    at_ = *at;
    if (parser_.isSet(QStringLiteral("references"))) {
        const QString list = parser_.value(QStringLiteral("references"));
        references_ = Temperatures(list);
        if (!references_ || references_->size() != at_.size())
            return program_.usage(
                tr("--references 应为 %1 个用逗号分隔的温度 (与 --at 一一对应), 每个在 -200..850 "
                   "℃ 内: %2")
                    .arg(at_.size())
                    .arg(list));
    }
    if (!Program::positiveOption(parser_, "band", options_.settle.band) ||
        !Program::positiveOption(parser_, "hold", options_.settle.holdS) ||
        !Program::positiveOption(parser_, "limit", options_.settle.limitS) ||
        !Program::positiveOption(parser_, "tolerance", options_.tolerance))
        return program_.usage(tr("--band, --hold, --limit 和 --tolerance 应为大于 0 的数"));
    if (const auto failed = program_.takeRule(parser_, options_.rule))
        return failed;
    // Questions need someone to answer them: said before anything is done.
    if (interactive() && !StdinIsTerminal())
        return program_.usage(
            tr("标准输入不是终端, 无法逐点询问参考读数: 请用 --references 给出各点的参考读数"));
    return std::nullopt;
}

int CheckCommand::check(const QStringList& arguments) {
    if (const auto failed = takeArguments(arguments))
        return *failed;
    // The instrument before anything is done: a refused one leaves the module untouched.
    if (const auto failed = program_.takeInstrument(parser_.value(QStringLiteral("instrument")),
                                                    options_.instrument))
        return *failed;
    program_.tellJudging(options_.tolerance, options_.instrument);
    const QString csv = parser_.isSet(QStringLiteral("record"))
                            ? parser_.value(QStringLiteral("record"))
                            : DefaultCheckFile();
    if (const auto failed = program_.checkRecordFirst(csv))
        return *failed;
    if (const auto failed = program_.openLine())
        return *failed;

    // Every check leaves its record, whatever ended it: no answer as found, a signal, the end
    // of the input.
    Runtime& runtime = program_.runtime();
    ModuleLink& link = program_.link();
    ModuleRecord record = program_.newRecord(parser_, parser_.value(QStringLiteral("tag")));
    const std::vector<Item> all(kAllItems.begin(), kAllItems.end());
    std::optional<RequestEnd> worst;
    record.asFound = RunToEnd(runtime, ReadItems(link, all, &worst));
    const bool foundRead = worst != RequestEnd::NoAnswer;
    silent_ = !foundRead;
    if (foundRead)
        takePoints();
    if (foundRead && !link.interrupted() && stop_ != Stop::NoAnswer) {
        std::optional<RequestEnd> leftWorst;
        record.asLeft = RunToEnd(runtime, ReadItems(link, all, &leftWorst));
        silent_ = silent_ || leftWorst == RequestEnd::NoAnswer;
    }
    TakeCheck(record, channel_, points_, options_,
              program_.interrupted() || link.interrupted() || stop_ == Stop::EndOfInput);
    record.instrument = options_.instrument;
    record.afterTrim = LastTrimOf(record.serial, channel_);
    const RecordWritten written = WriteRecord(record, csv);
    printResult(record, written);

    // A refusal first: the module answered, whatever went silent after.
    if (stop_ == Stop::Exception)
        Diagnose(Program::refusalText(points_.back().settle.refusal));
    if (silent_)
        Diagnose(program_.noAnswerText());
    else if (program_.lost())
        Diagnose(program_.lostText());
    if (stop_ == Stop::EndOfInput)
        Diagnose(tr("输入已结束: 检查在第 %1 点 (共 %2 点) 处停止")
                     .arg(points_.size() + 1)
                     .arg(at_.size()));
    Program::noteWritten(written);
    if (!written.ok) {
        Diagnose(written.failureText());
        return kRecordNotWritten;
    }
    if (program_.interrupted())
        return kInterrupted;
    if (stop_ == Stop::EndOfInput)
        return kUsage;
    if (stop_ == Stop::Exception)
        return kFailedCheck;
    if (silent_)
        return kNoAnswer;
    return record.passed ? kPass : kFailedCheck;
}

void CheckCommand::takePoints() {
    Runtime& runtime = program_.runtime();
    ModuleLink& link = program_.link();
    if (interactive())
        input_.emplace();
    progress_.emplace(options_.settle, SettleProgress::StderrIsTerminal());
    // A scripted point is taken only near its nominal: a block still on its way to it, or
    // not yet moved from the point before, is not read as there.
    const std::optional<double> near = interactive() ? std::nullopt : NearNominal(at_);
    for (std::size_t i = 0; i < at_.size(); ++i) {
        double reference = 0;
        if (interactive()) {
            const auto typed = askReference(i);
            if (!typed)
                return;
            reference = *typed;
        } else {
            reference = (*references_)[i];
        }
        const int count = static_cast<int>(at_.size());
        CheckPointResult point = RunToEnd(
            runtime,
            CheckPointAt(link, channel_, at_[i], reference, options_, near,
                         progress_->ofPoint(channel_, static_cast<int>(i) + 1, count, at_[i])));
        progress_->finish();
        printPoint(point, i);
        const SettleEnd end = point.settle.end;
        points_.push_back(std::move(point));
        if (end == SettleEnd::Interrupted || program_.interrupted() || link.interrupted()) {
            stop_ = Stop::Interrupted;
            return;
        }
        // A module that stopped answering has nothing more to be checked by; one that refuses
        // the channel's reading neither.
        if (end == SettleEnd::NoAnswer) {
            stop_ = Stop::NoAnswer;
            silent_ = true;
            return;
        }
        if (end == SettleEnd::Exception) {
            stop_ = Stop::Exception;
            return;
        }
    }
}

std::optional<QString> CheckCommand::ask(const QString& question) {
    SettleProgress::BreakLine();
    Err() << question;
    Err().flush();
    program_.runtime().events().waitFor(
        [this] { return input_->hasLine() || input_->ended() || program_.interrupted(); },
        std::numeric_limits<int>::max());
    if (program_.interrupted()) {
        // The question stays unanswered: its line ends here.
        Err() << '\n';
        Err().flush();
        stop_ = Stop::Interrupted;
        return std::nullopt;
    }
    if (!input_->hasLine()) {
        Err() << '\n';
        Err().flush();
        stop_ = Stop::EndOfInput;
        return std::nullopt;
    }
    return input_->takeLine();
}

std::optional<double> CheckCommand::askReference(std::size_t i) {
    const QString nominal = QString::number(at_[i]);
    input_->dropTypedAhead();
    if (!ask(
            tr("点 %1/%2: 将参考调到 %3 ℃, 好了按 Enter ").arg(i + 1).arg(at_.size()).arg(nominal)))
        return std::nullopt;
    for (;;) {
        const auto line = ask(tr("参考仪器的读数 ℃ (直接按 Enter 取 %1): ").arg(nominal));
        if (!line)
            return std::nullopt;
        const QString typed = line->trimmed();
        if (typed.isEmpty())
            return at_[i];
        if (const auto v = Temperature(typed))
            return *v;
        Err() << tr("不是 -200..850 内的温度: %1, 请重新输入\n").arg(typed);
        Err().flush();
    }
}

void CheckCommand::printPoint(const CheckPointResult& point, std::size_t i) const {
    if (program_.global().json)
        return;
    const auto figure = [](const std::optional<double>& v) {
        return v ? QString::number(*v, 'f', 2) : QStringLiteral("—");
    };
    Out() << tr("check\t%1\t点 %2/%3\t标称 %4\t参考 %5\t读数 %6\t误差 %7\t%8")
                 .arg(ItemName(channel_))
                 .arg(i + 1)
                 .arg(at_.size())
                 .arg(figure(point.nominal), figure(point.reference), figure(point.reading),
                      figure(point.error), Program::pointVerdictWord(point.judgement.verdict));
    if (!point.detail.isEmpty())
        Out() << '\t' << point.detail;
    Out() << '\n';
    Out().flush();
}

void CheckCommand::printResult(const ModuleRecord& record, const RecordWritten& written) const {
    if (program_.global().json) {
        const QJsonObject json = RecordJson(record);
        QJsonObject o;
        for (const char* key : {"kind", "channel", "points", "span_error", "result", "interrupted",
                                "serial", "instrument", "tolerance", "decision_rule", "warnings"})
            o.insert(QLatin1String(key), json.value(QLatin1String(key)));
        o.insert(QStringLiteral("record"),
                 written.ok ? QJsonValue(written.jsonPath) : QJsonValue());
        o.insert(QStringLiteral("csv"), written.ok ? QJsonValue(written.csvPath) : QJsonValue());
        PrintJson(o);
        return;
    }
    Out() << tr("结果\t%1\n").arg(Program::verdictWord(record.passed));
    if (record.spanError)
        Out() << tr("警告\t%1\n").arg(SpanErrorWarning());
    Program::printRecordFiles(written);
    Out().flush();
}

}  // namespace

const Subcommand kCheck{
    .name = "check",
    .options = kOptions,
    .help = &CheckCommand::help,
    .run = &CheckCommand::run,
};

}  // namespace kx72::cli
