#pragma once
// The CSV the tool writes and reads back (RFC 4180: fields with a comma, a quote or a line end
// are quoted, quotes doubled, records end in CRLF), and its one rule for text cells.
//
// A spreadsheet takes a cell that begins with = + - @, a tab or a carriage return for a formula
// and runs it when the file is opened. Every text cell (a tag, an operator, a port ...) is
// therefore written through CsvTextCell, which puts a ' before such a text, and before a text
// that itself begins with ' so that the reader can tell the two apart. Numbers are written as
// they are: -1.5 stays -1.5.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kx72::commission {

// The cell for a text as typed: "'=1+2" for "=1+2", "''x" for "'x", "A-07" as it is.
QString CsvTextCell(const QString& text);
// The text a cell stands for: one leading ' taken off when one of = + - @ tab CR or ' follows
// it, which only CsvTextCell puts there; any other cell as it is.
QString TextFromCsvCell(const QString& cell);

// A field as it goes on the line: quoted when it holds a comma, a quote or a line end.
QString CsvField(const QString& field);
// The fields quoted, joined by commas, in UTF-8, with the CRLF that ends a record.
QByteArray CsvLine(const QStringList& fields);
// One record of text from pos on, its fields unquoted; pos ends after its line end.
QStringList ParseCsvRecord(const QString& text, int& pos);

}  // namespace kx72::commission
