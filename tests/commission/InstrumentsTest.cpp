// The register of reference instruments: what the file holds, what it refuses with its line, a
// register written and read back, and which instrument a piece of work may name.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Instruments.h"
#include "TempSettings.h"

namespace kx72::test {
namespace {

using commission::ChooseInstrument;
using commission::Instrument;
using commission::ReadInstruments;
using commission::WriteInstruments;

// Puts the text into the given directory under one fixed name, so a second call with the same
// directory replaces the first file. The file is flushed and closed when f goes out of scope,
// before the caller gets to read the path. A failed open is recorded without ending the test,
// because a function that returns a value cannot use ASSERT.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath("references.ini");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

TEST(Instruments, TheFileHoldsOneSectionPerInstrument) {
    QTemporaryDir dir;
    // The text begins with a UTF-8 byte order mark and a comment line, and neither may count as a
    // section, a key or an error. The semicolon right after the mark also ends the last hex
    // escape; a hex digit in its place would be taken into it.
    const QString path = WriteFile(dir,
                                   "\xEF\xBB\xBF; the bench's instruments\n"
                                   "[TH-01]\n"
                                   "description = Pt100 reference thermometer\n"
                                   "certificate = CNAS-2026-0412\n"
                                   "uncertainty = 0.03\n"
                                   "valid_until = 2027-06-30\n"
                                   "kind = dry block with reference probe\n"
                                   "\n"
                                   "[bath.2_b-3]\n"
                                   "uncertainty = 0.1\n"
                                   "valid_until = 2026-01-31\n");
    const auto reading = ReadInstruments(path);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(reading.errors.empty()) << reading.errors.front().message.toStdString();
    ASSERT_EQ(reading.instruments.size(), 2u);
    const Instrument& th = reading.instruments[0];
    EXPECT_EQ(th.id, "TH-01");
    EXPECT_EQ(th.description, "Pt100 reference thermometer");
    EXPECT_EQ(th.certificate, "CNAS-2026-0412");
    EXPECT_DOUBLE_EQ(th.uncertainty, 0.03);
    EXPECT_EQ(th.validUntil, QDate(2027, 6, 30));
    EXPECT_EQ(th.kind, "dry block with reference probe");
    // An id may hold dots, underscores and hyphens. This section gives only two keys, and as no
    // error was reported above, the others may be left out.
    EXPECT_EQ(reading.instruments[1].id, "bath.2_b-3");
    // Valid to its last day; expired the day after; a missing date is no validity.
    EXPECT_FALSE(th.expired(QDate(2027, 6, 30)));
    EXPECT_TRUE(th.expired(QDate(2027, 7, 1)));
    EXPECT_TRUE(Instrument{}.expired(QDate(2026, 1, 1)));
    EXPECT_EQ(th.json().value("valid_until").toString(), "2027-06-30");
    EXPECT_DOUBLE_EQ(th.json().value("uncertainty").toDouble(), 0.03);
}

TEST(Instruments, WhatCannotBeTakenIsRefusedWithItsLine) {
    // Each text holds a single fault, with its line counted from 1 and a part of the expected
    // message. In the first case the key under the refused heading must not add a second error
    // about a key outside any section. 2027-02-30 has the right form but is no day of the
    // calendar.
    struct Case {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"[TH 01]\nuncertainty = 0.1\n", 1, "参考仪器编号 TH 01 无效"},
        {"[TH-01]\n[TH-01]\n", 2, "参考仪器 TH-01 已在前面出现"},
        {"[TH-01]\nuncertainty = -0.1\n", 2, "uncertainty 应为 ℃ 的非负数: -0.1"},
        {"[TH-01]\nuncertainty = abc\n", 2, "uncertainty 应为 ℃ 的非负数: abc"},
        {"[TH-01]\nvalid_until = 30.06.2027\n", 2, "valid_until 应写作 YYYY-MM-DD: 30.06.2027"},
        {"[TH-01]\nvalid_until = 2027-02-30\n", 2, "valid_until 应写作 YYYY-MM-DD"},
        {"[TH-01]\ncolour = red\n", 2, "未知的键 colour"},
        {"uncertainty = 0.1\n", 1, "键不在任何参考仪器的节内"},
        {"[TH-01]\nuncertainty\n", 2, "应写作 键 = 值"},
        {"[TH-01\n", 1, "节名应写作 [编号]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir dir;
        const auto reading = ReadInstruments(WriteFile(dir, c.text));
        // Stops the test on a wrong count, since the checks below index the first error.
        ASSERT_EQ(reading.errors.size(), 1u);
        EXPECT_EQ(reading.errors[0].line, c.line);
        EXPECT_TRUE(reading.errors[0].message.contains(QString::fromUtf8(c.says)))
            << reading.errors[0].message.toStdString();
    }
    // A missing file is an empty register.
    QTemporaryDir dir;
    const auto none = ReadInstruments(dir.filePath("none.ini"));
    EXPECT_TRUE(none.instruments.empty());
    EXPECT_TRUE(none.errors.empty());
}

TEST(Instruments, ARegisterWrittenReadsBackTheSame) {
    QTemporaryDir dir;
    const std::vector<Instrument> written = {
        {"TH-01", "Pt100 参考温度计", "CNAS-2026-0412", 0.03, QDate(2027, 6, 30), "恒温槽"},
        {"DB.2", "dry block\nwith a line break", "", 0.15, QDate(2026, 12, 31), ""},
    };
    // The test does not create "sub", so the write has to make the missing directory itself.
    const QString path = dir.filePath("sub/references.ini");
    QString error;
    ASSERT_TRUE(WriteInstruments(path, written, &error)) << error.toStdString();
    const auto reading = ReadInstruments(path);
    ASSERT_TRUE(reading.errors.empty()) << reading.errors.front().message.toStdString();
    ASSERT_EQ(reading.instruments.size(), 2u);
    EXPECT_EQ(reading.instruments[0].description, "Pt100 参考温度计");
    // A value takes one line of the file, so the line break is written as a space. Left as it was,
    // "with a line break" would stand on a line without an equals sign and be refused on reading.
    EXPECT_EQ(reading.instruments[1].description, "dry block with a line break");
    EXPECT_DOUBLE_EQ(reading.instruments[1].uncertainty, 0.15);
    EXPECT_EQ(reading.instruments[1].validUntil, QDate(2026, 12, 31));
    // The writer refuses an id with a space, as the reader does, and names it in the error.
    EXPECT_FALSE(WriteInstruments(path, {{"bad id", "", "", 0, QDate(), ""}}, &error));
    EXPECT_TRUE(error.contains("bad id"));
}

TEST(Instruments, AWorkMayNameOnlyAKnownInstrumentThatIsStillValid) {
    TempSettings settings;
    QTemporaryDir dir;
    // ChooseInstrument is given no path; it finds the register through this setting.
    settings.set("Config/ReferencesFile", WriteFile(dir,
                                                    "[TH-01]\nuncertainty = 0.03\n"
                                                    "valid_until = 2027-06-30\n"
                                                    "[OLD]\nuncertainty = 0.05\n"
                                                    "valid_until = 2026-06-30\n"));
    // A fixed day keeps the outcome independent of the clock: it lies after OLD's last day,
    // 2026-06-30, and before TH-01's, 2027-06-30.
    const QDate today(2026, 12, 31);
    auto choice = ChooseInstrument("TH-01", today);
    ASSERT_TRUE(choice.instrument.has_value());
    EXPECT_TRUE(choice.refusal.isEmpty());
    choice = ChooseInstrument("OLD", today);
    EXPECT_FALSE(choice.instrument.has_value());
    EXPECT_EQ(choice.refusal, "参考仪器 OLD 已过期: 有效期至 2026-06-30");
    choice = ChooseInstrument("TH-02", today);
    EXPECT_TRUE(choice.refusal.startsWith("未知的参考仪器 TH-02")) << choice.refusal.toStdString();
    // None named: the work runs without one, unless the settings require one.
    choice = ChooseInstrument("", today);
    EXPECT_TRUE(choice.refusal.isEmpty());
    EXPECT_FALSE(choice.instrument.has_value());
    // Changed between two calls, the setting already counts for the next one, so it must not be
    // remembered from an earlier call.
    settings.set("Config/RequireInstrument", "true");
    EXPECT_FALSE(ChooseInstrument("", today).refusal.isEmpty());
    EXPECT_TRUE(ChooseInstrument("TH-01", today).instrument.has_value());
}

}  // namespace
}  // namespace kx72::test
