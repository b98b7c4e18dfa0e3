#include "platform/backends/x11/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backends/x11/randr_monitors.h"
#include "platform/backends/x11/x11_optional_libs.h"
#include "platform/system/system.h"

namespace platform::x11 {
namespace {

// Errors are asynchronous. Those another client can cause are expected and ignored: any request
// on a window it has destroyed (BadWindow, BadDrawable), and the focus or a restack asked for a
// window that is not viewable yet or any more (BadMatch). Anything else is a fault of ours: it is
// said on standard error, never fatal.
extern "C" int OnXError(Display* d, XErrorEvent* e) {
  const bool expected = e->error_code == BadWindow || e->error_code == BadDrawable ||
                        (e->error_code == BadMatch && (e->request_code == X_SetInputFocus ||
                                                       e->request_code == X_ConfigureWindow));
  if (!expected) {
    char text[128] = {};
    XGetErrorText(d, e->error_code, text, sizeof text);
    os::Diagnose("X error %s (request %d.%d)", text, int(e->request_code), int(e->minor_code));
  }
  return 0;
}

// An error read with the events (a request of Xlib's, whose errors come that way): said as
// Xlib would have said it.
void OnXcbError(Display* d, const xcb_generic_error_t& error) {
  XErrorEvent e{};
  e.type = 0;
  e.display = d;
  e.resourceid = error.resource_id;
  e.serial = error.full_sequence;
  e.error_code = error.error_code;
  e.request_code = error.major_code;
  e.minor_code = uint8_t(error.minor_code);
  OnXError(d, &e);
}

// Whether something listens where a display name points: the local socket of ":N" (or
// "unix:N"), or TCP port 6000 + N of "host:N". Tells a refused connection from a missing server,
// which XOpenDisplay does not.
bool ServerListensAt(const char* name) {
  std::string display(name);
  size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  int number = std::atoi(display.c_str() + colon + 1);
  if (host.empty() || host == "unix") {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    if (ok) return true;
    // The abstract socket, which Xvfb and Xorg also listen on.
    a.sun_path[0] = '\0';
    std::snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "%s", path.c_str());
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a),
                            socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0;
    if (fd >= 0) close(fd);
    return ok;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0)
    return false;
  bool ok = false;
  for (addrinfo* i = found; i && !ok; i = i->ai_next) {
    int fd = socket(i->ai_family, i->ai_socktype | SOCK_CLOEXEC, i->ai_protocol);
    ok = fd >= 0 && connect(fd, i->ai_addr, i->ai_addrlen) == 0;
    if (fd >= 0) close(fd);
  }
  freeaddrinfo(found);
  return ok;
}

// ":N.S" names screen S of the server at ":N". When the server lets us in without the screen
// part, it has no such screen: what to say, else empty.
std::string ScreenMissing(const char* name) {
  const std::string display(name);
  const size_t colon = display.rfind(':');
  const size_t dot = colon == std::string::npos ? colon : display.find('.', colon);
  if (dot == std::string::npos) return {};
  const std::string server = display.substr(0, dot);
  Display* d = XOpenDisplay(server.c_str());
  if (!d) return {};
  const int screens = ScreenCount(d);
  XCloseDisplay(d);
  return "the X server at \"" + server + "\" has no screen " + display.substr(dot + 1) +
         " (it has " + std::to_string(screens) + (screens == 1 ? " screen, 0)" : " screens, 0 up)");
}

// A lost connection cannot be recovered from. Xlib would exit anyway; say why first.
[[noreturn]] void ConnectionLost() { os::EndOnLostConnection("the X server"); }

extern "C" int OnXIoError(Display*) { ConnectionLost(); }

}  // namespace

std::unique_ptr<Connection> Connection::Open(std::string* why) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    *why = "DISPLAY is not set: there is no display to show the windows on";
    return nullptr;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::string cause = "no X server answers there";
    if (ServerListensAt(name)) {
      cause = ScreenMissing(name);
      if (cause.empty())
        cause = "the X server refused the connection (no authorisation: check XAUTHORITY or xhost)";
    }
    *why = std::string("cannot open the display \"") + name + "\": " + cause;
    return nullptr;
  }
  // Every pixel is computed in true colour; a palette display would show noise.
  const Visual* visual = DefaultVisual(d, DefaultScreen(d));
  if (visual->c_class != TrueColor) {
    static const char* const kClasses[] = {"StaticGray",  "GrayScale", "StaticColor",
                                           "PseudoColor", "TrueColor", "DirectColor"};
    int c = visual->c_class;
    *why = std::string("the display's default visual is ") +
           (c >= 0 && c < 6 ? kClasses[c] : "of an unknown class") + " at depth " +
           std::to_string(DefaultDepth(d, DefaultScreen(d))) +
           ": this program draws only on true-colour displays";
    XCloseDisplay(d);
    return nullptr;
  }
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIoError);
  return std::unique_ptr<Connection>(new Connection(d));
}

