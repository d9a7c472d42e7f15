// kx72sim: one simulated KX72-P transmitter on a pseudo-terminal.
// This file owns everything the module itself does not: options, the terminal, the link,
// the clock, pacing the replies at the line's rate, faults of timing, and signals.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "FrameCodec.h"
#include "LineRate.h"
#include "Registers.h"
#include "SimModule.h"

namespace kx72::sim {
namespace {

// Serves one simulated device on a pseudo-terminal from a single thread. Arguments become a
// checked Options value; a Simulator built from it opens the log, terminal, control FIFO and link,
// then repeats step(). Each pass polls, hands received bytes to SimModule::feed and queues the
// returned replies as Transmissions, whose bytes go out as they fall due. A setting change carried
// by a reply is applied once its last byte is out. The signal handler just records the signal and
// wakes poll, so cleanup runs in normal code. The text below repeats ranges the option parsers
// enforce; change both together.
const char* const kUsage = R"(Usage: kx72sim --link PATH [options]

Plays one KX72-P two-channel RTD transmitter on a pseudo-terminal. PATH becomes a
symbolic link to the terminal's device; open it like a serial port (8 data bits, no
parity, 1 stop bit). When the link is there the program prints one line saying where
it listens. SIGTERM, SIGINT or SIGHUP remove the link and end it with exit status 0.

Options:
  --link PATH           where to put the link (required); a symbolic link already there
                        is replaced, any other file there is refused
  --baud RATE           the module's rate in bit/s (default 9600): 300 600 1200 2400 4800
                        9600 19200 38400 56000 57600 115200 (the module has no 43000)
  --address N           station address, 1 to 247 (default 1)
  --ch1 T, --ch2 T      channel temperatures in degrees (defaults 25.3 and 24.8)
  --ntc T               module temperature in degrees (default 31.5)
  --drift1 S:T:TAU:N, --drift2 S:T:TAU:N
                        the channel's reading moves from S toward T degrees with a time
                        constant of TAU seconds (from the start of the program), wobbling
                        within +-N degrees; instead of --ch1 or --ch2. For settling and trims
  --seed N              the noise of the drifts (default 1): the same run after run
  --gain1 G, --gain2 G  the channel reads the true value times G (0.5 to 2, default 1),
                        about 0 degrees: a span error that no offset corrects
  --control PATH        a FIFO the simulator reads lines from while it runs (made with
                        mode 0600 when missing, and then removed at the end; a FIFO that
                        was there stays; a path that is no FIFO is refused). Each line:
                          ch1 T [TAU]   channel 1 moves from its present value toward T
                                        degrees with a time constant of TAU seconds
                                        (default 2), as a block set to another point;
                                        a drift's noise is kept
                          ch2 T [TAU]   channel 2 likewise
                          ch1 gain G    channel 1's gain from now on, ch2 likewise
                        A bad line is told on stderr and changes nothing; a blank line
                        or one starting with # is passed over
  --offset1 T, --offset2 T
                        the offsets the module starts with, in degrees from -12.8 to
                        12.7 (default 0), taken to tenths with a half going to the even
                        tenth (0.25 is 0.2, 0.35 is 0.4); registers 500, 501
  --type1 S, --type2 S  the sensor types it starts with, PT100 or PT1000 in any case
                        (default PT100); registers 600, 601
  --reply-delay-ms MS   wait between the end of a request and its reply (default 10)
  --log FILE            frame log, one line per event, flushed per line (see below)
  --help                this text

Faults:
  --split GAP_MS        every reply goes out in two halves with GAP_MS between them
  --bad-crc-every N     every Nth reply has a wrong CRC (its last byte inverted)
  --silent-every N      every Nth request to this module gets no reply
  --noise-every N       every Nth reply is preceded, in the same block, by FF 00 FF
  --echo                every received byte is sent straight back, as an RS-485
                        adapter echoes the request, before the reply
  --exception REG:CODE  every request (03, 06 or 10) whose registers include REG (0 to
                        65535, decimal) is answered with exception CODE (1 to 255, decimal
                        or 0x hex): address, function + 80 hex, CODE, CRC; such a request
                        writes none of its registers. Checked before the module's own
                        exceptions; the other faults still apply to the reply. Give it
                        again for other registers; when a request covers several, the
                        lowest one's code is used
  --holds REG:WORD      a read of setting register REG (1, 3, 500, 501, 600 or 601) gives
                        WORD (0 to 65535, decimal or 0x hex) until the register is
                        written: a setting memory gone bad, such as --holds 600:253 or
                        --holds 3:40; the module still runs at --baud and --address.
                        Give it again for other registers
  --hangup-after N      after the Nth reply: once the reader has taken the reply (at
                        most 2 s), close the terminal as an unplugged adapter would
                        (the other side reads end of file), remove the link, exit 0
  --flood MS            the first request is answered by MS milliseconds of bytes (55 hex)
                        sent as fast as the terminal takes them, as a faulty device
                        floods a line; what comes in meanwhile is not heard. Then the
                        module answers as usual

The module:
  It answers functions 03, 06 and 10 addressed to 0 or to its station address (others:
  silence), and only while the line is set to its own rate (the terminal settings the
  other side made); a reply starts after the reply delay and is paced at that rate, 10
  bits a byte. A request is a frame of the length its function gives (03, 06: 8 bytes;
  10: 9 + byte count) with a right CRC; bytes before it are garbage, and a frame left
  incomplete by a silence of 3.5 characters (at least 20 ms) is dropped.
  Registers (decimal): 0, 2, 4 read 0; 1 station address; 3 baud-rate code, the position
  in 300 600 1200 2400 4800 9600 19200 38400 43000 56000 57600 115200; 5 module
  temperature; 40, 41 channel temperatures, round(T*10) + offset (so --ch1 -204.8 shows
  the error value -2048); 500, 501 offsets; 600, 601 sensor types (0 PT100, 1 PT1000;
  the type does not change the readings). All are tenths of a degree, signed 16 bits.
  Writable: 1, 3, 500, 501, 600, 601. A new station address or rate takes effect after
  the reply to its write has gone out (at the old address and rate). What is written
  lasts as long as the program runs; a new start is a new module with the settings its
  options give.
  Exceptions (function + 80 hex, code): 01 unknown function; 02 a register it does not
  have, or a write to a read-only one; 03 a read count of 0 or above 125, a write count
  of 0 or above 123 or a byte count that does not match it, a baud-rate code above 11 or
  8 (43000), a sensor type above 1; any code --exception asks for. The station address
  takes any 16-bit value (above 255 only 0 reaches the module). A write of several
  registers writes all or none.

Frame log (bytes as upper-case hex pairs separated by single spaces):
  RX <bytes>            a request (right CRC) received while the line ran at the rate
  TX <bytes>            a reply as it goes on the line, noise and spoiled CRC included;
                        written when the reply is decided, before its first byte goes
  ECHO <bytes>          bytes echoed back (--echo)
  IGNORED <bytes>       a request received while the line was at another rate
  DROP <bytes>          bytes that formed no request
  NOTE <text>           why there was no reply, a fault applied, a setting changed, ...
                        such as NOTE exception 04 forced (--exception 41:4)
  for example "RX 00 03 00 28 00 01 05 D3" and "TX 00 03 02 00 FD 44 05".

Exit status: 0 when stopped by a signal or after --hangup-after; 1 when the terminal,
link or log cannot be set up; 2 for a bad option.
)";

