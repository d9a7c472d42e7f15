// The simulated module's answers, without a terminal: bytes in, reply bytes out.
// Expected frames are written out with their CRC, so a wrong CRC in the module shows.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "FrameCodec.h"
#include "SimModule.h"

namespace kx72::test {
namespace {

using sim::FeedResult;
using sim::ModuleState;
using sim::SimModule;

// Text that does not parse fails the test here, and the caller goes on with an empty frame instead
// of reading a missing value.
ByteArray Hex(const std::string& text) {
    auto bytes = GetByteArrForHexString(text, " ");
    EXPECT_TRUE(bytes.has_value()) << text;
    return bytes.value_or(ByteArray{});
}

// Distinct values in every register, so a reply from the wrong register shows.
ModuleState SampleState() {
    ModuleState s;
    // Neither 0 nor 1: address 00 is answered whatever the station is, and a request to station 1
    // must get silence.
    s.stationAddress = 7;
    s.baudCode = 5;  // 9600
    s.channel1Tenths = 253;
    // In the register this is 65536 - 2048 = 63488, or F8 00, so the tables expect 0xF800.
    s.channel2Tenths = -2048;
    s.moduleTenths = 315;
    s.channel1Offset = -5;  // register 40 reads 248
    s.channel2Offset = 0;
    s.channel1SensorType = 1;
    s.channel2SensorType = 0;
    return s;
}

// Feeds bytes to one module and keeps the result, so a test can look at the log and the pending
// change as well as the reply. Time is a number handed over with the bytes, so no test has to
// sleep.
class SimModuleTest : public ::testing::Test {
protected:
    // One request in one piece at the module's rate; the replies' bytes as hex text.
    std::vector<std::string> ask(const std::string& request, std::int32_t rate = 9600) {
        // Kept until the next request, for replySent() and for checks of the log.
        last_ = module_.feed(Hex(request), rate, now_);
        now_ += 100;  // well past any frame silence
        std::vector<std::string> replies;
        for (const auto& r : last_.replies) replies.push_back(GetHEXString(r.bytes));
        return replies;
    }
    // Sends the reply's change to the module, as the program does once the reply is out.
    void replySent() {
        // Works on the latest request only: the change of an earlier one that was not applied by
        // then is lost. It matters for a new station address or baud code, as offsets and sensor
        // types are already in place after feed().
        for (const auto& r : last_.replies) module_.apply(r.change);
    }
    // 0xDEAD is none of the values the tables expect, so a register the module lacks fails the
    // comparison.
    std::uint16_t reg(std::uint16_t r) { return module_.readRegister(r).value_or(0xDEAD); }

