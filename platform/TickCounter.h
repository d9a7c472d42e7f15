#pragma once
#include <cstdint>

namespace kx72 {

// The 32-bit millisecond tick count. It wraps; compare two counts by unsigned subtraction.
class TickCounter {
public:
    virtual ~TickCounter() = default;
    virtual std::uint32_t GetTickCount() const = 0;
};

}  // namespace kx72
