#pragma once
// A record's JSON file read back and put on its PDF page: for "保存 PDF…", for the PDF the
// window writes beside each record it files (Config/RecordPdf), and for kx72ctl report.

#include <QString>
#include <optional>

#include "Record.h"

namespace kx72 {

// The PDF beside a record's JSON file: a ".json" suffix (in any case) replaced by ".pdf",
// otherwise ".pdf" appended ("a/.json" and "a/record" give "a/.json.pdf" and "a/record.pdf").
QString RecordPdfPath(const QString& jsonPath);

// The record of a JSON file that WriteRecord filed (or one like it). No value, with the reason
// in the program's language in *error (when given), when the file cannot be read, is no JSON
// object, or holds none of a record's keys.
std::optional<commission::ModuleRecord> ReadRecordFile(const QString& jsonPath,
                                                       QString* error = nullptr);

struct RecordPdfWritten {
    enum class End {
        Written,
        NoRecord,    // the file is no record (ReadRecordFile said why)
        SameFile,    // the PDF would have replaced the record itself
        NotWritten,  // the PDF could not be written
    };
    End end = End::NotWritten;
    QString error;  // why not, in the program's language; "" when written
    bool ok() const { return end == End::Written; }
};

// The PDF of the record filed at jsonPath, written to pdfPath (WriteRecordPdf: a file there is
// replaced only once the new one is complete), its footer naming the JSON file. Never over the
// record's own file.
RecordPdfWritten WriteRecordFilePdf(const QString& jsonPath, const QString& pdfPath);

}  // namespace kx72
