/*
 * Keeps a register of instruments in a text file of sections and key = value lines, and decides
 * whether a named one may be used. ReadInstruments carries on past what it cannot take and
 * collects errors with line numbers, so one bad line does not cost the rest of the register.
 * WriteInstruments replaces the file as a whole. ChooseInstrument reads the file afresh on each
 * call, so an edit counts from the next lookup; it gives an instrument, a refusal, or neither when
 * no id is named and none is required.
 */
#include "Instruments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "FrameCodec.h"
#include "Record.h"
#include "Settings.h"

namespace kx72::commission {

namespace {

// Serves only the message about an unknown key. The keys actually taken are those of the if chain
// in ReadInstruments, so a new key has to be added in both places, and in WriteInstruments to
// survive a save.
const QStringList& Keys() {
    static const QStringList keys = {QStringLiteral("description"), QStringLiteral("certificate"),
                                     QStringLiteral("uncertainty"), QStringLiteral("valid_until"),
                                     QStringLiteral("kind")};
    return keys;
}

// A value as the file holds it: a line of its own, so no line break, and no leading or
// trailing blank that would not survive a read.
QString OneLine(const QString& text) {
    QString out = text;
    // Each break character becomes a blank of its own, so a CRLF inside a text leaves two blanks.
    // Without this the rest of the text would be read back as a separate line, perhaps as a key or
    // a section.
    out.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out.trimmed();
}

}  // namespace

QJsonObject Instrument::json() const {
    QJsonObject out;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("description"), description);
    out.insert(QStringLiteral("certificate"), certificate);
    out.insert(QStringLiteral("uncertainty"), uncertainty);
    // Without a valid date the key is still written, with JSON null as its value, so a consumer
    // finds the same keys for each instrument.
    out.insert(QStringLiteral("valid_until"),
               validUntil.isValid() ? QJsonValue(validUntil.toString(Qt::ISODate)) : QJsonValue());
    return out;
}

QString ReferencesFile() {
    const QString configured =
        OpenSettingsStore()->value(QStringLiteral("Config/ReferencesFile")).toString().trimmed();
    // A setting that is empty or only blanks counts as not configured. A path that is still
    // relative after ExpandHome is resolved against the process's working directory.
    const QString path =
        configured.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/kx72/references.ini")
            : ExpandHome(configured);
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool IsInstrumentId(const QString& id) {
    // The + asks for at least one character, so an empty id is invalid too. Brackets and blanks
    // are ruled out, which lets the id stand in a section header as it is.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return valid.match(id).hasMatch();
}

InstrumentsReading ReadInstruments(const QString& path) {
    InstrumentsReading out;
    QFile file(path);
    if (!file.exists())
        return out;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        out.errors.push_back(
            {0, QCoreApplication::translate("Instruments", "无法读取参考仪器文件 %1: %2")
                    .arg(path, QFileInfo(path).isFile()
                                   ? file.errorString()
                                   : QCoreApplication::translate("Instruments", "不是普通文件"))});
        return out;
    }
    // Splitting at the line feed leaves a carriage return at the end of lines from a CRLF file;
    // trimmed() below takes it off. Blank and comment lines are counted as well, so lineNo matches
    // what an editor shows.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Points into out.instruments, which may move its elements when it grows. That is sound
    // because the vector grows only at a section header, where the pointer is cleared first and
    // set again after the push.
    Instrument* current = nullptr;
    bool skipping = false;  // in a section that was refused: its keys go with it
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        QString line = lines[n].trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A section counts as refused until its header has passed every check. Each continue
            // below therefore leaves skipping set, and the keys that follow neither land in the
            // previous instrument nor raise an error each.
            current = nullptr;
            skipping = true;
            if (!line.endsWith(QLatin1Char(']'))) {
                out.errors.push_back({lineNo, QCoreApplication::translate(
                                                  "Instruments", "第 %1 行: 节名应写作 [编号]")
                                                  .arg(lineNo)});
                continue;
            }
            // Blanks inside the brackets are allowed: "[ TH-01 ]" has 9 characters, the middle 7
            // are taken and trimmed to TH-01. "[]" gives an empty id, which is refused next.
            const QString id = line.mid(1, line.size() - 2).trimmed();
            if (!IsInstrumentId(id)) {
                out.errors.push_back(
                    {lineNo, QCoreApplication::translate(
                                 "Instruments",
                                 "第 %1 行: 参考仪器编号 %2 无效 (只可用字母、数字、-、_ 和 .)")
                                 .arg(lineNo)
                                 .arg(id)});
                continue;
            }
            // Ids are compared with case, so th-1 and TH-1 are two instruments. Of two sections
            // with the same id the first one stands and the second is dropped whole.
            const bool twice = std::any_of(out.instruments.begin(), out.instruments.end(),
                                           [&](const Instrument& i) { return i.id == id; });
            if (twice) {
                out.errors.push_back(
                    {lineNo, QCoreApplication::translate("Instruments",
                                                         "第 %1 行: 参考仪器 %2 已在前面出现")
                                 .arg(lineNo)
                                 .arg(id)});
                continue;
            }
            out.instruments.push_back(Instrument{});
            current = &out.instruments.back();
            current->id = id;
            skipping = false;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // Checked before skipping, so a line without = is reported even inside a refused section.
        if (eq < 0) {
            out.errors.push_back(
                {lineNo, QCoreApplication::translate("Instruments", "第 %1 行: 应写作 键 = 值")
                             .arg(lineNo)});
            continue;
        }
        if (skipping)
            continue;
        if (!current) {
            out.errors.push_back({lineNo, QCoreApplication::translate(
                                              "Instruments", "第 %1 行: 键不在任何参考仪器的节内")
                                              .arg(lineNo)});
            continue;
        }
        // Only the first = divides the line, so a value may itself contain one. A key given twice
        // in a section keeps its last accepted value.
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("description")) {
            current->description = value;
        } else if (key == QLatin1String("certificate")) {
            current->certificate = value;
        } else if (key == QLatin1String("kind")) {
            current->kind = value;
        } else if (key == QLatin1String("uncertainty")) {
            const auto u = ParseDecimal(value.toStdString());
            // Written as !(*u >= 0) rather than *u < 0 because every comparison with NaN is false,
            // so this form refuses NaN as well. 0 and 1000 themselves are accepted.
            if (!u || !(*u >= 0) || *u > 1000) {
                out.errors.push_back(
                    {lineNo, QCoreApplication::translate(
                                 "Instruments", "第 %1 行: uncertainty 应为 ℃ 的非负数: %2")
                                 .arg(lineNo)
                                 .arg(value)});
                continue;
            }
            current->uncertainty = *u;
        } else if (key == QLatin1String("valid_until")) {
            const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid()) {
                // The instrument stays in the register without a date from this line. If no other
                // line gives it one, expired() is true for it on any day and ChooseInstrument
                // refuses it.
                out.errors.push_back(
                    {lineNo, QCoreApplication::translate(
                                 "Instruments", "第 %1 行: valid_until 应写作 YYYY-MM-DD: %2")
                                 .arg(lineNo)
                                 .arg(value)});
                continue;
            }
            current->validUntil = date;
        } else {
            out.errors.push_back({lineNo, QCoreApplication::translate(
                                              "Instruments", "第 %1 行: 未知的键 %2 (可用: %3)")
                                              .arg(lineNo)
                                              .arg(key, Keys().join(QStringLiteral(", ")))});
        }
    }
    return out;
}