Connection::Connection(Display* d)
    : display_(d),
      screen_(DefaultScreen(d)),
      root_(RootWindow(d, screen_)),
      events_(d, OnXcbError, ConnectionLost) {
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_STATE",
                         "WM_CHANGE_STATE",
                         "WM_TRANSIENT_FOR",
                         "WM_CLIENT_MACHINE",
                         "UTF8_STRING",
                         "_NET_WM_NAME",
                         "_NET_WM_ICON",
                         "_NET_WM_PID",
                         "_NET_WM_PING",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_SKIP_TASKBAR",
                         "_NET_WM_STATE_SKIP_PAGER",
                         "_NET_WM_STATE_ABOVE",
                         "_NET_WM_STATE_HIDDEN",
                         "_NET_WM_STATE_MAXIMIZED_VERT",
                         "_NET_WM_STATE_MAXIMIZED_HORZ",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_FRAME_EXTENTS",
                         "_NET_REQUEST_FRAME_EXTENTS",
                         "_NET_SUPPORTING_WM_CHECK",
                         "_NET_WM_MOVERESIZE",
                         "_MOTIF_WM_HINTS",
                         "_LANSHAJI_REQUEST",
                         "_LANSHAJI_ANSWER",
                         "_LANSHAJI_DISABLED",
                         "_NET_SUPPORTED",
                         "_NET_WM_STATE_MODAL",
                         "_NET_WM_USER_TIME",
                         "WM_CLIENT_LEADER",
                         "_LANSHAJI_TIMESTAMP"};
  constexpr int kCount = sizeof names / sizeof names[0];
  static_assert(kCount * sizeof(Atom) == sizeof(Atoms));
  // One round trip for all of them.
  XInternAtoms(d, const_cast<char**>(names), kCount, False, reinterpret_cast<Atom*>(&atoms_));
}

Connection::~Connection() { XCloseDisplay(display_); }

namespace {

std::vector<long> Values32(const xcb_get_property_reply_t* reply, Atom type) {
  std::vector<long> values;
  if (!reply || reply->type != type || reply->format != 32) return values;
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
  const int n = xcb_get_property_value_length(reply) / 4;
  values.assign(v, v + std::max(n, 0));
  return values;
}

}  // namespace

std::vector<long> Connection::Read32(::Window w, Atom property, Atom type, long limit) {
  auto reply = events_.Await<xcb_get_property_reply_t>(
      xcb_get_property(events_.xcb(), 0, xcb_window_t(w), xcb_atom_t(property), xcb_atom_t(type), 0,
                       uint32_t(limit)));
  return Values32(reply.get(), type);
}

void Connection::SendClientMessage(::Window destination, uint32_t event_mask, ::Window window,
                                   Atom type, std::initializer_list<long> data) {
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = xcb_window_t(window);
  e.type = xcb_atom_t(type);
  int i = 0;
  for (long v : data) e.data.data32[i++] = uint32_t(v);
  xcb_send_event(events_.xcb(), 0, xcb_window_t(destination), event_mask,
                 reinterpret_cast<const char*>(&e));
}

bool Connection::Translate(::Window from, ::Window to, Point p, Point* out) {
  auto reply = events_.Await<xcb_translate_coordinates_reply_t>(xcb_translate_coordinates(
      events_.xcb(), xcb_window_t(from), xcb_window_t(to), int16_t(p.x), int16_t(p.y)));
  if (!reply || !reply->same_screen) return false;
  *out = {reply->dst_x, reply->dst_y};
  return true;
}

