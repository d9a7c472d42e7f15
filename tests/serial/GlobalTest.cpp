/*
 * Checks the baud table and the lookup from a rate to its code. InitCommTables fills the table and
 * sets TablesReady, each row's code equals its index, and GetBaudCode goes from a rate back to
 * that index or gives -1.
 */
#include <gtest/gtest.h>

#include "Global.h"

namespace kx72 {
namespace {

TEST(Global, TheTableHoldsTheTwentyRatesWithTheRowAsCode) {
    InitCommTables();
    ASSERT_TRUE(TablesReady);
    const std::int32_t rates[kBaudTableRows] = {50,    75,    110,    134,    150,    300,   600,
                                                1200,  1800,  2400,   4800,   7200,   9600,  19200,
                                                38400, 57600, 115200, 230400, 460800, 921600};
    for (int code = 0; code < kBaudTableRows; ++code) {
        EXPECT_EQ(BaudTable[code].rate, rates[code]) << code;
        EXPECT_EQ(BaudTable[code].code, code);
    }
    InitCommTables();  // a second call changes nothing
    EXPECT_EQ(BaudTable[12].rate, 9600);
}

// There is no rounding to a neighbour: 9600 gives 12, but 9601 gives -1, as do zero, negative
// rates and unlisted ones such as 56000.
TEST(Global, GetBaudCodeMatchesExactly) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{50, 0},    {9600, 12},  {921600, 19},
                                                           {7200, 11}, {56000, -1}, {43000, -1},
                                                           {0, -1},    {-9600, -1}, {9601, -1}};
    for (const auto& [rate, code] : cases) EXPECT_EQ(GetBaudCode(rate), code) << rate;
}

}  // namespace
}  // namespace kx72
