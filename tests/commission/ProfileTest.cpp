#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "EnglishScope.h"
#include "Profile.h"

namespace kx72::test {
namespace {

using namespace kx72::commission;

// Errors as "line: message" for failure output.
std::string Describe(const ProfileReading& r) {
    std::string out;
    for (const ProfileError& e : r.errors)
        out += std::to_string(e.line) + ": " + e.message.toStdString() + "\n";
    return out;
}

// Keeps the order of the error list and does not sort or merge, so comparing the result with a
// fixed list also checks the order and that no line is reported twice.
std::vector<int> ErrorLines(const ProfileReading& r) {
    std::vector<int> lines;
    for (const ProfileError& e : r.errors) lines.push_back(e.line);
    return lines;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. On a refused text it
// falls back to an empty Profile, so the caller's own checks fail one by one instead of reading an
// empty optional.
Profile ReadGood(const QByteArray& text) {
    const ProfileReading r = ReadProfile(text);
    EXPECT_TRUE(r.errors.empty()) << Describe(r);
    EXPECT_TRUE(r.profile.has_value());
    return r.profile.value_or(Profile{});
}

// ---- Values a setting key takes --------------------------------------------------------

struct GoodSetting {
    // One key line without section header or line end; the test puts both around it.
    const char* line;
    Item item;
    // In the module's units: offsets in tenths of a degree (12.7 is 127), types as 0 for PT100 and
    // 1 for PT1000, the baud rate as its plain number.
    Value wanted;
};

class ProfileGoodSetting : public ::testing::TestWithParam<GoodSetting> {};

// Beyond the value itself, the loop makes sure that one key sets one item: a type2 line that also
// landed in Type1 would pass the first check and fail here.
TEST_P(ProfileGoodSetting, IsTakenAsTheValueTheModuleWillBeGiven) {
    const GoodSetting& c = GetParam();
    const Profile p = ReadGood(QByteArray("[profile]\n") + c.line + "\n");
    EXPECT_EQ(Wanted(p, c.item), c.wanted)
        << c.line << " gave " << ValueText(c.item, Wanted(p, c.item)).toStdString();
    for (Item other : kAllItems) {
        if (other == c.item)
            continue;
        EXPECT_EQ(Wanted(p, other), Value::none()) << ItemName(other).toStdString();
    }
}

// The offset rows fix the rounding. 0.25 is 2.5 tenths and goes to the even 2, 0.35 is 3.5 and
// goes to 4. 0.34999999999999999 is the same double as 0.35, yet must give 3, so a reader that
// went through a double would fail. -12.85 is -128.5 and goes to -128, which is just within the
// range; rounding away from zero would give -129 and refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileGoodSetting,
    ::testing::Values(
        GoodSetting{"address = 1", Item::Address, Value::of(1)},
        GoodSetting{"address = 247", Item::Address, Value::of(247)},
        GoodSetting{"address = 007", Item::Address, Value::of(7)},
        GoodSetting{"address = +12", Item::Address, Value::of(12)},
        GoodSetting{"baud = 300", Item::Baud, Value::of(300)},
        GoodSetting{"baud = 38400", Item::Baud, Value::of(38400)},
        GoodSetting{"baud = 57600", Item::Baud, Value::of(57600)},
        GoodSetting{"baud = 115200", Item::Baud, Value::of(115200)},
        GoodSetting{"type1 = PT100", Item::Type1, Value::of(0)},
        GoodSetting{"type1 = PT1000", Item::Type1, Value::of(1)},
        GoodSetting{"type2 = PT1000", Item::Type2, Value::of(1)},
        // A hand-written type in another case still names one type only.
        GoodSetting{"type2 = pt100", Item::Type2, Value::of(0)},
        GoodSetting{"type1 = Pt1000", Item::Type1, Value::of(1)},
        GoodSetting{"offset1 = -12.8", Item::Offset1, Value::of(-128)},
        GoodSetting{"offset1 = 12.7", Item::Offset1, Value::of(127)},
        GoodSetting{"offset2 = 0", Item::Offset2, Value::of(0)},
        // Tenths as the window takes them: a half goes to the even neighbour, on the digits.
        GoodSetting{"offset1 = -12.85", Item::Offset1, Value::of(-128)},
        GoodSetting{"offset1 = 0.25", Item::Offset1, Value::of(2)},
        GoodSetting{"offset2 = 0.35", Item::Offset2, Value::of(4)},
        GoodSetting{"offset2 = 0.34999999999999999", Item::Offset2, Value::of(3)},
        GoodSetting{"offset1 = 12.749", Item::Offset1, Value::of(127)},
        GoodSetting{"offset1 = \xE2\x88\x92"
                    "1.5",
                    Item::Offset1, Value::of(-15)},  // U+2212, the minus sign
        GoodSetting{"offset2 = 1e0", Item::Offset2, Value::of(10)},
        GoodSetting{"offset2 = -.5", Item::Offset2, Value::of(-5)}));

TEST(Profile, KeysThatAreNoSettingTakeTheirBoundaries) {
    // Each row writes one key, and the other columns hold what an unwritten key leaves: nothing
    // for the step and the references, 0.2 for the tolerance.
    struct Case {
        const char* line;
        std::optional<int> step;
        double tolerance;
        std::optional<double> reference1, reference2;
    };
    // The tolerance keeps its digits: 0.05 and 0.001 stay as they are, whereas an offset would be
    // rounded to tenths.
    const Case cases[] = {
        {"address_step = 1", 1, 0.2, {}, {}},     {"address_step = 246", 246, 0.2, {}, {}},
        {"tolerance = 12.8", {}, 12.8, {}, {}},   {"tolerance = 0.05", {}, 0.05, {}, {}},
        {"tolerance = 1e-3", {}, 0.001, {}, {}},  {"reference1 = -200", {}, 0.2, -200.0, {}},
        {"reference1 = 850", {}, 0.2, 850.0, {}}, {"reference2 = 23.456", {}, 0.2, {}, 23.456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // No line end is added here, so these rows also show that a last line without one is read.
        const Profile p = ReadGood(QByteArray("[profile]\n") + c.line);
        EXPECT_EQ(p.addressStep, c.step);
        // Allows a few units in the last place. The references below are compared as optionals, so
        // they must be exactly the double of the literal.
        EXPECT_DOUBLE_EQ(p.tolerance, c.tolerance);
        EXPECT_EQ(p.reference1, c.reference1);
        EXPECT_EQ(p.reference2, c.reference2);
        // These keys guide the tool and are no setting of the module, so they must not give it
        // anything to be written.
        for (Item item : kAllItems) EXPECT_EQ(Wanted(p, item), Value::none());
    }
}

// The keys of how a trim is judged: the instrument's id as written, the rule and the settle as
// found in any case and in the usual spellings.
TEST(Profile, TheKeysOfJudgingAreTaken) {
    // All three fields are compared for each row, so a key that disturbed one of its neighbours
    // would show.
    struct Case {
        const char* line;
        QString instrument;
        DecisionRule rule;
        bool asFoundCheck;
    };
    // Rows that expect the default, such as "Simple" or "yes", only prove that the spelling is
    // accepted. It is the "guarded" and the false rows that prove the value gets through.
    const Case cases[] = {
        {"instrument = PRT-7.b_2", "PRT-7.b_2", DecisionRule::Simple, true},
        {"decision_rule = guarded", "", DecisionRule::Guarded, true},
        {"decision_rule = GUARDED", "", DecisionRule::Guarded, true},
        {"decision_rule = Simple", "", DecisionRule::Simple, true},
        {"as_found_check = false", "", DecisionRule::Simple, false},
        {"as_found_check = No", "", DecisionRule::Simple, false},
        {"as_found_check = 0", "", DecisionRule::Simple, false},
        {"as_found_check = TRUE", "", DecisionRule::Simple, true},
        {"as_found_check = yes", "", DecisionRule::Simple, true},
        {"as_found_check = 1", "", DecisionRule::Simple, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Profile p = ReadGood(QByteArray("[profile]\n") + c.line);
        EXPECT_EQ(p.instrument, c.instrument);
        EXPECT_EQ(p.decisionRule, c.rule);
        EXPECT_EQ(p.asFoundCheck, c.asFoundCheck);
        for (Item item : kAllItems) EXPECT_EQ(Wanted(p, item), Value::none());
    }
    // Absent: no instrument, the simple rule, the settle as found.
    const Profile none = ReadGood("[profile]\nbaud = 9600\n");
    EXPECT_TRUE(none.instrument.isEmpty());
    EXPECT_EQ(none.decisionRule, DecisionRule::Simple);
    EXPECT_TRUE(none.asFoundCheck);
}

// ---- Values refused --------------------------------------------------------------------

struct BadValue {
    const char* line;
    // Looked for as substrings, in no set order. Quotes are part of the text sought where the
    // message must show the value in quotes.
    std::vector<const char*> said;  // parts the message must hold
};

class ProfileBadValue : public ::testing::TestWithParam<BadValue> {};

// Exactly one error is required, so a refused value must not bring a second complaint with it,
// such as one about a missing key.
TEST_P(ProfileBadValue, IsOneErrorOnItsLineNamingKeyAndValue) {
    const BadValue& c = GetParam();
    const ProfileReading r = ReadProfile(QByteArray("; a module\n[profile]\n\n") + c.line + "\n");
    EXPECT_FALSE(r.profile.has_value());
    // Must be an ASSERT: the lines below read errors[0], which does not exist if the list is
    // empty.
    ASSERT_EQ(r.errors.size(), 1u) << Describe(r);
    EXPECT_EQ(r.errors[0].line, 4);
    const QString& m = r.errors[0].message;
    // The message repeats the line number in its own text, so it can stand alone without the line
    // field.
    EXPECT_TRUE(m.startsWith(QStringLiteral("第 4 行: "))) << m.toStdString();
    for (const char* part : c.said)
        EXPECT_TRUE(m.contains(QString::fromUtf8(part)))
            << "\"" << m.toStdString() << "\" lacks \"" << part << "\"";
}

// The list that ends the baud messages. 43000 and 56000 are left out, and each has a reason of its
// own in the rows below; other unknown rates get the list alone.
const char* const kRates = "(可用: 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200)";

// A number too large for its type is a range error, not a spelling error: 99999999999999999999999
// for address and 1e400 for reference2 are answered with the range, while nan and inf count as no
// number. Offsets are judged after rounding: -12.86 is -128.6 tenths, becomes -129 and is refused
// with -12.9 shown. Tolerance and references are judged as written: 12.81 would pass if it were
// first rounded to 12.8. The space after "9601 " ties the number directly to the list, with no
// reason between.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileBadValue,
    ::testing::Values(
        BadValue{"address = 0", {"address", "1 到 247", "0"}},
        BadValue{"address = 248", {"address", "1 到 247", "248"}},
        BadValue{"address = -1", {"address", "-1"}},
        BadValue{"address = 5.0", {"address", "整数", "\"5.0\""}},
        BadValue{"address = 5e0", {"address", "整数", "\"5e0\""}},
        BadValue{"address = five", {"address", "整数", "\"five\""}},
        BadValue{"address = 99999999999999999999999", {"address", "1 到 247"}},
        BadValue{"address = 1 2", {"address", "\"1 2\""}},
        BadValue{"address =", {"address", "缺少值"}},
        BadValue{"address_step = 0", {"address_step", "1 到 246", "0"}},
        BadValue{"address_step = 247", {"address_step", "1 到 246", "247"}},
        BadValue{"baud = 56000", {"baud 不能为 56000", "既不能打开也不能找到", kRates}},
        BadValue{"baud = 43000", {"baud 不能为 43000", "模块不能", kRates}},
        BadValue{"baud = 9601", {"baud 不能为 9601 ", kRates}},
        BadValue{"baud = 0", {"baud 不能为 0 ", kRates}},
        BadValue{"baud = 9600.0", {"baud", "\"9600.0\"", kRates}},
        BadValue{"baud = 9600 ; fast", {"baud", "\"9600 ; fast\""}},  // no comment after a value
        BadValue{"type1 = PT500", {"type1", "PT100 或 PT1000", "\"PT500\""}},
        BadValue{"type2 = PT 100", {"type2", "\"PT 100\""}},
        BadValue{"type2 = 0", {"type2", "\"0\""}},
        // 12.75 is 12.8 in tenths, one tenth beyond the range.
        BadValue{"offset1 = 12.75", {"offset1", "-12.8 到 12.7", "12.75", "取到 0.1 为 12.8"}},
        BadValue{"offset1 = 12.8", {"offset1", "-12.8 到 12.7", "12.8"}},
        BadValue{"offset2 = -12.86", {"offset2", "-12.8 到 12.7", "-12.86", "取到 0.1 为 -12.9"}},
        BadValue{"offset2 = 1e30", {"offset2", "-12.8 到 12.7", "1e30"}},
        BadValue{"offset1 = 1,5", {"offset1", "数字", "\"1,5\""}},
        BadValue{"offset1 = nan", {"offset1", "数字", "\"nan\""}},
        BadValue{"tolerance = 0", {"tolerance", "大于 0", "0"}},
        BadValue{"tolerance = -0.1", {"tolerance", "大于 0", "-0.1"}},
        BadValue{"tolerance = 12.81", {"tolerance", "12.8", "12.81"}},
        BadValue{"tolerance = 1e-400", {"tolerance", "大于 0"}},  // below a double: 0
        BadValue{"tolerance = wide", {"tolerance", "数字", "\"wide\""}},
        BadValue{"reference1 = -200.1", {"reference1", "-200 到 850", "-200.1"}},
        BadValue{"reference2 = 850.01", {"reference2", "-200 到 850", "850.01"}},
        BadValue{"reference2 = 1e400", {"reference2", "-200 到 850"}},
        BadValue{"reference1 = inf", {"reference1", "数字", "\"inf\""}},
        BadValue{"instrument = PRT 7", {"instrument", "参考仪器编号", "\"PRT 7\""}},
        BadValue{"instrument = 温度计", {"instrument", "\"温度计\""}},
        BadValue{"decision_rule = strict", {"decision_rule", "simple 或 guarded", "\"strict\""}},
        BadValue{"as_found_check = maybe", {"as_found_check", "true 或 false", "\"maybe\""}},
        BadValue{"as_found_check = 2", {"as_found_check", "\"2\""}}));

TEST(Profile, AValueWrittenAsOneScreenIsCutInItsMessage) {
    // The value alone is 5000 characters, so a message under 200 can only come from shortening it.
    // The error must still be the single one for type1.
    const ProfileReading r = ReadProfile("[profile]\ntype1 = " + QByteArray(5000, 'x') + "\n");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_LT(r.errors[0].message.size(), 200);
}

// ---- The file's structure ---------------------------------------------------------------

TEST(Profile, EmptyTextsAreValidEmptyProfiles) {
    // The section header is optional as long as no key is written, and blanks inside its brackets
    // do not matter. Comments may start with ; or #, after spaces or tabs, and may hold any valid
    // UTF-8.
    for (const char* text :
         {"", "\n\n", "[profile]", "[profile]\n", "\xEF\xBB\xBF", "\xEF\xBB\xBF[profile]\r\n",
          "; nothing yet\n   # still nothing\n[profile]\n\t; 备注: 车间 3\n", "[ profile ]\n"}) {
        SCOPED_TRACE(text);
        const Profile p = ReadGood(text);
        for (Item item : kAllItems) EXPECT_EQ(Wanted(p, item), Value::none());
        EXPECT_FALSE(p.addressStep || p.reference1 || p.reference2);
        EXPECT_DOUBLE_EQ(p.tolerance, 0.2);
        // Entries list the keys that were written, so defaults such as the tolerance of 0.2 do not
        // appear among them.
        EXPECT_TRUE(p.entries.empty());
    }
}

TEST(Profile, ReadsAWholeFileWithBomCrLfBlanksAndComments) {
    const Profile p = ReadGood(
        "\xEF\xBB\xBF; KX72-P for line 3\r\n"
        "\r\n"
        "  [profile]  \r\n"
        "address=12\r\n"
        "  address_step\t=  2 \r\n"
        "\t# the rate of the line\r\n"
        "baud = 19200\r\n"
        "type1 = PT1000\r\n"
        "type2 = pt100\r\n"
        "offset1 = -0.25\r\n"
        "offset2 = 1.05\r\n"
        "   ; key = value in a comment is no key\r\n"
        "tolerance = 0.1\r\n"
        "reference1 = 100.5\r\n"
        "reference2 = -40");  // no line end at the end
    EXPECT_EQ(Wanted(p, Item::Address), Value::of(12));
    EXPECT_EQ(p.addressStep, 2);
    EXPECT_EQ(Wanted(p, Item::Baud), Value::of(19200));
    EXPECT_EQ(Wanted(p, Item::Type1), Value::of(static_cast<int>(SensorType::PT1000)));
    EXPECT_EQ(Wanted(p, Item::Type2), Value::of(static_cast<int>(SensorType::PT100)));
    // -0.25 is -2.5 tenths and goes to the even -2; 1.05 is 10.5 and goes to the even 10.
    EXPECT_EQ(Wanted(p, Item::Offset1), Value::of(-2));
    EXPECT_EQ(Wanted(p, Item::Offset2), Value::of(10));
    EXPECT_DOUBLE_EQ(p.tolerance, 0.1);
    EXPECT_EQ(p.reference1, 100.5);
    EXPECT_EQ(p.reference2, -40.0);

    // As written, trimmed, in file order, with the numbers of their lines.
    const std::vector<std::tuple<int, QString, QString>> expected = {
        {4, "address", "12"},     {5, "address_step", "2"}, {7, "baud", "19200"},
        {8, "type1", "PT1000"},   {9, "type2", "pt100"},    {10, "offset1", "-0.25"},
        {11, "offset2", "1.05"},  {13, "tolerance", "0.1"}, {14, "reference1", "100.5"},
        {15, "reference2", "-40"}};
    ASSERT_EQ(p.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.entries[i].line, std::get<0>(expected[i]));
        EXPECT_EQ(p.entries[i].key, std::get<1>(expected[i]));
        EXPECT_EQ(p.entries[i].value, std::get<2>(expected[i]));
    }
}

struct BadLine {
    // Becomes the end of the test's name, so it must be unique in the table and consist of
    // letters, digits or underscores, as gtest demands.
    const char* name;
    // The whole file as bytes, because several rows hold sequences that are not valid UTF-8 and
    // could not be given as a QString.
    QByteArray text;
    // Counted from 1 over the whole text, including blank lines, comments and the header.
    int line;
    std::vector<const char*> said;
};

class ProfileBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(ProfileBadLine, IsReportedByItsNumber) {
    const BadLine& c = GetParam();
    const ProfileReading r = ReadProfile(c.text);
    EXPECT_FALSE(r.profile.has_value());
    ASSERT_EQ(r.errors.size(), 1u) << Describe(r);
    EXPECT_EQ(r.errors[0].line, c.line);
    const QString& m = r.errors[0].message;
    EXPECT_TRUE(m.startsWith(QStringLiteral("第 %1 行: ").arg(c.line))) << m.toStdString();
    for (const char* part : c.said)
        EXPECT_TRUE(m.contains(QString::fromUtf8(part)))
            << "\"" << m.toStdString() << "\" lacks \"" << part << "\"";
}

// A repeated key is an error even with the same value, and the message points back to the first
// line. The UTF-8 rows cover a byte that never occurs (FF), an overlong form (C0 B1 would be the
// digit 1), a surrogate (ED A0 80 is U+D800) and sequences cut short. Bad bytes count inside
// comments too. In the last row the line end directly follows a lead byte and must not be
// swallowed as its continuation, or the line numbers would slip.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileBadLine,
    ::testing::Values(
        BadLine{
            "Duplicate", "[profile]\nbaud = 9600\n\nbaud = 9600\n", 4, {"baud", "重复", "第 2 行"}},
        BadLine{"DuplicateWrittenOtherwise",
                "[profile]\ntype1=PT100\n  type1 = PT1000\n",
                3,
                {"type1", "重复", "第 2 行"}},
        BadLine{"UnknownKey",
                "[profile]\naddres = 5\n",
                2,
                {"未知的键 \"addres\"", "address, address_step, baud"}},
        BadLine{"KeyInAnotherCase", "[profile]\nBaud = 9600\n", 2, {"\"Baud\"", "小写", "baud"}},
        BadLine{
            "SecondSection", "[profile]\naddress = 3\n[profile]\n", 3, {"[profile]", "第 1 行"}},
        BadLine{"OtherSection", "[profile]\n[module]\n", 2, {"[module]", "[profile]"}},
        BadLine{"OtherSectionFirst", "[Profile]\naddress = 3\n", 1, {"[Profile]"}},
        BadLine{"KeyBeforeSection", "address = 3\n[profile]\n", 1, {"address", "[profile] 之前"}},
        BadLine{"Garbage", "[profile]\nbaud 9600\n", 2, {"无法识别", "baud 9600"}},
        BadLine{"NoKey", "[profile]\n= 9600\n", 2, {"无法识别", "= 9600"}},
        BadLine{"OpenSection", "[profile\n", 1, {"无法识别", "[profile"}},
        BadLine{"BomAtTheStartOnly",
                "[profile]\n\xEF\xBB\xBF"
                "address = 3\n",
                2,
                {"BOM"}},
        BadLine{"BomDoesNotShiftNumbers", "\xEF\xBB\xBF[profile]\naddress = 0\n", 2, {"address"}},
        BadLine{"Utf8Byte", "[profile]\n; \xFF\n", 2, {"UTF-8"}},
        BadLine{"Utf8Overlong", "[profile]\naddress = \xC0\xB1\n", 2, {"UTF-8"}},
        BadLine{"Utf8Surrogate", "[profile]\n; \xED\xA0\x80\n", 2, {"UTF-8"}},
        BadLine{"Utf8CutShort", "[profile]\n\n; \xE8\xBD\n", 3, {"UTF-8"}},
        BadLine{"Utf8BeforeCrLf", "[profile]\r\n; \xE8\r\n", 2, {"UTF-8"}}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

TEST(Profile, ReportsEveryBadLineTogetherInLineOrder) {
    const ProfileReading r = ReadProfile(
        "port = COM3\n"           // 1: unknown key (before the section too)
        "address = 3\n"           // 2: before the section
        "[profile]\n"             // 3
        "address = 300\n"         // 4: out of range
        "baud = 9600\n"           // 5: good
        "\xFF\xFE\n"              // 6: not UTF-8
        "type1 = PT1000\n"        // 7: good
        "baud = 56000\n"          // 8: duplicate
        "offset1 = 12.75\n"       // 9: beyond the range after rounding
        "just words\n"            // 10: garbage
        "[profile]\n"             // 11: second section
        "offset2 = 0.4\n"         // 12: good
        "reference1 = 900\r\n");  // 13: out of range
    EXPECT_FALSE(r.profile.has_value());
    EXPECT_EQ(ErrorLines(r), (std::vector<int>{1, 2, 4, 6, 8, 9, 10, 11, 13})) << Describe(r);
    for (const ProfileError& e : r.errors)
        EXPECT_TRUE(e.message.startsWith(QStringLiteral("第 %1 行: ").arg(e.line)))
            << e.message.toStdString();
}

// ---- Messages in Chinese and in English ---------------------------------------------------

bool HasChinese(const QString& text) {
    // Covers the ideographs with their punctuation and the full-width forms. The degree sign of
    // the English messages is U+00B0, outside both ranges, so it does not count as Chinese.
    for (const QChar c : text)
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) ||
            (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF))
            return true;
    return false;
}

// The whole message of a one-line fault, in the source and in English.
struct Message {
    const char* name;
    // Must hold exactly one fault; OnlyMessage fails on more or fewer.
    QByteArray text;
    // The complete message in UTF-8, compared for equality and not by parts as in the tables
    // above, so a change of wording has to be made here too.
    std::string chinese;
    std::string english;
};

// The same rates as in kRates without the frame around them, so that both languages can use it. A
// std::string, so that the table can join it with +.
const std::string kRateList = "300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200";

// Built on the first call, which comes from a running test, and then shared by the Chinese and the
// English test. Both therefore run the same texts.
const std::vector<Message>& Messages() {
    // The PlaceholderValue row guards the way values are filled in: in a chain of QString::arg
    // calls, a %1 that came in with the value would itself be replaced by the next argument. The
    // rounded value is added for 12.75, which turns into 12.8, but is not expected for 1e30.
    static const std::vector<Message> messages = {
        {"NotWhole", "[profile]\naddress = five\n",
         "第 2 行: address 须为整数 (1 到 247), 不能为 \"five\"",
         "Line 2: address must be a whole number (1 to 247), not \"five\""},
        {"OutOfRange", "[profile]\naddress_step = 0\n",
         "第 2 行: address_step 须在 1 到 246 之间, 不能为 0",
         "Line 2: address_step must be from 1 to 246, not 0"},
        {"Rate56000", "[profile]\nbaud = 56000\n",
         "第 2 行: baud 不能为 56000, 本工具以此速率既不能打开也不能找到模块 (可用: " + kRateList +
             ")",
         "Line 2: baud cannot be 56000, this tool can neither open nor find the module at this "
         "rate (available: " +
             kRateList + ")"},
        {"Rate43000", "[profile]\nbaud = 43000\n",
         "第 2 行: baud 不能为 43000, 模块不能以此速率工作 (可用: " + kRateList + ")",
         "Line 2: baud cannot be 43000, the module cannot work at this rate (available: " +
             kRateList + ")"},
        {"RateUnknown", "[profile]\nbaud = 9601\n",
         "第 2 行: baud 不能为 9601 (可用: " + kRateList + ")",
         "Line 2: baud cannot be 9601 (available: " + kRateList + ")"},
        {"OffsetRounded", "[profile]\noffset1 = 12.75\n",
         "第 2 行: offset1 须在 -12.8 到 12.7 之间 (摄氏度, 取到 0.1), 不能为 12.75 (取到 0.1 为 "
         "12.8)",
         "Line 2: offset1 must be from -12.8 to 12.7 (°C, rounded to 0.1), not 12.75 (rounded: "
         "12.8)"},
        {"OffsetHuge", "[profile]\noffset2 = 1e30\n",
         "第 2 行: offset2 须在 -12.8 到 12.7 之间 (摄氏度, 取到 0.1), 不能为 1e30",
         "Line 2: offset2 must be from -12.8 to 12.7 (°C, rounded to 0.1), not 1e30"},
        {"OffsetNotANumber", "[profile]\noffset1 = nan\n",
         "第 2 行: offset1 须为数字 (摄氏度, -12.8 到 12.7), 不能为 \"nan\"",
         "Line 2: offset1 must be a number (°C, -12.8 to 12.7), not \"nan\""},
        // A value that reads like a placeholder is shown as written.
        {"PlaceholderValue", "[profile]\ntype1 = %1 %2\n",
         "第 2 行: type1 须为 PT100 或 PT1000, 不能为 \"%1 %2\"",
         "Line 2: type1 must be PT100 or PT1000, not \"%1 %2\""},
        {"KeyCase", "[profile]\nBaud = 9600\n", "第 2 行: 未知的键 \"Baud\" (键须为小写: baud)",
         "Line 2: unknown key \"Baud\" (keys are lower case: baud)"},
        {"UnknownKey", "[profile]\nport = COM3\n",
         "第 2 行: 未知的键 \"port\" (可用: address, address_step, baud, type1, type2, offset1, "
         "offset2, tolerance, reference1, reference2, instrument, decision_rule, as_found_check)",
         "Line 2: unknown key \"port\" (available: address, address_step, baud, type1, type2, "
         "offset1, offset2, tolerance, reference1, reference2, instrument, decision_rule, "
         "as_found_check)"},
        {"DecisionRule", "[profile]\ndecision_rule = strict\n",
         "第 2 行: decision_rule 须为 simple 或 guarded, 不能为 \"strict\"",
         "Line 2: decision_rule must be simple or guarded, not \"strict\""},
        {"AsFoundCheck", "[profile]\nas_found_check = maybe\n",
         "第 2 行: as_found_check 须为 true 或 false (也可写 1/0、yes/no), 不能为 \"maybe\"",
         "Line 2: as_found_check must be true or false (or 1/0, yes/no), not \"maybe\""},
        {"Instrument", "[profile]\ninstrument = PRT 7\n",
         "第 2 行: instrument 须为参考仪器编号 (只可用字母、数字、-、_ 和 .), 不能为 \"PRT 7\"",
         "Line 2: instrument must be a reference instrument id (letters, digits, -, _ and . "
         "only), not \"PRT 7\""},
        {"Twice", "[profile]\nbaud = 9600\nbaud = 9600\n", "第 3 行: baud 重复 (第 2 行已给出)",
         "Line 3: baud given twice (already on line 2)"},
        {"BeforeSection", "address = 3\n",
         "第 1 行: address 写在 [profile] 之前 (键须在 [profile] 节内)",
         "Line 1: address comes before [profile] (keys belong in the [profile] section)"},
        {"SecondSection", "[profile]\n[profile]\n",
         "第 2 行: [profile] 重复 (第 1 行已有, 只能有一个 [profile] 节)",
         "Line 2: [profile] again (already on line 1; there can only be one [profile] section)"},
        {"NotUtf8", "[profile]\n; \xFF\n", "第 2 行: 不是有效的 UTF-8 文本",
         "Line 2: not valid UTF-8 text"},
        {"NoValue", "[profile]\ntolerance =\n", "第 2 行: tolerance 缺少值",
         "Line 2: tolerance has no value"},
        {"Reference", "[profile]\nreference2 = 900\n",
         "第 2 行: reference2 须在 -200 到 850 之间 (摄氏度), 不能为 900",
         "Line 2: reference2 must be from -200 to 850 (°C), not 900"},
    };
    return messages;
}

// Returns an empty string when there is no error, so the caller's comparison fails with the row's
// name instead of indexing an empty list.
QString OnlyMessage(const Message& m) {
    const ProfileReading r = ReadProfile(m.text);
    EXPECT_EQ(r.errors.size(), 1u) << m.name << "\n" << Describe(r);
    return r.errors.empty() ? QString() : r.errors[0].message;
}

// No EnglishScope is made here, so the messages must come out in the source language.
TEST(ProfileMessages, AreTheSourceTextsWithTheirValuesFilledIn) {
    for (const Message& m : Messages())
        EXPECT_EQ(OnlyMessage(m), QString::fromStdString(m.chinese)) << m.name;
}

TEST(ProfileMessages, InEnglishWithTheirValuesFilledIn) {
    // Lives to the end of the test, so the file messages further down are in English as well.
    EnglishScope english;
    // Stops here if the translation did not load; otherwise every row would fail for this one
    // reason.
    ASSERT_TRUE(english.loaded());
    for (const Message& m : Messages())
        EXPECT_EQ(OnlyMessage(m), QString::fromStdString(m.english)) << m.name;

    // Every fault of a bad file, and a file that cannot be read, says it in English.
    const ProfileReading bad = ReadProfile(
        "port = COM3\naddress = 3\n[profile]\naddress = 300\n\xFF\xFE\nbaud = 5\nbaud = 6\n"
        "offset1 = 12.75\njust words\n[module]\n\xEF\xBB\xBFtype2 = x\ntolerance = 0\n"
        "tolerance = -1\ntolerance = wide\nreference1 = inf\n");
    // A lower bound and not an exact count. Nine lines up to and including [module] are wrong, and
    // five more follow it. With one error a line, twelve means that reading must go on after the
    // foreign section and report at least three of those five.
    ASSERT_GE(bad.errors.size(), 12u) << Describe(bad);
    for (const ProfileError& e : bad.errors)
        EXPECT_FALSE(HasChinese(e.message)) << e.message.toStdString();
    QTemporaryDir dir;
    // Messages name the absolute path, so the expected text is built from the same form.
    const QString missing = QFileInfo(dir.filePath("missing.ini")).absoluteFilePath();
    const QString folder = QFileInfo(dir.path()).absoluteFilePath();
    EXPECT_EQ(ReadProfileFile(missing).errors.at(0).message,
              "Cannot read profile " + missing + ": no such file");
    EXPECT_EQ(ReadProfileFile(folder).errors.at(0).message,
              "Cannot read profile " + folder + ": it is a folder");
#ifdef Q_OS_UNIX
    EXPECT_EQ(ReadProfileFile("/dev/null").errors.at(0).message,
              "Cannot read profile /dev/null: not a regular file");
#endif
}

// ---- What a profile wants, and its JSON --------------------------------------------------

TEST(Profile, WantedGivesEverySettingInTheModulesUnits) {
    const Profile p = ReadGood(
        "[profile]\naddress = 17\nbaud = 4800\ntype1 = PT1000\ntype2 = PT100\n"
        "offset1 = -3.45\noffset2 = 12.7\nreference1 = 0\n");
    EXPECT_EQ(Wanted(p, Item::Address), Value::of(17));
    EXPECT_EQ(Wanted(p, Item::Baud), Value::of(4800));
    EXPECT_EQ(Wanted(p, Item::Type1), Value::of(1));
    EXPECT_EQ(Wanted(p, Item::Type2), Value::of(0));
    EXPECT_EQ(Wanted(p, Item::Offset1), Value::of(-34));  // -34.5 to the even -34
    EXPECT_EQ(Wanted(p, Item::Offset2), Value::of(127));
    // reference1 is in the text, and even as 0, but a reference is something to compare a reading
    // with. It must not turn into a wish for the reading itself.
    for (Item reading : kReadings) EXPECT_EQ(Wanted(p, reading), Value::none());
}

TEST(Profile, JsonHoldsTheKeysWrittenAsNumbersAndNamesWithPathAndRawText) {
    // The path is only an argument here and no file is opened: ReadProfile carries it into the
    // profile, and the JSON shows it.
    const ProfileReading r = ReadProfile(
        "[profile]\ntype2 = pt1000\noffset1 = 0.25\naddress = 9\naddress_step=3\n"
        "baud = 9600\nreference2 = -12.5\n",
        "/srv/line3.ini");
    ASSERT_TRUE(r.profile) << Describe(r);
    const QJsonObject json = ProfileJson(*r.profile);
    EXPECT_EQ(json.value("type2"), QJsonValue("PT1000"));
    // 0.25 is 2.5 tenths and goes to the even 2, hence 0.2 here, while the raw entry below still
    // says 0.25.
    EXPECT_EQ(json.value("offset1"), QJsonValue(0.2));  // the value that will be written
    EXPECT_EQ(json.value("address"), QJsonValue(9));
    EXPECT_EQ(json.value("address_step"), QJsonValue(3));
    EXPECT_EQ(json.value("baud"), QJsonValue(9600));
    EXPECT_EQ(json.value("reference2"), QJsonValue(-12.5));
    EXPECT_EQ(json.value("path"), QJsonValue("/srv/line3.ini"));
    // Keys not written are not there: the default tolerance is not a wish of the file.
    for (const char* absent : {"type1", "offset2", "tolerance", "reference1"})
        EXPECT_FALSE(json.contains(absent)) << absent;

    const QJsonArray raw = json.value("raw").toArray();
    ASSERT_EQ(raw.size(), 6);
    EXPECT_EQ(raw[0].toObject(), (QJsonObject{{"line", 2}, {"key", "type2"}, {"value", "pt1000"}}));
    EXPECT_EQ(raw[1].toObject(), (QJsonObject{{"line", 3}, {"key", "offset1"}, {"value", "0.25"}}));
    EXPECT_EQ(raw[5].toObject().value("key"), QJsonValue("reference2"));

    // Here 0.2 is written in the file, so it appears although it equals the default. What counts
    // is whether the key was written, not its value.
    const QJsonObject withTolerance = ProfileJson(ReadGood("[profile]\ntolerance = 0.2\n"));
    EXPECT_EQ(withTolerance.value("tolerance"), QJsonValue(0.2));
    for (const char* absent : {"instrument", "decision_rule", "as_found_check"})
        EXPECT_FALSE(json.contains(absent)) << absent;

    // How a trim is judged, when written, even at its default.
    const QJsonObject judged = ProfileJson(
        ReadGood("[profile]\ninstrument = PRT-7\ndecision_rule = Guarded\nas_found_check = no\n"));
    // The JSON gives one fixed spelling whatever the file used: "Guarded" becomes "guarded", and
    // "no" becomes the boolean false.
    EXPECT_EQ(judged.value("instrument"), QJsonValue("PRT-7"));
    EXPECT_EQ(judged.value("decision_rule"), QJsonValue("guarded"));
    EXPECT_EQ(judged.value("as_found_check"), QJsonValue(false));
    const QJsonObject defaults =
        ProfileJson(ReadGood("[profile]\ndecision_rule = simple\nas_found_check = yes\n"));
    EXPECT_EQ(defaults.value("decision_rule"), QJsonValue("simple"));
    EXPECT_EQ(defaults.value("as_found_check"), QJsonValue(true));
}

// ---- Files -------------------------------------------------------------------------------

TEST(ProfileFile, IsReadWithItsAbsolutePath) {
    QTemporaryDir dir;
    QFile f(dir.filePath("a.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[profile]\nbaud = 1200\n");
    // Closing writes out the buffered bytes; without it the reader could find an empty file.
    f.close();
    // The working directory belongs to the whole process, so it is remembered here and put back
    // after the one call that needs a relative path.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const ProfileReading r = ReadProfileFile("a.ini");
    // Must come before the ASSERT below. A failing ASSERT leaves the test at once, and the tests
    // after it would run in a directory that QTemporaryDir removes.
    QDir::setCurrent(before);
    ASSERT_TRUE(r.profile) << Describe(r);
    EXPECT_EQ(Wanted(*r.profile, Item::Baud), Value::of(1200));
    // Compared as QFileInfo and not as text, so that two spellings of the same place match, for
    // example when the temporary directory is reached through a symbolic link.
    EXPECT_EQ(QFileInfo(r.profile->path), QFileInfo(dir.filePath("a.ini")));
    EXPECT_TRUE(QFileInfo(r.profile->path).isAbsolute());
}

TEST(ProfileFile, ThatCannotBeReadIsOneErrorOnLineZero) {
    QTemporaryDir dir;
    QFile big(dir.filePath("big.ini"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[profile]\n");
    // 2 << 20 is 2097152 bytes of semicolons, which make one long comment. The content is valid,
    // so the size alone must be what gets the file refused.
    big.write(QByteArray(2 << 20, ';'));
    big.close();
    for (const QString& path : {dir.filePath("missing.ini"), dir.path(), dir.filePath("big.ini")}) {
        SCOPED_TRACE(path.toStdString());
        const ProfileReading r = ReadProfileFile(path);
        EXPECT_FALSE(r.profile.has_value());
        ASSERT_EQ(r.errors.size(), 1u) << Describe(r);
        // Lines of a text count from 1, so 0 marks a fault of the file as a whole.
        EXPECT_EQ(r.errors[0].line, 0);
        EXPECT_TRUE(r.errors[0].message.contains(path)) << r.errors[0].message.toStdString();
        EXPECT_TRUE(r.errors[0].message.contains(QStringLiteral("无法读取")))
            << r.errors[0].message.toStdString();
    }
}

#ifdef Q_OS_UNIX
// Only a regular file is read. A FIFO without a writer would hold the open for ever, and a
// device is not even opened; a symbolic link counts as what it leads to.
TEST(ProfileFile, ThatIsNoRegularFileIsRefusedAtOnceWithItsReason) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.ini");
    // Nobody opens the FIFO for writing, so a plain blocking open for reading would not return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFifo = dir.filePath("link.ini");
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    const QString good = dir.filePath("good.ini");
    {
        // The block ends the life of f, which closes the file and writes its bytes out before the
        // link to it is read.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[profile]\nbaud = 4800\n");
    }
    const QString toGood = dir.filePath("good-link.ini");
    ASSERT_TRUE(QFile::link(good, toGood));

    struct Case {
        QString path;
        const char* reason;
    };
    // The FIFO is tried directly and through a link: a check that looked at the link itself, and
    // not at its target, would give the second one another result.
    for (const Case& c : {Case{fifo, "不是普通文件"}, Case{toFifo, "不是普通文件"},
                          Case{"/dev/null", "不是普通文件"}, Case{dir.path(), "这是一个文件夹"}}) {
        SCOPED_TRACE(c.path.toStdString());
        // Should the open wait for a writer, this test's own writer ends the wait.
        auto reading = std::async(std::launch::async, [&] {
            // Filled beforehand so that the check at the end can tell a buffer that was cleared
            // from one that was not touched.
            QByteArray bytes = "left over";
            ProfileReading r = ReadProfileFile(c.path, &bytes);
            return std::make_pair(r, bytes);
        });
        // The limit only matters on failure, since a refusal comes without waiting. The failure is
        // recorded without leaving the loop body, because the reading thread still has to be
        // released.
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the reading waited";
            // Opening the FIFO for writing lets a reader blocked in its open go on. Without it,
            // get() below would wait for ever, and so would the future's destructor.
            QFile writer(c.path);
            (void)writer.open(QIODevice::WriteOnly);
        }
        const auto [r, bytes] = reading.get();
        EXPECT_FALSE(r.profile);
        ASSERT_EQ(r.errors.size(), 1u) << Describe(r);
        EXPECT_EQ(r.errors[0].line, 0);
        // The whole message is compared. absoluteFilePath does not resolve links, so for the
        // linked FIFO the message must name the link as it was given and not its target.
        EXPECT_EQ(r.errors[0].message,
                  QStringLiteral("无法读取配置文件 %1: %2")
                      .arg(QFileInfo(c.path).absoluteFilePath(), QString::fromUtf8(c.reason)));
        // A refused file leaves the caller with no bytes at all, neither old ones nor part of the
        // file.
        EXPECT_TRUE(bytes.isEmpty());
    }

    // A link to a regular file is read, and its bytes given to the caller.
    QByteArray bytes;
    const ProfileReading r = ReadProfileFile(toGood, &bytes);
    ASSERT_TRUE(r.profile) << Describe(r);
    EXPECT_EQ(Wanted(*r.profile, Item::Baud), Value::of(4800));
    // The bytes come back exactly as they are in the file, header and line ends included.
    EXPECT_EQ(bytes, "[profile]\nbaud = 4800\n");
}
#endif

}  // namespace
}  // namespace kx72::test
