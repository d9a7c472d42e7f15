// kx72ctl report: the PDF page of a record's JSON file. Only kx72ctl-report draws it (it links
// Qt Gui for the fonts); kx72ctl hands the subcommand to it before it starts.

#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Program.h"
#ifdef KX72CTL_REPORT
#include "RecordFile.h"
#endif

namespace kx72::cli {

namespace {

constexpr OptionDecl kOptions[] = {{"pdf", "FILE"}};

#ifndef KX72CTL_REPORT
// Where the PDF program may be: beside kx72ctl in a build tree, in the libexec folder of its
// prefix once installed.
QStringList PdfProgramPaths() {
    const QString here = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {here + QStringLiteral("/kx72ctl-report"),
            QDir::cleanPath(here + QStringLiteral("/../libexec/kx72/kx72ctl-report"))};
}
#endif

class ReportCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl report RECORD.json [--pdf FILE] [--json]\n"
            "把 apply、trim 或窗口存下的一个记录 (其 JSON 文件) 做成一页 A4 的 PDF, "
            "与窗口的 \"保存 PDF…\" 相同。\n"
            "不用串口, 不需要 --port。输出 PDF 的路径; --json 时输出 {\"pdf\": 路径}。\n"
            "  --pdf FILE   PDF 文件 (默认: 记录文件旁, 扩展名 .json 换成 .pdf); 已有的文件被替换\n"
            "退出码: 0 已写入, 2 不是记录 (无法读取、不是 JSON 或没有记录的键), 5 PDF 未保存。\n");
    }

    static int run(Program& program, const QCommandLineParser& parser,
                   const QStringList& arguments) {
        if (arguments.size() != 1)
            return program.usage(tr("report 需要且只需要一个记录文件"));
        const QString pdf = parser.value(QStringLiteral("pdf"));
        if (parser.isSet(QStringLiteral("pdf")) && pdf.isEmpty())
            return program.usage(tr("--pdf 需要一个文件名"));
        return report(program, arguments[0], pdf);
    }

private:
    // The PDF of a record's JSON file, to pdfPath ("": beside it).
    static int report(Program& program, const QString& jsonPath, const QString& pdfPath);
};

#ifdef KX72CTL_REPORT
int ReportCommand::report(Program& program, const QString& jsonPath, const QString& pdfPath) {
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
    if (program.global().json) {
        PrintJson(QJsonObject{{QStringLiteral("pdf"), out}});
    } else {
        Out() << out << '\n';
        Out().flush();
    }
    return kPass;
}
#else
int ReportCommand::report(Program&, const QString&, const QString&) {
    // main() hands report to the PDF program before it gets here; that program is missing.
    Diagnose(tr("找不到做 PDF 的程序 %1").arg(PdfProgramPaths().join(QStringLiteral(", "))));
    return kRecordNotWritten;
}
#endif

}  // namespace

#ifndef KX72CTL_REPORT
void RunPdfProgram(char** argv) {
#ifdef Q_OS_UNIX
    for (const QString& path : PdfProgramPaths()) {
        const QByteArray program = QFile::encodeName(path);
        ::execv(program.constData(), argv);
    }
#else
    Q_UNUSED(argv);
#endif
}
#endif

const Subcommand kReport{
    .name = "report",
    .options = kOptions,
    .help = &ReportCommand::help,
    .run = &ReportCommand::run,
    .needsPort = false,
    .drawsPdf = true,
};

}  // namespace kx72::cli
