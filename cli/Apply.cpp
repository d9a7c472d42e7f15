// kx72ctl apply: a module commissioned by a profile and recorded; or a series of them, one
// after another on the same port.

#include <QJsonObject>
#include <optional>

#include "FrameCodec.h"
#include "Profile.h"
#include "Program.h"
#include "Progress.h"
#include "Series.h"

namespace kx72::cli {

using namespace commission;

namespace {

// Turns the command line and a profile into one commissioning run, or a series of them, and an
// exit code. The static entry makes a command object that lives for that one call; it settles
// usage, profile, rule, instrument and record file before the line is opened. A single module and
// a series then take separate paths but meet in the same filing step, which judges, writes and
// prints one module's record. That step relies on the options and progress display kept in the
// object, so both must be set before a module is applied.
constexpr OptionDecl kOptions[] = {{"record", "FILE"},   {"operator", "TEXT"},  {"tag", "TEXT"},
                                   {"series", "N"},      {"wait", "S"},         {"serial", "TEXT"},
                                   {"instrument", "ID"}, {"decision-rule", "R"}};

// Holds the state of one run. The program and parser are kept as references, so both must outlive
// the object.
class ApplyCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl --port PORT apply PROFILE [--record FILE] [--operator TEXT] [--tag "
            "TEXT]\n"
            "                               [--serial TEXT] [--instrument ID] [--decision-rule R]\n"
            "                               [--series N [--wait S]]\n"
            "读取模块原状, 按配置文件写入不同之项并回读核对 (有 reference1/reference2 "
            "时再校准该通道),\n"
            "读取最终状态, 并记入记录文件: CSV 文件追加一行, 同一文件夹内另存一个 JSON 文件,\n"
            "最后给出这两个文件的路径。校准时标准错误上有一行进度, 同 trim。\n"
            "  --record FILE    记录 CSV 文件 (默认: 记录文件夹中的 records.csv)\n"
            "  --operator TEXT  操作员\n"
            "  --tag TEXT       模块标签; 可含 {n} (在系列中的序号) 和 {address} (站地址)\n"
            "  --serial TEXT    模块标签上的序列号, 记入记录; 不能与 --series 同用\n"
            "  --instrument ID  参考仪器的编号, 代替配置文件的 instrument\n"
            "  --decision-rule R  判定规则 simple 或 guarded, 代替配置文件的 decision_rule\n"
            "  --series N       依次调试 N 台模块: 每台取下 (两次探测无应答) 并换上下一台\n"
            "                   (连续三次应答) 后开始\n"
            "  --wait S         每次等待模块的最长秒数, 默认 600\n");
    }

    static int run(Program& program, const QCommandLineParser& parser,
                   const QStringList& arguments) {
        if (arguments.size() != 1)
            return program.usage(tr("apply 需要且只需要一个配置文件"));
        return ApplyCommand(program, parser).apply(arguments[0]);
    }

private:
    ApplyCommand(Program& program, const QCommandLineParser& parser)
        : program_(program), parser_(parser) {}

    int apply(const QString& profilePath);
    // Writes the module's record and prints its last object; the exit code when the record
    // could not be written.
    std::optional<int> fileRecord(ModuleRecord& record, const ApplyResult& result,
                                  const QString& csv);

    Program& program_;
    const QCommandLineParser& parser_;
    // The progress of the profile's trims, when it has references.
    std::optional<SettleProgress> progress_;
    // What each module is applied with: the record is judged by the same.
    ApplyOptions options_;
};

