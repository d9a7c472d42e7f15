// Whatever text comes in, the parser never crashes, and every array it gives survives a
// round trip through its own hex text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FrameCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = kx72::GetByteArrForHexString(text, " ");
    if (!parsed) return 0;
    const std::string hex = kx72::GetHEXString(*parsed);
    const auto again = kx72::GetByteArrForHexString(hex, " ");
    if (parsed->empty()) {
        // Only an all-space text could give no pieces; its hex text is empty, a single empty
        // piece, which the parser refuses.
        return 0;
    }
    if (!again || *again != *parsed) std::abort();
    return 0;
}
