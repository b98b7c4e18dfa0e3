// Times a program from outside, as a person would see it:
//   probe start TITLE COMMAND...  starts COMMAND and prints the milliseconds from exec to the
//                                 window titled TITLE being mapped and to its pixels being final
//                                 (the first moment its image equals the image it settles on),
//                                 then the program's pid; the program is left running.
//   probe click TITLE X Y NEWTITLE  clicks (X, Y) in the window TITLE and prints the same two
//                                 times for the window NEWTITLE that the click opens.
//   probe start-region X Y W H COMMAND...  starts COMMAND and prints the milliseconds from exec
//                                 to the screen's rectangle being final, then the pid: for a
//                                 program whose windows are no X windows (a Wayland client,
//                                 shown by a compositor nested in the X server).
// With PROBE_INPUT_DISPLAY set, the click goes to that display (weston's own window on an Xvfb,
// where the program runs on XWayland): the pointer leaves and enters weston's window there, as
// weston's X11 backend takes the absolute position only when the pointer enters.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window's title in UTF-8: _NET_WM_NAME, else WM_NAME's bytes (a program may write WM_NAME
// in another encoding, as Wine writes compound text).
std::string TitleOf(Display* d, Window w) {
  static const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  static const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(d, w, net_wm_name, 0, 1024, False, utf8, &type, &format, &n, &after,
                         &data) == Success &&
      data && type == utf8 && format == 8)
    out.assign(reinterpret_cast<char*>(data), n);
  if (data) XFree(data);
  if (!out.empty()) return out;
  XTextProperty p{};
  if (XGetWMName(d, w, &p) && p.value) out.assign(reinterpret_cast<char*>(p.value), p.nitems);
  if (p.value) XFree(p.value);
  return out;
}

