#pragma once
// A PDF read back the way a person or a search tool reads it: its text, by pdftotext of
// poppler-utils (which scripts/setup.sh installs).

#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <string>

#include "ChildProcess.h"

namespace kx72::test {

// The pdftotext program; "" when it is not installed.
inline QString PdfToTextProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}

// The page's text in reading order, or with its layout kept (a table's row on one line);
// "" with the reason in *problem (when given) when pdftotext cannot read it. The text goes
// through a file beside the PDF, so that no warning of the program's mixes into it.
inline QString PdfText(const QString& pdf, bool layout = false, std::string* problem = nullptr) {
    const QString program = PdfToTextProgram();
    if (program.isEmpty()) {
        if (problem)
            *problem = "no pdftotext: it comes with poppler-utils (scripts/setup.sh)";
        return {};
    }
    const QString out = pdf + QStringLiteral(".txt");
    std::vector<std::string> argv = {program.toStdString(), "-enc", "UTF-8"};
    if (layout)
        argv.push_back("-layout");
    argv.push_back(pdf.toStdString());
    argv.push_back(out.toStdString());
    const RunResult run = RunProgram(argv, 60000);
    QFile text(out);
    if (run.status != 0 || !text.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = "pdftotext " + pdf.toStdString() + ": " + run.output;
        return {};
    }
    const QString read = QString::fromUtf8(text.readAll());
    text.remove();
    return read;
}

}  // namespace kx72::test
