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
#include "tests/support/test_support.h"

#ifdef _WIN32
#include <windows.h>
// The tool help header needs the types windows.h declares: it comes second.
#include <tlhelp32.h>
#endif

namespace platform {
namespace {

// A BMP whose colours vary over it.
std::vector<uint8_t> Bmp(int width, int height) {
  return test::MakeBmp(width, height, [](int x, int y) { return uint32_t(x * 7 + y); });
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
