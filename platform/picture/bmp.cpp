// BMP files and the device-independent bitmaps inside icon and cursor files.
#include "platform/picture/bmp.h"

#include <array>

#include "platform/picture/decode.h"

namespace platform {
namespace {

// The values of the header's compression field. Any value outside these five is rejected by
// DecodeDib.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

// Bit masks that pick each channel out of a 16- or 32-bit pixel. A zero mask gives that channel 0,
// except alpha, which is then 255.
struct Masks {
  uint32_t r = 0, g = 0, b = 0, a = 0;
};

// Shifts the masked field down to the mask's lowest set bit, then rescales it to 0..255 with
// rounding. Example: mask 0x7C00 gives shift 10 and bits 31; a field of 16 becomes (16*255+15)/31
// = 132, and 31 becomes 255. An 8-bit mask keeps the value as it is.
uint32_t Channel(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t bits = mask >> shift;
  uint32_t value = (v & mask) >> shift;
  return bits == 0xFF ? value : (value * 255 + bits / 2) / bits;
}

// RLE-compressed rows into a buffer of palette indices, bottom row first.
bool DecodeRle(ByteSpan data, size_t pos, int width, int height, bool four_bit,
               std::vector<uint8_t>& indices) {
  // Pixels the stream never reaches, because of a delta or an early end, keep index 0.
  indices.assign(size_t(width) * size_t(height), 0);
  int x = 0, y = 0;
  ByteReader in(data, pos);
  // Each pair is either an encoded run (count > 0) or an escape (count 0). In an escape, the value
  // selects end of line, end of bitmap, a delta, or an absolute run.
  while (y < height) {
    uint8_t count, value;
    if (!in.U8(count) || !in.U8(value)) return false;
    if (count > 0) {
      // The run stops at the row's end. In 4-bit mode it alternates the value's high and low
      // nibble: count 5 with value 0x12 gives 1,2,1,2,1.
      for (int i = 0; i < count && x < width; ++i, ++x) {
        uint8_t index = four_bit ? ((i & 1) ? value & 0x0F : value >> 4) : value;
        indices[size_t(y) * size_t(width) + size_t(x)] = index;
      }
    } else if (value == 0) {
      // Reaching the last row's end also ends the loop, so a missing end-of-bitmap marker still
      // counts as success.
      x = 0, ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      uint8_t dx, dy;
      if (!in.U8(dx) || !in.U8(dy)) return false;
      // A delta moves right by dx and down by dy. Later writes beyond the width are skipped, and
      // moving past the height ends decoding.
      x += dx, y += dy;
    } else {
      // An absolute run of n stored pixels. In 4-bit mode two pixels share each byte.
      int n = value;
      int per_byte = four_bit ? 2 : 1;
      int bytes = (n + per_byte - 1) / per_byte;
      for (int i = 0; i < bytes; ++i) {
        uint8_t b;
        if (!in.U8(b)) return false;
        for (int k = 0; k < per_byte && i * per_byte + k < n; ++k, ++x) {
          uint8_t index = four_bit ? (k == 0 ? b >> 4 : b & 0x0F) : b;
          if (x < width) indices[size_t(y) * size_t(width) + size_t(x)] = index;
        }
      }
      // Absolute runs are padded to an even byte count. Example: n = 5 in 4-bit mode takes 3 bytes
      // plus one pad byte.
      if (bytes & 1 && !in.Skip(1)) return false;
    }
  }
  return true;
}

// What a DIB's header says.
struct DibHeader {
  uint32_t size = 0;          // of the header itself: 12 (core) or 40 and more (info)
  int width = 0, height = 0;  // the image's height: an icon's colour rows only
  // Set when the stored height is negative; the rows are then stored top row first.
  bool top_down = false;
  uint16_t bpp = 0;
  // A colours_used of 0 means the full palette of 2^bpp entries.
  uint32_t compression = kRgb, colours_used = 0;
  // Read only for bitfield compressions and zero otherwise. DecodeDib supplies the 5-5-5 masks for
  // plain 16-bit data.
  Masks masks;
};

// The 12-byte core header stores unsigned 16-bit sizes and has no compression field, so it stays
// kRgb. Info headers are 40 bytes or more. Any other header size fails.
std::optional<DibHeader> ReadDibHeader(ByteSpan data, size_t pos, bool in_icon) {
  ByteReader in(data, pos);
  DibHeader d;
  int32_t width, height;
  uint16_t planes;
  if (!in.U32(d.size)) return std::nullopt;
  if (d.size == 12) {
    uint16_t w, h;
    if (!in.U16(w) || !in.U16(h) || !in.U16(planes) || !in.U16(d.bpp)) return std::nullopt;
    width = w, height = h;
  } else if (d.size >= 40) {
    uint32_t image_size, xppm, yppm, important;
    if (!in.I32(width) || !in.I32(height) || !in.U16(planes) || !in.U16(d.bpp) ||
        !in.U32(d.compression) || !in.U32(image_size) || !in.U32(xppm) || !in.U32(yppm) ||
        !in.U32(d.colours_used) || !in.U32(important))
      return std::nullopt;
    if (d.compression == kBitfields || d.compression == kAlphaBitfields) {
      // The masks follow the 40-byte header, inside larger headers or after the smaller one.
      if (!in.U32(d.masks.r) || !in.U32(d.masks.g) || !in.U32(d.masks.b)) return std::nullopt;
      // Headers of 56 bytes or more include an alpha mask slot. With a 40-byte header, only
      // alpha-bitfields compression appends one.
      if (d.size >= 56 || d.compression == kAlphaBitfields) {
        if (!in.U32(d.masks.a)) return std::nullopt;
      }
    }
  } else {
    return std::nullopt;
  }
  d.top_down = height < 0;
  // Negating in 64 bits keeps INT32_MIN from overflowing.
  int64_t abs_height = d.top_down ? -int64_t(height) : height;
  // Example: a 32x32 icon stores a height of 64.
  if (in_icon) abs_height /= 2;  // an icon's DIB holds the colour rows and then the mask rows
  // A negative width read through I32 fails here, since PlausibleSize needs w > 0.
  if (!PlausibleSize(width, abs_height)) return std::nullopt;
  d.width = width, d.height = int(abs_height);
  return d;
}

// The palette of a DIB of 8 bits or fewer (empty above), from *pos, which it moves past it.
std::optional<std::vector<uint32_t>> ReadPalette(ByteSpan data, const DibHeader& d, size_t* pos) {
  std::vector<uint32_t> palette;
  if (d.bpp > 8) return palette;
  // Example: 4 bpp with colours_used 0 gives 16 entries.
  size_t count = d.colours_used ? d.colours_used : size_t(1) << d.bpp;
  if (count > 256) return std::nullopt;
  // Core headers store 3-byte B,G,R entries. Info headers add a fourth byte, which is skipped.
  size_t entry = d.size == 12 ? 3 : 4;
  ByteReader pr(data, *pos);
  for (size_t i = 0; i < count; ++i) {
    uint8_t b, g, r;
    if (!pr.U8(b) || !pr.U8(g) || !pr.U8(r) || (entry == 4 && !pr.Skip(1))) return std::nullopt;
    // Every palette colour is made opaque; the stored fourth byte is ignored.
    palette.push_back(0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
  }
  *pos += count * entry;
  return palette;
}

// One pixel of an uncompressed row: a palette index, masked bits, or bytes in B, G, R (, A).
uint32_t ReadPixel(ByteSpan data, const DibHeader& d, size_t row_pos, int x, ByteReader& r,
                   const std::vector<uint32_t>& palette, bool use_masks) {
  // Indexed pixels are packed most significant bit first, each found by its bit offset in the row.
  // Example at 4 bpp: x = 3 is bit 12, so byte 1 with shift 8-4-4 = 0, the low nibble. The index
  // is read through its own reader, so a missing byte reads as index 0.
  if (d.bpp <= 8) {
    size_t bit = size_t(x) * d.bpp;
    ByteReader b(data, row_pos + bit / 8);
    uint8_t byte = 0;
    b.U8(byte);
    uint32_t index = (byte >> (8 - d.bpp - bit % 8)) & ((1u << d.bpp) - 1);
    return index < palette.size() ? palette[index] : 0xFF000000u;
  }
  // This path consumes 2 or 4 bytes from r. The caller positions r at the row's start, so
  // successive x values step through the row.
  if (use_masks) {
    uint32_t v = 0;
    if (d.bpp == 16) {
      uint16_t v16 = 0;
      r.U16(v16);
      v = v16;
    } else {
      r.U32(v);
    }
    uint32_t a = d.masks.a ? Channel(v, d.masks.a) : 255;
    return a << 24 | Channel(v, d.masks.r) << 16 | Channel(v, d.masks.g) << 8 |
           Channel(v, d.masks.b);
  }
  // Plain 24- and 32-bit pixels store bytes as B, G, R; 32-bit adds an alpha byte. A 24-bit pixel
  // is opaque.
  uint8_t b = 0, g = 0, rr = 0, a = 255;
  r.U8(b), r.U8(g), r.U8(rr);
  if (d.bpp == 32) r.U8(a);
  return uint32_t(a) << 24 | uint32_t(rr) << 16 | uint32_t(g) << 8 | b;
}

// An icon's AND mask after its colour rows: a set bit is a transparent pixel. A missing mask
// leaves the icon opaque.
void ApplyIconMask(ByteSpan data, const DibHeader& d, size_t mask_pos, Image& image) {
  const int w = d.width, h = d.height;
  // Mask rows hold 1 bit per pixel, padded to 4 bytes. Example: width 20 gives 4 bytes, width 40
  // gives 8.
  size_t mask_stride = ((size_t(w) + 31) / 32) * 4;
  for (int row = 0; row < h; ++row) {
    ByteReader r(data, mask_pos + size_t(row) * mask_stride);
    // A truncated mask stops here, and rows not reached keep the alpha their pixels were read
    // with.
    if (!r.Has(mask_stride)) break;
    for (int x = 0; x < w; ++x) {
      ByteReader b(data, mask_pos + size_t(row) * mask_stride + size_t(x) / 8);
      uint8_t byte = 0;
      b.U8(byte);
      int y = d.top_down ? row : h - 1 - row;
      uint32_t& p = image.At(x, y);
      // A set bit makes the pixel fully transparent. A clear bit forces it opaque, whatever alpha
      // its colour bytes held.
      p = (byte >> (7 - x % 8)) & 1 ? 0 : (p | 0xFF000000u);
    }
  }
}

}  // namespace

std::optional<Image> DecodeDib(ByteSpan data, size_t pos, bool in_icon, size_t pixel_offset) {
  const std::optional<DibHeader> header = ReadDibHeader(data, pos, in_icon);
  if (!header) return std::nullopt;
  const DibHeader& d = *header;
  const int w = d.width, h = d.height;
  // The palette follows the header. After a 40-byte header the bitfield masks (12 or 16 bytes)
  // come first; larger headers hold them inside.
  size_t palette_pos = pos + d.size;
  if (d.size == 40 && (d.compression == kBitfields || d.compression == kAlphaBitfields))
    palette_pos += d.compression == kAlphaBitfields ? 16 : 12;
  const std::optional<std::vector<uint32_t>> palette = ReadPalette(data, d, &palette_pos);
  if (!palette) return std::nullopt;
  // A BMP file passes the offset from its file header; icon entries pass 0.
  size_t bits_pos = pixel_offset ? pixel_offset : palette_pos;

  Image image(w, h);
  // Maps a file row to an image row. In a bottom-up file, row 0 becomes the image's last row.
  auto put = [&](int x, int file_row, uint32_t argb) {
    int y = d.top_down ? file_row : h - 1 - file_row;
    image.At(x, y) = argb;
  };

  if (d.compression == kRle8 || d.compression == kRle4) {
    // The RLE depth must match the compression, and RLE data cannot be top-down.
    if (d.bpp != (d.compression == kRle8 ? 8 : 4) || d.top_down) return std::nullopt;
    std::vector<uint8_t> indices;
    if (!DecodeRle(data, bits_pos, w, h, d.compression == kRle4, indices)) return std::nullopt;
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < w; ++x) {
        uint8_t i = indices[size_t(row) * size_t(w) + size_t(x)];
        put(x, row, i < palette->size() ? (*palette)[i] : 0xFF000000u);
      }
    return image;
  }
  if (d.compression != kRgb && d.compression != kBitfields && d.compression != kAlphaBitfields)
    return std::nullopt;
  const uint16_t bpp = d.bpp;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;
  DibHeader pixels = d;
  // Plain 16-bit data is 5-5-5, with the top bit unused.
  if (d.compression == kRgb && bpp == 16) pixels.masks = {0x7C00, 0x03E0, 0x001F, 0};
  // The masks decode every 16-bit pixel and every 32-bit bitfield pixel. Plain 32-bit and all
  // 24-bit pixels are read as bytes.
  bool use_masks = bpp == 16 || (bpp == 32 && d.compression != kRgb);