// The defaults here are what a run gets when an option is absent, and the usage text quotes them.
// ParseOptions range-checks what it stores, so Simulator uses the fields without checking them
// again. For the counts and times that start at 0, zero means the feature is off, which is why
// their parsers ask for at least 1.
struct Options {
    std::string link;
    std::string logPath;
    std::int32_t baud = 9600;
    int address = 1;
    double ch1 = 25.3, ch2 = 24.8, ntc = 31.5;
    std::optional<Drift> drift1, drift2;
    double gain1 = 1.0, gain2 = 1.0;
    std::string controlPath;
    std::uint32_t seed = 1;
    std::int16_t offset1Tenths = 0, offset2Tenths = 0;
    std::uint16_t type1 = 0, type2 = 0;  // 0 PT100, 1 PT1000
    int replyDelayMs = 10;
    int splitGapMs = 0;  // 0: replies go out whole
    Faults faults;
    int hangupAfter = 0;
    int floodMs = 0;
};

// Thrown by the option parsers and caught in main around ParseOptions, so a bad option ends the
// program before a terminal, link or FIFO is created.
struct OptionError {
    std::string message;
};

std::optional<long> ParseInteger(const std::string& text) {
    // An empty string must be refused here: strtol would return 0 with end at the terminating
    // zero, and the test below would take that for a good number.
    if (text.empty())
        return std::nullopt;
    // strtol reports overflow through errno and leaves it alone on success, so a value left by an
    // earlier call has to be cleared first. The test on *end then refuses trailing text, so "12x"
    // gives no value. A leading sign or leading spaces still pass, as strtol skips them.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return std::nullopt;
    return v;
}

// Both limits are inclusive. The cast to int loses nothing as long as callers pass limits that fit
// an int; the largest one used is 2147483647, for --seed.
int IntegerOption(const std::string& name, const std::string& text, long lo, long hi) {
    const auto v = ParseInteger(text);
    if (!v || *v < lo || *v > hi) {
        throw OptionError{name + " wants a whole number from " + std::to_string(lo) + " to " +
                          std::to_string(hi) + ", not \"" + text + "\""};
    }
    return static_cast<int>(*v);
}

// Digits only, in base 10 or (after "0x") base 16; no sign, no spaces.
std::optional<unsigned long> ParseUnsigned(const std::string& text, bool hexAllowed) {
    std::string digits = text;
    int base = 10;
    // The prefix counts only when the caller allows hex. So in --exception 41:0x04 the code is
    // read as hex 04, while 0x29:4 is refused because the register part is parsed with hexAllowed
    // false and x is no decimal digit.
    if (hexAllowed && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) {
        digits = text.substr(2);
        base = 16;
    }
    // Eight digits is at most FFFFFFFF in hex or 99999999 in decimal, and both fit an unsigned
    // long of 32 bits. With this limit and the digit check below, stoul has neither a range error
    // nor a format error to throw. A bare "0x" leaves no digits and is refused here too.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    for (const char c : digits) {
        // The cast matters: isdigit and isxdigit are undefined for negative values, which a plain
        // char holds for bytes above 7F where char is signed.
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c))
                         : std::isdigit(static_cast<unsigned char>(c))))
            return std::nullopt;
    }
    return std::stoul(digits, nullptr, base);
}

// --exception REG:CODE, added to the faults; a register may be named once.
void ExceptionOption(const std::string& text, Faults& faults) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) {
        throw OptionError{
            "--exception wants REG:CODE (a register 0 to 65535, an exception code "
            "1 to 255), not \"" +
            text + "\""};
    }
    // Splits at the first colon. A second colon stays in the code part, where the digit check
    // refuses it: "41:4:1" gives register "41" and code "4:1".
    const std::string regText = text.substr(0, colon), codeText = text.substr(colon + 1);
    const auto reg = ParseUnsigned(regText, false);
    if (!reg || *reg > 0xFFFF) {
        throw OptionError{"--exception " + text +
                          ": the register wants a whole number from 0 to 65535, not \"" + regText +
                          "\""};
    }
    const auto code = ParseUnsigned(codeText, true);
    if (!code || *code < 1 || *code > 255) {
        throw OptionError{"--exception " + text +
                          ": the code wants a number from 1 to 255 (decimal or 0x hex), not \"" +
                          codeText + "\""};
    }
    // The narrowing casts keep the value because both ranges were checked above. emplace leaves an
    // existing entry as it is and reports false, so a repeated register becomes an error instead
    // of silently keeping the first code.
    const auto added = faults.exceptions.emplace(static_cast<std::uint16_t>(*reg),
                                                 static_cast<std::uint8_t>(*code));
    if (!added.second) {
        throw OptionError{"--exception: register " + std::to_string(*reg) +
                          " is given more than once"};
    }
}

