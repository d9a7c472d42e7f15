// kx72ctl: the commissioning work from a script or a terminal. Parsing the command line and
// printing only; what is done and decided is the commissioning library's.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include "Commissioning.h"
#include "ModuleLink.h"
#include "ModuleValues.h"
#include "PortInfo.h"
#include "PortMap.h"
#include "Profile.h"
#include "QtRuntime.h"
#include "QtSerialLibrary.h"
#include "Record.h"
#include "Search.h"
#include "TerminationSignals.h"
#include "Timer.h"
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

const QStringList kSubcommands = {"ports", "search", "read", "write", "apply"};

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
bool IsUsableRate(int rate) {
    static const std::set<int> rates = {300,  600,   1200,  2400,  4800,
                                        9600, 19200, 38400, 57600, 115200};
    return rates.count(rate) > 0;
}

QString UsableRatesText() {
    return QStringLiteral("300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200");
}

struct Global {
    QString port;
    int baud = 9600;
    bool json = false;
    QString log;
    int retries = 1;
};

const QString kGeneralHelp = QStringLiteral(
    "用法: kx72ctl [全局选项] 子命令 [参数]\n"
    "KX72-P 模块的调试: 读取、写入、按配置文件调试并记录。\n"
    "\n"
    "子命令:\n"
    "  ports                        列出串口号、设备及本用户能否打开 (FTDI 适配器另示延迟计时器)\n"
    "  search [--ports 1-16] [--rates 300,9600,...]   在各串口和波特率下查找模块\n"
    "  read NAME... | read all      读取: ch1 ch2 ntc offset1 offset2 type1 type2 address baud\n"
    "  write NAME=VALUE... [--no-verify]   写入并回读: offset1 offset2 type1 type2 address baud\n"
    "  apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT]   按配置文件调试一台模块\n"
    "\n"
    "全局选项 (也可写在子命令之后; -- 结束选项):\n"
    "  --port PORT      COMn 或设备路径 (如 /dev/ttyUSB0); 除 ports 与 search 外必需\n"
    "  --baud RATE      电脑端波特率, 默认 9600\n"
    "  --json           标准输出为 JSON Lines, 诊断信息写到标准错误\n"
    "  --log FILE       把每一帧连同毫秒时间写入通讯记录文件\n"
    "  --retries N      无应答时重发的次数, 默认 1\n"
    "  -h, --help       显示帮助; 子命令后加 --help 显示该子命令的帮助\n"
    "\n"
    "退出码: 0 通过, 1 检查未通过, 2 用法或配置文件错误 (未做任何操作), 3 无应答,\n"
    "        4 串口错误, 5 记录未保存, 130 被中断\n");

QString SubcommandHelp(const QString& sub) {
    if (sub == QLatin1String("ports"))
        return QStringLiteral(
            "用法: kx72ctl ports [--json]\n"
            "列出每个代表设备的串口号 (COMn), 其设备, 本用户能否打开它; FTDI "
            "适配器另示延迟计时器,\n"
            "大于 1 ms 时给出警告 (每个应答都会晚到这么久)。\n");
    if (sub == QLatin1String("search"))
        return QStringLiteral(
                   "用法: kx72ctl search [--ports 1-16] [--rates 300,9600,...] [--json]\n"
                   "依次在各串口、各波特率下发送查询帧, "
                   "报告第一个应答的模块所在的串口、波特率和站地址。\n"
                   "  --ports LIST   串口号, 如 1-16 或 1,3,5-7 (默认 1-16)\n"
                   "  --rates LIST   波特率, 如 9600,115200 (默认 ") +
               UsableRatesText() + QStringLiteral(")\n");
    if (sub == QLatin1String("read"))
        return QStringLiteral(
            "用法: kx72ctl --port PORT read NAME... | read all\n"
            "NAME: ch1 ch2 ntc (读数, ℃), offset1 offset2 (偏移值, ℃), type1 type2 "
            "(PT100/PT1000),\n"
            "address (站地址), baud (模块波特率, bit/s)。传感器故障 (-2048) 不作温度读出。\n");
    if (sub == QLatin1String("write"))
        return QStringLiteral(
                   "用法: kx72ctl --port PORT write NAME=VALUE... [--no-verify]\n"
                   "NAME: offset1 offset2 (℃, -12.8..12.7), type1 type2 (PT100 或 PT1000),\n"
                   "address (1..247), baud (") +
               UsableRatesText() +
               QStringLiteral(
                   ")。\n"
                   "只写与模块现值不同的项, 顺序为传感器类型、偏移值、站地址、波特率 (最后), "
                   "并回读核对。\n"
                   "  --no-verify    写后不回读\n");
    return QStringLiteral(
        "用法: kx72ctl --port PORT apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT]\n"
        "读取模块原状, 按配置文件写入不同之项并回读核对, 读取最终状态, 并记入记录文件:\n"
        "CSV 文件追加一行, 同一文件夹内另存一个 JSON 文件。\n"
        "  --record FILE    记录 CSV 文件 (默认: 记录文件夹中的 records.csv)\n"
        "  --operator TEXT  操作员\n"
        "  --tag TEXT       模块标签\n");
}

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

