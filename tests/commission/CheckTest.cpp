// The check of one channel at several points, on virtual time against the simulated module:
// when a settled reading is taken for a point, how a point that is not taken is told, and what
// the record of a check says.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>
#include <functional>

#include "Check.h"
#include "ModuleRig.h"

namespace kx72::test {
namespace {

using namespace commission;

Instrument Reference(double uncertainty) {
    Instrument i;
    i.id = QStringLiteral("DB-1");
    i.description = QStringLiteral("dry block");
    i.certificate = QStringLiteral("C-7");
    i.uncertainty = uncertainty;
    i.validUntil = QDate(2099, 1, 1);
    return i;
}

// Settling as a bench would ask it, with a limit a test can reach.
CheckOptions Options(double limitS = 300) {
    CheckOptions o;
    o.settle.holdS = 10;
    o.settle.intervalMs = 500;
    o.settle.band = 0.1;
    o.settle.limitS = limitS;
    return o;
}

// A reading in tenths that holds at `from` until atMs, then moves toward `to` with a time
// constant: a block set to the next point only some time after the check began there.
std::function<int(int, std::uint64_t)> MovesLater(double from, double to, std::uint64_t atMs,
                                                  double tauS) {
    return [=](int, std::uint64_t ms) {
        if (ms < atMs)
            return static_cast<int>(std::lround(from * 10));
        const double t = (ms - atMs) / 1000.0;
        return static_cast<int>(std::lround((to + (from - to) * std::exp(-t / tauS)) * 10));
    };
}

TEST(CheckNear, IsAQuarterOfTheSmallestStep) {
    struct Case {
        std::vector<double> nominals;
        std::optional<double> near;
    };
    const Case cases[] = {
        {{}, std::nullopt},         {{50}, std::nullopt},
        {{50, 50.0}, std::nullopt},                            // one distinct point
        {{0, 50, 100}, 12.5},       {{100, 0, 50, 50}, 12.5},  // in any order, a point twice
        {{0, 10, 50}, 2.5},         {{-20.5, 0, 0.5}, 0.125},
        {{0.1, 0.3}, 0.05},  // 0.3 - 0.1 is 0.19999999999999998
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.nominals));
        const std::optional<double> near = NearNominal(c.nominals);
        ASSERT_EQ(near.has_value(), c.near.has_value());
        if (near) {
            EXPECT_DOUBLE_EQ(*near, *c.near);
        }
    }
}

