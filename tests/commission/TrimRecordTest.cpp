// The record of a trim and its verdict, as kx72ctl's trim and the window's both file it.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <optional>
#include <string>
#include <vector>

#include "TrimRecord.h"

namespace kx72::commission {
namespace {

// Files hand-built trim outcomes through TakeTrims and checks the ModuleRecord that results: how
// each trim ended, which writes are listed as settings, and whether the record passed or was
// interrupted. Small builders make one channel and one offset write, and combine them into an
// outcome that passes; most tests start from a new copy of it and change only what they are about.
// TakeTrims also changes the outcome it is given, so some expectations look at the outcome after
// the call. Everything is built in memory, with no module or serial line.
ChannelTrim Trimmed(Item channel, TrimEnd end) {
    ChannelTrim c;
    c.trim.channel = channel;
    c.trim.reference = 20;
    c.trim.end = end;
    return c;
}

// The write starts with left equal to wanted, -3, whatever the outcome, even Failed or Skipped. A
// test that expects another value as left therefore shows that the record takes it from the
// outcome's as-left values and not from the write.
SettingResult OffsetWrite(Item offset, Outcome outcome, const QString& detail = {}) {
    SettingResult s;
    s.item = offset;
    s.outcome = outcome;
    s.found = Value::of(0);
    s.wanted = Value::of(-3);
    s.left = Value::of(-3);
    s.detail = detail;
    return s;
}

// One channel trimmed and passed, as left read without a fault: the record passes.
TrimOutcome Passing() {
    // Readings are in tenths: 208 as found is 20.8 against the reference of 20, and 200 as left is
    // exactly on it.
    TrimOutcome o;
    o.asFound[Item::Ch1] = Value::of(208);
    o.asLeft[Item::Ch1] = Value::of(200);
    o.asLeft[Item::Offset1] = Value::of(-3);
    o.left = AsLeftRead::Read;
    ChannelTrim c = Trimmed(Item::Ch1, TrimEnd::Pass);
    c.measured = true;
    c.write = OffsetWrite(Item::Offset1, Outcome::Verified);
    o.channels.push_back(c);
    return o;
}

// The results come in the record's order. A trim without a result gives an empty string, so it
// shows up as a mismatch in the comparison instead of being passed over.
std::vector<std::string> Results(const ModuleRecord& record) {
    std::vector<std::string> results;
    for (const QJsonValue& t : record.trims)
        results.push_back(t.toObject().value("result").toString().toStdString());
    return results;
}

// A trim the module refused (an exception) keeps its end: the module answered it.
TEST(TrimRecord, UnansweredAsLeftEndsEveryTrimNeitherInterruptedNorRefusedWithoutAnAnswer) {
    const std::vector<TrimEnd> ends = {
        TrimEnd::Pass,      TrimEnd::Fail,        TrimEnd::Unsettled,
        TrimEnd::Fault,     TrimEnd::OutOfRange,  TrimEnd::NoAnswer,
        TrimEnd::Exception, TrimEnd::WriteFailed, TrimEnd::Interrupted};
    // Three states of the as-left read by nine ends give 27 combinations, each filed into a new
    // record.
    for (const AsLeftRead left : {AsLeftRead::NotRead, AsLeftRead::Read, AsLeftRead::Unanswered}) {
        for (const TrimEnd end : ends) {
            SCOPED_TRACE(static_cast<int>(left));
            SCOPED_TRACE(TrimEndName(end).toStdString());
            TrimOutcome o;
            o.left = left;
            // The second channel is interrupted in every combination. It shows that an unanswered
            // read leaves such a trim alone, and it keeps the record from passing even where the
            // first channel did.
            o.channels = {Trimmed(Item::Ch1, end), Trimmed(Item::Ch2, TrimEnd::Interrupted)};
            ModuleRecord record;
            TakeTrims(record, o);
            const bool kept = end == TrimEnd::Interrupted || end == TrimEnd::Exception;
            // The condition is the whole of the && expression. Unanswered with Pass gives
            // NoAnswer, Unanswered with Exception stays Exception, and Read with Fail stays Fail.
            const TrimEnd want = left == AsLeftRead::Unanswered && !kept ? TrimEnd::NoAnswer : end;
            // The ends in the outcome are the caller's to tell; the record's say the same.
            EXPECT_EQ(o.channels[0].trim.end, want);
            EXPECT_EQ(o.channels[1].trim.end, TrimEnd::Interrupted);
            EXPECT_EQ(Results(record),
                      (std::vector<std::string>{TrimEndName(want).toStdString(), "interrupted"}));
            EXPECT_FALSE(record.passed);
        }
    }
}

TEST(TrimRecord, PassesOnlyWhenEveryTrimPassedAndAsLeftWasReadWithoutAFault) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; each works
        // only on the outcome handed to it.
        void (*change)(TrimOutcome&);
        // The two are expected separately, since a record can fail to pass without having been
        // interrupted.
        bool passed, interrupted;
    };
    const Case cases[] = {
        {"as it is", [](TrimOutcome&) {}, true, false},
        {"a second channel failed",
         [](TrimOutcome& o) { o.channels.push_back(Trimmed(Item::Ch2, TrimEnd::Fail)); }, false,
         false},
        {"a second channel passed",
         [](TrimOutcome& o) { o.channels.push_back(Trimmed(Item::Ch2, TrimEnd::Pass)); }, true,
         false},
        {"as left not read", [](TrimOutcome& o) { o.left = AsLeftRead::NotRead; }, false, false},
        {"as left unanswered", [](TrimOutcome& o) { o.left = AsLeftRead::Unanswered; }, false,
         false},
        {"a sensor fault as left", [](TrimOutcome& o) { o.asLeft[Item::Ch2] = Value::fault(); },
         false, false},
        {"a fault as found only", [](TrimOutcome& o) { o.asFound[Item::Ch2] = Value::fault(); },
         true, false},
        {"interrupted", [](TrimOutcome& o) { o.interrupted = true; }, false, true},
        // A traffic log that failed stops the link: no pass, though no interruption.
        {"the link stopped", [](TrimOutcome& o) { o.linkStopped = true; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so one case's change can't leak into the next.
        TrimOutcome o = Passing();
        c.change(o);
        ModuleRecord record;
        TakeTrims(record, o);
        EXPECT_EQ(record.passed, c.passed);
        EXPECT_EQ(record.interrupted, c.interrupted);
        EXPECT_EQ(record.asFound[Item::Ch1], Value::of(208));
        // Compared with the changed outcome: the values are filed whatever the verdict, even in
        // the cases where the as-left read is marked NotRead or Unanswered.
        EXPECT_EQ(record.asLeft[Item::Ch1], o.asLeft[Item::Ch1]);
    }
}

TEST(TrimRecord, EveryWriteThatWentOutIsRecordedWithItsValueAsLeft) {
    TrimOutcome o = Passing();
    o.asLeft[Item::Offset1] = Value::of(-2);  // the module holds another value than was read back
    ChannelTrim failed = Trimmed(Item::Ch2, TrimEnd::WriteFailed);
    failed.measured = true;
    failed.write = OffsetWrite(Item::Offset2, Outcome::Failed, "no_answer");
    failed.write->reason = Reason::NoAnswer;
    o.asLeft[Item::Offset2] = Value::noAnswer();
    o.channels.push_back(failed);
    // A second entry for the first channel, whose write was skipped. Its trim is still listed, but
    // it adds no setting, as nothing went out.
    ChannelTrim skipped = Trimmed(Item::Ch1, TrimEnd::Interrupted);
    skipped.measured = true;
    skipped.write = OffsetWrite(Item::Offset1, Outcome::Skipped);
    o.channels.push_back(skipped);
    o.channels.push_back(Trimmed(Item::Ch2, TrimEnd::Unsettled));  // never written

    // What a record held before is replaced, not added to.
    ModuleRecord record;
    // Stale entries of both kinds. If TakeTrims appended, there would be three settings and five
    // results below.
    record.settings.push_back(OffsetWrite(Item::Type1, Outcome::Verified));
    record.trims.append(QJsonObject{{"result", "pass"}});
    TakeTrims(record, o);

    // Four trims but two settings: the verified and the failed write. An assertion that stops the
    // test, because the lines below index into the list.
    ASSERT_EQ(record.settings.size(), 2u);
    EXPECT_EQ(record.settings[0].item, Item::Offset1);
    EXPECT_EQ(record.settings[0].outcome, Outcome::Verified);
    // The write itself says -3; the record shows the -2 read as left.
    EXPECT_EQ(record.settings[0].left, Value::of(-2));
    EXPECT_EQ(record.settings[1].item, Item::Offset2);
    EXPECT_EQ(record.settings[1].outcome, Outcome::Failed);
    // A failed write gets the as-left value too, here no answer, in place of the -3 it was built
    // with.
    EXPECT_EQ(record.settings[1].left, Value::noAnswer());
    EXPECT_EQ(record.settings[1].detail, "no_answer");
    EXPECT_EQ(Results(record),
              (std::vector<std::string>{"pass", "write_failed", "interrupted", "unsettled"}));
    EXPECT_FALSE(record.passed);
}

TEST(TrimRecord, AnOfferedRestoreIsRecordedOnTheTrimAndItsWrite) {
    // Three states: no restore offered, one that worked and one that didn't.
    for (const std::optional<bool> restored :
         {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        SCOPED_TRACE(restored ? (*restored ? "restored" : "not restored") : "not offered");
        TrimOutcome o = Passing();
        o.interrupted = true;
        // A reference into the outcome, so the expectations below compare with the trim's detail
        // as it stands after TakeTrims.
        ChannelTrim& c = o.channels.front();
        c.trim.end = TrimEnd::Interrupted;
        c.trim.detail = "已取消; 已恢复原偏移值";
        c.write->detail = "the write's own";
        c.restored = restored;
        ModuleRecord record;
        TakeTrims(record, o);
        const QJsonObject trim = record.trims.at(0).toObject();
        ASSERT_EQ(record.settings.size(), 1u);
        if (!restored) {
            // Not offered leaves the key out altogether, so a reader can tell it from false, an
            // offered restore that didn't work.
            EXPECT_FALSE(trim.contains("restored"));
            EXPECT_EQ(record.settings[0].detail, "the write's own");
        } else {
            EXPECT_EQ(trim.value("restored"), QJsonValue(*restored));
            // Once a restore was offered, the trim's detail replaces the write's own, whether the
            // restore worked or not.
            EXPECT_EQ(record.settings[0].detail, c.trim.detail);
        }
        EXPECT_EQ(trim.value("detail").toString(), c.trim.detail);
    }
}

// A bare trim writes nothing before it: each channel's error before is its error as found. The
// record names its kind and what the trims were judged by.
TEST(TrimRecord, TakesTheErrorAsFoundAndWhatTheTrimsWereJudgedBy) {
    Instrument coarse;
    coarse.id = QStringLiteral("CAL-2");
    coarse.uncertainty = 0.1;  // TUR 2 against 0.2
    coarse.validUntil = QDate(2099, 1, 1);
    TrimOptions options;
    options.tolerance = 0.2;
    options.rule = DecisionRule::Guarded;
    options.settle.holdS = 30;
    struct Case {
        const char* name;
        std::optional<TrimOptions> options;
        std::optional<Instrument> instrument;
        QStringList warnings;
    };
    TrimOptions withInstrument = options;
    withInstrument.instrument = coarse;
    const Case cases[] = {
        {"with a coarse instrument", withInstrument, coarse, {TurWarning(2)}},
        {"without an instrument", options, std::nullopt, {QStringLiteral("无参考仪器")}},
        // Without options: the judgement of the first trim judged tells tolerance and rule.
        {"without options", std::nullopt, std::nullopt, {QStringLiteral("无参考仪器")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrimOutcome o = Passing();
        ChannelTrim& one = o.channels.front();
        // The 20.8 as found less the reference of 20.
        one.trim.errorBefore = 0.8;
        one.trim.errorAfter = 0.05;
        // Carries the tolerance 0.2 and the guarded rule, the only source for them in the case
        // without options.
        one.trim.judgement = JudgePoint(0.05, 0.2, DecisionRule::Guarded, c.instrument);
        ChannelTrim two = Trimmed(Item::Ch2, TrimEnd::Unsettled);  // never read
        o.channels.push_back(two);
        ModuleRecord record;
        // Set before filing, to show that TakeTrims leaves the record's serial alone.
        record.serial = QStringLiteral("SN-1");
        TakeTrims(record, o, c.options);
        EXPECT_EQ(record.kind, "trim");
        EXPECT_EQ(record.serial, "SN-1");
        // Only the first channel appears: the second has no error before, and is left out instead
        // of being entered as zero.
        EXPECT_EQ(record.asFoundError, (std::map<Item, double>{{Item::Ch1, 0.8}}));
        EXPECT_EQ(record.tolerance, 0.2);
        EXPECT_EQ(record.decisionRule, DecisionRule::Guarded);
        // Settling comes from the options alone; unlike tolerance and rule, it isn't filled in
        // from a judgement.
        EXPECT_EQ(record.settling.has_value(), c.options.has_value());
        if (c.options) {
            EXPECT_EQ(record.settling->holdS, 30);
        }
        EXPECT_EQ(record.instrument.has_value(), c.instrument.has_value());
        EXPECT_EQ(record.warnings, c.warnings);
    }
}

}  // namespace
}  // namespace kx72::commission
