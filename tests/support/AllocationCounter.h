#pragma once

namespace kx72::test {

// Allocations by the global operator new (all its plain and nothrow forms) since the program
// started. Linking kx72_allocation_counter replaces those functions for the whole program;
// calling this is what pulls the replacement in.
long AllocationCount();

}  // namespace kx72::test
