#pragma once
// The PDF of a record the window filed: "保存 PDF…" on the tools' result pages, and the PDF
// written beside each record's JSON when the settings ask for it (Config/RecordPdf=true).

#include <QString>

namespace kx72 {

class Dialogs;

// With Config/RecordPdf=true, the PDF of the record just filed at jsonPath, beside it: its
// path, or else the reason it was not written. Both "" when the setting is off.
struct RecordPdfBeside {
    QString path, error;
};
RecordPdfBeside WritePdfBesideRecord(const QString& jsonPath);

// "保存 PDF…": asks where, starting at the JSON's path with .pdf, and writes the PDF of the
// record filed at jsonPath there; a failure is told in a message box with title. The PDF's
// path, or "" when the operator cancelled or it was not written.
QString SaveRecordPdfAs(Dialogs& dialogs, const QString& jsonPath, const QString& title);

}  // namespace kx72
