#include "platform/system/utf16.h"

#include "platform/base/utf8.h"

namespace platform::os {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at the start of s and its length in bytes; U+FFFD (one byte) for anything that
// is not well-formed UTF-8: a stray or missing continuation byte, an overlong form, a surrogate.
char32_t Decode(std::string_view s, size_t* length) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const size_t n = Utf8SequenceLength(lead);
  *length = 1;
  if (n == 1) return lead < 0x80 ? lead : kReplacement;
  if (s.size() < n) return kReplacement;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return kReplacement;
  const char32_t cp = FirstCodePoint(s.substr(0, n));
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  *length = n;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::wstring Utf8ToUtf16(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (size_t i = 0, n = 0; i < utf8.size(); i += n) {
    char32_t cp = Decode(utf8.substr(i), &n);
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
      cp -= 0x10000;
      out += wchar_t(0xD800 + (cp >> 10));
      out += wchar_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += wchar_t(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = char32_t(utf16[i]);
    if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp <= 0xDFFF) {
      // A high surrogate followed by a low one is one code point; a lone one is not a character.
      const bool pair = cp < 0xDC00 && i + 1 < utf16.size() && char32_t(utf16[i + 1]) >= 0xDC00 &&
                        char32_t(utf16[i + 1]) <= 0xDFFF;
      cp = pair ? 0x10000 + ((cp - 0xD800) << 10) + (char32_t(utf16[++i]) - 0xDC00) : kReplacement;
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace platform::os
