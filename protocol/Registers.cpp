#include "Registers.h"

namespace kx72 {
namespace {

void PutWord(ByteArray& frame, std::uint16_t word) {
    frame.push_back(static_cast<std::uint8_t>(word >> 8));
    frame.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

}  // namespace

const std::vector<std::int32_t>& ModuleBaudRates() {
    static const std::vector<std::int32_t> rates = {300,   600,   1200,  2400,  4800,  9600,
                                                    19200, 38400, 43000, 56000, 57600, 115200};
    return rates;
}

std::optional<std::uint16_t> ModuleBaudCode(std::int32_t rate) {
    const auto& rates = ModuleBaudRates();
    for (std::size_t i = 0; i < rates.size(); ++i)
        if (rates[i] == rate)
            return static_cast<std::uint16_t>(i);
    return std::nullopt;
}

std::int32_t ModuleBaudRate(std::uint16_t code) {
    const auto& rates = ModuleBaudRates();
    return code < rates.size() ? rates[code] : 0;
}

ByteArray ReadRegistersFrame(std::uint16_t first, std::uint16_t count) {
    ByteArray frame = {0x00, 0x03};
    PutWord(frame, first);
    PutWord(frame, count);
    AppendCRC(frame);
    return frame;
}

ByteArray WriteRegisterFrame(std::uint16_t reg, std::uint16_t value) {
    ByteArray frame = {0x00, 0x06};
    PutWord(frame, reg);
    PutWord(frame, value);
    AppendCRC(frame);
    return frame;
}

ByteArray WriteRegistersFrame(std::uint16_t first, const std::vector<std::uint16_t>& values) {
    ByteArray frame = {0x00, 0x10};
    PutWord(frame, first);
    PutWord(frame, static_cast<std::uint16_t>(values.size()));
    frame.push_back(static_cast<std::uint8_t>(2 * values.size()));
    for (std::uint16_t v : values) PutWord(frame, v);
    AppendCRC(frame);
    return frame;
}

std::vector<std::uint16_t> RegisterValues(const ByteArray& readAnswer) {
    std::vector<std::uint16_t> values;
    if (readAnswer.size() < 5)
        return values;
    const std::size_t count = readAnswer[2] / 2;
    for (std::size_t i = 0; i < count && 4 + 2 * i < readAnswer.size() - 2; ++i)
        values.push_back(
            static_cast<std::uint16_t>(readAnswer[3 + 2 * i] << 8 | readAnswer[4 + 2 * i]));
    return values;
}

}  // namespace kx72
