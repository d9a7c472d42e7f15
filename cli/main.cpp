// kx72ctl: the commissioning work from a script or a terminal. Parsing the command line and
// printing only; what is done and decided is the commissioning library's. Here: the table of
// subcommands, the global options, and the start of the program.

#include <QCommandLineParser>
#include <QCoreApplication>
#ifdef KX72CTL_REPORT
#include <QGuiApplication>
#endif
#include <algorithm>
#include <array>
#include <memory>

#include "Program.h"
#include "TerminationSignals.h"
#include "Translations.h"

namespace kx72::cli {
namespace {

// In the order the usage lists them.
constexpr std::array<const Subcommand*, 12> kTable = {
    &kPorts, &kSearch, &kRead,   &kWrite,       &kApply,   &kWatch,
    &kTrim,  &kCheck,  &kReport, &kInstruments, &kRecords, &kHistory};

// Before the subcommand or after it (-- ends the options).
constexpr OptionDecl kGlobalOptions[] = {{"port", "PORT"}, {"baud", "RATE"}, {"json"},
                                         {"log", "FILE"},  {"retries", "N"}, {"timeout", "MS"}};

const Subcommand* SubcommandNamed(const QString& name) {
    const auto row = std::find_if(kTable.begin(), kTable.end(), [&](const Subcommand* s) {
        return name == QLatin1String(s->name);
    });
    return row == kTable.end() ? nullptr : *row;
}

// Whether an argument is an option, of any subcommand, that takes the argument after it.
bool TakesValue(const QString& argument) {
    const auto named = [&](const OptionDecl& o) {
        return o.value && argument == QLatin1String("--") + QLatin1String(o.name);
    };
    return std::any_of(std::begin(kGlobalOptions), std::end(kGlobalOptions), named) ||
           std::any_of(kTable.begin(), kTable.end(), [&](const Subcommand* s) {
               return std::any_of(s->options.begin(), s->options.end(), named);
           });
}

// The subcommand: the first argument (after the program's name) that is neither an option nor
// an option's value; "" when there is none.
QString FindSubcommand(const QStringList& arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--"))
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (a.startsWith(QLatin1Char('-'))) {
            if (TakesValue(a))
                ++i;
            continue;
        }
        return a;
    }
    return {};
}

QCommandLineOption OptionOf(const OptionDecl& option) {
    return QCommandLineOption(QString::fromLatin1(option.name), QString(),
                              option.value ? QString::fromLatin1(option.value) : QString());
}

class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    // The subcommand's exit code.
    static int run(Program& program, const QStringList& arguments);

private:
    static QString generalHelp();
    // The global options of the parser; the exit code of a usage error.
    static std::optional<int> takeGlobal(Program& program, const QCommandLineParser& parser);
};

QString CommandLine::generalHelp() {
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
        "        [--serial TEXT] [--instrument ID] [--decision-rule R]\n"
        "                               按配置文件调试一台模块, 或依次调试 N 台\n"
        "  watch NAME... [--interval MS] [--count N] [--csv FILE] [--until-settled]\n"
        "        [--time epoch|iso]     按间隔采样, 每次一行: 时间, 然后每个名称一列\n"
        "  trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S] [--tolerance X] [--record "
        "FILE]\n"
        "       [--operator TEXT] [--tag TEXT] [--serial TEXT] [--instrument ID] [--decision-rule "
        "R]\n"
        "                               对照参考温度校准一个通道的偏移值 (ch1 或 ch2)\n"
        "  check CHANNEL --at 0,50,100 [--references LIST] [--instrument ID] [--tolerance X]\n"
        "        [--decision-rule R] [--band X] [--hold S] [--limit S] [--record FILE]\n"
        "        [--operator TEXT] [--tag TEXT] [--serial TEXT]\n"
        "                               在几个点上对照参考检查一个通道, 不改动模块, 并记录\n"
        "  report RECORD.json [--pdf FILE]   把一个记录的 JSON 文件做成 PDF (默认在它旁边)\n"
        "  instruments                  列出参考仪器及其有效期\n"
        "  records verify [FOLDER]      校验记录链: 哪些记录被更改、删除或事后插入\n"
        "  history [--serial S] [--tag T] [--since DATE]   一台模块的全部记录, 按时间排序\n"
        "\n"
        "全局选项 (也可写在子命令之后; -- 结束选项):\n"
        "  --port PORT      COMn 或设备路径 (如 /dev/ttyUSB0); 除 ports、search、report、"
        "instruments、\n"
        "                   records 与 history 外必需\n"
        "  --baud RATE      电脑端波特率, 默认 9600\n"
        "  --json           标准输出为 JSON Lines, 诊断信息和进度写到标准错误\n"
        "  --log FILE       把每一帧连同毫秒时间写入通讯记录文件\n"
        "  --retries N      无应答时重发的次数, 默认 1\n"
        "  --timeout MS     模块开始应答的时限, 默认 250; 请求的应答时间为此时限加上请求和应答\n"
        "                   在线路上的时间及帧间静默 (3.5 个字符, 至少 20 ms)\n"
        "  -h, --help       显示帮助; 子命令后加 --help 显示该子命令的帮助\n"
        "\n"
        "退出码: 0 通过, 1 检查未通过, 2 用法或配置文件错误、参考仪器不可用 (未做任何操作)\n"
        "        或 check 的输入已结束, 3 无应答, 4 串口错误, 5 记录未保存, 130 被中断\n");
}

