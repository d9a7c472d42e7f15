// kx72ctl instruments: the register of reference instruments, and which of them have expired.

#include "Instruments.h"

#include <QDate>

#include "Program.h"

namespace kx72::cli {

using namespace commission;

namespace {

class InstrumentsCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl instruments [--json]\n"
            "列出参考仪器文件中的参考仪器: 编号、有效期、不确定度 U (k = 2)、证书和说明;\n"
            "已过期的标为已过期。文件为设置 Config/ReferencesFile, 默认在数据文件夹中\n"
            "(~/.local/share/kx72/references.ini)。文件中无法读取的行写到标准错误, 退出码为 2。\n");
    }

    // Valid entries are listed even if other lines of the file could not be read; those errors
    // follow at the end and decide the exit code.
    static int run(Program& program, const QCommandLineParser&, const QStringList& arguments) {
        if (!arguments.isEmpty())
            return program.usage(tr("instruments 不带参数"));
        const QString path = ReferencesFile();
        const InstrumentsReading reading = ReadInstruments(path);
        // Taken once, so the whole list is judged against one date even if midnight passes during
        // the run.
        const QDate today = QDate::currentDate();
        for (const Instrument& i : reading.instruments) {
            const bool expired = i.expired(today);
            if (program.global().json) {
                QJsonObject o = i.json();
                // These two keys are added to the instrument's own JSON; insert() would replace a
                // key of the same name.
                o.insert(QStringLiteral("kind"), i.kind);
                o.insert(QStringLiteral("expired"), expired);
                PrintJson(o);
                continue;
            }
            // An invalid date prints as a dash, since toString() would give an empty string.
            const QString date =
                i.validUntil.isValid() ? i.validUntil.toString(Qt::ISODate) : QStringLiteral("—");
            Out() << i.id << '\t'
                  << (expired ? tr("已过期 %1").arg(date) : tr("有效至 %1").arg(date)) << '\t'
                  << tr("U %1 ℃").arg(QString::number(i.uncertainty, 'g', 6)) << '\t'
                  << tr("证书 %1").arg(i.certificate.isEmpty() ? QStringLiteral("—")
                                                               : i.certificate)
                  << '\t' << (i.description.isEmpty() ? QStringLiteral("—") : i.description);
            // Joined with a space and not a tab, so the kind stays inside the description column.
            if (!i.kind.isEmpty())
                Out() << " (" << i.kind << ')';
            Out() << '\n';
        }
        // The list must be out before the diagnostics, which go to stderr and are flushed
        // separately.
        Out().flush();
        // Said only when there are no errors either: a file whose lines all failed is not an empty
        // one. With --json the output simply stays empty.
        if (!program.global().json && reading.instruments.empty() && reading.errors.empty())
            Diagnose(tr("参考仪器文件 %1 中没有参考仪器").arg(path));
        for (const InstrumentsReading::Error& e : reading.errors) Diagnose(e.message);
        // An expired instrument does not change the exit code; only unreadable lines do.
        return reading.errors.empty() ? kPass : kUsage;
    }
};

}  // namespace

const Subcommand kInstruments{
    .name = "instruments",
    .options = {},
    .help = &InstrumentsCommand::help,
    .run = &InstrumentsCommand::run,
    .needsPort = false,
};

}  // namespace kx72::cli