Window FindByTitle(Display* d, Window root, const std::string& title) {
  Window r, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, root, &r, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    if (TitleOf(d, children[i]) == title)
      found = children[i];
    else
      found = FindByTitle(d, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

struct Area {
  int x = 0, y = 0;
  unsigned w = 0, h = 0;
};

// The hash of the window's image, or of the region of it.
uint64_t ImageHash(Display* d, Window w, const Area* region = nullptr) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  const Area whole{0, 0, unsigned(a.width), unsigned(a.height)};
  const Area& r = region ? *region : whole;
  XImage* img = XGetImage(d, w, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
  if (!img) return 0;
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < img->height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(img->data + y * img->bytes_per_line);
    for (int x = 0; x < img->width * 4; ++x) h = (h ^ row[x]) * 1099511628211ull;
  }
  XDestroyImage(img);
  return h;
}

// When the window's image (or the region of it) last changed, once it has not changed for
// 600 ms; with `first_change`, not before the image has changed once (within 10 s).
Clock::time_point SettledAt(Display* d, Window w, const Area* region = nullptr,
                            bool first_change = false) {
  // An image shows the window as it was when it was asked for: that moment is what counts.
  Clock::time_point changed = Clock::now();
  const Clock::time_point give_up = changed + std::chrono::seconds(10);
  uint64_t last = ImageHash(d, w, region);
  bool moved = !first_change;
  while (!moved ? Clock::now() < give_up : Ms(changed, Clock::now()) < 600) {
    Clock::time_point asked = Clock::now();
    uint64_t h = ImageHash(d, w, region);
    if (h != last) {
      last = h;
      changed = asked;
      moved = true;
    }
    usleep(500);
  }
  return changed;
}

// Waits for a window titled `title` to be mapped (watching the root's children as they come),
// then polls its image until it has not changed for 600 ms. Times are from t0. The wait is for
// events: asking the server again and again would take from the programs being measured the
// server and the CPU they need.
bool Watch(Display* d, const std::string& title, Clock::time_point t0, double* map_ms,
           double* final_ms) {
  Window root = DefaultRootWindow(d), target = 0;
  auto viewable = [&](Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  };
  auto found = [&](Window w) {
    target = w;
    *map_ms = Ms(t0, Clock::now());
  };
  auto deadline = Clock::now() + std::chrono::seconds(10);
  auto next_search = Clock::now() + std::chrono::milliseconds(100);
  while (!target && Clock::now() < deadline) {
    while (!target && XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == CreateNotify) {
        // Listened to from now on; whatever it did before is asked once.
        const Window w = e.xcreatewindow.window;
        XSelectInput(d, w, StructureNotifyMask | PropertyChangeMask);
        if (TitleOf(d, w) == title && viewable(w)) found(w);
      } else if ((e.type == MapNotify || e.type == PropertyNotify) &&
                 TitleOf(d, e.xany.window) == title &&
                 (e.type == MapNotify || viewable(e.xany.window))) {
        found(e.xany.window);
      }
    }
    if (target) break;
    if (Clock::now() >= next_search) {
      // A window made before the probe listened (or below another window) is searched for,
      // rarely.
      if (Window w = FindByTitle(d, root, title); w && viewable(w))
        found(w);
      else if (w)
        XSelectInput(d, w, StructureNotifyMask | PropertyChangeMask);
      next_search = Clock::now() + std::chrono::milliseconds(100);
      continue;
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, 5);
  }
  if (!target) return false;
  *final_ms = Ms(t0, SettledAt(d, target));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: probe start TITLE COMMAND... | probe click TITLE X Y NEWTITLE\n");
    return 1;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  double map_ms = 0, final_ms = 0;
  auto start = [](char** command) {
    pid_t pid = fork();
    if (pid == 0) {
      // The program must not hold the probe's output open: whoever reads it waits for its end.
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      close(null);
      execvp(command[0], command);
      _exit(127);
    }
    return pid;
  };
  if (std::strcmp(argv[1], "start-region") == 0 && argc >= 7) {
    const Area region{std::atoi(argv[2]), std::atoi(argv[3]), unsigned(std::atoi(argv[4])),
                      unsigned(std::atoi(argv[5]))};
    Clock::time_point t0 = Clock::now();
    pid_t pid = start(argv + 6);
    const Clock::time_point settled = SettledAt(d, DefaultRootWindow(d), &region, true);
    if (Ms(t0, settled) >= 10000) return 2;
    std::printf("%.1f %d\n", Ms(t0, settled), int(pid));
    return 0;
  }
  if (std::strcmp(argv[1], "start") == 0 && argc >= 4) {
    Clock::time_point t0 = Clock::now();
    pid_t pid = start(argv + 3);
    if (!Watch(d, argv[2], t0, &map_ms, &final_ms)) return 2;
    std::printf("%.1f %.1f %d\n", map_ms, final_ms, int(pid));
    return 0;
  }
  if (std::strcmp(argv[1], "click") == 0 && argc == 6) {
    Window w = FindByTitle(d, DefaultRootWindow(d), argv[2]);
    if (!w) return 2;
    int rx, ry;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), std::atoi(argv[3]), std::atoi(argv[4]), &rx,
                          &ry, &child);
    Display* input = d;
    if (const char* name = std::getenv("PROBE_INPUT_DISPLAY")) {
      input = XOpenDisplay(name);
      if (!input) return 1;
      XTestFakeMotionEvent(input, -1, DisplayWidth(input, DefaultScreen(input)) - 5, 5,
                           CurrentTime);
      XSync(input, False);
      usleep(50000);
    }
    XTestFakeMotionEvent(input, -1, rx, ry, CurrentTime);
    XSync(input, False);
    usleep(50000);
    Clock::time_point t0 = Clock::now();
    XTestFakeButtonEvent(input, 1, True, CurrentTime);
    XTestFakeButtonEvent(input, 1, False, CurrentTime);
    XFlush(input);
    if (!Watch(d, argv[5], t0, &map_ms, &final_ms)) return 2;
    std::printf("%.1f %.1f\n", map_ms, final_ms);
    return 0;
  }
  return 1;
}
