// Typed numbers: the exact decimal rounding never crashes, accepts exactly the texts the
// number reader accepts, agrees with plain double arithmetic wherever a double is exact
// enough to tell (away from halves, below 10^15), and the encoders built on it either give a
// frame piece or a reason.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DeviceCommands.h"
#include "FrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = kx72::ParseDecimal(text);
    for (int scale : {0, 1}) {
        const auto rounded = kx72::RoundDecimal(text, scale);
        if (parsed.has_value() != rounded.has_value())
            std::abort();
        if (!parsed || !std::isfinite(*parsed))
            continue;
        const double x = *parsed * (scale ? 10.0 : 1.0);
        const double frac = x - std::floor(x);
        if (std::fabs(x) < 1e15 && std::fabs(frac - 0.5) > 1e-6 && *rounded != std::llround(x))
            std::abort();
    }
    std::string reason;
    const auto address = kx72::EncodeStationAddress(text, &reason);
    if (!address && reason.empty())
        std::abort();
    if (address && address->size() != 5)  // "HH LL"
        std::abort();
    reason.clear();
    const auto offset = kx72::EncodeOffset(text, &reason);
    if (!offset && reason.empty())
        std::abort();
    if (offset && offset->size() != 5)
        std::abort();
    kx72::initArr_Long(text);
    return 0;
}
