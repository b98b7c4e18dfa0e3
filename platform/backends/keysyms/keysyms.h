// Keysyms to the forms' key codes (core/message.h). X11 and xkbcommon number keysyms alike, so
// both Linux backends map keys here.
#pragma once

#include <cstdint>

namespace platform {

// The key code of a keysym; 0 for a key the program has no code for.
int32_t KeyCodeOfKeysym(uint32_t keysym);

}  // namespace platform