// --holds REG:WORD, added to the faults; a register may be named once.
void HoldsOption(const std::string& text, Faults& faults) {
    // Only these registers can be held. A read-only one such as 5 parses as a number but is not
    // found in the list, so "5:1" ends in the same error as a malformed value.
    static const std::uint16_t kSettings[] = {kRegStationAddress,     kRegBaudCode,
                                              kRegChannel1Offset,     kRegChannel2Offset,
                                              kRegChannel1SensorType, kRegChannel2SensorType};
    const auto colon = text.find(':');
    // Without a colon both parts stay empty and fall through to the one error below. With
    // "600:253" the register is 600 and the word 253.
    const auto reg =
        colon == std::string::npos ? std::nullopt : ParseUnsigned(text.substr(0, colon), false);
    const auto word =
        colon == std::string::npos ? std::nullopt : ParseUnsigned(text.substr(colon + 1), true);
    // reg is tested before it is dereferenced, and the condition below tests word the same way.
    // When setting is true, reg is known to hold a value, which the emplace further down relies
    // on.
    const bool setting =
        reg && std::find(std::begin(kSettings), std::end(kSettings), *reg) != std::end(kSettings);
    if (!setting || !word || *word > 0xFFFF) {
        throw OptionError{
            "--holds wants REG:WORD (a setting register 1, 3, 500, 501, 600 or 601, a word 0 "
            "to 65535), not \"" +
            text + "\""};
    }
    if (!faults.heldWords
             .emplace(static_cast<std::uint16_t>(*reg), static_cast<std::uint16_t>(*word))
             .second)
        throw OptionError{"--holds: register " + std::to_string(*reg) + " is given more than once"};
}

// START:TARGET:TAU:NOISE in degrees and seconds.
Drift DriftOption(const std::string& name, const std::string& text) {
    // Cuts the text at each colon and keeps empty pieces, so "20::5:0" gives four parts, the
    // second of them empty. The piece after the last colon is added once the loop has ended.
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    // Pieces that are not numbers are left out here, so v can be shorter than parts. That is why
    // both sizes are tested below: "1:2:x:3:4" has five parts but four numbers, and must not pass
    // as four values.
    std::vector<double> v;
    for (const std::string& p : parts)
        if (const auto d = ParseDecimal(p))
            v.push_back(*d);
    const auto bad = [&] {
        return OptionError{name +
                           " wants START:TARGET:TAU:NOISE (degrees, degrees, seconds above 0, "
                           "degrees 0 or more), not \"" +
                           text + "\""};
    };
    if (parts.size() != 4 || v.size() != 4)
        throw bad();
    Drift d{v[0], v[1], v[2], v[3]};
    // A drift's end points have to fit the register, which holds tenths in 16 signed bits: 3276.7
    // degrees is 32767.
    const auto inRegister = [](double t) { return std::fabs(t * 10) <= 32767; };
    // The comparisons are written as negations so that a NaN, for which each comparison is false,
    // would be refused as well. A time constant of 0 is refused, and the upper bounds of 1e6
    // seconds and 100 degrees also keep out infinities.
    if (!inRegister(d.start) || !inRegister(d.target) || !(d.tauS > 0) || d.tauS > 1e6 ||
        !(d.noise >= 0) || d.noise > 100)
        throw bad();
    return d;
}

double GainOption(const std::string& name, const std::string& text) {
    const auto v = ParseDecimal(text);
    // Asks whether the value lies inside the range and negates that, so a NaN would fail too. Both
    // 0.5 and 2 are accepted.
    if (!v || !(*v >= 0.5 && *v <= 2.0))
        throw OptionError{name + " wants a gain from 0.5 to 2, not \"" + text + "\""};
    return *v;
}

double TemperatureOption(const std::string& name, const std::string& text) {
    const auto v = ParseDecimal(text);
    // The register holds tenths of a degree in 16 signed bits.
    if (!v || !(std::fabs(*v * 10) <= 32767)) {
        throw OptionError{name + " wants a temperature from -3276.7 to 3276.7, not \"" + text +
                          "\""};
    }
    return *v;
}

// Degrees to tenths on the decimal digits, as the tool takes what is typed into its boxes,
// so that a start value and the same value written by the tool land on the same tenth.
std::int16_t OffsetOption(const std::string& name, const std::string& text) {
    const auto tenths = RoundDecimal(text, 1);
    // The span the tool lets a technician set an offset to; a start outside it would be a
    // module no commissioning could have left.
    if (!tenths || *tenths < kMinOffsetTenths || *tenths > kMaxOffsetTenths) {
        // Shows the rounded value because the typed one can look acceptable. 12.75 goes to the
        // even tenth, 12.8, which is 128 tenths and past the limit of 12.7. Values of 100000
        // tenths or more are reported without this note.
        std::string rounded;
        if (tenths && std::llabs(*tenths) < 100000)
            rounded = " (taken to tenths: " + ReadingText(static_cast<float>(*tenths)) + ")";
        throw OptionError{name + " wants an offset in degrees from -12.8 to 12.7, not \"" + text +
                          "\"" + rounded};
    }
    return static_cast<std::int16_t>(*tenths);
}

std::uint16_t SensorTypeOption(const std::string& name, const std::string& text) {
    std::string upper = text;
    // toupper needs a value in the range of unsigned char, hence the inner cast; a byte above 7F
    // would otherwise be negative where char is signed.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "PT100")
        return 0;
    if (upper == "PT1000")
        return 1;
    throw OptionError{name + " wants PT100 or PT1000, not \"" + text + "\""};
}

