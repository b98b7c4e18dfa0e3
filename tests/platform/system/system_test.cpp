// What the operating system layer answers the same way everywhere: face names between UTF-8 and
// code page 936 (the common ones without the system's converter, the rest through it), and the
// parts of a path the way the system spells them; memory for pixels, zeroed at every size.
#include "platform/system/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/base/image.h"
#include "platform/system/heap.h"

namespace {

using platform::os::Cp936ToUtf8;
using platform::os::Utf8ToCp936;

TEST(SystemTest, FaceNamesConvertBothWaysToTheirCodePage936Bytes) {
  const struct {
    const char* utf8;
    const char* cp936;
  } kCases[] = {
      {"宋体", "\xCB\xCE\xCC\xE5"},
      {"黑体", "\xBA\xDA\xCC\xE5"},
      {"新宋体", "\xD0\xC2\xCB\xCE\xCC\xE5"},
      {"楷体", "\xBF\xAC\xCC\xE5"},
      {"仿宋", "\xB7\xC2\xCB\xCE"},
      {"微软雅黑", "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA"},
      {"蓝砂纪", "\xC0\xB6\xC9\xB0\xBC\xCD"},  // no common face: the system converts it
      {"宋体 Bold", "\xCB\xCE\xCC\xE5 Bold"},
      {"Arial", "Arial"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp936(c.utf8), std::optional<std::string>(c.cp936));
    EXPECT_EQ(Cp936ToUtf8(c.cp936), std::optional<std::string>(c.utf8));
  }
}

TEST(SystemTest, TextWithoutACodePage936FormIsRefused) {
  EXPECT_EQ(Utf8ToCp936("\xF0\x9F\x8E\x81"), std::nullopt);  // a character code page 936 lacks
  EXPECT_EQ(Utf8ToCp936("\xC3"), std::nullopt);              // malformed UTF-8
  EXPECT_EQ(Cp936ToUtf8("\xCB"), std::nullopt);              // a lead byte without its trail
}

TEST(SystemTest, PathsSplitIntoDirectoryAndName) {
  const struct {
    const char* path;
    const char* directory;
    const char* name;
  } kCases[] = {
#ifdef _WIN32
      {"C:\\Program Files\\lanshaji-gifts.exe", "C:\\Program Files", "lanshaji-gifts.exe"},
      {"C:\\lanshaji-gifts.exe", "C:\\", "lanshaji-gifts.exe"},
      {"C:lanshaji-gifts.exe", "C:", "lanshaji-gifts.exe"},
      {"\\\\server\\share\\a.exe", "\\\\server\\share", "a.exe"},
      {"D:/games/a.exe", "D:/games", "a.exe"},
#else
      {"/usr/bin/lanshaji-gifts", "/usr/bin", "lanshaji-gifts"},
      {"/lanshaji-gifts", "/", "lanshaji-gifts"},
      {"/opt/蓝砂纪/a.b.c", "/opt/蓝砂纪", "a.b.c"},
#endif
      {"lanshaji-gifts", "", "lanshaji-gifts"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::os::DirectoryOf(c.path), c.directory);
    EXPECT_EQ(platform::os::FileNameOf(c.path), c.name);
  }
}

TEST(SystemTest, OnlyAnOrdinaryFileIsARegularFile) {
  const std::string source = SOURCE_DIR;
  EXPECT_TRUE(platform::os::IsRegularFile(source + "/CMakeLists.txt"));
  EXPECT_FALSE(platform::os::IsRegularFile(source + "/assets"));
  EXPECT_FALSE(platform::os::IsRegularFile(source + "/no such file"));
  EXPECT_FALSE(platform::os::IsRegularFile(""));
}

// Memory just given back is the likeliest to be handed out again: each size is written over,
// freed, and asked for again, below and above the size from which pages come whole.
TEST(SystemTest, PixelMemoryComesZeroedAtEverySize) {
  for (auto use : {platform::os::PixelUse::kOwn, platform::os::PixelUse::kShown})
    for (size_t bytes : {size_t(4), size_t(64 << 10), size_t(128 << 10) - 4, size_t(128 << 10),
                         size_t(1 << 20) + 4}) {
      for (int round = 0; round < 2; ++round) {
        auto* p = static_cast<unsigned char*>(platform::os::AllocatePixelMemory(bytes, use));
        ASSERT_NE(p, nullptr) << bytes;
        EXPECT_TRUE(std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; }))
            << bytes << " bytes, round " << round;
        std::fill(p, p + bytes, 0xAB);
        platform::os::FreePixelMemory(p, bytes);
      }
    }
  // An image, and pixels grown from nothing, read transparent black.
  for (int round = 0; round < 2; ++round) {
    platform::Image image(300, 200);
    EXPECT_TRUE(
        std::all_of(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return p == 0; }));
    platform::Pixels grown;
    grown.resize(70000);
    EXPECT_TRUE(std::all_of(grown.begin(), grown.end(), [](uint32_t p) { return p == 0; }));
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFFFFFFFFu);
    std::fill(grown.begin(), grown.end(), 0xFFFFFFFFu);
  }
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// A large shown image's pixels are a file's, from its first byte: another mapping of the file
// (the display server's) reads what is drawn. Nobody can cut the file short under the drawing,
// and however many images are made at once, only a few hold a descriptor each. Small images,
// and the process's own (a decoded picture), have none.
TEST(SystemTest, LargeShownPixelMemoryIsASealedFileOfItsOwn) {
  using platform::os::PixelMemoryFile;
  using platform::os::PixelUse;
  const size_t small = 64 << 10, large = 1 << 20;
  void* heap = platform::os::AllocatePixelMemory(small, PixelUse::kShown);
  EXPECT_FALSE(PixelMemoryFile(heap).Valid());
  platform::os::FreePixelMemory(heap, small);
  void* own = platform::os::AllocatePixelMemory(large, PixelUse::kOwn);
  EXPECT_FALSE(PixelMemoryFile(own).Valid());
  platform::os::FreePixelMemory(own, large);

  auto* p = static_cast<uint32_t*>(platform::os::AllocatePixelMemory(large, PixelUse::kShown));
  ASSERT_NE(p, nullptr);
  const platform::os::PixelFile file = PixelMemoryFile(p);
  ASSERT_TRUE(file.Valid());
  struct stat st {};
  ASSERT_EQ(fstat(file.descriptor, &st), 0);
  EXPECT_EQ(size_t(st.st_size), large);
  EXPECT_NE(ftruncate(file.descriptor, off_t(large / 2)), 0) << "the file can be cut short";
  void* seen = mmap(nullptr, large, PROT_READ, MAP_SHARED, file.descriptor, 0);
  ASSERT_NE(seen, MAP_FAILED);
  p[0] = 0xFF102030u;
  p[large / 4 - 1] = 0xFF405060u;
  EXPECT_EQ(static_cast<const uint32_t*>(seen)[0], 0xFF102030u);
  EXPECT_EQ(static_cast<const uint32_t*>(seen)[large / 4 - 1], 0xFF405060u);
  munmap(seen, large);
  platform::os::FreePixelMemory(p, large);
  EXPECT_FALSE(PixelMemoryFile(p).Valid()) << "freed memory still names a file";

  std::vector<unsigned char*> images;
  std::vector<unsigned long long> serials;
  for (int i = 0; i < 20; ++i) {
    images.push_back(
        static_cast<unsigned char*>(platform::os::AllocatePixelMemory(large, PixelUse::kShown)));
    ASSERT_NE(images.back(), nullptr) << i;
    EXPECT_TRUE(std::all_of(images.back(), images.back() + large, [](unsigned char b) {
      return b == 0;
    })) << i;
    if (auto f = PixelMemoryFile(images.back()); f.Valid()) serials.push_back(f.serial);
  }
  EXPECT_GE(serials.size(), 1u);
  EXPECT_LE(serials.size(), 8u);
  EXPECT_EQ(std::find(serials.begin(), serials.end(), file.serial), serials.end())
      << "a freed memory's serial came back";
  for (unsigned char* image : images) platform::os::FreePixelMemory(image, large);
}
#endif

