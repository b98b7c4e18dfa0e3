// The little of UTF-8 the platform needs: how long a sequence is by its first byte, and the code
// point it holds. Malformed or cut sequences give what their bytes allow, never a read past the
// end.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// 1 for ASCII and stray continuation bytes, else 2, 3 or 4 by the lead byte.
constexpr size_t Utf8SequenceLength(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// The code point at the start of s (0 for an empty s); a cut sequence gives its first byte.
constexpr char32_t FirstCodePoint(std::string_view s) {
  if (s.empty()) return 0;
  const auto lead = static_cast<unsigned char>(s[0]);
  const size_t n = Utf8SequenceLength(lead);
  if (n == 1 || s.size() < n) return lead;
  char32_t cp = lead & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

}  // namespace platform
