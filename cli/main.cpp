// kx72ctl: the commissioning work from a script or a terminal. Parsing the command line and
// printing only; what is done and decided is the commissioning library's.

#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifdef KX72CTL_REPORT
#include <QGuiApplication>
#endif
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "Commissioning.h"
#include "DeviceAccess.h"
#include "FrameCodec.h"
#include "ModuleLink.h"
#include "ModuleValues.h"
#include "Pace.h"
#include "PortInfo.h"
#include "PortMap.h"
#include "Profile.h"
#include "QtRuntime.h"
#include "QtSerialLibrary.h"
#include "Record.h"
#ifdef KX72CTL_REPORT
#include "RecordFile.h"
#endif
#include "Search.h"
#include "Series.h"
#include "Settle.h"
#include "TerminationSignals.h"
#include "Timer.h"
#include "Translations.h"
#include "Trim.h"
#include "Watch.h"
#include "cComm.h"

namespace kx72::cli {
namespace {

using namespace commission;

// The exit codes scripts rely on.
enum Exit {
    kPass = 0,
    kFailedCheck = 1,
    kUsage = 2,
    kNoAnswer = 3,
    kPortError = 4,
    kRecordNotWritten = 5,
    kInterrupted = 130,
};

const QStringList kSubcommands = {"ports", "search", "read", "write",
                                  "apply", "watch",  "trim", "report"};

// The subcommand: the first argument (after the program's name) that is neither an option nor
// an option's value; "" when there is none.
#ifndef KX72CTL_REPORT
// Where report's program may be: beside kx72ctl in a build tree, in the libexec folder of its
// prefix once installed.
QStringList ReportProgramPaths() {
    const QString here = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {here + QStringLiteral("/kx72ctl-report"),
            QDir::cleanPath(here + QStringLiteral("/../libexec/kx72/kx72ctl-report"))};
}

// Replaces this process with report's program, the arguments as they are; returns only when
// there is none to run.
void RunReportProgram(char** argv) {
#ifdef Q_OS_UNIX
    for (const QString& path : ReportProgramPaths()) {
        const QByteArray program = QFile::encodeName(path);
        ::execv(program.constData(), argv);
    }
#else
    Q_UNUSED(argv);
#endif
}
#endif

QString FindSubcommand(const QStringList& arguments) {
    static const QStringList valueOptions = {
        "--port",   "--baud",     "--log",  "--retries", "--timeout",   "--ports",    "--rates",
        "--record", "--operator", "--tag",  "--series",  "--wait",      "--interval", "--count",
        "--csv",    "--band",     "--hold", "--limit",   "--tolerance", "--pdf"};
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--"))
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (a.startsWith(QLatin1Char('-'))) {
            if (valueOptions.contains(a))
                ++i;
            continue;
        }
        return a;
    }
    return {};
}

QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

void PrintJson(const QJsonObject& object) {
    Out() << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
    Out().flush();
}

void Diagnose(const QString& text) {
    Err() << "kx72ctl: " << text << '\n';
    Err().flush();
}

// The rates a port is opened at, as the profile's baud key allows them.
QString UsableRatesText() {
    QStringList rates;
    for (std::int32_t rate : UsableRates()) rates << QString::number(rate);
    return rates.join(QStringLiteral(", "));
}

struct Global {
    QString port;
    int baud = 9600;
    bool json = false;
    QString log;
    int retries = 1;
    int timeoutMs = RequestQueue::kModuleMarginMs;
};

// "1-16" or "1,3,5-7".
std::optional<std::vector<int>> ParsePorts(const QString& text) {
    std::vector<int> ports;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList range = part.trimmed().split(QLatin1Char('-'));
        bool ok1 = false, ok2 = true;
        const int from = range.value(0).toInt(&ok1);
        const int to = range.size() == 2 ? range[1].toInt(&ok2) : from;
        if (!ok1 || !ok2 || range.size() > 2 || from < 1 || to > 100 || from > to)
            return std::nullopt;
        for (int p = from; p <= to; ++p) ports.push_back(p);
    }
    return ports;
}

std::optional<std::vector<std::int32_t>> ParseRates(const QString& text) {
    std::vector<std::int32_t> rates;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int rate = part.trimmed().toInt(&ok);
        if (!ok || !IsUsableRate(rate))
            return std::nullopt;
        rates.push_back(rate);
    }
    return rates;
}

// Bytes a flooded line brought faster than they could be kept are told on stderr (the traffic
// log has them too).
void ReportDrops(ModuleLink& link) {
    QObject::connect(&link, &ModuleLink::BytesDropped, &link, [](qint64 count) {
        Diagnose(QCoreApplication::translate("kx72ctl", "丢弃 %1 字节(接收缓冲区已满)").arg(count));
    });
}

// A traffic log that cannot be written stops the work: a record of the work without its frames
// would pass for a complete one.
void StopOnLogFailure(ModuleLink& link, const QString& path, std::function<void()> failed) {
    QObject::connect(
        &link, &ModuleLink::TrafficLogFailed, &link,
        [&link, path, failed = std::move(failed)](const QString& reason) {
            Diagnose(QCoreApplication::translate("kx72ctl", "通讯记录文件写入失败: %1: %2")
                         .arg(path, reason));
            failed();
            link.interrupt();
        });
}