TEST(CheckSpan, IsErrorsThatDifferByMoreThanTheTolerance) {
    const auto points = [](std::vector<std::optional<double>> errors) {
        std::vector<CheckPointResult> out;
        for (const auto& e : errors) {
            CheckPointResult p;
            p.error = e;
            out.push_back(p);
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::optional<double>> errors;
        bool span;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"one point", {0.5}, false},
        {"a difference of the tolerance", {-0.1, 0.1}, false},
        {"a hundredth more", {-0.1, 0.11}, true},
        {"all off by the same", {0.5, 0.5, 0.5}, false},
        {"the middle point apart", {0.0, 0.25, 0.0}, true},
        // 25.3 - 25.1 is 0.20000000000000284 in floating point: as written it is 0.2.
        {"no floating noise", {0.0, 25.3 - 25.1}, false},
        {"a point not taken does not count", {0.0, std::nullopt, 0.2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasSpanError(points(c.errors), 0.2), c.span);
    }
}

// A channel on its nominal from the start: the first window that spans the hold settles, and
// it is taken.
TEST(CheckPoint, IsTakenOnItsFirstSettle) {
    sim::ModuleState state;
    state.channel1Tenths = 500;
    ModuleRig rig(state);
    CheckOptions o = Options();
    o.instrument = Reference(0.05);
    int told = 0;
    const CheckPointResult p =
        RunToEnd(rig.vt, CheckPointAt(*rig.link, Item::Ch1, 50, 50.054, o, 12.5,
                                      [&](const Sample&, const SettleWindow&) { ++told; }));
    ASSERT_TRUE(p.settle.settled());
    EXPECT_EQ(p.settle.taken, 21);  // 10 s at 500 ms, both ends: the first window that could
    EXPECT_EQ(told, 21);
    EXPECT_GE(p.settle.tookMs, 10000u);
    EXPECT_LT(p.settle.tookMs, 10500u);
    EXPECT_EQ(p.reading, 50.0);
    EXPECT_EQ(p.reference, 50.05);  // written to 0.01, and the error is of the figures written
    EXPECT_EQ(p.error, -0.05);
    EXPECT_TRUE(p.passed());
    EXPECT_EQ(p.judgement.tur, 4.0);
    EXPECT_TRUE(p.detail.isEmpty());

    const QJsonObject j = p.json();
    QStringList keys = j.keys();
    keys.sort();
    EXPECT_EQ(keys,
              (QStringList{"decision_rule", "detail", "error", "nominal", "reading", "reference",
                           "settle", "tolerance", "tur", "uncertainty", "verdict"}));
    EXPECT_EQ(j.value("reference"), QJsonValue(50.05));
    EXPECT_EQ(j.value("error"), QJsonValue(-0.05));
    EXPECT_EQ(j.value("verdict"), QJsonValue("pass"));
    EXPECT_EQ(j.value("uncertainty"), QJsonValue(0.05));
    EXPECT_EQ(j.value("settle").toObject().value("result"), QJsonValue("settled"));
}

// The check began while the block still stood at the last point: that reading settles at once,
// far from the nominal. Without near it is taken; with near the sampling goes on until the
// reading has come and settled near the nominal.
TEST(CheckPoint, IsNotTakenWhileTheReadingIsStillOnItsWay) {
    for (const bool withNear : {false, true}) {
        SCOPED_TRACE(withNear);
        ModuleRig rig;
        rig.module.measured = MovesLater(25.0, 50.0, 30000, 5.0);
        const std::optional<double> near =
            withNear ? NearNominal({0, 50, 100}) : std::optional<double>();
        const CheckPointResult p =
            RunToEnd(rig.vt, CheckPointAt(*rig.link, Item::Ch1, 50, 50.0, Options(), near));
        ASSERT_TRUE(p.settle.settled());
        if (!withNear) {
            EXPECT_EQ(p.reading, 25.0);
            EXPECT_EQ(p.error, -25.0);
            EXPECT_EQ(p.judgement.verdict, PointVerdict::Fail);
            EXPECT_LT(p.settle.tookMs, 11000u);
            continue;
        }
        // Settled by the band on the last of its approach: within 0.2 of 50 after about
        // 5 s * ln(125) = 24 s past the move, and held.
        EXPECT_NEAR(*p.reading, 50.0, 0.15);
        EXPECT_TRUE(p.passed()) << p.detail.toStdString();
        EXPECT_GT(p.settle.tookMs, 30000u + 10000u);
        EXPECT_LT(p.settle.tookMs, 30000u + 28000u + 10000u + 1000u);
    }
}

// The ends of a point that was not taken: the verdict is fail, nothing known is made up, and
// the reason is told.
TEST(CheckPoint, NotTakenFailsWithItsReason) {
    struct Case {
        const char* name;
        std::function<int(int, std::uint64_t)> measured;
        bool present;    // the module on the line
        bool interrupt;  // the operator stops it at its fifth sample
        SettleEnd end;
        const char* result;  // the settle's, in the JSON
        QString detail;
        std::uint8_t refusal = 0;  // the exception code every read of the channel gets
    };
    const Case cases[] = {
        {"settled far from its nominal until the limit", MovesLater(25, 25, 0, 1), true, false,
         SettleEnd::Unsettled, "unsettled",
         QStringLiteral(
             "读数稳定在 25.00 ℃, 与标称值 50.00 ℃ 相差超过 12.50 ℃, 60 s 内未到达标称值")},
        {"never settled",
         [](int, std::uint64_t ms) { return 500 + static_cast<int>(ms / 500 % 2) * 5; }, true,
         false, SettleEnd::Unsettled, "unsettled", QStringLiteral("读数在 60 s 内未稳定")},
        {"a sensor fault", [](int, std::uint64_t ms) { return ms < 2000 ? 500 : -2048; }, true,
         false, SettleEnd::Fault, "fault", QStringLiteral("传感器故障")},
        {"no answer", nullptr, false, false, SettleEnd::NoAnswer, "no_answer",
         QStringLiteral("模块无应答")},
        {"interrupted", MovesLater(50, 50, 0, 1), true, true, SettleEnd::Interrupted, "interrupted",
         QStringLiteral("已中断")},
        // The module answered, and refused: its exception, not silence.
        {"refused", MovesLater(50, 50, 0, 1), true, false, SettleEnd::Exception, "exception",
         QStringLiteral("异常应答: 功能码 83, 异常码 02 (非法数据地址)"), 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRig rig;
        rig.module.measured = c.measured;
        rig.module.present = c.present;
        if (c.refusal)
            rig.module.refuse = [&c](const ByteArray&) { return c.refusal; };
        CheckOptions o = Options(60);
        o.instrument = Reference(0.1);
        o.rule = DecisionRule::Guarded;
        int samples = 0;
        const CheckPointResult p =
            RunToEnd(rig.vt, CheckPointAt(*rig.link, Item::Ch1, 50, 50, o, 12.5,
                                          [&](const Sample&, const SettleWindow&) {
                                              if (++samples == 5 && c.interrupt)
                                                  rig.link->interrupt();
                                          }));
        EXPECT_EQ(p.settle.end, c.end);
        EXPECT_EQ(p.judgement.verdict, PointVerdict::Fail);
        EXPECT_FALSE(p.passed());
        EXPECT_FALSE(p.reading);
        EXPECT_FALSE(p.error);
        EXPECT_EQ(p.detail, c.detail);
        // The criteria it would have been judged by are on the point all the same.
        EXPECT_EQ(p.judgement.rule, DecisionRule::Guarded);
        EXPECT_EQ(p.judgement.uncertainty, 0.1);
        EXPECT_EQ(p.judgement.tur, 2.0);
        const QJsonObject j = p.json();
        EXPECT_TRUE(j.value("reading").isNull());
        EXPECT_TRUE(j.value("error").isNull());
        EXPECT_EQ(j.value("verdict"), QJsonValue("fail"));
        EXPECT_EQ(j.value("detail"), QJsonValue(c.detail));
        EXPECT_EQ(j.value("settle").toObject().value("result"), QJsonValue(c.result));
        EXPECT_LE(p.settle.tookMs, 60000u);
    }
}

// Guarded: an error within the tolerance by less than the instrument's U is conditional, named
// so on the point, and no pass.
TEST(CheckPoint, AConditionalPointIsNoPass) {
    sim::ModuleState state;
    state.channel1Tenths = 502;
    ModuleRig rig(state);
    CheckOptions o = Options();
    o.rule = DecisionRule::Guarded;
    o.instrument = Reference(0.05);
    const CheckPointResult p =
        RunToEnd(rig.vt, CheckPointAt(*rig.link, Item::Ch1, 50, 50.0, o, std::nullopt));
    EXPECT_EQ(p.error, 0.2);
    EXPECT_EQ(p.judgement.verdict, PointVerdict::Conditional);
    EXPECT_FALSE(p.passed());
    EXPECT_EQ(p.json().value("verdict"), QJsonValue("conditional"));
    EXPECT_FALSE(p.detail.isEmpty());
}

TEST(CheckRecord, TakesThePointsTheSpanErrorAndTheWarnings) {
    const auto point = [](double nominal, std::optional<double> error, PointVerdict verdict,
                          std::optional<double> tur) {
        CheckPointResult p;
        p.nominal = p.reference = nominal;
        p.error = error;
        if (error)
            p.reading = nominal + *error;
        p.judgement.verdict = verdict;
        p.judgement.tur = tur;
        return p;
    };
    struct Case {
        const char* name;
        std::vector<CheckPointResult> points;
        bool interrupted, passed, span;
        int warnings;
    };
    const Case cases[] = {
        {"all pass",
         {point(0, 0.0, PointVerdict::Pass, 5), point(50, 0.1, PointVerdict::Pass, 5),
          point(100, 0.2, PointVerdict::Pass, 5)},
         false,
         true,
         false,
         0},
        {"a span error, every point within its tolerance",
         {point(0, -0.15, PointVerdict::Pass, 5), point(50, 0.0, PointVerdict::Pass, 5),
          point(100, 0.15, PointVerdict::Pass, 5)},
         false,
         true,
         true,
         1},
        {"a conditional point and a low TUR on two points",
         {point(0, 0.0, PointVerdict::Pass, 2), point(50, 0.2, PointVerdict::Conditional, 2)},
         false,
         false,
         false,
         1},
        {"a point not taken",
         {point(0, 0.0, PointVerdict::Pass, 5), point(50, {}, PointVerdict::Fail, 5)},
         false,
         false,
         false,
         0},
        {"interrupted", {point(0, 0.0, PointVerdict::Pass, 5)}, true, false, false, 0},
        {"no point", {}, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRecord record;
        record.tag = QStringLiteral("L3-07");
        CheckOptions o = Options();
        o.tolerance = 0.25;
        o.rule = DecisionRule::Guarded;
        o.instrument = Reference(0.05);
        TakeCheck(record, Item::Ch2, c.points, o, c.interrupted);
        EXPECT_EQ(record.kind, "check");
        EXPECT_EQ(record.channel, Item::Ch2);
        EXPECT_EQ(record.tag, "L3-07");
        EXPECT_EQ(record.passed, c.passed);
        EXPECT_EQ(record.interrupted, c.interrupted);
        EXPECT_EQ(record.spanError, c.span);
        EXPECT_EQ(record.tolerance, 0.25);
        EXPECT_EQ(record.decisionRule, DecisionRule::Guarded);
        ASSERT_TRUE(record.settling);
        EXPECT_EQ(record.settling->holdS, 10);
        ASSERT_EQ(record.points.size(), static_cast<qsizetype>(c.points.size()));
        for (std::size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(record.points[static_cast<qsizetype>(i)].toObject(), c.points[i].json());
        EXPECT_EQ(record.warnings.size(), c.warnings) << record.warnings.join('|').toStdString();
        EXPECT_EQ(
            record.warnings.contains(QStringLiteral("量程误差: 偏移无法修正, 模块或传感器需检修")),
            c.span);
    }
    // Without an instrument the record says so; taken again, no warning is said twice.
    ModuleRecord record;
    const std::vector<CheckPointResult> low = {point(0, -0.3, PointVerdict::Fail, 2),
                                               point(50, 0.3, PointVerdict::Fail, 2)};
    TakeCheck(record, Item::Ch1, low, Options(), false);
    TakeCheck(record, Item::Ch1, low, Options(), false);
    EXPECT_EQ(record.warnings,
              (QStringList{SpanErrorWarning(), TurWarning(2), QStringLiteral("无参考仪器")}));
}

// A check at three points against a block moved to each in turn, the next point begun as the
// block is set to it: every point is taken near its nominal. A channel whose gain is off by
// 0.4 % about 0 °C has errors that grow with the temperature: a span error, and the record
// says so.
TEST(CheckRecord, ThreePointsAgainstABlockMovedBetweenThem) {
    struct Case {
        double gain;
        std::vector<double> errors;
        std::vector<const char*> verdicts;
        bool span, passed;
    };
    const Case cases[] = {
        {1.0, {0.0, 0.0, 0.0}, {"pass", "pass", "pass"}, false, true},
        {1.004, {0.0, 0.2, 0.4}, {"pass", "pass", "fail"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        sim::ModuleState state;
        state.channel1Tenths = 253;  // the room, before the block is set to its first point
        state.channel1Gain = c.gain;
        ModuleRig rig(state);
        CheckOptions o = Options(600);
        o.instrument = Reference(0.02);
        const std::vector<double> nominals = {0, 50, 100};
        const std::optional<double> near = NearNominal(nominals);
        std::vector<CheckPointResult> points;
        for (const double nominal : nominals) {
            // The block is set to the point as its check begins; it takes its time to get there.
            rig.module.module().moveChannel(1, nominal, static_cast<std::int64_t>(rig.vt.now()));
            points.push_back(
                RunToEnd(rig.vt, CheckPointAt(*rig.link, Item::Ch1, nominal, nominal, o, near)));
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(nominals[i]);
            const CheckPointResult& p = points[i];
            ASSERT_TRUE(p.settle.settled()) << p.detail.toStdString();
            // The settled window holds the last hundredths of the approach.
            ASSERT_TRUE(p.error);
            EXPECT_NEAR(*p.error, c.errors[i], 0.05);
            EXPECT_EQ(PointVerdictName(p.judgement.verdict), c.verdicts[i]);
            // Taken only once it had come: more than the hold, as the block was on its way.
            EXPECT_GT(p.settle.tookMs, 10500u);
        }
        EXPECT_EQ(HasSpanError(points, o.tolerance), c.span);

        ModuleRecord record;
        record.serial = QStringLiteral("SN-7");
        record.instrument = o.instrument;
        TakeCheck(record, Item::Ch1, points, o, false);
        EXPECT_EQ(record.spanError, c.span);
        EXPECT_EQ(record.passed, c.passed);
        EXPECT_EQ(record.warnings.contains(SpanErrorWarning()), c.span);
        const QJsonObject json = RecordJson(record);
        EXPECT_EQ(json.value("span_error"), QJsonValue(c.span));
        EXPECT_EQ(json.value("points").toArray().size(), 3);
        EXPECT_EQ(json.value("points").toArray()[2].toObject().value("verdict"),
                  QJsonValue(c.verdicts[2]));
    }
}

}  // namespace
}  // namespace kx72::test
