// Native windows: the class, creation with the frame styles the core asks for, showing,
// placing, activation, enabling, pointers, shapes and presenting.
#include "platform/backends/win32/win32_backend.h"

#include <imm.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/system/image_bitmap_win32.h"
#include "platform/system/utf16.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kClassName[] = L"LanshajiGiftsWindow";
constexpr wchar_t kIconResource[] = L"DEFAULT_ICON";  // the resource script's icon
// A message number the program never posts: a look at the queue for it finds nothing.
constexpr UINT kNeverPosted = WM_APP + 2;

DWORD StyleOf(const SurfaceSpec& s) {
  const WindowStyle& st = s.style;
  DWORD style = WS_CLIPCHILDREN;
  if (st.frame == FrameKind::kNone) return style | WS_POPUP;
  style |= st.caption ? WS_CAPTION : (WS_POPUP | WS_DLGFRAME);
  if (st.frame == FrameKind::kSizable) style |= WS_THICKFRAME;
  if (st.system_menu) style |= WS_SYSMENU;
  if (st.minimize_box) style |= WS_MINIMIZEBOX;
  if (st.maximize_box) style |= WS_MAXIMIZEBOX;
  return style;
}

DWORD ExStyleOf(const SurfaceSpec& s) {
  const WindowStyle& st = s.style;
  DWORD ex = 0;
  if (st.tool_window) ex |= WS_EX_TOOLWINDOW;
  if (st.topmost) ex |= WS_EX_TOPMOST;
  if (st.modal) ex |= WS_EX_DLGMODALFRAME;
  // Every window is owned (by the program's invisible owner at least); an owned window has a
  // task-bar button only when it asks for one.
  if (st.taskbar_button && !s.invisible) ex |= WS_EX_APPWINDOW;
  return ex;
}

HCURSOR StockCursor(StockPointer p) {
  LPCWSTR id = IDC_ARROW;
  switch (p) {
    case StockPointer::kNone:
    case StockPointer::kArrow:
      id = IDC_ARROW;
      break;
    case StockPointer::kCross:
      id = IDC_CROSS;
      break;
    case StockPointer::kIBeam:
      id = IDC_IBEAM;
      break;
    case StockPointer::kWait:
      id = IDC_WAIT;
      break;
    case StockPointer::kHelp:
      id = IDC_HELP;
      break;
    case StockPointer::kArrowWait:
      id = IDC_APPSTARTING;
      break;
    case StockPointer::kNotAllowed:
      id = IDC_NO;
      break;
    case StockPointer::kSizeAll:
      id = IDC_SIZEALL;
      break;
    case StockPointer::kSizeNeSw:
      id = IDC_SIZENESW;
      break;
    case StockPointer::kSizeNS:
      id = IDC_SIZENS;
      break;
    case StockPointer::kSizeNwSe:
      id = IDC_SIZENWSE;
      break;
    case StockPointer::kSizeWE:
      id = IDC_SIZEWE;
      break;
    case StockPointer::kUpArrow:
      id = IDC_UPARROW;
      break;
    case StockPointer::kHand:
      id = IDC_HAND;
      break;
  }
  return LoadCursorW(nullptr, id);
}

// A 32-bit top-down DIB of an Image's size, for an icon's or a pointer's colour plane.
HBITMAP BitmapOf(const Image& image) {
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = image.width;
  h.bV5Height = -image.height;
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS,
                                    &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (bitmap) std::memcpy(bits, image.pixels.data(), image.pixels.size() * 4);
  return bitmap;
}

HICON IconOf(const Image& image, bool is_icon, Point hot_spot = {}) {
  if (image.Empty()) return nullptr;
  HBITMAP colour = BitmapOf(image);
  // The colour plane's alpha decides; the AND mask is all zeros.
  const std::vector<uint8_t> zeros(size_t((image.width + 15) / 16 * 2) * size_t(image.height), 0);
  HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, zeros.data());
  ICONINFO info{is_icon ? TRUE : FALSE, DWORD(hot_spot.x), DWORD(hot_spot.y), mask, colour};
  HICON icon = colour && mask ? CreateIconIndirect(&info) : nullptr;
  if (colour) DeleteObject(colour);
  if (mask) DeleteObject(mask);
  return icon;
}

HMONITOR PrimaryMonitorHandle() { return MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY); }

RECT PrimaryMonitorRect() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(PrimaryMonitorHandle(), &info);
  return info.rcMonitor;
}

}  // namespace

Win32Backend* Win32Backend::current_ = nullptr;

