// Reading a module and applying settings to it, on virtual time against the simulated
// module's registers: what is written and in which order, what is read back, what a failure
// skips, and where the module is after a rate change.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Commissioning.h"
#include "EnglishScope.h"
#include "FakeSerialLibrary.h"
#include "ModuleLink.h"
#include "ModuleRig.h"
#include "Registers.h"
#include "SimulatedModule.h"
#include "Timer.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace kx72::test {
namespace {

using namespace commission;

sim::ModuleState Module(int rate = 9600) {
    sim::ModuleState state;
    state.baudCode = sim::BaudCodeOf(rate).value();
    state.stationAddress = 5;
    state.channel1Tenths = 253;
    state.channel2Tenths = -15;
    state.moduleTenths = 315;
    state.channel1Offset = 2;
    state.channel2Offset = -3;
    state.channel1SensorType = 0;
    state.channel2SensorType = 1;
    return state;
}

struct Rig : ModuleRig {
    explicit Rig(sim::ModuleState state = Module(), sim::Faults faults = {}, int rate = 9600)
        : ModuleRig(state, faults, rate) {}
    ApplyResult apply(const WantedSettings& wanted, ApplyOptions options = {}) {
        const std::uint64_t start = vt.now();
        ApplyResult r = RunToEnd(vt, Apply(*link, wanted, options));
        tookMs = vt.now() - start;
        return r;
    }
    // The registers written, in order.
    std::vector<std::uint16_t> written() const {
        std::vector<std::uint16_t> regs;
        for (const ByteArray& f : module.heard)
            if (f[1] == 0x06)
                regs.push_back(static_cast<std::uint16_t>(f[2] << 8 | f[3]));
        return regs;
    }