#ifndef _WIN32
// The resident kilobytes of the mappings inside [start, start + size), as the kernel counts them.
long ResidentKib(const void* start, size_t size) {
  std::ifstream smaps("/proc/self/smaps");
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = uintptr_t(start), to = (from + size + page - 1) & ~(page - 1);
  bool in = false;
  long kib = 0;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2)  // a mapping's first line
      in = begin >= from && end <= to;
    else if (in && line.rfind("Rss:", 0) == 0)
      kib += std::stol(line.substr(4));
  }
  return kib;
}

// Read-only file pages, read and then released, count no more in the process's memory (all but
// the two pages the bytes only share), not even once a neighbouring page faults (the kernel maps
// cached pages around a fault), and read the same when they are read again.
TEST(SystemTest, ReleasedReadOnlyPagesLeaveTheProcessAndReadTheSame) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t size = 16 * page + 100;
  std::vector<uint8_t> content(size);
  for (size_t i = 0; i < size; ++i) content[i] = uint8_t(i * 7 + i / 4096);
  const std::string path = testing::TempDir() + "/read_only_pages";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), std::streamsize(size));
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  ASSERT_NE(mapped, MAP_FAILED);
  const auto* bytes = static_cast<const uint8_t*>(mapped);
  ASSERT_TRUE(std::equal(content.begin(), content.end(), bytes));
  const long kib = long(page / 1024);
  EXPECT_EQ(ResidentKib(mapped, size), 17 * kib);

  platform::os::ReleaseReadOnlyPages({bytes + 100, size - 100});
  EXPECT_EQ(ResidentKib(mapped, size), 2 * kib);
  // The first page, dropped and read again, faults next to the released ones.
  madvise(mapped, page, MADV_DONTNEED);
  EXPECT_EQ(*static_cast<const volatile uint8_t*>(mapped), content[0]);
  EXPECT_EQ(ResidentKib(mapped, size), 2 * kib) << "the released pages were mapped back";
  EXPECT_TRUE(std::equal(content.begin(), content.end(), bytes));
  munmap(mapped, size);
  std::filesystem::remove(path);
}
// The pages of mapped font files go, whatever the case of their names' endings, and read the
// same when read again; a mapping of another file, or one that may be written, stays.
TEST(SystemTest, FontFilePagesLeaveTheProcessAndReadTheSame) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t size = 8 * page;
  std::vector<uint8_t> content(size);
  for (size_t i = 0; i < size; ++i) content[i] = uint8_t(i * 11 + i / 4096 + 3);
  const struct {
    const char* name;
    int protection;
    bool released;
  } kCases[] = {
      {"face.ttf", PROT_READ, true},
      {"face.OTF", PROT_READ, true},
      {"collection.ttc", PROT_READ, true},
      {"collection.otc", PROT_READ, true},
      {"notes.txt", PROT_READ, false},
      {"ttf", PROT_READ, false},
      {"writable.ttf", PROT_READ | PROT_WRITE, false},
  };
  // Named apart from another build's run of the same test.
  const std::string dir = testing::TempDir() + "/font-pages-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  std::vector<const uint8_t*> maps;
  for (const auto& c : kCases) {
    const std::string path = dir + "/" + c.name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(size));
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* mapped = mmap(nullptr, size, c.protection, MAP_PRIVATE, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    maps.push_back(static_cast<const uint8_t*>(mapped));
    ASSERT_TRUE(std::equal(content.begin(), content.end(), maps.back()));
  }

  platform::os::ReleaseFontFilePages();

  const long kib = long(page / 1024);
  for (size_t i = 0; i < maps.size(); ++i) {
    SCOPED_TRACE(kCases[i].name);
    EXPECT_EQ(ResidentKib(maps[i], size), kCases[i].released ? 0 : 8 * kib);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), maps[i]));
    munmap(const_cast<uint8_t*>(maps[i]), size);
  }
  std::filesystem::remove_all(dir);
}