// A port of kx72ctl's own: the real port library, the port object and the link over it.
class Line {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    Line(const PortChoice& choice, QtRuntime& runtime, const Global& global,
         std::function<void()> logFailed)
        : runtime_(runtime),
          choice_(choice),
          library_(PortMap({{choice.number, choice.device}}, {})),
          poll_(runtime.createTimer()),
          comm_(library_, runtime.ticks()) {
        comm_.InitObject(*poll_);
        QObject::connect(&comm_, &cComm::PortLost, &comm_, [this] { lost_ = true; });
        link_ = std::make_unique<ModuleLink>(comm_, runtime);
        link_->setRetries(global.retries);
        link_->setAnswerTimeoutMs(global.timeoutMs);
        ReportDrops(*link_);
        StopOnLogFailure(*link_, global.log, std::move(logFailed));
        if (!global.log.isEmpty()) {
            log_.setFileName(global.log);
            if (log_.open(QIODevice::Append | QIODevice::Text))
                link_->setTrafficLog(&log_);
            else
                Diagnose(tr("通讯记录文件无法打开: %1: %2").arg(global.log, log_.errorString()));
        }
    }
    // Empty when it opened; the reason otherwise.
    QString open(int rate) {
        const std::int32_t result = comm_.OpenComm(choice_.number, rate);
        if (result == 0)
            return {};
        const SerialLibrary::OpenFailure kind = library_.lastOpenFailure(choice_.number);
        QString reason = OpenFailureText(kind);
        if (kind == SerialLibrary::OpenFailure::NoPermission)
            reason += QStringLiteral(" (%1)").arg(AccessAdvice(
                LookAtDevice(choice_.device), MembershipOf(QStringLiteral("dialout"))));
        else if (reason.isEmpty())
            reason = result == 3 ? tr("不支持该波特率")
                                 : QString::fromStdString(library_.lastOpenError(choice_.number));
        return tr("串口打开失败: %1 (%2): %3").arg(portName_, choice_.device, reason);
    }
    void setPortName(const QString& name) { portName_ = name; }
    // The device went away while open (an adapter pulled out), and the port has not been
    // opened again since.
    bool lost() const { return lost_ && !comm_.PortOpen(); }
    QString lostText() const {
        const QString port = portName_.isEmpty() || portName_ == choice_.device
                                 ? choice_.device
                                 : QStringLiteral("%1 (%2)").arg(portName_, choice_.device);
        return tr("串口已断开: %1").arg(port);
    }
    ModuleLink& link() { return *link_; }
    const PortChoice& choice() const { return choice_; }
    ~Line() {
        // A late answer to the last request must not be left in the port for the next program.
        if (comm_.PortOpen())
            RunToEnd(runtime_, link_->settle());
        link_.reset();
        comm_.CloseComm();
    }

private:
    QtRuntime& runtime_;
    PortChoice choice_;
    QtSerialLibrary library_;
    std::unique_ptr<Timer> poll_;
    cComm comm_;
    std::unique_ptr<ModuleLink> link_;
    QFile log_;
    QString portName_;
    bool lost_ = false;
};

class Program {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    // The subcommand's exit code; 5 whenever a record, a CSV or a traffic log could not be
    // written during the work.
    int run(const QStringList& arguments);

private:
    int runSubcommand(const QStringList& arguments);
    static QString generalHelp();
    static QString subcommandHelp(const QString& sub);
    int usage(const QString& message) {
        Diagnose(message);
        Err() << tr("用 kx72ctl --help 查看用法。\n");
        Err().flush();
        return kUsage;
    }
    // Opens --port at --baud; the exit code on failure.
    std::optional<int> openLine();
    int ports();
    int search(const QCommandLineParser& parser);
    int read(const QStringList& names);
    int write(const QStringList& pairs, bool verify);
    int apply(const QString& profilePath, const QCommandLineParser& parser);
    int watch(const QStringList& names, const QCommandLineParser& parser);
    static bool csvWritten(QFile& file, QTextStream& stream);
    int trim(const QString& pair, const QCommandLineParser& parser);
    // The PDF of a record's JSON file, to pdfPath ("": beside it).
    int report(const QString& jsonPath, const QString& pdfPath);
    void printSettings(const ApplyResult& result);
    // Says on stderr which values of the work could not be read and why.
    void reportUnread(const ApplyResult& result);
    // "模块无应答", or that the port was lost when it was.
    QString noAnswerText() const;
    // The items of snapshot that were not read, grouped by why: "ch1, ch2 (异常应答); type2
    // (无效值 253)"; empty when everything asked for was read.
    static QString unreadText(const Snapshot& snapshot);
    void printTrim(const TrimResult& trim, const RecordWritten* written);
    // Writes the module's record and prints its last object; the exit code when the record
    // could not be written.
    std::optional<int> fileRecord(ModuleRecord& record, const ApplyResult& result,
                                  const QString& csv);
    // Before any work on a module: its record can be filed at csv; exit 5 when it cannot.
    std::optional<int> checkRecordFirst(const QString& csv);
    // The record of the work on the module at --port, begun now; --record, else the default
    // record file.
    ModuleRecord newRecord(const QCommandLineParser& parser, const QString& tag) const;
    static QString recordFile(const QCommandLineParser& parser);
    // --band, --hold, --limit, --tolerance: each a number above 0.
    std::optional<TrimOptions> trimOptions(const QCommandLineParser& parser, double tolerance);
    int exitOf(Verdict verdict) const;

    Global global_;
    QtRuntime runtime_;
    std::unique_ptr<Line> line_;
    bool interrupted_ = false;
    bool recordFailed_ = false;  // a record, a CSV or a traffic log could not be written
};

QString Program::generalHelp() {
    return tr(
        "用法: kx72ctl [全局选项] 子命令 [参数]\n"
        "KX72-P 模块的调试: 读取、写入、按配置文件调试并记录。\n"
        "\n"
        "子命令:\n"
        "  ports                        列出串口号、设备及本用户能否打开 (FTDI "
        "适配器另示延迟计时器)\n"
        "  search [--ports 1-16] [--rates 300,9600,...]   在各串口和波特率下查找模块\n"
        "  read NAME... | read all      读取: ch1 ch2 ntc offset1 offset2 type1 type2 address "
        "baud\n"
        "  write NAME=VALUE... [--no-verify]   写入并回读: offset1 offset2 type1 type2 address "
        "baud\n"
        "  apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT] [--series N [--wait S]]\n"
        "                               按配置文件调试一台模块, 或依次调试 N 台\n"
        "  watch NAME... [--interval MS] [--count N] [--csv FILE] [--until-settled]\n"
        "                               按间隔采样, 每次一行: 毫秒时间, 然后每个名称一列\n"
        "  trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S] [--tolerance X] [--record "
        "FILE]\n"
        "       [--operator TEXT] [--tag TEXT]   对照参考温度校准一个通道的偏移值 (ch1 或 ch2)\n"
        "  report RECORD.json [--pdf FILE]   把一个记录的 JSON 文件做成 PDF (默认在它旁边)\n"
        "\n"
        "全局选项 (也可写在子命令之后; -- 结束选项):\n"
        "  --port PORT      COMn 或设备路径 (如 /dev/ttyUSB0); 除 ports、search 与 report "
        "外必需\n"
        "  --baud RATE      电脑端波特率, 默认 9600\n"
        "  --json           标准输出为 JSON Lines, 诊断信息写到标准错误\n"
        "  --log FILE       把每一帧连同毫秒时间写入通讯记录文件\n"
        "  --retries N      无应答时重发的次数, 默认 1\n"
        "  --timeout MS     模块开始应答的时限, 默认 250; 请求的应答时间为此时限加上请求和应答\n"
        "                   在线路上的时间及帧间静默 (3.5 个字符, 至少 20 ms)\n"
        "  -h, --help       显示帮助; 子命令后加 --help 显示该子命令的帮助\n"
        "\n"
        "退出码: 0 通过, 1 检查未通过, 2 用法或配置文件错误 (未做任何操作), 3 无应答,\n"
        "        4 串口错误, 5 记录未保存, 130 被中断\n");
}

