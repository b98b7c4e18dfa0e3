// The system services on Linux and other POSIX systems.
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <limits.h>
#include <link.h>
#include <pthread.h>
#include <spawn.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/base/pixel_memory.h"
#include "platform/system/heap.h"
#include "platform/system/system.h"

extern char** environ;

namespace platform::os {

std::string ExecutablePath() {
  char path[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ChangeDirectory(const std::string& dir) {
  return chdir(dir.c_str()) == 0 ? std::string() : std::string(strerror(errno));
}

std::optional<Library> Library::Open(const char* name, std::string* why) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (why) *why = dlerror();
    return std::nullopt;
  }
  return Library(handle);
}

Library::~Library() {
  if (handle_ && !kept_) dlclose(handle_);
}

void* Library::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

bool OpenDocument(const std::string& path) {
  // xdg-open opens a file, not a place inside it; the viewer runs on its own.
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid;
  return posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0;
}

void SetThreadName(const char* name) { pthread_setname_np(pthread_self(), name); }

// The text set-up thread runs from the start in any case; a picture decoded beside it overlaps
// the round trips to the display server and the window manager.
bool ThreadsPayAtStartUp() { return true; }

void ReleaseReadOnlyPages(std::span<const uint8_t> bytes) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (uintptr_t(bytes.data()) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(bytes.data()) + bytes.size()) & ~(page - 1);
  if (begin >= end) return;
  void* const pages = reinterpret_cast<void*>(begin);
  // First a mapping of their own (read-ahead set apart): the kernel's fault-around, which maps
  // the cached pages around a page that faults, stops at a mapping's edge, and a later fault on
  // a neighbouring page would otherwise map these back.
  madvise(pages, end - begin, MADV_RANDOM);
  // A private mapping's page that was never written is dropped and read from the file again if
  // it is used: for the read-only data this is called for, the same bytes.
  madvise(pages, end - begin, MADV_DONTNEED);
}

namespace {

struct PageRange {
  uintptr_t begin, end;
};

// The executable's segments that are mapped without write access: its code and constants.
int CollectUnwritableSegments(dl_phdr_info* info, size_t, void* out) {
  auto* ranges = static_cast<std::vector<PageRange>*>(out);
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) || segment.p_memsz == 0) continue;
    const uintptr_t begin = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
    const uintptr_t end =
        (info->dlpi_addr + segment.p_vaddr + segment.p_memsz + page - 1) & ~(page - 1);
    ranges->push_back({begin, end});
  }
  return 1;  // the first object listed is the executable itself
}

// From /proc/self/pagemap: a page that is present as anonymous memory, or swapped out, was
// written (a debugger's breakpoint, a probe's), and the file no longer holds what it holds.
constexpr uint64_t kPagePresent = 1ull << 63, kPageSwapped = 1ull << 62, kPageOfFile = 1ull << 61;
bool Written(uint64_t entry) {
  return (entry & kPageSwapped) || ((entry & kPagePresent) && !(entry & kPageOfFile));
}

// Drops the pages of a range that are as the file holds them, each run at once; a written page
// stays, and so does every page the page map cannot be read for. The map is read a piece at a
// time, into a buffer on the stack.
void ReleaseUnwrittenPages(int pagemap, PageRange range) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  uint64_t entries[512];
  uintptr_t run = 0;  // where the run of unwritten pages being gathered began, or 0
  auto release_run = [&run](uintptr_t end) {
    if (run) madvise(reinterpret_cast<void*>(run), end - run, MADV_DONTNEED);
    run = 0;
  };
  uintptr_t at = range.begin;
  while (at < range.end) {
    const size_t pages = std::min<size_t>(std::size(entries), (range.end - at) / page);
    const ssize_t want = ssize_t(pages * sizeof(uint64_t));
    if (pages == 0) break;  // a range that ends inside a page: its last part stays
    if (pread(pagemap, entries, size_t(want), off_t(at / page * sizeof(uint64_t))) != want) break;
    for (size_t i = 0; i < pages; ++i, at += page) {
      if (Written(entries[i]))
        release_run(at);
      else if (!run)
        run = at;
    }
  }
  release_run(at);  // the end, or the first page whose entry could not be read
}

}  // namespace

