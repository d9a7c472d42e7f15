/*
 * Turns a record's JSON file into a ModuleRecord and from there into a PDF. Reading goes through
 * stages, each with its own message: the file's kind and size, the JSON syntax, then whether the
 * object looks like a record. Writing first rules out that the output is the input, then reads,
 * then draws, and the result names the stage that stopped it.
 */
#include "RecordFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "RecordReport.h"

namespace kx72 {
namespace {

using namespace commission;

// A record is a few kilobytes; a file far larger is no record and is not read into memory.
constexpr qint64 kMaxRecordBytes = 16 * 1024 * 1024;

// The context must match the one in the QT_TRANSLATE_NOOP marks, or the lookup finds nothing and
// the source text is shown.
QString Tr(const char* text) {
    return QCoreApplication::translate("RecordReport", text);
}

// Has it any key that a record's JSON has? The keys are those RecordJson writes, so that a key
// a record gains is known here too.
bool HasRecordKey(const QJsonObject& json) {
    // A default record supplies the list of keys; one that RecordJson leaves out for such a record
    // does not count.
    const QJsonObject keys = RecordJson(ModuleRecord());
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (json.contains(it.key()))
            return true;
    return false;
}

}  // namespace

QString RecordPdfPath(const QString& jsonPath) {
    static const QLatin1String suffix(".json");
    const QString name = QFileInfo(jsonPath).fileName();
    // The strict comparison keeps a bare ".json" from becoming ".pdf": its 5 characters are not
    // more than the suffix's 5. "a/x.JSON" gives "a/x.pdf".
    if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive))
        return jsonPath.left(jsonPath.size() - suffix.size()) + QStringLiteral(".pdf");
    return jsonPath + QStringLiteral(".pdf");
}

std::optional<ModuleRecord> ReadRecordFile(const QString& jsonPath, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const auto unreadable = [&](const QString& why) {
        return fail(
            Tr(QT_TRANSLATE_NOOP("RecordReport", "无法读取记录文件 %1: %2")).arg(jsonPath, why));
    };
    // Looked at before it is opened: a FIFO would hold the open until a writer came.
    const QFileInfo info(jsonPath);
    if (!info.exists())
        return unreadable(Tr(QT_TRANSLATE_NOOP("RecordReport", "文件不存在")));
    if (info.isDir())
        return unreadable(Tr(QT_TRANSLATE_NOOP("RecordReport", "这是一个文件夹")));
    if (!info.isFile())
        return unreadable(Tr(QT_TRANSLATE_NOOP("RecordReport", "不是普通文件")));
    QFile file(jsonPath);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    // One byte past the limit is enough to tell: 16777216 bytes pass, 16777217 are refused, and no
    // more is read however large the file is.
    const QByteArray bytes = file.read(kMaxRecordBytes + 1);
    // Checked before parsing, so that a read cut off by an error is not reported as bad JSON.
    if (file.error() != QFileDevice::NoError)
        return unreadable(file.errorString());
    if (bytes.size() > kMaxRecordBytes)
        return unreadable(
            Tr(QT_TRANSLATE_NOOP("RecordReport", "文件过大 (超过 %1 字节)")).arg(kMaxRecordBytes));

    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(Tr(QT_TRANSLATE_NOOP("RecordReport", "%1 不是 JSON 文件: %2 (第 %3 字节)"))
                        .arg(jsonPath, parse.errorString())
                        .arg(parse.offset + 1));
    const auto noRecord = [&](const QString& why) {
        return fail(
            Tr(QT_TRANSLATE_NOOP("RecordReport", "%1 不是调试记录: %2")).arg(jsonPath, why));
    };
    if (!doc.isObject())
        return noRecord(Tr(QT_TRANSLATE_NOOP("RecordReport", "不是一个 JSON 对象")));
    if (!HasRecordKey(doc.object()))
        return noRecord(
            Tr(QT_TRANSLATE_NOOP("RecordReport", "没有记录的键 (如 time、as_found、result)")));
    return RecordFromJson(doc.object());
}

RecordPdfWritten WriteRecordFilePdf(const QString& jsonPath, const QString& pdfPath) {
    RecordPdfWritten out;
    // The canonical path resolves links and "..", so another spelling of the record's path is
    // recognised too. It is empty for a file that does not exist; without the isEmpty test, two
    // missing files would count as the same one.
    const QString pdfAt = QFileInfo(pdfPath).canonicalFilePath();
    if (!pdfAt.isEmpty() && pdfAt == QFileInfo(jsonPath).canonicalFilePath()) {
        out.end = RecordPdfWritten::End::SameFile;
        out.error =
            Tr(QT_TRANSLATE_NOOP("RecordReport", "PDF 未保存: %1"))
                .arg(Tr(QT_TRANSLATE_NOOP("RecordReport", "%1 是记录文件本身")).arg(pdfPath));
        return out;
    }
    const auto record = ReadRecordFile(jsonPath, &out.error);
    if (!record) {
        out.end = RecordPdfWritten::End::NoRecord;
        return out;
    }
    if (!WriteRecordPdf(*record, pdfPath, &out.error, QFileInfo(jsonPath).fileName())) {
        out.end = RecordPdfWritten::End::NotWritten;
        return out;
    }
    out.end = RecordPdfWritten::End::Written;
    // Keeps the rule that error is empty on success, whatever the calls before left in it.
    out.error.clear();
    return out;
}

}  // namespace kx72