bool Connection::HasWindowManager() {
  // A window's _NET_SUPPORTING_WM_CHECK, asked now and read when `named` is given the request:
  // the window it names, or 0.
  auto ask = [&](::Window w) {
    return xcb_get_property(events_.xcb(), 0, xcb_window_t(w),
                            xcb_atom_t(atoms_.net_supporting_wm_check), XA_WINDOW, 0, 1);
  };
  auto named = [&](xcb_get_property_cookie_t asked) {
    const std::vector<long> v =
        Values32(events_.Await<xcb_get_property_reply_t>(asked).get(), XA_WINDOW);
    return v.size() == 1 ? ::Window(v[0]) : ::Window(0);
  };
  if (wm_check_) {
    // The manager seen last, confirmed in one round trip: the root's pointer to its check window
    // and that window's pointer to itself are asked at once.
    const auto from_root = ask(root_), from_check = ask(wm_check_);
    const ::Window root_says = named(from_root), check_says = named(from_check);
    if (root_says == wm_check_ && check_says == wm_check_) return true;
  }
  // Else one after the other: the second read asks the window the first names.
  const ::Window child = named(ask(root_));
  if (!child || named(ask(child)) != child) {
    wm_check_ = 0;
    wm_supported_.clear();
    return false;
  }
  if (child != wm_check_) {
    // Another window manager: learn what it supports, once.
    wm_check_ = child;
    wm_supported_.clear();
    for (long atom : Read32(root_, atoms_.net_supported, XA_ATOM, 4096))
      wm_supported_.push_back(Atom(atom));
  }
  return true;
}

bool Connection::WindowManagerSupports(Atom feature) const {
  return std::find(wm_supported_.begin(), wm_supported_.end(), feature) != wm_supported_.end();
}

Rect Connection::PrimaryMonitor() {
  if (!primary_) primary_ = AskPrimaryMonitor();
  return *primary_;
}

namespace {

// RandR's requests are written here as the protocol has them, with only the reply layouts from
// libxcb-randr's header: its library would be one more to map at every start, and it asks for
// the extension with a round trip of libxcb's own, which reads the events before its answer past
// the filter.
struct RandrQueryVersion {
  uint8_t major, minor = XCB_RANDR_QUERY_VERSION;
  uint16_t length = 3;
  uint32_t major_version = 1, minor_version = 5;
};
struct RandrGetMonitors {
  uint8_t major, minor = XCB_RANDR_GET_MONITORS;
  uint16_t length = 3;
  uint32_t window;
  uint8_t get_active = 1, pad[3] = {};
};
static_assert(sizeof(RandrQueryVersion) == 12 && sizeof(RandrGetMonitors) == 12);

// Sends a request with a reply whose every byte is given; its cookie.
template <class Request>
xcb_void_cookie_t SendWithReply(xcb_connection_t* c, const Request& request) {
  iovec parts[3];  // libxcb uses the two before the request
  parts[2] = {const_cast<Request*>(&request), sizeof request};
  xcb_protocol_request_t info{.count = 1, .ext = nullptr, .opcode = request.minor, .isvoid = 0};
  return {xcb_send_request(c, XCB_REQUEST_RAW, parts + 2, &info)};
}

}  // namespace

int Connection::ExtensionOpcode(const char* name) {
  auto reply = events_.Await<xcb_query_extension_reply_t>(
      xcb_query_extension(events_.xcb(), uint16_t(std::strlen(name)), name));
  return reply && reply->present ? reply->major_opcode : 0;
}

Rect Connection::AskPrimaryMonitor() {
  Rect screen{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
  xcb_connection_t* c = events_.xcb();
  if (randr_ < 0) {
    const int major = ExtensionOpcode("RANDR");
    auto version = major ? events_.Await<xcb_randr_query_version_reply_t>(
                               SendWithReply(c, RandrQueryVersion{.major = uint8_t(major)}))
                         : nullptr;
    const bool monitors = version && (version->major_version > 1 || version->minor_version >= 5);
    randr_ = monitors ? major : 0;
  }
  if (randr_) {
    auto reply = events_.Await<xcb_randr_get_monitors_reply_t>(
        SendWithReply(c, RandrGetMonitors{.major = uint8_t(randr_), .window = uint32_t(root_)}));
    const Rect found = reply ? PrimaryMonitorOf(*reply) : Rect{};
    if (!found.Empty()) return found;
  }
  const XineramaFunctions* xinerama = Xinerama();
  if (xinerama && xinerama->IsActive(display_)) {
    int n = 0;
    XineramaScreenInfo* screens = xinerama->QueryScreens(display_, &n);
    Rect found;
    if (screens && n > 0)
      found = {screens[0].x_org, screens[0].y_org, screens[0].width, screens[0].height};
    if (screens) XFree(screens);
    if (!found.Empty()) return found;
  }
  return screen;
}

}  // namespace platform::x11