// The pagemap entry of the page that holds this address: present, of a file, swapped.
uint64_t PageEntry(const void* address) {
  const int fd = open("/proc/self/pagemap", O_RDONLY);
  uint64_t entry = 0;
  const off_t at = off_t(uintptr_t(address) / uintptr_t(sysconf(_SC_PAGESIZE)) * sizeof entry);
  if (fd >= 0 && pread(fd, &entry, sizeof entry, at) != sizeof entry) entry = 0;
  if (fd >= 0) close(fd);
  return entry;
}
constexpr uint64_t kPresent = 1ull << 63, kOfFile = 1ull << 61;

// Constants of this test's own executable: whole pages, two of the kernel's 64 KiB fault-around
// windows, with nothing else in them.
constexpr size_t kConstantPages = 32;
struct alignas(65536) Constants {
  uint8_t bytes[kConstantPages * 4096];
};
constexpr Constants MakeConstants() {
  Constants c{};
  for (size_t i = 0; i < sizeof c.bytes; ++i) c.bytes[i] = uint8_t(i * 13 + i / 4096 + 1);
  return c;
}
const Constants kConstants = MakeConstants();

// The executable's pages go, and come back from the file as they were; a page written since
// (as a debugger writes a breakpoint) keeps what was written. The first part comes back on its
// own: a page read there maps no page of the rest back.
TEST(SystemTest, TheExecutablesPagesGoButAWrittenOneStays) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  ASSERT_EQ(page, 4096u);
  const volatile uint8_t* bytes = kConstants.bytes;
  unsigned sum = 0;
  for (size_t i = 0; i < sizeof kConstants.bytes; i += page) sum += bytes[i];
  EXPECT_NE(sum, 0u);
  ASSERT_TRUE(PageEntry(kConstants.bytes + 20 * page) & kPresent);
  // Through a pointer the compiler cannot trace to the constant: a store to a constant object
  // is one it may leave out.
  uint8_t* volatile opaque = const_cast<uint8_t*>(kConstants.bytes) + 25 * page;
  volatile uint8_t* written = opaque;
  ASSERT_EQ(mprotect(opaque, page, PROT_READ | PROT_WRITE), 0);
  const uint8_t wrote = uint8_t(~bytes[25 * page + 7]);
  written[7] = wrote;
  ASSERT_EQ(mprotect(opaque, page, PROT_READ), 0);

  platform::os::ReleaseExecutablePages(kConstants.bytes + 8 * page);

  EXPECT_FALSE(PageEntry(kConstants.bytes + 20 * page) & kPresent) << "the page was not released";
  EXPECT_EQ(PageEntry(opaque) & (kPresent | kOfFile), kPresent);
  EXPECT_EQ(written[7], wrote);
  EXPECT_EQ(bytes[2 * page], MakeConstants().bytes[2 * page]);
  EXPECT_FALSE(PageEntry(kConstants.bytes + 10 * page) & kPresent)
      << "the first part's fault mapped the rest back";
  const Constants as_built = MakeConstants();
  for (size_t i = 0; i < sizeof kConstants.bytes; ++i) {
    if (i == 25 * page + 7) continue;
    ASSERT_EQ(bytes[i], as_built.bytes[i]) << "at byte " << i;
  }
}
#endif

