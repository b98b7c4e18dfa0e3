// Floods a window with events of one kind for a number of seconds, sending as fast as the server
// takes them and never reading anything back, as a hostile client on the display could:
// event_flood WINDOW configure|ping|expose|unknown|property SECONDS
// All but `property` are synthetic events; `property` changes a property of the program's group
// leader (WM_CLIENT_LEADER of the window), for which the server itself reports a PropertyNotify
// to the program each time. The leader is never mapped: the window manager, which would be
// flooded too by a shown window's properties, does not watch it. Prints how many it sent.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s WINDOW configure|ping|expose|unknown|property SECONDS\n",
                 argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  const Window w = std::strtoul(argv[1], nullptr, 0);
  const char* kind = argv[2];
  XEvent e{};
  e.xany.window = w;
  if (std::strcmp(kind, "configure") == 0) {
    e.type = ConfigureNotify;
    e.xconfigure.event = e.xconfigure.window = w;
    e.xconfigure.width = e.xconfigure.height = 100;
  } else if (std::strcmp(kind, "ping") == 0 || std::strcmp(kind, "unknown") == 0) {
    const bool ping = kind[0] == 'p';
    e.type = ClientMessage;
    e.xclient.format = 32;
    e.xclient.message_type = XInternAtom(d, ping ? "WM_PROTOCOLS" : "_FLOOD_UNKNOWN", False);
    if (ping) e.xclient.data.l[0] = long(XInternAtom(d, "_NET_WM_PING", False));
    e.xclient.data.l[2] = long(w);
  } else if (std::strcmp(kind, "property") == 0) {
    e.type = PropertyNotify;
    e.xproperty.atom = XInternAtom(d, "_FLOOD_PROPERTY", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* leader = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "WM_CLIENT_LEADER", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &n, &after, &leader) != Success ||
        !leader || n != 1)
      return 1;
    e.xany.window = *reinterpret_cast<Window*>(leader);
    XFree(leader);
  } else if (std::strcmp(kind, "expose") == 0) {
    e.type = Expose;
    e.xexpose.width = e.xexpose.height = 50;
  } else {
    return 2;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
  unsigned long sent = 0;
  while (std::chrono::steady_clock::now() < end) {
    for (int i = 0; i < 256; ++i, ++sent) {
      // A different place, or ping time, each time.
      if (e.type == ConfigureNotify) e.xconfigure.x = int(sent % 500);
      if (e.type == ClientMessage) e.xclient.data.l[1] = long(sent);
      if (e.type == PropertyNotify) {
        const long value = long(sent);
        XChangeProperty(d, e.xany.window, e.xproperty.atom, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
      } else {
        XSendEvent(d, w, False, NoEventMask, &e);
      }
    }
    XFlush(d);
  }
  XCloseDisplay(d);
  std::printf("%lu\n", sent);
  return 0;
}
