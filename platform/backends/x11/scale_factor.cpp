#include "platform/backends/x11/scale_factor.h"

#include <algorithm>
#include <charconv>

namespace platform {
namespace {

// A whole number that fills `s` but for surrounding blanks; nothing otherwise.
bool ParseWhole(std::string_view s, long* value) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value);
  return ec == std::errc() && end == s.data() + s.size();
}

// The Xft.dpi resource in whole dots per inch (a fraction, as "192.5", is cut); 0 when absent.
long XftDpi(std::string_view resources) {
  long dpi = 0;
  while (!resources.empty()) {
    size_t eol = resources.find('\n');
    std::string_view line = resources.substr(0, eol);
    resources.remove_prefix(eol == std::string_view::npos ? resources.size() : eol + 1);
    constexpr std::string_view kName = "Xft.dpi:";
    if (line.substr(0, kName.size()) != kName) continue;
    std::string_view value = line.substr(kName.size());
    value = value.substr(0, value.find('.'));
    long v = 0;
    if (ParseWhole(value, &v) && v > 0) dpi = v;  // the last line that says it counts
  }
  return dpi;
}

}  // namespace

Scale ChooseScale(const char* gdk_scale, std::string_view resources) {
  constexpr long kStep = Scale::kUnscaledDpi / 4;
  long dpi = 0;
  if (gdk_scale && *gdk_scale) {
    // As GTK reads it: the number it starts with; anything else, or less than 1, is 1.
    std::string_view v = gdk_scale;
    std::string_view digits = v.substr(0, std::min(v.find_first_not_of("0123456789"), v.size()));
    long factor = 0;
    if (!ParseWhole(digits, &factor) || factor < 1) factor = 1;
    dpi = std::min<long>(factor, Scale::kMaxDpi / Scale::kUnscaledDpi) * Scale::kUnscaledDpi;
  } else {
    dpi = std::min<long>(XftDpi(resources), Scale::kMaxDpi) / kStep * kStep;
  }
  return Scale(int(dpi));  // at least 1
}

}  // namespace platform
