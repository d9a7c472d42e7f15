// A record's JSON file read back and put on its page: what is a record and what is not, where
// the PDF goes by default, and that the record itself is never written over.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include "PdfText.h"
#include "Record.h"
#include "RecordFile.h"

namespace kx72::test {
namespace {

using namespace kx72::commission;

TEST(RecordPdfPath, ReplacesAJsonSuffixElseAppends) {
    const std::pair<const char*, const char*> cases[] = {
        {"/r/20260305-140709-045-A-1.json", "/r/20260305-140709-045-A-1.pdf"},
        {"record.json", "record.pdf"},
        {"/r/OLD.JSON", "/r/OLD.pdf"},   // the suffix in any case
        {"/r/record", "/r/record.pdf"},  // no suffix
        {"/r/record.txt", "/r/record.txt.pdf"},
        {"/r/record.json.bak", "/r/record.json.bak.pdf"},
        {"/r.json/record", "/r.json/record.pdf"},  // a folder's suffix is not the file's
        {"/r/.json", "/r/.json.pdf"},              // a name that is only the suffix
        {"/r/a.jsonx", "/r/a.jsonx.pdf"},
    };
    for (const auto& [json, pdf] : cases) EXPECT_EQ(RecordPdfPath(json), QString(pdf)) << json;
}

class RecordFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A record filed as the tools file it; its JSON file's path.
    QString filed(const QString& tag = QStringLiteral("A-0017")) {
        ModuleRecord r;
        r.time = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 45), QTimeZone(8 * 3600));
        r.operatorName = QStringLiteral("王工");
        r.tag = tag;
        r.port = QStringLiteral("COM3");
        r.asFound[Item::Address] = Value::of(3);
        r.asLeft[Item::Address] = Value::of(20);
        r.settings = {{Item::Address,
                       Outcome::Verified,
                       Value::of(3),
                       Value::of(20),
                       Value::of(20),
                       Reason::None,
                       {}}};
        r.passed = true;
        r.baudNow = 9600;
        const RecordWritten w = WriteRecord(r, dir.filePath("records/records.csv"));
        EXPECT_TRUE(w.ok) << w.error.toStdString();
        return w.jsonPath;
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(RecordFile, AFiledRecordReadsBackAsItWasWritten) {
    const QString json = filed();
    QString error;
    const auto record = ReadRecordFile(json, &error);
    ASSERT_TRUE(record) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    QFile f(json);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject written = QJsonDocument::fromJson(f.readAll()).object();
    // WriteRecord's own additions: the CSV path and the chain's links.
    written.insert("csv", QJsonValue::Null);
    written.remove("sha256");
    written.remove("previous");
    EXPECT_EQ(RecordJson(*record), written);

    // A record of an older or newer version has some of the keys: it is still a record.
    const auto some = ReadRecordFile(file("some.json", R"({"tag": "B-1", "result": "fail"})"));
    ASSERT_TRUE(some);
    EXPECT_EQ(some->tag, "B-1");
    EXPECT_FALSE(some->passed);
}

// Whatever is no record is said to be none, with its path and why.
TEST_F(RecordFile, WhatIsNoRecordIsRefusedWithItsReason) {
    const QString fifo = dir.filePath("fifo.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.json"));
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath("missing.json"), "无法读取记录文件 %1: 文件不存在"},
        {dir.filePath("folder.json"), "无法读取记录文件 %1: 这是一个文件夹"},
        {fifo, "无法读取记录文件 %1: 不是普通文件"},  // at once, not held by its open
        {file("empty.json", ""), "%1 不是 JSON 文件: "},
        {file("profile.ini", "[profile]\naddress = 3\n"), "%1 不是 JSON 文件: "},
        {file("cut.json", R"({"time": "2026-03-05T14:07:09)"), "%1 不是 JSON 文件: "},
        {file("list.json", R"([{"time": "2026-03-05T14:07:09"}])"),
         "%1 不是调试记录: 不是一个 JSON 对象"},
        {file("other.json", R"({"name": "ch1", "value": 25.3})"),
         "%1 不是调试记录: 没有记录的键 (如 time、as_found、result)"},
        {file("nothing.json", "{}"), "%1 不是调试记录: 没有记录的键"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        EXPECT_FALSE(ReadRecordFile(c.path, &error));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.reason).arg(c.path)))
            << error.toStdString();
        EXPECT_FALSE(ReadRecordFile(c.path)) << "without a place for the reason";

        const QString pdf = dir.filePath("out.pdf");
        const RecordPdfWritten w = WriteRecordFilePdf(c.path, pdf);
        EXPECT_EQ(w.end, RecordPdfWritten::End::NoRecord);
        EXPECT_EQ(w.error, error);
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

TEST_F(RecordFile, ThePdfOfAFiledRecordNamesItsFile) {
    if (PdfToTextProgram().isEmpty())
        GTEST_SKIP() << "pdftotext is missing: it comes with poppler-utils (scripts/setup.sh)";
    const QString json = filed();
    const QString pdf = RecordPdfPath(json);
    const RecordPdfWritten w = WriteRecordFilePdf(json, pdf);
    ASSERT_TRUE(w.ok()) << w.error.toStdString();
    EXPECT_TRUE(w.error.isEmpty());
    const QString text = PdfText(pdf).simplified();
    for (const QString& expected : {QString("A-0017"), QString("王工"), QString("通过"),
                                    "记录文件: " + QFileInfo(json).fileName()})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();
}

// The record is the truth: a PDF asked for in its place, by its own path or through a link to
// it, is refused and the record stays as it is.
TEST_F(RecordFile, TheRecordItselfIsNeverWrittenOver) {
    const QString json = filed();
    QFile f(json);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    const QString link = dir.filePath("link.pdf");
    ASSERT_TRUE(QFile::link(json, link));
    for (const QString& target :
         {json, link, dir.filePath("records/../records/") + QFileInfo(json).fileName()}) {
        SCOPED_TRACE(target.toStdString());
        const RecordPdfWritten w = WriteRecordFilePdf(json, target);
        EXPECT_EQ(w.end, RecordPdfWritten::End::SameFile);
        EXPECT_EQ(w.error, "PDF 未保存: " + target + " 是记录文件本身");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
    }
}

TEST_F(RecordFile, APdfThatCannotBeWrittenSaysWhy) {
    const QString json = filed();
    const QString pdf = dir.filePath("missing-folder/record.pdf");
    const RecordPdfWritten w = WriteRecordFilePdf(json, pdf);
    EXPECT_EQ(w.end, RecordPdfWritten::End::NotWritten);
    EXPECT_TRUE(w.error.startsWith("PDF 未保存: 无法创建 " + pdf + ": ")) << w.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing-folder")));
}

}  // namespace
}  // namespace kx72::test