QString Program::subcommandHelp(const QString& sub) {
    if (sub == QLatin1String("ports"))
        return tr(
            "用法: kx72ctl ports [--json]\n"
            "列出每个代表设备的串口号 (COMn), 其设备, 本用户能否打开它; FTDI "
            "适配器另示延迟计时器,\n"
            "大于 1 ms 时给出警告 (每个应答都会晚到这么久)。\n");
    if (sub == QLatin1String("search"))
        return tr("用法: kx72ctl search [--ports 1-16] [--rates 300,9600,...] [--json]\n"
                  "依次在各串口、各波特率下发送查询帧, "
                  "报告第一个应答的模块所在的串口、波特率和站地址。\n"
                  "  --ports LIST   串口号, 如 1-16 或 1,3,5-7 (默认 1-16)\n"
                  "  --rates LIST   波特率, 如 9600,115200 (默认 %1)\n")
            .arg(UsableRatesText());
    if (sub == QLatin1String("read"))
        return tr(
            "用法: kx72ctl --port PORT read NAME... | read all\n"
            "NAME: ch1 ch2 ntc (读数, ℃), offset1 offset2 (偏移值, ℃), type1 type2 "
            "(PT100/PT1000),\n"
            "address (站地址), baud (模块波特率, bit/s)。传感器故障 (-2048) 不作温度读出。\n"
            "传感器类型不是 0 或 1、波特率代码不在 12 个代码之内时, 其值无效: 文本写作 invalid。\n"
            "--json 时输出一个对象: 各名称的值 (无值为 null), \"faults\" (传感器故障的通道),\n"
            "\"unread\" (其余值为 null 的名称及原因: invalid 无效, no_answer 无应答, exception "
            "异常应答; 全部读出时为 {})。\n"
            "退出码: 0 读出, 1 模块拒绝了请求 (异常应答), 3 无应答 (或串口已断开), 4 串口错误。\n");
    if (sub == QLatin1String("write"))
        return tr("用法: kx72ctl --port PORT write NAME=VALUE... [--no-verify]\n"
                  "NAME: offset1 offset2 (℃, -12.8..12.7), type1 type2 (PT100 或 PT1000),\n"
                  "address (1..247), baud (%1)。\n"
                  "只写与模块现值不同的项, 顺序为传感器类型、偏移值、站地址、波特率 (最后), "
                  "并回读核对。\n"
                  "  --no-verify    写后不回读\n")
            .arg(UsableRatesText());
    if (sub == QLatin1String("watch"))
        return tr(
            "用法: kx72ctl --port PORT watch NAME... [--interval MS] [--count N] [--csv FILE]\n"
            "                               [--until-settled]\n"
            "按间隔读取各名称, 每次采样一行 (CSV 形式): 自 1970 年起的毫秒时间, 然后每个名称一列;\n"
            "传感器故障写作 fault, 无效值写作 invalid, 无应答或异常应答留空。\n"
            "--json 时每次采样一个对象, 含 \"time\"、各名称、\"faults\" 和 \"unread\" (同 read)。\n"
            "  --interval MS    采样间隔, 默认 500\n"
            "  --count N        采样 N 次后结束\n"
            "  --csv FILE       写入 CSV 文件而不是标准输出 (已有的文件追加)\n"
            "  --until-settled  所有读数稳定后结束 (最近 10 s 的每个采样都在其均值 ±0.1 ℃ 内)\n"
            "结束时在标准错误上说明失败的采样数及原因。退出码: 0 每次采样都有应答,\n"
            "1 有采样得到异常应答, 3 失败的采样都是无应答, 4 串口错误或串口已断开 (立即结束),\n"
            "130 被中断。\n");
    if (sub == QLatin1String("report"))
        return tr(
            "用法: kx72ctl report RECORD.json [--pdf FILE] [--json]\n"
            "把 apply、trim 或窗口存下的一个记录 (其 JSON 文件) 做成一页 A4 的 PDF, "
            "与窗口的 \"保存 PDF…\" 相同。\n"
            "不用串口, 不需要 --port。输出 PDF 的路径; --json 时输出 {\"pdf\": 路径}。\n"
            "  --pdf FILE   PDF 文件 (默认: 记录文件旁, 扩展名 .json 换成 .pdf); 已有的文件被替换\n"
            "退出码: 0 已写入, 2 不是记录 (无法读取、不是 JSON 或没有记录的键), 5 PDF 未保存。\n");
    if (sub == QLatin1String("trim"))
        return tr(
            "用法: kx72ctl --port PORT trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S]\n"
            "                               [--tolerance X] [--record FILE] [--operator TEXT] "
            "[--tag TEXT]\n"
            "CHANNEL 为 ch1 或 ch2, REFERENCE 为参考温度 (℃), 如 trim ch1=-20.5。等读数稳定后,\n"
            "新偏移值 = 现偏移值 + 参考温度 - 稳定读数 (按 0.1 ℃ 取整, 须在 -12.8..12.7 内),\n"
            "写入并回读, 再等读数稳定, 其误差在容差内即为通过。结果记入记录文件。\n"
            "  --band X       稳定带宽 ±X ℃, 默认 0.1\n"
            "  --hold S       须保持稳定的秒数, 默认 10\n"
            "  --limit S      等待稳定的最长秒数, 默认 120\n"
            "  --tolerance X  容差 ℃, 默认 0.2\n");
    return tr(
        "用法: kx72ctl --port PORT apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT]\n"
        "                               [--series N [--wait S]]\n"
        "读取模块原状, 按配置文件写入不同之项并回读核对 (有 reference1/reference2 "
        "时再校准该通道),\n"
        "读取最终状态, 并记入记录文件: CSV 文件追加一行, 同一文件夹内另存一个 JSON 文件。\n"
        "  --record FILE    记录 CSV 文件 (默认: 记录文件夹中的 records.csv)\n"
        "  --operator TEXT  操作员\n"
        "  --tag TEXT       模块标签; 可含 {n} (在系列中的序号) 和 {address} (站地址)\n"
        "  --series N       依次调试 N 台模块: 每台取下 (两次探测无应答) 并换上下一台\n"
        "                   (连续三次应答) 后开始\n"
        "  --wait S         每次等待模块的最长秒数, 默认 600\n");
}

