// A module's record as a PDF page, read back the way a person or a search tool reads it:
// pdftotext for the words (so the Chinese must be real embedded text), pdfinfo for the page
// count, pdffonts for the embedding and pdftoppm for the colours of the verdict.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <map>

#include "ChildProcess.h"
#include "EnglishScope.h"
#include "Record.h"
#include "RecordReport.h"

namespace kx72::test {
namespace {

using namespace kx72::commission;

constexpr int kToolLimitMs = 60000;

const QDateTime kTime(QDate(2026, 3, 5), QTime(14, 7, 9, 45), QTimeZone(8 * 3600));

// A profile applied to a module that fails: the address and type1 taken, the rate refused
// with an exception; channel 2's sensor is broken before and after.
ModuleRecord FailedRecord() {
    ModuleRecord r;
    r.time = kTime;
    r.operatorName = QStringLiteral("王工");
    r.tag = QStringLiteral("L3-07");
    r.port = QStringLiteral("COM3");
    r.device = QStringLiteral("/dev/ttyUSB0");
    r.profile =
        ReadProfile("[profile]\naddress = 7\ntype1 = PT1000\noffset1 = -0.3\nbaud = 19200\n",
                    "/srv/line3.ini")
            .profile;
    r.asFound[Item::Ch1] = Value::of(253);
    r.asFound[Item::Ch2] = Value::fault();
    r.asFound[Item::Ntc] = Value::of(301);
    r.asFound[Item::Offset1] = Value::of(0);
    r.asFound[Item::Offset2] = Value::of(5);
    r.asFound[Item::Type1] = Value::of(0);
    r.asFound[Item::Type2] = Value::of(1);
    r.asFound[Item::Address] = Value::of(1);
    r.asFound[Item::Baud] = Value::of(9600);
    r.asLeft = r.asFound;
    r.asLeft[Item::Ch1] = Value::of(251);
    r.asLeft[Item::Offset1] = Value::of(-3);
    r.asLeft[Item::Type1] = Value::of(1);
    r.asLeft[Item::Address] = Value::of(7);
    r.asLeft[Item::Ntc] = Value::none();
    r.settings = {
        {Item::Type1,
         Outcome::Verified,
         Value::of(0),
         Value::of(1),
         Value::of(1),
         Reason::None,
         {}},
        {Item::Offset1,
         Outcome::Written,
         Value::of(0),
         Value::of(-3),
         Value::of(-3),
         Reason::None,
         {}},
        {Item::Address,
         Outcome::Verified,
         Value::of(1),
         Value::of(7),
         Value::of(7),
         Reason::None,
         {}},
        {Item::Baud, Outcome::Failed, Value::of(9600), Value::of(19200), Value::of(9600),
         Reason::Exception, QStringLiteral("异常码 03 (非法数据值)")},
    };
    r.passed = false;
    r.baudNow = 9600;
    return r;
}

// A trim as TrimResult::json() writes it.
QJsonObject TrimJson(const char* channel, double reference, double reading, double offsetOld,
                     double offsetNew, double errorBefore, QJsonValue errorAfter,
                     const char* result, bool written) {
    return QJsonObject{{"channel", channel},           {"reference", reference},
                       {"reading", reading},           {"offset_old", offsetOld},
                       {"offset_new", offsetNew},      {"error_before", errorBefore},
                       {"error_after", errorAfter},    {"result", result},
                       {"written", written},           {"settle_before", QJsonObject()},
                       {"settle_after", QJsonObject()}};
}

// A module that passes: no fault, every setting taken, one trim that passed.
ModuleRecord PassedRecord() {
    ModuleRecord r = FailedRecord();
    r.tag = QStringLiteral("A-0018");
    r.asFound[Item::Ch2] = Value::of(248);
    r.asLeft[Item::Ch2] = Value::of(248);
    r.asLeft[Item::Ntc] = Value::of(305);
    r.settings.pop_back();
    r.trims = {TrimJson("ch1", 25, 24.6, 0.2, 0.6, -0.4, 0.0, "pass", true)};
    r.passed = true;
    return r;
}

class RecordReport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* tool : {"pdftotext", "pdfinfo", "pdffonts", "pdftoppm"}) {
            const QString found = QStandardPaths::findExecutable(tool);
            if (found.isEmpty())
                GTEST_SKIP() << tool
                             << " is missing: it comes with poppler-utils, which "
                                "scripts/setup.sh installs";
            tools[tool] = found.toStdString();
        }
    }

    // The record written to a PDF in the test's folder; its path.
    QString write(const ModuleRecord& record, const QString& name = "record.pdf",
                  const QString& jsonName = {}) {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(WriteRecordPdf(record, path, &error, jsonName)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return path;
    }

    // Runs one of the tools, named as on the command line.
    std::string Run(std::vector<std::string> argv) {
        argv[0] = tools[argv[0]];
        const RunResult run = RunProgram(argv, kToolLimitMs);
        EXPECT_EQ(run.status, 0) << argv[0] << ": " << run.output;
        return run.output;
    }

    // What pdftotext reads, in reading order or with the page's layout kept (a table's row
    // on one line).
    QString text(const QString& pdf, bool layout = false) {
        const QString out = dir.filePath(QFileInfo(pdf).completeBaseName() + ".txt");
        std::vector<std::string> argv = {"pdftotext", "-enc", "UTF-8"};
        if (layout)
            argv.push_back("-layout");
        argv.push_back(pdf.toStdString());
        argv.push_back(out.toStdString());
        Run(argv);
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The line of the laid-out text that starts with a label (after blanks).
    QString line(const QString& laidOut, const QString& label) {
        for (const QString& l : laidOut.split('\n'))
            if (l.trimmed().startsWith(label))
                return l;
        return {};
    }

    // The items table's row of a label: its label, its name, as found, then as left.
    QString itemRow(const QString& laidOut, const char* label) {
        for (const QString& l : laidOut.split('\n'))
            if (l.trimmed().startsWith(QString::fromUtf8(label)) &&
                QRegularExpression(R"(\s(ch1|ch2|ntc|offset\d|type\d|address|baud)\s)")
                    .match(l)
                    .hasMatch())
                return l;  // the items table comes first; the settings name their items too
        return {};
    }

    // Each row of the items table shows its values as found and as left, in this order.
    struct ItemCells {
        const char* label;
        const char* found;
        const char* left;
    };
    void expectItemRows(const QString& laidOut, const std::vector<ItemCells>& cases) {
        for (const ItemCells& c : cases) {
            SCOPED_TRACE(c.label);
            const QString row = itemRow(laidOut, c.label);
            ASSERT_FALSE(row.isEmpty()) << laidOut.toStdString();
            const QRegularExpression order(
                QStringLiteral(R"(\s%1\s{2,}%2(\s|$))")
                    .arg(QRegularExpression::escape(QString::fromUtf8(c.found)),
                         QRegularExpression::escape(QString::fromUtf8(c.left))));
            EXPECT_TRUE(order.match(row).hasMatch()) << row.toStdString();
        }
    }

    int pages(const QString& pdf) {
        const QString info = QString::fromStdString(Run({"pdfinfo", pdf.toStdString()}));
        const auto m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // Every word with its box in points, from the top left corner of the page.
    struct Word {
        QString text;
        QRectF box;
    };
    std::vector<Word> words(const QString& pdf) {
        const QString out = dir.filePath(QFileInfo(pdf).completeBaseName() + ".html");
        Run({"pdftotext", "-enc", "UTF-8", "-bbox", pdf.toStdString(), out.toStdString()});
        QFile f(out);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        std::vector<Word> all;
        const QRegularExpression word(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            all.push_back({m.captured(5),
                           QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
        return all;
    }

    // The page drawn at a low resolution.
    QImage picture(const QString& pdf) {
        const QString stem = dir.filePath(QFileInfo(pdf).completeBaseName());
        Run({"pdftoppm", "-png", "-r", "40", "-singlefile", pdf.toStdString(), stem.toStdString()});
        return QImage(stem + ".png");
    }

    QTemporaryDir dir;
    std::map<std::string, std::string> tools;  // name -> path
};

// The pixels that are clearly the verdict's green or red (not the grey of text and rules).
struct Colours {
    int green = 0, red = 0;
};
Colours CountColours(const QImage& image) {
    Colours c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.green() > p.red() + 50 && p.green() > p.blue() + 30)
                ++c.green;
            if (p.red() > p.green() + 80 && p.red() > p.blue() + 80)
                ++c.red;
        }
    return c;
}

TEST_F(RecordReport, ShowsTheModuleWhoAndWhenAndTheRecordFile) {
    const QString pdf = write(FailedRecord(), "record.pdf", "20260305-140709-045-L3-07-2.json");
    EXPECT_EQ(pages(pdf), 1);
    const QString t = text(pdf);
    for (const char* expected : {"KX72-P 模块调试记录", "王工", "L3-07", "COM3 (/dev/ttyUSB0)",
                                 "2026-03-05 14:07:09 (UTC+08:00)", "/srv/line3.ini", "9600 bit/s",
                                 "记录文件: 20260305-140709-045-L3-07-2.json"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected << "\n" << t.toStdString();
    // The station address in the module's facts is the one it was left with.
    EXPECT_TRUE(line(text(pdf, true), "站地址").contains(QRegularExpression(R"(站地址\s+7\b)")))
        << text(pdf, true).toStdString();

    // Without the name WriteRecord gave it, the file's name as it is made.
    EXPECT_TRUE(text(write(FailedRecord(), "plain.pdf"))
                    .contains("记录文件: " + RecordJsonFileName(FailedRecord())));
}

TEST_F(RecordReport, EveryItemAsFoundAndAsLeftInItsOwnRow) {
    ModuleRecord r = FailedRecord();
    // A record made from raw readings may hold the module's fault code as a number.
    r.asLeft[Item::Ch1] = Value::of(-2048);
    r.asFound[Item::Ntc] = Value::of(300);  // a whole degree keeps its tenth
    const QString laidOut = text(write(r), true);

    expectItemRows(laidOut, {
                                {"通道1温度", "25.3 °C", "故障"},
                                {"通道2温度", "故障", "故障"},
                                {"模块温度", "30.0 °C", "—"},
                                {"通道1偏移", "0.0 °C", "-0.3 °C"},
                                {"通道2偏移", "0.5 °C", "0.5 °C"},
                                {"通道1传感器", "PT100", "PT1000"},
                                {"通道2传感器", "PT1000", "PT1000"},
                                {"站地址", "1", "7"},
                                {"波特率", "9600 bit/s", "9600 bit/s"},
                            });
    EXPECT_FALSE(laidOut.contains("204.8")) << laidOut.toStdString();
    EXPECT_FALSE(laidOut.contains("-2048"));
}

// A code that is no value reads 无效, never its number; a value not read says why. A type put
// right from an invalid code counts as changed.
TEST_F(RecordReport, ValuesNotReadSayWhy) {
    ModuleRecord r = FailedRecord();
    r.asFound[Item::Type1] = Value::invalid(253);
    r.asFound[Item::Baud] = Value::invalid(40);
    r.asLeft[Item::Baud] = Value::invalid(40);
    r.asFound[Item::Ch1] = Value::exception();
    r.asLeft[Item::Ntc] = Value::noAnswer();
    r.settings.front().found = Value::invalid(253);
    const QString laidOut = text(write(r), true);
    expectItemRows(laidOut, {
                                {"通道1温度", "异常应答", "25.1 °C"},
                                {"模块温度", "30.1 °C", "无应答"},
                                {"通道1传感器", "无效", "PT1000"},
                                {"波特率", "无效", "无效"},
                            });
    EXPECT_TRUE(itemRow(laidOut, "通道1传感器").contains("已更改"));
    EXPECT_FALSE(itemRow(laidOut, "波特率").contains("已更改"));
    EXPECT_FALSE(laidOut.contains("253")) << laidOut.toStdString();
    // The setting's own row shows what it found the same way.
    EXPECT_TRUE(line(laidOut, "通道1传感器 type1").contains(QRegularExpression(R"(无效\s+PT1000)")))
        << laidOut.toStdString();
}

TEST_F(RecordReport, EachSettingWithItsResultValuesAndReason) {
    const QString pdf = write(FailedRecord());
    const QString laidOut = text(pdf, true);
    struct Case {
        const char* name;
        QStringList cells;  // result, as found, wanted, as left, in the order of the columns
    };
    const Case cases[] = {
        {"type1", {"已写入并核实", "PT100", "PT1000", "PT1000", "—"}},
        {"offset1", {"已写入", "0.0 °C", "-0.3 °C", "-0.3 °C", "—"}},
        {"address", {"已写入并核实", "1", "7", "7", "—"}},
        {"baud", {"失败", "9600 bit/s", "19200 bit/s", "9600 bit/s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString row;
        for (const QString& l : laidOut.split('\n'))
            if (l.contains(QStringLiteral(" %1 ").arg(c.name)) && l.contains(c.cells.front()))
                row = l;
        ASSERT_FALSE(row.isEmpty()) << laidOut.toStdString();
        QStringList escaped;
        for (const QString& cell : c.cells) escaped << QRegularExpression::escape(cell);
        EXPECT_TRUE(QRegularExpression(escaped.join(R"(\s{2,})")).match(row).hasMatch())
            << row.toStdString();
    }
    // The reason of the failed one, in words, its code and the detail (on two lines).
    QString t = text(pdf);
    t.remove(QRegularExpression(R"(\s)"));
    EXPECT_TRUE(t.contains("异常应答(exception):异常码03(非法数据值)")) << t.toStdString();
}

TEST_F(RecordReport, TheTrimsWithTheirFigures) {
    ModuleRecord r = PassedRecord();
    r.trims.append(TrimJson("ch2", -20.5, -20.13, 0, -0.4, 0.37, 0.25, "fail", true));
    const QString laidOut = text(write(r), true);
    struct Case {
        const char* channel;
        QStringList cells;  // reference, reading, offsets, errors, result
    };
    const Case cases[] = {
        {"ch1", {"25.0 °C", "24.6 °C", "0.2 °C", "0.6 °C", "-0.4 °C", "0.0 °C", "通过"}},
        {"ch2",
         {"-20.5 °C", "-20.13 °C", "0.0 °C", "-0.4 °C", "0.37 °C", "0.25 °C",
          "未通过, 新偏移已写入"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        const QString row = line(laidOut, c.channel);
        ASSERT_FALSE(row.isEmpty()) << laidOut.toStdString();
        QStringList escaped;
        for (const QString& cell : c.cells) escaped << QRegularExpression::escape(cell);
        EXPECT_TRUE(QRegularExpression(escaped.join(R"(\s{2,})")).match(row).hasMatch())
            << row.toStdString();
    }

    // A record without trims says so instead of an empty table.
    r.trims = QJsonArray();
    EXPECT_TRUE(text(write(r, "none.pdf")).contains("未做偏移校准"));
}

TEST_F(RecordReport, TheVerdictInWordsAndInGreenOrRed) {
    struct Case {
        const char* name;
        ModuleRecord record;
        bool interrupted;
        const char* word;
    };
    const Case cases[] = {
        {"passed", PassedRecord(), false, "通过"},
        {"failed", FailedRecord(), false, "未通过"},
        {"failed and interrupted", FailedRecord(), true, "未通过"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRecord r = c.record;
        r.interrupted = c.interrupted;
        const QString pdf = write(r, QStringLiteral("%1.pdf").arg(&c - cases));
        const QString t = text(pdf);
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.word)));
        EXPECT_EQ(t.contains("未通过"), !r.passed) << t.toStdString();
        EXPECT_EQ(t.contains("已中断"), c.interrupted) << t.toStdString();

        const QImage page = picture(pdf);
        ASSERT_FALSE(page.isNull());
        const Colours colours = CountColours(page);
        if (r.passed) {
            EXPECT_GT(colours.green, 40);
            EXPECT_EQ(colours.red, 0);
        } else {
            EXPECT_GT(colours.red, 40);
        }
    }
}

TEST_F(RecordReport, TheChineseIsTextInAnEmbeddedFont) {
    const QString fonts =
        QString::fromStdString(Run({"pdffonts", write(PassedRecord()).toStdString()}));
    // name, type, encoding, emb, sub, uni, object, generation
    const QStringList rows = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
    for (const QString& row : rows) {
        const QStringList columns = row.simplified().split(' ');
        ASSERT_GE(columns.size(), 5);
        EXPECT_EQ(columns[columns.size() - 5], "yes") << "embedded: " << row.toStdString();
        EXPECT_EQ(columns[columns.size() - 3], "yes") << "to Unicode: " << row.toStdString();
    }
}

TEST_F(RecordReport, EveryCharacterReadsBackAsItself) {
    // Characters a CJK face draws with the glyph of a radical (文 ⽂, 工 ⼯, 长 ⻓, 鱼 ⻥), and
    // Latin text that shaping would join into ligatures (ff, ffi) or draw with other figures.
    ModuleRecord r = PassedRecord();
    r.operatorName = QStringLiteral("文工一人力长门马鱼");
    r.tag = QStringLiteral("office-ffi-0123456789");
    const QString t = text(write(r));
    EXPECT_TRUE(t.contains(r.operatorName)) << t.toStdString();
    EXPECT_TRUE(t.contains(r.tag)) << t.toStdString();
    EXPECT_TRUE(t.contains("记录文件")) << t.toStdString();
    for (QChar c : t) {
        const char16_t u = c.unicode();
        EXPECT_FALSE(u >= 0x2E80 && u < 0x2FE0) << "a radical: " << std::hex << int(u);
        EXPECT_FALSE(u >= 0xFB00 && u < 0xFB07) << "a ligature: " << std::hex << int(u);
        EXPECT_NE(u, u'\t');
    }
}

TEST_F(RecordReport, LongContentStaysOnOnePageWithinTheMargins) {
    const auto settings = [](int n) {
        std::vector<SettingResult> out;
        for (int i = 0; i < n; ++i) {
            const Item item = kSettings[i % kSettings.size()];
            out.push_back({item, Outcome::Failed, Value::of(1), Value::of(2), Value::of(1),
                           Reason::NoAnswer,
                           QStringLiteral("第 %1 次: 模块在应答时间内没有回答, 重试一次后仍无应答, "
                                          "此后的设置均被跳过")
                               .arg(i + 1)});
        }
        return out;
    };
    const auto trims = [](int n) {
        QJsonArray out;
        for (int i = 0; i < n; ++i)
            out.append(TrimJson(i % 2 ? "ch2" : "ch1", 100.25, 99.875, -12.8, 12.7, -0.375,
                                QJsonValue(), "unsettled", false));
        return out;
    };
    struct Case {
        const char* name;
        int settings, trims;
        bool cut;  // some rows are summed up instead of shown
    };
    const Case cases[] = {
        {"every setting and two trims", 6, 2, false},
        {"settings twice over and two trims", 12, 2, false},
        {"far more than a page holds", 80, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRecord r = FailedRecord();
        r.tag = QString(120, QChar(0x6d4b));  // 测…
        r.operatorName = QStringLiteral("一位名字非常非常长的操作员, 来自第三条生产线的夜班");
        r.device = "/dev/serial/by-id/" + QString(150, 'x');
        r.profile->path = "/home/someone/" + QString(200, 'p') + "/line.ini";
        r.settings = settings(c.settings);
        r.trims = trims(c.trims);
        r.interrupted = true;
        const QString pdf = write(r, QStringLiteral("%1.pdf").arg(&c - cases), "the-record.json");
        EXPECT_EQ(pages(pdf), 1);

        const QString t = text(pdf);
        EXPECT_TRUE(t.contains("记录文件: the-record.json")) << t.toStdString();
        EXPECT_TRUE(t.contains("已中断"));
        EXPECT_FALSE(t.contains("未做偏移校准"));
        EXPECT_TRUE(t.contains("第 1 次")) << "the first setting is always shown";
        EXPECT_EQ(t.contains("另有"), c.cut) << t.toStdString();
        if (!c.cut) {
            EXPECT_TRUE(t.contains(QStringLiteral("第 %1 次").arg(c.settings)));
        }

        // A4 is 595 x 842 points; the margins are 15 mm (42.5 points). Nothing is drawn
        // outside them, and no word is shrunk beyond reading: a word's box is some 1.44
        // times its size, and none is below 6 points.
        const std::vector<Word> all = words(pdf);
        ASSERT_FALSE(all.empty());
        for (const Word& w : all) {
            EXPECT_GE(w.box.left(), 42.5 - 1) << w.text.toStdString();
            EXPECT_GE(w.box.top(), 42.5 - 1) << w.text.toStdString();
            EXPECT_LE(w.box.right(), 595.3 - 42.5 + 1) << w.text.toStdString();
            EXPECT_LE(w.box.bottom(), 841.9 - 42.5 + 1) << w.text.toStdString();
            EXPECT_GE(w.box.height(), 6 * 1.44) << w.text.toStdString();
        }
    }
}

TEST_F(RecordReport, APathThatCannotBeWrittenIsReportedAndLeavesNothing) {
    QFile plain(dir.filePath("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("a-folder"));
    const QString cases[] = {
        dir.filePath("missing-folder/record.pdf"),
        dir.filePath("plain-file/record.pdf"),
        dir.filePath("a-folder"),
    };
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        EXPECT_FALSE(WriteRecordPdf(FailedRecord(), path, &error));
        EXPECT_TRUE(error.startsWith("PDF 未保存")) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_FALSE(WriteRecordPdf(FailedRecord(), path)) << "without a place for the reason";
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(QDir(dir.filePath("a-folder")).isEmpty());
}

TEST_F(RecordReport, AnEarlierReportIsReplacedByTheNewOne) {
    const QString pdf = write(FailedRecord());
    ModuleRecord again = PassedRecord();
    again.tag = "B-0001";
    write(again);
    const QString t = text(pdf);
    EXPECT_TRUE(t.contains("B-0001"));
    EXPECT_FALSE(t.contains("L3-07"));
    EXPECT_EQ(pages(pdf), 1);
}

// The page in English: what the report writes is translated, with the values in their
// places; what the record itself holds (a name, a module's reason) is shown as it is; and
// nothing is cut short by the longer words.
TEST_F(RecordReport, InEnglish) {
    EnglishScope english;
    ASSERT_TRUE(english.loaded());
    ModuleRecord direct = FailedRecord();
    direct.profile.reset();
    direct.settings.clear();
    direct.trims = {TrimJson("ch2", 0, 0.4, 0, 0.4, 0.4, QJsonValue(), "unsettled", true)};
    ModuleRecord interrupted = PassedRecord();
    interrupted.interrupted = true;
    struct Case {
        const char* name;
        ModuleRecord record;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"failed",
         FailedRecord(),
         {"KX72-P module record",
          "Failed",
          "Tag",
          "L3-07",
          "Operator",
          "Port",
          "COM3 (/dev/ttyUSB0)",
          "Date, time",
          "2026-03-05 14:07:09 (UTC+08:00)",
          "Rate now",
          "9600 bit/s",
          "Profile",
          "/srv/line3.ini",
          "As found / as left",
          "Item",
          "Code",
          "As found",
          "As left",
          "Change",
          "CH1 temperature",
          "Module temperature",
          "CH2 sensor",
          "Baud rate",
          "Changed",
          "Fault",
          "Settings",
          "Wanted",
          "Reason",
          "Verified",
          "Written",
          "Exception reply (exception)",
          "Offset trims",
          "No offset trim",
          "Record file: the-record.json",
          "KX72-P service tool"}},
        {"passed, interrupted",
         interrupted,
         {"Passed", "Interrupted", "Channel", "Reference", "Reading", "Old offset", "New offset",
          "Err. before", "Err. after", "0.6 °C"}},
        {"no profile",
         direct,
         {"None (direct writes)", "No setting written", "Not stable, new offset written"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf =
            write(c.record, QStringLiteral("en%1.pdf").arg(&c - cases), "the-record.json");
        EXPECT_EQ(pages(pdf), 1);
        const QString t = text(pdf);
        for (const char* expected : c.expected)
            EXPECT_TRUE(t.simplified().contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                              << t.toStdString();
        EXPECT_FALSE(t.contains(QChar(0x2026))) << "elided:\n" << t.toStdString();
        EXPECT_EQ(t.contains("Failed"), !c.record.passed);

        // The only Chinese left is the record's own.
        QString own = c.record.operatorName + c.record.tag;
        for (const SettingResult& s : c.record.settings) own += s.detail;
        for (QChar ch : t) {
            if (ch.unicode() >= 0x3000 && ch.unicode() < 0xA000) {
                EXPECT_TRUE(own.contains(ch)) << QString(ch).toStdString() << "\n"
                                              << t.toStdString();
            }
        }

        for (const Word& w : words(pdf)) {
            EXPECT_GE(w.box.left(), 42.5 - 1) << w.text.toStdString();
            EXPECT_LE(w.box.right(), 595.3 - 42.5 + 1) << w.text.toStdString();
        }
    }

    QString error;
    const QString path = dir.filePath("missing-folder/record.pdf");
    EXPECT_FALSE(WriteRecordPdf(FailedRecord(), path, &error));
    EXPECT_TRUE(error.startsWith("PDF not saved: Cannot create " + path + ": "))
        << error.toStdString();
}

}  // namespace
}  // namespace kx72::test
