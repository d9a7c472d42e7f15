/*
 * Turns the bytes of a serial line into the replies of a simulated Modbus RTU slave with two
 * temperature channels, with faults injected on demand. feed gathers bytes in pending_, scan cuts
 * whole requests out of them with frameAt, and handleFrame decides whether each gets a forced
 * exception, a normal answer or nothing. Offsets and sensor types change while a request is
 * answered; a new station address or rate travels in the reply's PendingChange, and the caller
 * must hand it to apply after sending. Channel values are computed from the time when they are
 * read, so feed, idle, control and moveChannel need times of one clock.
 */
#include "SimModule.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace kx72::sim {

// The order is part of the protocol: register 3 holds an index into this list, so inserting or
// removing an entry would change the meaning of the codes after it. 9600 is code 5 and 43000 is
// code 8, the one IsUsableBaudCode refuses.
const std::vector<std::int32_t> kBaudRates = {300,   600,   1200,  2400,  4800,  9600,
                                              19200, 38400, 43000, 56000, 57600, 115200};

const ByteArray kNoiseBytes = {0xFF, 0x00, 0xFF};

namespace {

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::uint8_t kWriteMultiple = 0x10;

// Longest request of an unknown function looked for. Such a request is found by trying
// every start against the CRC, so the bound keeps arbitrary input cheap; the standard
// requests of the functions this module lacks are far shorter.
constexpr std::size_t kMaxUnknownFrame = 64;
// Bytes kept while waiting for a frame to complete; older ones are dropped as garbage.
constexpr std::size_t kMaxPending = 300;

// Big-endian, as Modbus sends register words: 0x01 0xF4 gives 500. There is no bounds check, so
// the caller must know that at + 1 lies inside b.
std::uint16_t Be16(const ByteArray& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

void PutBe16(ByteArray& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// An exception reply repeats the request's address and sets the top bit of its function, so a
// refused 03 comes back as 83 with the code behind it. The request must hold at least two bytes.
ByteArray Exception(const ByteArray& request, std::uint8_t code) {
    ByteArray reply = {request[0], static_cast<std::uint8_t>(request[1] | 0x80), code};
    AppendCRC(reply);
    return reply;
}

// Clamps before narrowing, so a reading beyond the register's range sticks at the limit instead of
// wrapping to the other sign: 40000 gives 32767. Negative values go out in two's complement, -5 as
// 0xFFFB.
std::uint16_t Saturated16(std::int32_t v) {
    v = std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max());
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
}

ByteArray Slice(const ByteArray& b, std::size_t from, std::size_t count) {
    return ByteArray(b.begin() + static_cast<std::ptrdiff_t>(from),
                     b.begin() + static_cast<std::ptrdiff_t>(from + count));
}

std::string Rate(std::int32_t rate) {
    return rate > 0 ? std::to_string(rate) + " bit/s" : std::string("an unknown rate");
}

}  // namespace

// Looks the rate up without asking whether the module can use it: 43000 still gives code 8.
std::optional<std::uint16_t> BaudCodeOf(std::int32_t rate) {
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        if (kBaudRates[i] == rate)
            return static_cast<std::uint16_t>(i);
    }
    return std::nullopt;
}

std::int32_t BaudRateOf(std::uint16_t code) {
    return code < kBaudRates.size() ? kBaudRates[code] : 0;
}

bool IsUsableBaudCode(std::uint16_t code) {
    return code < kBaudRates.size() && code != 8;
}

std::int64_t FrameSilenceMs(std::int32_t rate) {
    // Without a known rate the character time cannot be computed, so the minimum stands in; this
    // also keeps the division below away from zero.
    if (rate <= 0)
        return 20;
    // 3.5 characters of 10 bits each, rounded up to whole milliseconds.
    const std::int64_t chars = (35 * 1000 + rate - 1) / rate;
    // At 300 bit/s the characters take 117 ms and at 1200 they take 30 ms; from 2400 upwards they
    // take 15 ms or less and the 20 ms minimum decides.
    return std::max<std::int64_t>(chars, 20);
}

// A seed of 0 is replaced by 1 because xorshift maps zero to zero: the noise would stay at one end
// of its band for good.
SimModule::SimModule(ModuleState initial, Faults faults)
    : state_(initial), faults_(faults), noiseState_(initial.noiseSeed ? initial.noiseSeed : 1) {}

