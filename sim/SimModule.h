#pragma once
// The simulated transmitter without any I/O: its registers and its answers to requests.
// Bytes go in (in whatever pieces the line delivers them, with the line's rate and the time
// they came), reply frames come out. The program around it (main.cpp) owns the terminal, the
// clock and the pacing, so everything here can be driven by a unit test or a fuzzer.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FrameCodec.h"

namespace kx72::sim {

// Register numbers of the module.
constexpr std::uint16_t kRegStationAddress = 1;
constexpr std::uint16_t kRegBaudCode = 3;
constexpr std::uint16_t kRegModuleTemperature = 5;
constexpr std::uint16_t kRegChannel1Temperature = 40;
constexpr std::uint16_t kRegChannel2Temperature = 41;
constexpr std::uint16_t kRegChannel1Offset = 500;
constexpr std::uint16_t kRegChannel2Offset = 501;
constexpr std::uint16_t kRegChannel1SensorType = 600;
constexpr std::uint16_t kRegChannel2SensorType = 601;

// Modbus exception codes.
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalDataAddress = 0x02;
constexpr std::uint8_t kIllegalDataValue = 0x03;

// Largest register counts Modbus allows in one read (03) and one write (10).
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;
// Highest station address a Modbus slave normally has; the register takes any 16-bit value.
constexpr int kMaxStationAddress = 247;

// The rates behind the module's baud-rate codes: the code is the position in this list.
extern const std::vector<std::int32_t> kBaudRates;
// Code of a rate, or no value when the rate is not in the list.
std::optional<std::uint16_t> BaudCodeOf(std::int32_t rate);
// Rate of a code, 0 for a code outside the list.
std::int32_t BaudRateOf(std::uint16_t code);
// Whether the module can be set to this code: any code of the list but 8, as the module has
// no 43000 bit/s (the tool's list never rests on it either).
bool IsUsableBaudCode(std::uint16_t code);

// Silence that ends a frame on the line: 3.5 characters of 10 bits, at least 20 ms.
std::int64_t FrameSilenceMs(std::int32_t rate);

// A channel whose reading moves from start toward target with a time constant, and wobbles
// within a noise band: a sensor warming up in a calibrator, for settling and trims.
struct Drift {
    double start = 0;         // degrees at the module's time fromMs
    double target = 0;        // degrees it settles at
    double tauS = 1;          // time constant, seconds
    double noise = 0;         // degrees either side, uniformly
    std::int64_t fromMs = 0;  // the module's time it starts from; before it, at start
};

// The time constant of a channel sent to a new target by a control line, when none is given.
constexpr double kDefaultControlTauS = 2.0;

struct ModuleState {
    std::uint16_t stationAddress = 1;
    std::uint16_t baudCode = 5;  // 9600
    // Measured values in tenths of a degree, before the offsets.
    std::int32_t channel1Tenths = 253;
    std::int32_t channel2Tenths = 248;
    std::int32_t moduleTenths = 315;
    std::int16_t channel1Offset = 0;
    std::int16_t channel2Offset = 0;
    // 0 = PT100, 1 = PT1000. The simulated readings do not depend on it.
    std::uint16_t channel1SensorType = 0;
    std::uint16_t channel2SensorType = 0;
    // When set, the channel's reading follows the drift instead of its fixed value.
    std::optional<Drift> channel1Drift, channel2Drift;
    // What the channel reads of the true value: the reading is the value times the gain
    // (about 0 °C), a span error no offset corrects.
    double channel1Gain = 1.0, channel2Gain = 1.0;
    std::uint32_t noiseSeed = 1;
};

// Misbehaviour on request. A period of 0 turns that fault off.
struct Faults {
    int badCrcEvery = 0;  // every Nth reply goes out with a wrong CRC
    int silentEvery = 0;  // every Nth request to this module gets no reply
    int noiseEvery = 0;   // every Nth reply is preceded by a few noise bytes
    bool echo = false;    // every received byte comes straight back, as an RS-485 adapter echoes
    // Register -> exception code (1..255): a request of function 03, 06 or 10 to this module
    // whose registers include one of these is answered with that exception (the code of the
    // lowest such register), before the module's own checks, and writes nothing.
    std::map<std::uint16_t, std::uint8_t> exceptions;
    // Register -> the word a read of it gives instead of the setting, until the register is
    // written: a setting memory gone bad (a sensor type of 253, a rate code of 40) while the
    // module goes on at its own rate and address.
    std::map<std::uint16_t, std::uint16_t> heldWords;
};

// Settings written by a request that take effect only after its reply has gone out.
struct PendingChange {
    std::optional<std::uint16_t> stationAddress;
    std::optional<std::uint16_t> baudCode;
    bool empty() const { return !stationAddress && !baudCode; }
};

struct Reply {
    ByteArray request;  // the request frame being answered
    ByteArray bytes;    // everything to put on the line for it: noise (if any), then the frame
    PendingChange change;
};

struct FeedResult {
    ByteArray echo;                // bytes to send back at once (only with Faults::echo)
    std::vector<Reply> replies;    // in the order of their requests
    std::vector<std::string> log;  // lines for the frame log, in the order of events
};

// The noise bytes put before a reply by Faults::noiseEvery.
extern const ByteArray kNoiseBytes;

class SimModule {
public:
    explicit SimModule(ModuleState initial = {}, Faults faults = {});

