// Memory for pixels: zeroed, and for a large image (a window's backing store, a decoded picture)
// already present when it is handed out. Touching fresh pages one at a time costs a fault each
// (about 10 us a page on the machines measured: 3.6 ms for 1 MiB); asked for whole, the system
// supplies them in a fraction of that. Declared here, below everything that holds pixels;
// defined once per system, with the rest of what differs between systems (platform/system).
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace platform::os {

// Who reads an image's pixels besides the process: nobody (a decoded picture, drawn into a
// backing store), or the display server it may be handed to (a window's backing store).
enum class PixelUse { kOwn, kShown };

// From this size on, pixel memory is pages of its own rather than the heap's (except in a build
// that keeps it all in the heap, as a sanitized one does).
constexpr size_t kPixelPagesFrom = 128 * 1024;

// `bytes` of zeroed memory, or null when there is none.
void* AllocatePixelMemory(size_t bytes, PixelUse use);
// Gives back what AllocatePixelMemory(bytes) returned.
void FreePixelMemory(void* memory, size_t bytes);

// Large pixel memory lives, where the system allows it, in a file of its own that nobody can
// shrink or grow: a display server given the file reads a backing store where it is, with no
// copy of it through the connection. `serial` tells one such memory from any other the
// process has had, at the same address or not.
struct PixelFile {
  int descriptor = -1;
  unsigned long long serial = 0;
  bool Valid() const { return descriptor >= 0; }
};
// The file that holds what AllocatePixelMemory returned for kShown, from its first byte; none
// (not Valid) for small memory, for kOwn, or where the system gave no file. The descriptor stays
// the allocator's.
PixelFile PixelMemoryFile(const void* memory);

// An allocator for pixel vectors. What it hands out is zeroed already, so a new element is
// left as it is (default-initialised) rather than written a second time: a vector grown from
// empty reads zeros. A vector is never shrunk and grown again in place, which would not zero.
// Any of them frees what any other gave; the use goes with the pixels when they are moved.
template <typename T>
struct PixelAllocator {
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  PixelUse use = PixelUse::kOwn;
  PixelAllocator() = default;
  explicit PixelAllocator(PixelUse u) : use(u) {}
  template <typename U>
  PixelAllocator(const PixelAllocator<U>& other) : use(other.use) {}
  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    void* p = AllocatePixelMemory(n * sizeof(T), use);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { FreePixelMemory(p, n * sizeof(T)); }
  // Only the construction without a value is the allocator's own; with one, the standard's.
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U>
  bool operator==(const PixelAllocator<U>&) const {
    return true;
  }
};

}  // namespace platform::os