std::int32_t BaudOption(const std::string& text) {
    const auto v = ParseInteger(text);
    const auto code = v ? BaudCodeOf(static_cast<std::int32_t>(*v)) : std::nullopt;
    // Has to come before the test for a missing code: 43000 does have a place in the rate table,
    // so it yields a code, but not a usable one, and it gets its own message.
    if (code && !IsUsableBaudCode(*code))
        throw OptionError{"--baud " + text + " cannot be used: the module has no 43000 bit/s"};
    if (!code) {
        throw OptionError{
            "--baud wants one of 300 600 1200 2400 4800 9600 19200 38400 56000 57600 "
            "115200, not \"" +
            text + "\""};
    }
    return static_cast<std::int32_t>(*v);
}

// Returns no value when --help was asked for.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        // Accepts "--ch1=25" as well as "--ch1 25". Only arguments starting with two dashes are
        // split, at the first equals sign, so a value may itself contain one: "--link=/tmp/a=b"
        // gives the value "/tmp/a=b".
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Yields the inline value, or else takes the next argument and moves i past it, so a
        // branch must call this just once. The next argument is taken whatever it looks like,
        // which lets "--ch1 -5" give a negative temperature.
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw OptionError{arg + " needs a value"};
            return argv[++i];
        };
        // Returns at once, before the check that --link is present, so help can be had with no
        // other option.
        if (arg == "--help" || arg == "-h")
            return std::nullopt;
        if (arg == "--echo") {
            if (inlineValue)
                throw OptionError{"--echo takes no value"};
            o.faults.echo = true;
        } else if (arg == "--link") {
            o.link = value();
            if (o.link.empty())
                throw OptionError{"--link wants a path"};
        } else if (arg == "--log") {
            o.logPath = value();
            if (o.logPath.empty())
                throw OptionError{"--log wants a file name"};
        } else if (arg == "--baud") {
            o.baud = BaudOption(value());
        } else if (arg == "--address") {
            o.address = IntegerOption(arg, value(), 1, kMaxStationAddress);
        } else if (arg == "--ch1") {
            o.ch1 = TemperatureOption(arg, value());
        } else if (arg == "--ch2") {
            o.ch2 = TemperatureOption(arg, value());
        } else if (arg == "--drift1") {
            o.drift1 = DriftOption(arg, value());
        } else if (arg == "--drift2") {
            o.drift2 = DriftOption(arg, value());
        } else if (arg == "--gain1") {
            o.gain1 = GainOption(arg, value());
        } else if (arg == "--gain2") {
            o.gain2 = GainOption(arg, value());
        } else if (arg == "--control") {
            o.controlPath = value();
            if (o.controlPath.empty())
                throw OptionError{"--control wants a path"};
        } else if (arg == "--seed") {
            o.seed = static_cast<std::uint32_t>(IntegerOption(arg, value(), 1, 2147483647));
        } else if (arg == "--ntc") {
            o.ntc = TemperatureOption(arg, value());
        } else if (arg == "--offset1") {
            o.offset1Tenths = OffsetOption(arg, value());
        } else if (arg == "--offset2") {
            o.offset2Tenths = OffsetOption(arg, value());
        } else if (arg == "--type1") {
            o.type1 = SensorTypeOption(arg, value());
        } else if (arg == "--type2") {
            o.type2 = SensorTypeOption(arg, value());
        } else if (arg == "--reply-delay-ms") {
            o.replyDelayMs = IntegerOption(arg, value(), 0, 60000);
        } else if (arg == "--split") {
            o.splitGapMs = IntegerOption(arg, value(), 1, 60000);
        } else if (arg == "--bad-crc-every") {
            o.faults.badCrcEvery = IntegerOption(arg, value(), 1, 1000000);
        } else if (arg == "--silent-every") {
            o.faults.silentEvery = IntegerOption(arg, value(), 1, 1000000);
        } else if (arg == "--noise-every") {
            o.faults.noiseEvery = IntegerOption(arg, value(), 1, 1000000);
        } else if (arg == "--exception") {
            ExceptionOption(value(), o.faults);
        } else if (arg == "--holds") {
            HoldsOption(value(), o.faults);
        } else if (arg == "--hangup-after") {
            o.hangupAfter = IntegerOption(arg, value(), 1, 1000000);
        } else if (arg == "--flood") {
            o.floodMs = IntegerOption(arg, value(), 1, 3600000);
        } else {
            throw OptionError{"unknown option \"" + arg + "\""};
        }
    }
    if (o.link.empty())
        throw OptionError{"--link PATH is required"};
    return o;
}

// Written by the handler and read by the main loop, so it has the type C++ allows for that. It
// stays 0 until a signal comes; run() uses the number in its log line.
volatile sig_atomic_t gSignal = 0;
// A signal could arrive after run() has tested gSignal but before poll starts to wait. The byte in
// this pipe stays readable, so poll then returns at once instead of sleeping with the signal
// unseen. Nothing drains the pipe, since the first signal ends the loop.
int gWakePipe[2] = {-1, -1};

// Runs between any two instructions of the program, so it uses only write, which is
// async-signal-safe, and puts errno back for the code it interrupted. A failed write is ignored:
// the pipe is non-blocking, and if it is full poll wakes anyway.
void OnSignal(int sig) {
    gSignal = sig;
    const int saved = errno;
    const char c = 1;
    (void)!::write(gWakePipe[1], &c, 1);
    errno = saved;
}

// Steady clock, so setting the system time neither delays nor hurries pending bytes. The zero
// point is arbitrary; only differences between two readings mean something.
double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One block of bytes on its way out, each byte due when its 10 bits have gone.
struct Transmission {
    // Must hold at least one byte: endMs() takes size() - 1, which would wrap round for an empty
    // block.
    ByteArray bytes;
    // Index of the next byte to go out; the bytes before it have been handed to the terminal. It
    // never decreases.
    std::size_t sent = 0;
    double startMs = 0;
    double byteMs = 0;
    std::size_t splitAt = 0;  // bytes from here on wait gapMs longer
    double gapMs = 0;
    PendingChange change;

