// Sends a window a structure notification it did not get from the server, as a hostile client
// on the same display could: forge_event WINDOW destroy|unmap|map|focus
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WINDOW destroy|unmap|map|focus\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  Window w = std::strtoul(argv[1], nullptr, 0);
  XEvent e{};
  e.xany.window = w;
  if (std::strcmp(argv[2], "destroy") == 0) {
    e.type = DestroyNotify;
    e.xdestroywindow.event = e.xdestroywindow.window = w;
  } else if (std::strcmp(argv[2], "unmap") == 0) {
    e.type = UnmapNotify;
    e.xunmap.event = e.xunmap.window = w;
  } else if (std::strcmp(argv[2], "map") == 0) {
    e.type = MapNotify;
    e.xmap.event = e.xmap.window = w;
  } else if (std::strcmp(argv[2], "focus") == 0) {
    e.type = FocusIn;
    e.xfocus.mode = NotifyNormal;
    e.xfocus.detail = NotifyNonlinear;
  } else {
    return 2;
  }
  long mask = e.type == FocusIn ? FocusChangeMask : StructureNotifyMask;
  int ok = XSendEvent(d, w, False, mask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return ok ? 0 : 1;
}