bool WriteInstruments(const QString& path, const std::vector<Instrument>& instruments,
                      QString* error) {
    QStringList lines = {
        QStringLiteral("; The reference instruments of kx72: one section per "
                       "instrument, named by its id.")};
    // All the text is built before the file is touched, so an invalid id returns with the old file
    // as it was. Ids must differ from one another, since the reader takes only the first section
    // of each.
    for (const Instrument& i : instruments) {
        if (!IsInstrumentId(i.id)) {
            if (error)
                *error = QCoreApplication::translate(
                             "Instruments", "参考仪器编号 %1 无效 (只可用字母、数字、-、_ 和 .)")
                             .arg(i.id);
            return false;
        }
        lines << QString() << QStringLiteral("[%1]").arg(i.id)
              << QStringLiteral("description = %1").arg(OneLine(i.description))
              << QStringLiteral("certificate = %1").arg(OneLine(i.certificate))
              << QStringLiteral("uncertainty = %1").arg(i.uncertainty)
              << QStringLiteral("valid_until = %1")
                     .arg(i.validUntil.isValid() ? i.validUntil.toString(Qt::ISODate) : QString())
              << QStringLiteral("kind = %1").arg(OneLine(i.kind));
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place only at commit(), so a failed
    // open, write or commit leaves the previous register intact. A folder that mkpath could not
    // create shows up as a failed open.
    QSaveFile file(path);
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QCoreApplication::translate("Instruments", "无法保存参考仪器文件 %1: %2")
                         .arg(path, file.errorString());
        return false;
    }
    return true;
}

InstrumentChoice ChooseInstrument(const QString& id, const QDate& today) {
    InstrumentChoice choice;
    // Only the exact text true switches the requirement on; an absent setting, 1 or True leaves it
    // off.
    const bool required =
        OpenSettingsStore()->value(QStringLiteral("Config/RequireInstrument")).toString() ==
        QLatin1String("true");
    if (id.isEmpty()) {
        if (required)
            choice.refusal = QCoreApplication::translate(
                "Instruments",
                "须指定有效的参考仪器 (设置 Config/RequireInstrument=true): 未指定参考仪器");
        return choice;
    }
    const InstrumentsReading reading = ReadInstruments(ReferencesFile());
    const auto found = std::find_if(reading.instruments.begin(), reading.instruments.end(),
                                    [&](const Instrument& i) { return i.id == id; });
    // The reading's errors are not passed on: an id whose section was refused, or a file that
    // could not be opened, also ends here as an unknown instrument.
    if (found == reading.instruments.end()) {
        choice.refusal =
            QCoreApplication::translate("Instruments", "未知的参考仪器 %1 (参考仪器文件 %2)")
                .arg(id, ReferencesFile());
        return choice;
    }
    // The last valid day itself still passes, because expired() asks for today to be later than
    // validUntil.
    if (found->expired(today)) {
        choice.refusal =
            found->validUntil.isValid()
                ? QCoreApplication::translate("Instruments", "参考仪器 %1 已过期: 有效期至 %2")
                      .arg(id, found->validUntil.toString(Qt::ISODate))
                : QCoreApplication::translate("Instruments", "参考仪器 %1 没有有效期 (valid_until)")
                      .arg(id);
        return choice;
    }
    choice.instrument = *found;
    return choice;
}

}  // namespace kx72::commission
