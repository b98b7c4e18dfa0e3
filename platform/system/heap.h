// The heap as start-up has it, for the rest of the system layer (PrepareHeap and
// ReleaseFreeMemory are the seam's own, in system.h).
#pragma once

#include <cstddef>

namespace platform::os {

// `bytes` of zeroed memory from the heap's room for start-up, or null once start-up is over
// (or where the heap has no such room). Freed with free().
void* StartUpHeapBlock(size_t bytes);

}  // namespace platform::os