  // Rows are padded to 4 bytes. Example: width 3 at 24 bpp gives 9 bytes, so the stride is 12.
  size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  bool any_alpha = false;
  for (int row = 0; row < h; ++row) {
    const size_t row_pos = bits_pos + size_t(row) * stride;
    ByteReader r(data, row_pos);
    // A row that is not wholly present fails the decode rather than giving a partial image.
    if (!r.Has(stride)) return std::nullopt;
    for (int x = 0; x < w; ++x) {
      uint32_t argb = ReadPixel(data, pixels, row_pos, x, r, *palette, use_masks);
      // Marks whether any pixel is not opaque; for icons this decides whether the AND mask is
      // applied.
      if ((argb >> 24) != 0xFF) any_alpha = true;
      put(x, row, argb);
    }
  }
  // A 32-bit plain bitmap whose alpha bytes are all zero means "no alpha", as most writers use it.
  if (bpp == 32 && d.compression == kRgb && !in_icon) {
    bool all_zero = true;
    for (uint32_t p : image.pixels) all_zero = all_zero && (p >> 24) == 0;
    if (all_zero) {
      for (uint32_t& p : image.pixels) p |= 0xFF000000u;
      any_alpha = false;
    }
  }
  // The mask's rows follow the colour rows. A 32-bit icon with real alpha keeps that alpha, and
  // its mask is not read.
  if (in_icon && !(bpp == 32 && any_alpha))
    ApplyIconMask(data, d, bits_pos + stride * size_t(h), image);
  // Pixels are stored premultiplied, once the mask has set the final alpha.
  for (uint32_t& p : image.pixels)
    p = Premultiply(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF, p >> 24);
  return image;
}

std::optional<Image> DecodeBmp(ByteSpan data) {
  ByteReader in(data, 10);
  uint32_t offset;
  // The 14-byte file header starts with "BM" and holds the offset of the pixel bits at byte 10.
  // The DIB header starts at byte 14.
  if (data.size() < 14 || data[0] != 'B' || data[1] != 'M' || !in.U32(offset)) return std::nullopt;
  if (offset >= data.size()) return std::nullopt;
  return DecodeDib(data, 14, false, offset);
}

std::vector<Image> DecodeIconImages(ByteSpan data) {
  std::vector<Image> images;
  ByteReader in(data);
  uint16_t reserved, type, count;
  if (!in.U16(reserved) || !in.U16(type) || !in.U16(count) || reserved != 0 ||
      (type != 1 && type != 2) || count == 0)
    return images;
  for (uint16_t i = 0; i < count; ++i) {
    // A 6-byte directory, then 16-byte entries. The first 8 bytes of each entry are skipped; the
    // size and offset follow at bytes 8 and 12.
    ByteReader entry(data, 6 + size_t(i) * 16);
    uint32_t size, offset;
    if (!entry.Skip(8) || !entry.U32(size) || !entry.U32(offset)) return {};
    // This is written as a subtraction so that offset + size cannot overflow.
    if (offset > data.size() || size > data.size() - offset) return {};
    ByteSpan body = data.subspan(offset, size);
    std::optional<Image> image = DetectPictureFormat(body) == PictureFormat::kPng
                                     ? DecodePng(body)
                                     : DecodeDib(body, 0, true, 0);
    // One unreadable entry discards every image, so the result is either all images or none.
    if (!image) return {};
    images.push_back(std::move(*image));
  }
  return images;
}

}  // namespace platform
