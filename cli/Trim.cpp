// kx72ctl trim: one channel's offset trimmed against a reference, and recorded.

#include <optional>
#include <vector>

#include "FrameCodec.h"
#include "ModuleLink.h"
#include "Program.h"
#include "Progress.h"
#include "TrimRecord.h"

namespace kx72::cli {

using namespace commission;

namespace {

// Every entry names a value, so each option takes the argument after it. main.cpp relies on that
// to step over values when it looks for the subcommand.
constexpr OptionDecl kOptions[] = {{"band", "X"},         {"hold", "S"},      {"limit", "S"},
                                   {"tolerance", "X"},    {"record", "FILE"}, {"operator", "TEXT"},
                                   {"tag", "TEXT"},       {"serial", "TEXT"}, {"instrument", "ID"},
                                   {"decision-rule", "R"}};

// Runs in three stages. The whole command line, the instrument and the record file are checked
// first; then the port is opened and the channel measured and written; last, the outcome is
// recorded, printed and turned into an exit code.
class TrimCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl --port PORT trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S]\n"
            "                               [--tolerance X] [--instrument ID] [--decision-rule R]\n"
            "                               [--record FILE] [--operator TEXT] [--tag TEXT] "
            "[--serial TEXT]\n"
            "CHANNEL 为 ch1 或 ch2, REFERENCE 为参考温度 (℃), 如 trim ch1=-20.5。等读数稳定后,\n"
            "新偏移值 = 现偏移值 + 参考温度 - 稳定读数 (按 0.1 ℃ 取整, 须在 -12.8..12.7 内),\n"
            "写入并回读, 再等读数稳定, 按判定规则其误差在容差内即为通过。结果记入记录文件, "
            "最后给出记录文件的路径。\n"
            "等待稳定时标准错误上有一行进度 (--json 时也有): 通道、最新读数、窗口内的采样数、\n"
            "波动与带宽、剩余时间; 在终端上每秒原地刷新, 否则每秒至多一行。\n"
            "  --band X       稳定带宽 ±X ℃, 默认 0.1\n"
            "  --hold S       须保持稳定的秒数, 默认 10\n"
            "  --limit S      等待稳定的最长秒数, 默认 120\n"
            "  --tolerance X  容差 ℃, 默认 0.2\n"
            "  --instrument ID     参考仪器的编号 (见 kx72ctl instruments); 未知或已过期的不能用\n"
            "  --decision-rule R   判定规则: simple (|误差| <= 容差, 默认) 或 guarded\n"
            "                      (|误差| + U <= 容差为合格, |误差| - U > 容差为不合格, "
            "其间为待定)\n"
            "  --serial TEXT  模块标签上的序列号, 记入记录\n");
    }

    static int run(Program& program, const QCommandLineParser& parser,
                   const QStringList& arguments);

private:
    // --band, --hold, --limit, --tolerance: each a number above 0.
    static std::optional<TrimOptions> trimOptions(Program& program,
                                                  const QCommandLineParser& parser);
};

// On a bad number the usage error is already told here, so the caller only returns kUsage.
std::optional<TrimOptions> TrimCommand::trimOptions(Program& program,
                                                    const QCommandLineParser& parser) {
    TrimOptions o;
    // Set before the options are read, as the value that stands when --tolerance is not given.
    o.tolerance = 0.2;
    if (!Program::positiveOption(parser, "band", o.settle.band) ||
        !Program::positiveOption(parser, "hold", o.settle.holdS) ||
        !Program::positiveOption(parser, "limit", o.settle.limitS) ||
        !Program::positiveOption(parser, "tolerance", o.tolerance)) {
        program.usage(tr("--band, --hold, --limit 和 --tolerance 应为大于 0 的数"));
        return std::nullopt;
    }
    return o;
}

