#pragma once
// A module's record as a one-page PDF, for the customer's file or the line's binder: the
// module, who did the work and when, pass or fail, the reference instrument and how the points
// were judged, every item as found and as left, the settings, the trims or a check's points,
// the lines for the signatures of the one who calibrated and the one who reviews, and the JSON
// file that holds everything.

#include <QString>

namespace kx72 {

namespace commission {
struct ModuleRecord;
}

// Writes the record to path as one A4 page. Its text is embedded in the Song face of the
// window (so that it can be searched and copied); what does not fit is shrunk, then elided,
// never put on a second page. jsonFileName is the record's JSON file as WriteRecord named it;
// when empty, RecordJsonFileName(record). A file already at path is replaced only once the
// new one is complete. False, with the reason in the program's language in *error (when
// given), when the file cannot be written.
bool WriteRecordPdf(const commission::ModuleRecord& record, const QString& path,
                    QString* error = nullptr, const QString& jsonFileName = {});

}  // namespace kx72
