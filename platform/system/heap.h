// The heap as start-up has it, for the rest of the system layer (PrepareHeap and
// ReleaseFreeMemory are the seam's own, in system.h).
#pragma once

#include <cstddef>

// Set where a sanitizer's allocator replaces the C library's heap (GCC says so in a macro of its
// own, clang only through __has_feature).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLATFORM_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PLATFORM_SANITIZER_HEAP 1
#endif
#endif

namespace platform::os {

// `bytes` of zeroed memory from the heap's room for start-up, or null once start-up is over
// (or where the heap has no such room). Freed with free().
void* StartUpHeapBlock(size_t bytes);

}  // namespace platform::os
