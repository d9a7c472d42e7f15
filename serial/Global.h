#pragma once
#include <array>
#include <cstdint>

namespace kx72 {

// The port library's rate table: the code of a rate is its row.
struct BaudRow {
    std::int32_t rate;
    std::int32_t code;
};
constexpr int kBaudTableRows = 20;
extern std::array<BaudRow, kBaudTableRows> BaudTable;
extern bool TablesReady;

// Fills BaudTable once; later calls return at once.
void InitCommTables();
// Code of the rate (exact match), or -1 when the rate is not in the table.
std::int32_t GetBaudCode(std::int32_t Baudrate);

}  // namespace kx72
