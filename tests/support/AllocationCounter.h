#pragma once

namespace kx72::test {

// Allocations since the program started: by every form of the global operator new (plain,
// nothrow, aligned, array) and, where CountsMalloc(), by malloc, calloc, realloc to a new or
// larger block, and the aligned C allocations; each allocation counts once. Linking
// kx72_allocation_counter replaces those functions for the whole program; calling this is
// what pulls the replacement in.
long AllocationCount();

// False under a sanitizer, whose runtime owns malloc: then only operator new is counted, and
// what Qt's containers allocate (with malloc) is not seen.
bool CountsMalloc();

}  // namespace kx72::test
