// kx72ctl records verify: the chain of a records folder, and every record in it that was
// changed, removed or put in after it was written.

#include <QDir>
#include <QFileInfo>

#include "Program.h"
#include "RecordChain.h"

namespace kx72::cli {

using namespace commission;

namespace {

// Checks a records folder through VerifyFolder and prints a line for each finding, in text or
// JSON. Findings that IsChainFailure accepts are also counted, and that count alone decides
// between exit 0 and 1. In text mode a summary goes to stderr after the findings.
class RecordsCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl records verify [FOLDER] [--json]\n"
            "校验记录文件夹 (默认为记录文件夹) 的记录链: 每份 JSON 记录的哈希值与它的内容,\n"
            "以及它与前一份记录的链接。每个发现一行: 文件名和一个词: 已更改、已删除、\n"
            "事后插入、由未保存记录恢复、未校验 (旧记录)。完好的记录不列出。\n"
            "退出码: 0 链完好 (旧记录和恢复的记录不算问题), 1 有记录被更改、删除或事后插入,\n"
            "2 用法错误或文件夹无法读取。\n"
            "--json: 每个发现一行 JSON: {\"file\", \"state\"}, state 为 changed、removed、\n"
            "inserted、recovered 或 old; 无法确定文件名的已删除记录另有 \"after\": 其后的记录。\n");
    }

    static int run(Program& program, const QCommandLineParser&, const QStringList& arguments) {
        if (arguments.isEmpty() || arguments[0] != QLatin1String("verify"))
            return program.usage(tr("records 的子命令: verify"));
        if (arguments.size() > 2)
            return program.usage(tr("records verify 最多带一个文件夹"));
        // A given folder is resolved against the current directory and cleaned, so the summary
        // names a full path: "../rec" from /data/a becomes /data/rec.
        const QString folder = arguments.size() == 2
                                   ? QDir::cleanPath(QFileInfo(arguments[1]).absoluteFilePath())
                                   : RecordsFolder();
        const ChainVerification v = VerifyFolder(folder);
        // An error ends the run with 2 before any finding is printed, so exit 1 is kept for a
        // chain that was checked.
        if (!v.error.isEmpty()) {
            Diagnose(v.error);
            return kUsage;
        }
        int failures = 0;
        for (const ChainFinding& f : v.findings) {
            // Each finding is printed, counted or not: one changed and two old records give three
            // lines, failures = 1 and exit 1.
            failures += IsChainFailure(f.state) ? 1 : 0;
            if (program.global().json) {
                // A removed record whose name can't be determined has "file" as null; "after" then
                // places it by the record that follows.
                QJsonObject o{{QStringLiteral("file"), f.file.isEmpty() ? QJsonValue() : f.file},
                              {QStringLiteral("state"), ChainStateName(f.state)}};
                if (f.file.isEmpty())
                    o.insert(QStringLiteral("after"), f.after);
                PrintJson(o);
                continue;
            }
            const QString name = f.file.isEmpty() ? tr("%1 之前的记录").arg(f.after) : f.file;
            Out() << name << '\t' << ChainStateWord(f.state) << '\n';
        }
        // Flushed before the summary goes to stderr, so that on a terminal the findings come
        // first.
        Out().flush();
        // With --json there is no summary: a chain without findings prints nothing, and the exit
        // code tells the result.
        if (!program.global().json) {
            if (failures > 0)
                Diagnose(tr("记录链有误: %1 份记录中 %2 处被更改、删除或事后插入 (%3)")
                             .arg(v.records)
                             .arg(failures)
                             .arg(QDir::toNativeSeparators(folder)));
            else
                Diagnose(tr("记录链完好: %1 份记录 (%2)")
                             .arg(v.records)
                             .arg(QDir::toNativeSeparators(folder)));
        }
        return failures > 0 ? kFailedCheck : kPass;
    }
};

}  // namespace

const Subcommand kRecords{
    .name = "records",
    .options = {},
    .help = &RecordsCommand::help,
    .run = &RecordsCommand::run,
    .needsPort = false,
};

}  // namespace kx72::cli
