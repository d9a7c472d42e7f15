/*
 * Turns rows of text fields into CSV records and back, with no state of its own. On the way out a
 * caller passes each text through CsvTextCell before CsvLine, which quotes but adds no mark. On
 * the way back ParseCsvRecord undoes the quoting and TextFromCsvCell then takes off the mark.
 * Successive records are read by calling ParseCsvRecord with the same pos until it reaches the end
 * of the text.
 */
#include "Csv.h"

namespace kx72::commission {
namespace {

// What a spreadsheet reads as the start of a formula, and the quote that marks a cell.
bool OpensFormula(QChar c) {
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('@') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

bool NeedsMark(QChar c) {
    return OpensFormula(c) || c == QLatin1Char('\'');
}

// RFC 4180 ends its records with CRLF; the spreadsheets a record is opened in read it, and so
// does every CSV reader.
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

}  // namespace

QString CsvTextCell(const QString& text) {
    if (text.isEmpty() || !NeedsMark(text.front()))
        return text;
    return QLatin1Char('\'') + text;
}

QString TextFromCsvCell(const QString& cell) {
    // The size check keeps cell[1] in range for a lone quote mark. A cell 'abc stays whole, since
    // CsvTextCell would have written that text as ''abc.
    if (cell.size() >= 2 && cell.front() == QLatin1Char('\'') && NeedsMark(cell[1]))
        return cell.mid(1);
    return cell;
}

QString CsvField(const QString& field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray CsvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) quoted << CsvField(field);
    return quoted.join(QLatin1Char(',')).toUtf8() + kLineEnd;
}

QStringList ParseCsvRecord(const QString& text, int& pos) {
    QStringList fields;
    QString field;
    bool quoted = false;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Looking one character ahead tells a doubled quote, which stands for one, from
                // the closing quote: "a""b,c" is the single field a"b,c.
                if (pos < text.size() && text[pos] == QLatin1Char('"')) {
                    field += c;
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && pos < text.size() && text[pos] == QLatin1Char('\n'))
                ++pos;
            break;
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here; an empty line gives one empty field,
    // not none.
    fields << field;
    return fields;
}

}  // namespace kx72::commission
