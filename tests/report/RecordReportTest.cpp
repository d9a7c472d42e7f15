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
#include <algorithm>
#include <map>
#include <optional>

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

// The reference the trims and checks below were read against: U 0.06 against a tolerance of
// 0.2 is a TUR of 3.33, below 4.
Instrument Reference() {
    Instrument i;
    i.id = QStringLiteral("REF-07");
    i.description = QStringLiteral("SPRT Pt100");
    i.certificate = QStringLiteral("CNAS-2025-11873");
    i.uncertainty = 0.06;
    i.validUntil = QDate(2026, 9, 30);
    return i;
}

// A trim with the judgement TrimResult::json() adds to it.
QJsonObject Judged(QJsonObject trim, QJsonValue verdict, const char* rule = "guarded") {
    trim.insert("tolerance", 0.2);
    trim.insert("uncertainty", 0.06);
    trim.insert("tur", 3.33);
    trim.insert("decision_rule", rule);
    trim.insert("verdict", verdict);
    return trim;
}

// Both channels trimmed against the reference by the guarded rule: channel 1's error after
// lies within U of the tolerance, conditional; channel 2 passes without a new offset.
ModuleRecord TrimRecord() {
    ModuleRecord r = PassedRecord();
    r.kind = QStringLiteral("trim");
    r.profile.reset();
    r.settings.clear();
    r.serial = QStringLiteral("KX72P-2403-00188");
    r.instrument = Reference();
    r.tolerance = 0.2;
    r.decisionRule = DecisionRule::Guarded;
    r.settling = SettleOptions{};
    r.settling->band = 0.05;
    r.settling->holdS = 15;
    r.asFoundError = {{Item::Ch1, 0.312}, {Item::Ch2, -0.12}};
    r.warnings = {TurWarning(3.33)};  // made in Chinese
    r.trims = {
        Judged(TrimJson("ch1", 25, 25.312, 0, -0.3, 0.31, 0.18, "fail", true), "conditional"),
        Judged(TrimJson("ch2", 40, 39.951, 0.1, 0.1, -0.05, -0.05, "pass", false), "pass")};
    r.passed = false;
    return r;
}