// Each optional exit code tested here works the same way: a value means the step has refused and
// its code is returned, an empty one means go on.
int ApplyCommand::apply(const QString& profilePath) {
    const ProfileReading reading = ReadProfileFile(profilePath);
    if (!reading.profile) {
        // Each message names its line.
        for (const ProfileError& e : reading.errors)
            Diagnose(QStringLiteral("%1: %2").arg(profilePath, e.message));
        // An unreadable profile counts as a usage error and ends the command before the record
        // file or the line is touched.
        return kUsage;
    }
    const Profile& profile = *reading.profile;
    const QString csv = Program::recordFile(parser_);
    // Zero marks a run without --series. A given series is at least 1, so --series 1 still takes
    // the series path below.
    int count = 0;
    if (parser_.isSet(QStringLiteral("series"))) {
        bool ok = false;
        count = parser_.value(QStringLiteral("series")).toInt(&ok);
        // Text that is no integer clears ok; 0 and 100001 are refused, 1 and 100000 pass.
        if (!ok || count < 1 || count > 100000)
            return program_.usage(tr("--series 应为正整数"));
    } else if (parser_.isSet(QStringLiteral("wait"))) {
        return program_.usage(tr("--wait 只用于 --series"));
    }
    if (count > 0 && parser_.isSet(QStringLiteral("serial")))
        return program_.usage(tr("--serial 不能与 --series 同用: 每台模块的序列号不同"));
    // The help text names this default too, so the two must change together.
    double waitS = 600;
    if (parser_.isSet(QStringLiteral("wait"))) {
        const auto v = ParseDecimal(parser_.value(QStringLiteral("wait")).toStdString());
        // Written as a negated comparison so that a value that compares false with everything is
        // refused along with 0 and negatives.
        if (!v || !(*v > 0) || *v > 1e6)
            return program_.usage(tr("--wait 应为大于 0 的秒数"));
        waitS = *v;
    }

    ApplyOptions options = ProfileApplyOptions(profile);
    if (const auto failed = program_.takeRule(parser_, options.trim.rule))
        return *failed;
    // The instrument before anything is done: a refused one leaves the module untouched. Only
    // trims are judged against one: a profile without references needs none.
    const QString instrument = parser_.isSet(QStringLiteral("instrument"))
                                   ? parser_.value(QStringLiteral("instrument"))
                                   : profile.instrument;
    // An instrument that is named is checked even when the profile has no trims; the step is
    // skipped only when there are neither trims nor a name.
    if (!options.trims.empty() || !instrument.isEmpty()) {
        if (const auto failed = program_.takeInstrument(instrument, options.trim.instrument))
            return *failed;
        program_.tellJudging(options.trim.tolerance, options.trim.instrument);
    }
    // Copied once the rule and instrument are settled, because the records are judged by this
    // copy. A later change to options would reach the module but not the judging; the sampling
    // callback below is left out of the copy.
    options_ = options;
    if (!options.trims.empty()) {
        // Made before the callback that dereferences it. Without trims it stays empty, which is
        // why the filing step tests it.
        progress_.emplace(options.trim.settle, SettleProgress::StderrIsTerminal());
        options.trimSampled = [this](Item channel, SettlePhase phase, const Sample& sample,
                                     const SettleWindow& window) {
            progress_->sampled(channel, phase, sample, window);
        };
    }
    // A single run appends the address to this list, while a series leaves the list as it is and
    // passes the address on as its first one.
    WantedSettings wanted = ProfileWanted(profile);
    // The address counts up from the record file's last module of this profile.
    const std::optional<int> address =
        Wanted(profile, Item::Address).known() ? NextStationAddress(profile, csv) : std::nullopt;
    // The record file is checked before the line is opened, so a refusal here comes before any
    // request to the module.
    if (const auto failed = program_.checkRecordFirst(csv))
        return *failed;
    if (const auto failed = program_.openLine())
        return *failed;

    // Makes a fresh record on each call, so no module of a series inherits values from the one
    // before.
    const auto recordOf = [&](const QString& tag) {
        ModuleRecord record = program_.newRecord(parser_, tag);
        record.profile = profile;
        return record;
    };
    const QString tagTemplate = parser_.value(QStringLiteral("tag"));

    if (count == 0) {
        if (address)
            wanted.push_back({Item::Address, Value::of(*address)});
        const ApplyResult result =
            RunToEnd(program_.runtime(), Apply(program_.link(), wanted, options));
        // A lone module counts as number 1 for the tag template.
        ModuleRecord record = recordOf(SeriesTag(tagTemplate, 1, address));
        if (const auto failed = fileRecord(record, result, csv))
            return *failed;
        // Reached only with the record written: a failed write has already returned its own code,
        // even for a module that passed.
        return program_.exitOf(VerdictOf(result));
    }

    SeriesOptions so;
    so.count = count;
    so.rate = program_.global().baud;
    so.waitS = waitS;
    so.wanted = wanted;
    so.firstAddress = address;
    so.addressStep = profile.addressStep.value_or(0);
    so.apply = options;
    so.tagTemplate = tagTemplate;
    std::optional<int> firstFailure;
    // Each module is filed from the callback. A failed write outranks that module's verdict, and
    // only the first code other than a pass is kept: pass, fail, not written ends as the fail.
    const SeriesResult series =
        RunToEnd(program_.runtime(), RunSeries(program_.link(), so, [&](const SeriesModule& m) {
                     ModuleRecord record = recordOf(m.tag);
                     const auto failed = fileRecord(record, m.result, csv);
                     const int code = failed ? *failed : program_.exitOf(VerdictOf(m.result));
                     if (code != kPass && !firstFailure)
                         firstFailure = code;
                 }));
    // The timeout decides the exit code only if nothing failed earlier: after two passes it gives
    // kNoAnswer, after a pass and a failure the failure's code stands.
    if (series.end == SeriesEnd::NoAnswer) {
        Diagnose(
            tr("等待下一台模块超时 (%1 s): 已调试 %2 台").arg(waitS).arg(series.modules.size()));
        if (!firstFailure)
            firstFailure = kNoAnswer;
    }
    // A series cut short by a signal is interrupted, whatever came before.
    if (program_.interrupted())
        return kInterrupted;
    return firstFailure.value_or(kPass);
}