void ReleaseExecutablePages(const void* first_part_end) {
  std::vector<PageRange> segments;
  dl_iterate_phdr(CollectUnwritableSegments, &segments);
  const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return;  // without it a written page cannot be told apart: nothing is released
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t part_end = (uintptr_t(first_part_end) + page - 1) & ~(page - 1);
  for (const PageRange& segment : segments) {
    // The first part becomes a mapping of its own (read-ahead set apart): the kernel's
    // fault-around, which maps the cached pages of the 64 KiB around a page that faults, stops
    // at a mapping's edge, so what runs there maps back its own pages and not the rest.
    if (part_end > segment.begin && part_end < segment.end)
      madvise(reinterpret_cast<void*>(segment.begin), part_end - segment.begin, MADV_RANDOM);
    ReleaseUnwrittenPages(pagemap, segment);
  }
  close(pagemap);
}

namespace {

// Whether a mapped file is a face: TrueType or OpenType, alone or in a collection.
bool IsFontFile(std::string_view path) {
  for (std::string_view ending : {".ttf", ".otf", ".ttc", ".otc"})
    if (path.size() > ending.size() &&
        strncasecmp(path.data() + path.size() - ending.size(), ending.data(), ending.size()) == 0)
      return true;
  return false;
}

}  // namespace

void ReleaseFontFilePages() {
  FILE* maps = fopen("/proc/self/maps", "re");
  if (!maps) return;
  std::vector<PageRange> faces;
  // A line longer than this (a very long path) is read in pieces, none of which is taken for a
  // face's mapping: that mapping stays.
  char line[PATH_MAX + 128];
  while (fgets(line, sizeof line, maps)) {
    unsigned long begin = 0, end = 0;
    char access[5] = {};
    int path_at = 0;
    if (sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &begin, &end, access, &path_at) < 3 ||
        path_at == 0)
      continue;
    std::string_view path(line + path_at);
    if (!path.empty() && path.back() == '\n') path.remove_suffix(1);
    if (access[1] == '-' && access[2] == '-' && IsFontFile(path)) faces.push_back({begin, end});
  }
  fclose(maps);
  const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return;
  for (const PageRange& face : faces) ReleaseUnwrittenPages(pagemap, face);
  close(pagemap);
}

