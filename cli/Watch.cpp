// kx72ctl watch: the values asked for at an interval, a line a sample, to stdout or a CSV.

#include "Watch.h"

#include <QDateTime>
#include <QFile>
#include <map>
#include <vector>

#include "ModuleLink.h"
#include "Pace.h"
#include "Program.h"
#include "Settle.h"

namespace kx72::cli {

using namespace commission;

namespace {

// until-settled has no value name, which makes it a plain flag: in "watch --until-settled ch1" the
// ch1 stays a name to read.
constexpr OptionDecl kOptions[] = {
    {"interval", "MS"}, {"count", "N"}, {"csv", "FILE"}, {"until-settled"}, {"time", "FORM"}};

// run() checks the options, opens the CSV and then the port, and samples in a loop until the
// count, settling, a signal, a lost port or a failed CSV write ends it. The summary and exit code
// come from the counters the loop leaves behind.
class WatchCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl --port PORT watch NAME... [--interval MS] [--count N] [--csv FILE]\n"
            "                               [--until-settled] [--time epoch|iso]\n"
            "按间隔读取各名称, 每次采样一行 (CSV 形式): 时间, 然后每个名称一列;\n"
            "传感器故障写作 fault, 无效值写作 invalid, 无应答或异常应答留空。\n"
            "--json 时每次采样一个对象, 含 \"time\" (自 1970 年起的毫秒时间)、各名称、\"faults\" "
            "和\n"
            "\"unread\" (同 read)。\n"
            "  --interval MS    采样间隔, 默认 500\n"
            "  --count N        采样 N 次后结束\n"
            "  --csv FILE       写入 CSV 文件而不是标准输出 (已有的文件追加)\n"
            "  --until-settled  所有读数稳定后结束 (最近 10 s 的每个采样都在其均值 ±0.1 ℃ 内),\n"
            "                   并在标准错误上说明用了多少时间\n"
            "  --time FORM      时间列的形式: epoch 自 1970 年起的毫秒时间 (默认), iso 本地时间\n"
            "                   (ISO 8601, 含毫秒和时区, 如 2026-12-31T18:20:37.123+08:00)\n"
            "结束时在标准错误上说明失败的采样数及原因。退出码: 0 每次采样都有应答,\n"
            "1 有采样得到异常应答, 3 失败的采样都是无应答, 4 串口错误或串口已断开 (立即结束),\n"
            "130 被中断。\n");
    }

    static int run(Program& program, const QCommandLineParser& parser, const QStringList& names);

private:
    // Whether what went to the CSV reached the file; says why when it did not.
    static bool csvWritten(QFile& file, QTextStream& stream) {
        // The stream has a buffer of its own, so it is emptied into the file before the file's
        // errors are looked at and the file itself is flushed. Called after each row, so that a
        // run cut short keeps the rows already taken.
        stream.flush();
        if (stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError &&
            file.flush())
            return true;
        Diagnose(tr("CSV 文件写入失败: %1: %2").arg(file.fileName(), file.errorString()));
        return false;
    }
};

