/*
 * Turns an X keysym into the program's key code: letters of either case, digits and F1 to F12 by
 * their offset in a contiguous keysym range, a few named keys one by one through the switch, and 0
 * for every other keysym.
 */
#include "platform/backends/keysyms/keysyms.h"

#include <X11/keysym.h>

#include "platform/core/message.h"

namespace platform {

int32_t KeyCodeOfKeysym(uint32_t s) {
  // Lower and upper case give the same code, the upper-case letter: XK_c and XK_C both give 'C'.
  if (s >= XK_a && s <= XK_z) return int32_t('A' + (s - XK_a));
  if (s >= XK_A && s <= XK_Z) return int32_t('A' + (s - XK_A));
  if (s >= XK_0 && s <= XK_9) return int32_t('0' + (s - XK_0));
  if (s >= XK_F1 && s <= XK_F12) return int32_t(key::kF1 + (s - XK_F1));
  switch (s) {
    case XK_Escape:
      return key::kEscape;
    case XK_Return:
    case XK_KP_Enter:
      return key::kReturn;
    case XK_Tab:
    // Shift+Tab arrives as XK_ISO_Left_Tab, so it is still Tab.
    case XK_ISO_Left_Tab:
      return key::kTab;
    case XK_space:
      return key::kSpace;
    case XK_BackSpace:
      return key::kBack;
    case XK_Delete:
      return key::kDelete;
    case XK_Left:
      return key::kLeft;
    case XK_Right:
      return key::kRight;
    case XK_Up:
      return key::kUp;
    case XK_Down:
      return key::kDown;
    case XK_Shift_L:
    case XK_Shift_R:
      return key::kShift;
    case XK_Control_L:
    case XK_Control_R:
      return key::kControl;
    case XK_Alt_L:
    case XK_Alt_R:
      return key::kMenu;
    default:
      return 0;
  }
}

}  // namespace platform
