// The work at the bench, on virtual time against the simulated module: settled readings, the
// offset trim against a reference, trims in a profile, and a series of modules on a tray.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>
#include <memory>

#include "Commissioning.h"
#include "FakeSerialLibrary.h"
#include "ModuleLink.h"
#include "ModuleRig.h"
#include "Profile.h"
#include "Record.h"
#include "Registers.h"
#include "Series.h"
#include "Settle.h"
#include "SimulatedModule.h"
#include "Timer.h"
#include "Trim.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace kx72::test {
namespace {

using namespace commission;

using Rig = ModuleRig;

// A reading that moves from start toward target with a time constant, in tenths.
std::function<int(int, std::uint64_t)> Approach(double start, double target, double tauS) {
    return [=](int, std::uint64_t ms) {
        const double t = ms / 1000.0;
        return static_cast<int>(
            std::lround((target + (start - target) * std::exp(-t / tauS)) * 10));
    };
}

// A read of channel 1 alone: a settling sample.
bool IsSample(const ByteArray& f) {
    return f[1] == 0x03 && (f[2] << 8 | f[3]) == 40 && f[5] == 1;
}

// What the module's refusal of a read with exception 02 says to a person.
const QString kRefused02 = QStringLiteral("异常应答: 功能码 83, 异常码 02 (非法数据地址)");

// From its nth settling sample on (n of 2 or more), the module refuses them (exception 02) or,
// once the sample before has gone out, is off the line.
void EndSamplesFrom(Rig& rig, int nth, bool refuse) {
    auto samples = std::make_shared<int>(0);
    if (refuse) {
        rig.module.refuse = [samples, nth](const ByteArray& f) -> std::uint8_t {
            return IsSample(f) && ++*samples >= nth ? 0x02 : 0;
        };
        return;
    }
    QObject::connect(&rig.link->queue(), &RequestQueue::Sent,
                     [&rig, samples, nth](const Request& q) {
                         if (IsSample(q.frame) && ++*samples == nth - 1)
                             rig.module.present = false;
                     });
}

TEST(Settle, TheRuleOnSamples) {
    SettleOptions o;
    o.band = 0.1;
    o.holdS = 2;
    const auto samples = [](std::vector<std::pair<std::uint64_t, int>> in) {
        std::vector<Sample> out;
        for (auto [t, v] : in) out.push_back({t, Value::of(v)});
        return out;
    };
    // Not yet two seconds of samples.
    EXPECT_FALSE(JudgeSettling(samples({{0, 250}, {1000, 250}, {1999, 250}}), o).settled);
    EXPECT_TRUE(JudgeSettling(samples({{0, 250}, {1000, 250}, {2000, 250}}), o).settled);
    // Within 0.1 of their mean, the farthest decides: 25.0 25.1 25.2 has mean 25.1.
    SettleWindow w = JudgeSettling(samples({{0, 250}, {1000, 251}, {2000, 252}}), o);
    EXPECT_TRUE(w.settled);
    EXPECT_NEAR(w.mean, 25.1, 1e-9);
    EXPECT_NEAR(w.spread, 0.2, 1e-9);
    EXPECT_EQ(w.samples, 3);
    EXPECT_FALSE(JudgeSettling(samples({{0, 250}, {1000, 250}, {2000, 253}}), o).settled);
    // Only the last two seconds count: an old outlier is out of the window.
    w = JudgeSettling(samples({{0, 300}, {500, 250}, {1500, 250}, {2500, 250}}), o);
    EXPECT_TRUE(w.settled);
    EXPECT_EQ(w.samples, 3);

    // The sample that makes the window span the hold is judged too: a sample a millisecond
    // more than the hold old, 1 degree off, keeps it unsettled (samples every 500 ms, the last
    // one a millisecond late, as a real line gives them).
    o.holdS = 10;
    std::vector<std::pair<std::uint64_t, int>> late = {{11, 260}};
    for (std::uint64_t t = 511; t <= 9511; t += 500) late.push_back({t, 250});
    late.push_back({10012, 250});
    w = JudgeSettling(samples(late), o);
    EXPECT_FALSE(w.settled);
    EXPECT_EQ(w.samples, 21);
    // One more sample on: the old reading is out, and the window of 21 spans the hold.
    late.push_back({10512, 250});
    w = JudgeSettling(samples(late), o);
    EXPECT_TRUE(w.settled);
    EXPECT_EQ(w.samples, 21);
}

TEST(Settle, AReadingThatSettlesAfterItsApproach) {
    Rig rig;
    rig.module.measured = Approach(20.0, 25.0, 2.0);
    SettleOptions o;  // 500 ms, 0.1, 10 s, 120 s
    int told = 0;
    const SettleResult r = RunToEnd(
        rig.vt,
        Settle(*rig.link, Item::Ch1, o, [&](const Sample&, const SettleWindow&) { ++told; }));
    ASSERT_EQ(r.end, SettleEnd::Settled);
    EXPECT_NEAR(r.mean, 25.0, 0.1);
    EXPECT_LE(r.spread, 0.2);
    EXPECT_EQ(told, r.taken);
    EXPECT_EQ(r.samples, 21);  // ten seconds at 500 ms, both ends counted
    // Within 0.1 of 25 after about tau * ln(50) = 7.8 s, then ten seconds held.
    EXPECT_GT(r.tookMs, 10000u);
    EXPECT_LT(r.tookMs, 20000u);
}

TEST(Settle, AReadingThatNeverSettlesGivesUpAtItsLimit) {
    Rig rig;
    rig.module.measured = [](int, std::uint64_t ms) {
        return static_cast<int>(250 + (ms / 500) % 5);
    };
    SettleOptions o;
    o.limitS = 30;
    const SettleResult r = RunToEnd(rig.vt, Settle(*rig.link, Item::Ch1, o));
    EXPECT_EQ(r.end, SettleEnd::Unsettled);
    EXPECT_LE(r.tookMs, 30000u);
    EXPECT_GT(r.tookMs, 29000u);
    EXPECT_EQ(r.json().value("result").toString(), "unsettled");
}

TEST(Settle, ASensorFaultEndsItAtOnce) {
    Rig rig;
    rig.module.measured = [](int, std::uint64_t ms) { return ms < 3000 ? 250 : -2048; };
    const SettleResult r = RunToEnd(rig.vt, Settle(*rig.link, Item::Ch1, SettleOptions{}));
    EXPECT_EQ(r.end, SettleEnd::Fault);
    EXPECT_LT(r.tookMs, 4000u);
}

// An exception reply to a sample ends the settle as the module's refusal, with the reply's text;
// silence ends it as no answer. The samples taken before stay its window.
TEST(Settle, ARefusedSampleEndsItAsAnExceptionASilentOneAsNoAnswer) {
    struct Case {
        const char* name;
        bool refuse;
        SettleEnd end;
        const char* result;
        QString refusal;
    };
    const Case cases[] = {
        {"refused", true, SettleEnd::Exception, "exception", kRefused02},
        {"silent", false, SettleEnd::NoAnswer, "no_answer", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.module.measured = [](int, std::uint64_t) { return 250; };
        EndSamplesFrom(rig, 4, c.refuse);
        const SettleResult r = RunToEnd(rig.vt, Settle(*rig.link, Item::Ch1, SettleOptions{}));
        EXPECT_EQ(r.end, c.end);
        EXPECT_FALSE(r.settled());
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(r.taken, 4);
        EXPECT_EQ(r.samples, 3);
        const QJsonObject j = r.json();
        EXPECT_EQ(j.value("result"), QJsonValue(c.result));
        EXPECT_EQ(j.value("mean"), QJsonValue(25.0));
        EXPECT_EQ(j.value("samples"), QJsonValue(3));
    }
}

TEST(Trim, TheNewOffsetIsRoundedAsTheWindowRounds) {
    EXPECT_EQ(TrimmedOffsetTenths(0, 25.0, 24.7), 3);
    EXPECT_EQ(TrimmedOffsetTenths(5, 20.0, 20.5), 0);
    EXPECT_EQ(TrimmedOffsetTenths(0, 25.0, 24.75), 2);  // 2.5 tenths: half to even
    EXPECT_EQ(TrimmedOffsetTenths(0, 25.0, 24.65), 4);  // 3.5: to 4
    EXPECT_EQ(TrimmedOffsetTenths(-3, -20.5, -20.0), -8);
}

// A module whose channel 1 reads 0.6 too low: the trim writes +0.6, reads it back, and the
// second settled reading lies on the reference.
TEST(Trim, APassingTrim) {
    sim::ModuleState state;
    state.channel1Offset = 1;  // 0.1 already
    Rig rig(state);
    rig.module.measured = [](int, std::uint64_t) { return 243; };  // 24.3 + 0.1 = 24.4
    TrimOptions o;
    o.settle.holdS = 2;
    const TrimResult t = RunToEnd(rig.vt, Trim(*rig.link, Item::Ch1, 25.0, o));
    EXPECT_EQ(t.end, TrimEnd::Pass) << t.detail.toStdString();
    EXPECT_TRUE(t.written);
    EXPECT_EQ(t.offsetOld, Value::of(1));
    EXPECT_EQ(t.offsetNew, Value::of(7));
    EXPECT_NEAR(*t.errorBefore, -0.6, 1e-9);
    EXPECT_NEAR(*t.errorAfter, 0.0, 1e-9);
    EXPECT_EQ(rig.module.state().channel1Offset, 7);
    const QJsonObject j = t.json();
    EXPECT_EQ(j.value("channel").toString(), "ch1");
    EXPECT_EQ(j.value("reference").toDouble(), 25.0);
    EXPECT_EQ(j.value("reading").toDouble(), 24.4);
    EXPECT_EQ(j.value("offset_old").toDouble(), 0.1);
    EXPECT_EQ(j.value("offset_new").toDouble(), 0.7);
    EXPECT_EQ(j.value("error_before").toDouble(), -0.6);
    EXPECT_EQ(j.value("error_after").toDouble(), 0.0);
    EXPECT_EQ(j.value("result").toString(), "pass");
}

// A channel that moves on after the write: the error after is out of tolerance, the trim
// fails and says the new offset stays written.
TEST(Trim, AFailingTrimLeavesTheNewOffsetWritten) {
    Rig rig;
    rig.module.measured = [](int, std::uint64_t ms) { return ms < 3000 ? 245 : 240; };
    TrimOptions o;
    o.settle.holdS = 2;
    const TrimResult t = RunToEnd(rig.vt, Trim(*rig.link, Item::Ch1, 25.0, o));
    EXPECT_EQ(t.end, TrimEnd::Fail);
    EXPECT_TRUE(t.written);
    EXPECT_EQ(rig.module.state().channel1Offset, 5);
    EXPECT_NEAR(*t.errorAfter, -0.5, 1e-9);
    EXPECT_FALSE(t.detail.isEmpty());
}

// The trim in its two halves, with a person's confirmation between them: the first writes
// nothing, and the two together come to what Trim() comes to on the same module.
TEST(Trim, TheTwoHalvesComeToWhatTrimComesTo) {
    const auto reading = [](int, std::uint64_t) { return 243; };
    TrimOptions o;
    o.settle.holdS = 2;
    sim::ModuleState state;
    state.channel1Offset = 1;

    Rig whole(state);
    whole.module.measured = reading;
    const TrimResult once = RunToEnd(whole.vt, Trim(*whole.link, Item::Ch1, 25.0, o));

    Rig halves(state);
    halves.module.measured = reading;
    int told = 0;
    const SampledFn sampled = [&](const Sample&, const SettleWindow&) { ++told; };
    TrimResult t;
    ASSERT_TRUE(RunToEnd(halves.vt, MeasureTrim(*halves.link, Item::Ch1, 25.0, o, t, sampled)));
    EXPECT_EQ(t.offsetOld, Value::of(1));
    EXPECT_EQ(t.offsetNew, Value::of(7));
    EXPECT_NEAR(*t.errorBefore, -0.6, 1e-9);
    EXPECT_FALSE(t.written);
    EXPECT_EQ(told, t.before.taken);
    for (const ByteArray& f : halves.module.heard) EXPECT_NE(f[1], 0x06);
    EXPECT_EQ(halves.module.state().channel1Offset, 1);

    const SettingResult s = RunToEnd(halves.vt, WriteTrim(*halves.link, t, o, sampled));
    EXPECT_EQ(s.item, Item::Offset1);
    EXPECT_EQ(s.outcome, Outcome::Verified);
    EXPECT_EQ(s.found, Value::of(1));
    EXPECT_EQ(s.left, Value::of(7));
    EXPECT_EQ(told, t.before.taken + t.after.taken);
    EXPECT_EQ(halves.module.state().channel1Offset, 7);
    EXPECT_EQ(t.json(), once.json());
}

// The first half says no where Trim() ends before its write.
TEST(Trim, TheFirstHalfRefusesWhatCannotBeWritten) {
    struct Case {
        const char* name;
        std::function<int(int, std::uint64_t)> measured;
        TrimEnd end;
    };
    const Case cases[] = {
        {"out of range", [](int, std::uint64_t) { return 100; }, TrimEnd::OutOfRange},
        {"fault", [](int, std::uint64_t ms) { return ms < 800 ? 250 : -2048; }, TrimEnd::Fault},
        {"unsettled",
         [](int, std::uint64_t ms) { return 250 + static_cast<int>(ms / 500 % 2) * 5; },
         TrimEnd::Unsettled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.module.measured = c.measured;
        TrimOptions o;
        o.settle.holdS = 1;
        o.settle.limitS = 5;
        TrimResult t;
        EXPECT_FALSE(RunToEnd(rig.vt, MeasureTrim(*rig.link, Item::Ch1, 25.0, o, t)));
        EXPECT_EQ(t.end, c.end);
        EXPECT_FALSE(t.written);
        for (const ByteArray& f : rig.module.heard) EXPECT_NE(f[1], 0x06);
    }
}

// A read of the trim that the module refuses ends it as an exception, with the reply's text,
// wherever it comes: the offset as found, the settle before the write, the settle after it.
TEST(Trim, ARefusedReadEndsItAsAnException) {
    struct Case {
        const char* name;
        std::function<bool(const ByteArray&, const sim::ModuleState&)> refused;
        bool written;
        QString detail;
        const char* settle;  // the settle the refusal ended; none for the offset's
    };
    const Case cases[] = {
        {"the offset",
         [](const ByteArray& f, const sim::ModuleState&) {
             return f[1] == 0x03 && (f[2] << 8 | f[3]) == 500;
         },
         false, kRefused02, nullptr},
        {"the settle before",
         [](const ByteArray& f, const sim::ModuleState&) { return IsSample(f); }, false, kRefused02,
         "settle_before"},
        {"the settle after",
         [](const ByteArray& f, const sim::ModuleState& m) {
             return IsSample(f) && m.channel1Offset != 1;
         },
         true, kRefused02 + QStringLiteral("; 新偏移值已写入"), "settle_after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::ModuleState state;
        state.channel1Offset = 1;
        Rig rig(state);
        rig.module.measured = [](int, std::uint64_t) { return 243; };
        rig.module.refuse = [&](const ByteArray& f) -> std::uint8_t {
            return c.refused(f, rig.module.state()) ? 0x02 : 0;
        };
        TrimOptions o;
        o.settle.holdS = 2;
        const TrimResult t = RunToEnd(rig.vt, Trim(*rig.link, Item::Ch1, 25.0, o));
        EXPECT_EQ(t.end, TrimEnd::Exception);
        EXPECT_FALSE(t.passed());
        EXPECT_EQ(t.written, c.written);
        EXPECT_EQ(rig.module.state().channel1Offset, c.written ? 7 : 1);
        EXPECT_EQ(t.detail, c.detail);
        EXPECT_FALSE(t.errorAfter);
        EXPECT_FALSE(t.judgement);
        const QJsonObject j = t.json();
        EXPECT_EQ(j.value("result"), QJsonValue("exception"));
        EXPECT_EQ(j.value("detail"), QJsonValue(c.detail));
        if (c.settle) {
            EXPECT_EQ(j.value(c.settle).toObject().value("result"), QJsonValue("exception"));
        }
    }
}

// A reading on the reference already: the offset would not change, so nothing is written and
// no second settle runs; the tolerance still judges the reading.
TEST(Trim, AnOffsetThatWouldNotChangeIsNotWritten) {
    struct Case {
        double reference;
        double tolerance;
        TrimEnd end;
    } cases[] = {{25.3, 0.2, TrimEnd::Pass}, {25.34, 0.02, TrimEnd::Fail}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        Rig rig;  // channel 1 reads 25.3
        TrimOptions o;
        o.settle.holdS = 1;
        o.tolerance = c.tolerance;
        TrimResult t;
        ASSERT_TRUE(RunToEnd(rig.vt, MeasureTrim(*rig.link, Item::Ch1, c.reference, o, t)));
        const std::size_t heard = rig.module.heard.size();
        const std::uint64_t before = rig.vt.now();
        const SettingResult s = RunToEnd(rig.vt, WriteTrim(*rig.link, t, o));
        EXPECT_EQ(s.outcome, Outcome::Unchanged);
        EXPECT_FALSE(t.written);
        EXPECT_EQ(t.end, c.end);
        EXPECT_EQ(t.detail, "偏移值无需更改");
        EXPECT_EQ(t.after.mean, t.before.mean);
        EXPECT_EQ(*t.errorAfter, *t.errorBefore);
        EXPECT_EQ(rig.module.heard.size(), heard);  // no write, no second settle
        EXPECT_EQ(rig.vt.now(), before);
    }
}

// The error after is judged by the rule with the instrument's U: a guarded conditional ends
// the trim as a fail, its verdict named "conditional".
TEST(Trim, TheErrorAfterIsJudgedByTheRule) {
    struct Case {
        const char* name;
        DecisionRule rule;
        double tolerance;
        std::optional<double> uncertainty;
        TrimEnd end;
        const char* verdict;
    };
    // 25.0 against 25.14: the new offset is +0.1, and the error after -0.04.
    const Case cases[] = {
        {"simple", DecisionRule::Simple, 0.05, 0.03, TrimEnd::Pass, "pass"},
        {"guarded, within by less than U", DecisionRule::Guarded, 0.05, 0.03, TrimEnd::Fail,
         "conditional"},
        {"guarded, within by U exactly", DecisionRule::Guarded, 0.05, 0.01, TrimEnd::Pass, "pass"},
        {"guarded, out by more than U", DecisionRule::Guarded, 0.02, 0.01, TrimEnd::Fail, "fail"},
        {"guarded without an instrument", DecisionRule::Guarded, 0.05, std::nullopt, TrimEnd::Pass,
         "pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.module.measured = [](int, std::uint64_t) { return 250; };
        TrimOptions o;
        o.settle.holdS = 1;
        o.tolerance = c.tolerance;
        o.rule = c.rule;
        if (c.uncertainty) {
            Instrument i;
            i.id = QStringLiteral("PRT-1");
            i.uncertainty = *c.uncertainty;
            i.validUntil = QDate(2099, 1, 1);
            o.instrument = i;
        }
        const TrimResult t = RunToEnd(rig.vt, Trim(*rig.link, Item::Ch1, 25.14, o));
        EXPECT_EQ(t.end, c.end);
        EXPECT_EQ(t.offsetNew, Value::of(1));
        EXPECT_EQ(t.errorAfter, -0.04);
        ASSERT_TRUE(t.judgement);
        const QJsonObject j = t.json();
        EXPECT_EQ(j.value("result"), QJsonValue(c.end == TrimEnd::Pass ? "pass" : "fail"));
        EXPECT_EQ(j.value("verdict"), QJsonValue(c.verdict));
        EXPECT_EQ(j.value("decision_rule"), QJsonValue(DecisionRuleName(c.rule)));
        EXPECT_EQ(j.value("tolerance"), QJsonValue(c.tolerance));
        EXPECT_EQ(j.value("uncertainty"),
                  c.uncertainty ? QJsonValue(*c.uncertainty) : QJsonValue());
        EXPECT_EQ(j.value("tur"), c.uncertainty
                                      ? QJsonValue(Hundredths(c.tolerance / *c.uncertainty))
                                      : QJsonValue());
        EXPECT_EQ(j.value("error_after"), QJsonValue(-0.04));
    }
}

// A trim that came to no error after has no judgement: its keys are there, each null.
TEST(Trim, WithoutAnErrorAfterTheJudgementIsNull) {
    Rig rig;
    rig.module.measured = [](int, std::uint64_t) { return 100; };  // out of range
    TrimOptions o;
    o.settle.holdS = 1;
    const TrimResult t = RunToEnd(rig.vt, Trim(*rig.link, Item::Ch1, 25.0, o));
    ASSERT_EQ(t.end, TrimEnd::OutOfRange);
    EXPECT_FALSE(t.judgement);
    const QJsonObject j = t.json();
    for (const char* key : {"tolerance", "uncertainty", "tur", "decision_rule", "verdict"}) {
        EXPECT_TRUE(j.contains(key)) << key;
        EXPECT_TRUE(j.value(key).isNull()) << key;
    }
}

// Three samples of 25.4 average to 25.399999999999995: the offset comes from the mean written
// to 0.001, the errors from the figures as written, and the record shows no floating noise.
TEST(Trim, FiguresAreWrittenWithoutFloatingNoise) {
    Rig rig;
    rig.module.measured = [](int, std::uint64_t ms) { return ms < 1200 ? 254 : 250; };
    TrimOptions o;
    o.settle.holdS = 1;  // three samples a window
    const TrimResult t = RunToEnd(rig.vt, Trim(*rig.link, Item::Ch1, 25.1, o));
    ASSERT_EQ(t.before.mean, 25.399999999999995);  // the noise this is about
    EXPECT_EQ(t.offsetNew, Value::of(-3));
    EXPECT_EQ(t.errorBefore, 0.3);
    EXPECT_EQ(t.errorAfter, -0.4);  // 25.0 - 0.3 against 25.1
    const QByteArray text = QJsonDocument(t.json()).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(text.contains("\"reading\":25.4,")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"mean\":25.4,")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"error_before\":0.3,")) << text.toStdString();
    EXPECT_FALSE(QRegularExpression(R"(\d\.\d{4,})").match(QString::fromUtf8(text)).hasMatch())
        << text.toStdString();
}

TEST(Trim, AnOffsetBeyondTheRangeIsRefusedAndNothingWritten) {
    Rig rig;
    rig.module.measured = [](int, std::uint64_t) { return 100; };  // 10.0 against 25
    TrimOptions o;
    o.settle.holdS = 1;
    const TrimResult t = RunToEnd(rig.vt, Trim(*rig.link, Item::Ch1, 25.0, o));
    EXPECT_EQ(t.end, TrimEnd::OutOfRange);
    EXPECT_FALSE(t.written);
    EXPECT_EQ(t.offsetNew, Value::of(150));
    EXPECT_EQ(rig.module.state().channel1Offset, 0);
    for (const ByteArray& f : rig.module.heard) EXPECT_NE(f[1], 0x06);
}

// A profile with a reference: the settings first, the trim, then as left; the module passes
// only when its trim passes.
TEST(Trim, ReferencesInAProfileTrimAfterTheSettings) {
    for (const bool steady : {true, false}) {
        SCOPED_TRACE(steady);
        Rig rig;
        // Unsteady: the reading moves on once the trim's offset is written.
        rig.module.measured = [steady, &rig](int channel, std::uint64_t) {
            if (channel == 2)
                return 300;
            return steady || rig.module.state().channel1Offset == 0 ? 248 : 260;
        };
        ApplyOptions o;
        o.trim.settle.holdS = 1;
        o.trims = {{Item::Ch1, 25.0}};
        const ApplyResult r = RunToEnd(rig.vt, Apply(*rig.link, {{Item::Type1, Value::of(1)}}, o));
        ASSERT_EQ(r.trims.size(), 1u);
        EXPECT_EQ(r.settings[0].outcome, Outcome::Verified);
        EXPECT_EQ(r.trims[0].end, steady ? TrimEnd::Pass : TrimEnd::Fail);
        EXPECT_EQ(r.passed(), steady);
        EXPECT_EQ(r.asLeft[Item::Offset1], Value::of(2));
        // The type was written before the trim's offset.
        std::vector<int> writes;
        for (const ByteArray& f : rig.module.heard)
            if (f[1] == 0x06)
                writes.push_back(f[2] << 8 | f[3]);
        EXPECT_EQ(writes, (std::vector<int>{600, 500}));
    }
}

// A trim step of apply that the module refuses is a failed check: it answered. One it leaves
// unanswered is no answer. A settle as found that is refused leaves a warning with the refusal.
TEST(Trim, InAnApplyARefusedTrimIsAFailedCheckASilentOneNoAnswer) {
    struct Case {
        const char* name;
        bool refuse;
        WantedSettings wanted;
        TrimEnd end;
        Verdict verdict;
        QStringList warnings;
    };
    const Case cases[] = {
        {"refused", true, {}, TrimEnd::Exception, Verdict::FailedCheck, {}},
        {"silent", false, {}, TrimEnd::NoAnswer, Verdict::NoAnswer, {}},
        {"refused as found and in the trim",
         true,
         {{Item::Offset1, Value::of(-3)}},
         TrimEnd::Exception,
         Verdict::FailedCheck,
         {QStringLiteral("ch1 的原始误差未测得: ") + kRefused02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.module.measured = [](int channel, std::uint64_t) { return channel == 1 ? 248 : 300; };
        EndSamplesFrom(rig, 2, c.refuse);
        ApplyOptions o;
        o.trim.settle.holdS = 1;
        o.trims = {{Item::Ch1, 25.0}};
        const ApplyResult r = RunToEnd(rig.vt, Apply(*rig.link, c.wanted, o));
        ASSERT_EQ(r.trims.size(), 1u);
        EXPECT_EQ(r.trims[0].end, c.end);
        EXPECT_EQ(r.trims[0].detail, c.refuse ? kRefused02 : QString());
        EXPECT_EQ(VerdictOf(r), c.verdict);
        EXPECT_FALSE(r.passed());
        EXPECT_EQ(r.warnings, c.warnings);
        // The channels read together as found and as left were never refused: the verdict is
        // the trim's.
        EXPECT_FALSE(r.asFound.holds(Value::Kind::Exception));
        EXPECT_FALSE(r.asLeft.holds(Value::Kind::Exception));
    }
}

// A profile's trim tells each sample of its two settled readings as it comes, each with its
// channel and its half: before the new offset is written, then after.
TEST(Trim, AProfilesTrimTellsEachSampleWithItsHalf) {
    sim::ModuleState state;
    state.channel1Offset = 1;
    Rig rig(state);
    rig.module.measured = [](int channel, std::uint64_t) { return channel == 1 ? 243 : 300; };
    struct Told {
        Item channel;
        bool afterWrite;  // AfterTrim
        std::uint64_t atMs;
        bool settled;
    };
    std::vector<Told> told;
    ApplyOptions o;
    o.trim.settle.holdS = 2;
    o.trims = {{Item::Ch1, 25.0}};
    o.trimSampled = [&](Item channel, SettlePhase phase, const Sample& s, const SettleWindow& w) {
        EXPECT_NE(phase, SettlePhase::AsFound) << "no setting to write first: no settle as found";
        told.push_back({channel, phase == SettlePhase::AfterTrim, s.atMs, w.settled});
    };
    const ApplyResult r = RunToEnd(rig.vt, Apply(*rig.link, {}, o));
    ASSERT_EQ(r.trims.size(), 1u);
    const TrimResult& t = r.trims[0];
    EXPECT_EQ(t.end, TrimEnd::Pass);
    EXPECT_EQ(rig.module.state().channel1Offset, 7);
    ASSERT_EQ(told.size(), static_cast<std::size_t>(t.before.taken + t.after.taken));
    for (std::size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(i);
        const bool after = i >= static_cast<std::size_t>(t.before.taken);
        EXPECT_EQ(told[i].channel, Item::Ch1);
        EXPECT_EQ(told[i].afterWrite, after);
        // Each half's clock starts with it; its last sample is the settled one.
        if (i > 0 && told[i - 1].afterWrite == after) {
            EXPECT_GT(told[i].atMs, told[i - 1].atMs);
        }
        const bool last = i + 1 == told.size() || told[i + 1].afterWrite != after;
        EXPECT_EQ(told[i].settled, last);
    }
}

// Frames heard in order: 'r' a read of channel 1 alone (a settling sample), 'w' a write.
std::string Course(const std::vector<ByteArray>& heard) {
    std::string out;
    for (const ByteArray& f : heard) {
        const int reg = f[2] << 8 | f[3];
        if (f[1] == 0x06)
            out += 'w';
        else if (f[1] == 0x03 && reg == 40 && f[5] == 1)
            out += 'r';
    }
    return out;
}

// A profile that also sets the offset: the error as found is the module's before anything is
// written, settled on its own; the trim then reads what the new offset gives.
TEST(Trim, TheErrorAsFoundIsSettledBeforeAnySettingIsWritten) {
    struct Case {
        const char* name;
        Value offset;       // the profile's offset1, in tenths (found: 0)
        bool asFoundCheck;  // ApplyOptions::asFoundCheck
        std::optional<double> asFound;
        double errorBefore;
        const char* course;  // samples and writes, in order
    };
    const Case cases[] = {
        {"an offset to write first", Value::of(-3), true, 0.8, 0.5, "rrrwrrrwrrr"},
        {"the settle as found turned off", Value::of(-3), false, std::nullopt, 0.5, "wrrrwrrr"},
        // Nothing written before the trim: what it read first is the module as found.
        {"nothing to write first", Value::of(0), true, 0.8, 0.8, "rrrwrrr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.module.measured = [](int, std::uint64_t) { return 258; };  // 25.8 on a 25.0 block
        ApplyOptions o;
        o.trim.settle.holdS = 1;
        o.trims = {{Item::Ch1, 25.0}};
        o.asFoundCheck = c.asFoundCheck;
        const ApplyResult r = RunToEnd(rig.vt, Apply(*rig.link, {{Item::Offset1, c.offset}}, o));
        ASSERT_EQ(r.trims.size(), 1u);
        EXPECT_EQ(r.trims[0].end, TrimEnd::Pass);
        EXPECT_EQ(r.trims[0].errorBefore, c.errorBefore);
        EXPECT_EQ(r.trims[0].errorAfter, 0.0);
        EXPECT_EQ(r.asLeft[Item::Offset1], Value::of(-8));
        const auto found = r.asFoundError.find(Item::Ch1);
        EXPECT_EQ(found == r.asFoundError.end() ? std::nullopt : std::optional(found->second),
                  c.asFound);
        // A settle of its own only when it comes before a write besides the trim's.
        const std::string course = c.course;
        EXPECT_EQ(r.asFoundSettle.count(Item::Ch1) == 1,
                  course.find('w') != course.rfind('w') && course[0] == 'r');
        EXPECT_EQ(Course(rig.module.heard), c.course);
        EXPECT_TRUE(r.warnings.isEmpty());
        EXPECT_TRUE(r.passed());
    }
}

// The same from a profile, into the record: the module reads 25.8 against a reference of 25.0
// as found; the profile's offset of -0.3 makes it read 25.5 before its trim.
TEST(Trim, AProfileThatAlsoSetsTheOffsetRecordsTheTrueAsFound) {
    sim::ModuleState state;
    state.channel1Tenths = 258;
    Rig rig(state);
    const ProfileReading reading =
        ReadProfile("[profile]\noffset1 = -0.3\nreference1 = 25.0\ndecision_rule = guarded\n");
    ASSERT_TRUE(reading.profile);
    ApplyOptions o = ProfileApplyOptions(*reading.profile);
    const ApplyResult r = RunToEnd(rig.vt, Apply(*rig.link, ProfileWanted(*reading.profile), o));
    ModuleRecord record;
    record.profile = reading.profile;
    TakeResult(record, r, false, o);
    const QJsonObject json = RecordJson(record);
    EXPECT_EQ(json.value("kind"), QJsonValue("apply"));
    EXPECT_EQ(json.value("as_found_error"),
              QJsonValue(QJsonObject{{"ch1", 0.8}, {"ch2", QJsonValue()}}));
    const QJsonObject trim = json.value("trims").toArray().at(0).toObject();
    EXPECT_EQ(trim.value("reading"), QJsonValue(25.5));
    EXPECT_EQ(trim.value("error_before"), QJsonValue(0.5));
    EXPECT_EQ(trim.value("offset_old"), QJsonValue(-0.3));
    EXPECT_EQ(trim.value("offset_new"), QJsonValue(-0.8));
    EXPECT_EQ(trim.value("error_after"), QJsonValue(0.0));
    EXPECT_EQ(trim.value("decision_rule"), QJsonValue("guarded"));
    EXPECT_EQ(trim.value("verdict"), QJsonValue("pass"));
    EXPECT_EQ(json.value("result"), QJsonValue("pass"));
    EXPECT_EQ(json.value("warnings"), QJsonValue(QJsonArray{QStringLiteral("无参考仪器")}));
    // Nothing in the record carries floating noise.
    const QString text = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    EXPECT_FALSE(QRegularExpression(R"(\d\.\d{4,})").match(text).hasMatch()) << text.toStdString();
}

// A channel that does not settle as found has no error as found, the record says why, and the
// work goes on; an interrupt while it settles ends the work as anywhere else.
TEST(Trim, ASettleAsFoundThatDoesNotSettleLetsTheWorkGoOn) {
    for (const bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt);
        Rig rig;
        // Wandering for the first 6 s, then 25.8.
        rig.module.measured = [](int channel, std::uint64_t ms) {
            if (channel == 2)
                return 248;
            return ms < 6000 ? 250 + static_cast<int>(ms / 500 % 2) * 5 : 258;
        };
        int samples = 0;
        QObject::connect(&rig.link->queue(), &RequestQueue::Sent, [&](const Request& q) {
            if (q.frame[1] == 0x03 && (q.frame[2] << 8 | q.frame[3]) == 40 && q.frame[5] == 1 &&
                ++samples == 4 && interrupt)
                rig.link->interrupt();
        });
        ApplyOptions o;
        o.trim.settle.holdS = 1;
        o.trim.settle.limitS = 4;
        o.trims = {{Item::Ch1, 25.0}, {Item::Ch2, 24.8}};
        const ApplyResult r =
            RunToEnd(rig.vt, Apply(*rig.link, {{Item::Offset1, Value::of(-3)}}, o));
        ASSERT_EQ(r.trims.size(), 2u);
        EXPECT_EQ(r.asFoundError.count(Item::Ch1), 0u);
        EXPECT_EQ(r.interrupted, interrupt);
        if (interrupt) {
            EXPECT_EQ(r.asFoundSettle.at(Item::Ch1).end, SettleEnd::Interrupted);
            EXPECT_EQ(r.asFoundSettle.count(Item::Ch2), 0u);  // nothing more was begun
            EXPECT_TRUE(r.warnings.isEmpty());
            EXPECT_EQ(r.settings[0].outcome, Outcome::Skipped);
            EXPECT_EQ(r.trims[0].end, TrimEnd::Interrupted);
            EXPECT_EQ(rig.module.state().channel1Offset, 0);
            continue;
        }
        EXPECT_EQ(r.asFoundSettle.at(Item::Ch1).end, SettleEnd::Unsettled);
        EXPECT_EQ(r.warnings, QStringList{QStringLiteral("ch1 的原始误差未测得: 读数未稳定")});
        EXPECT_EQ(r.asFoundError.at(Item::Ch2), 0.0);  // channel 2 reads 24.8 steadily
        EXPECT_EQ(r.settings[0].outcome, Outcome::Verified);
        EXPECT_EQ(r.trims[0].end, TrimEnd::Pass);
        EXPECT_EQ(r.trims[0].errorBefore, 0.5);
    }
}

// A tray of modules: the series waits for each to be put on (three probes answered), applies
// the profile, and waits for it to be taken off (two probes missed) before the next.
struct Tray {
    explicit Tray(Rig& rig) : rig_(rig) {}
    // Off the line from..to (virtual ms), and a new module (factory state) after each gap.
    void plan(std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps) {
        gaps_ = std::move(gaps);
    }
    void update() {
        const std::uint64_t now = rig_.vt.now();
        bool off = false;
        for (const auto& [from, to] : gaps_)
            if (now >= from && now < to)
                off = true;
        if (wasOff_ && !off)
            ++putOn_;
        rig_.module.present = !off;
        wasOff_ = off;
    }
    Rig& rig_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps_;
    bool wasOff_ = false;
    int putOn_ = 0;
};

TEST(Series, TwoModulesOneAfterTheOther) {
    Rig rig;
    Tray tray(rig);
    // The first module is there from the start; taken off at 8 s, the next put on at 12 s.
    tray.plan({{8000, 12000}});
    auto keep = rig.vt.createTimer();
    QObject::connect(keep.get(), &Timer::Tick, [&] { tray.update(); });
    keep->setInterval(10);
    keep->setEnabled(true);

    SeriesOptions o;
    o.count = 2;
    o.wanted = {{Item::Type2, Value::of(1)}};
    o.firstAddress = 30;
    o.addressStep = 5;
    o.tagTemplate = "T{n}-{address}";
    std::vector<std::uint64_t> doneAt;
    const SeriesResult r = RunToEnd(rig.vt, RunSeries(*rig.link, o, [&](const SeriesModule&) {
                                        doneAt.push_back(rig.vt.now());
                                    }));
    ASSERT_EQ(r.end, SeriesEnd::Done);
    ASSERT_EQ(r.modules.size(), 2u);
    EXPECT_EQ(r.modules[0].tag, "T1-30");
    EXPECT_EQ(r.modules[1].tag, "T2-35");
    EXPECT_TRUE(r.modules[0].result.passed());
    EXPECT_TRUE(r.modules[1].result.passed());
    EXPECT_EQ(r.modules[1].address, 35);
    // The second was not begun before it was put on at 12 s.
    ASSERT_EQ(doneAt.size(), 2u);
    EXPECT_LT(doneAt[0], 8000u);
    EXPECT_GT(doneAt[1], 12000u + 2 * 500u);
}

// The second module taken off before it was done: its work fails for want of an answer, the
// series goes on to its end or to the wait's limit.
TEST(Series, AModuleTakenOffBeforeItWasDoneAndAWaitThatRunsOut) {
    Rig rig;
    Tray tray(rig);
    // The second module is on from 12 s, taken off again while it is read as found (once its
    // offsets are asked for), and nothing comes after.
    tray.plan({{5000, 12000}});
    QObject::connect(&rig.link->queue(), &RequestQueue::Sent, [&](const Request& q) {
        const bool offsets = q.frame[1] == 0x03 && (q.frame[2] << 8 | q.frame[3]) == 500;
        if (rig.vt.now() > 12000 && offsets && tray.gaps_.size() == 1)
            tray.gaps_.push_back({rig.vt.now(), 10000000});
    });
    auto keep = rig.vt.createTimer();
    QObject::connect(keep.get(), &Timer::Tick, [&] { tray.update(); });
    keep->setInterval(10);
    keep->setEnabled(true);
    rig.module.replyDelayMs = 150;  // a slow module

    SeriesOptions o;
    o.count = 3;
    o.wanted = {{Item::Type1, Value::of(1)}, {Item::Offset1, Value::of(3)}};
    o.waitS = 20;
    const SeriesResult r = RunToEnd(rig.vt, RunSeries(*rig.link, o));
    EXPECT_EQ(r.end, SeriesEnd::NoAnswer);
    ASSERT_EQ(r.modules.size(), 2u);
    EXPECT_TRUE(r.modules[0].result.passed());
    EXPECT_FALSE(r.modules[1].result.passed());
    EXPECT_EQ(VerdictOf(r.modules[1].result), Verdict::NoAnswer);
}

// The last module taken off during its apply and the next put on before the apply ended: a
// request of the apply went unanswered, so the last one counts as gone, and the next starts
// after three answered probes, with no wait for two missed ones that would never come. The
// next module may have another station address or the same.
TEST(Series, AModuleSwappedInWhileTheLastOnesApplyRanIsTakenNext) {
    for (const std::uint16_t nextAddress : {std::uint16_t{1}, std::uint16_t{7}}) {
        SCOPED_TRACE(nextAddress);
        Rig rig;
        // Off once its first write is answered; the next on once a request went unanswered.
        bool swapped = false;
        QObject::connect(rig.link.get(), &ModuleLink::Finished,
                         [&](const Request& request, const RequestResult& result) {
                             if (swapped)
                                 return;
                             if (rig.module.present && request.frame[1] == 0x06 &&
                                 result.end == RequestEnd::Answered) {
                                 rig.module.present = false;
                             } else if (!rig.module.present && result.end == RequestEnd::NoAnswer) {
                                 sim::ModuleState next;
                                 next.stationAddress = nextAddress;
                                 rig.module.module() = sim::SimModule(next);
                                 rig.module.present = true;
                                 swapped = true;
                             }
                         });

        SeriesOptions o;
        o.count = 2;
        o.wanted = {{Item::Type1, Value::of(1)}, {Item::Offset1, Value::of(3)}};
        o.waitS = 60;
        std::vector<std::uint64_t> doneAt;
        const SeriesResult r = RunToEnd(rig.vt, RunSeries(*rig.link, o, [&](const SeriesModule&) {
                                            doneAt.push_back(rig.vt.now());
                                        }));
        ASSERT_TRUE(swapped);
        ASSERT_EQ(r.end, SeriesEnd::Done);
        ASSERT_EQ(r.modules.size(), 2u);
        ASSERT_FALSE(r.modules[0].result.settings.empty());
        EXPECT_EQ(r.modules[0].result.settings[0].reason, Reason::NoAnswer);  // its read-back
        EXPECT_TRUE(r.modules[1].result.passed());
        EXPECT_EQ(r.modules[1].result.asFound[Item::Address], Value::of(nextAddress));
        EXPECT_EQ(rig.module.state().channel1SensorType, 1);
        EXPECT_EQ(rig.module.state().channel1Offset, 3);
        // Three probes and the apply, far from the wait's limit.
        ASSERT_EQ(doneAt.size(), 2u);
        EXPECT_LT(doneAt[1] - doneAt[0], 5000u);
    }
}

// The last module taken off and another put on between two probes, so that no probe missed:
// the other station address its answer shows tells it is another module.
TEST(Series, AModuleSwappedInBetweenTwoProbesIsToldByItsAddress) {
    Rig rig;
    SeriesOptions o;
    o.count = 2;
    o.wanted = {{Item::Type2, Value::of(1)}};
    o.firstAddress = 30;
    o.addressStep = 5;
    o.waitS = 60;
    std::vector<std::uint64_t> doneAt;
    const SeriesResult r = RunToEnd(
        rig.vt, RunSeries(*rig.link, o, [&](const SeriesModule&) {
            doneAt.push_back(rig.vt.now());
            if (doneAt.size() == 1)
                rig.module.module() = sim::SimModule();  // a new one, at the factory's address 1
        }));
    ASSERT_EQ(r.end, SeriesEnd::Done);
    ASSERT_EQ(r.modules.size(), 2u);
    EXPECT_TRUE(r.modules[0].result.passed());
    EXPECT_TRUE(r.modules[1].result.passed());
    EXPECT_EQ(r.modules[1].result.asFound[Item::Address], Value::of(1));
    EXPECT_EQ(r.modules[1].address, 35);
    EXPECT_EQ(rig.module.state().stationAddress, 35);
    ASSERT_EQ(doneAt.size(), 2u);
    EXPECT_LT(doneAt[1] - doneAt[0], 5000u);
}

// A module that stays on and answers every request is never taken for the next one, whether
// the series gave it an address or not: the series waits for it to be taken off until its
// limit.
TEST(Series, AModuleThatStaysOnIsNotTakenForTheNext) {
    for (const std::optional<int> firstAddress : {std::optional<int>(30), std::optional<int>()}) {
        SCOPED_TRACE(firstAddress.value_or(0));
        Rig rig;
        int unanswered = 0;
        QObject::connect(rig.link.get(), &ModuleLink::Finished,
                         [&](const Request&, const RequestResult& result) {
                             unanswered += result.end == RequestEnd::NoAnswer;
                         });
        std::size_t heardAfterFirst = 0;
        SeriesOptions o;
        o.count = 2;
        o.wanted = {{Item::Type2, Value::of(1)}};
        o.firstAddress = firstAddress;
        o.addressStep = 1;
        o.waitS = 10;
        const SeriesResult r = RunToEnd(rig.vt, RunSeries(*rig.link, o, [&](const SeriesModule&) {
                                            heardAfterFirst = rig.module.heard.size();
                                        }));
        EXPECT_EQ(r.end, SeriesEnd::NoAnswer);
        ASSERT_EQ(r.modules.size(), 1u);
        EXPECT_TRUE(r.modules[0].result.passed());
        EXPECT_EQ(unanswered, 0);
        // Nothing but probes of the station address after its work.
        const ByteArray probe = ReadRegistersFrame(Register::StationAddress, 1);
        ASSERT_GT(rig.module.heard.size(), heardAfterFirst);
        for (std::size_t i = heardAfterFirst; i < rig.module.heard.size(); ++i)
            EXPECT_EQ(rig.module.heard[i], probe) << i;
    }
}

// A window that gives modules their addresses one at a time counts as the series does.
TEST(Series, TheAddressCountsUpOnlyAfterAModuleWhoseAddressTook) {
    const auto withAddress = [](Outcome outcome) {
        ApplyResult r;
        SettingResult type;
        type.item = Item::Type1;
        type.outcome = Outcome::Verified;
        SettingResult address;
        address.item = Item::Address;
        address.outcome = outcome;
        r.settings = {type, address};
        return r;
    };
    struct Case {
        Outcome outcome;
        std::optional<int> next;
    };
    for (const Case& c :
         {Case{Outcome::Verified, 25}, Case{Outcome::Unchanged, 25}, Case{Outcome::Written, 20},
          Case{Outcome::Failed, 20}, Case{Outcome::Skipped, 20}}) {
        EXPECT_EQ(AddressAfter(withAddress(c.outcome), 20, 5), c.next)
            << OutcomeName(c.outcome).toStdString();
    }
    // A module that was given no address (its type verified) moves nothing; none stays none.
    ApplyResult noAddress = withAddress(Outcome::Verified);
    noAddress.settings.pop_back();
    EXPECT_EQ(AddressAfter(noAddress, 20, 5), 20);
    EXPECT_EQ(AddressAfter(withAddress(Outcome::Verified), std::nullopt, 5), std::nullopt);
}

TEST(Series, AProfileGivesEachModuleItsSettingsAndTrimsWithoutTheAddress) {
    const ProfileReading reading = ReadProfile(
        "[profile]\naddress = 20\naddress_step = 2\nbaud = 19200\ntype2 = PT1000\n"
        "offset1 = -0.3\nreference2 = 80.5\ntolerance = 0.5\ndecision_rule = guarded\n"
        "as_found_check = no\n");
    ASSERT_TRUE(reading.profile);
    const WantedSettings wanted = ProfileWanted(*reading.profile);
    const WantedSettings expected = {{Item::Type2, Value::of(1)},
                                     {Item::Offset1, Value::of(-3)},
                                     {Item::Baud, Value::of(19200)}};
    EXPECT_EQ(wanted, expected);
    const ApplyOptions options = ProfileApplyOptions(*reading.profile);
    ASSERT_EQ(options.trims.size(), 1u);
    EXPECT_EQ(options.trims[0].first, Item::Ch2);
    EXPECT_DOUBLE_EQ(options.trims[0].second, 80.5);
    EXPECT_DOUBLE_EQ(options.trim.tolerance, 0.5);
    EXPECT_EQ(options.trim.rule, DecisionRule::Guarded);
    EXPECT_FALSE(options.asFoundCheck);
    EXPECT_TRUE(options.verify);
    EXPECT_TRUE(options.readEverything);
    // Without references nothing is trimmed, at the default tolerance.
    const ApplyOptions plain =
        ProfileApplyOptions(*ReadProfile("[profile]\ntype1 = PT100\n").profile);
    EXPECT_TRUE(plain.trims.empty());
    EXPECT_DOUBLE_EQ(plain.trim.tolerance, 0.2);
    EXPECT_EQ(plain.trim.rule, DecisionRule::Simple);
    EXPECT_TRUE(plain.asFoundCheck);
}

}  // namespace
}  // namespace kx72::test