// An empty return means only that the record was written; the caller still derives the exit code
// from the verdict.
std::optional<int> ApplyCommand::fileRecord(ModuleRecord& record, const ApplyResult& result,
                                            const QString& csv) {
    // The trims' settles are over: their line ends before the module's lines.
    if (progress_)
        progress_->finish();
    // Fills the caller's record, so it must come before the writing and printing that read it.
    TakeResult(record, result, program_.interrupted(), options_);
    // Written before anything is printed because the output carries the paths. A failed write
    // still prints the module's results, with record and csv null in JSON.
    const RecordWritten written = WriteRecord(record, csv);

    program_.printSettings(result.settings);
    for (const TrimResult& t : result.trims) program_.printTrim(t, nullptr);
    program_.printAsFoundErrors(record);
    if (program_.global().json) {
        QJsonObject module;
        module.insert(QStringLiteral("result"),
                      record.passed ? QStringLiteral("pass") : QStringLiteral("fail"));
        module.insert(QStringLiteral("tag"), record.tag);
        module.insert(QStringLiteral("baud_now"),
                      result.baudNow ? QJsonValue(*result.baudNow) : QJsonValue());
        module.insert(QStringLiteral("record"),
                      written.ok ? QJsonValue(written.jsonPath) : QJsonValue());
        module.insert(QStringLiteral("csv"),
                      written.ok ? QJsonValue(written.csvPath) : QJsonValue());
        Program::putRecordKeys(module, record);
        PrintJson(module);
    } else {
        Out() << tr("结果\t%1\n").arg(Program::verdictWord(record.passed));
        if (!record.tag.isEmpty())
            Out() << tr("标签\t%1\n").arg(record.tag);
        if (result.baudNow)
            Out() << tr("模块波特率\t%1\n").arg(*result.baudNow);
        Program::printRecordFiles(written);
        Out().flush();
    }
    // Common to both output forms, and run before the write failure returns, so unread items are
    // reported in that case too.
    program_.reportUnread(result);
    Program::noteWritten(written);
    if (!written.ok) {
        Diagnose(written.failureText());
        return kRecordNotWritten;
    }
    return std::nullopt;
}

}  // namespace

const Subcommand kApply{
    .name = "apply",
    .options = kOptions,
    .help = &ApplyCommand::help,
    .run = &ApplyCommand::run,
};

}  // namespace kx72::cli
