// GIF: the first frame, drawn on the logical screen, with its transparent colour.
#include "platform/picture/decode.h"

namespace platform {
namespace {

// Each entry becomes an opaque 0xFFRRGGBB word. If the input ends early the function fails and the
// palette keeps the entries read so far.
bool ReadPalette(ByteReader& in, int count, std::vector<uint32_t>& palette) {
  palette.clear();
  for (int i = 0; i < count; ++i) {
    uint8_t r, g, b;
    if (!in.U8(r) || !in.U8(g) || !in.U8(b)) return false;
    palette.push_back(0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
  }
  return true;
}

// A chain of sub-blocks is a length byte followed by that many bytes, ended by a zero length. The
// function fails if the input ends before the zero length.
bool SkipSubBlocks(ByteReader& in) {
  for (;;) {
    uint8_t n;
    if (!in.U8(n)) return false;
    if (n == 0) return true;
    if (!in.Skip(n)) return false;
  }
}

// LZW-decodes the image data's sub-blocks into at most `count` palette indices.
bool Lzw(ByteReader& in, int min_code_size, size_t count, std::vector<uint8_t>& out) {
  // Outside 2 to 8 the clear code would pass 256 and the first code width could not grow within
  // the 4096-entry table.
  if (min_code_size < 2 || min_code_size > 8) return false;
  // All sub-blocks are first joined into one buffer, so a code can be read across a block
  // boundary.
  std::vector<uint8_t> data;
  for (;;) {
    uint8_t n;
    if (!in.U8(n)) return false;
    if (n == 0) break;
    // Checking the length up front means none of the per-byte reads below can fail, so their
    // results are ignored.
    if (!in.Has(n)) return false;
    size_t old_size = data.size();
    data.resize(old_size + n);
    for (size_t i = 0; i < n; ++i) in.U8(data[old_size + i]);
  }
  // Example: min_code_size 2 gives clear 4, end 5, the first free table code 6 and codes 3 bits
  // wide.
  const int clear = 1 << min_code_size, end = clear + 1;
  std::vector<uint16_t> prefix(4096);
  std::vector<uint8_t> suffix(4096), stack;
  stack.reserve(4096);
  int code_size = min_code_size + 1, next = end + 1, previous = -1;
  uint8_t first = 0;
  uint32_t bits = 0;
  int bit_count = 0;
  size_t pos = 0;
  // Codes below clear are literals: their suffix is the byte itself. The chain walk stops before
  // it would read a literal's prefix.
  for (int c = 0; c < clear; ++c) suffix[size_t(c)] = uint8_t(c);
  out.clear();
  while (out.size() < count) {
    while (bit_count < code_size) {
      // Data that runs out mid-image still gives success when at least one index was decoded, so
      // the caller draws a partial frame. With nothing decoded it is a failure.
      if (pos >= data.size()) return !out.empty();  // short data keeps what was decoded
      // Codes are packed least significant bit first, so each new byte goes above the bits already
      // held.
      bits |= uint32_t(data[pos++]) << bit_count;
      bit_count += 8;
    }
    int code = int(bits & ((1u << code_size) - 1));
    bits >>= code_size;
    bit_count -= code_size;
    if (code == clear) {
      code_size = min_code_size + 1, next = end + 1, previous = -1;
      continue;
    }
    if (code == end) break;
    // The first code after a clear must be a literal. It is emitted and adds no table entry.
    if (previous < 0) {
      if (code >= clear) return false;
      out.push_back(uint8_t(code));
      previous = code, first = uint8_t(code);
      continue;
    }
    int in_code = code;
    stack.clear();
    // A code equal to next is not in the table yet. Its string is the previous string plus that
    // string's first byte, so the first byte is pushed and previous is decoded.
    if (code >= next) {
      if (code > next) return false;
      stack.push_back(first);
      code = previous;
    }
    while (code >= clear) {
      // A chain can never be longer than the table, so a longer walk means malformed data.
      // Stopping here keeps the walk finite.
      if (stack.size() >= 4096) return false;
      stack.push_back(suffix[size_t(code)]);
      code = prefix[size_t(code)];
    }
    // After the walk, code is the literal that starts this string. It becomes the suffix of the
    // new entry and the first byte for the next code.
    first = uint8_t(code);
    stack.push_back(first);
    // The stack holds the string last byte first, so it is emitted in reverse. Output stops at
    // count even when the string is longer.
    for (auto it = stack.rbegin(); it != stack.rend() && out.size() < count; ++it)
      out.push_back(*it);
    // Once 4096 entries exist, no more are added and the width stays at 12 bits until a clear code
    // arrives.
    if (next < 4096) {
      prefix[size_t(next)] = uint16_t(previous);
      suffix[size_t(next)] = first;
      ++next;
      // The width grows when next reaches the current limit. Example: at 3 bits, adding entry 7
      // makes next 8, so the following codes are 4 bits wide.
      if (next == (1 << code_size) && code_size < 12) ++code_size;
    }
    // The code as read is kept, not the previous code that replaced it in the not-yet-in-table
    // case above.
    previous = in_code;
  }
  return true;
}

}  // namespace

std::optional<Image> DecodeGif(ByteSpan data) {
  ByteReader in(data);
  // The 6-byte signature and version are skipped unchecked.
  if (!in.Skip(6)) return std::nullopt;
  uint16_t screen_w, screen_h;
  uint8_t flags, background, aspect;
  if (!in.U16(screen_w) || !in.U16(screen_h) || !in.U8(flags) || !in.U8(background) ||
      !in.U8(aspect))
    return std::nullopt;
  std::vector<uint32_t> global, local;
  // Bit 0x80 marks a global colour table with 2 << (flags & 7) entries. Example: a field of 7
  // gives 256 entries, a field of 0 gives 2.
  if ((flags & 0x80) && !ReadPalette(in, 2 << (flags & 7), global)) return std::nullopt;
  // -1 matches no index. Each graphic control extension seen before the image can set it, and the
  // last one wins.
  int transparent = -1;
  for (;;) {
    uint8_t block;
    if (!in.U8(block)) return std::nullopt;
    if (block == 0x3B) return std::nullopt;  // trailer before any image
    if (block == 0x21) {
      uint8_t label;
      if (!in.U8(label)) return std::nullopt;
      if (label == 0xF9) {
        uint8_t size, gflags, index;
        uint16_t delay;
        // The block must be at least 4 bytes long to hold its fields; any extra bytes in the
        // declared size are skipped.
        if (!in.U8(size) || size < 4 || !in.U8(gflags) || !in.U16(delay) || !in.U8(index) ||
            !in.Skip(size - 4u))
          return std::nullopt;
        if (gflags & 1) transparent = index;
      }
      // For a graphic control extension this only reads the terminator after its fixed block. Any
      // other extension is skipped whole, sub-blocks and all.
      if (!SkipSubBlocks(in)) return std::nullopt;
      continue;
    }
    // Any block other than an extension or an image descriptor is a failure.
    if (block != 0x2C) return std::nullopt;
    uint16_t left, top, w, h;
    uint8_t iflags, min_code;
    if (!in.U16(left) || !in.U16(top) || !in.U16(w) || !in.U16(h) || !in.U8(iflags))
      return std::nullopt;
    if ((iflags & 0x80) && !ReadPalette(in, 2 << (iflags & 7), local)) return std::nullopt;
    // With no local table and no global table, the chosen palette is empty, so every index is
    // skipped below and the image stays as created.
    const std::vector<uint32_t>& palette = (iflags & 0x80) ? local : global;
    if (!in.U8(min_code)) return std::nullopt;
    // A zero screen size falls back to the image's far edge. Example: left 10 and width 20 give a
    // 30-pixel-wide screen.
    int sw = screen_w ? screen_w : left + w, sh = screen_h ? screen_h : top + h;
    // A zero-sized frame passes the check as 1; with count 0 Lzw decodes nothing, so the pixel
    // loop below never divides by w.
    if (!PlausibleSize(sw, sh) || !PlausibleSize(w ? w : 1, h ? h : 1)) return std::nullopt;
    std::vector<uint8_t> indices;
    // The expected count is w * h, so decoding stops at the frame's size even if more data
    // follows.
    if (!Lzw(in, min_code, size_t(w) * h, indices)) return std::nullopt;
    Image image(sw, sh);
    bool interlaced = iflags & 0x40;
    // Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, 4th from 2, 2nd
    // from 1.
    std::vector<int> rows;
    if (interlaced) {
      // Example: with h = 10 the passes give rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, and decoded row n
      // lands on rows[n].
      for (int start : {0, 4, 2, 1})
        for (int y = start; y < h; y += (start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2))
          rows.push_back(y);
    }
    // indices can be shorter than w * h after short data. The pixels it does not reach stay as the
    // Image was created.
    for (size_t i = 0; i < indices.size(); ++i) {
      int row = int(i / w), x = int(i % w);
      int y = interlaced ? rows[size_t(row)] : row;
      int sx = left + x, sy = top + y;
      // Pixels that fall outside the logical screen are dropped.
      if (sx >= sw || sy >= sh) continue;
      uint8_t index = indices[i];
      // Transparent indices and indices past the palette leave the screen pixel untouched.
      if (index == transparent || index >= palette.size()) continue;
      image.At(sx, sy) = palette[index];
    }
    return image;
  }
}

}  // namespace platform
