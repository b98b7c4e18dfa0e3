#include "platform/picture/decode.h"

namespace platform {

std::optional<CursorPicture> DecodeCursor(ByteSpan data) {
  std::vector<Image> images = DecodeIconImages(data);
  if (images.empty()) return std::nullopt;
  CursorPicture cursor{std::move(images.front()), {}};
  // The directory (reserved, type, count) and then its entries: in a cursor file (type 2) the
  // first entry's planes and depth fields hold the hot spot instead.
  ByteReader r(data, 2);
  uint16_t type = 0, x = 0, y = 0;
  if (r.U16(type) && type == 2 && r.Skip(2 + 4) && r.U16(x) && r.U16(y)) cursor.hot_spot = {x, y};
  return cursor;
}

}  // namespace platform