int WatchCommand::run(Program& program, const QCommandLineParser& parser,
                      const QStringList& names) {
    std::vector<Item> items;
    if (const auto bad = ItemsFromNames(names, items))
        return program.usage(tr("未知的名称: %1").arg(*bad));
    if (items.empty())
        return program.usage(tr("watch 需要名称"));
    int intervalMs = 500;
    if (parser.isSet(QStringLiteral("interval"))) {
        bool ok = false;
        intervalMs = parser.value(QStringLiteral("interval")).toInt(&ok);
        // The upper bound is 24 hours in milliseconds. Text that is not a whole number, or does
        // not fit an int, clears ok.
        if (!ok || intervalMs < 1 || intervalMs > 86400000)
            return program.usage(tr("--interval 应为正的毫秒数"));
    }
    // Left empty, it means sampling without end, until something else stops the loop.
    std::optional<int> count;
    if (parser.isSet(QStringLiteral("count"))) {
        bool ok = false;
        count = parser.value(QStringLiteral("count")).toInt(&ok);
        if (!ok || *count < 1)
            return program.usage(tr("--count 应为正整数"));
    }
    WatchTime timeForm = WatchTime::Epoch;
    if (parser.isSet(QStringLiteral("time"))) {
        const QString form = parser.value(QStringLiteral("time"));
        if (form == QLatin1String("iso"))
            timeForm = WatchTime::Iso;
        else if (form != QLatin1String("epoch"))
            return program.usage(tr("--time 应为 epoch 或 iso: %1").arg(form));
    }
    const bool untilSettled = parser.isSet(QStringLiteral("until-settled"));
    // Only readings can settle. Names such as offset1 or baud are still sampled and printed, but
    // have no say in when to stop.
    std::vector<Item> settling;
    for (Item item : items)
        if (IsReading(item))
            settling.push_back(item);
    if (untilSettled && settling.empty())
        return program.usage(tr("--until-settled 需要至少一个读数 (ch1, ch2, ntc)"));
    // The file is declared before the stream so that it is destroyed after it: the stream's
    // destructor may still flush into the file.
    QFile csvFile;
    QTextStream csvStream;
    const bool toCsv = parser.isSet(QStringLiteral("csv"));
    if (toCsv) {
        csvFile.setFileName(parser.value(QStringLiteral("csv")));
        // A missing or empty file gets the header. One with content is only appended to, and its
        // existing columns are not compared with the names asked for now.
        const bool fresh = !csvFile.exists() || csvFile.size() == 0;
        if (!csvFile.open(QIODevice::Append | QIODevice::Text)) {
            Diagnose(tr("CSV 文件无法打开: %1: %2").arg(csvFile.fileName(), csvFile.errorString()));
            return kRecordNotWritten;
        }
        csvStream.setDevice(&csvFile);
        if (fresh)
            csvStream << WatchCsvHeader(items) << '\n';
        // Checked before the port is opened, so a header that cannot be written ends the run
        // before any sampling.
        if (!csvWritten(csvFile, csvStream))
            return kRecordNotWritten;
    }
    if (const auto failed = program.openLine())
        return *failed;

    const bool json = program.global().json;
    // With --json each object carries its own names, and with --csv the header went to the file.
    if (!toCsv && !json) {
        Out() << WatchCsvHeader(items) << '\n';
        Out().flush();
    }
    ModuleLink& link = program.link();
    Pace pace(link, static_cast<std::uint64_t>(intervalMs));
    // Known samples of each settling reading, in the order taken. Filled only with
    // --until-settled.
    std::map<Item, std::vector<Sample>> history;
    // Samples with an item refused, and those with an item unanswered but none refused.
    int refused = 0, silent = 0;
    bool lost = false;
    // When every reading had settled, since the first sample.
    std::optional<std::uint64_t> settledAtMs;
    std::uint64_t taken = 0;
    bool csvFailed = false;
    // The count was checked to be at least 1, so the cast to unsigned cannot wrap.
    for (std::uint64_t n = 0; !count || n < static_cast<std::uint64_t>(*count); ++n) {
        if (!RunToEnd(program.runtime(), pace.next()) || program.interrupted() || program.lost())
            break;
        // Two times are kept: the wall clock from before the request, for the output, and the
        // pace's elapsed time from after it, for judging settling.
        const std::int64_t at = QDateTime::currentMSecsSinceEpoch();
        std::optional<RequestEnd> worst;
        const Snapshot sample = RunToEnd(program.runtime(), ReadItems(link, items, &worst));
        const std::uint64_t sampledAtMs = pace.elapsedMs();
        // The sample the signal or the loss of the port cut short.
        lost = program.lost();
        // Dropped without being counted, as the module is not to blame for the silence. A
        // cut-short sample that has no unanswered item is still printed, and the loop ends
        // afterwards.
        if ((program.interrupted() || lost) && worst == RequestEnd::NoAnswer)
            break;
        ++taken;
        // A sample counts once at most, and a refusal wins: ch1 refused with ch2 unanswered adds
        // to refused alone. So refused + silent is the number of failed samples.
        if (sample.holds(Value::Kind::Exception))
            ++refused;
        else if (sample.holds(Value::Kind::NoAnswer))
            ++silent;
        if (json) {
            QJsonObject o = sample.json(items);
            o.insert(QStringLiteral("time"), static_cast<qint64>(at));
            PrintJson(o);
        } else if (!toCsv) {
            Out() << WatchCsvRow(at, sample, items, timeForm) << '\n';
            Out().flush();
        }
        // The rows go to the CSV whatever goes to standard output.
        if (toCsv) {
            csvStream << WatchCsvRow(at, sample, items, timeForm) << '\n';
            if (!csvWritten(csvFile, csvStream)) {
                // Noted in the program because the code returned below does not show this failure;
                // main passes that code through program.exitCode().
                program.recordNotWritten();
                csvFailed = true;
                break;
            }
        }
        if (untilSettled) {
            bool all = true;
            // Each known value is stored even after another reading has failed the test, so no
            // history gets a gap. An unknown value is not stored, but it keeps this sample from
            // counting as settled.
            for (Item item : settling) {
                std::vector<Sample>& h = history[item];
                if (sample[item].known())
                    h.push_back({sampledAtMs, sample[item]});
                all = all && sample[item].known() && JudgeSettling(h, SettleOptions{}).settled;
            }
            if (all) {
                settledAtMs = sampledAtMs;
                break;
            }
        }
        if (lost)
            break;
    }
    // Asked again because the port may be lost while waiting for the next sample, where the loop
    // ends without updating the flag.
    lost = program.lost();
    // Told on stderr: stdout may be the CSV.
    if (settledAtMs) {
        Err() << tr("所有读数已稳定 (%1 s)\n").arg(*settledAtMs / 1000.0, 0, 'f', 1);
        // Said only when the count ran out. After a signal, a lost port or a failed CSV write, the
        // sampling was cut short and says nothing about settling.
        Err().flush();
    } else if (untilSettled && count && taken == static_cast<std::uint64_t>(*count) &&
               !program.interrupted() && !lost && !csvFailed) {
        Err() << tr("采样 %1 次, 读数未稳定 (%2 s)\n")
                     .arg(taken)
                     .arg(pace.elapsedMs() / 1000.0, 0, 'f', 1);
        Err().flush();
    }
    // For example, 2 silent and 1 refused are told as 3 failed samples, with both reasons listed.
    if (refused + silent > 0) {
        QStringList why;
        if (silent > 0)
            why << tr("%1 次无应答").arg(silent);
        if (refused > 0)
            why << tr("%1 次异常应答").arg(refused);
        Diagnose(tr("%1 次采样失败: %2").arg(refused + silent).arg(why.join(QStringLiteral(", "))));
    }
    if (program.interrupted())
        return kInterrupted;
    if (lost) {
        Diagnose(program.lostText());
        return kPortError;
    }
    // One refusal decides the code however many samples were silent: 1 refused and 5 silent give
    // kFailedCheck.
    return refused > 0 ? kFailedCheck : silent > 0 ? kNoAnswer : kPass;
}

}  // namespace

const Subcommand kWatch{
    .name = "watch",
    .options = kOptions,
    .help = &WatchCommand::help,
    .run = &WatchCommand::run,
};

}  // namespace kx72::cli
