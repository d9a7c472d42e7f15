/*
 * Writes the PDF of a filed record through WriteRecordFilePdf(), either beside its JSON when the
 * setting asks for it or at a path the operator picks. A failure comes back as text in the first
 * case and goes to a message box in the second.
 */
#include "RecordPdf.h"

#include <QCoreApplication>

#include "Dialogs.h"
#include "RecordFile.h"
#include "Settings.h"

namespace kx72 {

namespace {

// Only "true" turns it on: anything else in the file leaves the records as they were.
bool PdfBesideEachRecord() {
    return OpenSettingsStore()->value(QStringLiteral("Config/RecordPdf")).toString().trimmed() ==
           QLatin1String("true");
}

}  // namespace

RecordPdfBeside WritePdfBesideRecord(const QString& jsonPath) {
    // Both fields stay empty here, so that a record that was not filed, or a setting that is off,
    // does not look like a PDF that failed.
    if (jsonPath.isEmpty() || !PdfBesideEachRecord())
        return {};
    const QString pdf = RecordPdfPath(jsonPath);
    const RecordPdfWritten written = WriteRecordFilePdf(jsonPath, pdf);
    return written.ok() ? RecordPdfBeside{pdf, {}} : RecordPdfBeside{{}, written.error};
}

QString SaveRecordPdfAs(Dialogs& dialogs, const QString& jsonPath, const QString& title) {
    const QString path = dialogs.SaveFileName(
        QCoreApplication::translate("RecordPdf", "保存 PDF"), RecordPdfPath(jsonPath),
        QCoreApplication::translate("RecordPdf", "PDF 文件 (*.pdf);;所有文件 (*)"));
    if (path.isEmpty())
        return {};
    const RecordPdfWritten written = WriteRecordFilePdf(jsonPath, path);
    if (!written.ok()) {
        dialogs.MsgBox(written.error, title, Dialogs::Icon::Information);
        return {};
    }
    return path;
}

}  // namespace kx72