UINT Win32Backend::RequestMessage() {
  static const UINT message = RegisterWindowMessageW(L"LanshajiGiftsRequest");
  return message;
}

std::unique_ptr<Win32Backend> Win32Backend::Open(std::string* why) {
  // No input method for any of the program's windows: they take no text, only keys (Esc, Tab,
  // Space, Enter and the mnemonics' letters), which a Chinese one, when on, would take into its
  // composition first. Under Wine, its context and window made as the first window appeared
  // took a tenth of the start.
  ImmDisableIME(DWORD(-1));
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  // No icon: the first window's become the class's (SetIcons). Registered with the resource's,
  // the class made a small copy of it at once: opening took 6.1 ms instead of 2.9 under Wine.
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc)) {
    *why = "the window class cannot be registered (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  std::unique_ptr<Win32Backend> b(new Win32Backend(DpiFunctions(DpiFunctions::SystemBinder())));
  // The primary monitor's DPI (96 is a scale of one; 120, 144, 168 and 192 are 125 to 200 %):
  // windows start on it. A window moved to a monitor of another DPI hears of it
  // (WM_DPICHANGED, where the manifest made the process per-monitor aware).
  b->scale_ = Scale(int(b->dpi_.MonitorDpi(PrimaryMonitorHandle())));
  // Another process's request reaches a window of ours even across integrity levels.
  ChangeWindowMessageFilter(RequestMessage(), MSGFLT_ADD);
  current_ = b.get();
  return b;
}

Win32Backend::~Win32Backend() {
  std::vector<WindowId> ids;
  for (auto& [id, w] : windows_) ids.push_back(id);
  for (WindowId id : ids) DestroySurface(id);
  if (wake_window_) DestroyWindow(wake_window_);
  // The class goes with the backend (its windows gone): the platform can be opened again.
  UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
  if (class_icons_) {
    DestroyIcon(class_icons_->big_icon);
    DestroyIcon(class_icons_->small_icon);
  }
  current_ = nullptr;
}

NativeWindow* Win32Backend::Find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

NativeWindow* Win32Backend::FindMade(WindowId id) {
  NativeWindow* w = Find(id);
  return w && w->hwnd ? w : nullptr;
}

