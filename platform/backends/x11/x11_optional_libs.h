// The X libraries that only some displays or some windows need, opened on first use with
// os::Library so that a start that does not need them maps none: Xcursor (themed and picture
// pointers; the program's own windows use the default arrow) and Xinerama (the primary monitor
// on servers without RandR 1.5 monitors).
#pragma once

#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/Xinerama.h>

namespace platform::x11 {

struct XcursorFunctions {
  decltype(&XcursorImageCreate) ImageCreate = nullptr;
  decltype(&XcursorImageLoadCursor) ImageLoadCursor = nullptr;
  decltype(&XcursorImageDestroy) ImageDestroy = nullptr;
  decltype(&XcursorLibraryLoadCursor) LibraryLoadCursor = nullptr;
};

struct XineramaFunctions {
  decltype(&XineramaIsActive) IsActive = nullptr;
  decltype(&XineramaQueryScreens) QueryScreens = nullptr;
};

// Null when the library is not installed (the core cursor font, or the whole screen, is used).
const XcursorFunctions* Xcursor();
const XineramaFunctions* Xinerama();

}  // namespace platform::x11