std::optional<std::uint16_t> SimModule::readRegister(std::uint16_t reg) const {
    // Held words come first, so they hide the live setting from a reader while state_, and with it
    // the module's own rate and address, stays as it was.
    if (const auto held = faults_.heldWords.find(reg); held != faults_.heldWords.end())
        return held->second;
    switch (reg) {
        case 0:
        case 2:
        case 4:
            return 0;  // read by a search's probe; the module keeps nothing there
        case kRegStationAddress:
            return state_.stationAddress;
        case kRegBaudCode:
            return state_.baudCode;
        case kRegModuleTemperature:
            return Saturated16(state_.moduleTenths);
        case kRegChannel1Temperature:
            // The offset is added after the gain and outside the rounding, so it shifts the
            // reading by whole tenths. Reading a noisy channel draws a new noise value, so two
            // reads at the same nowMs_ can differ.
            return Saturated16(measuredTenths(1, nowMs_) + state_.channel1Offset);
        case kRegChannel2Temperature:
            return Saturated16(measuredTenths(2, nowMs_) + state_.channel2Offset);
        case kRegChannel1Offset:
            return static_cast<std::uint16_t>(state_.channel1Offset);
        case kRegChannel2Offset:
            return static_cast<std::uint16_t>(state_.channel2Offset);
        case kRegChannel1SensorType:
            return state_.channel1SensorType;
        case kRegChannel2SensorType:
            return state_.channel2SensorType;
        default:
            return std::nullopt;
    }
}

// Exponential approach: after one time constant about 63 % of the way is done. From 20 toward 100
// with tauS 2, the value 2 s after fromMs is 100 - 80 * 0.368, about 70.6. Any channel number
// other than 1 is taken as channel 2.
double SimModule::trueDegrees(int channel, std::int64_t nowMs) const {
    const std::optional<Drift>& drift = channel == 1 ? state_.channel1Drift : state_.channel2Drift;
    if (!drift)
        return (channel == 1 ? state_.channel1Tenths : state_.channel2Tenths) / 10.0;
    // Time before fromMs counts as 0; a negative t would make the exponential grow and throw the
    // value beyond start.
    const double t = static_cast<double>(std::max<std::int64_t>(0, nowMs - drift->fromMs)) / 1000.0;
    return drift->target + (drift->start - drift->target) * std::exp(-t / drift->tauS);
}

std::int32_t SimModule::measuredTenths(int channel, std::int64_t nowMs) const {
    const std::optional<Drift>& drift = channel == 1 ? state_.channel1Drift : state_.channel2Drift;
    const double gain = channel == 1 ? state_.channel1Gain : state_.channel2Gain;
    if (!drift) {
        // A fixed value stays exact in tenths unless a gain is set.
        const std::int32_t tenths = channel == 1 ? state_.channel1Tenths : state_.channel2Tenths;
        // With a gain of 1.1, 253 tenths become 278.3 and are rounded to 278.
        return gain == 1.0 ? tenths : static_cast<std::int32_t>(std::lround(tenths * gain));
    }
    double degrees = trueDegrees(channel, nowMs);
    // Each call advances noiseState_, which is mutable so that this const method can do it. Both
    // channels share the one sequence, so the values a run yields depend on the number and order
    // of reads as well as on the seed.
    if (drift->noise > 0) {
        // xorshift32: the same noise for the same seed, run after run.
        noiseState_ ^= noiseState_ << 13;
        noiseState_ ^= noiseState_ >> 17;
        noiseState_ ^= noiseState_ << 5;
        const double unit = static_cast<double>(noiseState_) / 4294967295.0;  // 0..1
        // Stretches 0..1 to -1..1 and scales it by the band: with noise 0.2, a unit of 0.75 adds
        // 0.1 degrees. The gain below multiplies the noise too.
        degrees += (2 * unit - 1) * drift->noise;
    }
    return static_cast<std::int32_t>(std::lround(degrees * gain * 10));
}

void SimModule::moveChannel(int channel, double target, std::int64_t nowMs, double tauS) {
    std::optional<Drift>& drift = channel == 1 ? state_.channel1Drift : state_.channel2Drift;
    Drift next;
    // Must be computed before drift is overwritten, since trueDegrees reads the same drift.
    // Starting from the value of this moment keeps the channel from jumping when it is redirected
    // halfway. A channel with a fixed value starts from that value and follows the drift from here
    // on.
    next.start = trueDegrees(channel, nowMs);
    next.target = target;
    next.tauS = tauS;
    next.noise = drift ? drift->noise : 0;
    next.fromMs = nowMs;
    drift = next;
}

