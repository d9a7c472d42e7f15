/*
 * Checks how the outcome of work on a module becomes a record, how the record is filed as CSV and
 * JSON, and how it reads back. Builder functions make the input records; the tests alter a copy,
 * pass it to WriteRecord or RecordJson, and compare cells and keys with literal text. CSV bytes go
 * through a small parser kept here, which leaves spreadsheet marks in place, so that stored cells
 * and the unmarked values from ReadRecordRows can be checked apart. The file tests each work in a
 * temporary folder of their own, so rows, file names and the hash chain start afresh.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <map>
#include <vector>

#include "Check.h"
#include "Csv.h"
#include "EnglishScope.h"
#include "Record.h"
#include "RecordChain.h"
#include "ScopedEnv.h"
#include "TempSettings.h"

namespace kx72::test {
namespace {

using namespace kx72::commission;

// A file that cannot be opened and an empty file both come back as an empty array, so a caller
// that cares about the difference has to check for the file or for its content.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves only this helper: a failed open marks the test as failed, but the test body
// goes on. The bytes are complete on disk once the function returns, because the QFile closes in
// its destructor.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every file below a folder, relative to it.
QStringList FilesUnder(const QString& folder) {
    // Folders are listed as well as files, so comparing a listing from before and after a failed
    // write also notices an empty folder left behind. A folder "a" holding "b.txt" gives "a" and
    // "a/b.txt".
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        out << info.fileName();
        if (info.isDir())
            for (const QString& inner : FilesUnder(info.filePath()))
                out << info.fileName() + "/" + inner;
    }
    // Each level comes back sorted, so two listings compare with == whatever order the folder walk
    // had.
    out.sort();
    return out;
}

// RFC 4180 read back: records end in CRLF, a quoted field may hold commas, "" and line ends.
std::vector<QStringList> ParseCsv(const QByteArray& bytes) {
    // Spreadsheet marks are not taken off here: a cell stored as '=x comes back as '=x. Tests that
    // want the text as typed use ReadRecordRows instead.
    const QString text = QString::fromUtf8(bytes);
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // One pass with a single state, inside or outside quotes. The record x,"a,""b""" gives two
    // fields: x, then a,"b" with the comma kept, each doubled quote made single and the outer pair
    // dropped.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one. The other way round, the
            // first quote of a pair would end the field and the comma after it would split the
            // text.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Inside quotes a comma, CR or LF is plain text, which is how a tag with a line
                // end stays in one cell.
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Only CR followed by LF ends a record. Outside quotes a lone LF or CR becomes part of
            // the field, so text with LF line ends does not split into rows here.
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last record without CRLF is not added to the rows; it shows up as this failure instead. It
    // is an EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(field.isEmpty() && row.isEmpty()) << "the last record lacks its CRLF";
    return rows;
}

// A row of the wrong length fails the test, but the loop stops at the shorter list and so never
// reads past either. Callers hold the map non-const because operator[] inserts an empty string for
// a name it lacks, so an absent column and an empty cell read alike.
std::map<QString, QString> RowByColumn(const QStringList& header, const QStringList& row) {
    EXPECT_EQ(row.size(), header.size());
    std::map<QString, QString> out;
    for (int i = 0; i < header.size() && i < row.size(); ++i) out[header[i]] = row[i];
    return out;
}

// A missing file fails here too, since empty input is a parse error. The test then goes on with an
// empty object, so the checks that follow fail one by one rather than crash.
QJsonObject ReadJson(const QString& path) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(ReadAll(path), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString();
    return doc.object();
}

// The zone is a fixed offset of 28800 seconds, so the expected text ends in +08:00 whatever zone
// the machine is in. The 45 ms need a leading zero both in the time text (.045) and in the file
// name (-045).
const QDateTime kTime(QDate(2026, 3, 5), QTime(14, 7, 9, 45), QTimeZone(8 * 3600));

// A profile applied to a module: the address and an offset set, one write that failed, type2
// not part of the work; channel 2 is at fault.
ModuleRecord SampleRecord() {
    // The kind is left unset on purpose of the tests below: such a record is written with the
    // older set of JSON keys, while TrimmedRecord adds a kind and with it the newer ones.
    ModuleRecord r;
    r.time = kTime;
    r.operatorName = QStringLiteral("王工");
    r.tag = QStringLiteral("L3-07");
    r.port = QStringLiteral("COM3");
    r.device = QStringLiteral("/dev/ttyUSB0");
    // The profile is parsed from the text given here; the second argument comes back as its path.
    // The three settings become three entries, which the tests count.
    const ProfileReading reading =
        ReadProfile("[profile]\naddress = 7\noffset1 = -0.3\nbaud = 19200\n", "/srv/line3.ini");
    r.profile = reading.profile;

    // Values are held as whole numbers. Channels, ntc and offsets count in tenths, so 253 is
    // written as 25.3 and 5 as 0.5; the address and the baud rate stand for themselves, and type 1
    // is written as PT1000.
    r.asFound[Item::Address] = Value::of(1);
    r.asFound[Item::Baud] = Value::of(9600);
    r.asFound[Item::Type1] = Value::of(0);
    r.asFound[Item::Type2] = Value::of(1);
    r.asFound[Item::Offset1] = Value::of(0);
    r.asFound[Item::Offset2] = Value::of(5);
    r.asFound[Item::Ch1] = Value::of(253);
    r.asFound[Item::Ch2] = Value::fault();
    r.asFound[Item::Ntc] = Value::of(301);
    // The copy must come after all as-found values and before the changes below. What is not
    // changed afterwards, such as type2, offset2 and the ch2 fault, is then the same in both
    // snapshots.
    r.asLeft = r.asFound;
    r.asLeft[Item::Address] = Value::of(7);
    r.asLeft[Item::Offset1] = Value::of(-3);
    // Read before the work but not after it, so ntc has a number as found and is null in the JSON
    // and empty in the CSV as left.
    r.asLeft[Item::Ntc] = Value::none();

    // The three values are what was there before, what was wanted and what was there afterwards:
    // here 1, 7 and 7. The count-up of station addresses relies on this address having taken.
    SettingResult address{Item::Address,
                          Outcome::Verified,
                          Value::of(1),
                          Value::of(7),
                          Value::of(7),
                          Reason::None,
                          {}};
    // Written rather than Verified, so that the result column is seen with both words. The wanted
    // -3 is the profile's -0.3 in tenths.
    SettingResult offset{Item::Offset1,
                         Outcome::Written,
                         Value::of(0),
                         Value::of(-3),
                         Value::of(-3),
                         Reason::None,
                         {}};
    // The write that failed: 19200 was wanted and 9600 is still there, in step with baudNow below.
    // The detail goes into the JSON but has no CSV column.
    SettingResult baud{Item::Baud,
                       Outcome::Failed,
                       Value::of(9600),
                       Value::of(19200),
                       Value::of(9600),
                       Reason::Exception,
                       QStringLiteral("异常码 03 (非法数据值)")};
    // Tests address these by position: 0 is the address and 2 is the failed baud. New settings
    // belong at the end.
    r.settings = {address, offset, baud};
    r.passed = false;
    r.baudNow = 9600;
    return r;
}

// GoogleTest makes a new fixture for each test, so each has its own folder, which QTemporaryDir
// removes with its content afterwards. A test therefore begins without records, and its first JSON
// file begins a chain.
class RecordFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// ---- The CSV -----------------------------------------------------------------------------

// What a piece of work came to goes into its record whole; interrupted is the result's or the
// caller's stop.
TEST(RecordTakeResult, TakesTheWorkAndItsVerdict) {
    const ModuleRecord sample = SampleRecord();
    // The result carries no verdict of its own here; TakeResult has to work out passed from the
    // snapshots, settings and trims set below.
    ApplyResult result;
    result.asFound = sample.asFound;
    result.asLeft = sample.asLeft;
    result.settings = {sample.settings[0]};  // verified
    result.baudNow = 19200;
    result.foundRead = result.leftRead = true;
    result.asLeft[Item::Ch2] = Value::of(250);  // no fault left: the work passes
    TrimResult trim;
    trim.channel = Item::Ch2;
    trim.reference = 25.0;
    trim.end = TrimEnd::Pass;
    result.trims = {trim};

    // In order: whether the work itself was interrupted, whether the caller stopped it, and what
    // the record must say.
    struct Case {
        bool resultInterrupted, stopped, interrupted;
    };
    // All four combinations. The third is the telling one: the caller stopped, but the work had
    // come to its end, so the record is interrupted and still passes.
    for (const Case c : {Case{false, false, false}, Case{true, false, true},
                         Case{false, true, true}, Case{true, true, true}}) {
        // A copy for each case, so that the flag set for one does not reach the next.
        ApplyResult r = result;
        r.interrupted = c.resultInterrupted;
        ModuleRecord record;
        record.tag = QStringLiteral("L3-07");
        TakeResult(record, r, c.stopped);
        EXPECT_EQ(record.interrupted, c.interrupted) << c.resultInterrupted << c.stopped;
        // The verdict follows the result's own interruption only. A stop from the caller sets
        // interrupted above but does not turn a pass into a fail.
        EXPECT_EQ(record.passed, !c.resultInterrupted);
        EXPECT_EQ(record.tag, QStringLiteral("L3-07"));  // what the caller gave is kept
        EXPECT_EQ(record.asFound.values, r.asFound.values);
        EXPECT_EQ(record.asLeft.values, r.asLeft.values);
        ASSERT_EQ(record.settings.size(), 1u);
        EXPECT_EQ(record.settings[0].item, Item::Address);
        EXPECT_EQ(record.settings[0].outcome, Outcome::Verified);
        EXPECT_EQ(record.baudNow, 19200);
        ASSERT_EQ(record.trims.size(), 1);
        EXPECT_EQ(record.trims[0].toObject(), trim.json());
    }
}

// An apply names its kind and carries what its trims were judged by: the options given, else
// the profile's; the errors as found and the warnings of the work; a low TUR and no
// instrument said once.
TEST(RecordTakeResult, TakesWhatTheTrimsWereJudgedBy) {
    ApplyResult result;
    result.foundRead = result.leftRead = true;
    TrimResult trim;
    trim.channel = Item::Ch1;
    trim.end = TrimEnd::Pass;
    Instrument coarse;
    coarse.id = QStringLiteral("CAL-2");
    coarse.uncertainty = 0.25;
    // The trim is judged by the simple rule while the options below say guarded. The record must
    // then show the rule from the options, not the one inside the trim.
    trim.judgement = JudgePoint(0.0, 0.5, DecisionRule::Simple, coarse);  // TUR 2
    // The same trim twice, so the low ratio comes up two times; the expected warnings further down
    // hold it once.
    result.trims = {trim, trim};
    result.asFoundError[Item::Ch1] = -0.35;
    result.warnings = {QStringLiteral("ch2 的原始误差未测得: 传感器故障")};

    ApplyOptions options;
    options.trim.tolerance = 0.5;
    options.trim.rule = DecisionRule::Guarded;
    options.trim.settle.holdS = 20;
    options.trim.instrument = coarse;
    ModuleRecord given;
    TakeResult(given, result, false, options);
    EXPECT_EQ(given.kind, "apply");
    EXPECT_EQ(given.tolerance, 0.5);
    EXPECT_EQ(given.decisionRule, DecisionRule::Guarded);
    ASSERT_TRUE(given.settling);
    EXPECT_EQ(given.settling->holdS, 20);
    ASSERT_TRUE(given.instrument);
    EXPECT_EQ(given.instrument->id, "CAL-2");
    EXPECT_EQ(given.asFoundError, result.asFoundError);
    // The whole list is compared: first the warning of the work, then a single one for the ratio
    // 0.5 / 0.25 = 2. An instrument was given, so there is no warning about a missing one.
    EXPECT_EQ(given.warnings, (QStringList{result.warnings[0], TurWarning(2)}));

    // Without options: the profile's tolerance and rule; no instrument is named.
    ModuleRecord fromProfile;
    fromProfile.profile =
        ReadProfile("[profile]\ntolerance = 0.3\ndecision_rule = guarded\nreference1 = 25\n")
            .profile;
    ASSERT_TRUE(fromProfile.profile);
    TakeResult(fromProfile, result, false);
    // The trims were judged at 0.5, yet the record says 0.3: without options the profile decides,
    // not the trims.
    EXPECT_EQ(fromProfile.tolerance, 0.3);
    EXPECT_EQ(fromProfile.decisionRule, DecisionRule::Guarded);
    // Settling is filled in even without options because there are trims; the plain write below
    // has none and leaves it unset.
    EXPECT_TRUE(fromProfile.settling);
    // The trim's judgement was made with CAL-2, but the record's instrument comes only from the
    // options, so it stays unset and the warning about it appears.
    EXPECT_FALSE(fromProfile.instrument);
    EXPECT_TRUE(fromProfile.warnings.contains(QStringLiteral("无参考仪器")));

    // A plain write settled nothing and judged nothing.
    ApplyResult plain;
    // Nothing but the kind is filled in: with no trims there is neither a settling nor a warning
    // about an instrument that was not needed.
    ModuleRecord write;
    TakeResult(write, plain, false);
    EXPECT_EQ(write.kind, "apply");
    EXPECT_FALSE(write.settling);
    EXPECT_TRUE(write.warnings.isEmpty());
    EXPECT_TRUE(write.asFoundError.empty());
}

// Spells out the column order, because appended rows are matched to a file by position. There are
// 9 leading columns, 6 settings with 5 parts each, 4 closing ones, then 2 + 8 added later: 53 in
// all. A new column belongs at the very end.
TEST(RecordCsv, ColumnsAreTheDocumentedOnesInOrder) {
    QStringList expected = {"time",    "operator", "tag",      "port",       "device",
                            "profile", "result",   "baud_now", "interrupted"};
    for (const char* s : {"address", "baud", "type1", "type2", "offset1", "offset2"})
        for (const char* part : {"_found", "_wanted", "_left", "_result", "_reason"})
            expected << QString(s) + part;
    expected << "ch1"
             << "ch2"
             << "ntc"
             << "json";
    // Added after json, so that an older header is a prefix of this one.
    expected << "serial"
             << "instrument";
    // The channel is the outer loop, so the four columns of ch1 stand together before those of
    // ch2.
    for (const char* ch : {"ch1", "ch2"})
        for (const char* part : {"_as_found_error", "_tolerance", "_uncertainty", "_verdict"})
            expected << QString(ch) + part;
    EXPECT_EQ(RecordCsvColumns(), expected);
}

// Follows one record from raw values to cells, including what becomes of an item that was not part
// of the work.
TEST_F(RecordFiles, ANewCsvGetsItsHeaderAndTheRowTheValuesAsTheyRead) {
    const QString csvPath = path("new/deeper/records.csv");  // folders made as needed
    const RecordWritten w = WriteRecord(SampleRecord(), csvPath);
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    EXPECT_EQ(w.csvPath, csvPath);
    EXPECT_EQ(QFileInfo(w.jsonPath).absolutePath(), path("new/deeper"));

    const QByteArray bytes = ReadAll(csvPath);
    // Checked on the raw bytes, since the parser would also accept quoted names. The header is
    // plain names joined by commas and ended by CRLF.
    EXPECT_TRUE(bytes.startsWith(RecordCsvColumns().join(',').toUtf8() + "\r\n"));
    const auto rows = ParseCsv(bytes);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], RecordCsvColumns());
    auto v = RowByColumn(rows[0], rows[1]);

    EXPECT_EQ(v["time"], "2026-03-05T14:07:09.045+08:00");
    EXPECT_EQ(v["operator"], QStringLiteral("王工"));
    EXPECT_EQ(v["tag"], "L3-07");
    EXPECT_EQ(v["port"], "COM3");
    EXPECT_EQ(v["device"], "/dev/ttyUSB0");
    EXPECT_EQ(v["profile"], "/srv/line3.ini");
    EXPECT_EQ(v["result"], "fail");
    EXPECT_EQ(v["baud_now"], "9600");
    EXPECT_EQ(v["interrupted"], "false");
    // Cells carry the value as a person reads it, not the stored number: an offset of -3 is
    // "-0.3", type 1 is "PT1000", a faulty channel is "fault" and a value not read is empty.
    // Columns left out of this table are not checked here.
    const std::map<QString, QString> settings = {
        {"address_found", "1"},
        {"address_wanted", "7"},
        {"address_left", "7"},
        {"address_result", "verified"},
        {"address_reason", ""},
        {"offset1_found", "0"},
        {"offset1_wanted", "-0.3"},
        {"offset1_left", "-0.3"},
        {"offset1_result", "written"},
        {"baud_found", "9600"},
        {"baud_wanted", "19200"},
        {"baud_left", "9600"},
        {"baud_result", "failed"},
        {"baud_reason", "exception"},
        // Not part of the work: what the module held, no wish and no result.
        {"type2_found", "PT1000"},
        {"type2_wanted", ""},
        {"type2_left", "PT1000"},
        {"type2_result", ""},
        {"offset2_found", "0.5"},
        {"offset2_reason", ""},
        {"ch1", "25.3"},
        {"ch2", "fault"},
        {"ntc", ""},
        {"json", QFileInfo(w.jsonPath).fileName()}};
    for (const auto& [column, value] : settings)
        EXPECT_EQ(v[column], value) << column.toStdString();
}

TEST_F(RecordFiles, APlainWriteWithoutProfileOrRateLeavesThoseEmpty) {
    ModuleRecord r = SampleRecord();
    r.profile.reset();
    r.baudNow.reset();
    // Both flags are the opposite of the sample's, so that the other word of each is seen. The
    // failed baud setting is still in the record: the writer puts down the verdict it is given and
    // does not work it out again.
    r.passed = true;
    r.interrupted = true;
    const RecordWritten w = WriteRecord(r, path("records.csv"));
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    const auto rows = ParseCsv(ReadAll(w.csvPath));
    ASSERT_EQ(rows.size(), 2u);
    auto v = RowByColumn(rows[0], rows[1]);
    EXPECT_EQ(v["profile"], "");
    EXPECT_EQ(v["baud_now"], "");
    EXPECT_EQ(v["result"], "pass");
    EXPECT_EQ(v["interrupted"], "true");

    const QJsonObject json = ReadJson(w.jsonPath);
    // The key has to be there and hold null. A key that is absent gives an undefined value, for
    // which isNull() is false, so leaving it out would fail.
    EXPECT_TRUE(json.value("profile").isNull());
    EXPECT_TRUE(json.value("baud_now").isNull());
    EXPECT_EQ(json.value("result"), QJsonValue("pass"));
    EXPECT_EQ(json.value("interrupted"), QJsonValue(true));
}

// Appending must not touch what is already in the file. What goes between the old bytes and the
// new row depends on how the file ends and whether it is empty.
TEST_F(RecordFiles, AnExistingCsvIsAppendedToAndKeptByteForByte) {
    const QByteArray header = RecordCsvColumns().join(',').toUtf8();
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray joint;  // what comes between the old bytes and the new row
        int headers;       // lines that are our header after the write
    };
    // A header goes only into an empty file, never under rows that are already there. A last line
    // without its line end gets a CRLF first, since the new row would otherwise run on from
    // "hand,edited".
    const Case cases[] = {
        {"our header and a row, LF line ends",
         header + "\n2026-01-01T00:00:00.000+00:00,\"a,b\",x\n", "", 1},
        {"another header (an older version of the tool)", "when,who\n1,2\r\n", "", 0},
        {"a last line without its line end", header + "\r\nhand,edited", "\r\n", 1},
        {"an empty file", "", header + "\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The address of c less the start of the array is its index, giving 0.csv, 1.csv and so
        // on. This works only while the loop takes each case by reference.
        const QString csvPath = path(QString("%1.csv").arg(&c - cases));
        WriteAll(csvPath, c.before);
        const RecordWritten w = WriteRecord(SampleRecord(), csvPath);
        ASSERT_TRUE(w.ok) << w.error.toStdString();
        const QByteArray after = ReadAll(csvPath);
        ASSERT_TRUE(after.startsWith(c.before + c.joint));
        // Only the new part is parsed. The old bytes may use LF line ends or have a broken last
        // line, which the parser would not split into rows. For the empty file the joint is the
        // header itself, so one row is left here too.
        const QByteArray added = after.mid(c.before.size() + c.joint.size());
        const auto rows = ParseCsv(added);
        ASSERT_EQ(rows.size(), 1u);
        // The row has all present columns even under the foreign header "when,who". A header that
        // is the beginning of the present one is treated differently, as the test of older headers
        // shows.
        EXPECT_EQ(rows[0].size(), RecordCsvColumns().size());
        EXPECT_EQ(rows[0][RecordCsvColumns().indexOf("json")], QFileInfo(w.jsonPath).fileName());
        // A header line ends in either CRLF or LF, and the two searches cannot match the same
        // line, so the sum counts each header once.
        EXPECT_EQ(after.count(header + "\r\n") + after.count(header + "\n"), c.headers);
    }
}

// Three cells that each need quotes for another reason. The bytes are checked before parsing,
// since parsing alone would not show how a cell was quoted.
TEST_F(RecordFiles, ATagWithCommaQuoteAndLineEndIsQuoted) {
    ModuleRecord r = SampleRecord();
    r.tag = QStringLiteral("A,\"B\"\nC");
    r.operatorName = QStringLiteral("\"");
    r.device = QStringLiteral("\r");
    const RecordWritten w = WriteRecord(r, path("records.csv"));
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    const QByteArray bytes = ReadAll(w.csvPath);
    // A cell that begins with a carriage return is a text a spreadsheet would run: it is
    // marked with ' inside its quotes.
    EXPECT_TRUE(bytes.contains(",\"\"\"\",\"A,\"\"B\"\"\nC\",COM3,\"'\r\","))
        << bytes.toStdString();
    const auto rows = ParseCsv(bytes);
    ASSERT_EQ(rows.size(), 2u);
    auto v = RowByColumn(rows[0], rows[1]);
    // The tag begins with a letter, so it has no mark and the plain parser already gives it back
    // whole. The device keeps its mark in this view and loses it only in ReadRecordRows below.
    EXPECT_EQ(v["tag"], r.tag);
    EXPECT_EQ(v["operator"], "\"");
    EXPECT_EQ(v["device"], "'\r");
    EXPECT_EQ(v["port"], "COM3");
    // The result may be empty if the file cannot be read, so it is tested before front() is used.
    const auto read = ReadRecordRows(w.csvPath);
    ASSERT_TRUE(read && read->size() == 1u);
    EXPECT_EQ(read->front().at("tag"), r.tag);
    EXPECT_EQ(read->front().at("operator"), "\"");
    EXPECT_EQ(read->front().at("device"), "\r");
}

// A spreadsheet runs a cell that begins with = + - @, a tab or a CR: such a text goes in after
// a ', and so does a text that begins with ' itself, so that the reader takes off only the
// marks it put there.
TEST(RecordCsv, TextCellsThatASpreadsheetWouldRunAreMarked) {
    struct Case {
        QString text, cell;
    };
    // The first character alone decides. A space or an LF in front, or an = further in, needs no
    // mark. A text that already begins with ' gets one more, so ''=1 is stored with three and
    // comes back with two.
    const Case cases[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+1", "'+1"},
        {"-1.5", "'-1.5"},  // a text, not a number: a tag may look like one
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"'", "''"},
        {"'x", "''x"},
        {"''=1", "'''=1"},
        {"'=1", "''=1"},
        {"", ""},
        {"A-07", "A-07"},
        {"x=1+2", "x=1+2"},
        {" =1", " =1"},
        {"\n", "\n"},
        {QStringLiteral("王工"), QStringLiteral("王工")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CsvTextCell(c.text), c.cell);
        // The reader drops a leading ' only when the character after it is one that calls for a
        // mark: '=1 gives =1 and ''x gives 'x. For 'x the next character is a plain x, so the text
        // stays as it is.
        EXPECT_EQ(TextFromCsvCell(c.cell), c.text);
    }
    // A quote typed by hand into a file (not before a mark) is the user's own and stays.
    for (const QString& typed : {QString("'"), QString("'x"), QString("'A-07'"), QString("x'")})
        EXPECT_EQ(TextFromCsvCell(typed), typed) << typed.toStdString();
}

// Puts a different leading character into each typed text and follows it through three views: the
// stored cell, the row read back and the JSON.
TEST_F(RecordFiles, FormulaTextsAreMarkedInTheCsvReadBackAsTypedAndKeptInTheJson) {
    ModuleRecord r = SampleRecord();
    r.operatorName = QStringLiteral("=cmd|' /C calc'!A0");
    r.tag = QStringLiteral("@tray-1");
    r.port = QStringLiteral("+COM3");
    r.device = QStringLiteral("'/dev/ttyUSB0");
    r.profile->path = QStringLiteral("-line3.ini");
    // Becomes the number -1.5 in the row and must not be marked, although the text "-1.5" would
    // be. The column decides this, not the look of the cell.
    r.asLeft[Item::Offset2] = Value::of(-15);
    const RecordWritten w = WriteRecord(r, path("records.csv"));
    ASSERT_TRUE(w.ok) << w.error.toStdString();

    const auto rows = ParseCsv(ReadAll(w.csvPath));
    ASSERT_EQ(rows.size(), 2u);
    auto cells = RowByColumn(rows[0], rows[1]);
    EXPECT_EQ(cells["operator"], "'=cmd|' /C calc'!A0");
    EXPECT_EQ(cells["tag"], "'@tray-1");
    EXPECT_EQ(cells["port"], "'+COM3");
    EXPECT_EQ(cells["device"], "''/dev/ttyUSB0");
    EXPECT_EQ(cells["profile"], "'-line3.ini");
    // Numbers stay numbers, a minus and all.
    EXPECT_EQ(cells["offset1_wanted"], "-0.3");
    EXPECT_EQ(cells["offset1_left"], "-0.3");
    EXPECT_EQ(cells["offset2_left"], "-1.5");
    EXPECT_EQ(cells["json"], QFileInfo(w.jsonPath).fileName());

    // This reader takes the marks off, so the texts equal what was typed while the negative number
    // is unchanged.
    const auto read = ReadRecordRows(w.csvPath);
    ASSERT_TRUE(read && read->size() == 1u);
    const auto& back = read->front();
    EXPECT_EQ(back.at("operator"), r.operatorName);
    EXPECT_EQ(back.at("tag"), r.tag);
    EXPECT_EQ(back.at("port"), r.port);
    EXPECT_EQ(back.at("device"), r.device);
    EXPECT_EQ(back.at("profile"), r.profile->path);
    EXPECT_EQ(back.at("offset2_left"), "-1.5");

    // The JSON keeps the texts without marks, so it can be compared with what was typed directly.
    const QJsonObject json = ReadJson(w.jsonPath);
    EXPECT_EQ(json.value("operator"), QJsonValue(r.operatorName));
    EXPECT_EQ(json.value("tag"), QJsonValue(r.tag));
    EXPECT_EQ(json.value("port"), QJsonValue(r.port));
    EXPECT_EQ(json.value("device"), QJsonValue(r.device));
    EXPECT_EQ(json.value("profile").toObject().value("path"), QJsonValue(r.profile->path));
}

// The count-up finds the last module of the profile by its path as read back: a path that had
// to be marked is still the profile's, and one that begins with ' is not taken for marked.
TEST_F(RecordFiles, TheAddressCountsUpFromAProfileWhosePathWasMarked) {
    int n = 0;
    for (const QString& profilePath :
         {QString("=line.ini"), QString("-line.ini"), QString("'line'.ini"), QString("''=x")}) {
        SCOPED_TRACE(profilePath.toStdString());
        // A CSV of its own for each path, so that modules of an earlier round are not found.
        const QString csvPath = path(QString("%1.csv").arg(++n));
        const QByteArray text = "[profile]\naddress = 7\naddress_step = 3\n";
        const ProfileReading reading = ReadProfile(text, profilePath);
        ASSERT_TRUE(reading.profile);
        // The CSV does not exist yet, and the profile's own address is the first one handed out.
        EXPECT_EQ(NextStationAddress(*reading.profile, csvPath), 7);  // no module of it yet
        ModuleRecord r = SampleRecord();  // its address took: 7, verified
        r.profile = reading.profile;
        ASSERT_TRUE(WriteRecord(r, csvPath).ok);
        // The last module of this profile took address 7, and the step is 3, so the next is 7 + 3
        // = 10.
        EXPECT_EQ(NextStationAddress(*reading.profile, csvPath), 10);
        // Another profile's modules do not count, however alike its path reads.
        const QString other =
            profilePath.startsWith('\'') ? profilePath.mid(1) : QStringLiteral("'") + profilePath;
        // The path =line.ini is stored as '=line.ini, which is exactly the lookalike's path.
        // Comparing raw cells would take the two for one profile and give 10; comparing the
        // unmarked paths gives 7.
        const ProfileReading lookalike = ReadProfile(text, other);
        ASSERT_TRUE(lookalike.profile);
        EXPECT_EQ(NextStationAddress(*lookalike.profile, csvPath), 7) << other.toStdString();
    }
}

// ---- The JSON file -------------------------------------------------------------------------

TEST_F(RecordFiles, JsonHoldsEveryName) {
    const RecordWritten w = WriteRecord(SampleRecord(), path("records.csv"));
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    const QJsonObject json = ReadJson(w.jsonPath);

    // The full set of keys for a record without a kind. The lists are compared after sorting, so
    // an extra key fails as well as a missing one; the order in this list does not matter.
    const QStringList names = {"time",        "operator", "tag",      "port",
                               "device",      "profile",  "as_found", "as_left",
                               "settings",    "trims",    "result",   "baud_now",
                               "interrupted", "csv",      "sha256",   "previous"};
    QStringList keys = json.keys();
    keys.sort();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(keys, sorted);

    EXPECT_EQ(json.value("time"), QJsonValue("2026-03-05T14:07:09.045+08:00"));
    EXPECT_EQ(json.value("operator"), QJsonValue(QStringLiteral("王工")));
    EXPECT_EQ(json.value("tag"), QJsonValue("L3-07"));
    EXPECT_EQ(json.value("port"), QJsonValue("COM3"));
    EXPECT_EQ(json.value("device"), QJsonValue("/dev/ttyUSB0"));
    EXPECT_EQ(json.value("csv"), QJsonValue(w.csvPath));
    EXPECT_EQ(json.value("result"), QJsonValue("fail"));
    EXPECT_EQ(json.value("baud_now"), QJsonValue(9600));
    EXPECT_EQ(json.value("interrupted"), QJsonValue(false));
    EXPECT_EQ(json.value("trims"), QJsonValue(QJsonArray()));

    const QJsonObject profile = json.value("profile").toObject();
    EXPECT_EQ(profile.value("path"), QJsonValue("/srv/line3.ini"));
    EXPECT_EQ(profile.value("address"), QJsonValue(7));
    EXPECT_EQ(profile.value("offset1"), QJsonValue(-0.3));
    EXPECT_EQ(profile.value("baud"), QJsonValue(19200));
    // One entry for each of the three settings in the sample's profile text.
    EXPECT_EQ(profile.value("raw").toArray().size(), 3);

    for (const char* snapshot : {"as_found", "as_left"}) {
        const QJsonObject s = json.value(snapshot).toObject();
        // Every item has its key in both snapshots, with null where nothing was read. contains()
        // is true for a null value, so this separates "not read" from a key left out.
        for (Item item : kAllItems) EXPECT_TRUE(s.contains(ItemName(item))) << snapshot;
        EXPECT_EQ(s.value("faults"), QJsonValue(QJsonArray{"ch2"})) << snapshot;
    }
    EXPECT_EQ(json.value("as_found").toObject().value("ch1"), QJsonValue(25.3));
    EXPECT_EQ(json.value("as_found").toObject().value("ntc"), QJsonValue(30.1));
    EXPECT_TRUE(json.value("as_left").toObject().value("ntc").isNull());
    EXPECT_EQ(json.value("as_left").toObject().value("address"), QJsonValue(7));

    const QJsonArray settings = json.value("settings").toArray();
    ASSERT_EQ(settings.size(), 3);
    // SettingResult::json() does not include the detail, which the record adds. It is checked and
    // taken off first, and what remains must equal the setting's own JSON.
    QJsonObject baud = settings[2].toObject();
    EXPECT_EQ(baud.value("detail"), QJsonValue(QStringLiteral("异常码 03 (非法数据值)")));
    baud.remove("detail");
    EXPECT_EQ(baud, SampleRecord().settings[2].json());
    EXPECT_EQ(settings[0].toObject().value("detail"), QJsonValue(""));

    // The first record of its folder's chain.
    EXPECT_TRUE(json.value("previous").isNull());
    // The hash is worked out from the object with its sha256 already in place, so that field
    // cannot be part of what is hashed.
    EXPECT_EQ(json.value("sha256"), QJsonValue(RecordHash(json)));

    // What RecordJson gives is what the file holds, but for the CSV path and the chain's
    // links it cannot know.
    QJsonObject direct = RecordJson(SampleRecord());
    EXPECT_TRUE(direct.value("csv").isNull());
    direct.insert("csv", w.csvPath);
    // Both links are copied from the file, so this comparison covers the other keys; the links
    // themselves are checked just above.
    for (const char* key : {"sha256", "previous"}) direct.insert(key, json.value(key));
    EXPECT_EQ(direct, json);
}

TEST(RecordJson, TimeAlwaysCarriesItsOffsetAndMilliseconds) {
    struct Case {
        QDateTime time;
        const char* text;
    };
    // Covers an offset east, one west with a half hour (-12600 seconds is -03:30) and UTC, which
    // is written +00:00 and not Z. The last case has no milliseconds set and must still show .000.
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 45), QTimeZone(8 * 3600)),
         "2026-03-05T14:07:09.045+08:00"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), QTimeZone(-(3 * 3600 + 1800))),
         "2026-12-31T23:59:59.999-03:30"},
        {QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()),
         "2026-01-02T03:04:05.000+00:00"},
    };
    for (const Case& c : cases) {
        ModuleRecord r;
        r.time = c.time;
        EXPECT_EQ(RecordJson(r).value("time"), QJsonValue(c.text));
    }
    // Local time too: the offset of that moment, and the text reads back as the same moment.
    ModuleRecord local;
    // Made in the machine's zone, so the offset is not known beforehand; the pattern fixes all but
    // that part.
    local.time = QDateTime(QDate(2026, 7, 1), QTime(8, 0, 0, 1));
    const QString text = RecordJson(local).value("time").toString();
    EXPECT_TRUE(
        QRegularExpression(R"(^2026-07-01T08:00:00\.001[+-]\d\d:\d\d$)").match(text).hasMatch())
        << text.toStdString();
    // QDateTime compares moments, so this holds although the value read back carries a fixed
    // offset rather than the local zone.
    EXPECT_EQ(QDateTime::fromString(text, Qt::ISODateWithMs), local.time);
}

TEST(RecordJson, FileNameIsTheTimeAndTheTagMadeSafe) {
    struct Case {
        QString tag;
        QString name;
    };
    // Unsuitable characters become _, with a run of them giving only one, and none is left at
    // either end. So ../../etc/passwd becomes etc_passwd and cannot name another folder. If
    // nothing is left, the dash before the tag goes too. Long tags are cut to 64 characters.
    const Case cases[] = {
        {"", "20260305-140709-045.json"},
        {"L3-07", "20260305-140709-045-L3-07.json"},
        {QStringLiteral("模块 7/B"), QStringLiteral("20260305-140709-045-模块_7_B.json")},
        {"../../etc/passwd", "20260305-140709-045-etc_passwd.json"},
        {"a:b*c?d\"e<f>g|h\\i\tj", "20260305-140709-045-a_b_c_d_e_f_g_h_i_j.json"},
        {"  ..  ", "20260305-140709-045.json"},
        {QString(100, 'x'), "20260305-140709-045-" + QString(64, 'x') + ".json"},
        // A character outside the basic plane is kept whole or replaced whole.
        {QString::fromUtf8("\xF0\x9D\x90\x80z\xF0\x9F\x98\x80"),
         QString::fromUtf8("20260305-140709-045-\xF0\x9D\x90\x80z.json")},
    };
    // The time part shows the clock of the record's own offset, 14:07:09.045 at +08:00, not UTC.
    for (const Case& c : cases) {
        ModuleRecord r;
        r.time = kTime;
        r.tag = c.tag;
        EXPECT_EQ(RecordJsonFileName(r), c.name) << c.tag.toStdString();
    }
}

// Time and tag alone do not make a file name unique. The second and third records get -2 and -3,
// and the files written earlier must keep their content.
TEST_F(RecordFiles, RecordsOfTheSameMillisecondAndTagEachGetTheirOwnJsonFile) {
    std::vector<RecordWritten> written;
    for (const char* who : {"first", "second", "third"}) {
        ModuleRecord r = SampleRecord();
        r.operatorName = who;
        // All three go to the same CSV, which ends up with a header and three rows.
        written.push_back(WriteRecord(r, path("records.csv")));
        ASSERT_TRUE(written.back().ok) << written.back().error.toStdString();
    }
    EXPECT_EQ(QFileInfo(written[0].jsonPath).fileName(), "20260305-140709-045-L3-07.json");
    EXPECT_EQ(QFileInfo(written[1].jsonPath).fileName(), "20260305-140709-045-L3-07-2.json");
    EXPECT_EQ(QFileInfo(written[2].jsonPath).fileName(), "20260305-140709-045-L3-07-3.json");
    EXPECT_EQ(ReadJson(written[0].jsonPath).value("operator"), QJsonValue("first"));
    EXPECT_EQ(ReadJson(written[1].jsonPath).value("operator"), QJsonValue("second"));
    EXPECT_EQ(ReadJson(written[2].jsonPath).value("operator"), QJsonValue("third"));

    const auto rows = ParseCsv(ReadAll(path("records.csv")));
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        // Row 0 is the header, so record i is in row i + 1. Each row has to name its own JSON
        // file, suffix included.
        auto v = RowByColumn(rows[0], rows[i + 1]);
        EXPECT_EQ(v["json"], QFileInfo(written[i].jsonPath).fileName());
    }
}

TEST_F(RecordFiles, ARecordWithoutTimeIsWrittenWithTheTimeOfWriting) {
    ModuleRecord r = SampleRecord();
    r.time = QDateTime();
    // The written time must lie between the two clock readings. The text keeps milliseconds, the
    // same resolution as the clock gives, so no rounding can push it below the first one; equal
    // times are allowed.
    const QDateTime before = QDateTime::currentDateTime();
    const RecordWritten w = WriteRecord(r, path("records.csv"));
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    const QDateTime stamped =
        QDateTime::fromString(ReadJson(w.jsonPath).value("time").toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(stamped.isValid());
    EXPECT_LE(before, stamped);
    EXPECT_LE(stamped, after);
}

// ---- Reading a record back -------------------------------------------------------------------

TEST(RecordFromJson, GivesBackWhatRecordJsonWrote) {
    ModuleRecord plain = SampleRecord();  // a plain write that passed, stopped by the user
    plain.profile.reset();
    plain.baudNow.reset();
    plain.passed = true;
    plain.interrupted = true;

    ModuleRecord bench = SampleRecord();  // trims, every key of a profile, odd values
    bench.profile = ReadProfile(
                        "[profile]\naddress = 20\naddress_step = 2\nbaud = 19200\n"
                        "type1 = PT1000\ntype2 = pt100\noffset1 = -12.8\noffset2 = 12.7\n"
                        "tolerance = 0.2\nreference1 = -20.5\nreference2 = 850\n",
                        "/srv/bench.ini")
                        .profile;
    ASSERT_TRUE(bench.profile);
    // The code is not kept in the JSON, only that the value was invalid. That is why the round
    // trip below compares JSON with JSON and not record with record.
    bench.asFound[Item::Type2] = Value::invalid(7);  // a code that is no sensor type
    bench.asLeft[Item::Ch1] = Value::of(-2048);
    // Reads as -0.1, where the whole part is zero and the minus sign is easily lost. The -2048
    // above reads as -204.8.
    bench.asLeft[Item::Ch2] = Value::of(-1);
    // A record holds trims as finished JSON objects, so they have to pass through unchanged.
    bench.trims = {QJsonObject{{"channel", "ch1"},
                               {"reference", 25},
                               {"reading", 24.6},
                               {"offset_old", 0.2},
                               {"offset_new", 0.6},
                               {"error_before", -0.4},
                               {"error_after", 0},
                               {"result", "pass"},
                               {"written", true}}};
    bench.settings.push_back({Item::Type2,
                              Outcome::Skipped,
                              Value::invalid(7),
                              Value::of(0),
                              Value::none(),
                              Reason::Skipped,
                              {}});
    // A wanted value that does not fit the setting has to survive as it was asked for: 400 is kept
    // beside the reason that it was out of range.
    bench.settings.push_back({Item::Offset2,
                              Outcome::Failed,
                              Value::of(0),
                              Value::of(400),
                              Value::of(0),
                              Reason::OutOfRange,
                              {}});

    // The last case is a record with nothing set, so that an invalid time, an absent profile and
    // empty snapshots also survive the round trip.
    const struct {
        const char* name;
        ModuleRecord record;
    } cases[] = {{"a profile applied", SampleRecord()},
                 {"a plain write", plain},
                 {"trims and odd values", bench},
                 {"nothing read", ModuleRecord{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject json = RecordJson(c.record);
        // Writing, reading and writing again must give the same object. A field that both
        // directions dropped would go unnoticed here, so the fields are also checked one by one
        // below.
        EXPECT_EQ(RecordJson(RecordFromJson(json)), json);
    }

    const ModuleRecord back = RecordFromJson(RecordJson(SampleRecord()));
    EXPECT_EQ(back.time, kTime);
    // Checked apart from the time, since two QDateTimes are equal when they mean the same moment,
    // whatever their offsets.
    EXPECT_EQ(back.time.offsetFromUtc(), 8 * 3600);
    EXPECT_EQ(back.operatorName, QStringLiteral("王工"));
    EXPECT_EQ(back.device, "/dev/ttyUSB0");
    EXPECT_EQ(back.asFound[Item::Ch1], Value::of(253));
    // The fault comes back from the snapshot's list of faults; the ntc below is null with no
    // reason given and so comes back as not read.
    EXPECT_EQ(back.asLeft[Item::Ch2], Value::fault());
    EXPECT_EQ(back.asLeft[Item::Ntc], Value::none());
    EXPECT_EQ(back.asLeft[Item::Offset1], Value::of(-3));
    EXPECT_EQ(back.asFound[Item::Type2], Value::of(1));
    ASSERT_EQ(back.settings.size(), 3u);
    EXPECT_EQ(back.settings[2].item, Item::Baud);
    EXPECT_EQ(back.settings[2].outcome, Outcome::Failed);
    EXPECT_EQ(back.settings[2].reason, Reason::Exception);
    EXPECT_EQ(back.settings[2].wanted, Value::of(19200));
    EXPECT_EQ(back.settings[2].detail, QStringLiteral("异常码 03 (非法数据值)"));
    ASSERT_TRUE(back.profile);
    // Wanted gives the stored form, so the profile's -0.3 is -3 here.
    EXPECT_EQ(Wanted(*back.profile, Item::Offset1), Value::of(-3));
    EXPECT_EQ(back.profile->path, "/srv/line3.ini");
    EXPECT_EQ(back.profile->entries.size(), 3u);
    EXPECT_EQ(back.baudNow, 9600);
    EXPECT_FALSE(back.passed);
}

// A module whose channels were refused, whose type and rate codes were no values and which
// went silent as left: each item's reason goes into its snapshot's "unread", beside "faults",
// and comes back with it.
ModuleRecord UnreadRecord() {
    ModuleRecord r = SampleRecord();
    r.asFound[Item::Ch1] = Value::exception();
    r.asFound[Item::Type2] = Value::invalid(253);
    r.asFound[Item::Baud] = Value::invalid(40);
    // Copied after the three unreadable values are set, so ch1 and type2 are unread in both
    // snapshots. The lines below then make baud readable again and ntc silent.
    r.asLeft = r.asFound;
    r.asLeft[Item::Baud] = Value::of(9600);
    r.asLeft[Item::Ntc] = Value::noAnswer();
    r.asLeft[Item::Offset2] = Value::none();  // not asked for: no reason
    return r;
}

TEST(RecordJson, SaysWhyEachValueWasNotReadAndReadsItBack) {
    const QJsonObject json = RecordJson(UnreadRecord());
    const QJsonObject found = json.value("as_found").toObject();
    const QJsonObject left = json.value("as_left").toObject();
    // Three items and no more: the ch2 fault has its own list and is not repeated among the
    // unread.
    EXPECT_EQ(
        found.value("unread"),
        QJsonValue(QJsonObject{{"ch1", "exception"}, {"type2", "invalid"}, {"baud", "invalid"}}));
    EXPECT_EQ(
        left.value("unread"),
        QJsonValue(QJsonObject{{"ch1", "exception"}, {"type2", "invalid"}, {"ntc", "no_answer"}}));
    for (const char* name : {"ch1", "type2", "baud"})
        EXPECT_TRUE(found.value(name).isNull()) << name;
    EXPECT_EQ(left.value("baud"), QJsonValue(9600));
    EXPECT_EQ(found.value("faults"), QJsonValue(QJsonArray{"ch2"}));  // faults keep their place
    // Nothing unread: an empty object, always there.
    EXPECT_EQ(RecordJson(SampleRecord()).value("as_found").toObject().value("unread"),
              QJsonValue(QJsonObject()));
    EXPECT_EQ(RecordJson(ModuleRecord{}).value("as_left").toObject().value("unread"),
              QJsonValue(QJsonObject()));

    const ModuleRecord back = RecordFromJson(json);
    EXPECT_EQ(back.asFound[Item::Ch1], Value::exception());
    // Only the kind is compared, because the code 253 was not written to the JSON and cannot come
    // back.
    EXPECT_EQ(back.asFound[Item::Type2].kind, Value::Kind::Invalid);
    EXPECT_EQ(back.asFound[Item::Baud].kind, Value::Kind::Invalid);
    EXPECT_EQ(back.asLeft[Item::Ntc], Value::noAnswer());
    EXPECT_EQ(back.asLeft[Item::Offset2], Value::none());
    EXPECT_EQ(back.asLeft[Item::Ch2], Value::fault());
    EXPECT_EQ(RecordJson(back), json);

    // A reason beside a value, or one that is none, is passed over; an older record that
    // wrote a type code as its number reads it as invalid.
    QJsonObject odd = json;
    // Replaces the whole snapshot, so the items not named here are missing from it.
    odd.insert("as_found",
               QJsonObject{{"ch1", 20.5},
                           {"type1", "253"},
                           {"ntc", QJsonValue::Null},
                           {"unread", QJsonObject{{"ch1", "exception"}, {"ntc", "tired"}}}});
    const ModuleRecord r = RecordFromJson(odd);
    // The number wins over the reason beside it: 20.5 becomes 205 in tenths. For ntc there is no
    // number and the reason is unknown, which leaves it simply not read.
    EXPECT_EQ(r.asFound[Item::Ch1], Value::of(205));
    EXPECT_EQ(r.asFound[Item::Ntc], Value::none());
    EXPECT_EQ(r.asFound[Item::Type1].kind, Value::Kind::Invalid);
}

// In the CSV an invalid value is written "invalid", as a sensor fault is "fault"; a value not
// answered stays empty.
TEST_F(RecordFiles, TheCsvWritesAnInvalidValueAsInvalid) {
    const RecordWritten w = WriteRecord(UnreadRecord(), path("records.csv"));
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    const auto rows = ParseCsv(ReadAll(w.csvPath));
    ASSERT_EQ(rows.size(), 2u);
    auto v = RowByColumn(rows[0], rows[1]);
    // The word stands in for the code 253, so the cell cannot be taken for a sensor type.
    EXPECT_EQ(v["type2_found"], "invalid");
    EXPECT_EQ(v["type2_left"], "invalid");
    EXPECT_EQ(v["ch1"], "");  // refused
    EXPECT_EQ(v["ntc"], "");  // no answer
    EXPECT_EQ(v["ch2"], "fault");
}

TEST_F(RecordFiles, AWrittenFileReadsBackAsTheRecord) {
    const RecordWritten w = WriteRecord(SampleRecord(), path("records.csv"));
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    const QJsonObject file = ReadJson(w.jsonPath);
    // The CSV path and the chain's links come from the writing and not from the record, so they
    // are put back by hand; all other keys have to survive the reading.
    QJsonObject again = RecordJson(RecordFromJson(file));
    again.insert("csv", w.csvPath);
    for (const char* key : {"sha256", "previous"}) again.insert(key, file.value(key));
    EXPECT_EQ(again, file);
}

// Reading is lenient: a key that is absent or holds an unknown word leaves the default and does
// not make the whole record fail.
TEST(RecordFromJson, WhatIsMissingOrUnknownKeepsTheDefaults) {
    const ModuleRecord empty = RecordFromJson(QJsonObject());
    EXPECT_FALSE(empty.time.isValid());
    EXPECT_FALSE(empty.profile);
    EXPECT_FALSE(empty.baudNow);
    EXPECT_FALSE(empty.passed);
    EXPECT_FALSE(empty.interrupted);
    EXPECT_TRUE(empty.settings.empty());
    EXPECT_TRUE(empty.trims.isEmpty());
    for (Item item : kAllItems) {
        EXPECT_EQ(empty.asFound[item], Value::none()) << ItemName(item).toStdString();
        EXPECT_EQ(empty.asLeft[item], Value::none()) << ItemName(item).toStdString();
    }

    // Each entry has one thing wrong: a time that is no time, a verdict in capitals, a number
    // given as a word, an unknown sensor type, an unknown setting, and an unknown result and
    // reason. The fault of ch2 is valid and must still be read.
    const QJsonObject odd{
        {"time", "yesterday"},
        {"result", "PASS"},  // only "pass" passes
        {"as_left", QJsonObject{{"ch1", "hot"}, {"type1", "PT50"}, {"faults", QJsonArray{"ch2"}}}},
        {"settings",
         QJsonArray{QJsonObject{{"name", "colour"}, {"result", "verified"}},
                    QJsonObject{{"name", "baud"}, {"result", "maybe"}, {"reason", "tired"}}}},
    };
    const ModuleRecord r = RecordFromJson(odd);
    EXPECT_FALSE(r.time.isValid());
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.asLeft[Item::Ch1], Value::none());
    EXPECT_EQ(r.asLeft[Item::Type1], Value::none());
    EXPECT_EQ(r.asLeft[Item::Ch2], Value::fault());
    // "colour" is no item, so its entry is dropped. "baud" is one, so its entry stays, with the
    // unknown words read as skipped and without a reason.
    ASSERT_EQ(r.settings.size(), 1u);
    EXPECT_EQ(r.settings[0].item, Item::Baud);
    EXPECT_EQ(r.settings[0].outcome, Outcome::Skipped);
    EXPECT_EQ(r.settings[0].reason, Reason::None);
}

// ---- Records that cannot be written ----------------------------------------------------------

TEST_F(RecordFiles, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
    WriteAll(path("plain"), "not a folder\n");
    // Taken after "plain" is made, so the listing holds that one file and any other name seen
    // later was left by the failed write.
    const QStringList before = FilesUnder(dir.path());
    // The file stands where a folder is needed: once as the CSV's own folder and once as the
    // parent of a folder still to be made.
    for (const QString& csvPath : {path("plain/records.csv"), path("plain/sub/records.csv")}) {
        SCOPED_TRACE(csvPath.toStdString());
        const RecordWritten w = WriteRecord(SampleRecord(), csvPath);
        EXPECT_FALSE(w.ok);
        EXPECT_TRUE(w.jsonPath.isEmpty());
        EXPECT_TRUE(w.error.contains(QStringLiteral("记录未保存"))) << w.error.toStdString();
        // The message has to name the file that is in the way, not only the path that was asked
        // for.
        EXPECT_TRUE(w.error.contains(path("plain"))) << w.error.toStdString();
        EXPECT_EQ(FilesUnder(dir.path()), before);
        EXPECT_EQ(ReadAll(path("plain")), "not a folder\n");
    }
}

TEST_F(RecordFiles, ACsvThatCannotBeOpenedLeavesNoJsonBehind) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("records.csv"));  // a folder where the file should be
    const QStringList before = FilesUnder(dir.path());
    const RecordWritten w = WriteRecord(SampleRecord(), path("records.csv"));
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.error.contains(path("records.csv"))) << w.error.toStdString();
    // The row and the JSON file go together: if the CSV cannot be opened, no JSON file may remain
    // that no row points to.
    EXPECT_EQ(FilesUnder(dir.path()), before);
}

TEST_F(RecordFiles, WhyARecordWasNotSavedIsSaidInEnglish) {
    // Must live until the last WriteRecord below, since the error texts are made during those
    // calls.
    EnglishScope english;
    ASSERT_TRUE(english.loaded());
    WriteAll(path("plain"), "not a folder\n");
    // The messages give absolute paths, so the expected text is built from absolute ones too.
    const QString plain = QFileInfo(path("plain")).absoluteFilePath();
    // Two paths are named: the folder that could not be made, and the file further up that
    // prevents it.
    EXPECT_EQ(WriteRecord(SampleRecord(), path("plain/sub/records.csv")).error,
              "Record not saved: cannot create folder " + plain + "/sub: " + plain +
                  " is a file, not a folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("records.csv"));
    const QString csv = QFileInfo(path("records.csv")).absoluteFilePath();
    EXPECT_EQ(WriteRecord(SampleRecord(), csv).error,
              "Record not saved: cannot open record file " + csv + ": it is a folder");
}

// ---- Where records go -------------------------------------------------------------------------

TEST(RecordsFolder, IsTheSettingAndIsMadeWhenMissing) {
    TempSettings settings;
    QTemporaryDir data;
    const QString folder = data.filePath("line 3/records");
    settings.set("Config/RecordsFolder", folder);
    // The call both answers and makes the folder, parents included, so the isDir check has to come
    // after it.
    EXPECT_EQ(RecordsFolder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(DefaultRecordFile(), folder + "/records.csv");

    // An empty csv path means the default file.
    const RecordWritten w = WriteRecord(SampleRecord(), QString());
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    EXPECT_EQ(w.csvPath, folder + "/records.csv");
    EXPECT_EQ(QFileInfo(w.jsonPath).absolutePath(), folder);
}

TEST(RecordsFolder, StartsWithTheHomeFolderForATilde) {
    TempSettings settings;
    QTemporaryDir home;
    // The home folder is pointed at a temporary one before the call, so that ~ leads there and the
    // new folder is not made in the real home.
    ScopedEnv env("HOME", QFile::encodeName(home.path()));
    settings.set("Config/RecordsFolder", "~/kx72 records");
    EXPECT_EQ(RecordsFolder(), home.path() + "/kx72 records");
    EXPECT_TRUE(QFileInfo(home.path() + "/kx72 records").isDir());
}

TEST(RecordsFolder, DefaultsToTheUsersDataFolder) {
    TempSettings settings;  // no Config/RecordsFolder
    QTemporaryDir data;
    // With no setting, the base comes from this variable; it is set first so that the folder is
    // made below the temporary one.
    ScopedEnv env("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString expected = data.path() + "/kx72/records";
    EXPECT_EQ(RecordsFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(DefaultRecordFile(), expected + "/records.csv");

    settings.set("Config/RecordsFolder", "");  // written but empty: still the default
    EXPECT_EQ(RecordsFolder(), expected);
}

// ---- Records of calibration: what the work was judged by -----------------------------------

Instrument Thermometer() {
    // The uncertainty of 0.025 is chosen to go with the tolerance of 0.2 used below: their ratio
    // is 8, the figure expected as tur in the JSON and the CSV.
    Instrument i;
    i.id = QStringLiteral("PRT-7");
    i.description = QStringLiteral("Pt100 reference thermometer");
    i.certificate = QStringLiteral("2026-0142");
    i.uncertainty = 0.025;
    i.validUntil = QDate(2027, 6, 30);
    return i;
}

QJsonObject TrimJson(const char* channel, double errorAfter, const char* verdict) {
    TrimResult t;
    // The name is looked up without a test for failure, so callers must give the name of a real
    // item.
    t.channel = *ItemFromName(QString::fromLatin1(channel));
    t.reference = 25.0;
    // Only "pass" ends the trim as passed. A conditional verdict counts as a failed trim, which is
    // why its result reads "fail" further on.
    t.end = QString(verdict) == "pass" ? TrimEnd::Pass : TrimEnd::Fail;
    t.errorBefore = 0.5;
    t.errorAfter = errorAfter;
    t.judgement = JudgePoint(errorAfter, 0.2, DecisionRule::Guarded, Thermometer());
    // Ties the verdict the caller names to the one JudgePoint gives. If the judging rule changes,
    // the sample fails here and not in some later comparison.
    EXPECT_EQ(PointVerdictName(t.judgement->verdict), verdict);
    return t.json();
}

// The sample record as this version writes it: a profile applied with a trim of channel 1.
ModuleRecord TrimmedRecord() {
    ModuleRecord r = SampleRecord();
    // The kind is what makes the JSON carry the instrument, tolerance, settling and the other
    // newer keys.
    r.kind = QStringLiteral("apply");
    r.serial = QStringLiteral("SN-0042");
    r.instrument = Thermometer();
    r.tolerance = 0.2;
    r.decisionRule = DecisionRule::Guarded;
    SettleOptions s;
    s.band = 0.05;
    s.holdS = 30;
    s.intervalMs = 1000;
    s.limitS = 600;
    r.settling = s;
    // Only channel 1 has an error as found, so channel 2 has to show up as null in the JSON and as
    // an empty cell in the CSV.
    r.asFoundError[Item::Ch1] = 0.8;
    // The error 0.18 is inside the tolerance of 0.2, but the margin of 0.02 is smaller than the
    // uncertainty of 0.025. Under the guarded rule that is conditional and not a pass.
    r.trims = {TrimJson("ch1", 0.18, "conditional")};
    r.warnings = {QStringLiteral("ch2 的原始误差未测得: 读数未稳定")};
    return r;
}

// A check of channel 2 at three points after a trim.
ModuleRecord CheckRecord() {
    ModuleRecord r;
    r.time = kTime;
    // The operator and the serial begin with = and +, so the check rows can show that typed texts
    // are marked there as well.
    r.operatorName = QStringLiteral("=王工");
    r.tag = QStringLiteral("L3-07");
    r.serial = QStringLiteral("+SN-0042");
    r.port = QStringLiteral("COM3");
    r.instrument = Thermometer();
    std::vector<CheckPointResult> points;
    // The reference is the nominal value plus 0.01, so the errors are 0.01, 0.10 and 0.30. With a
    // tolerance of 0.2 and the simple rule the first two points pass and the last fails.
    for (const auto& [nominal, reading] :
         std::vector<std::pair<double, double>>{{0, 0.02}, {50, 50.11}, {100, 100.31}}) {
        CheckPointResult p;
        p.nominal = nominal;
        p.reference = nominal + 0.01;
        p.reading = reading;
        // Rounded to hundredths because 50.11 - 50.01 is not exactly 0.1 in floating point, and
        // the tests compare with exactly 0.1.
        p.error = Hundredths(reading - p.reference);
        p.judgement = JudgePoint(*p.error, 0.2, DecisionRule::Simple, Thermometer());
        p.settle.end = SettleEnd::Settled;
        p.settle.mean = reading;
        p.settle.samples = 21;
        points.push_back(p);
    }
    CheckOptions o;
    o.instrument = Thermometer();
    TakeCheck(r, Item::Ch2, points, o, false);
    // Names the JSON file of the trim that the check follows. Left empty, it is written as null.
    r.afterTrim = QStringLiteral("20260305-140000-000-L3-07.json");
    return r;
}

TEST(RecordJson, ARecordWithAKindCarriesWhatItWasJudgedBy) {
    const QJsonObject json = RecordJson(TrimmedRecord());
    EXPECT_EQ(json.value("kind"), QJsonValue("apply"));
    EXPECT_EQ(json.value("serial"), QJsonValue("SN-0042"));
    EXPECT_EQ(json.value("instrument"),
              QJsonValue(QJsonObject{{"id", "PRT-7"},
                                     {"description", "Pt100 reference thermometer"},
                                     {"certificate", "2026-0142"},
                                     {"uncertainty", 0.025},
                                     {"valid_until", "2027-06-30"}}));
    // Both channels are always listed, and null says that the error was not measured.
    EXPECT_EQ(json.value("as_found_error"),
              QJsonValue(QJsonObject{{"ch1", 0.8}, {"ch2", QJsonValue()}}));
    EXPECT_EQ(json.value("tolerance"), QJsonValue(0.2));
    EXPECT_EQ(json.value("decision_rule"), QJsonValue("guarded"));
    EXPECT_EQ(json.value("settling"),
              QJsonValue(QJsonObject{
                  {"band", 0.05}, {"hold", 30}, {"interval_ms", 1000}, {"limit", 600}}));
    EXPECT_EQ(json.value("warnings"),
              QJsonValue(QJsonArray{QStringLiteral("ch2 的原始误差未测得: 读数未稳定")}));
    const QJsonObject trim = json.value("trims").toArray().at(0).toObject();
    for (const char* key : {"reading", "error_before", "error_after", "result", "tolerance",
                            "uncertainty", "tur", "decision_rule", "verdict"})
        EXPECT_TRUE(trim.contains(key)) << key;
    EXPECT_EQ(trim.value("verdict"), QJsonValue("conditional"));
    EXPECT_EQ(trim.value("result"), QJsonValue("fail"));
    // Tolerance over uncertainty: 0.2 / 0.025 = 8.
    EXPECT_EQ(trim.value("tur"), QJsonValue(8.0));
    // The keys of a check only on a check.
    for (const char* key : {"channel", "points", "span_error", "after_trim"})
        EXPECT_FALSE(json.contains(key)) << key;

    ModuleRecord none = TrimmedRecord();
    none.instrument.reset();
    none.settling.reset();
    none.asFoundError.clear();
    // An instrument or settling that is not known is written as null with its key kept, so a
    // reader can tell it from an older record that has no such key.
    const QJsonObject bare = RecordJson(none);
    EXPECT_TRUE(bare.value("instrument").isNull());
    EXPECT_TRUE(bare.value("settling").isNull());
    EXPECT_EQ(bare.value("as_found_error"),
              QJsonValue(QJsonObject{{"ch1", QJsonValue()}, {"ch2", QJsonValue()}}));

    const QJsonObject check = RecordJson(CheckRecord());
    EXPECT_EQ(check.value("kind"), QJsonValue("check"));
    EXPECT_EQ(check.value("channel"), QJsonValue("ch2"));
    // The errors grow along the range instead of staying alike, and the check has to say so with
    // this flag and with the warning looked for below.
    EXPECT_EQ(check.value("span_error"), QJsonValue(true));  // 0.01, 0.1, 0.3
    EXPECT_EQ(check.value("after_trim"), QJsonValue("20260305-140000-000-L3-07.json"));
    EXPECT_EQ(check.value("result"), QJsonValue("fail"));
    const QJsonArray points = check.value("points").toArray();
    ASSERT_EQ(points.size(), 3);
    const QJsonObject middle = points[1].toObject();
    EXPECT_EQ(middle.value("nominal"), QJsonValue(50));
    EXPECT_EQ(middle.value("reference"), QJsonValue(50.01));
    EXPECT_EQ(middle.value("reading"), QJsonValue(50.11));
    EXPECT_EQ(middle.value("error"), QJsonValue(0.1));
    EXPECT_EQ(middle.value("verdict"), QJsonValue("pass"));
    EXPECT_EQ(points[2].toObject().value("verdict"), QJsonValue("fail"));
    EXPECT_TRUE(check.value("warnings").toArray().contains(SpanErrorWarning()));
    ModuleRecord first = CheckRecord();
    first.afterTrim.clear();
    EXPECT_TRUE(RecordJson(first).value("after_trim").isNull());
}

// Every key reads back, and a record of an older file, without a kind, reads as it did and is
// written again with the keys it had.
TEST(RecordFromJson, GivesBackWhatItWasJudgedBy) {
    for (const ModuleRecord& r : {TrimmedRecord(), CheckRecord()}) {
        SCOPED_TRACE(r.kind.toStdString());
        const QJsonObject json = RecordJson(r);
        const ModuleRecord back = RecordFromJson(json);
        // Compares whole objects first; the fields after it make sure that nothing was lost in
        // both directions alike.
        EXPECT_EQ(RecordJson(back), json);
        EXPECT_EQ(back.kind, r.kind);
        EXPECT_EQ(back.serial, r.serial);
        ASSERT_TRUE(back.instrument);
        EXPECT_EQ(back.instrument->validUntil, QDate(2027, 6, 30));
        EXPECT_EQ(back.instrument->uncertainty, 0.025);
        EXPECT_EQ(back.asFoundError, r.asFoundError);
        EXPECT_EQ(back.decisionRule, r.decisionRule);
        EXPECT_EQ(back.settling.has_value(), r.settling.has_value());
        EXPECT_EQ(back.warnings, r.warnings);
        EXPECT_EQ(back.channel, r.channel);
        EXPECT_EQ(back.spanError, r.spanError);
        EXPECT_EQ(back.afterTrim, r.afterTrim);
        EXPECT_EQ(back.points, r.points);
    }

    QJsonObject old = RecordJson(SampleRecord());  // no kind: as an older version wrote it
    for (const char* key : {"kind", "serial", "instrument", "as_found_error", "tolerance",
                            "decision_rule", "settling", "warnings"})
        EXPECT_FALSE(old.contains(key)) << key;
    const ModuleRecord back = RecordFromJson(old);
    EXPECT_TRUE(back.kind.isEmpty());
    EXPECT_FALSE(back.instrument);
    EXPECT_TRUE(back.asFoundError.empty());
    EXPECT_FALSE(back.settling);
    // An older record says nothing about a tolerance, so the field keeps its default and is not
    // written when the record is saved again.
    EXPECT_EQ(back.tolerance, ModuleRecord{}.tolerance);
    EXPECT_EQ(RecordJson(back), old);
}

TEST_F(RecordFiles, TheRecordsCsvEndsWithTheSerialTheInstrumentAndEachChannelsJudging) {
    const RecordWritten w = WriteRecord(TrimmedRecord(), path("records.csv"));
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    // The file is new and has all columns, so there is nothing to report about an older header.
    EXPECT_TRUE(w.note.isEmpty());
    const auto rows = ParseCsv(ReadAll(w.csvPath));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], RecordCsvColumns());
    auto v = RowByColumn(rows[0], rows[1]);
    EXPECT_EQ(v["serial"], "SN-0042");
    EXPECT_EQ(v["instrument"], "PRT-7");
    // This cell comes from the record's errors as found, the next three from the trim of the
    // channel. That is why the ch2 cells are empty although the record itself has a tolerance.
    EXPECT_EQ(v["ch1_as_found_error"], "0.8");
    EXPECT_EQ(v["ch1_tolerance"], "0.2");
    EXPECT_EQ(v["ch1_uncertainty"], "0.025");
    EXPECT_EQ(v["ch1_verdict"], "conditional");
    for (const char* empty :
         {"ch2_as_found_error", "ch2_tolerance", "ch2_uncertainty", "ch2_verdict"})
        EXPECT_EQ(v[empty], "") << empty;  // no trim of channel 2
}

// A records file of an older version keeps its header; the rows appended fill its columns,
// the note says so once, and the rows of both read back by their names.
TEST_F(RecordFiles, AnOlderHeaderIsKeptAndItsRowsFillItsColumns) {
    const QStringList all = RecordCsvColumns();
    // Cuts the list just after json, which leaves the first 43 of the 53 columns. The present
    // header begins with exactly these, and so the file is known as an older one.
    const QStringList older = all.mid(0, all.indexOf("json") + 1);
    const QString csvPath = path("older.csv");
    ModuleRecord before = SampleRecord();  // a module of the profile whose address took
    ASSERT_TRUE(WriteRecord(before, path("scratch.csv")).ok);
    const auto scratch = ParseCsv(ReadAll(path("scratch.csv")));
    // The older row is made by writing a record in the present form and cutting it to the older
    // columns, so it stays in step with how cells are written.
    const QByteArray oldRow = CsvLine(scratch[1].mid(0, older.size()));
    WriteAll(csvPath, CsvLine(older) + oldRow);

    ModuleRecord next = TrimmedRecord();
    next.tag = QStringLiteral("L3-08");
    const RecordWritten w = WriteRecord(next, csvPath);
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    const QByteArray bytes = ReadAll(csvPath);
    EXPECT_TRUE(bytes.startsWith(CsvLine(older) + oldRow));
    const auto rows = ParseCsv(bytes);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], older);
    // The new row is cut to the file's own columns, so it stays aligned with the header above it.
    EXPECT_EQ(rows[2].size(), older.size());
    EXPECT_EQ(RowByColumn(rows[0], rows[2])["tag"], "L3-08");
    EXPECT_EQ(RowByColumn(rows[0], rows[2])["json"], QFileInfo(w.jsonPath).fileName());
    EXPECT_TRUE(w.note.contains(csvPath)) << w.note.toStdString();
    // The note lists the columns that have no place in this file, in their usual order.
    EXPECT_TRUE(w.note.contains("serial, instrument, ch1_as_found_error")) << w.note.toStdString();
    // The JSON file holds what the row could not.
    EXPECT_EQ(ReadJson(w.jsonPath).value("serial"), QJsonValue("SN-0042"));

    // Shown once per file in a run.
    EXPECT_EQ(NoteOncePerFile(w), w.note);
    EXPECT_EQ(NoteOncePerFile(w), QString());
    const RecordWritten again = WriteRecord(next, csvPath);
    // WriteRecord reports the note with each write; holding it back is left to NoteOncePerFile.
    EXPECT_EQ(again.note, w.note);
    EXPECT_EQ(NoteOncePerFile(again), QString());
    RecordWritten other = w;
    other.csvPath = path("another.csv");
    EXPECT_EQ(NoteOncePerFile(other), w.note);
    EXPECT_EQ(NoteOncePerFile(RecordWritten{}), QString());

    // Both kinds of row read back; the older row has no serial.
    const auto read = ReadRecordRows(csvPath);
    // Three rows: the older one and the two records appended above.
    ASSERT_TRUE(read && read->size() == 3u);
    EXPECT_EQ(read->at(0).at("tag"), "L3-07");
    EXPECT_EQ(read->at(0).count("serial"), 0u);
    EXPECT_EQ(read->at(1).at("tag"), "L3-08");

    // The address counts on from the last module of the profile in either file.
    ASSERT_TRUE(before.profile);
    Profile stepping = *before.profile;
    stepping.addressStep = 2;
    // The last module of this profile took address 7, and with a step of 2 the next is 9. The
    // older and the newer header must give the same answer.
    EXPECT_EQ(NextStationAddress(stepping, csvPath), 9);
    const QString newer = path("newer.csv");
    ASSERT_TRUE(WriteRecord(before, newer).ok);
    EXPECT_EQ(NextStationAddress(stepping, newer), 9);
    EXPECT_EQ(ParseCsv(ReadAll(newer))[0], all);
}

TEST_F(RecordFiles, ACheckGoesToItsOwnFileARowPerPoint) {
    const RecordWritten w = WriteRecord(CheckRecord(), path("checks.csv"));
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    EXPECT_EQ(QFileInfo(w.jsonPath).absolutePath(), dir.path());
    const auto rows = ParseCsv(ReadAll(w.csvPath));
    // The header and one row for each of the three points. Appending another check to the file
    // repeats no header.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{"time", "operator", "tag", "serial", "channel", "nominal",
                                    "reference", "reading", "error", "tolerance", "uncertainty",
                                    "tur", "decision_rule", "verdict", "instrument", "json"}));
    EXPECT_EQ(rows[0], CheckCsvColumns());
    const QString json = QFileInfo(w.jsonPath).fileName();
    // Typed texts marked as in the records file; numbers as the JSON has them.
    EXPECT_EQ(rows[2], (QStringList{"2026-03-05T14:07:09.045+08:00", QStringLiteral("'=王工"),
                                    "L3-07", "'+SN-0042", "ch2", "50", "50.01", "50.11", "0.1",
                                    "0.2", "0.025", "8", "simple", "pass", "PRT-7", json}));
    EXPECT_EQ(RowByColumn(rows[0], rows[3])["verdict"], "fail");
    const auto read = ReadRecordRows(w.csvPath);
    ASSERT_TRUE(read && read->size() == 3u);
    EXPECT_EQ(read->at(0).at("operator"), QStringLiteral("=王工"));
    EXPECT_EQ(read->at(0).at("serial"), "+SN-0042");
    EXPECT_EQ(read->at(0).at("nominal"), "0");
    EXPECT_EQ(ReadJson(w.jsonPath).value("points").toArray().size(), 3);

    // A check that has no point still has its row.
    ModuleRecord empty = CheckRecord();
    // Without points there would be no row, and the JSON file would have nothing in the CSV
    // leading to it. One row is written all the same, with the channel and the file name filled
    // and the point's columns empty.
    empty.points = QJsonArray();
    const RecordWritten e = WriteRecord(empty, path("checks.csv"));
    ASSERT_TRUE(e.ok);
    const auto more = ParseCsv(ReadAll(w.csvPath));
    // The four rows from before and one more.
    ASSERT_EQ(more.size(), 5u);
    auto last = RowByColumn(more[0], more[4]);
    EXPECT_EQ(last["channel"], "ch2");
    EXPECT_EQ(last["nominal"], "");
    EXPECT_EQ(last["verdict"], "");
    EXPECT_EQ(last["json"], QFileInfo(e.jsonPath).fileName());
}

TEST(RecordsFolder, AChecksDefaultFileIsBesideTheRecords) {
    TempSettings settings;
    QTemporaryDir data;
    settings.set("Config/RecordsFolder", data.path());
    EXPECT_EQ(DefaultCheckFile(), data.path() + "/checks.csv");
    // With an empty path the record's kind picks the file: a check goes to checks.csv and an apply
    // to records.csv, both in the same folder.
    const RecordWritten check = WriteRecord(CheckRecord(), QString());
    ASSERT_TRUE(check.ok) << check.error.toStdString();
    EXPECT_EQ(check.csvPath, data.path() + "/checks.csv");
    const RecordWritten apply = WriteRecord(TrimmedRecord(), QString());
    ASSERT_TRUE(apply.ok) << apply.error.toStdString();
    EXPECT_EQ(apply.csvPath, data.path() + "/records.csv");
    EXPECT_EQ(ParseCsv(ReadAll(check.csvPath)).size(), 4u);
    EXPECT_EQ(ParseCsv(ReadAll(apply.csvPath)).size(), 2u);
}

// A check that cannot be filed goes whole to the folder of unsaved records, as any record.
TEST_F(RecordFiles, ACheckThatCannotBeFiledIsKeptWhole) {
    // Set before the write, so that the copy kept after a failure lands in this test's folder and
    // goes away with it.
    ScopedEnv state("XDG_STATE_HOME", QFile::encodeName(path("state")));
    WriteAll(path("plain"), "not a folder\n");
    const RecordWritten w = WriteRecord(CheckRecord(), path("plain/checks.csv"));
    // The write still counts as failed even though a copy was kept; unsavedPath is what tells the
    // caller where that copy is.
    EXPECT_FALSE(w.ok);
    ASSERT_FALSE(w.unsavedPath.isEmpty()) << w.failureText().toStdString();
    EXPECT_EQ(QFileInfo(w.unsavedPath).absolutePath(), path("state/kx72/unsaved"));
    const QJsonObject kept = ReadJson(w.unsavedPath);
    EXPECT_EQ(kept.value("kind"), QJsonValue("check"));
    EXPECT_EQ(kept.value("points").toArray().size(), 3);
    // The copy names the CSV it was meant for, as an absolute path, although no row was written
    // there.
    EXPECT_EQ(kept.value("csv"),
              QJsonValue(QFileInfo(path("plain/checks.csv")).absoluteFilePath()));
}

}  // namespace
}  // namespace kx72::test
