#pragma once
// Byte-level operations every exchange with the module passes through.
// Plain functions of their arguments: no state, no I/O.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx72 {

// An empty vector is an unallocated array.
using ByteArray = std::vector<std::uint8_t>;

// Rounds to the nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// Frame hex text -> bytes. Spaces around the text are ignored; the text is cut at every
// Delimiter. An empty piece, a non-hex character or a value above FF gives no array.
std::optional<ByteArray> GetByteArrForHexString(const std::string& inHexString,
                                                const std::string& Delimiter);

// Bytes -> "00 0F 10 FF": two upper-case digits each, single spaces; empty for no bytes.
std::string GetHEXString(const ByteArray& bData);

// CRC-16 of Modbus RTU over positions 0..Nums-1 (Nums <= 0 covers nothing: FF FF).
// A count beyond the array is cut to the array.
void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH);

// Puts the CRC of the whole frame behind it, low byte first as Modbus RTU sends it.
void AppendCRC(ByteArray& frame);

// True when the last two of the first Nums bytes are the CRC (low byte first) of the rest.
// Fewer than 3 bytes give false.
bool CheckCRC(const ByteArray& Data, int Nums);

// Signed 16-bit register value, high byte first, as a single-precision number.
void byte_to_Integer(float& Nums, std::uint8_t a, std::uint8_t B);

// "300,600,1200" -> {300, 600, 1200}; a piece that is not a decimal number gives no array.
std::optional<std::vector<std::int32_t>> initArr_Long(const std::string& sArr);

// Low eight bits of the number (two's complement when negative) as two upper-case hex digits.
std::string TwoDigitForm(long long value);

// A decoded register value shown divided by 10: "25.3", "25", "0.5", "-12.8".
std::string ReadingText(float Nums);

// Strict decimal number: optional sign ("+", "-" or the minus sign U+2212), digits with an
// optional point, optional exponent, spaces around allowed. Locale-independent. Anything else
// gives no value ("inf", "nan", "0x10", "1,5", empty). A magnitude beyond a double gives
// +-infinity, one below gives 0.
std::optional<double> ParseDecimal(const std::string& text);

// The decimal number of a text (as ParseDecimal reads it) times 10^scale, taken to the nearest
// whole number, a half to the even neighbour. Exact: worked on the decimal digits, so
// "0.34999999999999999" x 10 gives 3 where a double would give 3.5 and then 4. A magnitude
// of 10^18 or more comes back as +-2^62. No value when the text is not a number.
std::optional<long long> RoundDecimal(const std::string& text, int scale);

}  // namespace kx72