namespace {
// From here on the pages come from the system whole. Below it the C library's heap is the
// faster source (its memory is mostly touched already), as it is for the C library itself.
// Under AddressSanitizer every block comes from its heap, whose guard zones find a write past an
// image's end; whole pages from the system have none.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
bool FromHeap(size_t bytes) { return kSanitized || bytes < kPixelPagesFrom; }

// Large pixel memory that is not an anonymous mapping: a file's, or (no file) a block of the
// heap's handed out during start-up.
struct LargeBlock {
  const void* memory;
  PixelFile file;
};
// At most this many at once: each holds a descriptor, and a process may have few to spare.
constexpr size_t kMaxPixelFiles = 8;

std::mutex& LargeBlocksLock() {
  static std::mutex lock;
  return lock;
}
// Never destroyed: pixel memory may still be freed while the process exits.
std::vector<LargeBlock>& LargeBlocks() {
  static auto* blocks = new std::vector<LargeBlock>;
  return *blocks;
}
// The record of `memory`, or the end; with the lock held.
std::vector<LargeBlock>::iterator FindLargeBlock(const void* memory) {
  auto& blocks = LargeBlocks();
  return std::find_if(blocks.begin(), blocks.end(),
                      [memory](const LargeBlock& b) { return b.memory == memory; });
}

// Zeroed pages of a sealed file mapped shared, all in place (MAP_POPULATE); null when the
// system gives no such file (the descriptors are used up, say).
void* MapPixelFile(size_t bytes) {
#ifdef MFD_ALLOW_SEALING
  std::lock_guard<std::mutex> hold(LargeBlocksLock());
  auto& blocks = LargeBlocks();
  if (std::count_if(blocks.begin(), blocks.end(),
                    [](const LargeBlock& b) { return b.file.Valid(); }) >= long(kMaxPixelFiles))
    return nullptr;
  const int fd = memfd_create("lanshaji-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  // Sealed at its size: whoever else is given the file cannot cut it short under our writes.
  void* p = MAP_FAILED;
  if (ftruncate(fd, off_t(bytes)) == 0 &&
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
    p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (p == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  static unsigned long long serial = 0;
  blocks.push_back({p, {fd, ++serial}});
  return p;
#else
  (void)bytes;
  return nullptr;
#endif
}

// Forgets the record of `memory`, closing its file if it has one; whether it was the heap's.
bool ForgetLargeBlock(const void* memory) {
  std::lock_guard<std::mutex> hold(LargeBlocksLock());
  const auto it = FindLargeBlock(memory);
  if (it == LargeBlocks().end()) return false;
  const bool heap = !it->file.Valid();
  if (!heap) close(it->file.descriptor);
  LargeBlocks().erase(it);
  return heap;
}

}  // namespace

void* AllocatePixelMemory(size_t bytes, PixelUse use) {
  if (FromHeap(bytes)) return std::calloc(1, bytes ? bytes : 1);
  if (use == PixelUse::kShown) {
    if (void* p = MapPixelFile(bytes)) return p;
  } else if (void* p = StartUpHeapBlock(bytes)) {
    // A decoded picture at start-up: from the heap's room in large pages, where its first
    // touches cost a fault per 2 MiB rather than one per page (2-3 ms on the way to the first
    // frame); freed once it is drawn, the room goes back with the rest.
    std::lock_guard<std::mutex> hold(LargeBlocksLock());
    LargeBlocks().push_back({p, {}});
    return p;
  }
  // MAP_POPULATE: the zeroed pages are put in place in one call. A system that cannot still
  // gives them on first touch, as any other memory.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                 -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void FreePixelMemory(void* memory, size_t bytes) {
  if (!memory) return;
  if (FromHeap(bytes)) {
    std::free(memory);
    return;
  }
  // The record goes first: while the address is still in use, no other memory can take it.
  if (ForgetLargeBlock(memory))
    std::free(memory);
  else
    munmap(memory, bytes);
}

PixelFile PixelMemoryFile(const void* memory) {
  std::lock_guard<std::mutex> hold(LargeBlocksLock());
  const auto it = FindLargeBlock(memory);
  return it == LargeBlocks().end() ? PixelFile{} : it->file;
}

std::string DescriptorShortfall() {
  // Fonts need a few files open at once (a face, its configuration, caches): try for four.
  constexpr int kWanted = 4;
  int fds[kWanted], opened = 0;
  while (opened < kWanted && (fds[opened] = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) ++opened;
  const bool exhausted = opened < kWanted && (errno == EMFILE || errno == ENFILE);
  for (int i = 0; i < opened; ++i) close(fds[i]);
  if (!exhausted) return {};
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return "too few files may be open at once (ulimit -n is " + std::to_string(limit.rlim_cur) +
         ", and nearly all are in use)";
}

namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == size_t(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace

// The face names Chinese forms name most, in code page 936 and in UTF-8: converting them either
// way needs no iconv module (which the C library loads from a file of its own, the first time).
constexpr struct {
  std::string_view cp936, utf8;
} kKnownFaces[] = {
    {"\xCB\xCE\xCC\xE5", "宋体"},           {"\xBA\xDA\xCC\xE5", "黑体"},
    {"\xD0\xC2\xCB\xCE\xCC\xE5", "新宋体"}, {"\xBF\xAC\xCC\xE5", "楷体"},
    {"\xB7\xC2\xCB\xCE", "仿宋"},           {"\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA", "微软雅黑"},
};

std::optional<std::string> Cp936ToUtf8(std::string_view cp936) {
  // Code page 936 is ASCII below 0x80.
  if (std::all_of(cp936.begin(), cp936.end(), [](char c) { return (c & 0x80) == 0; }))
    return std::string(cp936);
  for (const auto& face : kKnownFaces)
    if (face.cp936 == cp936) return std::string(face.utf8);
  return Convert("UTF-8", "CP936", cp936);
}

std::optional<std::string> Utf8ToCp936(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; }))
    return std::string(utf8);
  for (const auto& face : kKnownFaces)
    if (face.utf8 == utf8) return std::string(face.cp936);
  return Convert("CP936", "UTF-8", utf8);
}

void OpenStandardDescriptors() {
  // Otherwise the X connection could become descriptor 2, and the first diagnostic any library
  // writes would go into the X protocol stream.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

std::string AddressSpaceShortfall(unsigned long long needed) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= needed)
    return {};
  return "the address-space limit (ulimit -v) is " + std::to_string(limit.rlim_cur >> 20) +
         " MiB; this program needs " + std::to_string(needed >> 20) + " MiB";
}

}  // namespace platform::os