std::optional<int> CommandLine::takeGlobal(Program& program, const QCommandLineParser& parser) {
    Global global;
    global.json = parser.isSet(QStringLiteral("json"));
    global.port = parser.value(QStringLiteral("port"));
    global.log = parser.value(QStringLiteral("log"));
    if (parser.isSet(QStringLiteral("baud"))) {
        bool ok = false;
        global.baud = parser.value(QStringLiteral("baud")).toInt(&ok);
        if (!ok || !commission::IsUsableRate(global.baud))
            return program.usage(tr("--baud 应为以下之一: %1").arg(UsableRatesText()));
    }
    if (parser.isSet(QStringLiteral("retries"))) {
        bool ok = false;
        global.retries = parser.value(QStringLiteral("retries")).toInt(&ok);
        if (!ok || global.retries < 0 || global.retries > 100)
            return program.usage(tr("--retries 应为 0..100 的整数"));
    }
    if (parser.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        const int ms = parser.value(QStringLiteral("timeout")).toInt(&ok);
        if (!ok || ms < 1 || ms > 60000)
            return program.usage(tr("--timeout 应为 1..60000 的毫秒数"));
        global.timeoutMs = ms;
    }
    program.setGlobal(global);
    return std::nullopt;
}

int CommandLine::run(Program& program, const QStringList& arguments) {
    const QString name = FindSubcommand(arguments);
    const Subcommand* sub = SubcommandNamed(name);

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const OptionDecl& option : kGlobalOptions) parser.addOption(OptionOf(option));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    if (sub)
        for (const OptionDecl& option : sub->options) parser.addOption(OptionOf(option));

    if (!parser.parse(arguments))
        return program.usage(parser.errorText());
    if (parser.isSet(help)) {
        Out() << (sub ? sub->help() : generalHelp());
        Out().flush();
        return kPass;
    }
    QStringList positional = parser.positionalArguments();
    if (name.isEmpty()) {
        QStringList names;
        for (const Subcommand* s : kTable) names << QString::fromLatin1(s->name);
        return program.usage(tr("缺少子命令 (%1)").arg(names.join(QStringLiteral(", "))));
    }
    if (!sub)
        return program.usage(tr("未知的子命令: %1").arg(name));
    positional.removeFirst();
    if (const auto failed = takeGlobal(program, parser))
        return *failed;

    // SIGINT: the outstanding request finishes, the record is written, then the end. For as
    // long as this run: the handler refers to the program.
    const TerminationSignalScope onSignal([&program](int) { program.interrupt(); });
    if (sub->needsPort && program.global().port.isEmpty())
        return program.usage(tr("%1 需要 --port (COMn 或设备路径)").arg(name));
    return sub->run(program, parser, positional);
}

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
    using namespace kx72::cli;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // Only report sets text in fonts (the PDF's), which takes a Gui application: the other
    // subcommands start as a Core one, without a platform plugin, fonts or their start-up.
    std::unique_ptr<QCoreApplication> application;
    const Subcommand* sub = SubcommandNamed(FindSubcommand(arguments));
    const bool pdf = sub && sub->drawsPdf;
#ifndef KX72CTL_REPORT
    // The PDF is made by a program of its own that links Qt Gui, so that every other
    // subcommand starts without loading it (some 8 ms a start).
    if (pdf)
        RunPdfProgram(argv);
    application = std::make_unique<QCoreApplication>(argc, argv);
#else
    if (pdf) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");  // no screen is needed for a file
        gPreviousMessageHandler = qInstallMessageHandler(QuietAboutTheRuntimeFolder);
        application = std::make_unique<QGuiApplication>(argc, argv);
        qInstallMessageHandler(gPreviousMessageHandler);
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
    Program program;
    return program.exitCode(CommandLine::run(program, QCoreApplication::arguments()));
}