int Program::run(const QStringList& arguments) {
    const int code = runSubcommand(arguments);
    return recordFailed_ && code != kUsage ? kRecordNotWritten : code;
}

int Program::runSubcommand(const QStringList& arguments) {
    const QString sub = FindSubcommand(arguments);

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption port(QStringLiteral("port"), {}, QStringLiteral("PORT"));
    const QCommandLineOption baud(QStringLiteral("baud"), {}, QStringLiteral("RATE"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption log(QStringLiteral("log"), {}, QStringLiteral("FILE"));
    const QCommandLineOption retries(QStringLiteral("retries"), {}, QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), {}, QStringLiteral("MS"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({port, baud, json, log, retries, timeout, help});
    const QCommandLineOption portsOption(QStringLiteral("ports"), {}, QStringLiteral("LIST"));
    const QCommandLineOption ratesOption(QStringLiteral("rates"), {}, QStringLiteral("LIST"));
    const QCommandLineOption noVerify(QStringLiteral("no-verify"));
    const QCommandLineOption record(QStringLiteral("record"), {}, QStringLiteral("FILE"));
    const QCommandLineOption operatorName(QStringLiteral("operator"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption tag(QStringLiteral("tag"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption series(QStringLiteral("series"), {}, QStringLiteral("N"));
    const QCommandLineOption wait(QStringLiteral("wait"), {}, QStringLiteral("S"));
    const QCommandLineOption interval(QStringLiteral("interval"), {}, QStringLiteral("MS"));
    const QCommandLineOption count(QStringLiteral("count"), {}, QStringLiteral("N"));
    const QCommandLineOption csv(QStringLiteral("csv"), {}, QStringLiteral("FILE"));
    const QCommandLineOption untilSettled(QStringLiteral("until-settled"));
    const QCommandLineOption band(QStringLiteral("band"), {}, QStringLiteral("X"));
    const QCommandLineOption hold(QStringLiteral("hold"), {}, QStringLiteral("S"));
    const QCommandLineOption limit(QStringLiteral("limit"), {}, QStringLiteral("S"));
    const QCommandLineOption tolerance(QStringLiteral("tolerance"), {}, QStringLiteral("X"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), {}, QStringLiteral("FILE"));
    if (sub == QLatin1String("search"))
        parser.addOptions({portsOption, ratesOption});
    else if (sub == QLatin1String("write"))
        parser.addOption(noVerify);
    else if (sub == QLatin1String("apply"))
        parser.addOptions({record, operatorName, tag, series, wait});
    else if (sub == QLatin1String("watch"))
        parser.addOptions({interval, count, csv, untilSettled});
    else if (sub == QLatin1String("trim"))
        parser.addOptions({band, hold, limit, tolerance, record, operatorName, tag});
    else if (sub == QLatin1String("report"))
        parser.addOption(pdf);

    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        Out() << (kSubcommands.contains(sub) ? subcommandHelp(sub) : generalHelp());
        Out().flush();
        return kPass;
    }
    QStringList positional = parser.positionalArguments();
    if (sub.isEmpty())
        return usage(tr("缺少子命令 (%1)").arg(kSubcommands.join(QStringLiteral(", "))));
    if (!kSubcommands.contains(sub))
        return usage(tr("未知的子命令: %1").arg(sub));
    positional.removeFirst();

    global_.json = parser.isSet(json);
    global_.port = parser.value(port);
    global_.log = parser.value(log);
    if (parser.isSet(baud)) {
        bool ok = false;
        global_.baud = parser.value(baud).toInt(&ok);
        if (!ok || !IsUsableRate(global_.baud))
            return usage(tr("--baud 应为以下之一: %1").arg(UsableRatesText()));
    }
    if (parser.isSet(retries)) {
        bool ok = false;
        global_.retries = parser.value(retries).toInt(&ok);
        if (!ok || global_.retries < 0 || global_.retries > 100)
            return usage(tr("--retries 应为 0..100 的整数"));
    }
    if (parser.isSet(timeout)) {
        bool ok = false;
        global_.timeoutMs = parser.value(timeout).toInt(&ok);
        if (!ok || global_.timeoutMs < 1 || global_.timeoutMs > 60000)
            return usage(tr("--timeout 应为 1..60000 的毫秒数"));
    }

    // SIGINT: the outstanding request finishes, the record is written, then the end. For as
    // long as this run: the handler refers to the program.
    const TerminationSignalScope onSignal([this](int) {
        interrupted_ = true;
        if (line_)
            line_->link().interrupt();
    });

    if (sub == QLatin1String("ports"))
        return positional.isEmpty() ? ports() : usage(tr("ports 不带参数"));
    if (sub == QLatin1String("search"))
        return positional.isEmpty() ? search(parser) : usage(tr("search 不带参数"));
    if (sub == QLatin1String("report")) {
        if (positional.size() != 1)
            return usage(tr("report 需要且只需要一个记录文件"));
        if (parser.isSet(pdf) && parser.value(pdf).isEmpty())
            return usage(tr("--pdf 需要一个文件名"));
        return report(positional[0], parser.value(pdf));
    }
    if (global_.port.isEmpty())
        return usage(tr("%1 需要 --port (COMn 或设备路径)").arg(sub));
    if (sub == QLatin1String("read"))
        return read(positional);
    if (sub == QLatin1String("write"))
        return write(positional, !parser.isSet(noVerify));
    if (sub == QLatin1String("watch"))
        return watch(positional, parser);
    if (sub == QLatin1String("trim"))
        return positional.size() == 1 ? trim(positional[0], parser)
                                      : usage(tr("trim 需要一个 CHANNEL=REFERENCE"));
    if (positional.size() != 1)
        return usage(tr("apply 需要且只需要一个配置文件"));
    return apply(positional[0], parser);
}

std::optional<int> Program::openLine() {
    QString error;
    // A device path stands for itself: only a COM number needs the ports of the system
    // (listing them reads all of /sys/class/tty, some 13 ms).
    const bool number = global_.port.startsWith(QLatin1String("COM"), Qt::CaseInsensitive);
    const PortMap map = number ? PortMap::fromSystem() : PortMap({}, {});
    const auto choice = ChoosePort(global_.port, map, &error);
    if (!choice) {
        Diagnose(error);
        return kPortError;
    }
    line_ = std::make_unique<Line>(*choice, runtime_, global_, [this] { recordFailed_ = true; });
    line_->setPortName(global_.port);
    if (interrupted_)
        line_->link().interrupt();
    const QString failed = line_->open(global_.baud);
    if (!failed.isEmpty()) {
        Diagnose(failed);
        return kPortError;
    }
    return std::nullopt;
}

int Program::exitOf(Verdict verdict) const {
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

int Program::ports() {
    const QString sysfs = qEnvironmentVariable("KX72_SYSFS_ROOT", QStringLiteral("/sys"));
    const std::vector<PortInfo> ports = ListPorts(PortMap::fromSystem(), sysfs);
    for (const PortInfo& p : ports) {
        if (global_.json) {
            PrintJson(p.json());
        } else {
            // A pin that names a device that is gone is told as such: access rights are no
            // question there.
            const QString state = !p.present  ? OpenFailureText(SerialLibrary::OpenFailure::Missing)
                                  : p.mayOpen ? tr("可打开")
                                              : tr("无权打开");
            Out() << QStringLiteral("COM%1\t%2\t%3").arg(p.number).arg(p.device, state);
            if (p.latencyMs)
                Out() << tr("\t延迟 %1 ms").arg(*p.latencyMs);
            Out() << '\n';
        }
        if (p.slowLatency())
            Diagnose(tr("警告: COM%1 (%2) 的延迟计时器为 %3 ms, 大于 1 ms: 每个应答都会晚到这么久")
                         .arg(p.number)
                         .arg(p.device)
                         .arg(*p.latencyMs));
    }
    Out().flush();
    return kPass;
}

int Program::search(const QCommandLineParser& parser) {
    SearchOptions options;
    if (parser.isSet(QStringLiteral("ports"))) {
        const auto ports = ParsePorts(parser.value(QStringLiteral("ports")));
        if (!ports)
            return usage(tr("--ports 应写作 1-16 或 1,3,5-7 (1..100)"));
        options.ports = *ports;
    }
    if (parser.isSet(QStringLiteral("rates"))) {
        const auto rates = ParseRates(parser.value(QStringLiteral("rates")));
        if (!rates)
            return usage(tr("--rates 中的波特率应为: %1").arg(UsableRatesText()));
        options.rates = *rates;
    }
    // The numbers as a fresh start of the window gives them.
    const PortMap map = PortMap::fromSystem();
    QtSerialLibrary library(map);
    auto poll = runtime_.createTimer();
    cComm comm(library, runtime_.ticks());
    comm.InitObject(*poll);
    ModuleLink link(comm, runtime_);
    link.setAnswerTimeoutMs(global_.timeoutMs);
    ReportDrops(link);
    StopOnLogFailure(link, global_.log, [this] { recordFailed_ = true; });
    if (!global_.log.isEmpty()) {
        // The search's frames go to the traffic log as any others do.
        static QFile log;
        log.setFileName(global_.log);
        if (log.open(QIODevice::Append | QIODevice::Text))
            link.setTrafficLog(&log);
    }
    // Over run's handler, for as long as this link: a signal read after the search returned
    // goes to run's handler again.
    const TerminationSignalScope onSignal([this, &link](int) {
        interrupted_ = true;
        link.interrupt();
    });
    const SearchResult result =
        RunToEnd(runtime_, Search(link, options, [this](const SearchTrial& t) {
                     if (global_.json)
                         return;
                     Err() << QStringLiteral("COM%1 %2: %3\n")
                                  .arg(t.port)
                                  .arg(t.rate)
                                  .arg(!t.opened    ? tr("未能打开")
                                       : t.answered ? tr("有应答")
                                                    : tr("无应答"));
                     Err().flush();
                 }));
    if (comm.PortOpen())
        RunToEnd(runtime_, link.settle());
    comm.CloseComm();
    const QString device = result.port ? map.device(*result.port) : QString();
    if (global_.json) {
        PrintJson(result.json(device));
    } else if (result.found()) {
        Out() << QStringLiteral("COM%1\t%2\t%3").arg(*result.port).arg(device).arg(*result.rate);
        if (result.address)
            Out() << tr("\t站地址 %1").arg(*result.address);
        Out() << '\n';
        Out().flush();
    }
    if (interrupted_)
        return kInterrupted;
    if (!result.found()) {
        Diagnose(tr("未找到模块"));
        return kNoAnswer;
    }
    return kPass;
}

int Program::read(const QStringList& names) {
    std::vector<Item> items;
    if (names.size() == 1 && names[0] == QLatin1String("all")) {
        items.assign(kAllItems.begin(), kAllItems.end());
    } else if (const auto bad = ItemsFromNames(names, items)) {
        return usage(tr("未知的名称: %1").arg(*bad));
    }
    if (items.empty())
        return usage(tr("read 需要名称, 或 all"));
    if (const auto failed = openLine())
        return *failed;
    std::optional<RequestEnd> worst;
    const Snapshot snapshot = RunToEnd(runtime_, ReadItems(line_->link(), items, &worst));
    if (global_.json) {
        PrintJson(snapshot.json(items));
    } else {
        for (Item item : items)
            Out() << ItemName(item) << '\t' << ValueText(item, snapshot[item]) << '\n';
        Out().flush();
    }
    if (interrupted_)
        return kInterrupted;
    if (worst == RequestEnd::NoAnswer) {
        Diagnose(noAnswerText());
        return kNoAnswer;
    }
    if (worst == RequestEnd::Exception)
        Diagnose(tr("模块拒绝了请求 (异常应答)"));
    // A value outside its domain is told, though the module answered.
    if (const QString unread = unreadText(snapshot); !unread.isEmpty())
        Diagnose(tr("未能读出: %1").arg(unread));
    return worst == RequestEnd::Exception ? kFailedCheck : kPass;
}

QString Program::noAnswerText() const {
    return line_ && line_->lost() ? line_->lostText() : tr("模块无应答");
}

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
    if (line_ && line_->lost())
        Diagnose(line_->lostText());
}

void Program::printSettings(const ApplyResult& result) {
    for (const SettingResult& s : result.settings) {
        if (global_.json) {
            PrintJson(s.json());
            continue;
        }
        Out() << tr("%1\t%2\t原值 %3\t目标 %4\t现值 %5")
                     .arg(ItemName(s.item), OutcomeName(s.outcome), ValueText(s.item, s.found),
                          ValueText(s.item, s.wanted), ValueText(s.item, s.left));
        if (s.reason != Reason::None)
            Out() << '\t' << ReasonName(s.reason);
        if (!s.detail.isEmpty())
            Out() << '\t' << s.detail;
        Out() << '\n';
    }
    Out().flush();
}

int Program::write(const QStringList& pairs, bool verify) {
    WantedSettings wanted;
    for (const QString& pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        const auto item = ItemFromName(pair.left(eq));
        if (eq < 0 || !item || IsReading(*item))
            return usage(tr("应写作 NAME=VALUE, NAME 为 offset1 offset2 type1 type2 "
                            "address baud 之一: %1")
                             .arg(pair));
        const auto value = ParseSettingValue(*item, pair.mid(eq + 1));
        if (!value)
            return usage(tr("%1 的值无效: %2").arg(ItemName(*item), pair.mid(eq + 1)));
        const bool twice = std::any_of(wanted.begin(), wanted.end(),
                                       [&](const auto& w) { return w.first == *item; });
        if (twice)
            return usage(tr("%1 写了两次").arg(ItemName(*item)));
        wanted.push_back({*item, *value});
    }
    if (wanted.empty())
        return usage(tr("write 需要 NAME=VALUE"));
    if (const auto failed = openLine())
        return *failed;
    ApplyOptions options;
    options.verify = verify;
    options.readEverything = false;
    const ApplyResult result = RunToEnd(runtime_, Apply(line_->link(), wanted, options));
    printSettings(result);
    reportUnread(result);
    return exitOf(VerdictOf(result));
}

std::optional<TrimOptions> Program::trimOptions(const QCommandLineParser& parser,
                                                double tolerance) {
    TrimOptions o;
    o.tolerance = tolerance;
    const auto number = [&](const char* name, double& into) {
        if (!parser.isSet(QString::fromLatin1(name)))
            return true;
        const auto v = ParseDecimal(parser.value(QString::fromLatin1(name)).toStdString());
        if (!v || !(*v > 0) || *v > 100000)
            return false;
        into = *v;
        return true;
    };
    if (!number("band", o.settle.band) || !number("hold", o.settle.holdS) ||
        !number("limit", o.settle.limitS) || !number("tolerance", o.tolerance)) {
        usage(tr("--band, --hold, --limit 和 --tolerance 应为大于 0 的数"));
        return std::nullopt;
    }
    return o;
}

void Program::printTrim(const TrimResult& trim, const RecordWritten* written) {
    QJsonObject o = trim.json();
    if (written) {
        o.insert(QStringLiteral("record"),
                 written->ok ? QJsonValue(written->jsonPath) : QJsonValue());
        o.insert(QStringLiteral("csv"), written->ok ? QJsonValue(written->csvPath) : QJsonValue());
    }
    if (global_.json) {
        PrintJson(o);
        return;
    }
    const auto text = [&](const char* key) {
        const QJsonValue v = o.value(QString::fromLatin1(key));
        return v.isNull() ? QString() : QString::number(v.toDouble());
    };
    Out() << tr("trim\t%1\t%2\t参考 %3\t读数 %4\t偏移 %5 -> %6\t误差 %7 -> %8")
                 .arg(ItemName(trim.channel), TrimEndName(trim.end), text("reference"),
                      text("reading"), text("offset_old"), text("offset_new"), text("error_before"),
                      text("error_after"));
    if (!trim.detail.isEmpty())
        Out() << '\t' << trim.detail;
    Out() << '\n';
    Out().flush();
}

std::optional<int> Program::fileRecord(ModuleRecord& record, const ApplyResult& result,
                                       const QString& csv) {
    TakeResult(record, result, interrupted_);
    const RecordWritten written = WriteRecord(record, csv);

    printSettings(result);
    for (const TrimResult& t : result.trims) printTrim(t, nullptr);
    if (global_.json) {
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
        PrintJson(module);
    } else {
        Out() << tr("结果\t%1\n")
                     .arg(record.passed ? QStringLiteral("pass") : QStringLiteral("fail"));
        if (!record.tag.isEmpty())
            Out() << tr("标签\t%1\n").arg(record.tag);
        if (result.baudNow)
            Out() << tr("模块波特率\t%1\n").arg(*result.baudNow);
        if (written.ok)
            Out() << tr("记录\t%1\n").arg(written.jsonPath);
        Out().flush();
    }
    reportUnread(result);
    if (!written.ok) {
        Diagnose(written.failureText());
        return kRecordNotWritten;
    }
    return std::nullopt;
}

std::optional<int> Program::checkRecordFirst(const QString& csv) {
    const QString why = CheckRecordCanBeFiled(csv);
    if (why.isEmpty())
        return std::nullopt;
    Diagnose(tr("记录无法保存, 未对模块做任何操作: %1").arg(why));
    return kRecordNotWritten;
}

ModuleRecord Program::newRecord(const QCommandLineParser& parser, const QString& tag) const {
    ModuleRecord record;
    record.time = QDateTime::currentDateTime();
    record.operatorName = parser.value(QStringLiteral("operator"));
    record.tag = tag;
    record.port = global_.port;
    record.device = line_->choice().device;
    return record;
}

QString Program::recordFile(const QCommandLineParser& parser) {
    return parser.isSet(QStringLiteral("record")) ? parser.value(QStringLiteral("record"))
                                                  : DefaultRecordFile();
}

int Program::apply(const QString& profilePath, const QCommandLineParser& parser) {
    const ProfileReading reading = ReadProfileFile(profilePath);
    if (!reading.profile) {
        // Each message names its line.
        for (const ProfileError& e : reading.errors)
            Diagnose(QStringLiteral("%1: %2").arg(profilePath, e.message));
        return kUsage;
    }
    const Profile& profile = *reading.profile;
    const QString csv = recordFile(parser);
    int count = 0;
    if (parser.isSet(QStringLiteral("series"))) {
        bool ok = false;
        count = parser.value(QStringLiteral("series")).toInt(&ok);
        if (!ok || count < 1 || count > 100000)
            return usage(tr("--series 应为正整数"));
    } else if (parser.isSet(QStringLiteral("wait"))) {
        return usage(tr("--wait 只用于 --series"));
    }
    double waitS = 600;
    if (parser.isSet(QStringLiteral("wait"))) {
        const auto v = ParseDecimal(parser.value(QStringLiteral("wait")).toStdString());
        if (!v || !(*v > 0) || *v > 1e6)
            return usage(tr("--wait 应为大于 0 的秒数"));
        waitS = *v;
    }

    ApplyOptions options = ProfileApplyOptions(profile);
    WantedSettings wanted = ProfileWanted(profile);
    // The address counts up from the record file's last module of this profile.
    const std::optional<int> address =
        Wanted(profile, Item::Address).known() ? NextStationAddress(profile, csv) : std::nullopt;
    if (const auto failed = checkRecordFirst(csv))
        return *failed;
    if (const auto failed = openLine())
        return *failed;

    const auto recordOf = [&](const QString& tag) {
        ModuleRecord record = newRecord(parser, tag);
        record.profile = profile;
        return record;
    };
    const QString tagTemplate = parser.value(QStringLiteral("tag"));

    if (count == 0) {
        if (address)
            wanted.push_back({Item::Address, Value::of(*address)});
        const ApplyResult result = RunToEnd(runtime_, Apply(line_->link(), wanted, options));
        ModuleRecord record = recordOf(SeriesTag(tagTemplate, 1, address));
        if (const auto failed = fileRecord(record, result, csv))
            return *failed;
        return exitOf(VerdictOf(result));
    }

    SeriesOptions so;
    so.count = count;
    so.rate = global_.baud;
    so.waitS = waitS;
    so.wanted = wanted;
    so.firstAddress = address;
    so.addressStep = profile.addressStep.value_or(0);
    so.apply = options;
    so.tagTemplate = tagTemplate;
    std::optional<int> firstFailure;
    const SeriesResult series =
        RunToEnd(runtime_, RunSeries(line_->link(), so, [&](const SeriesModule& m) {
                     ModuleRecord record = recordOf(m.tag);
                     const auto failed = fileRecord(record, m.result, csv);
                     const int code = failed ? *failed : exitOf(VerdictOf(m.result));
                     if (code != kPass && !firstFailure)
                         firstFailure = code;
                 }));
    if (series.end == SeriesEnd::NoAnswer) {
        Diagnose(
            tr("等待下一台模块超时 (%1 s): 已调试 %2 台").arg(waitS).arg(series.modules.size()));
        if (!firstFailure)
            firstFailure = kNoAnswer;
    }
    // A series cut short by a signal is interrupted, whatever came before.
    if (interrupted_)
        return kInterrupted;
    return firstFailure.value_or(kPass);
}

// Whether what went to the CSV reached the file; says why when it did not.
bool Program::csvWritten(QFile& file, QTextStream& stream) {
    stream.flush();
    if (stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError && file.flush())
        return true;
    Diagnose(tr("CSV 文件写入失败: %1: %2").arg(file.fileName(), file.errorString()));
    return false;
}

int Program::watch(const QStringList& names, const QCommandLineParser& parser) {
    std::vector<Item> items;
    if (const auto bad = ItemsFromNames(names, items))
        return usage(tr("未知的名称: %1").arg(*bad));
    if (items.empty())
        return usage(tr("watch 需要名称"));
    int intervalMs = 500;
    if (parser.isSet(QStringLiteral("interval"))) {
        bool ok = false;
        intervalMs = parser.value(QStringLiteral("interval")).toInt(&ok);
        if (!ok || intervalMs < 1 || intervalMs > 86400000)
            return usage(tr("--interval 应为正的毫秒数"));
    }
    std::optional<int> count;
    if (parser.isSet(QStringLiteral("count"))) {
        bool ok = false;
        count = parser.value(QStringLiteral("count")).toInt(&ok);
        if (!ok || *count < 1)
            return usage(tr("--count 应为正整数"));
    }
    const bool untilSettled = parser.isSet(QStringLiteral("until-settled"));
    std::vector<Item> settling;
    for (Item item : items)
        if (IsReading(item))
            settling.push_back(item);
    if (untilSettled && settling.empty())
        return usage(tr("--until-settled 需要至少一个读数 (ch1, ch2, ntc)"));
    QFile csvFile;
    QTextStream csvStream;
    const bool toCsv = parser.isSet(QStringLiteral("csv"));
    if (toCsv) {
        csvFile.setFileName(parser.value(QStringLiteral("csv")));
        const bool fresh = !csvFile.exists() || csvFile.size() == 0;
        if (!csvFile.open(QIODevice::Append | QIODevice::Text)) {
            Diagnose(tr("CSV 文件无法打开: %1: %2").arg(csvFile.fileName(), csvFile.errorString()));
            return kRecordNotWritten;
        }
        csvStream.setDevice(&csvFile);
        if (fresh)
            csvStream << WatchCsvHeader(items) << '\n';
        if (!csvWritten(csvFile, csvStream))
            return kRecordNotWritten;
    }
    if (const auto failed = openLine())
        return *failed;

    if (!toCsv && !global_.json) {
        Out() << WatchCsvHeader(items) << '\n';
        Out().flush();
    }
    ModuleLink& link = line_->link();
    Pace pace(link, static_cast<std::uint64_t>(intervalMs));
    std::map<Item, std::vector<Sample>> history;
    // Samples with an item refused, and those with an item unanswered but none refused.
    int refused = 0, silent = 0;
    bool lost = false;
    for (std::uint64_t n = 0; !count || n < static_cast<std::uint64_t>(*count); ++n) {
        if (!RunToEnd(runtime_, pace.next()) || interrupted_ || line_->lost())
            break;
        const std::int64_t at = QDateTime::currentMSecsSinceEpoch();
        std::optional<RequestEnd> worst;
        const Snapshot sample = RunToEnd(runtime_, ReadItems(link, items, &worst));
        // The sample the signal or the loss of the port cut short.
        lost = line_->lost();
        if ((interrupted_ || lost) && worst == RequestEnd::NoAnswer)
            break;
        if (sample.holds(Value::Kind::Exception))
            ++refused;
        else if (sample.holds(Value::Kind::NoAnswer))
            ++silent;
        if (global_.json) {
            QJsonObject o = sample.json(items);
            o.insert(QStringLiteral("time"), static_cast<qint64>(at));
            PrintJson(o);
        } else if (!toCsv) {
            Out() << WatchCsvRow(at, sample, items) << '\n';
            Out().flush();
        }
        // The rows go to the CSV whatever goes to standard output.
        if (toCsv) {
            csvStream << WatchCsvRow(at, sample, items) << '\n';
            if (!csvWritten(csvFile, csvStream)) {
                recordFailed_ = true;
                break;
            }
        }
        if (untilSettled) {
            bool all = true;
            for (Item item : settling) {
                std::vector<Sample>& h = history[item];
                if (sample[item].known())
                    h.push_back({pace.elapsedMs(), sample[item]});
                all = all && sample[item].known() && JudgeSettling(h, SettleOptions{}).settled;
            }
            if (all)
                break;
        }
        if (lost)
            break;
    }
    lost = line_->lost();
    if (refused + silent > 0) {
        QStringList why;
        if (silent > 0)
            why << tr("%1 次无应答").arg(silent);
        if (refused > 0)
            why << tr("%1 次异常应答").arg(refused);
        Diagnose(tr("%1 次采样失败: %2").arg(refused + silent).arg(why.join(QStringLiteral(", "))));
    }
    if (interrupted_)
        return kInterrupted;
    if (lost) {
        Diagnose(line_->lostText());
        return kPortError;
    }
    return refused > 0 ? kFailedCheck : silent > 0 ? kNoAnswer : kPass;
}

int Program::trim(const QString& pair, const QCommandLineParser& parser) {
    const int eq = pair.indexOf(QLatin1Char('='));
    const auto channel = ItemFromName(pair.left(eq));
    const auto reference = ParseDecimal(pair.mid(eq + 1).toStdString());
    if (eq < 0 || !channel || (*channel != Item::Ch1 && *channel != Item::Ch2) || !reference ||
        *reference < -200 || *reference > 850)
        return usage(
            tr("应写作 ch1=REFERENCE 或 ch2=REFERENCE, 参考温度为 -200..850 ℃: %1").arg(pair));
    const auto options = trimOptions(parser, 0.2);
    if (!options)
        return kUsage;
    const QString csv = recordFile(parser);
    if (const auto failed = checkRecordFirst(csv))
        return *failed;
    if (const auto failed = openLine())
        return *failed;

    // Every trim leaves its record, whatever ended it: no answer as found, a signal.
    ModuleLink& link = line_->link();
    ModuleRecord record = newRecord(parser, parser.value(QStringLiteral("tag")));
    TrimResult t;
    t.channel = *channel;
    t.reference = *reference;
    std::optional<RequestEnd> worst;
    const std::vector<Item> all(kAllItems.begin(), kAllItems.end());
    record.asFound = RunToEnd(runtime_, ReadItems(link, all, &worst));
    const bool foundRead = worst != RequestEnd::NoAnswer;
    if (!foundRead) {
        t.end = link.interrupted() ? TrimEnd::Interrupted : TrimEnd::NoAnswer;
    } else if (RunToEnd(runtime_, MeasureTrim(link, *channel, *reference, *options, t))) {
        // Every write that went out is recorded, failed ones too, as the window's trim does.
        const SettingResult s = RunToEnd(runtime_, WriteTrim(link, t, *options));
        if (s.outcome != Outcome::Skipped)
            record.settings.push_back(s);
    }
    bool leftRead = false;
    if (foundRead && !link.interrupted()) {
        std::optional<RequestEnd> leftWorst;
        record.asLeft = RunToEnd(runtime_, ReadItems(link, all, &leftWorst));
        leftRead = leftWorst != RequestEnd::NoAnswer;
        // What the module was left with is not known: the trim cannot be said to have passed.
        if (!leftRead)
            t.end = TrimEnd::NoAnswer;
    }
    for (SettingResult& s : record.settings) s.left = record.asLeft[s.item];
    record.trims.append(t.json());
    record.passed = t.passed() && leftRead && record.asLeft.faults().empty() && !link.interrupted();
    record.interrupted = interrupted_;
    const RecordWritten written = WriteRecord(record, csv);
    printTrim(t, &written);
    if (!foundRead)
        Diagnose(noAnswerText());
    else if (line_->lost())
        Diagnose(line_->lostText());
    if (!written.ok) {
        Diagnose(written.failureText());
        return kRecordNotWritten;
    }
    if (interrupted_)
        return kInterrupted;
    if (t.end == TrimEnd::NoAnswer)
        return kNoAnswer;
    return record.passed ? kPass : kFailedCheck;
}

#ifdef KX72CTL_REPORT
int Program::report(const QString& jsonPath, const QString& pdfPath) {
    const QString out =
        QFileInfo(pdfPath.isEmpty() ? RecordPdfPath(jsonPath) : pdfPath).absoluteFilePath();
    const RecordPdfWritten written = WriteRecordFilePdf(jsonPath, out);
    switch (written.end) {
        case RecordPdfWritten::End::Written:
            break;
        case RecordPdfWritten::End::NoRecord:
        case RecordPdfWritten::End::SameFile:
            Diagnose(written.error);
            return kUsage;
        case RecordPdfWritten::End::NotWritten:
            Diagnose(written.error);
            return kRecordNotWritten;
    }
    if (global_.json) {
        PrintJson(QJsonObject{{QStringLiteral("pdf"), out}});
    } else {
        Out() << out << '\n';
        Out().flush();
    }
    return kPass;
}

#else
int Program::report(const QString&, const QString&) {
    // main() hands report to the PDF program before it gets here; that program is missing.
    Diagnose(tr("找不到做 PDF 的程序 %1").arg(ReportProgramPaths().join(QStringLiteral(", "))));
    return kRecordNotWritten;
}
#endif

#ifdef KX72CTL_REPORT
// Qt's Gui start looks for a Wayland display in the runtime folder and, where XDG_RUNTIME_DIR
// is not set (a cron job, a service, a bare ssh), says so on stderr: no matter for a file, and
// stderr is the diagnostics'.
QtMessageHandler gPreviousMessageHandler = nullptr;
void QuietAboutTheRuntimeFolder(QtMsgType type, const QMessageLogContext& context,
                                const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    if (gPreviousMessageHandler)
        gPreviousMessageHandler(type, context, message);
}
#endif

}  // namespace
}  // namespace kx72::cli

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // Only report sets text in fonts (the PDF's), which takes a Gui application: the other
    // subcommands start as a Core one, without a platform plugin, fonts or their start-up.
    std::unique_ptr<QCoreApplication> application;
    const bool report = kx72::cli::FindSubcommand(arguments) == QLatin1String("report");
#ifndef KX72CTL_REPORT
    // The PDF is made by a program of its own that links Qt Gui, so that every other
    // subcommand starts without loading it (some 8 ms a start).
    if (report)
        kx72::cli::RunReportProgram(argv);
    application = std::make_unique<QCoreApplication>(argc, argv);
#else
    if (report) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");  // no screen is needed for a file
        kx72::cli::gPreviousMessageHandler =
            qInstallMessageHandler(kx72::cli::QuietAboutTheRuntimeFolder);
        application = std::make_unique<QGuiApplication>(argc, argv);
        qInstallMessageHandler(kx72::cli::gPreviousMessageHandler);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
#endif
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("kx72"));
    QCoreApplication::setOrganizationName(QStringLiteral("kx72"));
    // The window's language: the locale, unless Config/Language says otherwise. Only the
    // messages follow it; the names of commands, options and JSON keys never change.
    kx72::InstallTranslations(app, kx72::ConfiguredLanguage());
    kx72::cli::Program program;
    return program.run(QCoreApplication::arguments());
}
