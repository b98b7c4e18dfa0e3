// Font records: the 60 bytes read and written, and the faces the Chinese names stand for.
#include "platform/draw/font.h"

#include <gtest/gtest.h>

#include "platform/draw/pango/pango_text_engine.h"
#include "platform/system/system.h"

namespace {

using namespace platform;

TEST(FontTest, RecordsRoundTripAndMapChineseFaces) {
  FontRecord r;
  r.height = -12;
  r.underline = 1;
  r.face_cp936 = *os::Utf8ToCp936("宋体");
  auto bytes = EncodeFontRecord(r);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 60u);
  EXPECT_EQ((*bytes)[28], 0xCB);  // 宋 in code page 936 is CB CE
  EXPECT_EQ((*bytes)[29], 0xCE);
  auto back = ParseFontRecord(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
  EXPECT_FALSE(ParseFontRecord(std::span(bytes->data(), 59)));
  Font f = Font::FromRecord(r);
  EXPECT_EQ(FamilyForFace(f.face()), "Noto Serif CJK SC");
  EXPECT_EQ(f.pixel_height(), 12);
  EXPECT_TRUE(f.underline());
  EXPECT_EQ(FamilyForFace("微软雅黑"), "Noto Sans CJK SC");
  EXPECT_EQ(FamilyForFace(Font::DefaultGui().face()), "Noto Sans CJK SC");
  FontRecord too_long;
  too_long.face_cp936 = std::string(32, 'a');
  EXPECT_FALSE(EncodeFontRecord(too_long));
}

}  // namespace