int TrimCommand::run(Program& program, const QCommandLineParser& parser,
                     const QStringList& arguments) {
    if (arguments.size() != 1)
        return program.usage(tr("trim 需要一个 CHANNEL=REFERENCE"));
    const QString& pair = arguments[0];
    // Splits at the first '=': "ch1=-20.5" gives eq 3, "ch1" and "-20.5". Without a '=' eq is -1
    // and both halves are the whole argument, which the eq < 0 test below turns away.
    const int eq = pair.indexOf(QLatin1Char('='));
    const auto channel = ItemFromName(pair.left(eq));
    const auto reference = ParseDecimal(pair.mid(eq + 1).toStdString());
    // Both optionals are tested before they are dereferenced, so the order of these conditions
    // matters. The ends -200 and 850 are themselves allowed.
    if (eq < 0 || !channel || (*channel != Item::Ch1 && *channel != Item::Ch2) || !reference ||
        *reference < -200 || *reference > 850)
        return program.usage(
            tr("应写作 ch1=REFERENCE 或 ch2=REFERENCE, 参考温度为 -200..850 ℃: %1").arg(pair));
    auto options = trimOptions(program, parser);
    if (!options)
        return kUsage;
    if (const auto failed = program.takeRule(parser, options->rule))
        return *failed;
    // The instrument before anything is done: a refused one leaves the module untouched.
    if (const auto failed =
            program.takeInstrument(parser.value(QStringLiteral("instrument")), options->instrument))
        return *failed;
    program.tellJudging(options->tolerance, options->instrument);
    const QString csv = Program::recordFile(parser);
    // Comes before openLine(), so a record file that fails this check ends the run with no request
    // sent.
    if (const auto failed = program.checkRecordFirst(csv))
        return *failed;
    if (const auto failed = program.openLine())
        return *failed;

    // Every trim leaves its record, whatever ended it: no answer as found, a refusal, a signal.
    Runtime& runtime = program.runtime();
    ModuleLink& link = program.link();
    ModuleRecord record = program.newRecord(parser, parser.value(QStringLiteral("tag")));
    TrimOutcome outcome;
    // c refers to the one element of outcome.channels, so what is filled in through c reaches
    // TakeTrims. Adding another channel later could leave the reference dangling.
    ChannelTrim& c = outcome.channels.emplace_back();
    c.trim.channel = *channel;
    c.trim.reference = *reference;
    std::optional<RequestEnd> worst;
    const std::vector<Item> all(kAllItems.begin(), kAllItems.end());
    outcome.asFound = RunToEnd(runtime, ReadItems(link, all, &worst));
    // Only a missing answer counts as not read. A refused item still lets the trim go on.
    const bool foundRead = worst != RequestEnd::NoAnswer;
    if (!foundRead) {
        // MeasureTrim does not run on this path, so the end has to be set here. The link tells a
        // stop apart from a silent module.
        c.trim.end = link.interrupted() ? TrimEnd::Interrupted : TrimEnd::NoAnswer;
    } else {
        SettleProgress progress(options->settle, SettleProgress::StderrIsTerminal());
        c.measured = RunToEnd(runtime, MeasureTrim(link, *channel, *reference, *options, c.trim,
                                                   progress.of(*channel, SettlePhase::BeforeTrim)));
        progress.finish();
        // Nothing is written to the module unless the measuring succeeded, because the new offset
        // is worked out from the settled reading.
        if (c.measured)
            c.write = RunToEnd(runtime, WriteTrim(link, c.trim, *options,
                                                  progress.of(*channel, SettlePhase::AfterTrim)));
    }
    // Done also after a failed measurement or write, since the module's state then matters just as
    // much. When it is skipped, outcome.left keeps its initial value.
    if (foundRead && !link.interrupted()) {
        std::optional<RequestEnd> leftWorst;
        outcome.asLeft = RunToEnd(runtime, ReadItems(link, all, &leftWorst));
        outcome.left =
            leftWorst == RequestEnd::NoAnswer ? AsLeftRead::Unanswered : AsLeftRead::Read;
    }
    outcome.interrupted = program.interrupted();
    outcome.linkStopped = link.interrupted();
    // Has to follow all the assignments to outcome and come before WriteRecord, which saves the
    // record as it stands at that point.
    TakeTrims(record, outcome, *options);
    const TrimResult& t = c.trim;
    const RecordWritten written = WriteRecord(record, csv);
    program.printTrim(t, &written, &record);
    Program::noteWritten(written);
    if (!foundRead)
        Diagnose(program.noAnswerText());
    else if (t.end == TrimEnd::Exception)
        Diagnose(Program::refusalText(t.detail));
    if (foundRead && program.lost())
        Diagnose(program.lostText());
    // The order of these tests ranks the exit codes: an unsaved record outranks an interruption,
    // which outranks no answer, which outranks the check's result. An interrupted trim whose
    // record could not be saved therefore returns kRecordNotWritten.
    if (!written.ok) {
        Diagnose(written.failureText());
        return kRecordNotWritten;
    }
    if (program.interrupted())
        return kInterrupted;
    // Covers the silent as-found read too, as that path set the same end above.
    if (t.end == TrimEnd::NoAnswer)
        return kNoAnswer;
    return record.passed ? kPass : kFailedCheck;
}

}  // namespace

// main.cpp finds this through its table, by name, and adds kOptions to the parser before calling
// run.
const Subcommand kTrim{
    .name = "trim",
    .options = kOptions,
    .help = &TrimCommand::help,
    .run = &TrimCommand::run,
};

}  // namespace kx72::cli