    // Bytes received from the line at time nowMs, while the line was set to lineRate bit/s
    // (0 when its rate is not a standard one). Complete requests are answered only when the
    // line runs at the module's own rate. Never throws on any input.
    FeedResult feed(const ByteArray& bytes, std::int32_t lineRate, std::int64_t nowMs);
    // Nothing arrived up to nowMs: a partial frame older than the frame silence is dropped.
    FeedResult idle(std::int64_t nowMs);
    // When the partial frame being gathered will be dropped, if nothing more arrives.
    std::optional<std::int64_t> silenceDeadline() const;

    // Applies the settings of a reply once it has been sent; returns a log line per change.
    std::vector<std::string> apply(const PendingChange& change);

    const ModuleState& state() const { return state_; }
    std::int32_t ownRate() const { return BaudRateOf(state_.baudCode); }
    // Value of a readable register, no value for a register the module does not have. A
    // drifting channel reads its value at the time of the last bytes fed.
    std::optional<std::uint16_t> readRegister(std::uint16_t reg) const;
    // What a channel (1 or 2) measures at the module's time nowMs, in tenths, its gain applied
    // and its offset not yet added.
    std::int32_t measuredTenths(int channel, std::int64_t nowMs) const;

    // Sends a channel (1 or 2) toward target degrees from its true value at nowMs, with the
    // time constant tauS: a block set to another point. A drift's noise is kept.
    void moveChannel(int channel, double target, std::int64_t nowMs,
                     double tauS = kDefaultControlTauS);
    // The channel's gain (above 0).
    void setGain(int channel, double gain);
    // One line of the simulator's control, at the module's time nowMs:
    //   ch1 T [TAU]      channel 1 moves toward T degrees (TAU seconds, default 2)
    //   ch2 T [TAU]      channel 2 likewise
    //   ch1 gain G       channel 1 reads the true value times G (0.5 to 2), ch2 likewise
    // A blank line or one starting with '#' does nothing. "" when done, else why the line was
    // not taken (and nothing changed).
    std::string control(const std::string& line, std::int64_t nowMs);

private:
    // The true value of a channel at nowMs, degrees, without noise or gain.
    double trueDegrees(int channel, std::int64_t nowMs) const;
    std::optional<std::size_t> frameAt(std::size_t pos) const;
    void scan(FeedResult& out);
    void handleFrame(const ByteArray& frame, FeedResult& out);
    ByteArray answer(const ByteArray& frame, PendingChange& change);
    // The lowest register of the request that has an exception forced on it, if any.
    std::optional<std::uint16_t> forcedRegister(const ByteArray& frame) const;
    ByteArray readHolding(const ByteArray& frame);
    ByteArray writeSingle(const ByteArray& frame, PendingChange& change);
    ByteArray writeMultiple(const ByteArray& frame, PendingChange& change);
    // Validates a write without doing it: 0 when it would succeed, else an exception code.
    std::uint8_t checkWrite(std::uint16_t reg, std::uint16_t value) const;
    void write(std::uint16_t reg, std::uint16_t value, PendingChange& change);
    bool addressedToMe(std::uint8_t address) const;
    void dropPending(FeedResult& out, std::size_t count);

    ModuleState state_;
    Faults faults_;
    ByteArray pending_;  // bytes received but not yet part of a frame
    std::int32_t pendingRate_ = 0;
    std::int64_t lastByteMs_ = 0;
    long long requests_ = 0;  // requests addressed to this module, for silentEvery
    long long replies_ = 0;   // replies produced, for badCrcEvery and noiseEvery
    std::int64_t nowMs_ = 0;  // the module's time of the bytes being answered
    mutable std::uint32_t noiseState_ = 1;
};

}  // namespace kx72::sim
