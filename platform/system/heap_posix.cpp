// The C library's heap, set up for how this program allocates: everything at start-up, by
// several threads at once, most of it kept.
#include "platform/system/heap.h"
#include "platform/system/system.h"

// A sanitizer brings a heap of its own; another C library has other means, or none.
#if defined(__GLIBC__) && !defined(PLATFORM_SANITIZER_HEAP)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace platform::os {
namespace {

// What start-up allocates comes to about 4 MiB (a CJK face's glyph tables, read whole when it is
// opened, some 1.3 MiB each); the room is set aside whole, in large pages where the system
// gives them.
constexpr size_t kStartRoom = 6u << 20;
constexpr uintptr_t kLargePage = 2u << 20;
// Once start-up is over: blocks from 1 MiB on get mappings of their own, given back when freed,
// and a free top of the heap from 2 MiB on is given back. The C library's own thresholds
// (128 KiB, and twice the other) grow to these as start-up frees such blocks; set, they stay.
constexpr int kMappedFrom = 1 << 20;
constexpr int kTrimmedFrom = 2 * kMappedFrom;

// The untouched block that keeps start-up's allocations above the first large-page boundary.
void* g_below_room = nullptr;
// The part of the heap where large pages are asked for, while start-up lasts.
uintptr_t g_room_begin = 0, g_room_end = 0;
// Set by the main thread; a picture's thread reads it.
std::atomic<bool> g_start_up_over = false;

uintptr_t AlignDown(uintptr_t a) { return a & ~(kLargePage - 1); }
uintptr_t AlignUp(uintptr_t a) { return AlignDown(a + kLargePage - 1); }

}  // namespace

void PrepareHeap() {
#ifdef M_ARENA_MAX
  // The text set-up thread alone took 2.4 MiB of fresh pages in a heap of its own (600 faults
  // on the path to the first frame); from the one heap it reuses what reading the forms freed.
  mallopt(M_ARENA_MAX, 1);
#endif
  // Until start-up is over, large blocks come from the heap too (a CJK face's glyph offsets
  // are a 512 KiB block, freed once read), and freed room stays for what follows.
  mallopt(M_MMAP_THRESHOLD, int(kStartRoom + kLargePage));
  mallopt(M_TRIM_THRESHOLD, int(kStartRoom * 2));
  // Every first touch of a page is a fault, 0.5 to 14 us each (the latter in some virtual
  // machines): start-up took 2,260, and 930 fewer with its room in large pages, a fault per
  // 2 MiB. The heap's free top is taken up to the next large-page boundary by a block never
  // written (it costs address space only), so that the room starts on one.
  // The heap and this thread's cache of it made first (volatile: a compiler may drop the pair).
  void* volatile first = std::malloc(1);
  std::free(first);
  const uintptr_t top_end = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t top_begin = top_end - mallinfo2().keepcost;
  const uintptr_t boundary = AlignUp(top_begin + 4096);
  // The block's header and the room's come between the two (16 bytes each, 16-aligned).
  g_below_room = std::malloc(boundary - top_begin - 32);
  void* room = std::malloc(kStartRoom);
  if (!room) return;
  const uintptr_t begin = AlignUp(reinterpret_cast<uintptr_t>(room));
  const uintptr_t end = AlignDown(reinterpret_cast<uintptr_t>(room) + kStartRoom);
  std::free(room);  // back on top of the heap, kept there by the trim threshold
  if (end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0) {
    g_room_begin = begin;
    g_room_end = end;
  }
}

void* StartUpHeapBlock(size_t bytes) {
  // Only the chance of the room is lost if start-up ends meanwhile: the block is the heap's.
  return g_start_up_over.load(std::memory_order_relaxed) ? nullptr : std::calloc(1, bytes);
}

void ReleaseFreeMemory() {
  if (!g_start_up_over.exchange(true)) {
    std::free(g_below_room);
    g_below_room = nullptr;
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kTrimmedFrom);
    // No more large pages asked for there: the kernel's collapsing thread would otherwise fill
    // the ranges given back below with whole 2 MiB pages again while the program idles. Where
    // the heap has shrunk below the room since, there is nothing left to tell.
    if (g_room_end > g_room_begin)
      madvise(reinterpret_cast<void*>(g_room_begin), g_room_end - g_room_begin, MADV_NOHUGEPAGE);
  }
  // Whole free pages inside the heap go back too, which splits the large pages start-up used.
  malloc_trim(0);
}

}  // namespace platform::os

#else
namespace platform::os {
void PrepareHeap() {}
void* StartUpHeapBlock(size_t) { return nullptr; }
void ReleaseFreeMemory() {}
}  // namespace platform::os
#endif
