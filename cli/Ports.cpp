// kx72ctl ports: the COM numbers that stand for a device, and whether this user may open them.

#include "Program.h"

namespace kx72::cli {

using namespace commission;

namespace {

class PortsCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl ports [--json]\n"
            "列出每个代表设备的串口号 (COMn), 其设备, 本用户能否打开它; FTDI "
            "适配器另示延迟计时器,\n"
            "大于 1 ms 时给出警告 (每个应答都会晚到这么久)。\n");
    }

    static int run(Program& program, const QCommandLineParser&, const QStringList& arguments) {
        if (!arguments.isEmpty())
            return program.usage(tr("ports 不带参数"));
        const QString sysfs = qEnvironmentVariable("KX72_SYSFS_ROOT", QStringLiteral("/sys"));
        for (const PortInfo& p : ListSystemPorts(sysfs)) {
            if (program.global().json) {
                PrintJson(p.json());
            } else {
                // A pin that names a device that is gone is told as such: access rights are no
                // question there.
                const QString state = !p.present  ? MissingDeviceText()
                                      : p.mayOpen ? tr("可打开")
                                                  : tr("无权打开");
                Out() << QStringLiteral("COM%1\t%2\t%3").arg(p.number).arg(p.device, state);
                if (p.latencyMs)
                    Out() << tr("\t延迟 %1 ms").arg(*p.latencyMs);
                Out() << '\n';
            }
            if (p.slowLatency())
                Diagnose(
                    tr("警告: COM%1 (%2) 的延迟计时器为 %3 ms, 大于 1 ms: 每个应答都会晚到这么久")
                        .arg(p.number)
                        .arg(p.device)
                        .arg(*p.latencyMs));
        }
        Out().flush();
        return kPass;
    }
};

}  // namespace

const Subcommand kPorts{
    .name = "ports",
    .options = {},
    .help = &PortsCommand::help,
    .run = &PortsCommand::run,
    .needsPort = false,
};

}  // namespace kx72::cli
