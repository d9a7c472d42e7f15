#include "FrameCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace kx72 {

namespace {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Only the space character is trimmed: a tab or line break at the ends is a fault of the text.
std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::optional<std::uint8_t> ParseHexByte(std::string_view piece) {
    if (piece.empty())
        return std::nullopt;
    unsigned value = 0;
    for (char c : piece) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
        // Stop early so a long piece cannot overflow; leading zeros keep it small.
        if (value > 0xFF)
            return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// Covers positions 0..count-1; the caller has already cut count to the array.
std::uint16_t Crc16Modbus(const ByteArray& data, std::size_t count) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

std::size_t ClampCount(const ByteArray& data, int nums) {
    if (nums <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(nums), data.size());
}

// The typographic minus sign (U+2212), as numbers are often written in documents and pasted.
constexpr std::string_view kMinusSign = "\xE2\x88\x92";

// A decimal number taken apart: sign, digits with at most one point, and exponent.
struct DecimalParts {
    bool negative = false;
    std::string_view mantissa;      // at least one digit, at most one '.'
    std::string_view unsignedPart;  // mantissa and exponent as written
    long long exponent = 0;         // saturated: any larger one over- or underflows anyway
};

std::optional<DecimalParts> SplitDecimal(std::string_view number) {
    DecimalParts parts;
    std::size_t pos = 0;
    if (pos < number.size() && (number[pos] == '+' || number[pos] == '-')) {
        parts.negative = number[pos] == '-';
        ++pos;
    } else if (number.substr(0, kMinusSign.size()) == kMinusSign) {
        parts.negative = true;
        pos += kMinusSign.size();
    }
    const std::size_t mantissaStart = pos;
    std::size_t digits = 0;
    while (pos < number.size() && IsDigit(number[pos])) ++pos, ++digits;
    if (pos < number.size() && number[pos] == '.') {
        ++pos;
        while (pos < number.size() && IsDigit(number[pos])) ++pos, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    parts.mantissa = number.substr(mantissaStart, pos - mantissaStart);
    if (pos < number.size() && (number[pos] == 'e' || number[pos] == 'E')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < number.size() && (number[pos] == '+' || number[pos] == '-')) {
            negativeExponent = number[pos] == '-';
            ++pos;
        }
        const std::size_t exponentStart = pos;
        while (pos < number.size() && IsDigit(number[pos])) {
            if (parts.exponent < 100000)
                parts.exponent = parts.exponent * 10 + (number[pos] - '0');
            ++pos;
        }
        if (pos == exponentStart)
            return std::nullopt;
        if (negativeExponent)
            parts.exponent = -parts.exponent;
    }
    if (pos != number.size())
        return std::nullopt;
    parts.unsignedPart = number.substr(mantissaStart);
    return parts;
}

// A decimal number's significant digits (point and leading zeros taken out; empty for zero)
// and the power of ten they stand at: value = digits x 10^power.
struct SignificantDigits {
    std::string digits;
    long long power = 0;
};

SignificantDigits SignificantDigitsOf(const DecimalParts& parts) {
    SignificantDigits result;
    result.power = parts.exponent;
    const auto point = parts.mantissa.find('.');
    result.digits = std::string(parts.mantissa.substr(0, point));
    if (point != std::string_view::npos) {
        const std::string_view fraction = parts.mantissa.substr(point + 1);
        result.digits += fraction;
        result.power -= static_cast<long long>(fraction.size());
    }
    result.digits.erase(0, result.digits.find_first_not_of('0'));
    return result;
}

// Whole numbers this far from zero stand for every larger magnitude.
constexpr long long kSaturatedWhole = 1LL << 62;
constexpr std::size_t kMaxWholeDigits = 18;  // below kSaturatedWhole

long long WholeOfDigits(std::string_view digits) {
    long long value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::optional<long long> RoundDecimal(const std::string& text, int scale) {
    const auto parts = SplitDecimal(TrimSpaces(text));
    if (!parts)
        return std::nullopt;
    // value = digits x 10^power, worked on the decimal digits themselves.
    const SignificantDigits significant = SignificantDigitsOf(*parts);
    const std::string& digits = significant.digits;
    if (digits.empty())
        return 0;
    const long long power = significant.power + scale;
    // Digits before the point (zero or less: the value is below one).
    const long long wholeDigits = static_cast<long long>(digits.size()) + power;

    long long magnitude = 0;
    if (wholeDigits > static_cast<long long>(kMaxWholeDigits)) {
        magnitude = kSaturatedWhole;
    } else if (power >= 0) {
        magnitude = WholeOfDigits(digits);
        for (long long i = 0; i < power; ++i) magnitude *= 10;
    } else if (wholeDigits >= 0) {
        const auto cut = static_cast<std::size_t>(wholeDigits);
        magnitude = WholeOfDigits(std::string_view(digits).substr(0, cut));
        const std::string_view fraction = std::string_view(digits).substr(cut);
        const bool aboveHalf =
            fraction[0] > '5' ||
            (fraction[0] == '5' && fraction.find_first_not_of('0', 1) != std::string_view::npos);
        const bool half = fraction[0] == '5' && !aboveHalf;
        if (aboveHalf || (half && magnitude % 2 != 0))
            ++magnitude;
    }
    // else: below a tenth, which rounds to 0
    return parts->negative ? -magnitude : magnitude;
}

double RoundHalfEven(double value) {
    if (!std::isfinite(value))
        return value;
    const double below = std::floor(value);
    const double fraction = value - below;  // exact for every finite double
    if (fraction > 0.5)
        return below + 1.0;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::optional<ByteArray> GetByteArrForHexString(const std::string& inHexString,
                                                const std::string& Delimiter) {
    std::string_view rest = TrimSpaces(inHexString);
    ByteArray bytes;
    // An empty delimiter cannot cut anything: the whole text is one piece.
    if (Delimiter.empty()) {
        const auto byte = ParseHexByte(rest);
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
        return bytes;
    }
    for (;;) {
        const auto cut = rest.find(Delimiter);
        const auto byte = ParseHexByte(rest.substr(0, cut));
        if (!byte)
            return std::nullopt;
        bytes.push_back(*byte);
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + Delimiter.size());
    }
    return bytes;
}

std::string GetHEXString(const ByteArray& bData) {
    std::string text;
    if (bData.empty())
        return text;
    text.reserve(bData.size() * 3 - 1);
    for (std::size_t i = 0; i < bData.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += TwoDigitForm(bData[i]);
    }
    return text;
}

void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH) {
    const std::uint16_t crc = Crc16Modbus(Data, ClampCount(Data, Nums));
    crcL = static_cast<std::uint8_t>(crc & 0xFF);
    crcH = static_cast<std::uint8_t>(crc >> 8);
}

void AppendCRC(ByteArray& frame) {
    std::uint8_t crcL = 0;
    std::uint8_t crcH = 0;
    GetCRC(frame, static_cast<int>(frame.size()), crcL, crcH);
    frame.push_back(crcL);
    frame.push_back(crcH);
}

bool CheckCRC(const ByteArray& Data, int Nums) {
    const std::size_t length = ClampCount(Data, Nums);
    if (length < 3)
        return false;
    std::uint8_t crcL = 0;
    std::uint8_t crcH = 0;
    GetCRC(Data, static_cast<int>(length - 2), crcL, crcH);
    // Modbus RTU carries the CRC low byte first.
    return crcL == Data[length - 2] && crcH == Data[length - 1];
}

void byte_to_Integer(float& Nums, std::uint8_t a, std::uint8_t B) {
    int value = a * 256 + B;
    if (value > 32767)
        value -= 65536;
    Nums = static_cast<float>(value);
}

std::optional<std::vector<std::int32_t>> initArr_Long(const std::string& sArr) {
    std::vector<std::int32_t> values;
    std::string_view rest = sArr;
    for (;;) {
        const auto cut = rest.find(',');
        const auto whole = RoundDecimal(std::string(rest.substr(0, cut)), 0);
        if (!whole || *whole < std::numeric_limits<std::int32_t>::min() ||
            *whole > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        values.push_back(static_cast<std::int32_t>(*whole));
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return values;
}

std::string TwoDigitForm(long long value) {
    const auto low = static_cast<unsigned>(static_cast<unsigned long long>(value) & 0xFFu);
    return std::string{kUpperHexDigits[low >> 4], kUpperHexDigits[low & 0x0F]};
}

std::string ReadingText(float Nums) {
    float quotient = Nums / 10.0f;
    if (quotient == 0.0f)
        quotient = 0.0f;  // no "-0"
    // to_chars never looks at the C locale, so a "," locale cannot leak into the frame log.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, quotient, std::chars_format::general, 7);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

std::optional<double> ParseDecimal(const std::string& text) {
    const auto parts = SplitDecimal(TrimSpaces(text));
    if (!parts)
        return std::nullopt;
    // from_chars takes no sign of its own, so the sign is applied here.
    const std::string_view number = parts->unsignedPart;
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too far from zero or too near it: the leading digit's place tells which.
        const SignificantDigits significant = SignificantDigitsOf(*parts);
        const long long order =
            static_cast<long long>(significant.digits.size()) - 1 + significant.power;
        value = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    return parts->negative ? -value : value;
}

}  // namespace kx72
