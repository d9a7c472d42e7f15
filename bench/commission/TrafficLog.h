#pragma once
// kx72ctl's traffic log (--log FILE) read back: one line per event, "MS KIND [BYTES] [(NOTE)]",
// MS on the wall clock. The exchanges in it are what the timings of a trim or a series are
// taken from.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx72::bench {

struct LoggedEvent {
    std::int64_t ms = 0;
    std::string kind;   // TX, RX, NOANSWER, OPEN, OPENFAIL
    std::string bytes;  // upper-case hex pairs, space separated; empty for OPEN and OPENFAIL
    std::string note;   // what stood in parentheses
};

std::vector<LoggedEvent> ReadTrafficLog(const std::string& path);

// Lines of the log that tell a probe missed (no answer, or the device could not be opened).
int CountMisses(const std::string& path);

// One request and what ended it (an answer, an exception or no answer), in the order of the
// log. An OPENFAIL is an exchange of its own that sent nothing (the link tried the device and
// found none).
struct Exchange {
    std::int64_t sentMs = -1;  // its TX; -1 for an OPENFAIL
    std::int64_t endMs = 0;    // its RX, NOANSWER or OPENFAIL
    std::string request;       // the frame sent
    std::string reply;         // the frame that ended it (an answer or an exception)
    int refused = 0;           // blocks before its end that were no reply to it
    bool answered = false;     // by an answer, not an exception
    bool openFailed = false;
    bool missed() const { return !answered; }
    bool asks(const std::string& head) const { return request.rfind(head, 0) == 0; }
};

std::vector<Exchange> ExchangesOf(const std::vector<LoggedEvent>& events);

// The one register of a read's reply ("00 03 02 HH LL ..."), signed.
std::optional<int> SingleRegister(const std::string& reply);

}  // namespace kx72::bench
