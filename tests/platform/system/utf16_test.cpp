// Text at a UTF-16 system's seam: well-formed UTF-8 goes there and back unchanged, anything
// malformed becomes U+FFFD instead of being read past or passed on.
#include "platform/system/utf16.h"

#include <gtest/gtest.h>

namespace {

using platform::os::Utf16ToUtf8;
using platform::os::Utf8ToUtf16;

TEST(Utf16Test, WellFormedTextRoundTrips) {
  for (const char* text : {"", "lanshaji-gifts", "蓝砂纪礼包大全", "单击我获取礼包 & QQ 1357924680",
                           "\xF0\x9F\x8E\x81 a gift outside the BMP"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  }
  EXPECT_EQ(Utf8ToUtf16("礼"), std::wstring(1, wchar_t(0x793C)));
  // Outside the basic plane: two code units where wchar_t has 16 bits, one where it has 32.
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x8E\x81").size(), sizeof(wchar_t) == 2 ? 2u : 1u);
}

TEST(Utf16Test, MalformedTextBecomesReplacementCharacters) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string utf8;
    std::string back;
  } cases[] = {
      {"a stray continuation byte", "a\x80z", "a" + kReplacement + "z"},
      {"a sequence cut at the end", "a\xE7\xA4", "a" + kReplacement + kReplacement},
      {"an overlong slash", "\xC0\xAF", kReplacement + kReplacement},
      {"an encoded surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80",
       kReplacement + kReplacement + kReplacement + kReplacement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.utf8)), c.back);
  }
  // A lone surrogate from the system's side is no character either.
  EXPECT_EQ(Utf16ToUtf8(std::wstring(1, wchar_t(0xD800))), kReplacement);
}

}  // namespace
