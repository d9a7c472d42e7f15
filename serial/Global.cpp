/*
 * Holds the table of baud rates and finds a rate's code in it. GetBaudCode fills the table on
 * first use, so callers need no earlier InitCommTables; 9600 stands in row 12 and gives code 12.
 */
#include "Global.h"

namespace kx72 {

std::array<BaudRow, kBaudTableRows> BaudTable{};
bool TablesReady = false;

void InitCommTables() {
    if (TablesReady)
        return;
    static constexpr std::int32_t kRates[kBaudTableRows] = {
        50,   75,   110,  134,   150,   300,   600,    1200,   1800,   2400,
        4800, 7200, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    for (int code = 0; code < kBaudTableRows; ++code) BaudTable[code] = {kRates[code], code};
    TablesReady = true;
}

std::int32_t GetBaudCode(std::int32_t Baudrate) {
    // An empty table would match a rate of 0 to code 0.
    InitCommTables();
    for (const BaudRow& row : BaudTable)
        if (row.rate == Baudrate)
            return row.code;
    return -1;
}

}  // namespace kx72