// A check of channel 2 at points 50 °C apart, judged as TakeCheck judges them: the error grows
// by 0.03 a point, from 0.02, so the guarded rule passes the first five, holds the next four
// conditional and fails the tenth, and the errors of ten points differ by 0.27: a span error.
QJsonObject CheckPoint(int i) {
    const double nominal = 50.0 * i;
    const double reference = nominal + 0.03;
    const double error = 0.02 + 0.03 * i;
    QJsonObject o{{"nominal", nominal},
                  {"reference", reference},
                  {"reading", Hundredths(reference + error)},
                  {"error", Hundredths(error)},
                  {"settle", QJsonObject()}};
    JudgePoint(error, 0.2, DecisionRule::Guarded, Reference()).putInto(o);
    if (o.value("verdict") == "fail")
        o.insert("detail", QStringLiteral("误差超出允差"));
    return o;
}
ModuleRecord CheckRecord(int points = 10) {
    ModuleRecord r;
    r.time = kTime;
    r.operatorName = QStringLiteral("王工");
    r.tag = QStringLiteral("L3-07");
    r.serial = QStringLiteral("KX72P-2403-00188");
    r.port = QStringLiteral("COM3");
    r.kind = QStringLiteral("check");
    r.instrument = Reference();
    r.tolerance = 0.2;
    r.decisionRule = DecisionRule::Guarded;
    r.settling = SettleOptions{};
    r.channel = Item::Ch2;
    r.afterTrim = QStringLiteral("20260305-140709-045-L3-07.json");
    for (int i = 0; i < points; ++i) r.points.append(CheckPoint(i));
    r.spanError = points > 7;  // from the eighth point on, 0.02 to 0.23 and more
    r.warnings = {TurWarning(3.33)};
    if (r.spanError)
        r.warnings << QStringLiteral("量程误差: 偏移无法修正, 模块或传感器需检修");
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

    // Whether a line of the laid-out text shows label with value beside it, as the facts do.
    static bool hasFact(const QString& laidOut, const QString& label, const QString& value) {
        return QRegularExpression(
                   QStringLiteral(R"((^|\s{2,})%1\s+%2(\s{2,}|$))")
                       .arg(QRegularExpression::escape(label), QRegularExpression::escape(value)),
                   QRegularExpression::MultilineOption)
            .match(laidOut)
            .hasMatch();
    }
    struct FactCase {
        const char* label;
        const char* value;
    };
    static void expectFacts(const QString& laidOut, const std::vector<FactCase>& facts) {
        for (const FactCase& f : facts)
            EXPECT_TRUE(hasFact(laidOut, QString::fromUtf8(f.label), QString::fromUtf8(f.value)))
                << f.label << " " << f.value << "\n"
                << laidOut.toStdString();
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

// The settled mean a new offset was computed from keeps its three decimals; references and
// errors show two, offsets the module's tenth. A trim of a record written before trims were
// judged has no verdict.
TEST_F(RecordReport, TheTrimsWithTheirFigures) {
    ModuleRecord r = PassedRecord();
    r.trims.append(
        Judged(TrimJson("ch2", -20.5, -20.13, 0, -0.4, 0.37, 0.25, "fail", true), "fail"));
    const QString laidOut = text(write(r), true);
    struct Case {
        const char* channel;
        QStringList cells;  // reference, reading, offsets, errors, verdict, result
    };
    const Case cases[] = {
        {"ch1", {"25.00 °C", "24.600 °C", "0.2 °C", "0.6 °C", "-0.40 °C", "0.00 °C", "—", "通过"}},
        {"ch2",
         {"-20.50 °C", "-20.130 °C", "0.0 °C", "-0.4 °C", "0.37 °C", "0.25 °C", "不合格",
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

// A trim the module refused and one it left unanswered read apart: each end in its own words.
TEST_F(RecordReport, ARefusedTrimAndAnUnansweredOneInTheirOwnWords) {
    ModuleRecord r = FailedRecord();
    r.trims = {TrimJson("ch1", 25, 0, 0, 0, 0, QJsonValue(), "exception", false),
               TrimJson("ch2", 25, 0, 0, 0, 0, QJsonValue(), "no_answer", false)};
    const QString laidOut = text(write(r), true);
    for (const auto& [channel, words] :
         {std::pair{"ch1", QStringLiteral("异常应答")}, {"ch2", QStringLiteral("无应答")}}) {
        SCOPED_TRACE(channel);
        const QString row = line(laidOut, channel);
        ASSERT_FALSE(row.isEmpty()) << laidOut.toStdString();
        EXPECT_TRUE(row.trimmed().endsWith("  " + words)) << row.toStdString();
    }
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
        {"settings and a third again and two trims", 8, 2, false},
        // The instrument's facts and the signatures take the room of a few such rows.
        {"settings twice over and two trims", 12, 2, true},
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

// Beside the tag the module's serial; under the module the reference instrument, the
// tolerance, the decision rule, the TUR, the settling criteria and each channel's error as
// found, each beside its label.
TEST_F(RecordReport, TheSerialTheInstrumentAndHowItWasJudged) {
    ModuleRecord simple = TrimRecord();
    simple.decisionRule = DecisionRule::Simple;
    simple.instrument->uncertainty = 0.025;  // TUR 8
    simple.instrument->description.clear();
    simple.tolerance = 0.125;
    simple.asFoundError.erase(Item::Ch2);
    simple.warnings.clear();
    struct Case {
        const char* name;
        ModuleRecord record;
        std::vector<FactCase> facts;
    };
    const Case cases[] = {
        {"guarded, a TUR below 4",
         TrimRecord(),
         {{"位号", "A-0018"},
          {"序列号", "KX72P-2403-00188"},
          {"记录类型", "偏移校准"},
          {"参考仪器", "REF-07 · SPRT Pt100"},
          {"证书编号", "CNAS-2025-11873"},
          {"不确定度", "U = 0.06 °C (k = 2)"},
          {"有效期至", "2026-09-30"},
          {"允差", "±0.20 °C"},
          {"判定规则", "保护带判定 (guarded)"},
          {"TUR", "3.33 (低于 4)"},
          {"稳定判据", "带宽 ±0.05 °C, 保持 15 s"},
          {"调试前误差", "ch1 0.31 °C, ch2 -0.12 °C"}}},
        {"simple, a TUR of 5",
         simple,
         {{"参考仪器", "REF-07"},
          {"不确定度", "U = 0.025 °C (k = 2)"},
          {"允差", "±0.125 °C"},
          {"判定规则", "简单判定 (simple)"},
          {"TUR", "5.00"},
          {"调试前误差", "ch1 0.31 °C, ch2 —"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = write(c.record, QStringLiteral("%1.pdf").arg(&c - cases));
        EXPECT_EQ(pages(pdf), 1);
        const QString laidOut = text(pdf, true);
        expectFacts(laidOut, c.facts);
        // The serial stands on the tag's line.
        EXPECT_TRUE(line(laidOut, "位号").contains(c.record.serial)) << laidOut.toStdString();
        // A trim record writes no settings and names no profile.
        EXPECT_FALSE(laidOut.contains("设置结果"));
        EXPECT_FALSE(laidOut.contains("配置文件"));
    }
}

// A TUR below 4 is a warning beside the TUR and in the list of warnings, in the page's
// language and once, whether the record carries it or not; every other warning of the record
// is printed as it stands, in its order.
TEST_F(RecordReport, TheWarningsAndALowTur) {
    ModuleRecord unwarned = TrimRecord();
    unwarned.warnings.clear();
    ModuleRecord others = TrimRecord();
    others.warnings = {QStringLiteral("参考仪器将于 30 天后到期"), TurWarning(3.33),
                       QStringLiteral("通道2传感器接线松动, 读数可能跳变")};
    ModuleRecord atFour = TrimRecord();
    atFour.instrument->uncertainty = 0.05;
    atFour.warnings.clear();
    ModuleRecord noU = TrimRecord();
    noU.instrument->uncertainty = 0;
    noU.warnings.clear();
    // Without an instrument the record warns of it; the instrument's row says it already.
    ModuleRecord none = TrimRecord();
    none.instrument.reset();
    none.warnings = {commission::NoInstrumentText(), QStringLiteral("No reference instrument"),
                     QStringLiteral("通道2传感器接线松动, 读数可能跳变")};
    struct Case {
        const char* name;
        ModuleRecord record;
        const char* tur;
        QStringList warnings;  // in the page's order
    };
    const Case cases[] = {
        {"warned by the record", TrimRecord(), "3.33 (低于 4)", {TurWarning(3.33)}},
        {"not warned by the record", unwarned, "3.33 (低于 4)", {TurWarning(3.33)}},
        {"other warnings as they stand",
         others,
         "3.33 (低于 4)",
         {others.warnings[0], TurWarning(3.33), others.warnings[2]}},
        {"a TUR of 4 is enough", atFour, "4.00", {}},
        {"no U, no TUR", noU, "—", {}},
        {"no instrument said once", none, "—", {none.warnings[2]}},
    };
    const QRegularExpression blank(R"(\s)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = write(c.record, QStringLiteral("%1.pdf").arg(&c - cases));
        expectFacts(text(pdf, true), {{"TUR", c.tur}});
        QString flat = text(pdf);
        flat.remove(blank);
        EXPECT_EQ(flat.count("警告:"), c.warnings.size()) << flat.toStdString();
        EXPECT_EQ(flat.count("无参考仪器"), c.record.instrument ? 0 : 1) << flat.toStdString();
        qsizetype at = 0;
        for (QString w : c.warnings) {
            w = "警告:" + w.remove(blank);
            EXPECT_EQ(flat.count(w), 1) << w.toStdString() << "\n" << flat.toStdString();
            EXPECT_GE(flat.indexOf(w), at) << "out of order: " << w.toStdString();
            at = flat.indexOf(w);
        }
    }
}

// Each trim's verdict on its error after, in a column of its own: a conditional one is a word
// of its own, neither a pass nor a fail, and the trim's result says it did not pass.
TEST_F(RecordReport, EachTrimsVerdictAndTheConditionalAsAWordOfItsOwn) {
    ModuleRecord r = TrimRecord();
    r.trims.append(Judged(TrimJson("ch2", 60, 60.3, 0, -0.3, 0.3, 0.27, "fail", true), "fail"));
    r.trims.append(
        Judged(TrimJson("ch1", 80, 80.1, 0, 0, 0.1, QJsonValue(), "unsettled", false), {}));
    const QString laidOut = text(write(r), true);
    struct Case {
        const char* reference;
        const char* verdict;
        const char* result;
    };
    const Case cases[] = {
        {"25.00 °C", "待定", "未通过, 新偏移已写入"},
        {"40.00 °C", "合格", "通过"},
        {"60.00 °C", "不合格", "未通过, 新偏移已写入"},
        {"80.00 °C", "—", "读数未稳定"},  // no error after, nothing judged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        QString row;
        for (const QString& l : laidOut.split('\n'))
            if (l.trimmed().startsWith("ch") && l.contains(c.reference))
                row = l;
        ASSERT_FALSE(row.isEmpty()) << laidOut.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"((°C|—)\s{2,}%1\s{2,}%2)")
                                           .arg(QString::fromUtf8(c.verdict),
                                                QRegularExpression::escape(c.result)))
                        .match(row)
                        .hasMatch())
            << row.toStdString();
    }
    // The conditional trim's row holds no word of a pass.
    QString conditional;
    for (const QString& l : laidOut.split('\n'))
        if (l.contains("待定"))
            conditional = l;
    EXPECT_FALSE(QRegularExpression("(?<![不未])(合格|通过)").match(conditional).hasMatch())
        << conditional.toStdString();
}

// A check: its channel, each point's figures and verdict, and under them how far their errors
// differ; when by more than the tolerance, the span error's warning, said there and only there.
// It has no trims and no settings; its items as found and as left only when it read them.
TEST_F(RecordReport, ACheckWithItsPointsAndItsSpan) {
    const QString pdf = write(CheckRecord());
    EXPECT_EQ(pages(pdf), 1);
    const QString laidOut = text(pdf, true);
    const QString t = text(pdf);
    EXPECT_TRUE(t.contains("多点校验: 通道2温度 (ch2)")) << t.toStdString();
    expectFacts(laidOut,
                {{"记录类型", "多点校验"}, {"前次校准", "20260305-140709-045-L3-07.json"}});
    struct Point {
        QStringList cells;  // nominal, reference, reading, error, verdict, note
    };
    const Point points[] = {
        {{"0.00 °C", "0.03 °C", "0.05 °C", "0.02 °C", "合格", "—"}},
        {{"50.00 °C", "50.03 °C", "50.08 °C", "0.05 °C", "合格", "—"}},
        {{"100.00 °C", "100.03 °C", "100.11 °C", "0.08 °C", "合格", "—"}},
        {{"150.00 °C", "150.03 °C", "150.14 °C", "0.11 °C", "合格", "—"}},
        {{"200.00 °C", "200.03 °C", "200.17 °C", "0.14 °C", "合格", "—"}},  // 0.14 + U = 0.2
        {{"250.00 °C", "250.03 °C", "250.20 °C", "0.17 °C", "待定", "—"}},
        {{"300.00 °C", "300.03 °C", "300.23 °C", "0.20 °C", "待定", "—"}},
        {{"350.00 °C", "350.03 °C", "350.26 °C", "0.23 °C", "待定", "—"}},
        {{"400.00 °C", "400.03 °C", "400.29 °C", "0.26 °C", "待定", "—"}},  // 0.26 - U = 0.2
        {{"450.00 °C", "450.03 °C", "450.32 °C", "0.29 °C", "不合格", "误差超出允差"}},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.cells.front().toStdString());
        const QString row = line(laidOut, p.cells.front());
        QStringList escaped;
        for (const QString& cell : p.cells) escaped << QRegularExpression::escape(cell);
        EXPECT_TRUE(
            QRegularExpression("^\\s*" + escaped.join(R"(\s{2,})") + "\\s*$").match(row).hasMatch())
            << row.toStdString();
    }
    QString flat = t;
    flat.remove(QRegularExpression(R"(\s)"));
    EXPECT_TRUE(
        flat.contains("量程误差:偏移无法修正,模块或传感器需检修(各点误差相差0.27°C,允差±0.20°C)"))
        << t.toStdString();
    EXPECT_EQ(t.count("量程误差"), 1) << t.toStdString();
    EXPECT_EQ(flat.count("警告:TUR3.33<4"), 1) << t.toStdString();
    for (const char* absent :
         {"偏移校准", "未做偏移校准", "设置结果", "调试前后", "配置文件", "另有"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(absent))) << absent;

    // Errors within the tolerance of each other; one point alone has no span to judge. A
    // check that read the module shows what it read.
    ModuleRecord three = CheckRecord(3);
    three.asFound = FailedRecord().asFound;
    three.asLeft = three.asFound;
    struct Span {
        const char* name;
        ModuleRecord record;
        const char* note;
        bool items;
    };
    const Span spans[] = {
        {"three points", three, "量程误差:无(各点误差相差0.06°C,允差±0.20°C)", true},
        {"one point", CheckRecord(1), "量程误差:—", false},
    };
    for (const Span& s : spans) {
        SCOPED_TRACE(s.name);
        const QString other = write(s.record, QStringLiteral("%1.pdf").arg(s.name));
        QString read = text(other);
        EXPECT_EQ(read.contains("调试前后"), s.items);
        read.remove(QRegularExpression(R"(\s)"));
        EXPECT_TRUE(read.contains(QString::fromUtf8(s.note))) << read.toStdString();
        EXPECT_FALSE(read.contains("偏移无法修正"));
    }
    expectItemRows(text(write(three, "items.pdf"), true), {{"通道1温度", "25.3 °C", "25.3 °C"}});
}

// At the foot, over the footer, and nothing else there: who calibrated, filled in with the
// operator and the record's time, and who reviews, left blank to be signed by hand.
TEST_F(RecordReport, TheSignaturesAtTheFoot) {
    struct Case {
        const char* name;
        bool english;
        ModuleRecord record;
        const char* calibrator;  // the first word of each label
        const char* reviewer;
        QStringList band;  // every word from the labels down to the footer
    };
    const QStringList filled = {"王工", "2026-03-05", "14:07"};
    const Case cases[] = {
        {"a trim", false, TrimRecord(), "校准人", "审核人",
         QStringList{"校准人", "/", "日期", "审核人", "/", "日期"} + filled},
        {"a check", false, CheckRecord(), "校准人", "审核人",
         QStringList{"校准人", "/", "日期", "审核人", "/", "日期"} + filled},
        {"in English", true, TrimRecord(), "Calibrated", "Reviewed",
         QStringList{"Calibrated", "by", "/", "date", "Reviewed", "by", "/", "date"} + filled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<EnglishScope> english;
        if (c.english)
            english.emplace();
        const std::vector<Word> all =
            words(write(c.record, QStringLiteral("%1.pdf").arg(&c - cases)));
        const auto find = [&](const char* text) {
            const auto it =
                std::find_if(all.begin(), all.end(), [&](const Word& w) { return w.text == text; });
            return it == all.end() ? QRectF() : it->box;
        };
        const QRectF calibrator = find(c.calibrator);
        const QRectF reviewer = find(c.reviewer);
        ASSERT_FALSE(calibrator.isNull());
        ASSERT_FALSE(reviewer.isNull());
        double footerTop = 0;
        for (const Word& w : all) footerTop = std::max(footerTop, w.box.top());
        EXPECT_GT(calibrator.top(), 841.9 - 42.5 - 80) << "at the foot";
        EXPECT_NEAR(reviewer.top(), calibrator.top(), 1);
        EXPECT_GT(reviewer.left(), 595.3 / 2 - 42.5);

        QStringList band;
        for (const Word& w : all) {
            if (w.box.top() >= calibrator.top() - 1 && w.box.top() < footerTop - 1) {
                band << w.text;
                if (filled.contains(w.text)) {
                    // On the calibrator's line, under its label; none on the reviewer's.
                    EXPECT_GT(w.box.top(), calibrator.bottom()) << w.text.toStdString();
                    EXPECT_LT(w.box.right(), reviewer.left()) << w.text.toStdString();
                }
            } else if (w.box.top() < footerTop - 1) {
                EXPECT_LE(w.box.bottom(), calibrator.top() + 0.5) << w.text.toStdString();
            }
        }
        QStringList expected = c.band;
        band.sort();
        expected.sort();
        EXPECT_EQ(band, expected);
    }
}

// The fullest pages: every setting with a long reason and both trims, with every field long,
// three warnings; and a check of ten points that read the module, with long texts. Each stays
// one page within the margins, with nothing cut and no word too small to read, in either
// language.
TEST_F(RecordReport, TheFullestPagesStayOnOnePage) {
    const auto longTexts = [](ModuleRecord r) {
        r.tag = QString(120, QChar(0x6d4b));
        r.serial = "SN-" + QString(80, '7');
        r.operatorName = QStringLiteral("一位名字非常非常长的操作员, 来自第三条生产线的夜班");
        r.device = "/dev/serial/by-id/" + QString(150, 'x');
        r.instrument->id = "REF-" + QString(40, '9');
        r.instrument->description = QString(90, QChar(0x6e29));
        r.instrument->certificate = "CNAS-" + QString(70, '1');
        r.warnings << QString(150, QChar(0x8b66)) << QStringLiteral("参考仪器将于 30 天后到期");
        r.interrupted = true;
        return r;
    };
    ModuleRecord applied = longTexts(TrimRecord());
    applied.kind = "apply";
    applied.profile = FailedRecord().profile;
    applied.profile->path = "/home/someone/" + QString(200, 'p') + "/line.ini";
    for (int i = 0; i < static_cast<int>(kSettings.size()); ++i)
        applied.settings.push_back(
            {kSettings[i], Outcome::Failed, Value::of(1), Value::of(2), Value::of(1),
             Reason::NoAnswer,
             QStringLiteral("第 %1 次: 模块在应答时间内没有回答, 重试一次后仍无应答, "
                            "此后的设置均被跳过")
                 .arg(i + 1)});
    ModuleRecord checked = longTexts(CheckRecord());
    checked.asFound = FailedRecord().asFound;
    checked.asLeft = checked.asFound;
    for (QJsonValueRef p : checked.points) {
        QJsonObject o = p.toObject();
        o.insert("detail",
                 QStringLiteral("参考炉在此点的波动超过稳定带宽的一半, 已延长保持时间后读数"));
        p = o;
    }
    struct Case {
        const char* name;
        ModuleRecord record;
        QStringList shown;  // the last of what might have been cut
    };
    const Case cases[] = {
        {"settings and trims", applied, {"第 6 次", "40.00 °C", "ch2 -0.12 °C"}},
        {"a check of ten points", checked, {"450.00 °C", "0.27 °C"}},  // the span, under them
    };
    for (bool inEnglish : {false, true}) {
        std::optional<EnglishScope> english;
        if (inEnglish)
            english.emplace();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inEnglish ? " in English" : ""));
            const QString pdf =
                write(c.record, QStringLiteral("%1-%2.pdf").arg(&c - cases).arg(inEnglish));
            EXPECT_EQ(pages(pdf), 1);
            const QString t = text(pdf);
            EXPECT_FALSE(t.contains("另有") || t.contains("more not listed") ||
                         t.contains("more warnings"))
                << t.toStdString();
            for (const QString& s : c.shown) EXPECT_TRUE(t.contains(s)) << s.toStdString();
            EXPECT_EQ(t.count(inEnglish ? "Warning: " : "警告: "), 3) << t.toStdString();
            for (const Word& w : words(pdf)) {
                EXPECT_GE(w.box.left(), 42.5 - 1) << w.text.toStdString();
                EXPECT_GE(w.box.top(), 42.5 - 1) << w.text.toStdString();
                EXPECT_LE(w.box.right(), 595.3 - 42.5 + 1) << w.text.toStdString();
                EXPECT_LE(w.box.bottom(), 841.9 - 42.5 + 1) << w.text.toStdString();
                EXPECT_GE(w.box.height(), 6 * 1.44) << w.text.toStdString();
            }
        }
    }
}

// A record written before records named their kind, read back from its JSON file: the page it
// made before, and the new blocks saying "—" where it has nothing to say.
TEST_F(RecordReport, ARecordWrittenBeforeShowsNoneForWhatItDoesNotSay) {
    QJsonObject json = RecordJson(PassedRecord());
    for (const char* key :
         {"kind", "serial", "instrument", "as_found_error", "tolerance", "decision_rule",
          "settling", "warnings", "channel", "points", "span_error", "after_trim"})
        json.remove(key);
    QJsonArray trims;
    for (const QJsonValue& trim : json.value("trims").toArray()) {
        QJsonObject o = trim.toObject();
        for (const char* key : {"tolerance", "uncertainty", "tur", "decision_rule", "verdict"})
            o.remove(key);
        trims.append(o);
    }
    json.insert("trims", trims);
    const ModuleRecord old = RecordFromJson(json);
    ASSERT_TRUE(old.kind.isEmpty());
    ASSERT_FALSE(old.instrument);

    const QString pdf = write(old);
    EXPECT_EQ(pages(pdf), 1);
    const QString t = text(pdf);
    const QString laidOut = text(pdf, true);
    for (const char* before :
         {"A-0018", "王工", "COM3 (/dev/ttyUSB0)", "2026-03-05 14:07:09 (UTC+08:00)",
          "/srv/line3.ini", "9600 bit/s", "设置结果", "已写入并核实", "偏移校准", "通过"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(before))) << before << "\n" << t.toStdString();
    expectItemRows(laidOut, {{"通道1温度", "25.3 °C", "25.1 °C"}, {"站地址", "1", "7"}});
    EXPECT_TRUE(QRegularExpression(R"(25\.00 °C\s{2,}24\.600 °C.*0\.00 °C\s{2,}—\s{2,}通过)")
                    .match(line(laidOut, "ch1"))
                    .hasMatch())
        << laidOut.toStdString();
    expectFacts(laidOut, {{"序列号", "—"},
                          {"记录类型", "—"},
                          {"参考仪器", "无参考仪器"},
                          {"证书编号", "—"},
                          {"不确定度", "—"},
                          {"有效期至", "—"},
                          {"允差", "—"},
                          {"判定规则", "—"},
                          {"TUR", "—"},
                          {"稳定判据", "—"},
                          {"调试前误差", "ch1 —, ch2 —"}});
    EXPECT_FALSE(t.contains("警告"));
    EXPECT_TRUE(t.contains("校准人 / 日期") && t.contains("审核人 / 日期")) << t.toStdString();
}

// scripts/record-pdf-picture.sh: the whole first page, about 1000 px wide, with its colours;
// what it cannot draw is said, and no picture is made or replaced.
TEST_F(RecordReport, APictureOfThePageForTheReadme) {
    const std::string bash = QStandardPaths::findExecutable("bash").toStdString();
    ASSERT_FALSE(bash.empty());
    const std::string script = KX72_SOURCE_DIR "/scripts/record-pdf-picture.sh";
    const auto draw = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {bash, script});
        return RunProgram(args, kToolLimitMs);
    };
    const std::string png = dir.filePath("page.png").toStdString();
    const RunResult drawn = draw({png, write(FailedRecord()).toStdString()});
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    const QImage page(QString::fromStdString(png));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 1000, 50);
    EXPECT_NEAR(static_cast<double>(page.height()) / page.width(), 297.0 / 210.0, 0.01)
        << "the whole A4 page";
    EXPECT_GT(CountColours(page).red, 1000) << "the verdict's red";

    QFile notPdf(dir.filePath("not.pdf"));
    ASSERT_TRUE(notPdf.open(QIODevice::WriteOnly));
    notPdf.write("no PDF at all\n");
    notPdf.close();
    const QByteArray before = [&] {
        QFile f(QString::fromStdString(png));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"no such PDF", {png, dir.filePath("missing.pdf").toStdString()}, "no such file"},
        {"not a PDF", {png, notPdf.fileName().toStdString()}, "cannot draw"},
        {"no such folder", {dir.filePath("none/page.png").toStdString(), png}, "no such folder"},
        {"one argument", {png}, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = draw(c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        QFile f(QString::fromStdString(png));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "the earlier picture stays";
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none")));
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
          "KX72-P service tool",
          "Serial no.",
          "Record type",
          "No reference instrument",
          "Certificate",
          "Uncertainty",
          "Valid until",
          "Tolerance",
          "Decision rule",
          "Settling",
          "As-found error",
          "Calibrated by / date",
          "Reviewed by / date"}},
        {"a trim judged",
         TrimRecord(),
         {"KX72P-2403-00188", "Offset trims", "Instrument", "REF-07 · SPRT Pt100",
          "CNAS-2025-11873", "U = 0.06 °C (k = 2)", "2026-09-30", "±0.20 °C",
          "Guard band (guarded)", "3.33 (below 4)", "band ±0.05 °C, held 15 s",
          "ch1 0.31 °C, ch2 -0.12 °C",
          "Warning: TUR 3.33 < 4: the reference instrument's uncertainty is large against the "
          "tolerance; the verdict is weakly founded",
          "Verdict", "Conditional", "Pass", "25.312 °C"}},
        {"a check",
         CheckRecord(),
         {"Multi-point check", "Multi-point check: CH2 temperature (ch2)", "After trim",
          "20260305-140709-045-L3-07.json", "Nominal", "Error", "Note", "Conditional", "Fail",
          "Span error: no offset corrects it, the module or the sensor needs service (the "
          "points' errors differ by 0.27 °C, tolerance ±0.20 °C)"}},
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
        for (const QJsonValue& p : c.record.points) own += p.toObject().value("detail").toString();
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
