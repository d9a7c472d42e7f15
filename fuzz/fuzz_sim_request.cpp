// The simulated module's request handling fed arbitrary bytes in pieces, at arbitrary times
// and line rates: it never crashes, and it answers only with well-formed replies (a good CRC,
// a known function or an exception) or stays silent.
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "FrameCodec.h"
#include "SimModule.h"

namespace {

using kx72::ByteArray;

void CheckReply(const kx72::sim::Reply& reply) {
    const ByteArray& b = reply.bytes;
    if (b.size() < 5 || !kx72::CheckCRC(b, static_cast<int>(b.size()))) std::abort();
    const std::uint8_t fn = b[1];
    if (fn & 0x80) {
        const std::uint8_t code = b[2];
        if (b.size() != 5 || code < 1 || code > 3) std::abort();
        if ((fn & 0x7F) != reply.request.at(1)) std::abort();
        return;
    }
    if (fn != reply.request.at(1)) std::abort();
    switch (fn) {
        case 0x03:
            if (b.size() != 5u + b[2] || b[2] == 0 || b[2] % 2) std::abort();
            break;
        case 0x06:
        case 0x10:
            if (b.size() != 8) std::abort();
            break;
        default:
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::int32_t kRates[] = {0, 300, 1200, 9600, 19200, 115200};
    kx72::sim::SimModule module;
    std::int64_t now = 0;
    std::size_t i = 0;
    while (i + 2 <= size) {
        // Each piece: a header byte (time step and rate), a length byte, then the bytes.
        const std::uint8_t head = data[i];
        std::size_t len = data[i + 1] % 32;
        i += 2;
        len = std::min(len, size - i);
        now += head & 0x1F;
        const std::int32_t rate = (head & 0x80) ? kRates[(head >> 5) % 6] : module.ownRate();
        const ByteArray piece(data + i, data + i + len);
        i += len;
        auto result = module.feed(piece, rate, now);
        for (const auto& reply : result.replies) {
            CheckReply(reply);
            module.apply(reply.change);
        }
        if (head & 0x40) {
            now += 50;
            for (const auto& reply : module.idle(now).replies) CheckReply(reply);
        }
    }
    return 0;
}
