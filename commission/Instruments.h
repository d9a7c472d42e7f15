#pragma once
// The register of reference instruments: the thermometers and calibrators a trim or a check
// takes its reference from, each with its certificate, its expanded uncertainty (k = 2) and the
// date its calibration is valid until. Kept in references.ini in the data folder, one section
// per instrument named by its id.

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace kx72::commission {

struct Instrument {
    QString id;           // letters, digits, '-', '_' and '.'
    QString description;  // "Pt100 reference thermometer"
    QString certificate;  // the calibration certificate's number
    double uncertainty = 0;  // °C, expanded, k = 2
    QDate validUntil;        // the last day the calibration holds
    QString kind;            // free text: "dry block with reference probe"

    bool expired(const QDate& today) const { return !validUntil.isValid() || today > validUntil; }
    // "id", "description", "certificate", "uncertainty", "valid_until" (YYYY-MM-DD).
    QJsonObject json() const;
};

// The file: Config/ReferencesFile of the settings, else <data folder>/kx72/references.ini.
QString ReferencesFile();

struct InstrumentsReading {
    std::vector<Instrument> instruments;  // in the file's order
    // What could not be taken, each with its line (1-based; 0 when the file as a whole).
    struct Error {
        int line = 0;
        QString message;
    };
    std::vector<Error> errors;
};
// A missing file is an empty register, not an error.
InstrumentsReading ReadInstruments(const QString& path);
// Writes the register whole (sections in the given order); false with the reason otherwise.
bool WriteInstruments(const QString& path, const std::vector<Instrument>& instruments,
                      QString* error = nullptr);

// Whether id may name an instrument.
bool IsInstrumentId(const QString& id);

// The instrument a piece of work names: known and valid today, or why not ("" id: none named,
// which is no error unless Config/RequireInstrument=true).
struct InstrumentChoice {
    std::optional<Instrument> instrument;
    QString refusal;  // "" when the work may run; else the id, and the date it expired
};
InstrumentChoice ChooseInstrument(const QString& id, const QDate& today);

}  // namespace kx72::commission