    // A byte is due when its last bit has passed, hence i + 1. At 9600 bit/s a byte takes about
    // 1.04 ms, so with startMs 100 byte 0 is due at 101.04. With splitAt 3 and a gap of 50 ms,
    // byte 3 is due at 100 + 4 * 1.04 + 50, about 154.2.
    double dueMs(std::size_t i) const {
        return startMs + static_cast<double>(i + 1) * byteMs + (i >= splitAt ? gapMs : 0);
    }
    double endMs() const { return dueMs(bytes.size() - 1); }
};

// Owns the log, both ends of the terminal, the control FIFO and the link. The destructor gives
// them up, also after a setUp() that stopped halfway: descriptors start at -1, and flags tell
// whether the link and the FIFO are this run's to remove.
class Simulator {
public:
    explicit Simulator(const Options& o) : options_(o), module_(InitialState(o), o.faults) {}

    ~Simulator() {
        closeLine();
        closeControl();
        if (log_)
            std::fclose(log_);
    }

    // Returns the exit status. A signal that came during setUp() is still honoured, because
    // gSignal is tested before the first step(). After a hang-up, checkHangup() has already closed
    // the line and printed its message, so nothing is left to do here.
    int run() {
        if (!setUp())
            return 1;
        std::printf("kx72sim: listening on %s (%s), %d bit/s, station address %d\n",
                    options_.link.c_str(), slaveName_.c_str(), module_.ownRate(),
                    module_.state().stationAddress);
        // Stdout is usually block-buffered when it is not a terminal, so without the flush a
        // program waiting for this line through a pipe might not see it until exit.
        std::fflush(stdout);
        while (gSignal == 0) {
            if (!step())
                return 1;
            if (hungUp_)
                return 0;
        }
        logLine("NOTE stopped by signal " + std::to_string(gSignal));
        closeLine();
        std::printf("kx72sim: stopped\n");
        std::fflush(stdout);
        return 0;
    }

private:
    // Turns degrees into the tenths the module keeps, with lround because a product such as 25.3 *
    // 10 need not be exactly 253 and a plain cast would cut it off.
    static ModuleState InitialState(const Options& o) {
        ModuleState s;
        s.stationAddress = static_cast<std::uint16_t>(o.address);
        // Dereferenced without a test because baud is either the default 9600 or a rate BaudOption
        // found a code for. A new way of setting the rate has to keep that true.
        s.baudCode = *BaudCodeOf(o.baud);
        s.channel1Tenths = static_cast<std::int32_t>(std::lround(o.ch1 * 10));
        s.channel1Drift = o.drift1;
        s.channel2Drift = o.drift2;
        s.channel1Gain = o.gain1;
        s.channel2Gain = o.gain2;
        s.noiseSeed = o.seed;
        s.channel2Tenths = static_cast<std::int32_t>(std::lround(o.ch2 * 10));
        s.moduleTenths = static_cast<std::int32_t>(std::lround(o.ntc * 10));
        s.channel1Offset = o.offset1Tenths;
        s.channel2Offset = o.offset2Tenths;
        s.channel1SensorType = o.type1;
        s.channel2SensorType = o.type2;
        return s;
    }

    static void Fail(const std::string& what) {
        std::fprintf(stderr, "kx72sim: %s: %s\n", what.c_str(), std::strerror(errno));
    }

