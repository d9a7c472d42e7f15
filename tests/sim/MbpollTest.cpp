// A real Modbus-RTU client against kx72sim: proves the module speaks plain Modbus at its
// station address, exceptions included.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "ChildProcess.h"
#include "FrameCodec.h"
#include "SimProcess.h"
#include "TestLine.h"

namespace kx72::test {
namespace {

// Takes the first executable match along PATH; an empty result makes the fixture skip its tests.
std::string FindMbpoll() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/mbpoll";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

class Mbpoll : public ::testing::Test {
protected:
    void SetUp() override {
        mbpoll_ = FindMbpoll();
        // GTEST_SKIP() returns from SetUp(), so no simulator is started for a skipped test.
        if (mbpoll_.empty())
            GTEST_SKIP() << "mbpoll is not installed";
        std::string error;
        ASSERT_TRUE(sim_.start(&error)) << error;
    }
    // One poll of holding registers at 9600 8N1, registers counted from 0 (-0).
    RunResult read(int station, int reg, int count, const char* timeout = "2") {
        return mbpoll(station, reg, {"-c", std::to_string(count), "-o", timeout});
    }
    // Writes one value to a register of station 1.
    RunResult write(int reg, const std::string& value) {
        return mbpoll(1, reg, {"-o", "2", value});
    }
    // The -1 ends mbpoll after one poll; without it a read would repeat until the limit below
    // kills it.
    RunResult mbpoll(int station, int reg, const std::vector<std::string>& more) {
        std::vector<std::string> argv = {mbpoll_,    "-m",   "rtu", "-a",   std::to_string(station),
                                         "-b",       "9600", "-P",  "none", "-t",
                                         "4",        "-0",   "-1",  "-r",   std::to_string(reg),
                                         sim_.link()};
        // Options may follow the device; a value to write goes last.
        argv.insert(argv.end(), more.begin(), more.end());
        // 20 s is far above the -o timeouts used here, so it only ends a run that hangs.
        return RunProgram(argv, 20000);
    }
    std::string mbpoll_;
    SimProcess sim_{{"--ch1", "25.3", "--ch2", "-3.5"}};
};

TEST_F(Mbpoll, ReadsBothChannels) {
    const RunResult r = read(1, 40, 2);
    ASSERT_EQ(r.status, 0) << r.output;
    // Registers hold tenths of a degree, so 25.3 reads 253.
    EXPECT_NE(r.output.find("[40]: \t253\n"), std::string::npos) << r.output;
    // -3.5 is -35 tenths, held in 16 bits as 65536 - 35 = 65501.
    EXPECT_NE(r.output.find("[41]: \t65501 (-35)\n"), std::string::npos) << r.output;
}

TEST_F(Mbpoll, WritesAnOffsetThatTheChannelShows) {
    RunResult r = write(500, "15");
    ASSERT_EQ(r.status, 0) << r.output;
    // Register 500 is 01 F4 and 15 is 00 0F. Only the start of the log line is compared, which
    // leaves out the CRC.
    EXPECT_EQ(sim_.logLines().at(0).rfind("RX 01 06 01 F4 00 0F", 0), 0u);
    r = read(1, 500, 1);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[500]: \t15\n"), std::string::npos) << r.output;
    // And through the tool's own request: 253 + 15 = 268 = 01 0C.
    TestLine line;
    ASSERT_TRUE(line.open(sim_.link(), B9600));
    // Sent to address 00, which the simulator answers as well as its own station 1.
    ASSERT_TRUE(line.send({0x00, 0x03, 0x00, 0x28, 0x00, 0x01, 0x05, 0xD3}));
    const ByteArray reply = line.receive(7, 5000);
    ASSERT_EQ(reply.size(), 7u);
    // The last two of the seven bytes are the CRC and are left out.
    EXPECT_EQ(GetHEXString(ByteArray(reply.begin(), reply.begin() + 5)), "00 03 02 01 0C");
}

TEST_F(Mbpoll, SeesTheExceptionForABadValue) {
    const RunResult r = write(600, "5");
    // A killed run has no status and would pass here too, so the text below is what shows the
    // cause.
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("Illegal data value"), std::string::npos) << r.output;
}

TEST_F(Mbpoll, OtherStationTimesOut) {
    // No reply will come, so a short timeout keeps the test quick.
    const RunResult r = read(2, 40, 1, "0.3");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("timed out"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace kx72::test
