// An Image as Windows' GDI describes it: a top-down, 32-bit DIB with no padding, whose BGRA bytes
// are the Image's 0xAARRGGBB pixels as they lie in memory. For the Windows backend and text engine.
#pragma once

#include <windows.h>

namespace platform::os {

inline BITMAPINFO ImageBitmapInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace platform::os
