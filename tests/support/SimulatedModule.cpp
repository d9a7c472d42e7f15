/*
 * Turns each frame written to the port into a list of arrivals, each with its bytes and a time in
 * ms counted from the start of the request. The test's hooks come first, in the order refuse,
 * refuseWrites, measured; the first that applies answers alone, and module_ is not fed the frame.
 * Otherwise module_ produces the replies, which are cut into bursts here. Changes a request makes
 * to address or rate are applied after its reply has been laid out.
 */
#include "SimulatedModule.h"

#include <algorithm>

#include "VirtualTime.h"

namespace kx72::test {
namespace {

constexpr std::size_t kBurstBytes = 16;

// Counts ten bit times a byte and rounds up to whole ms: 8 bytes at 9600 take 8.33 ms, so 9. A
// rate of 0 or below takes no time.
std::uint64_t LineMs(std::size_t bytes, int rate) {
    return rate > 0 ? (bytes * 10 * 1000 + static_cast<std::size_t>(rate) - 1) /
                          static_cast<std::size_t>(rate)
                    : 0;
}

}  // namespace

SimulatedModule::SimulatedModule(FakeSerialLibrary& library, VirtualTime& time, int port,
                                 sim::ModuleState initial, sim::Faults faults)
    : time_(time), module_(initial, faults) {
    // The callback holds this, so the object must outlive the library's use of it.
    library.setModule(port,
                      [this](const ByteArray& frame, int rate) { return answer(frame, rate); });
}

std::vector<FakeSerialLibrary::Arrival> SimulatedModule::answer(const ByteArray& frame, int rate) {
    std::vector<FakeSerialLibrary::Arrival> out;
    if (!present)
        return out;
    const std::uint64_t requestMs = LineMs(frame.size(), rate);
    // The whole request is in at the module after its line time; a module at another rate
    // hears nothing it can use.
    const auto refuseWith = [&](std::uint8_t code) {
        heard.push_back(frame);
        ByteArray exception = {frame[0], static_cast<std::uint8_t>(frame[1] | 0x80), code};
        AppendCRC(exception);
        // At 9600 and the default delay, an 8-byte request is refused at 9 + 10 + 6 = 25 ms.
        out.push_back({requestMs + replyDelayMs + LineMs(exception.size(), rate), exception});
    };
    if (refuse && frame.size() >= 8 && rate == module_.ownRate()) {
        if (const std::uint8_t code = refuse(frame)) {
            refuseWith(code);
            return out;
        }
    }
    if (frame.size() == 8 && frame[1] == 0x06 && rate == module_.ownRate()) {
        const auto refused =
            refuseWrites.find(static_cast<std::uint16_t>(frame[2] << 8 | frame[3]));
        if (refused != refuseWrites.end()) {
            refuseWith(refused->second);
            return out;
        }
    }
    if (measured && frame.size() == 8 && frame[1] == 0x03 && rate == module_.ownRate()) {
        const int first = frame[2] << 8 | frame[3];
        const int count = frame[4] << 8 | frame[5];
        // Only a read lying wholly within registers 40 and 41 is answered here; 39 with a count of
        // 2 goes on to module_.
        if (first >= 40 && first + count <= 42 && count > 0) {
            // The channels read from the test's own course of the readings.
            heard.push_back(frame);
            ByteArray reply = {frame[0], 0x03, static_cast<std::uint8_t>(2 * count)};
            for (int reg = first; reg < first + count; ++reg) {
                const int channel = reg - 39;
                // The reading is taken at the moment the request is fully in, not when the reply
                // leaves.
                const int raw = measured(channel, time_.now() + requestMs);
                const int offset =
                    channel == 1 ? module_.state().channel1Offset : module_.state().channel2Offset;
                const int value = raw == -2048 ? raw : raw + offset;
                // High byte first, in two's complement: a raw 5 with offset -15 gives -10, sent as
                // FF F6.
                reply.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
                reply.push_back(static_cast<std::uint8_t>(value & 0xFF));
            }
            AppendCRC(reply);
            out.push_back({requestMs + replyDelayMs + LineMs(reply.size(), rate), reply});
            return out;
        }
    }
    const auto heardAt = static_cast<std::int64_t>(time_.now() + requestMs);
    sim::FeedResult fed = module_.feed(frame, rate, heardAt);
    if (!fed.echo.empty())
        out.push_back({requestMs, fed.echo});
    std::uint64_t start = requestMs + replyDelayMs;
    for (sim::Reply& reply : fed.replies) {
        heard.push_back(reply.request);
        // The hook gets the change by reference, so what it alters is what apply() receives,
        // whether or not the reply is lost. A lost reply leaves start where it was.
        if (loseReply && loseReply(reply.request, reply.change)) {
            module_.apply(reply.change);
            continue;
        }
        for (std::size_t at = 0; at < reply.bytes.size(); at += kBurstBytes) {
            const std::size_t end = std::min(reply.bytes.size(), at + kBurstBytes);
            // Each burst is timed from the reply's start, so rounding does not add up: 37 bytes at
            // 9600 arrive 17, 34 and 39 ms after it.
            out.push_back({start + LineMs(end, rate),
                           ByteArray(reply.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     reply.bytes.begin() + static_cast<std::ptrdiff_t>(end))});
        }
        start += LineMs(reply.bytes.size(), rate);
        // A new address or rate takes effect once the reply has gone out.
        module_.apply(reply.change);
    }
    return out;
}

}  // namespace kx72::test
