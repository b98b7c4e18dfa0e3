// A picture decoded ahead gives what decoding it where it is used gives, again once let go, and
// nothing for data that cannot be read; where a thread does not pay at start-up (Windows), it
// makes none.
#include "platform/picture/decode_ahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/system/system.h"

#ifdef _WIN32
#include <windows.h>
// The tool help header needs the types windows.h declares: it comes second.
#include <tlhelp32.h>
#endif

namespace platform {
namespace {

// An uncompressed 24-bit BMP, bottom-up, its colours varying over it.
std::vector<uint8_t> Bmp(int width, int height) {
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u, pixels = stride * uint32_t(height);
  std::vector<uint8_t> b(54 + pixels);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, uint32_t(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, uint32_t(width), 4);
  put(22, uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, pixels, 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      put(54 + size_t(y) * stride + size_t(x) * 3, uint32_t(x * 7 + y), 3);
  return b;
}

TEST(PictureAheadTest, GivesThePicturesPixelsBeforeAndAfterTheyAreLetGo) {
  const std::vector<uint8_t> bytes = Bmp(64, 48);
  const std::optional<Image> expected = DecodePicture(bytes);
  ASSERT_TRUE(expected);
  PictureAhead ahead(bytes);
  for (int use = 0; use < 2; ++use) {
    const Image* picture = ahead.Get();
    ASSERT_TRUE(picture) << "use " << use;
    EXPECT_EQ(picture->width, 64);
    EXPECT_EQ(picture->height, 48);
    EXPECT_TRUE(picture->pixels == expected->pixels) << "use " << use;
    ahead.Drop();  // decoded again on the next use
  }
  const std::vector<uint8_t> junk{'B', 'M', 1, 2, 3};
  PictureAhead unreadable(junk), none;
  EXPECT_EQ(unreadable.Get(), nullptr);
  EXPECT_EQ(unreadable.Get(), nullptr);
  EXPECT_EQ(none.Get(), nullptr);
}

#ifdef _WIN32
// The threads this process has now.
int ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int n = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    n += entry.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(snapshot);
  return n;
}

// Windows is where threads do not pay at start-up. In a process of its own: threads that earlier
// tests leave behind (the sound system's) come and go at their own pace.
TEST(PictureAheadDeathTest, DecodesOnTheCallingThreadWhereThreadsDoNotPayAtStartUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Sixteen million pixels: a thread decoding them would still be running when counted.
        const std::vector<uint8_t> bytes = Bmp(4096, 4096);
        const int before = ThreadCount();
        PictureAhead ahead(bytes);
        const int after = ThreadCount();
        const Image* picture = ahead.Get();
        std::fprintf(stderr, "threads: %d before, %d after\n", before, after);
        std::exit(before > 0 && after <= before && picture && picture->width == 4096 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace platform