// A port of kx72ctl's own: the real port library, the port object and the link over it.
class Line {
public:
    Line(const PortChoice& choice, QtRuntime& runtime, const Global& global)
        : choice_(choice),
          library_(PortMap({{choice.number, choice.device}}, {})),
          poll_(runtime.createTimer()),
          comm_(library_, runtime.ticks()) {
        comm_.InitObject(*poll_);
        comm_.PausePoll(true);
        link_ = std::make_unique<ModuleLink>(comm_, runtime);
        link_->setRetries(global.retries);
        if (!global.log.isEmpty()) {
            log_.setFileName(global.log);
            if (log_.open(QIODevice::Append | QIODevice::Text))
                link_->setTrafficLog(&log_);
            else
                Diagnose(QStringLiteral("通讯记录文件无法打开: %1: %2")
                             .arg(global.log, log_.errorString()));
        }
    }
    // Empty when it opened; the reason otherwise.
    QString open(int rate) {
        const std::int32_t result = comm_.OpenComm(choice_.number, rate);
        if (result == 0)
            return {};
        QString reason;
        switch (library_.lastOpenFailure(choice_.number)) {
            case SerialLibrary::OpenFailure::Missing:
                reason = QStringLiteral("设备不存在");
                break;
            case SerialLibrary::OpenFailure::Busy:
                reason = QStringLiteral("设备被占用");
                break;
            case SerialLibrary::OpenFailure::NoPermission:
                reason = QStringLiteral("无访问权限 (请将用户加入 dialout 组后重新登录)");
                break;
            default:
                reason = result == 3
                             ? QStringLiteral("不支持该波特率")
                             : QString::fromStdString(library_.lastOpenError(choice_.number));
                break;
        }
        return QStringLiteral("串口打开失败: %1 (%2): %3").arg(portName_, choice_.device, reason);
    }
    void setPortName(const QString& name) { portName_ = name; }
    ModuleLink& link() { return *link_; }
    const PortChoice& choice() const { return choice_; }
    ~Line() {
        link_.reset();
        comm_.CloseComm();
    }

private:
    PortChoice choice_;
    QtSerialLibrary library_;
    std::unique_ptr<Timer> poll_;
    cComm comm_;
    std::unique_ptr<ModuleLink> link_;
    QFile log_;
    QString portName_;
};

