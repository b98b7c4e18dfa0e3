// Text at the seam with a system whose interfaces take UTF-16 (Windows' W functions): UTF-8
// inside the program, UTF-16 only in the call. Invalid UTF-8 becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace platform::os {

std::wstring Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::wstring_view utf16);

}  // namespace platform::os