Rect Win32Backend::PrimaryMonitor() {
  const RECT r = PrimaryMonitorRect();
  return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

int Win32Backend::ScreenDepth() {
  HDC screen = GetDC(nullptr);
  const int depth = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return depth;
}

RECT Win32Backend::FrameFor(const NativeWindow& w, Rect outer, Rect client) const {
  const RECT r = dpi_.WindowRectFor({0, 0, client.w, client.h}, w.style, w.ex_style, w.dpi);
  const int fw = int(r.right - r.left), fh = int(r.bottom - r.top);
  Point at{outer.x + (outer.w - fw) / 2, outer.y + (outer.h - fh) / 2};
  if (w.spec.centred) {
    // The centring formula on the real outer rectangle, inside the primary monitor.
    const RECT m = PrimaryMonitorRect();
    at = {int(m.left) + (int(m.right - m.left) - fw) / 2,
          int(m.top) + (int(m.bottom - m.top) - fh) / 2};
  }
  return {at.x, at.y, at.x + fw, at.y + fh};
}

bool Win32Backend::MakeNativeWindow(WindowId id, NativeWindow& w) {
  HWND owner = nullptr;
  if (NativeWindow* o = Find(w.spec.owner)) {
    if (!o->hwnd && !MakeNativeWindow(w.spec.owner, *o)) return false;
    owner = o->hwnd;
  }
  const RECT frame = FrameFor(w, w.spec.outer, w.spec.client);
  w.hwnd = CreateWindowExW(w.ex_style, kClassName, os::Utf8ToUtf16(w.spec.title).c_str(),
                           w.style | (w.disabled ? WS_DISABLED : 0), frame.left, frame.top,
                           frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  if (!w.hwnd) return false;
  by_hwnd_[w.hwnd] = id;
  return true;
}

bool Win32Backend::CreateSurface(WindowId id, const SurfaceSpec& spec) {
  NativeWindow w;
  w.spec = spec;
  w.style = StyleOf(spec);
  w.ex_style = ExStyleOf(spec);
  w.cursor = LoadCursorW(nullptr, IDC_ARROW);
  w.dpi = UINT(scale_.dpi());
  if (spec.invisible) {
    // Never shown, only an owner: its system window costs the first window the user sees as
    // much as that window's own. It is made with the first window it owns, or once the
    // program waits with nothing to do.
    windows_.emplace(id, w);
    owner_to_make_ = true;
    return true;
  }
  if (!MakeNativeWindow(id, w)) return false;
  SetIcons(w);
  windows_.emplace(id, w);
  return true;
}

namespace {

bool SameImage(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

void Win32Backend::SetIcons(NativeWindow& w) {
  const Icons* icons = w.spec.icons.get();
  if (!icons) {
    // The program's own icon, from its resource: the class has none, or another window's.
    const HINSTANCE self = GetModuleHandleW(nullptr);
    const auto small_icon =
        HICON(LoadImageW(self, kIconResource, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                         GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    SendMessageW(w.hwnd, WM_SETICON, ICON_SMALL, LPARAM(small_icon));
    SendMessageW(w.hwnd, WM_SETICON, ICON_BIG, LPARAM(LoadIconW(self, kIconResource)));
    return;
  }
  // The class's icons already: nothing to make or to send. Each icon sent is converted and
  // handed to the window manager at once under Wine, both sizes each time.
  if (class_icons_ && SameImage(icons->big, class_icons_->images.big) &&
      SameImage(icons->small, class_icons_->images.small))
    return;
  HICON big_icon = IconOf(icons->big, true), small_icon = IconOf(icons->small, true);
  const bool alone = std::all_of(windows_.begin(), windows_.end(),
                                 [](const auto& other) { return other.second.spec.invisible; });
  if (!class_icons_ && big_icon && small_icon && alone) {
    // The first window with icons, and no other to show the class's: its icons become the
    // class's, which every window showing the same ones then shares. The small one first, as
    // for a window's own (below): a class given a big icon while it has no small one has a small
    // copy scaled from it, which the small icon replaces at once (1.5 to 2.2 ms of a start under
    // Wine, of 3.7 for the icons).
    SetClassLongPtrW(w.hwnd, GCLP_HICONSM, LONG_PTR(small_icon));
    SetClassLongPtrW(w.hwnd, GCLP_HICON, LONG_PTR(big_icon));
    class_icons_ = ClassIcons{*icons, big_icon, small_icon};
    return;
  }
  w.big_icon = big_icon;
  w.small_icon = small_icon;
  // The small one first: a big icon set on a window without a small one has the system scale
  // a small copy of it, which the small icon would replace at once.
  if (small_icon) SendMessageW(w.hwnd, WM_SETICON, ICON_SMALL, LPARAM(small_icon));
  if (big_icon) SendMessageW(w.hwnd, WM_SETICON, ICON_BIG, LPARAM(big_icon));
}

void Win32Backend::MakeWaitingOwners() {
  owner_to_make_ = false;
  for (auto& [id, w] : windows_)
    if (!w.hwnd) MakeNativeWindow(id, w);
}

void Win32Backend::DestroySurface(WindowId id) {
  NativeWindow* w = Find(id);
  if (!w) return;
  NativeWindow gone = *w;
  windows_.erase(id);
  if (gone.hwnd) {
    by_hwnd_.erase(gone.hwnd);
    DestroyWindow(gone.hwnd);  // after the records: its messages now reach no window of ours
  }
  if (gone.custom_cursor) DestroyCursor(gone.custom_cursor);
  if (gone.big_icon) DestroyIcon(gone.big_icon);
  if (gone.small_icon) DestroyIcon(gone.small_icon);
}

void Win32Backend::Show(WindowId id, ShowMode mode) {
  NativeWindow* w = Find(id);
  if (!w || w->spec.invisible) return;
  static const int kShow[] = {SW_HIDE,          SW_SHOWNORMAL,    SW_SHOWNOACTIVATE,
                              SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_RESTORE};
  const bool appearing =
      mode != ShowMode::kHide && mode != ShowMode::kMinimized && !IsWindowVisible(w->hwnd);
  ShowWindow(w->hwnd, kShow[int(mode)]);
  if (appearing) PaintNow(w->hwnd);
}

void Win32Backend::PaintNow(HWND hwnd) {
  // The first frame is drawn before the loop looks for anything else: queued, WM_PAINT comes
  // after the input the window's appearing brings (the pointer over it, the activation), and
  // under Wine after the X events behind them too, 10 ms and more, while the window is on the
  // screen already, empty.
  UpdateWindow(hwnd);
  // Under Wine a window's pixels go to the X server when a look at the queue finds nothing: this
  // look, for a message the program never posts, hands them over now, not after the loop's
  // first messages. Elsewhere it costs one look. (Like any look, it lets another program's
  // message sent meanwhile be handled.)
  MSG none;
  PeekMessageW(&none, nullptr, kNeverPosted, kNeverPosted, PM_NOREMOVE);
}

void Win32Backend::Move(WindowId id, Rect outer, Rect client) {
  NativeWindow* w = Find(id);
  if (!w) return;
  w->spec.outer = outer;
  w->spec.client = client;
  w->spec.centred = false;  // placed by the program from now on
  if (!w->hwnd) return;     // made where the record now says
  const RECT frame = FrameFor(*w, outer, client);
  SetWindowPos(w->hwnd, nullptr, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Backend::Activate(WindowId id) {
  NativeWindow* w = FindMade(id);
  if (!w) return;
  SetForegroundWindow(w->hwnd);
  // Raised too: a window that is already the foreground one is not raised by that call, and a
  // window manager under Wine may have put the disabled main window over it.
  SetWindowPos(w->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Win32Backend::SetEnabled(WindowId id, bool enabled) {
  NativeWindow* w = Find(id);
  if (!w) return;
  w->disabled = !enabled;
  if (w->hwnd) EnableWindow(w->hwnd, enabled);
}

void Win32Backend::SetCursor(WindowId id, const CursorSpec& spec) {
  NativeWindow* w = FindMade(id);
  if (!w) return;
  if (w->custom_cursor) DestroyCursor(w->custom_cursor);
  w->custom_cursor = spec.image ? IconOf(*spec.image, false, spec.hot_spot) : nullptr;
  w->cursor = w->custom_cursor ? w->custom_cursor : StockCursor(spec.stock);
  POINT p;
  GetCursorPos(&p);
  if (WindowFromPoint(p) == w->hwnd) ::SetCursor(w->cursor);
}

void Win32Backend::SetShape(WindowId id, const std::vector<Rect>& spans) {
  NativeWindow* w = FindMade(id);
  if (!w) return;
  if (spans.empty()) {
    SetWindowRgn(w->hwnd, nullptr, TRUE);
    return;
  }
  // The region is in window coordinates: the client area lies inside the frame.
  POINT origin{0, 0};
  ClientToScreen(w->hwnd, &origin);
  RECT window;
  GetWindowRect(w->hwnd, &window);
  const int dx = int(origin.x - window.left), dy = int(origin.y - window.top);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (const Rect& s : spans) {
    HRGN part = CreateRectRgn(dx + s.x, dy + s.y, dx + s.Right(), dy + s.Bottom());
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  SetWindowRgn(w->hwnd, region, TRUE);  // the system owns the region now
}

void Win32Backend::BeginMoveDrag(WindowId id, Point) {
  NativeWindow* w = FindMade(id);
  if (!w) return;
  // The system's own move loop, as if the caption had been pressed.
  ReleaseCapture();
  w->tracking_button = false;
  SendMessageW(w->hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void Win32Backend::Present(WindowId id, const Image& backing, Rect damage) {
  NativeWindow* w = FindMade(id);
  if (!w || w->spec.invisible) return;
  const Rect r = damage.Intersect({0, 0, backing.width, backing.height});
  if (r.Empty()) return;
  if (w->hwnd == painting_) {
    // Asked for by the system (WM_PAINT): straight from the backing store, which holds the
    // window's pixels already. A copy of its own in a DIB section would cost as much memory
    // again, and the first touch of every page of it.
    const BITMAPINFO rows = os::ImageBitmapInfo(backing.width, r.h);
    SetDIBitsToDevice(paint_dc_, r.x, r.y, DWORD(r.w), DWORD(r.h), r.x, 0, 0, UINT(r.h),
                      backing.Row(r.y), &rows, DIB_RGB_COLORS);
    return;
  }
  // Drawn when the system asks for it, the first time included: a window shown after its first
  // frame shows it complete.
  RECT invalid{r.x, r.y, r.Right(), r.Bottom()};
  InvalidateRect(w->hwnd, &invalid, FALSE);
}

void Win32Backend::Paint(WindowId id, NativeWindow& w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w.hwnd, &ps);
  const HWND outer_hwnd = std::exchange(painting_, w.hwnd);
  const HDC outer_dc = std::exchange(paint_dc_, dc);
  const RECT& r = ps.rcPaint;
  sink_->OnExposed(id, {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)});
  painting_ = outer_hwnd;
  paint_dc_ = outer_dc;
  EndPaint(w.hwnd, &ps);
}

void Win32Backend::AnswerRequest(uint32_t token, int32_t answer) { answers_[token] = answer; }

namespace {

// Messages a window never gets through its queue: those the system sends (SendMessage, inside
// its own calls) and never posts, and WM_QUIT, which goes to a thread. One taken from the queue
// for a window was posted by another program, and is dropped unseen: a flood of forged
// activations or sizes costs no more than reading it.
bool ForgedWhenQueued(UINT message) {
  switch (message) {
    // The program sets no timer: a WM_TIMER is another program's, and DispatchMessage would
    // call its lParam as the timer's procedure.
    case WM_TIMER:
    case WM_QUIT:
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
    case WM_MOVE:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_SHOWWINDOW:
    case WM_DPICHANGED:
    case WM_GETOBJECT:
    case WM_CREATE:
    case WM_DESTROY:
      return true;
    default:
      return false;
  }
}

// The next message, the user's input before anything posted: the system hands out posted
// messages first, so another program posting as fast as it can would otherwise hold back every
// click and key. Waits for one when wait is set; false when there is none (or GetMessage fails).
bool NextMessage(MSG* msg, bool wait) {
  if (PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT)) return true;
  if (!wait) return PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE);
  return GetMessageW(msg, nullptr, 0, 0) != -1;  // WM_QUIT comes back as itself
}

// Keys and the mouse, over the client area or the frame. (WM_KEYFIRST to WM_MOUSELAST would take
// in WM_SYSCOMMAND and WM_TIMER, which lie between.)
bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// How many messages are handled before the core runs again (its own queue, painting), whatever
// keeps coming.
constexpr int kBatch = 64;

}  // namespace

bool Win32Backend::Forged(const MSG& msg) {
  // A timer message with a procedure to call, for a window or for the thread: the system's own
  // timers (WM_SYSTIMER, the caret's) name none.
  constexpr UINT kSystemTimer = 0x0118;
  if ((msg.message == WM_TIMER || msg.message == kSystemTimer) && msg.lParam) return true;
  if (!msg.hwnd) return false;
  if (IsUserInput(msg.message)) menu_command_due_ = false;
  if (msg.message == WM_SYSCOMMAND) {
    // The system commands that start a loop of their own, taking the keyboard and the mouse
    // until it ends: posted, they come from the window menu the user has just used, or from
    // another program, which would take the user's next click.
    const WPARAM command = msg.wParam & 0xFFF0;
    if (command == SC_MOVE || command == SC_SIZE || command == SC_KEYMENU ||
        command == SC_MOUSEMENU) {
      const bool users = menu_command_due_;
      menu_command_due_ = false;
      return !users;
    }
    return false;
  }
  return ForgedWhenQueued(msg.message);
}

void Win32Backend::WakeLoop(HWND hwnd) {
  if (wake_posted_) return;
  if (!wake_window_)
    wake_window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  wake_posted_ = PostMessageW(wake_window_ ? wake_window_ : hwnd, kWakeMessage, 0, 0) != FALSE;
}

void Win32Backend::DispatchQueued(MSG& msg) {
  if (msg.message == kWakeMessage) {
    wake_posted_ = false;  // ours or forged, it only wakes the loop
  } else if (!Forged(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Backend::HoldSenderWhileProgramRuns() {
  ++held_senders_;
  MSG msg;
  bool input = false;
  // Further senders are held inside this PeekMessage; it returns what is queued once none is
  // free, or nothing.
  while (!input && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT && !msg.hwnd) {
      PostQuitMessage(int(msg.wParam));  // the program's own loop ends on it
      break;
    }
    input = IsUserInput(msg.message);
    DispatchQueued(msg);
  }
  sent_since_core_ran_ = 0;
  sink_->RunQueued();
  --held_senders_;
}

bool Win32Backend::WaitEvents() {
  // The core has run since the last wait: senders start a new budget.
  sent_since_core_ran_ = 0;
  ++waiting_;
  // GetMessage blocks without a timeout: an idle program wakes for nothing.
  MSG msg;
  // Nothing to do (the first frame painted and handed to the system by this very look, under
  // Wine to the X server too): the owner made now costs neither the start nor the first window
  // it owns, and the idle work delays nothing the user sees.
  if ((owner_to_make_ || idle_work_) && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (owner_to_make_) MakeWaitingOwners();
    if (idle_work_) std::exchange(idle_work_, {})();
  }
  bool more = NextMessage(&msg, true);
  for (int handled = 1; more; ++handled) {
    if (msg.message == WM_QUIT && !msg.hwnd) {
      more = false;
      break;
    }
    DispatchQueued(msg);
    if (handled == kBatch || !NextMessage(&msg, false)) break;
  }
  --waiting_;
  return more;
}

}  // namespace platform::win32