    // Tests that need faults or other settings assign a new module here before they send anything.
    SimModule module_{SampleState()};
    FeedResult last_;
    std::int64_t now_ = 1000;
};

// The name becomes part of the test's name, so it must be unique within its table and made of
// letters, digits and underscores.
struct Exchange {
    const char* name;
    const char* request;
    const char* reply;
};

class ReadTable : public SimModuleTest, public ::testing::WithParamInterface<Exchange> {};

TEST_P(ReadTable, AnswersWithTheRegisterValues) {
    // Comparing the whole list also checks that exactly one reply came.
    EXPECT_EQ(ask(GetParam().request), std::vector<std::string>{GetParam().reply});
}

// In Channel1WithOffset, 00 28 is register 40 and 00 01 the count; the reply has 02 data bytes,
// 253 - 5 = 248 = 00 F8, and then the CRC. BothOffsets starts at 01 F4 = 500 and gets -5 as FF FB.
// SearchProbe reads registers 0 to 4 in 0A = 10 bytes: 0, 7, 0, 5, 0, so registers 0, 2 and 4 read
// 0 instead of raising an exception. ZeroToFive adds register 5, where 315 is 01 3B.
INSTANTIATE_TEST_SUITE_P(
    Registers, ReadTable,
    ::testing::Values(
        Exchange{"Channel1WithOffset", "00 03 00 28 00 01 05 D3", "00 03 02 00 F8 84 06"},
        Exchange{"Channel2ErrorValue", "00 03 00 29 00 01 54 13", "00 03 02 F8 00 C6 44"},
        Exchange{"BothChannels", "00 03 00 28 00 02 45 D2", "00 03 04 00 F8 F8 00 28 C2"},
        Exchange{"ModuleTemperature", "00 03 00 05 00 01 95 DA", "00 03 02 01 3B C5 C7"},
        Exchange{"StationAddress", "00 03 00 01 00 01 D4 1B", "00 03 02 00 07 C4 46"},
        Exchange{"BaudCode", "00 03 00 03 00 01 75 DB", "00 03 02 00 05 45 87"},
        Exchange{"BothOffsets", "00 03 01 F4 00 02 85 D4", "00 03 04 FF FB 00 00 AB 16"},
        Exchange{"Offset2", "00 03 01 F5 00 01 94 15", "00 03 02 00 00 85 84"},
        Exchange{"BothSensorTypes", "00 03 02 58 00 02 45 B1", "00 03 04 00 01 00 00 BB 33"},
        Exchange{"SensorType2", "00 03 02 59 00 01 54 70", "00 03 02 00 00 85 84"},
        Exchange{"SearchProbe", "00 03 00 00 00 05 84 18",
                 "00 03 0A 00 00 00 07 00 00 00 05 00 00 40 F6"},
        Exchange{"ZeroToFive", "00 03 00 00 00 06 C4 19",
                 "00 03 0C 00 00 00 07 00 00 00 05 00 00 01 3B F8 03"},
        Exchange{"AtStationAddress", "07 03 00 28 00 01 04 64", "07 03 02 00 F8 31 C6"}),
    [](const auto& info) { return std::string(info.param.name); });

class ExceptionTable : public SimModuleTest, public ::testing::WithParamInterface<Exchange> {};

TEST_P(ExceptionTable, AnswersWithTheExceptionAndChangesNothing) {
    // A copy, so the later state is held against the old values and not against itself.
    const ModuleState before = module_.state();
    EXPECT_EQ(ask(GetParam().request), std::vector<std::string>{GetParam().reply});
    ASSERT_EQ(last_.replies.size(), 1u);
    // A station address or baud code would wait in the change and not show in the state yet, so
    // both are checked.
    EXPECT_TRUE(last_.replies[0].change.empty());
    const ModuleState after = module_.state();
    EXPECT_EQ(after.channel1Offset, before.channel1Offset);
    EXPECT_EQ(after.channel2Offset, before.channel2Offset);
    EXPECT_EQ(after.channel1SensorType, before.channel1SensorType);
    EXPECT_EQ(after.channel2SensorType, before.channel2SensorType);
}

// An exception reply sets the top bit of the function, so 03 answers 83 and 10 answers 90. Code 01
// is for a function the module lacks, 02 for a register, 03 for a value or count. A range is
// refused as a whole: ReadRangeStartsOnAGap asks for 39 and 40, and only 40 exists. ReadCount126
// is one more than the 125 registers Modbus allows in a read. ByteCountMismatch names 2 registers,
// which need 4 bytes, but announces 3. WriteRangeWithReadOnly covers 1 to 3, and register 2 cannot
// be written.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, ExceptionTable,
    ::testing::Values(
        Exchange{"UnknownFunction01", "00 01 00 00 00 01 FC 1B", "00 81 01 D0 50"},
        Exchange{"UnknownFunction2B", "07 2B 0E 01 00 F8 77", "07 AB 01 7E F1"},
        Exchange{"ReadUnknownRegister", "00 03 00 06 00 01 65 DA", "00 83 02 91 31"},
        Exchange{"ReadRangeStartsOnAGap", "00 03 00 27 00 02 75 D1", "00 83 02 91 31"},
        Exchange{"ReadRangeRunsOffTheEnd", "00 03 FF FF 00 02 C5 FE", "00 83 02 91 31"},
        Exchange{"ReadCountZero", "00 03 00 28 00 00 C4 13", "00 83 03 50 F1"},
        Exchange{"ReadCount126", "00 03 00 28 00 7E 44 33", "00 83 03 50 F1"},
        Exchange{"WriteReadOnlyRegister", "00 06 00 05 00 01 59 DA", "00 86 02 92 61"},
        Exchange{"WriteTemperature", "00 06 00 28 00 01 C9 D3", "00 86 02 92 61"},
        Exchange{"SensorType2", "00 06 02 58 00 02 89 B1", "00 86 03 53 A1"},
        Exchange{"BaudCode43000", "00 06 00 03 00 08 79 DD", "00 86 03 53 A1"},
        Exchange{"BaudCode12", "00 06 00 03 00 0C 78 1E", "00 86 03 53 A1"},
        Exchange{"ByteCountMismatch", "00 10 01 F4 00 02 03 00 01 00 B1 D0", "00 90 03 5D C1"},
        Exchange{"WriteCountZero", "00 10 02 58 00 00 00 73 30", "00 90 03 5D C1"},
        Exchange{"WriteRangeWithReadOnly", "00 10 00 01 00 03 06 00 02 00 00 00 05 0C 07",
                 "00 90 02 9C 01"},
        // The first value is good, the second is not: neither is written.
        Exchange{"WriteAllOrNone", "00 10 02 58 00 02 04 00 01 00 05 7B 6A", "00 90 03 5D C1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The second pair may also name a register that the write only affects. Offset1Negative writes 500
// and then looks at 40, where 253 - 128 = 125 must show. Register 0 cannot be checked this way, as
// 0 means there is no second one.
struct Write {
    const char* name;
    const char* request;
    const char* reply;
    std::uint16_t reg;
    std::uint16_t value;
    std::uint16_t reg2;  // a second register written, or 0
    std::uint16_t value2;
};

class WriteTable : public SimModuleTest, public ::testing::WithParamInterface<Write> {};

TEST_P(WriteTable, AnswersAsModbusDefinesAndReadsBack) {
    const Write& w = GetParam();
    EXPECT_EQ(ask(w.request), std::vector<std::string>{w.reply});
    // A new station address or baud code takes effect only here, so the registers are read after
    // it.
    replySent();
    EXPECT_EQ(reg(w.reg), w.value);
    if (w.reg2 != 0) {
        EXPECT_EQ(reg(w.reg2), w.value2);
    }
}

// A reply to function 06 repeats the request, while one to function 10 gives only the start and
// the count. In BothOffsets, 04 data bytes carry 00 0F = 15 and FF F1 = -15. Offset2 adds 127 to
// -2048, and the cast gives -1921 in the register's 16 bits. SensorType1 also checks that register
// 40 still reads 248, so the sensor type does not move the reading. In the StationAddress300 row
// 01 2C is 300, more than one address byte can hold, yet it reads back whole.
INSTANTIATE_TEST_SUITE_P(
    Writes, WriteTable,
    ::testing::Values(
        Write{"Offset1Negative", "00 06 01 F4 FF 80 88 45", "00 06 01 F4 FF 80 88 45", 500, 0xFF80,
              40, 253 - 128},
        Write{"Offset2", "00 06 01 F5 00 7F D8 35", "00 06 01 F5 00 7F D8 35", 501, 127, 41,
              static_cast<std::uint16_t>(-2048 + 127)},
        Write{"SensorType1", "00 06 02 58 00 00 08 70", "00 06 02 58 00 00 08 70", 600, 0, 40, 248},
        Write{"SensorType2", "00 06 02 59 00 01 98 70", "00 06 02 59 00 01 98 70", 601, 1, 0, 0},
        Write{"BothOffsets", "00 10 01 F4 00 02 04 00 0F FF F1 44 03", "00 10 01 F4 00 02 00 17",
              500, 15, 501, 0xFFF1},
        Write{"BothSensorTypes", "00 10 02 58 00 02 04 00 00 00 01 2B 69",
              "00 10 02 58 00 02 C0 72", 600, 0, 601, 1},
        Write{"StationAddress", "00 06 00 01 00 09 19 DD", "00 06 00 01 00 09 19 DD", 1, 9, 0, 0},
        // The station address register takes any value, as the tool may send it.
        Write{"StationAddress300", "00 06 00 01 01 2C D9 96", "00 06 00 01 01 2C D9 96", 1, 300, 0,
              0},
        Write{"StationAddress0", "00 06 00 01 00 00 D9 DB", "00 06 00 01 00 00 D9 DB", 1, 0, 0, 0},
        Write{"StationAddressFFFF", "00 06 00 01 FF FF D8 6B", "00 06 00 01 FF FF D8 6B", 1, 0xFFFF,
              0, 0},
        Write{"StationAddressBy10", "00 10 00 01 00 01 02 01 2C AA 5C", "00 10 00 01 00 01 51 D8",
              1, 300, 0, 0},
        Write{"BaudCode56000", "00 06 00 03 00 09 B8 1D", "00 06 00 03 00 09 B8 1D", 3, 9, 0, 0},
        Write{"BaudCodeBy06", "00 06 00 03 00 06 F8 19", "00 06 00 03 00 06 F8 19", 3, 6, 0, 0},
        Write{"BaudCodeBy10", "00 10 00 03 00 01 02 00 06 2B F1", "00 10 00 03 00 01 F0 18", 3, 6,
              0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --exception: registers 41, 501, 1000 (one the module lacks) and 65535 answer with a chosen
// code. Each case also names a register and the value it holds afterwards.
struct Forced {
    // Names one test of the table, under the same rules as in Exchange.
    const char* name;
    const char* request;
    const char* reply;
    const char* note;  // the NOTE of a forced exception, or nullptr when none is forced
    std::uint16_t reg;
    std::uint16_t value;
};

// Swaps the fixture's module for one with the same registers plus four forced ones, so the
// unforced rows can expect the values known from the tables above.
class ForcedExceptionTable : public SimModuleTest, public ::testing::WithParamInterface<Forced> {
protected:
    ForcedExceptionTable() {
        sim::Faults f;
        // Four different codes, none of them the 01, 02 or 03 that ExceptionTable expects from the
        // module itself, so a reply shows which register forced it.
        f.exceptions = {{41, 0x04}, {501, 0x06}, {1000, 0x0B}, {65535, 0xFF}};
        module_ = SimModule(SampleState(), f);
    }
};

TEST_P(ForcedExceptionTable, AnswersTheChosenRegistersWithTheirCodeAndWritesNothing) {
    const Forced& c = GetParam();
    const ModuleState before = module_.state();
    EXPECT_EQ(ask(c.request), std::vector<std::string>{c.reply});
    ASSERT_EQ(last_.replies.size(), 1u);
    std::vector<std::string> log = {std::string("RX ") + c.request, std::string("TX ") + c.reply};
    // Without a note the state is not compared, because WriteNextToIt is meant to change it.
    if (c.note) {
        // The note belongs between the request and its reply.
        log.insert(log.begin() + 1, c.note);
        EXPECT_TRUE(last_.replies[0].change.empty());
        const ModuleState after = module_.state();
        EXPECT_EQ(after.stationAddress, before.stationAddress);
        EXPECT_EQ(after.baudCode, before.baudCode);
        EXPECT_EQ(after.channel1Offset, before.channel1Offset);
        EXPECT_EQ(after.channel2Offset, before.channel2Offset);
        EXPECT_EQ(after.channel1SensorType, before.channel1SensorType);
        EXPECT_EQ(after.channel2SensorType, before.channel2SensorType);
    }
    EXPECT_EQ(last_.log, log);
    replySent();
    // After a refused write this shows the old value, such as FF FB = -5 in register 500.
    EXPECT_EQ(reg(c.reg), c.value);
}

// Registers appear as 00 29 = 41, 01 F5 = 501, 03 E8 = 1000 and FF FF = 65535. A request is forced
// when its range covers such a register, not only when it starts there: TwoRegisterReadCoveringIt
// starts at 40. ReadOfNoRegisterAtIt has count 0 and so covers nothing, which leaves the module's
// own 03. Rows for a register the module lacks have nothing to read back and look at register 0
// instead.
INSTANTIATE_TEST_SUITE_P(
    SimForcedExceptions, ForcedExceptionTable,
    ::testing::Values(
        Forced{"ReadOfTheRegister", "00 03 00 29 00 01 54 13", "00 83 04 11 33",
               "NOTE exception 04 forced (--exception 41:4)", 41, 0xF800},
        Forced{"TwoRegisterReadCoveringIt", "00 03 00 28 00 02 45 D2", "00 83 04 11 33",
               "NOTE exception 04 forced (--exception 41:4)", 40, 248},
        // 41 and 42: the module lacks 42 (02), the forced code comes first.
        Forced{"BeforeTheModulesOwnException", "00 03 00 29 00 02 14 12", "00 83 04 11 33",
               "NOTE exception 04 forced (--exception 41:4)", 41, 0xF800},
        Forced{"AtTheStationAddress", "07 03 00 29 00 01 55 A4", "07 83 04 A0 F2",
               "NOTE exception 04 forced (--exception 41:4)", 41, 0xF800},
        Forced{"ReadOfARegisterTheModuleLacks", "00 03 03 E8 00 01 05 AB", "00 83 0B 51 37",
               "NOTE exception 0B forced (--exception 1000:11)", 0, 0},
        Forced{"HighestRegister", "00 03 FF FF 00 01 85 FF", "00 83 FF 50 B0",
               "NOTE exception FF forced (--exception 65535:255)", 0, 0},
        Forced{"SingleWrite", "00 06 01 F5 00 07 D8 17", "00 86 06 93 A2",
               "NOTE exception 06 forced (--exception 501:6)", 501, 0},
        Forced{"MultipleWriteOfIt", "00 10 01 F5 00 01 02 00 07 EE 67", "00 90 06 9D C2",
               "NOTE exception 06 forced (--exception 501:6)", 501, 0},
        // 500 and 501: 500 is not written either.
        Forced{"MultipleWriteCoveringIt", "00 10 01 F4 00 02 04 00 0F 00 07 85 B5",
               "00 90 06 9D C2", "NOTE exception 06 forced (--exception 501:6)", 500, 0xFFFB},
        // Requests next to a forced register, or naming none, are answered as always.
        Forced{"ReadNextToIt", "00 03 00 28 00 01 05 D3", "00 03 02 00 F8 84 06", nullptr, 40, 248},
        Forced{"ReadAfterIt", "00 03 00 2A 00 01 A4 13", "00 83 02 91 31", nullptr, 41, 0xF800},
        Forced{"ReadOfNoRegisterAtIt", "00 03 00 29 00 00 95 D3", "00 83 03 50 F1", nullptr, 41,
               0xF800},
        Forced{"UnknownFunctionAtIt", "00 01 00 29 00 01 2D D3", "00 81 01 D0 50", nullptr, 41,
               0xF800},
        Forced{"WriteNextToIt", "00 06 01 F4 00 07 89 D7", "00 06 01 F4 00 07 89 D7", nullptr, 500,
               7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimModuleFaults, SeveralForcedRegistersTheLowestInTheRangeGivesTheCode) {
    sim::Faults f;
    f.exceptions = {{40, 0x04}, {41, 0x06}};
    SimModule module(ModuleState{}, f);
    // Gives "none" unless exactly one reply came, so silence shows up as a readable mismatch. The
    // calls are 100 ms apart, longer than the frame silence.
    auto replyTo = [&](const char* request, std::int64_t at) {
        const auto r = module.feed(Hex(request), 9600, at);
        return r.replies.size() == 1 ? GetHEXString(r.replies[0].bytes) : std::string("none");
    };
    EXPECT_EQ(replyTo("00 03 00 28 00 02 45 D2", 1000), "00 83 04 11 33");  // 40 and 41
    EXPECT_EQ(replyTo("00 03 00 29 00 01 54 13", 1100), "00 83 06 90 F2");  // 41
    EXPECT_EQ(replyTo("00 03 00 28 00 01 05 D3", 1200), "00 83 04 11 33");  // 40
}

TEST(SimModuleFaults, ForcedExceptionTakesBadCrcNoiseAndEchoLikeAnyReply) {
    sim::Faults f;
    f.exceptions = {{40, 0x04}};
    // Replies count from 1, so the CRC is spoiled on 2, 4 and 6 and noise goes before 3 and 6; the
    // sixth has both.
    f.badCrcEvery = 2;
    f.noiseEvery = 3;
    f.echo = true;
    SimModule module(ModuleState{}, f);
    std::vector<std::string> replies;
    for (int i = 0; i < 6; ++i) {
        const auto r = module.feed(Hex("00 03 00 28 00 01 05 D3"), 9600, 1000 + 100 * i);
        EXPECT_EQ(GetHEXString(r.echo), "00 03 00 28 00 01 05 D3");
        ASSERT_EQ(r.replies.size(), 1u);
        replies.push_back(GetHEXString(r.replies[0].bytes));
        // The second reply, the first with a spoiled CRC. The log shows the order of the steps:
        // echo, request, forced exception, spoiled CRC, reply.
        if (i == 1) {
            EXPECT_EQ(r.log, (std::vector<std::string>{
                                 "ECHO 00 03 00 28 00 01 05 D3", "RX 00 03 00 28 00 01 05 D3",
                                 "NOTE exception 04 forced (--exception 40:4)",
                                 "NOTE CRC spoiled (--bad-crc-every 2)", "TX 00 83 04 11 CC"}));
        }
    }
    // Spoiling inverts the last CRC byte: 33 becomes CC. The noise bytes come before the frame and
    // leave it whole.
    const std::string good = "00 83 04 11 33", bad = "00 83 04 11 CC";
    EXPECT_EQ(replies, (std::vector<std::string>{good, bad, "FF 00 FF " + good, bad, good,
                                                 "FF 00 FF " + bad}));
}

// A setting memory gone bad: reads give the held word, the module still answers at its own
// rate, and a write puts the register right.
TEST(SimModuleFaults, AHeldWordIsReadUntilTheRegisterIsWritten) {
    sim::Faults f;
    // Neither word is one the register would accept in a write: 253 is no sensor type and 40 no
    // baud code.
    f.heldWords = {{600, 253}, {3, 40}};
    SimModule module(ModuleState{}, f);
    EXPECT_EQ(module.readRegister(600), 253);
    EXPECT_EQ(module.readRegister(3), 40);
    EXPECT_EQ(module.readRegister(601), 0);
    // The held 40 shows in register 3 only; the rate still comes from the module's real setting,
    // otherwise it could not be reached at all.
    EXPECT_EQ(module.ownRate(), 9600);
    const auto reply = [&](const char* request, std::int64_t at) {
        const auto r = module.feed(Hex(request), 9600, at);
        return r.replies.size() == 1 ? GetHEXString(r.replies[0].bytes) : std::string("none");
    };
    // Registers 600 and 601: 253 and 0.
    EXPECT_EQ(reply("00 03 02 58 00 02 45 B1", 1000), "00 03 04 00 FD 00 00 7B 03");
    // Type 1 written: read as written from then on.
    EXPECT_EQ(reply("00 06 02 58 00 01 C9 B0", 1100), "00 06 02 58 00 01 C9 B0");
    // The write has cleared the held word without apply(), as a sensor type counts at once.
    EXPECT_EQ(module.readRegister(600), 1);
    // Writing 600 leaves the held word of another register alone.
    EXPECT_EQ(module.readRegister(3), 40);
}

TEST(SimModuleFaults, SilentEveryWithholdsForcedExceptionsToo) {
    sim::Faults f;
    f.exceptions = {{40, 0x04}};
    f.silentEvery = 2;
    SimModule module(ModuleState{}, f);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 4; ++i) {
        counts.push_back(
            module.feed(Hex("00 03 00 28 00 01 05 D3"), 9600, 1000 + 100 * i).replies.size());
    }
    // Replies 2 and 4 are withheld, though both would have been forced exceptions.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 0, 1, 0}));
}

TEST_F(SimModuleTest, OffsetWriteShowsInTheChannelReadThroughTheLine) {
    // No replySent() follows: an offset counts from the next request on, unlike a station address
    // or a baud code.
    ask("00 10 01 F4 00 02 04 00 0F FF F1 44 03");
    // 253 + 15 = 268 = 01 0C; -2048 - 15 = -2063 = F7 F1.
    const auto reply = ask("00 03 00 28 00 02 45 D2");
    ASSERT_EQ(reply.size(), 1u);
    // Seven bytes as text take 7 * 2 digits and 6 spaces, 20 characters; the CRC after them is
    // checked below.
    EXPECT_EQ(reply[0].substr(0, 20), "00 03 04 01 0C F7 F1");
    EXPECT_TRUE(CheckCRC(last_.replies[0].bytes, static_cast<int>(last_.replies[0].bytes.size())));
}

TEST(SimModuleReadings, AChannelReadsItsTemperaturePlusItsOffsetHeldTo16Bits) {
    // Both channels at one temperature, channel 2 with the opposite offset: a channel that
    // took the other's offset shows.
    struct Case {
        // Wider than the register, so the sum has room to pass 32767 or -32768 before it is held
        // there.
        std::int32_t tenths;
        std::int16_t offset1;
        std::int16_t reads1, reads2;
    };
    // In the first row channel 1 reads 253 + 127 = 380 and channel 2 reads 253 - 127 = 126. In the
    // last, -32767 - 127 = -32894 is below the range, so channel 2 stops at -32768.
    const std::vector<Case> cases = {
        {253, 127, 380, 126},
        {0, -128, -128, 128},
        {-34, 127, 93, -161},
        // Near the ends of the register the sum stops there instead of wrapping round.
        {32767, 127, 32767, 32640},
        {32700, 67, 32767, 32633},
        {-32767, -128, -32768, -32639},
        {-32767, 127, -32640, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tenths) + " + " + std::to_string(c.offset1));
        ModuleState s;
        s.channel1Tenths = s.channel2Tenths = c.tenths;
        s.channel1Offset = c.offset1;
        // Negating a 16-bit number gives an int, so it is cast back. Offsets here stay within 128
        // either way, and the result fits.
        s.channel2Offset = static_cast<std::int16_t>(-c.offset1);
        const SimModule module(s);
        // Registers are unsigned; the cast brings back the sign, so 0xFF80 reads as -128.
        EXPECT_EQ(static_cast<std::int16_t>(module.readRegister(40).value_or(0)), c.reads1);
        EXPECT_EQ(static_cast<std::int16_t>(module.readRegister(41).value_or(0)), c.reads2);
    }
}

TEST_F(SimModuleTest, NewStationAddressTakesEffectOnlyAfterTheReply) {
    ask("00 06 00 01 00 09 19 DD");
    ASSERT_EQ(last_.replies.size(), 1u);
    EXPECT_EQ(*last_.replies[0].change.stationAddress, 9);
    // The new address waits in the reply's change, because a reply still has to go out under the
    // old one.
    EXPECT_EQ(module_.state().stationAddress, 7);
    // Until the reply is out the module is still station 7.
    EXPECT_TRUE(ask("09 03 00 28 00 01 05 4A").empty());
    EXPECT_EQ(ask("07 03 00 28 00 01 04 64"), std::vector<std::string>{"07 03 02 00 F8 31 C6"});
    replySent();  // of the last request: no change in it
    // last_ now holds the read, so the change from the write above was never applied.
    EXPECT_EQ(module_.state().stationAddress, 7);

    ask("00 06 00 01 00 09 19 DD");
    replySent();
    EXPECT_EQ(ask("09 03 00 28 00 01 05 4A"), std::vector<std::string>{"09 03 02 00 F8 58 07"});
    EXPECT_TRUE(ask("07 03 00 28 00 01 04 64").empty());
    // Address 00 reaches the module under its new station address too, and register 1 now reads 9.
    EXPECT_EQ(ask("00 03 00 01 00 01 D4 1B"), std::vector<std::string>{"00 03 02 00 09 45 82"});
}

TEST_F(SimModuleTest, NewRateTakesEffectOnlyAfterTheReply) {
    // The write's own reply goes out at the old rate.
    EXPECT_EQ(ask("00 06 00 03 00 06 F8 19", 9600).size(), 1u);
    // Code 6 is already accepted here, but it only sets the rate once the change is applied.
    EXPECT_EQ(module_.ownRate(), 9600);
    replySent();
    EXPECT_EQ(module_.ownRate(), 19200);
    // The old rate now gets silence, so a client must switch its own line after the reply.
    EXPECT_TRUE(ask("00 03 00 28 00 01 05 D3", 9600).empty());
    EXPECT_EQ(ask("00 03 00 28 00 01 05 D3", 19200).size(), 1u);
}

TEST_F(SimModuleTest, RunsAt56000AfterCode9) {
    EXPECT_EQ(ask("00 06 00 03 00 09 B8 1D", 9600).size(), 1u);
    replySent();
    EXPECT_EQ(module_.ownRate(), 56000);
    // 57600 is less than 3 % away from 56000 and still counts as a different rate.
    for (std::int32_t rate : {9600, 57600, 38400})
        EXPECT_TRUE(ask("00 03 00 03 00 01 75 DB", rate).empty()) << rate;
    EXPECT_EQ(ask("00 03 00 03 00 01 75 DB", 56000),
              std::vector<std::string>{"00 03 02 00 09 45 82"});
}

TEST(SimModuleRates, EveryCodeButThe43000OneCanBeSet) {
    // Runs to 13, two past the last code, so the upper end is tested along with the gap at 8.
    for (std::uint16_t code = 0; code < 14; ++code) {
        EXPECT_EQ(sim::IsUsableBaudCode(code), code <= 11 && code != 8) << code;
    }
    EXPECT_EQ(sim::BaudCodeOf(56000), 9);
    EXPECT_EQ(sim::BaudRateOf(9), 56000);
    // The rate still has its code although the code cannot be set: looking it up and allowing it
    // are separate questions.
    EXPECT_EQ(sim::BaudCodeOf(43000), 8);
    EXPECT_EQ(sim::BaudCodeOf(230400), std::nullopt);
}

TEST_F(SimModuleTest, WrongLineRateIsIgnoredAndLogged) {
    // A slower line, a faster one and a rate of 0 are treated alike.
    for (std::int32_t rate : {4800, 19200, 0}) {
        EXPECT_TRUE(ask("00 03 00 28 00 01 05 D3", rate).empty()) << rate;
        // Stops the test here, as log[0] needs at least one entry.
        ASSERT_FALSE(last_.log.empty());
        EXPECT_EQ(last_.log[0], "IGNORED 00 03 00 28 00 01 05 D3");
    }
    // The ignored requests have left nothing behind that would spoil this one.
    EXPECT_EQ(ask("00 03 00 28 00 01 05 D3", 9600).size(), 1u);
}

TEST_F(SimModuleTest, AnswersAtAReservedStationAddressItWasGiven) {
    ask("00 06 00 01 00 FA 59 98");  // 250, beyond the usual 1 to 247
    replySent();
    // FA is 250 as the address, and the value 00 FA in the reply is register 1 reading the same
    // number.
    EXPECT_EQ(ask("FA 03 00 01 00 01 C0 41"), std::vector<std::string>{"FA 03 02 00 FA DD D3"});
    EXPECT_TRUE(ask("FB 03 00 01 00 01 C1 90").empty());
}

TEST_F(SimModuleTest, OtherStationsGetSilence) {
    EXPECT_TRUE(ask("05 03 00 28 00 01 05 86").empty());
    // The request is still logged as received, so silence towards another station can be told from
    // a request that was never recognised.
    EXPECT_EQ(last_.log.at(0), "RX 05 03 00 28 00 01 05 86");
    EXPECT_TRUE(ask("01 03 00 28 00 01 04 02").empty());  // station 1 is not this one (7)
    // Even a request that would raise an exception.
    EXPECT_TRUE(ask("05 06 00 05 00 01 58 4F").empty());
}

TEST_F(SimModuleTest, LogsTheFramesAsHexText) {
    ask("00 03 00 28 00 01 05 D3");
    // The whole log is compared, so an extra or missing entry fails as well.
    EXPECT_EQ(last_.log,
              (std::vector<std::string>{"RX 00 03 00 28 00 01 05 D3", "TX 00 03 02 00 F8 84 06"}));
}

TEST_F(SimModuleTest, RequestInPiecesIsAnsweredWhenComplete) {
    // Thirteen bytes spread over 65 ms, longer in all than the 20 ms frame silence, so the module
    // has to count from the latest byte and not from the first.
    const ByteArray request = Hex("00 10 01 F4 00 02 04 00 0F FF F1 44 03");
    for (std::size_t i = 0; i + 1 < request.size(); ++i) {
        // A byte every 5 ms: each gap is shorter than the frame silence.
        EXPECT_TRUE(module_.feed({request[i]}, 9600, now_ + 5 * i).replies.empty()) << i;
    }
    // This comes two steps after the byte before it, a gap of 10 ms, which is still inside the
    // frame.
    const auto r = module_.feed({request.back()}, 9600, now_ + 5 * request.size());
    ASSERT_EQ(r.replies.size(), 1u);
    EXPECT_EQ(GetHEXString(r.replies[0].bytes), "00 10 01 F4 00 02 00 17");
}

TEST_F(SimModuleTest, SilenceInsideAFrameDropsIt) {
    const ByteArray request = Hex("00 03 00 28 00 01 05 D3");
    module_.feed(ByteArray(request.begin(), request.begin() + 4), 9600, now_);
    // The deadline counts from the last bytes fed; the program can use it to know when to call
    // idle().
    ASSERT_EQ(module_.silenceDeadline(), now_ + 20);  // at 9600 bit/s the 20 ms floor holds
    // Called exactly at the deadline, which already counts as silence.
    const auto dropped = module_.idle(now_ + 20);
    EXPECT_EQ(dropped.log, std::vector<std::string>{"DROP 00 03 00 28"});
    // With nothing held there is nothing to time out, so there is no deadline.
    EXPECT_FALSE(module_.silenceDeadline());
    // The rest alone is no request either, and the next whole one is answered.
    EXPECT_TRUE(module_.feed(ByteArray(request.begin() + 4, request.end()), 9600, now_ + 21)
                    .replies.empty());
    EXPECT_EQ(ask("00 03 00 28 00 01 05 D3").size(), 1u);
}

TEST_F(SimModuleTest, FrameSilenceIsThreeAndAHalfCharactersAtLeast20Ms) {
    // A character is 10 bits, so the silence is 35 bits long, rounded up to whole milliseconds: 35
    // / 300 s is 116.7 ms, giving 117, and 35 / 1200 s is 29.2 ms, giving 30. At 2400 bit/s it
    // would be 14.6 ms, and the 20 ms floor takes over.
    EXPECT_EQ(sim::FrameSilenceMs(300), 117);
    EXPECT_EQ(sim::FrameSilenceMs(1200), 30);
    EXPECT_EQ(sim::FrameSilenceMs(2400), 20);
    EXPECT_EQ(sim::FrameSilenceMs(115200), 20);
    // At 300 bit/s a 40 ms gap between bytes is still inside one frame.
    ModuleState slow;
    // Code 0 is 300 bit/s.
    slow.baudCode = 0;
    module_ = SimModule(slow);
    const ByteArray request = Hex("00 03 00 28 00 01 05 D3");
    module_.feed(ByteArray(request.begin(), request.begin() + 3), 300, now_);
    // The gap of 40 ms is twice the floor but well under the 117 ms of this rate, so the silence
    // must follow the module's rate.
    const auto r = module_.feed(ByteArray(request.begin() + 3, request.end()), 300, now_ + 40);
    EXPECT_EQ(r.replies.size(), 1u);
}

TEST_F(SimModuleTest, GarbageBeforeARequestIsDropped) {
    // Bytes no frame can start with, a false start with a known function, and a whole
    // frame whose CRC is wrong.
    for (const char* garbage : {"FF FE", "00 03 00", "00 03 00 28 00 01 05 D4", "07 00 12"}) {
        // With "00 03 00" in front, the first eight bytes, 00 03 00 00 03 00 28 00, have the shape
        // of a read request but a CRC that does not fit. The module must then look on from the
        // next byte; throwing away all eight would lose the start of the real request.
        const auto replies = ask(std::string(garbage) + " 00 03 00 28 00 01 05 D3");
        EXPECT_EQ(replies, std::vector<std::string>{"00 03 02 00 F8 84 06"}) << garbage;
        // The dropped bytes are logged first and hold just the garbage, nothing of the request.
        EXPECT_EQ(last_.log.at(0), std::string("DROP ") + garbage);
    }
    // Garbage in its own piece, the request right after it.
    module_.feed(Hex("55 AA 03"), 9600, now_);
    // Only 3 ms later, so the garbage is still held and no silence has cleared it.
    EXPECT_EQ(module_.feed(Hex("00 03 00 28 00 01 05 D3"), 9600, now_ + 3).replies.size(), 1u);
}

TEST_F(SimModuleTest, TwoRequestsInOnePieceAreBothAnswered) {
    const auto replies = ask("00 03 00 28 00 01 05 D3 00 03 00 29 00 01 54 13");
    // The replies come in the order of the requests, each as a frame of its own.
    EXPECT_EQ(replies, (std::vector<std::string>{"00 03 02 00 F8 84 06", "00 03 02 F8 00 C6 44"}));
}

TEST_F(SimModuleTest, RateChangeMidFrameDropsThePart) {
    const ByteArray request = Hex("00 03 00 28 00 01 05 D3");
    // Bytes at a rate other than the module's are still held until the frame is complete, the rate
    // changes or the silence runs out.
    module_.feed(ByteArray(request.begin(), request.begin() + 4), 4800, now_);
    const auto r = module_.feed(ByteArray(request.begin() + 4, request.end()), 9600, now_ + 1);
    EXPECT_TRUE(r.replies.empty());
    // The part is dropped because of the rate change: 1 ms is far too short for the silence to
    // have done it.
    EXPECT_EQ(r.log,
              (std::vector<std::string>{"NOTE line rate changed from 4800 bit/s to 9600 bit/s",
                                        "DROP 00 03 00 28"}));
}

TEST(SimModuleFaults, SilentEveryWithholdsEveryNthReply) {
    sim::Faults f;
    f.silentEvery = 3;
    SimModule module(ModuleState{}, f);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 6; ++i) {
        counts.push_back(
            module.feed(Hex("00 03 00 28 00 01 05 D3"), 9600, 1000 + 100 * i).replies.size());
    }
    // The count goes on after a withheld reply, so the third and the sixth are missing.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 0, 1, 1, 0}));
}

TEST(SimModuleFaults, BadCrcAndNoiseEveryNthReply) {
    sim::Faults f;
    f.badCrcEvery = 2;
    // Noise has its own interval beside the CRC's; at the sixth reply both are due, and neither
    // puts off the other.
    f.noiseEvery = 3;
    SimModule module(ModuleState{}, f);
    std::vector<std::string> replies;
    for (int i = 0; i < 6; ++i) {
        const auto r = module.feed(Hex("00 03 00 28 00 01 05 D3"), 9600, 1000 + 100 * i);
        ASSERT_EQ(r.replies.size(), 1u);
        replies.push_back(GetHEXString(r.replies[0].bytes));
    }
    // A default module reads 253 = 00 FD in register 40, with no offset. The spoiled CRC ends in
    // FA, which is 05 inverted.
    const std::string good = "00 03 02 00 FD 44 05", bad = "00 03 02 00 FD 44 FA";
    EXPECT_EQ(replies, (std::vector<std::string>{good, bad, "FF 00 FF " + good, bad, good,
                                                 "FF 00 FF " + bad}));
}

TEST(SimModuleFaults, EchoReturnsEveryByteAtOnceWhateverTheRate) {
    sim::Faults f;
    f.echo = true;
    SimModule module(ModuleState{}, f);
    // 4800 is not the module's rate, and the half frame gets no reply, but the echo comes all the
    // same.
    auto r = module.feed(Hex("00 03 00 28"), 4800, 1000);
    EXPECT_EQ(GetHEXString(r.echo), "00 03 00 28");
    // A second later the half frame is out of date and does not get in the way. The echo holds
    // only the bytes of this call.
    r = module.feed(Hex("00 03 00 28 00 01 05 D3"), 9600, 2000);
    EXPECT_EQ(GetHEXString(r.echo), "00 03 00 28 00 01 05 D3");
    ASSERT_EQ(r.replies.size(), 1u);
    EXPECT_EQ(GetHEXString(r.replies[0].bytes), "00 03 02 00 FD 44 05");
}

TEST(SimModuleRobustness, ArbitraryBytesNeverBreakIt) {
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(12345);
    SimModule module;
    std::int64_t now = 0;
    for (int round = 0; round < 10000; ++round) {
        // 0 to 39 bytes, so an empty piece is fed now and then too.
        ByteArray piece(random() % 40);
        for (auto& b : piece) {
            // Mostly bytes a request may start with, so frames and false starts are common.
            b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : random() % 17);
        }
        // Steps of 0 to 29 ms fall on both sides of the 20 ms silence, so some frames go on over
        // several pieces and others are cut off.
        now += random() % 30;
        // About one piece in eight arrives at 4800, which also brings in rate changes in the
        // middle of a frame.
        const auto r = module.feed(piece, random() % 8 == 0 ? 4800 : 9600, now);
        for (const auto& reply : r.replies) {
            ASSERT_TRUE(CheckCRC(reply.bytes, static_cast<int>(reply.bytes.size())));
            // A chance write may change the station address or the rate, so the end of the test
            // must not count on the defaults.
            module.apply(reply.change);
        }
    }
    // Whatever came before, after a silence a request at the module's rate is answered.
    now += 1000;
    // Lets the silence clear what is still held. The 1000 ms are more than the 117 ms needed even
    // at 300 bit/s.
    module.idle(now);
    // Address 00 and ownRate() reach the module whatever the loop has set.
    const auto r = module.feed(Hex("00 03 00 28 00 01 05 D3"), module.ownRate(), now);
    EXPECT_EQ(r.replies.size(), 1u);
}

}  // namespace
}  // namespace kx72::test

namespace kx72::test {
namespace {

// A drifting channel: from its start toward its target with its time constant, within its
// noise band, the same for the same seed; the offset is added as to a fixed reading.
TEST(SimModuleDrift, AReadingMovesTowardItsTargetWithinItsNoise) {
    sim::ModuleState s;
    // Start, target, time constant in seconds and noise in degrees. Channel 1 has no noise, so its
    // values can be compared exactly.
    s.channel1Drift = sim::Drift{20.0, 25.0, 5.0, 0.0};
    // Start and target are the same, so what moves in this channel is the noise alone.
    s.channel2Drift = sim::Drift{30.0, 30.0, 1.0, 0.2};
    s.channel1Offset = -3;
    const sim::SimModule m(s);
    // The offset of -3 is left out here; it is added only when the register is read.
    EXPECT_EQ(m.measuredTenths(1, 0), 200);
    // One time constant leaves 1/e of the way: 25 - 1.84 = 23.16 degrees, or 232 tenths.
    EXPECT_EQ(m.measuredTenths(1, 5000), 232);   // 25 - 5/e
    EXPECT_EQ(m.measuredTenths(1, 60000), 250);  // settled
    // Both start beyond the other end of the expected values, so the first reading replaces them.
    int lo = 1000, hi = -1000;
    for (int i = 0; i < 2000; ++i) {
        const int v = m.measuredTenths(2, i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // A noise of 0.2 degrees is 2 tenths either way around 300.
    EXPECT_GE(lo, 298);
    EXPECT_LE(hi, 302);
    EXPECT_LT(lo, 300);  // the noise does wobble
    EXPECT_GT(hi, 300);
    // The same seed, the same noise.
    const sim::SimModule again(s);
    // Built in a lambda so that the changed copy of the state stays local and the module can be
    // const.
    const sim::SimModule other = [&] {
        sim::ModuleState t = s;
        t.noiseSeed = 99;
        return sim::SimModule(t);
    }();
    const sim::SimModule same(s);
    std::vector<int> b, c, d;
    for (int i = 0; i < 20; ++i) {
        b.push_back(again.measuredTenths(2, i));
        c.push_back(other.measuredTenths(2, i));
        d.push_back(same.measuredTenths(2, i));
    }
    // Two separate modules agree, so the noise comes from the seed and the time and not from the
    // object.
    EXPECT_EQ(b, d);
    EXPECT_NE(b, c);

    // Read over the line: the offset is added to the drifting value at the time of the
    // request.
    sim::SimModule line(s);
    ByteArray read = Hex("00 03 00 28 00 01");
    AppendCRC(read);
    // The time of the request is also the time of the drift: 60 s is 12 time constants, and
    // channel 1 has reached 25.0.
    const sim::FeedResult r = line.feed(read, 9600, 60000);
    ASSERT_EQ(r.replies.size(), 1u);
    ByteArray expected = Hex("00 03 02 00 F7");  // 250 - 3 = 247
    AppendCRC(expected);
    EXPECT_EQ(r.replies[0].bytes, expected);
}

// A control line sends a channel from where it is toward a new point, fixed or drifting, with
// its noise kept; a gain makes the reading the true value times it.
TEST(SimModuleControl, MovesAChannelFromWhereItIs) {
    sim::ModuleState s;
    s.channel1Tenths = 250;
    s.channel2Drift = sim::Drift{30.0, 40.0, 5.0, 0.2};
    sim::SimModule m(s);
    EXPECT_EQ(m.control("ch1 50.0", 10000), "");
    // A fixed reading becomes the start of the drift, so there is no jump at the moment of the
    // command.
    EXPECT_EQ(m.measuredTenths(1, 10000), 250);  // it starts where it was
    // 50 - 25/e is 40.80 degrees, or 408 tenths, 2000 ms after the command.
    EXPECT_EQ(m.measuredTenths(1, 12000), 408);  // 50 - 25/e after the default 2 s
    EXPECT_EQ(m.measuredTenths(1, 60000), 500);
    ASSERT_TRUE(m.state().channel1Drift);
    EXPECT_EQ(m.state().channel1Drift->tauS, sim::kDefaultControlTauS);

    // From the drift's value at the time, with its own time constant, and its noise.
    EXPECT_EQ(m.control("  ch2   -20  10 ", 5000), "");
    const sim::Drift& d = *m.state().channel2Drift;
    // At 5000 ms the first drift was one time constant along, so the new one starts at 40 - 10/e =
    // 36.32 and not at the old start of 30.
    EXPECT_NEAR(d.start, 40.0 - 10.0 / std::exp(1.0), 1e-9);
    EXPECT_EQ(d.target, -20.0);
    EXPECT_EQ(d.tauS, 10.0);
    // The line gave no noise, so the channel keeps the one it had.
    EXPECT_EQ(d.noise, 0.2);
    // The new drift counts its time from the command; counted from 0 it would jump ahead.
    EXPECT_EQ(d.fromMs, 5000);
    // Long settled, so only the noise is left: 2 tenths either way.
    EXPECT_NEAR(m.measuredTenths(2, 500000), -200, 2);

    // A gain about 0 °C: no offset corrects it.
    EXPECT_EQ(m.control("ch1 gain 1.004", 60000), "");
    EXPECT_EQ(m.measuredTenths(1, 60000), 502);  // 50 * 1.004 = 50.2
    EXPECT_EQ(m.control("ch1 0", 60000), "");
    // 0 times any gain stays 0, where an offset would have moved the reading.
    EXPECT_EQ(m.measuredTenths(1, 200000), 0);
    sim::ModuleState fixed;
    fixed.channel2Tenths = 1000;
    fixed.channel2Gain = 0.998;
    // The gain works on a fixed reading too: 1000 * 0.998 = 998 tenths.
    EXPECT_EQ(sim::SimModule(fixed).measuredTenths(2, 0), 998);
}

TEST(SimModuleControl, ABadLineChangesNothingAndSaysWhy) {
    struct Case {
        const char* line;
        const char* says;  // "" when the line is taken or passed over
    };
    // Each text is only a part of the message, so its wording can change around it. Blank lines
    // and lines starting with # are passed over without complaint. Channel names are
    // case-sensitive, a time constant must be above 0, and a gain must lie between 0.5 and 2.
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"# ch1 80", ""},
        {"ch3 50", "ch1 or ch2"},
        {"CH1 50", "ch1 or ch2"},
        {"ch1", "wants ch1 T [TAU] or ch1 gain G"},
        {"ch1 50 2 3", "wants ch1 T [TAU]"},
        {"ch1 warm", "temperature"},
        {"ch1 5000", "temperature"},
        {"ch2 50 0", "time constant"},
        {"ch2 50 -1", "time constant"},
        {"ch2 50 x", "time constant"},
        {"ch1 gain", "wants ch1 gain G"},
        {"ch1 gain 1 2", "wants ch1 gain G"},
        {"ch1 gain 3", "gain wants a number from 0.5 to 2"},
        {"ch1 gain 0", "gain"},
        {"ch1 gain x", "gain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new module for each line, so one case cannot hide what another has changed.
        sim::SimModule m;
        const std::string said = m.control(c.line, 1000);
        if (*c.says == 0) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
        }
        // Some lines go wrong only at their last word: "ch2 50 0" has a good temperature before
        // its bad time constant, and still no drift may be set.
        EXPECT_FALSE(m.state().channel1Drift);
        EXPECT_FALSE(m.state().channel2Drift);
        EXPECT_EQ(m.state().channel1Gain, 1.0);
        // The default reading, the same before and after the line.
        EXPECT_EQ(m.measuredTenths(1, 1000), 253);
    }
}

}  // namespace
}  // namespace kx72::test