class Program {
public:
    int run(const QStringList& arguments);

private:
    int usage(const QString& message) {
        Diagnose(message);
        Err() << QStringLiteral("用 kx72ctl --help 查看用法。\n");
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
    void printSettings(const ApplyResult& result);
    int exitOf(Verdict verdict) const;

    Global global_;
    QtRuntime runtime_;
    std::unique_ptr<Line> line_;
    bool interrupted_ = false;
};

int Program::run(const QStringList& arguments) {
    // The subcommand is the first argument that is neither an option nor an option's value.
    static const QStringList valueOptions = {"--port",    "--baud",     "--log",
                                             "--retries", "--ports",    "--rates",
                                             "--record",  "--operator", "--tag"};
    QString sub;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) {
            if (i + 1 < arguments.size())
                sub = arguments[i + 1];
            break;
        }
        if (a.startsWith(QLatin1Char('-'))) {
            if (valueOptions.contains(a))
                ++i;
            continue;
        }
        sub = a;
        break;
    }

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption port(QStringLiteral("port"), {}, QStringLiteral("PORT"));
    const QCommandLineOption baud(QStringLiteral("baud"), {}, QStringLiteral("RATE"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption log(QStringLiteral("log"), {}, QStringLiteral("FILE"));
    const QCommandLineOption retries(QStringLiteral("retries"), {}, QStringLiteral("N"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({port, baud, json, log, retries, help});
    const QCommandLineOption portsOption(QStringLiteral("ports"), {}, QStringLiteral("LIST"));
    const QCommandLineOption ratesOption(QStringLiteral("rates"), {}, QStringLiteral("LIST"));
    const QCommandLineOption noVerify(QStringLiteral("no-verify"));
    const QCommandLineOption record(QStringLiteral("record"), {}, QStringLiteral("FILE"));
    const QCommandLineOption operatorName(QStringLiteral("operator"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption tag(QStringLiteral("tag"), {}, QStringLiteral("TEXT"));
    if (sub == QLatin1String("search"))
        parser.addOptions({portsOption, ratesOption});
    else if (sub == QLatin1String("write"))
        parser.addOption(noVerify);
    else if (sub == QLatin1String("apply"))
        parser.addOptions({record, operatorName, tag});

    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        Out() << (kSubcommands.contains(sub) ? SubcommandHelp(sub) : kGeneralHelp);
        Out().flush();
        return kPass;
    }
    QStringList positional = parser.positionalArguments();
    if (sub.isEmpty())
        return usage(QStringLiteral("缺少子命令 (ports, search, read, write, apply)"));
    if (!kSubcommands.contains(sub))
        return usage(QStringLiteral("未知的子命令: %1").arg(sub));
    positional.removeFirst();

    global_.json = parser.isSet(json);
    global_.port = parser.value(port);
    global_.log = parser.value(log);
    if (parser.isSet(baud)) {
        bool ok = false;
        global_.baud = parser.value(baud).toInt(&ok);
        if (!ok || !IsUsableRate(global_.baud))
            return usage(QStringLiteral("--baud 应为以下之一: %1").arg(UsableRatesText()));
    }
    if (parser.isSet(retries)) {
        bool ok = false;
        global_.retries = parser.value(retries).toInt(&ok);
        if (!ok || global_.retries < 0 || global_.retries > 100)
            return usage(QStringLiteral("--retries 应为 0..100 的整数"));
    }

    // SIGINT: the outstanding request finishes, the record is written, then the end.
    OnTerminationSignals([this](int) {
        interrupted_ = true;
        if (line_)
            line_->link().interrupt();
    });

    if (sub == QLatin1String("ports"))
        return positional.isEmpty() ? ports() : usage(QStringLiteral("ports 不带参数"));
    if (sub == QLatin1String("search"))
        return positional.isEmpty() ? search(parser) : usage(QStringLiteral("search 不带参数"));
    if (global_.port.isEmpty())
        return usage(QStringLiteral("%1 需要 --port (COMn 或设备路径)").arg(sub));
    if (sub == QLatin1String("read"))
        return read(positional);
    if (sub == QLatin1String("write"))
        return write(positional, !parser.isSet(noVerify));
    if (positional.size() != 1)
        return usage(QStringLiteral("apply 需要且只需要一个配置文件"));
    return apply(positional[0], parser);
}

std::optional<int> Program::openLine() {
    QString error;
    const PortMap map = PortMap::fromSystem();
    const auto choice = ChoosePort(global_.port, map, &error);
    if (!choice) {
        Diagnose(error);
        return kPortError;
    }
    line_ = std::make_unique<Line>(*choice, runtime_, global_);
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
            Out() << QStringLiteral("COM%1\t%2\t%3")
                         .arg(p.number)
                         .arg(p.device,
                              p.mayOpen ? QStringLiteral("可打开") : QStringLiteral("无权打开"));
            if (p.latencyMs)
                Out() << QStringLiteral("\t延迟 %1 ms").arg(*p.latencyMs);
            Out() << '\n';
        }
        if (p.slowLatency())
            Diagnose(QStringLiteral(
                         "警告: COM%1 (%2) 的延迟计时器为 %3 ms, 大于 1 ms: 每个应答都会晚到这么久")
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
            return usage(QStringLiteral("--ports 应写作 1-16 或 1,3,5-7 (1..100)"));
        options.ports = *ports;
    }
    if (parser.isSet(QStringLiteral("rates"))) {
        const auto rates = ParseRates(parser.value(QStringLiteral("rates")));
        if (!rates)
            return usage(QStringLiteral("--rates 中的波特率应为: %1").arg(UsableRatesText()));
        options.rates = *rates;
    }
    // The numbers as a fresh start of the window gives them.
    const PortMap map = PortMap::fromSystem();
    QtSerialLibrary library(map);
    auto poll = runtime_.createTimer();
    cComm comm(library, runtime_.ticks());
    comm.InitObject(*poll);
    ModuleLink link(comm, runtime_);
    if (!global_.log.isEmpty()) {
        // The search's frames go to the traffic log as any others do.
        static QFile log;
        log.setFileName(global_.log);
        if (log.open(QIODevice::Append | QIODevice::Text))
            link.setTrafficLog(&log);
    }
    OnTerminationSignals([this, &link](int) {
        interrupted_ = true;
        link.interrupt();
    });
    const SearchResult result = Search(link, options, [this, &map](const SearchTrial& t) {
        if (global_.json)
            return;
        Err() << QStringLiteral("COM%1 %2: %3\n")
                     .arg(t.port)
                     .arg(t.rate)
                     .arg(!t.opened    ? QStringLiteral("未能打开")
                          : t.answered ? QStringLiteral("有应答")
                                       : QStringLiteral("无应答"));
        Err().flush();
        (void)map;
    });
    comm.CloseComm();
    const QString device = result.port ? map.device(*result.port) : QString();
    if (global_.json) {
        PrintJson(result.json(device));
    } else if (result.found()) {
        Out() << QStringLiteral("COM%1\t%2\t%3").arg(*result.port).arg(device).arg(*result.rate);
        if (result.address)
            Out() << QStringLiteral("\t站地址 %1").arg(*result.address);
        Out() << '\n';
        Out().flush();
    }
    if (interrupted_)
        return kInterrupted;
    if (!result.found()) {
        Diagnose(QStringLiteral("未找到模块"));
        return kNoAnswer;
    }
    return kPass;
}

int Program::read(const QStringList& names) {
    std::vector<Item> items;
    if (names.size() == 1 && names[0] == QLatin1String("all")) {
        items.assign(kAllItems.begin(), kAllItems.end());
    } else {
        for (const QString& name : names) {
            const auto item = ItemFromName(name);
            if (!item)
                return usage(QStringLiteral("未知的名称: %1").arg(name));
            items.push_back(*item);
        }
    }
    if (items.empty())
        return usage(QStringLiteral("read 需要名称, 或 all"));
    if (const auto failed = openLine())
        return *failed;
    std::optional<RequestEnd> worst;
    const Snapshot snapshot = ReadItems(line_->link(), items, &worst);
    if (global_.json) {
        PrintJson(snapshot.json(items));
    } else {
        for (Item item : items) {
            const Value& v = snapshot[item];
            Out() << ItemName(item) << '\t'
                  << (v.kind == Value::Kind::Fault ? QStringLiteral("fault") : ValueText(item, v))
                  << '\n';
        }
        Out().flush();
    }
    if (interrupted_)
        return kInterrupted;
    if (worst == RequestEnd::NoAnswer) {
        Diagnose(QStringLiteral("模块无应答"));
        return kNoAnswer;
    }
    if (worst == RequestEnd::Exception) {
        Diagnose(QStringLiteral("模块拒绝了请求 (异常应答)"));
        return kFailedCheck;
    }
    return kPass;
}

void Program::printSettings(const ApplyResult& result) {
    for (const SettingResult& s : result.settings) {
        if (global_.json) {
            PrintJson(s.json());
            continue;
        }
        Out() << ItemName(s.item) << '\t' << OutcomeName(s.outcome) << QStringLiteral("\t原值 ")
              << ValueText(s.item, s.found) << QStringLiteral("\t目标 ")
              << ValueText(s.item, s.wanted) << QStringLiteral("\t现值 ")
              << ValueText(s.item, s.left);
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
            return usage(QStringLiteral("应写作 NAME=VALUE, NAME 为 offset1 offset2 type1 type2 "
                                        "address baud 之一: %1")
                             .arg(pair));
        const auto value = ParseSettingValue(*item, pair.mid(eq + 1));
        if (!value)
            return usage(QStringLiteral("%1 的值无效: %2").arg(ItemName(*item), pair.mid(eq + 1)));
        const bool twice = std::any_of(wanted.begin(), wanted.end(),
                                       [&](const auto& w) { return w.first == *item; });
        if (twice)
            return usage(QStringLiteral("%1 写了两次").arg(ItemName(*item)));
        wanted.push_back({*item, *value});
    }
    if (wanted.empty())
        return usage(QStringLiteral("write 需要 NAME=VALUE"));
    if (const auto failed = openLine())
        return *failed;
    ApplyOptions options;
    options.verify = verify;
    options.readEverything = false;
    const ApplyResult result = Apply(line_->link(), wanted, options);
    printSettings(result);
    return exitOf(VerdictOf(result));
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
    const QString csv = parser.isSet(QStringLiteral("record"))
                            ? parser.value(QStringLiteral("record"))
                            : DefaultRecordFile();
    WantedSettings wanted;
    for (Item item : kSettings) {
        Value v = Wanted(profile, item);
        if (item == Item::Address && v.known()) {
            if (const auto next = NextStationAddress(profile, csv))
                v = Value::of(*next);
        }
        if (v.known())
            wanted.push_back({item, v});
    }
    if (const auto failed = openLine())
        return *failed;

    ModuleRecord record;
    record.time = QDateTime::currentDateTime();
    record.operatorName = parser.value(QStringLiteral("operator"));
    record.tag = parser.value(QStringLiteral("tag"));
    record.port = global_.port;
    record.device = line_->choice().device;
    record.profile = profile;
    const ApplyResult result = Apply(line_->link(), wanted, ApplyOptions{});
    record.asFound = result.asFound;
    record.asLeft = result.asLeft;
    record.settings = result.settings;
    record.passed = result.passed();
    record.interrupted = result.interrupted || interrupted_;
    record.baudNow = result.baudNow;
    const RecordWritten written = WriteRecord(record, csv);

    printSettings(result);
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
        Out() << QStringLiteral("结果\t%1\n")
                     .arg(record.passed ? QStringLiteral("pass") : QStringLiteral("fail"));
        if (result.baudNow)
            Out() << QStringLiteral("模块波特率\t%1\n").arg(*result.baudNow);
        if (written.ok)
            Out() << QStringLiteral("记录\t%1\n").arg(written.jsonPath);
        Out().flush();
    }
    if (!written.ok) {
        Diagnose(written.error);
        return kRecordNotWritten;
    }
    return exitOf(VerdictOf(result));
}

}  // namespace
}  // namespace kx72::cli

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kx72"));
    QCoreApplication::setOrganizationName(QStringLiteral("kx72"));
    kx72::cli::Program program;
    return program.run(QCoreApplication::arguments());
}