void SimModule::setGain(int channel, double gain) {
    (channel == 1 ? state_.channel1Gain : state_.channel2Gain) = gain;
}

namespace {

// Splits at runs of white space, so leading, trailing and doubled blanks give no empty words.
// control relies on this when it looks at w[0][0].
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

}  // namespace

// Each form is checked completely before setGain or moveChannel is called, so a refused line
// leaves the state alone.
std::string SimModule::control(const std::string& line, std::int64_t nowMs) {
    const std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#')
        return {};
    const int channel = w[0] == "ch1" ? 1 : w[0] == "ch2" ? 2 : 0;
    if (channel == 0)
        return "a line starts with ch1 or ch2";
    // Tested before the temperature form because both can have three words; otherwise "gain" would
    // be parsed as a temperature.
    if (w.size() >= 2 && w[1] == "gain") {
        if (w.size() != 3)
            return "wants " + w[0] + " gain G";
        const auto gain = ParseDecimal(w[2]);
        // The range test is written as a negated "inside", so a NaN, which fails every comparison,
        // would be refused as well.
        if (!gain || !(*gain >= 0.5 && *gain <= 2.0))
            return "the gain wants a number from 0.5 to 2";
        setGain(channel, *gain);
        return {};
    }
    if (w.size() < 2 || w.size() > 3)
        return "wants " + w[0] + " T [TAU] or " + w[0] + " gain G";
    const auto target = ParseDecimal(w[1]);
    // The register holds tenths of a degree in 16 signed bits.
    if (!target || !(std::fabs(*target * 10) <= 32767))
        return "the temperature wants a number from -3276.7 to 3276.7";
    double tauS = kDefaultControlTauS;
    if (w.size() == 3) {
        const auto tau = ParseDecimal(w[2]);
        if (!tau || !(*tau > 0) || *tau > 1e6)
            return "the time constant wants seconds above 0";
        tauS = *tau;
    }
    moveChannel(channel, *target, nowMs, tauS);
    return {};
}

// Address 0 is taken whatever the station address is. The station register holds 16 bits, so after
// a value above 255 is applied no address byte can match it and 0 is the one address left.
bool SimModule::addressedToMe(std::uint8_t address) const {
    return address == 0 || address == state_.stationAddress;
}

std::optional<std::int64_t> SimModule::silenceDeadline() const {
    if (pending_.empty())
        return std::nullopt;
    // The same sum that idle tests with >=, so a caller that wakes exactly at this time sees the
    // bytes dropped.
    return lastByteMs_ + FrameSilenceMs(pendingRate_);
}

// Removes the oldest count bytes and logs them. A count of 0 leaves no log line, which lets scan
// call this without checking whether there is garbage.
void SimModule::dropPending(FeedResult& out, std::size_t count) {
    count = std::min(count, pending_.size());
    if (count == 0)
        return;
    out.log.push_back("DROP " + GetHEXString(Slice(pending_, 0, count)));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
}

// Measures the silence at the rate the waiting bytes came in at. nowMs_ is left alone, so
// readRegister keeps using the time of the last feed.
FeedResult SimModule::idle(std::int64_t nowMs) {
    FeedResult out;
    if (!pending_.empty() && nowMs - lastByteMs_ >= FrameSilenceMs(pendingRate_)) {
        dropPending(out, pending_.size());
    }
    return out;
}