    std::uint64_t tookMs = 0;
};

const SettingResult& Of(const ApplyResult& r, Item item) {
    for (const SettingResult& s : r.settings)
        if (s.item == item)
            return s;
    static SettingResult none;
    ADD_FAILURE() << "no result for " << ItemName(item).toStdString();
    return none;
}

TEST(ReadItems, EveryItemInFourRequestsWithTheFaultKeptAsSuch) {
    sim::ModuleState state = Module();
    state.channel2Tenths = -2048 + 3;  // with its offset of -3 the module reads -2048
    Rig rig(state);
    std::optional<RequestEnd> worst;
    const Snapshot s = RunToEnd(rig.vt, ReadItems(*rig.link, {kAllItems.begin(), kAllItems.end()}, &worst));
    EXPECT_EQ(worst, RequestEnd::Answered);
    EXPECT_EQ(rig.module.heard.size(), 4u);
    EXPECT_EQ(s[Item::Address], Value::of(5));
    EXPECT_EQ(s[Item::Baud], Value::of(9600));
    EXPECT_EQ(s[Item::Ntc], Value::of(315));
    EXPECT_EQ(s[Item::Ch1], Value::of(255));  // 253 + offset 2
    EXPECT_EQ(s[Item::Ch2], Value::fault());
    EXPECT_EQ(s[Item::Offset1], Value::of(2));
    EXPECT_EQ(s[Item::Offset2], Value::of(-3));
    EXPECT_EQ(s[Item::Type1], Value::of(0));
    EXPECT_EQ(s[Item::Type2], Value::of(1));
    EXPECT_EQ(s.faults(), (std::vector<Item>{Item::Ch2}));

    // One item asks one request; an item without an answer holds that.
    rig.module.heard.clear();
    EXPECT_EQ(RunToEnd(rig.vt, ReadItems(*rig.link, {Item::Offset2}))[Item::Offset2], Value::of(-3));
    ASSERT_EQ(rig.module.heard.size(), 1u);
    // Only the register asked for: the shortest request and reply.
    EXPECT_EQ(rig.module.heard[0], ReadRegistersFrame(Register::Channel2Offset, 1));
    rig.module.heard.clear();
    const Snapshot two = RunToEnd(rig.vt, ReadItems(*rig.link, {Item::Ntc, Item::Address}));
    EXPECT_EQ(two[Item::Address], Value::of(5));
    EXPECT_EQ(two[Item::Ntc], Value::of(315));
    ASSERT_EQ(rig.module.heard.size(), 1u);
    EXPECT_EQ(rig.module.heard[0], ReadRegistersFrame(Register::StationAddress, 5));
    rig.module.present = false;
    const Snapshot none = RunToEnd(rig.vt, ReadItems(*rig.link, {Item::Ch1}, &worst));
    EXPECT_EQ(none[Item::Ch1], Value::noAnswer());
    EXPECT_EQ(worst, RequestEnd::NoAnswer);
}

// A sensor type other than 0 or 1 and a rate code outside the list of twelve are no values;
// every other word of those registers is one, 43000 and 56000 among them.
TEST(ReadItems, TypeAndRateCodesOutsideTheirDomainAreInvalid) {
    struct Case {
        Item item;
        std::uint16_t reg, word;
        Value expected;
        const char* text;
    };
    const Case cases[] = {
        {Item::Type1, 600, 0, Value::of(0), "PT100"},
        {Item::Type2, 601, 1, Value::of(1), "PT1000"},
        {Item::Type1, 600, 2, Value::invalid(2), "invalid"},
        {Item::Type2, 601, 253, Value::invalid(253), "invalid"},
        {Item::Type1, 600, 0xFFFF, Value::invalid(0xFFFF), "invalid"},
        {Item::Baud, 3, 0, Value::of(300), "300"},
        {Item::Baud, 3, 8, Value::of(43000), "43000"},
        {Item::Baud, 3, 9, Value::of(56000), "56000"},
        {Item::Baud, 3, 11, Value::of(115200), "115200"},
        {Item::Baud, 3, 12, Value::invalid(12), "invalid"},
        {Item::Baud, 3, 40, Value::invalid(40), "invalid"},
        // As the module holds them.
        {Item::Address, 1, 0, Value::of(0), "0"},
        {Item::Address, 1, 1000, Value::of(1000), "1000"},
        {Item::Offset1, 500, 0x8000, Value::of(-32768), "-3276.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ItemName(c.item).toStdString() + " " + std::to_string(c.word));
        sim::Faults faults;
        faults.heldWords = {{c.reg, c.word}};
        Rig rig(Module(), faults);
        std::optional<RequestEnd> worst;
        const Snapshot s = RunToEnd(rig.vt, ReadItems(*rig.link, {c.item, Item::Ch1}, &worst));
        EXPECT_EQ(worst, RequestEnd::Answered);
        EXPECT_EQ(s[c.item], c.expected);
        EXPECT_EQ(s[c.item].number, c.expected.number);  // the word, for a person to read
        EXPECT_EQ(ValueText(c.item, s[c.item]), c.text);
        const QJsonObject json = s.json({c.item, Item::Ch1});
        const bool invalid = c.expected.kind == Value::Kind::Invalid;
        EXPECT_EQ(json.value(ItemName(c.item)).isNull(), invalid);
        EXPECT_EQ(json.value("unread").toObject(),
                  (invalid ? QJsonObject{{ItemName(c.item), "invalid"}} : QJsonObject()));
        EXPECT_EQ(json.value("ch1").toDouble(), 25.5);
    }
}

// Why an item holds nothing: its request got an exception or no answer. Only the items
// asked for have a reason, and the JSON names only those.
TEST(ReadItems, AnItemNotReadHoldsWhyAndOnlyItemsAskedForAreNamed) {
    sim::Faults faults;
    faults.exceptions = {{Register::Channel1Temperature, 0x04}};
    Rig rig(Module(), faults);
    std::optional<RequestEnd> worst;
    const std::vector<Item> asked{Item::Ch1, Item::Ntc, Item::Type2};
    Snapshot s = RunToEnd(rig.vt, ReadItems(*rig.link, asked, &worst));
    EXPECT_EQ(worst, RequestEnd::Exception);
    EXPECT_EQ(s[Item::Ch1], Value::exception());
    EXPECT_EQ(s[Item::Ch2], Value::none());  // not asked, though next to ch1
    EXPECT_EQ(s[Item::Ntc], Value::of(315));
    EXPECT_EQ(s.json(asked), (QJsonObject{{"ch1", QJsonValue::Null},
                                          {"ntc", 31.5},
                                          {"type2", "PT1000"},
                                          {"faults", QJsonArray{}},
                                          {"unread", QJsonObject{{"ch1", "exception"}}}}));
    EXPECT_EQ(ValueText(Item::Ch1, s[Item::Ch1]), "");

    rig.module.present = false;
    s = RunToEnd(rig.vt, ReadItems(*rig.link, asked, &worst));
    EXPECT_EQ(worst, RequestEnd::NoAnswer);
    for (Item item : asked) EXPECT_EQ(s[item], Value::noAnswer()) << ItemName(item).toStdString();
    EXPECT_EQ(s.json({Item::Ntc}).value("unread"), (QJsonObject{{"ntc", "no_answer"}}));
    EXPECT_EQ(s.json({}), (QJsonObject{{"faults", QJsonArray{}}, {"unread", QJsonObject{}}}));
}

// The same reads sent without waiting, as the window's live readings send them: the frames
// ReadItems would send, and their answers taken into a snapshot as ReadItems takes them.
TEST(ReadItems, SentWithoutWaitingTheAnswersGiveTheSameSnapshot) {
    sim::ModuleState state = Module();
    state.channel1Tenths = -2048 - 2;  // with its offset of 2 the module reads -2048
    Rig rig(state);
    const std::vector<Item> readings{Item::Ch1, Item::Ch2, Item::Ntc};
    const std::vector<ByteArray> frames = ReadFrames(readings);
    EXPECT_EQ(frames,
              (std::vector<ByteArray>{ReadRegistersFrame(Register::ModuleTemperature, 1),
                                      ReadRegistersFrame(Register::Channel1Temperature, 2)}));
    EXPECT_EQ(ReadFrames({Item::Ch2}),
              (std::vector<ByteArray>{ReadRegistersFrame(Register::Channel2Temperature, 1)}));

    Snapshot taken;
    int ended = 0;
    QObject::connect(rig.link.get(), &ModuleLink::Finished,
                     [&](const Request& request, const RequestResult& result) {
                         ++ended;
                         if (result.end == RequestEnd::Answered)
                             TakeReadAnswer(request.frame, result.reply, taken);
                     });
    for (std::size_t i = 0; i < frames.size(); ++i)
        rig.link->submit(frames[i], "live " + std::to_string(i));
    ASSERT_TRUE(rig.vt.advanceUntil([&] { return ended == 2; }, 5000));
    EXPECT_EQ(taken[Item::Ch1], Value::fault());
    EXPECT_EQ(taken[Item::Ch2], Value::of(-18));  // -15 + offset -3
    EXPECT_EQ(taken[Item::Ntc], Value::of(315));
    EXPECT_EQ(taken.values, RunToEnd(rig.vt, ReadItems(*rig.link, readings)).values);
    // Registers of another group, or an answer cut short, leave the items as they were.
    Snapshot untouched;
    TakeReadAnswer(ReadRegistersFrame(Register::Channel1Offset, 2),
                   {0x00, 0x03, 0x04, 0x00, 0x02, 0xFF, 0xFD, 0x00, 0x00}, untouched);
    EXPECT_EQ(untouched[Item::Offset2], Value::of(-3));
    EXPECT_EQ(untouched[Item::Ch1], Value::none());
    TakeReadAnswer(ReadRegistersFrame(Register::Channel1Temperature, 2), {0x00, 0x03}, untouched);
    EXPECT_EQ(untouched[Item::Ch1], Value::none());
}

// The shortest interval for the three readings at a rate, and a sample of them that ends
// within it on the module, whose reply starts 10 ms after the request.
TEST(ReadItems, TheShortestIntervalOfTheReadingsHoldsASample) {
    const std::vector<Item> readings{Item::Ch1, Item::Ch2, Item::Ntc};
    struct Case {
        int rate, expected;
    };
    // Each read: its request and answer (8 + 7 and 8 + 9 bytes) and a gap of 3.5 characters,
    // at least 20 ms.
    for (const Case c : {Case{300, 500 + 117 + 567 + 117}, Case{1200, 125 + 30 + 142 + 30},
                         Case{9600, 16 + 20 + 18 + 20}, Case{115200, 2 + 20 + 2 + 20}}) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(ShortestReadIntervalMs(readings, c.rate), c.expected);
        Rig rig(Module(c.rate), {}, c.rate);
        int ended = 0;
        QObject::connect(rig.link.get(), &ModuleLink::Finished,
                         [&](const Request&, const RequestResult& result) {
                             ended += result.end == RequestEnd::Answered;
                         });
        for (int sample = 0; sample < 3; ++sample) {
            ended = 0;
            const std::uint64_t start = rig.vt.now();
            for (const ByteArray& frame : ReadFrames(readings))
                rig.link->submit(frame, std::to_string(frame[3]));
            ASSERT_TRUE(rig.vt.advanceUntil([&] { return ended == 2; }, 5000));
            EXPECT_LE(rig.vt.now() - start, static_cast<std::uint64_t>(c.expected));
            rig.vt.advance(start + static_cast<std::uint64_t>(c.expected) - rig.vt.now());
        }
    }
    // Fewer registers, a shorter interval.
    EXPECT_EQ(ShortestReadIntervalMs({Item::Ch1}, 9600), 16 + 20);
    EXPECT_EQ(ShortestReadIntervalMs({}, 9600), 0);
}

TEST(Apply, NothingToChangeWritesNothing) {
    Rig rig;
    const ApplyResult r = rig.apply({{Item::Type1, Value::of(0)},
                                     {Item::Offset2, Value::of(-3)},
                                     {Item::Address, Value::of(5)},
                                     {Item::Baud, Value::of(9600)}});
    EXPECT_TRUE(r.passed());
    EXPECT_TRUE(rig.written().empty());
    for (const SettingResult& s : r.settings) EXPECT_EQ(s.outcome, Outcome::Unchanged);
    EXPECT_EQ(r.baudNow, 9600);
    EXPECT_EQ(rig.module.heard.size(), 8u);  // as found and as left, four requests each
}

// Every key: written in the safe order, each read back, and the rate last; the module is
// then at the new rate and as left is read there.
TEST(Apply, EveryKeyInTheSafeOrderReadBack) {
    Rig rig;
    const ApplyResult r = rig.apply({{Item::Baud, Value::of(19200)},
                                     {Item::Address, Value::of(17)},
                                     {Item::Offset1, Value::of(-5)},
                                     {Item::Type2, Value::of(0)},
                                     {Item::Offset2, Value::of(12)},
                                     {Item::Type1, Value::of(1)}});
    EXPECT_TRUE(r.passed());
    EXPECT_EQ(rig.written(), (std::vector<std::uint16_t>{600, 601, 500, 501, 1, 3}));
    ASSERT_EQ(r.settings.size(), 6u);
    for (const SettingResult& s : r.settings) {
        EXPECT_EQ(s.outcome, Outcome::Verified) << ItemName(s.item).toStdString();
        EXPECT_EQ(s.left, s.wanted) << ItemName(s.item).toStdString();
    }
    EXPECT_EQ(Of(r, Item::Baud).found, Value::of(9600));
    EXPECT_EQ(r.baudNow, 19200);
    EXPECT_EQ(rig.comm.Baudrate(), 19200);
    EXPECT_EQ(r.asLeft[Item::Address], Value::of(17));
    EXPECT_EQ(r.asLeft[Item::Ch1], Value::of(248));
    EXPECT_EQ(rig.module.state().stationAddress, 17);
    // The whole profile, as found and as left included, in well under a second at 9600.
    EXPECT_LT(rig.tookMs, 1000u);
}

// A write refused in the middle: the other channel goes on, the address and the rate wait.
TEST(Apply, AFailedWriteSkipsWhatDependsOnIt) {
    Rig rig;
    rig.module.refuseWrites = {{Register::Channel1Offset, 0x04},
                               {Register::Channel2SensorType, 0x03}};
    const ApplyResult r = rig.apply({{Item::Type1, Value::of(1)},
                                     {Item::Type2, Value::of(0)},
                                     {Item::Offset1, Value::of(7)},
                                     {Item::Offset2, Value::of(8)},
                                     {Item::Address, Value::of(17)},
                                     {Item::Baud, Value::of(19200)}});
    EXPECT_FALSE(r.passed());
    EXPECT_EQ(Of(r, Item::Type1).outcome, Outcome::Verified);
    EXPECT_EQ(Of(r, Item::Type2).outcome, Outcome::Failed);
    EXPECT_EQ(Of(r, Item::Type2).reason, Reason::Exception);
    EXPECT_EQ(Of(r, Item::Type2).detail, "异常应答: 功能码 86, 异常码 03 (非法数据值)");
    EXPECT_EQ(Of(r, Item::Offset1).outcome, Outcome::Failed);
    EXPECT_EQ(Of(r, Item::Offset1).reason, Reason::Exception);
    EXPECT_EQ(Of(r, Item::Offset2).outcome, Outcome::Skipped);  // its type failed
    EXPECT_EQ(Of(r, Item::Address).outcome, Outcome::Skipped);
    EXPECT_EQ(Of(r, Item::Address).reason, Reason::Skipped);
    EXPECT_EQ(Of(r, Item::Baud).outcome, Outcome::Skipped);
    EXPECT_EQ(rig.written(), (std::vector<std::uint16_t>{600, 601, 500}));
    EXPECT_EQ(r.baudNow, 9600);
    EXPECT_EQ(r.asLeft[Item::Offset1], Value::of(2));  // as left is always read
}

TEST(Apply, ValuesTheModuleCannotTakeFailWithoutAWrite) {
    const std::vector<std::pair<Item, Value>> cases = {
        {Item::Address, Value::of(0)},    {Item::Address, Value::of(248)},
        {Item::Baud, Value::of(43000)},   {Item::Baud, Value::of(56000)},
        {Item::Baud, Value::of(9601)},    {Item::Offset1, Value::of(128)},
        {Item::Offset2, Value::of(-129)}, {Item::Type1, Value::of(2)},
    };
    for (const auto& [item, value] : cases) {
        SCOPED_TRACE(ItemName(item).toStdString() + " " + std::to_string(value.number));
        Rig rig;
        const ApplyResult r = rig.apply({{item, value}});
        EXPECT_EQ(Of(r, item).outcome, Outcome::Failed);
        EXPECT_EQ(Of(r, item).reason, Reason::OutOfRange);
        EXPECT_TRUE(rig.written().empty());
        EXPECT_FALSE(r.passed());
    }
}

// The rate: taken; taken with its answer lost; not taken; and a module that falls silent.
struct RateCase {
    const char* name;
    std::function<void(Rig&)> arrange;
    Outcome outcome;
    Reason reason;
    std::optional<std::int32_t> baudNow;
};

class RateChange : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateChange, IsTriedAtTheNewRateFirstThenTheOld) {
    const RateCase& c = GetParam();
    Rig rig;
    c.arrange(rig);
    const ApplyResult r = rig.apply({{Item::Baud, Value::of(38400)}});
    EXPECT_EQ(Of(r, Item::Baud).outcome, c.outcome);
    EXPECT_EQ(Of(r, Item::Baud).reason, c.reason);
    EXPECT_EQ(r.baudNow, c.baudNow);
    EXPECT_EQ(r.passed(), c.outcome == Outcome::Verified);
    if (c.baudNow) {
        EXPECT_EQ(rig.comm.Baudrate(), *c.baudNow);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Apply, RateChange,
    ::testing::Values(
        RateCase{"Taken", [](Rig&) {}, Outcome::Verified, Reason::None, 38400},
        RateCase{"TakenWithItsAnswerLost",
                 [](Rig& rig) {
                     rig.module.loseReply = [](const ByteArray& request, sim::PendingChange&) {
                         return request[1] == 0x06 && request[3] == Register::BaudCode;
                     };
                 },
                 Outcome::Verified, Reason::None, 38400},
        RateCase{"NotTaken",
                 [](Rig& rig) {
                     // Answered, but the module stays where it was.
                     rig.module.loseReply = [](const ByteArray&, sim::PendingChange& change) {
                         change.baudCode.reset();
                         return false;
                     };
                 },
                 Outcome::Failed, Reason::Mismatch, 9600},
        RateCase{"ThenSilent",
                 [](Rig& rig) {
                     rig.module.loseReply = [&rig](const ByteArray& request, sim::PendingChange&) {
                         if (request[1] == 0x06)
                             rig.module.present = false;
                         return false;
                     };
                 },
                 Outcome::Failed, Reason::NoAnswer, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Apply, ASensorFaultAsLeftFailsTheModule) {
    sim::ModuleState state = Module();
    state.channel1Tenths = -2048 - 2;  // with its offset of 2 the module reads -2048
    Rig rig(state);
    const ApplyResult r = rig.apply({{Item::Type1, Value::of(0)}});
    EXPECT_EQ(Of(r, Item::Type1).outcome, Outcome::Unchanged);
    EXPECT_EQ(r.asLeft.faults(), (std::vector<Item>{Item::Ch1}));
    EXPECT_FALSE(r.passed());
}

// A module passes only when every value of its record was read: an exception or no answer as
// found or as left fails it, and so does an invalid value as left. An invalid value as found
// that the work puts right does not.
struct UnreadCase {
    const char* name;
    sim::Faults faults;
    // Reads of this register lose their replies once something was written (as left).
    std::optional<std::uint16_t> silentAsLeft;
    WantedSettings wanted;
    bool passed;
    Verdict verdict;
    std::vector<std::pair<Item, Value>> asFound, asLeft;
};

void PrintTo(const UnreadCase& c, std::ostream* os) {
    *os << c.name;
}

sim::Faults Refusing(std::uint16_t reg) {
    sim::Faults f;
    f.exceptions = {{reg, 0x04}};
    return f;
}

sim::Faults Holding(std::uint16_t reg, std::uint16_t word) {
    sim::Faults f;
    f.heldWords = {{reg, word}};
    return f;
}

class UnreadValues : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadValues, DecideTheModule) {
    const UnreadCase& c = GetParam();
    Rig rig(Module(), c.faults);
    if (c.silentAsLeft)
        rig.module.loseReply = [&rig, reg = *c.silentAsLeft](const ByteArray& request,
                                                             sim::PendingChange&) {
            return request[1] == 0x03 && (request[2] << 8 | request[3]) == reg &&
                   !rig.written().empty();
        };
    const ApplyResult r = rig.apply(c.wanted);
    EXPECT_EQ(r.passed(), c.passed);
    EXPECT_EQ(VerdictOf(r), c.verdict);
    for (const auto& [item, value] : c.asFound)
        EXPECT_EQ(r.asFound[item], value) << "as found " << ItemName(item).toStdString();
    for (const auto& [item, value] : c.asLeft)
        EXPECT_EQ(r.asLeft[item], value) << "as left " << ItemName(item).toStdString();
    // The settings themselves went through.
    for (const SettingResult& s : r.settings)
        EXPECT_EQ(s.outcome, Outcome::Verified) << ItemName(s.item).toStdString();
}

const Value kRefused = Value::exception();

INSTANTIATE_TEST_SUITE_P(
    Apply, UnreadValues,
    ::testing::Values(
        UnreadCase{"ChannelsRefused",
                   Refusing(Register::Channel1Temperature),
                   std::nullopt,
                   {{Item::Type1, Value::of(1)}},
                   false,
                   Verdict::FailedCheck,
                   {{Item::Ch1, kRefused}, {Item::Ch2, kRefused}, {Item::Ntc, Value::of(315)}},
                   {{Item::Ch1, kRefused}, {Item::Ch2, kRefused}, {Item::Type1, Value::of(1)}}},
        UnreadCase{"ChannelsSilentAsLeft",
                   {},
                   Register::Channel1Temperature,
                   {{Item::Type1, Value::of(1)}},
                   false,
                   Verdict::NoAnswer,
                   {{Item::Ch1, Value::of(255)}},
                   {{Item::Ch1, Value::noAnswer()}, {Item::Offset1, Value::of(2)}}},
        UnreadCase{"RefusedAndSilent",
                   Refusing(Register::Channel1Temperature),
                   Register::Channel1Offset,
                   {{Item::Type1, Value::of(1)}},
                   false,
                   Verdict::FailedCheck,
                   {{Item::Ch1, kRefused}},
                   {{Item::Ch1, kRefused}, {Item::Offset1, Value::noAnswer()}}},
        UnreadCase{"InvalidTypeAsFoundPutRight",
                   Holding(Register::Channel1SensorType, 253),
                   std::nullopt,
                   {{Item::Type1, Value::of(1)}},
                   true,
                   Verdict::Pass,
                   {{Item::Type1, Value::invalid(253)}},
                   {{Item::Type1, Value::of(1)}}},
        UnreadCase{"InvalidTypeLeftAsItWas",
                   Holding(Register::Channel2SensorType, 253),
                   std::nullopt,
                   {{Item::Type1, Value::of(1)}},
                   false,
                   Verdict::FailedCheck,
                   {{Item::Type2, Value::invalid(253)}},
                   {{Item::Type2, Value::invalid(253)}}},
        UnreadCase{"InvalidRateCodeLeftAsItWas",
                   Holding(Register::BaudCode, 40),
                   std::nullopt,
                   {{Item::Offset1, Value::of(7)}},
                   false,
                   Verdict::FailedCheck,
                   {{Item::Baud, Value::invalid(40)}},
                   {{Item::Baud, Value::invalid(40)}, {Item::Offset1, Value::of(7)}}},
        UnreadCase{"InvalidRateCodePutRight",
                   Holding(Register::BaudCode, 40),
                   std::nullopt,
                   {{Item::Baud, Value::of(9600)}},
                   true,
                   Verdict::Pass,
                   {{Item::Baud, Value::invalid(40)}},
                   {{Item::Baud, Value::of(9600)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Apply, AModuleThatDoesNotAnswerIsNotWrittenTo) {
    Rig rig;
    rig.module.present = false;
    const ApplyResult r = rig.apply({{Item::Type1, Value::of(1)}, {Item::Address, Value::of(9)}});
    EXPECT_FALSE(r.foundRead);
    EXPECT_FALSE(r.passed());
    for (const SettingResult& s : r.settings) {
        EXPECT_EQ(s.outcome, Outcome::Skipped);
        EXPECT_EQ(s.reason, Reason::NoAnswer);
    }
    // As found and as left, four reads each and one retry of each; no write.
    EXPECT_EQ(rig.lib.callsNamed("sio_write").size(), 16u);
    for (const auto& w : rig.lib.callsNamed("sio_write")) EXPECT_EQ(w.args.at(1), 0x03);
}

TEST(Apply, WithoutVerifyAWriteIsWrittenAndNothingIsReadBack) {
    Rig rig;
    ApplyOptions options;
    options.verify = false;
    options.readEverything = false;
    const ApplyResult r = rig.apply({{Item::Offset1, Value::of(9)}}, options);
    EXPECT_EQ(Of(r, Item::Offset1).outcome, Outcome::Written);
    EXPECT_EQ(Of(r, Item::Offset1).found, Value::of(2));
    EXPECT_EQ(Of(r, Item::Offset1).left, Value::none());
    EXPECT_EQ(rig.module.heard.size(), 2u);  // the offsets read as found, then the write
    EXPECT_EQ(rig.module.state().channel1Offset, 9);
    EXPECT_TRUE(r.passed());
}

TEST(Apply, AnInterruptFinishesTheRequestAndStartsNoOther) {
    Rig rig;
    // Interrupted while the first write is out.
    rig.module.loseReply = [&rig](const ByteArray& request, sim::PendingChange&) {
        if (request[1] == 0x06)
            rig.link->interrupt();
        return false;
    };
    int unanswered = 0;
    QObject::connect(rig.link.get(), &ModuleLink::Finished,
                     [&](const Request&, const RequestResult& result) {
                         unanswered += result.end == RequestEnd::NoAnswer;
                     });
    const ApplyResult r = rig.apply({{Item::Type1, Value::of(1)}, {Item::Type2, Value::of(0)}});
    EXPECT_TRUE(r.interrupted);
    EXPECT_FALSE(r.passed());
    EXPECT_EQ(rig.written(), (std::vector<std::uint16_t>{600}));
    EXPECT_EQ(Of(r, Item::Type2).outcome, Outcome::Skipped);
    EXPECT_EQ(rig.module.state().channel1SensorType, 1);  // the outstanding one took
    // Written, not read back: no read-back was tried, and none went unanswered.
    EXPECT_EQ(Of(r, Item::Type1).outcome, Outcome::Written);
    EXPECT_EQ(Of(r, Item::Type1).reason, Reason::None);
    EXPECT_EQ(Of(r, Item::Type1).detail, "已中断, 未回读");
    EXPECT_EQ(unanswered, 0);
}

// The details a person reads in a record, in English with their values.
TEST(ApplyInEnglish, DetailsOfARefusedWriteAndOfARateNotTaken) {
    EnglishScope english;
    ASSERT_TRUE(english.loaded());
    {
        Rig rig;
        rig.module.refuseWrites = {{Register::Channel2SensorType, 0x03}};
        const ApplyResult r = rig.apply({{Item::Type2, Value::of(0)}});
        EXPECT_EQ(Of(r, Item::Type2).detail,
                  "Exception reply: function 86, exception code 03 (illegal data value)");
    }
    {
        Rig rig;
        rig.module.loseReply = [](const ByteArray&, sim::PendingChange& change) {
            change.baudCode.reset();
            return false;
        };
        const ApplyResult r = rig.apply({{Item::Baud, Value::of(38400)}});
        EXPECT_EQ(Of(r, Item::Baud).detail, "Module still at 9600 bit/s");
    }
    {
        Rig rig;
        rig.module.loseReply = [&rig](const ByteArray& request, sim::PendingChange&) {
            if (request[1] == 0x06)
                rig.module.present = false;
            return false;
        };
        const ApplyResult r = rig.apply({{Item::Baud, Value::of(38400)}});
        EXPECT_EQ(Of(r, Item::Baud).detail, "No reply at the new or the old baud rate");
    }
}

}  // namespace
}  // namespace kx72::test
