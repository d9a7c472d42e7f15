// The verdict on a point as a reader of the record would reach it by hand from the figures
// written: the rules at their boundaries, the rounding and the TUR.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "Calibration.h"

namespace kx72::commission {
namespace {

// Checks how a verdict is reached, from single figures up to the JSON of a judged point. The
// boundary cases all pass through one parameterised body that calls Judge, while the rounding
// functions have a test of their own, so wrong rounding can be told from a wrong rule. The last
// test goes through JudgePoint, which draws the uncertainty from the instrument, and then through
// putInto. The tests share no state.
struct RuleCase {
    const char* name;
    double error, uncertainty, tolerance;
    DecisionRule rule;
    PointVerdict verdict;
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, JudgeTheErrorAsWritten) {
    const RuleCase& c = GetParam();
    // The names are compared, not the enum values, so this tells verdicts apart only while each
    // has its own name.
    EXPECT_EQ(PointVerdictName(Judge(c.error, c.uncertainty, c.tolerance, c.rule)),
              PointVerdictName(c.verdict));
}

// With tolerance 0.2 and U 0.05, Guarded passes up to 0.15, is conditional from 0.16 to 0.25 and
// fails at 0.26. In the last case 0.18 + 0.025 = 0.205 exceeds 0.2; a U cut to 0.02 would give
// 0.20 and a pass. Each case's name becomes part of a test name, so it must be unique, without
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Rules,
    ::testing::Values(
        RuleCase{"SimpleAtTheTolerance", 0.2, 0.05, 0.2, DecisionRule::Simple, PointVerdict::Pass},
        RuleCase{"SimpleNegativeAtTheTolerance", -0.2, 0.05, 0.2, DecisionRule::Simple,
                 PointVerdict::Pass},
        RuleCase{"SimpleJustOver", 0.21, 0.0, 0.2, DecisionRule::Simple, PointVerdict::Fail},
        // 0.204 is written 0.20, and judged as written.
        RuleCase{"SimpleRoundsDownToTheTolerance", 0.204, 0.0, 0.2, DecisionRule::Simple,
                 PointVerdict::Pass},
        RuleCase{"SimpleRoundsUpPastIt", 0.205, 0.0, 0.2, DecisionRule::Simple,
                 PointVerdict::Fail},
        // Floating noise of a difference: 25.3 - 25.1 is 0.20000000000000284.
        RuleCase{"NoiseDoesNotTipIt", 25.3 - 25.1, 0.0, 0.2, DecisionRule::Simple,
                 PointVerdict::Pass},
        RuleCase{"GuardedPassWithTheGuard", 0.15, 0.05, 0.2, DecisionRule::Guarded,
                 PointVerdict::Pass},
        RuleCase{"GuardedJustInsideIsConditional", 0.16, 0.05, 0.2, DecisionRule::Guarded,
                 PointVerdict::Conditional},
        RuleCase{"GuardedAtTheToleranceIsConditional", 0.2, 0.05, 0.2, DecisionRule::Guarded,
                 PointVerdict::Conditional},
        RuleCase{"GuardedOverByTheUIsConditional", 0.25, 0.05, 0.2, DecisionRule::Guarded,
                 PointVerdict::Conditional},
        RuleCase{"GuardedOverByMoreThanUFails", 0.26, 0.05, 0.2, DecisionRule::Guarded,
                 PointVerdict::Fail},
        RuleCase{"GuardedNegativeError", -0.26, 0.05, 0.2, DecisionRule::Guarded,
                 PointVerdict::Fail},
        RuleCase{"GuardedWithoutUIsSimple", 0.2, 0.0, 0.2, DecisionRule::Guarded,
                 PointVerdict::Pass},
        RuleCase{"GuardedUOfThousandths", 0.18, 0.025, 0.2, DecisionRule::Guarded,
                 PointVerdict::Conditional}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(Rounding, FiguresAreWrittenAsTheyMean) {
    EXPECT_DOUBLE_EQ(Hundredths(25.399999999999995), 25.4);
    EXPECT_DOUBLE_EQ(Hundredths(25.005), 25.01);
    // A half goes away from zero, on the negative side too.
    EXPECT_DOUBLE_EQ(Hundredths(-0.005), -0.01);
    EXPECT_DOUBLE_EQ(Thousandths(25.0004999), 25.0);
    // Rounding halves to even would give 0.012 here.
    EXPECT_DOUBLE_EQ(Thousandths(0.0125), 0.013);
    // What JSON makes of them has no noise either.
    QJsonObject o;
    o.insert(QStringLiteral("v"), Hundredths(25.1 + 0.3));
    EXPECT_EQ(QJsonDocument(o).toJson(QJsonDocument::Compact), QByteArray("{\"v\":25.4}"));
}

TEST(Rules, AreNamedInTheRecord) {
    EXPECT_EQ(DecisionRuleFromName(QStringLiteral("guarded")), DecisionRule::Guarded);
    EXPECT_EQ(DecisionRuleFromName(QStringLiteral(" Simple ")), DecisionRule::Simple);
    // An unknown name yields no rule instead of a default, and so does a null string.
    EXPECT_FALSE(DecisionRuleFromName(QStringLiteral("strict")).has_value());
    EXPECT_FALSE(DecisionRuleFromName(QString()).has_value());
}

TEST(Judgement, CarriesTheToleranceTheUncertaintyAndTheRatio) {
    Instrument reference;
    reference.id = QStringLiteral("REF-1");
    reference.uncertainty = 0.08;
    // The ratio is tolerance over U: 0.2 / 0.08 = 2.5. That counts as low, yet the verdict stays a
    // pass.
    const PointJudgement low = JudgePoint(0.1, 0.2, DecisionRule::Simple, reference);
    ASSERT_TRUE(low.tur.has_value());
    EXPECT_DOUBLE_EQ(*low.tur, 2.5);
    EXPECT_TRUE(low.turLow());
    EXPECT_EQ(low.verdict, PointVerdict::Pass);
    QJsonObject o;
    low.putInto(o);
    // QJsonObject keeps its keys sorted, so the text does not depend on the order putInto inserts
    // them.
    EXPECT_EQ(QJsonDocument(o).toJson(QJsonDocument::Compact),
              QByteArray("{\"decision_rule\":\"simple\",\"tolerance\":0.2,\"tur\":2.5,"
                         "\"uncertainty\":0.08,\"verdict\":\"pass\"}"));

    // 0.2 / 0.05 = 4 is the boundary, and is not low.
    reference.uncertainty = 0.05;
    EXPECT_FALSE(JudgePoint(0.1, 0.2, DecisionRule::Simple, reference).turLow());  // TUR 4

    // No instrument, or one of no stated U: no ratio, and U is null.
    reference.uncertainty = 0;
    EXPECT_FALSE(JudgePoint(0.1, 0.2, DecisionRule::Simple, reference).tur.has_value());
    const PointJudgement none = JudgePoint(0.1, 0.2, DecisionRule::Guarded, std::nullopt);
    EXPECT_FALSE(none.tur.has_value());
    EXPECT_FALSE(none.turLow());
    QJsonObject n;
    none.putInto(n);
    // A missing key would read as undefined, for which isNull() is false, so both keys must be
    // written with an explicit null.
    EXPECT_TRUE(n.value(QStringLiteral("uncertainty")).isNull());
    EXPECT_TRUE(n.value(QStringLiteral("tur")).isNull());
}

}  // namespace
}  // namespace kx72::commission