FeedResult SimModule::feed(const ByteArray& bytes, std::int32_t lineRate, std::int64_t nowMs) {
    nowMs_ = nowMs;
    // Old leftovers must go before the new bytes are appended; otherwise a stale fragment would be
    // joined to the start of a fresh request.
    FeedResult out = idle(nowMs);
    if (bytes.empty())
        return out;
    if (faults_.echo) {
        out.echo = bytes;
        out.log.push_back("ECHO " + GetHEXString(bytes));
    }
    if (!pending_.empty() && lineRate != pendingRate_) {
        // The line was set to another rate mid-frame: what came before cannot be completed.
        out.log.push_back("NOTE line rate changed from " + Rate(pendingRate_) + " to " +
                          Rate(lineRate));
        dropPending(out, pending_.size());
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    pendingRate_ = lineRate;
    lastByteMs_ = nowMs;
    scan(out);
    // The longest request scan waits for is a function 10 frame of 9 + 255 = 264 bytes, so this
    // bound does not cut into a frame still being gathered.
    if (pending_.size() > kMaxPending)
        dropPending(out, pending_.size() - kMaxPending);
    return out;
}

// What the gathered bytes from pos can be: a whole request of the returned length, the
// start of one that needs more bytes (0), or nothing that can become a request (no value).
// A pseudo-terminal hands over bytes as they were written, without the silences that end
// RTU frames, so a request is recognised by the length its function implies and a right
// CRC. A function the module does not know has no length of its own: it counts as a
// frame when everything gathered from its start has a right CRC.
std::optional<std::size_t> SimModule::frameAt(std::size_t pos) const {
    const std::size_t rest = pending_.size() - pos;
    // The module's own address is let through even above 247, since the station register accepts
    // such values.
    if (pending_[pos] > kMaxStationAddress && pending_[pos] != state_.stationAddress)
        return std::nullopt;
    if (rest < 2)
        return 0;
    const std::uint8_t function = pending_[pos + 1];
    std::size_t length = 0;
    if (function == kReadHolding || function == kWriteSingle) {
        length = 8;
    } else if (function == kWriteMultiple) {
        if (rest < 7)
            return 0;
        // Seven bytes before the data (address, function, start, count, byte count) and two of
        // CRC: two registers carry 4 data bytes, so the frame has 13.
        length = 9u + pending_[pos + 6];
    } else if (function == 0 || (function & 0x80) != 0 || rest > kMaxUnknownFrame) {
        return std::nullopt;
    } else {
        if (rest < 4)
            return 0;
        // A wrong CRC means "wait" here, not "reject", because the end of such a frame is unknown
        // and more bytes may still make it right.
        return CheckCRC(Slice(pending_, pos, rest), static_cast<int>(rest)) ? rest : 0;
    }
    if (length > rest)
        return 0;
    if (!CheckCRC(Slice(pending_, pos, length), static_cast<int>(length)))
        return std::nullopt;
    return length;
}

// Takes the earliest whole request out of the gathered bytes, again and again; the bytes
// before a request, and those that no request can start with, are garbage.
void SimModule::scan(FeedResult& out) {
    std::size_t pos = 0;
    std::optional<std::size_t> firstPossible;
    while (pos < pending_.size()) {
        const auto length = frameAt(pos);
        if (length && *length > 0) {
            // A start that merely could become a request does not hold up a complete one behind
            // it: the bytes before pos are dropped even if firstPossible lies among them. So a
            // stray 01 in front of a whole request does not block it.
            dropPending(out, pos);
            ByteArray frame = Slice(pending_, 0, *length);
            pending_.erase(pending_.begin(),
                           pending_.begin() + static_cast<std::ptrdiff_t>(*length));
            handleFrame(frame, out);
            // The erase shifted the indices, so the search begins anew and the remembered position
            // is void.
            pos = 0;
            firstPossible.reset();
            continue;
        }
        if (length && !firstPossible)
            firstPossible = pos;
        ++pos;
    }
    // Keeps the bytes from the earliest start that may still be completed; with no such start,
    // nothing is kept.
    dropPending(out, firstPossible.value_or(pending_.size()));
}

void SimModule::handleFrame(const ByteArray& frame, FeedResult& out) {
    const std::string hex = GetHEXString(frame);
    // pendingRate_ is the rate of the bytes just scanned. ownRate changes in apply, not here, so
    // several requests arriving in one feed are judged by the same rate and address even if the
    // first one writes new ones.
    if (pendingRate_ != ownRate()) {
        out.log.push_back("IGNORED " + hex);
        out.log.push_back("NOTE line at " + Rate(pendingRate_) + ", module at " + Rate(ownRate()) +
                          ": no reply");
        return;
    }
    out.log.push_back("RX " + hex);
    if (!addressedToMe(frame[0])) {
        out.log.push_back("NOTE for station " + std::to_string(frame[0]) +
                          ", this module is station " + std::to_string(state_.stationAddress) +
                          ": no reply");
        return;
    }
    // Counted after the rate and address checks, so foreign or garbled traffic does not shift the
    // period. A withheld request is also not carried out: its write does not happen.
    ++requests_;
    if (faults_.silentEvery > 0 && requests_ % faults_.silentEvery == 0) {
        out.log.push_back("NOTE reply withheld (--silent-every " +
                          std::to_string(faults_.silentEvery) + ")");
        return;
    }
    Reply reply;
    reply.request = frame;
    if (const auto reg = forcedRegister(frame)) {
        // The register was found in this same map, so at() finds it too.
        const std::uint8_t code = faults_.exceptions.at(*reg);
        reply.bytes = Exception(frame, code);
        out.log.push_back("NOTE exception " + TwoDigitForm(code) + " forced (--exception " +
                          std::to_string(*reg) + ":" + std::to_string(code) + ")");
    } else {
        reply.bytes = answer(frame, reply.change);
    }
    // Counts replies, not requests: with silentEvery 2 and badCrcEvery 2, requests 1 and 3 are
    // replies 1 and 2, so request 3 gets the spoiled CRC. A write behind a spoiled reply has still
    // been done.
    ++replies_;
    if (faults_.badCrcEvery > 0 && replies_ % faults_.badCrcEvery == 0) {
        reply.bytes.back() ^= 0xFF;
        out.log.push_back("NOTE CRC spoiled (--bad-crc-every " +
                          std::to_string(faults_.badCrcEvery) + ")");
    }
    if (faults_.noiseEvery > 0 && replies_ % faults_.noiseEvery == 0) {
        reply.bytes.insert(reply.bytes.begin(), kNoiseBytes.begin(), kNoiseBytes.end());
        out.log.push_back("NOTE noise before the reply (--noise-every " +
                          std::to_string(faults_.noiseEvery) + ")");
    }
    out.log.push_back("TX " + GetHEXString(reply.bytes));
    out.replies.push_back(std::move(reply));
}

std::optional<std::uint16_t> SimModule::forcedRegister(const ByteArray& frame) const {
    if (faults_.exceptions.empty())
        return std::nullopt;
    std::uint32_t count = 0;  // registers the request names, from its start register
    switch (frame[1]) {
        case kReadHolding:
        case kWriteMultiple:
            count = Be16(frame, 4);
            break;
        case kWriteSingle:
            count = 1;
            break;
        default:
            return std::nullopt;
    }
    if (count == 0)
        return std::nullopt;
    const std::uint16_t start = Be16(frame, 2);
    // Summed in 32 bits and capped, so a range running past register 65535 does not wrap round to
    // low registers.
    const std::uint32_t last = std::min<std::uint32_t>(std::uint32_t{start} + count - 1, 0xFFFF);
    // The first key at or after start is the lowest candidate. With exceptions on 40 and 500, a
    // read of 38..42 finds 40, while a read of 41..45 finds 500, beyond last, and is not forced.
    const auto it = faults_.exceptions.lower_bound(start);
    if (it == faults_.exceptions.end() || it->first > last)
        return std::nullopt;
    return it->first;
}

ByteArray SimModule::answer(const ByteArray& frame, PendingChange& change) {
    switch (frame[1]) {
        case kReadHolding:
            return readHolding(frame);
        case kWriteSingle:
            return writeSingle(frame, change);
        case kWriteMultiple:
            return writeMultiple(frame, change);
        default:
            return Exception(frame, kIllegalFunction);
    }
}

ByteArray SimModule::readHolding(const ByteArray& frame) {
    const std::uint16_t start = Be16(frame, 2);
    const std::uint16_t count = Be16(frame, 4);
    if (count == 0 || count > kMaxReadCount)
        return Exception(frame, kIllegalDataValue);
    // The count limit of 125 keeps the byte count at 250 or less, so it fits its single byte.
    ByteArray reply = {frame[0], frame[1], static_cast<std::uint8_t>(2 * count)};
    // reg is wider than a register number so that a read of two from 65535 reaches 65536 and is
    // refused, rather than wrapping to register 0, which exists.
    for (std::uint32_t reg = start; reg < std::uint32_t{start} + count; ++reg) {
        const auto value = reg <= 0xFFFF ? readRegister(static_cast<std::uint16_t>(reg))
                                         : std::optional<std::uint16_t>();
        // One absent register fails the whole read and the words gathered so far are discarded. A
        // read of 0..5 succeeds because 0, 2 and 4 answer too; 0..6 does not.
        if (!value)
            return Exception(frame, kIllegalDataAddress);
        PutBe16(reply, *value);
    }
    AppendCRC(reply);
    return reply;
}

std::uint8_t SimModule::checkWrite(std::uint16_t reg, std::uint16_t value) const {
    switch (reg) {
        case kRegStationAddress:
            return 0;  // any value: the tool sends what the operator typed
        case kRegBaudCode:
            return IsUsableBaudCode(value) ? 0 : kIllegalDataValue;
        case kRegChannel1Offset:
        case kRegChannel2Offset:
            return 0;  // any signed 16-bit value
        case kRegChannel1SensorType:
        case kRegChannel2SensorType:
            return value <= 1 ? 0 : kIllegalDataValue;
        default:
            // Also the answer for registers that can be read but not written, such as the
            // temperatures.
            return kIllegalDataAddress;
    }
}

// Expects a pair that checkWrite has accepted; it validates nothing itself. The held word is
// erased at once even for settings that wait for apply, so until then a read shows the old
// setting.
void SimModule::write(std::uint16_t reg, std::uint16_t value, PendingChange& change) {
    faults_.heldWords.erase(reg);  // a write puts the setting right
    switch (reg) {
        case kRegStationAddress:
            change.stationAddress = value;  // the reply still goes out under the old address
            break;
        case kRegBaudCode:
            change.baudCode = value;  // and at the old rate
            break;
        case kRegChannel1Offset:
            // Reads the word as two's complement: 0xFFF6 becomes -10, one degree down.
            state_.channel1Offset = static_cast<std::int16_t>(value);
            break;
        case kRegChannel2Offset:
            state_.channel2Offset = static_cast<std::int16_t>(value);
            break;
        case kRegChannel1SensorType:
            state_.channel1SensorType = value;
            break;
        case kRegChannel2SensorType:
            state_.channel2SensorType = value;
            break;
        default:
            break;
    }
}

ByteArray SimModule::writeSingle(const ByteArray& frame, PendingChange& change) {
    const std::uint16_t reg = Be16(frame, 2);
    const std::uint16_t value = Be16(frame, 4);
    if (const std::uint8_t code = checkWrite(reg, value))
        return Exception(frame, code);
    write(reg, value, change);
    return frame;  // 06 is answered with the request itself
}

ByteArray SimModule::writeMultiple(const ByteArray& frame, PendingChange& change) {
    const std::uint16_t start = Be16(frame, 2);
    const std::uint16_t count = Be16(frame, 4);
    const std::uint8_t byteCount = frame[6];
    // frameAt fixed the frame's length from byteCount, so its agreement with count is what keeps
    // the reads at 7 + 2 * i below inside the frame.
    if (count == 0 || count > kMaxWriteCount || byteCount != 2 * count) {
        return Exception(frame, kIllegalDataValue);
    }
    // A block may end exactly at 65535. Past this check, start + i fits 16 bits and the casts
    // below cannot wrap.
    if (std::uint32_t{start} + count > 0x10000)
        return Exception(frame, kIllegalDataAddress);
    // Every register must exist and be writable before any value is looked at, and nothing
    // is written unless everything can be: Modbus reports addresses before values.
    std::uint8_t worst = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto reg = static_cast<std::uint16_t>(start + i);
        const std::uint8_t code = checkWrite(reg, Be16(frame, 7 + 2u * i));
        if (code == kIllegalDataAddress)
            return Exception(frame, code);
        // Remembered instead of returned, since a later register may still be missing: code 8 for
        // register 3 together with a write to 4 is answered with 02, not 03.
        if (code != 0)
            worst = code;
    }
    if (worst != 0)
        return Exception(frame, worst);
    for (std::uint16_t i = 0; i < count; ++i) {
        write(static_cast<std::uint16_t>(start + i), Be16(frame, 7 + 2u * i), change);
    }
    // The reply repeats address, function, start and count, without the data.
    ByteArray reply = {frame[0], frame[1], frame[2], frame[3], frame[4], frame[5]};
    AppendCRC(reply);
    return reply;
}

// From here on feed compares line rates with the new code, so a master that stays at the old rate
// is ignored. Values are taken as they are; checkWrite has judged those that come from a reply.
std::vector<std::string> SimModule::apply(const PendingChange& change) {
    std::vector<std::string> log;
    if (change.stationAddress) {
        state_.stationAddress = *change.stationAddress;
        log.push_back("NOTE station address now " + std::to_string(state_.stationAddress));
    }
    if (change.baudCode) {
        state_.baudCode = *change.baudCode;
        log.push_back("NOTE rate now " + Rate(ownRate()) + " (code " +
                      std::to_string(state_.baudCode) + ")");
    }
    return log;
}

}  // namespace kx72::sim