    // Stops at the first failure and leaves the undoing to the destructor. The link comes last on
    // purpose: whoever sees it finds a terminal that is already raw, at the module's rate and held
    // open.
    bool setUp() {
        if (!options_.logPath.empty()) {
            log_ = std::fopen(options_.logPath.c_str(), "w");
            if (!log_) {
                Fail("cannot write the log " + options_.logPath);
                return false;
            }
        }
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            Fail("cannot open a pseudo-terminal");
            return false;
        }
        const char* name = ::ptsname(master_);
        if (!name) {
            Fail("cannot name the pseudo-terminal");
            return false;
        }
        slaveName_ = name;
        // Holding our own handle on the terminal side keeps the line up while the other
        // side closes and reopens it, as a plugged-in adapter stays up.
        slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0) {
            Fail("cannot open " + slaveName_);
            return false;
        }
        if (!makeRaw())
            return false;
        // The loop depends on a master that does not block. flood() writes until the terminal
        // refuses more, and writeNow() counts refused bytes as lost; a blocking write would
        // instead stall the loop, signals included, while nobody reads.
        const int flags = ::fcntl(master_, F_GETFL);
        ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        // The control is there before the line is: a test that sees the link can write to it.
        if (!options_.controlPath.empty() && !openControl())
            return false;
        return makeLink();
    }

    bool openControl() {
        const std::string& path = options_.controlPath;
        struct stat st {};
        // lstat looks at the path itself, so a symbolic link is refused even when it points to a
        // FIFO.
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISFIFO(st.st_mode)) {
                std::fprintf(stderr, "kx72sim: %s exists and is not a FIFO; not used\n",
                             path.c_str());
                return false;
            }
        } else if (errno == ENOENT) {
            if (::mkfifo(path.c_str(), 0600) != 0) {
                Fail("cannot make the control FIFO " + path);
                return false;
            }
            madeControl_ = true;
        } else {
            Fail("cannot look at " + path);
            return false;
        }
        // Read and write: the simulator is a writer itself, so that a writer that closes
        // leaves no end of file for poll to report again and again.
        control_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (control_ < 0) {
            Fail("cannot open the control FIFO " + path);
            return false;
        }
        // The path could have been replaced between the lstat and the open, so the type is checked
        // again on the descriptor itself, which can no longer change.
        if (::fstat(control_, &st) != 0 || !S_ISFIFO(st.st_mode)) {
            std::fprintf(stderr, "kx72sim: %s is not a FIFO; not used\n", path.c_str());
            return false;
        }
        return true;
    }

    void closeControl() {
        if (control_ >= 0)
            ::close(control_);
        control_ = -1;
        // Only what this run made: a FIFO another program made stays.
        if (madeControl_)
            ::unlink(options_.controlPath.c_str());
        madeControl_ = false;
    }

    // Takes the control lines that have come; a partial line waits for the rest.
    void readControl() {
        char buf[512];
        for (;;) {
            // The FIFO is non-blocking, so this loop ends with an error return once the FIFO is
            // empty. Lines longer than the buffer are put together in controlPending_.
            const ssize_t n = ::read(control_, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            controlPending_.append(buf, static_cast<std::size_t>(n));
        }
        // Takes out one complete line per turn. If "ch1 30\nch2 4" has come, "ch1 30" is carried
        // out and "ch2 4" stays for a later read.
        for (std::size_t end; (end = controlPending_.find('\n')) != std::string::npos;) {
            std::string line = controlPending_.substr(0, end);
            controlPending_.erase(0, end + 1);
            // Lets lines with CR LF endings through; otherwise the CR would reach the module as
            // part of the last word.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // An empty answer means the line was accepted, and that includes blank lines and
            // comments. The next branch therefore looks at the line again, so that only real
            // commands are noted in the log.
            const std::string bad = module_.control(line, moduleTime(NowMs()));
            if (!bad.empty()) {
                std::fprintf(stderr, "kx72sim: control line \"%s\" not taken: %s\n", line.c_str(),
                             bad.c_str());
                std::fflush(stderr);
                logLine("NOTE control line not taken: " + line);
            } else if (line.find_first_not_of(" \t") != std::string::npos && line[0] != '#') {
                logLine("NOTE control: " + line);
            }
        }
        // A line that never ends is no line: what came is dropped.
        constexpr std::size_t kMaxControlLine = 1024;
        // Tested after the complete lines are gone, so the limit applies to the unfinished rest
        // alone. It keeps a writer that sends no newline from growing the buffer without end.
        if (controlPending_.size() > kMaxControlLine) {
            std::fprintf(stderr, "kx72sim: control line longer than %zu bytes dropped\n",
                         kMaxControlLine);
            controlPending_.clear();
        }
    }

    // Binary frames need a terminal that changes nothing. With the usual settings ISIG could take
    // byte 03, the read function, for the interrupt character, ICRNL would turn 0D into 0A, and
    // IXON would swallow 11 and 13. ECHO would send the module's own replies back to it as if they
    // were requests.
    bool makeRaw() {
        termios t{};
        if (::tcgetattr(slave_, &t) != 0) {
            Fail("cannot read the terminal settings");
            return false;
        }
        t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
        t.c_cflag |= CS8 | CREAD | CLOCAL;
        // A blocking reader on the device gets its data as soon as one byte is there, with no
        // timer, so the pacing of the replies stays visible to it.
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        // Goes before the rate is set, because t still holds the speed read at the top and would
        // put it back if written afterwards.
        if (::tcsetattr(slave_, TCSANOW, &t) != 0) {
            Fail("cannot set the terminal raw");
            return false;
        }
        // Start the line at the module's rate, so a client that sets none is heard.
        if (!SetLineRate(slave_, module_.ownRate())) {
            Fail("cannot set the terminal to " + std::to_string(module_.ownRate()) + " bit/s");
            return false;
        }
        return true;
    }

    bool makeLink() {
        struct stat st {};
        // Uses lstat so that a link whose terminal is gone still counts as a link and can be
        // replaced; stat would follow it and fail.
        if (::lstat(options_.link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "kx72sim: %s exists and is not a symbolic link; not replaced\n",
                         options_.link.c_str());
            return false;
        }
        // Link under a temporary name, then rename over the place: a stale link is
        // replaced in one step and the path never points nowhere.
        const std::string temp = options_.link + ".kx72sim-" + std::to_string(::getpid());
        ::unlink(temp.c_str());
        if (::symlink(slaveName_.c_str(), temp.c_str()) != 0) {
            Fail("cannot create the link " + temp);
            return false;
        }
        if (::rename(temp.c_str(), options_.link.c_str()) != 0) {
            Fail("cannot put the link at " + options_.link);
            ::unlink(temp.c_str());
            return false;
        }
        linked_ = true;
        return true;
    }

    void removeLink() {
        // Makes a second call harmless: closeLine() runs on a signal or a hang-up and again from
        // the destructor.
        if (!linked_)
            return;
        linked_ = false;
        // Only our own link: another instance may have taken the place since.
        char target[4096];
        // readlink adds no terminating zero, so the string is built from the returned length.
        const ssize_t n = ::readlink(options_.link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slaveName_) {
            ::unlink(options_.link.c_str());
        }
    }

    void closeLine() {
        // The link goes before the terminal is closed, so that nobody can follow it to a device
        // that has just gone away.
        removeLink();
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
        master_ = slave_ = -1;
    }

    void logLine(const std::string& line) {
        if (!log_)
            return;
        std::fputs(line.c_str(), log_);
        std::fputc('\n', log_);
        // Flushing each line lets another process follow the log while the simulator runs, and
        // keeps the last events if it is killed.
        std::fflush(log_);
    }

    void logLines(const std::vector<std::string>& lines) {
        for (const auto& l : lines) logLine(l);
    }

    // The rate the other side set the line to; 0 when input and output differ.
    std::int32_t lineRate() const { return ReadLineRate(slave_); }

    // The module counts whole milliseconds from the start of the program, while the loop uses the
    // steady clock. timeoutMs() adds originMs_ again to turn a module deadline back into loop
    // time.
    std::int64_t moduleTime(double ms) const { return static_cast<std::int64_t>(ms - originMs_); }

    // One pass of the loop: wait for bytes, a due byte, a silence or a signal, then act.
    bool step() {
        const double now = NowMs();
        const bool flooding = floodUntilMs_ > now;
        // POLLOUT is asked for only during a flood. The terminal is writable nearly all the time,
        // so asking for it always would make poll return at once and keep the loop spinning.
        // Without a control FIFO the count passed to poll leaves out the third entry.
        pollfd fds[3] = {{master_, static_cast<short>(POLLIN | (flooding ? POLLOUT : 0)), 0},
                         {gWakePipe[0], POLLIN, 0},
                         {control_, POLLIN, 0}};
        const int n = ::poll(fds, control_ >= 0 ? 3 : 2, timeoutMs(now));
        // An interrupted poll is no error. The pass goes on without events, and run() then sees
        // gSignal.
        if (n < 0 && errno != EINTR) {
            Fail("poll");
            return false;
        }
        if (n > 0 && (fds[1].revents & POLLIN))
            return true;  // a signal: run() stops
        // Control lines are handled before the bytes from the line, so when a command and a
        // request are both waiting, the reply already reflects the command.
        if (n > 0 && control_ >= 0 && (fds[2].revents & POLLIN))
            readControl();
        if (flooding && n > 0 && (fds[0].revents & POLLOUT))
            flood();
        if (n > 0 && (fds[0].revents & POLLIN)) {
            if (!receive())
                return false;
        } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            std::fprintf(stderr, "kx72sim: the pseudo-terminal was hung up\n");
            return false;
        }
        // The end is noticed by time rather than by an event, which is why timeoutMs() also takes
        // floodUntilMs_ into account. The flag keeps the line from being logged more than once.
        if (flooded_ && !floodOverLogged_ && NowMs() >= floodUntilMs_) {
            floodOverLogged_ = true;
            logLine("NOTE flood over: " + std::to_string(floodedBytes_) + " bytes");
        }
        // Runs on each pass, whether bytes came or not, so the module can act on a silence that
        // has lasted long enough. timeoutMs() wakes the loop for that deadline.
        logLines(module_.idle(moduleTime(NowMs())).log);
        transmitDue();
        checkHangup();
        return true;
    }

    // Finds the earliest thing to wait for: the next byte of the front reply, the module's silence
    // deadline, a pending hang-up or the end of a flood. Only the front of the queue matters,
    // since later replies cannot start before it ends.
    int timeoutMs(double now) const {
        std::optional<double> next;
        auto consider = [&](double t) { next = next ? std::min(*next, t) : t; };
        if (!queue_.empty())
            consider(queue_.front().dueMs(queue_.front().sent));
        if (const auto d = module_.silenceDeadline())
            consider(static_cast<double>(*d) + originMs_);
        // No descriptor tells when the reader has emptied the terminal, so a pending hang-up is
        // checked again every 5 ms.
        if (hangupPending_)
            consider(now + 5);
        if (floodUntilMs_ > now)
            consider(floodUntilMs_);
        // With nothing pending poll waits without limit; bytes, a control line or the signal pipe
        // end the wait.
        if (!next)
            return -1;
        // Rounds up because poll counts whole milliseconds: with 0.3 ms left, rounding down would
        // give 0 and the loop would spin until the byte is due. A time already past gives 0, as a
        // negative value would mean waiting for ever.
        return static_cast<int>(std::max(0.0, std::ceil(*next - now)));
    }

    bool receive() {
        std::uint8_t buf[512];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        if (n <= 0) {
            Fail("reading the pseudo-terminal");
            return false;
        }
        const double now = NowMs();
        // The bytes have been read by now and are thrown away on purpose. Left in the terminal,
        // they would keep poll returning and be answered once the flood is over.
        if (floodUntilMs_ > now)
            return true;  // a flooding device hears nothing
        // The line rate is read afresh for each block, because the other side can change it at any
        // time and the module takes requests only at its own rate.
        FeedResult r = module_.feed(ByteArray(buf, buf + n), lineRate(), moduleTime(now));
        // The flood starts with the first request that would have had a reply, so an ignored or
        // silenced one does not set it off. flooded_ stays true afterwards, which makes it happen
        // once per run.
        if (options_.floodMs > 0 && !flooded_ && !r.replies.empty()) {
            flooded_ = true;
            floodUntilMs_ = now + options_.floodMs;
            for (const std::string& line : r.log)
                if (line.rfind("TX ", 0) != 0)  // its reply never goes out
                    logLine(line);
            logLine("NOTE flood for " + std::to_string(options_.floodMs) + " ms");
            return true;
        }
        if (!r.echo.empty())
            writeNow(r.echo);
        // The log goes out before the bytes it describes, so a reader of the line finds
        // the lines there once the bytes have come.
        logLines(r.log);
        for (auto& reply : r.replies) schedule(std::move(reply), now);
        return true;
    }

    void schedule(Reply&& reply, double now) {
        if (hangupPending_ || hungUp_) {
            logLine("NOTE reply not sent: hanging up");  // the adapter is being pulled
            return;
        }
        Transmission t;
        t.bytes = std::move(reply.bytes);
        t.change = reply.change;
        // The delay counts from the moment the request was read. If the reply before it ends at
        // 117 and this request was read at 105 with a delay of 10, the start moves from 115 to
        // 117.
        t.startMs = now + options_.replyDelayMs;
        // One talker at a time: a reply waits for the one before it.
        if (!queue_.empty())
            t.startMs = std::max(t.startMs, queue_.back().endMs());
        // Ten bits a byte: the start bit, eight data bits and the stop bit. In milliseconds that
        // is 10 * 1000 / rate. The module's own rate is still the old one when the reply to a rate
        // change is queued, since apply() comes after it has gone out.
        t.byteMs = 10000.0 / module_.ownRate();
        // Equal to the size means no split, as no index reaches it. With --split a reply of 7
        // bytes has splitAt 3, so 3 bytes go first and 4 follow after the gap. A single byte
        // cannot be halved and goes out whole.
        t.splitAt = t.bytes.size();
        if (options_.splitGapMs > 0 && t.bytes.size() >= 2) {
            t.splitAt = t.bytes.size() / 2;
            t.gapMs = options_.splitGapMs;
        }
        queue_.push_back(std::move(t));
    }

    void writeNow(const ByteArray& bytes) {
        std::size_t done = 0;
        // A write may take only part of the block, so this goes on from where it stopped until all
        // is taken or the terminal refuses.
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Nobody reads the line and its buffer is full: the bytes are lost, as on
                // a wire with no listener.
                logLine("NOTE line full: " + std::to_string(bytes.size() - done) + " bytes lost");
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    // Sends what has fallen due since the last pass. If the loop woke late, several bytes go out
    // in one write, and the loop may move on to the next reply in the same pass.
    void transmitDue() {
        const double now = NowMs();
        while (!queue_.empty()) {
            Transmission& t = queue_.front();
            std::size_t upTo = t.sent;
            while (upTo < t.bytes.size() && t.dueMs(upTo) <= now) ++upTo;
            if (upTo > t.sent) {
                writeNow(ByteArray(t.bytes.begin() + static_cast<std::ptrdiff_t>(t.sent),
                                   t.bytes.begin() + static_cast<std::ptrdiff_t>(upTo)));
                // Advances even if writeNow() lost bytes because the terminal was full. Time goes
                // on as on a real wire, and lost bytes are not sent again.
                t.sent = upTo;
            }
            if (t.sent < t.bytes.size())
                return;
            // The reply is out: now a new address or rate may take effect.
            logLines(module_.apply(t.change));
            queue_.pop_front();
            ++repliesSent_;
            // Counts replies that have gone out in full, not requests received, so requests left
            // unanswered do not bring the hang-up closer.
            if (options_.hangupAfter > 0 && repliesSent_ >= options_.hangupAfter) {
                hangupPending_ = true;
                hangupAtMs_ = now;
                // Drops the replies still waiting, which also destroys the one t refers to. The
                // return must follow directly, with no further use of t.
                queue_.clear();
                return;
            }
        }
    }

    // As much as the terminal takes now, without waiting.
    void flood() {
        static const std::vector<std::uint8_t> bytes(4096, 0x55);
        // At most 64 blocks of 4096 bytes, 262144 in all, go out in one pass. With a reader that
        // keeps up, the terminal might never refuse, and the limit brings the loop back to see
        // signals and the end of the flood.
        for (int i = 0; i < 64; ++i) {
            const ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n <= 0)
                return;
            floodedBytes_ += static_cast<std::uint64_t>(n);
        }
    }

    // Pulls the adapter once the reader has taken the last reply: closing the master drops
    // whatever is still queued on the terminal side.
    void checkHangup() {
        if (!hangupPending_)
            return;
        // The wait is at least 50 ms, then until the reader's queue is empty, but 2 s at most.
        // With bytes still unread at 300 ms nothing happens yet; at 2000 ms the line is closed
        // even so.
        const double waited = NowMs() - hangupAtMs_;
        int queued = 0;
        // If the count cannot be had, the queue is taken as empty, so the hang-up comes after 50
        // ms.
        if (::ioctl(slave_, FIONREAD, &queued) != 0)
            queued = 0;
        // The first few milliseconds the bytes may still be on their way to the queue.
        if (waited < 50 || (queued > 0 && waited < 2000))
            return;
        logLine("NOTE hung up after " + std::to_string(repliesSent_) + " replies");
        closeLine();
        std::printf("kx72sim: hung up after %d replies\n", repliesSent_);
        std::fflush(stdout);
        hangupPending_ = false;
        hungUp_ = true;
    }

    Options options_;
    SimModule module_;
    // Null when no --log was given; logLine() then does nothing, so callers need not test it.
    std::FILE* log_ = nullptr;
    int master_ = -1;
    int slave_ = -1;
    int control_ = -1;
    bool madeControl_ = false;
    // Holds the part of a control line that has come without its newline, between one
    // readControl() and the next.
    std::string controlPending_;
    std::string slaveName_;
    bool linked_ = false;
    double originMs_ = NowMs();
    // Replies in the order they were decided. Only the front one is being sent, and schedule()
    // starts each no earlier than the end of the one before.
    std::deque<Transmission> queue_;
    int repliesSent_ = 0;
    bool hangupPending_ = false;
    double hangupAtMs_ = 0;
    bool hungUp_ = false;
    bool flooded_ = false;
    // End of the flood on the NowMs() clock. A value not above the present time means no flood is
    // running, which covers the initial 0 as well.
    double floodUntilMs_ = 0;
    std::uint64_t floodedBytes_ = 0;
    bool floodOverLogged_ = false;
};

// Both pipe ends are non-blocking, so the handler cannot hang on a full pipe. No SA_RESTART is
// set, so an interrupted call may return EINTR, which the loops here handle. SIGPIPE is ignored so
// that a closed stdout or stderr gives a write error rather than ending the program with the link
// still in place.
bool InstallSignals() {
    if (::pipe(gWakePipe) != 0)
        return false;
    for (int fd : gWakePipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(sig, &sa, nullptr) != 0)
            return false;
    }
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

}  // namespace
}  // namespace kx72::sim

int main(int argc, char** argv) {
    using namespace kx72::sim;
    std::optional<Options> options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const OptionError& e) {
        std::fprintf(stderr, "kx72sim: %s (see kx72sim --help)\n", e.message.c_str());
        return 2;
    }
    // No value and no exception means that help was asked for; it goes to stdout with status 0,
    // unlike an option error, which goes to stderr with status 2.
    if (!options) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Comes before the Simulator exists, so there is no moment at which the link is in place and
    // SIGTERM, SIGINT or SIGHUP would still kill the process without cleanup.
    if (!InstallSignals()) {
        std::perror("kx72sim: cannot install the signal handlers");
        return 1;
    }
    Simulator sim(*options);
    return sim.run();
}
