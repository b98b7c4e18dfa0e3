// Any bytes as a font record: parsed only when exactly 60 bytes, made into a font or the default.
#include <cstddef>
#include <cstdint>

#include "platform/draw/font.h"
#include "platform/draw/pango/pango_text_engine.h"
#include "platform/system/system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto record = platform::ParseFontRecord(std::span(data, size));
  if (record) {
    platform::Font font = platform::Font::FromRecord(*record);
    // Every record makes a font of a drawable size, and a face the text engine can describe.
    if (font.pixel_height() <= 0 || font.pixel_height() > 4096) __builtin_trap();
    if (!platform::DescriptionOf(font)) __builtin_trap();
    auto again = platform::EncodeFontRecord(*record);
    if (again && platform::ParseFontRecord(*again) != record) __builtin_trap();
  }
  (void)platform::os::Cp936ToUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