TEST(SystemTest, ChangingToAMissingDirectorySaysWhy) {
  EXPECT_NE(platform::os::ChangeDirectory(SOURCE_DIR "/no such directory"), "");
  EXPECT_EQ(platform::os::ChangeDirectory("."), "");
}

#ifdef _WIN32
// The shell's library is not linked but looked up on the first document: the document still
// reaches the program its type opens with (a batch file, which the command interpreter runs).
TEST(SystemTest, ADocumentOpensInTheProgramOfItsType) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("open-document-" + std::to_string(GetTickCount()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path marker = dir / "opened.txt";
  std::ofstream(dir / "document.bat") << "@echo opened> \"" << marker.string() << "\"\r\n";
  ASSERT_TRUE(platform::os::OpenDocument((dir / "document.bat").string()));
  for (int i = 0; i < 400 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_FALSE(platform::os::OpenDocument((dir / "no such document.bat").string()));
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
#endif

#if defined(__linux__) && defined(__GLIBC__) && !defined(PLATFORM_SANITIZER_HEAP)
// The mapping that holds `p`: whether it is the heap, and its flags ("hg": large pages asked).
// Read without allocating, so that the heap is as the code under test left it.
struct Mapping {
  bool heap = false;
  bool large_pages = false;
};
Mapping MappingOf(const void* p) {
  static char smaps[8 << 20];
  const int fd = open("/proc/self/smaps", O_RDONLY);
  size_t size = 0;
  for (ssize_t n; fd >= 0 && (n = read(fd, smaps + size, sizeof smaps - 1 - size)) > 0;)
    size += size_t(n);
  if (fd >= 0) close(fd);
  smaps[size] = 0;
  Mapping found;
  bool in = false;
  for (char* line = smaps; *line;) {
    char* end = std::strchr(line, '\n');
    if (end) *end = 0;
    unsigned long begin = 0, last = 0;
    if (std::sscanf(line, "%lx-%lx ", &begin, &last) == 2) {
      in = uintptr_t(p) >= begin && uintptr_t(p) < last;
      if (in) found.heap = std::strstr(line, "[heap]") != nullptr;
    } else if (in && std::strncmp(line, "VmFlags:", 8) == 0) {
      found.large_pages = std::strstr(line, " hg") != nullptr;
    }
    if (!end) break;
    line = end + 1;
  }
  return found;
}

// Start-up's allocations, large ones too, come from the one heap, in room where the system is
// asked for large pages, and so do a decoded picture's pixels (a backing store's are a file);
// once start-up is over, no more large pages are asked for (the kernel would fill what is given
// back with them again), and a large block has a mapping of its own again, a picture's pixels
// too. In a process of its own, whose heap nothing has prepared before.
TEST(SystemDeathTest, StartUpAllocatesFromTheHeapInLargePages) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool large_pages = std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled");
  EXPECT_EXIT(
      {
        platform::os::PrepareHeap();
        void* glyph_table = std::malloc(1 << 20);
        const Mapping during = MappingOf(glyph_table);
        if (!during.heap) std::fprintf(stderr, "a large block is not the heap's\n");
        if (large_pages && !during.large_pages) std::fprintf(stderr, "no large pages asked\n");
        std::free(glyph_table);
        void* kept = std::malloc(64 << 10);  // in the room, kept past start-up
        using platform::os::PixelUse;
        const size_t picture_bytes = 1 << 20;
        void* picture = platform::os::AllocatePixelMemory(picture_bytes, PixelUse::kOwn);
        const Mapping picture_in = MappingOf(picture);
        if (!picture_in.heap || (large_pages && !picture_in.large_pages))
          std::fprintf(stderr, "a picture is not in the heap's room\n");
        void* backing = platform::os::AllocatePixelMemory(picture_bytes, PixelUse::kShown);
        if (MappingOf(backing).heap) std::fprintf(stderr, "a backing store is the heap's\n");
        platform::os::FreePixelMemory(backing, picture_bytes);
        platform::os::FreePixelMemory(picture, picture_bytes);
        // Given back to the heap, which hands the same block out again for the same size.
        void* reused = std::malloc(picture_bytes);
        if (reused != picture) std::fprintf(stderr, "a picture's block is not the heap's again\n");
        std::free(reused);
        platform::os::ReleaseFreeMemory();
        if (MappingOf(kept).large_pages)
          std::fprintf(stderr, "after start-up, large pages still asked for\n");
        std::free(kept);
        // Larger than all that start-up left free inside the heap, smaller than its threshold.
        void* later = std::malloc(4 << 20);
        if (MappingOf(later).heap) std::fprintf(stderr, "after start-up, still the heap's\n");
        std::free(later);
        void* later_picture = platform::os::AllocatePixelMemory(picture_bytes, PixelUse::kOwn);
        if (MappingOf(later_picture).heap)
          std::fprintf(stderr, "after start-up, a picture is still the heap's\n");
        platform::os::FreePixelMemory(later_picture, picture_bytes);
        std::fprintf(stderr, "checked\n");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^checked\n$");
}
#endif

TEST(SystemDeathTest, AnExceptionNothingCatchesIsNamedInTheDiagnosticsBeforeTheAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        platform::os::SetProgramName("system-test");
        std::thread([] { throw std::length_error("too long"); }).join();
      },
      "system-test: terminate called after throwing an instance of '.*length_error'");
}

}  // namespace
