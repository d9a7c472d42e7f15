/*
 * Turns a traffic log's text into events, and the events into exchanges by pairing each TX with
 * what ended it. ReadTrafficLog feeds ExchangesOf, whose replies SingleRegister can decode;
 * CountMisses scans the raw text on its own. A log that cannot be opened yields no events and no
 * misses.
 */
#include "TrafficLog.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kx72::bench {

std::vector<LoggedEvent> ReadTrafficLog(const std::string& path) {
    std::vector<LoggedEvent> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const std::size_t sp1 = line.find(' ');
        if (sp1 == std::string::npos || sp1 == 0)
            continue;  // a line cut short while it was being written
        LoggedEvent e;
        e.ms = std::strtoll(line.substr(0, sp1).c_str(), nullptr, 10);
        std::string rest = line.substr(sp1 + 1);
        // The note is cut off before the bytes are split out, so they never contain it. "1200 RX
        // 00 03 (answer)" gives ms 1200, kind RX, bytes "00 03" and note "answer".
        const std::size_t paren = rest.find(" (");
        if (paren != std::string::npos) {
            // Without a closing parenthesis after the opening one, the note runs to the end of the
            // line.
            const std::size_t close = rest.rfind(')');
            e.note = rest.substr(paren + 2, close == std::string::npos || close < paren + 2
                                                ? std::string::npos
                                                : close - paren - 2);
            rest.erase(paren);
        }
        const std::size_t sp2 = rest.find(' ');
        e.kind = rest.substr(0, sp2);
        if (sp2 != std::string::npos)
            e.bytes = rest.substr(sp2 + 1);
        events.push_back(e);
    }
    return events;
}

int CountMisses(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    int n = 0;
    // The spaces on both sides keep a longer word that merely contains one of these from counting.
    for (const char* word : {" NOANSWER ", " OPENFAIL "})
        for (std::size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1))
            ++n;
    return n;
}

std::vector<Exchange> ExchangesOf(const std::vector<LoggedEvent>& events) {
    std::vector<Exchange> out;
    std::optional<Exchange> pending;
    for (const LoggedEvent& e : events) {
        if (e.kind == "TX") {
            if (pending)  // ended by nothing the log tells: kept as missed
                out.push_back(*pending);
            pending = Exchange{};
            pending->sentMs = e.ms;
            // Stands as the end time if no later event ends this request.
            pending->endMs = e.ms;
            pending->request = e.bytes;
        } else if (e.kind == "RX" && pending && e.note != "answer" && e.note != "exception") {
            // A block refused (a bad CRC, an echo, a reply cut short): the request still waits.
            ++pending->refused;
        } else if ((e.kind == "RX" || e.kind == "NOANSWER") && pending) {
            // An exception ends the request too and leaves its frame in reply, but answered stays
            // false.
            pending->endMs = e.ms;
            pending->answered = e.kind == "RX" && e.note == "answer";
            if (e.kind == "RX")
                pending->reply = e.bytes;
            out.push_back(*pending);
            // With nothing pending, a further RX or NOANSWER is ignored until the next TX.
            pending.reset();
        } else if (e.kind == "OPENFAIL") {
            Exchange x;
            x.endMs = e.ms;
            x.openFailed = true;
            out.push_back(x);
        }
    }
    // The log may stop while a request still waits; it is kept as missed.
    if (pending)
        out.push_back(*pending);
    return out;
}

std::optional<int> SingleRegister(const std::string& reply) {
    // "aa 03 02 HH LL c1 c2": the value's bytes start at the ninth character.
    if (reply.size() < 14 || reply.compare(2, 6, " 03 02") != 0)
        return std::nullopt;
    const long hi = std::strtol(reply.substr(9, 2).c_str(), nullptr, 16);
    const long lo = std::strtol(reply.substr(12, 2).c_str(), nullptr, 16);
    // The cast through 16 bits restores the sign: FF 9C is 65436 unsigned and comes out as -100.
    return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(hi << 8 | lo)));
}

}  // namespace kx72::bench
