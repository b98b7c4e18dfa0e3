// Window messages turned into calls on the core, a small function per kind of message.
#include "platform/backends/win32/win32_backend.h"
// after windows.h (from the backend's header), which it needs
#include <windowsx.h>

#include "platform/system/utf16.h"

namespace platform::win32 {
namespace {

uint32_t Modifiers() {
  uint32_t m = 0;
  if (GetKeyState(VK_CONTROL) & 0x8000) m |= kCtrl;
  if (GetKeyState(VK_SHIFT) & 0x8000) m |= kShift;
  if (GetKeyState(VK_MENU) & 0x8000) m |= kAlt;
  return m;
}

Point ClientPoint(LPARAM lp) { return {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

}  // namespace

LRESULT CALLBACK Win32Backend::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // There is one backend per process; messages for windows it does not know (during creation,
  // or after the record went) get the system's handling.
  if (Win32Backend* self = current_) {
    // A wake-up dispatched here, by a loop of the system's (a menu's, a move's) or as ours: the
    // next one may be posted.
    if (msg == kWakeMessage) {
      self->wake_posted_ = false;
      return 0;
    }
    auto it = self->by_hwnd_.find(hwnd);
    if (it != self->by_hwnd_.end()) {
      const WindowId id = it->second;
      if (NativeWindow* w = self->Find(id)) {
        const LRESULT result = self->Handle(id, *w, msg, wp, lp);
        if (InSendMessage()) self->WakeLoop(hwnd);
        return result;
      }
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool Win32Backend::HandleMouse(WindowId id, NativeWindow& w, UINT msg, WPARAM wp, LPARAM lp) {
  struct Button {
    UINT msg;
    MouseButton button;
    bool down, double_click;
  };
  static const Button kButtons[] = {
      {WM_LBUTTONDOWN, MouseButton::kLeft, true, false},
      {WM_LBUTTONUP, MouseButton::kLeft, false, false},
      {WM_LBUTTONDBLCLK, MouseButton::kLeft, true, true},
      {WM_RBUTTONDOWN, MouseButton::kRight, true, false},
      {WM_RBUTTONUP, MouseButton::kRight, false, false},
      {WM_RBUTTONDBLCLK, MouseButton::kRight, true, true},
      {WM_MBUTTONDOWN, MouseButton::kMiddle, true, false},
      {WM_MBUTTONUP, MouseButton::kMiddle, false, false},
      {WM_MBUTTONDBLCLK, MouseButton::kMiddle, true, true},
  };
  if (msg == WM_MOUSEMOVE) {
    sink_->OnMouseMove(id, ClientPoint(lp), Modifiers());
    return true;
  }
  if (msg == WM_MOUSEWHEEL) {
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};  // screen coordinates
    ScreenToClient(w.hwnd, &p);
    sink_->OnMouseWheel(id, {int(p.x), int(p.y)}, GET_WHEEL_DELTA_WPARAM(wp), Modifiers());
    return true;
  }
  for (const Button& b : kButtons) {
    if (b.msg != msg) continue;
    // While a button is down the window keeps the mouse, as an X server's implicit grab does.
    if (b.down) {
      SetCapture(w.hwnd);
      w.tracking_button = true;
    } else if (w.tracking_button && !(wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
      w.tracking_button = false;
      ReleaseCapture();
    }
    sink_->OnMouseButton(id, ClientPoint(lp), b.button, b.down, b.double_click, Modifiers());
    return true;
  }
  return false;
}

bool Win32Backend::HandleKey(WindowId id, UINT msg, WPARAM wp, LPARAM) {
  const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
  std::string text;
  if (down) {
    // The character the key types follows it in the queue (TranslateMessage put it there).
    MSG next;
    if (PeekMessageW(&next, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE) && next.wParam >= 0x20 &&
        next.wParam != 0x7F)
      text = os::Utf16ToUtf8(std::wstring(1, wchar_t(next.wParam)));
  }
  sink_->OnKey(id, int32_t(wp), down, Modifiers(), text);
  // Alt+F4 and Alt+Space stay the system's (close, the window menu); other Alt keys are ours.
  return !(msg == WM_SYSKEYDOWN && (wp == VK_F4 || wp == VK_SPACE));
}

LRESULT Win32Backend::Handle(WindowId id, NativeWindow& w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == RequestMessage()) {
    // The control is a 32-bit number: a WPARAM with more in it names none (it is not the
    // control in its low half).
    if (uint64_t(wp) >> 32) return 0;
    const auto control = int32_t(wp);
    const auto a = int32_t(uint64_t(lp) >> 32), b = int32_t(uint32_t(uint64_t(lp)));
    // The answer in the low 32 bits, and bit 32 set: a request that names no control (or a
    // window that is not ours) gives 0, which no answer is.
    const std::optional<int32_t> answer = sink_->OnRequestNow(id, control, a, b);
    if (InSendMessage() && ++sent_since_core_ran_ > kSentBudget && waiting_ &&
        held_senders_ < kMaxHeld)
      HoldSenderWhileProgramRuns();
    return answer ? LRESULT((uint64_t(1) << 32) | uint32_t(*answer)) : 0;
  }
  if (HandleMouse(id, w, msg, wp, lp)) return 0;
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (HandleKey(id, msg, wp, lp)) return 0;
      break;
    case WM_SYSCHAR:
      if (wp != VK_SPACE) return 0;  // Alt+letter is the program's mnemonic, not a beep
      break;
    case WM_SYSCOMMAND:
      // A window without a maximise box is not maximised, whoever asks (another program can
      // send the command the greyed box would give).
      if ((wp & 0xFFF0) == SC_MAXIMIZE && !(w.style & WS_MAXIMIZEBOX)) return 0;
      break;
    case WM_EXITMENULOOP:
      // The window menu posts the command chosen in it (Move, Size) once its loop ends.
      menu_command_due_ = true;
      break;
    case WM_GETMINMAXINFO:
      if (!(w.style & WS_MAXIMIZEBOX) && !(w.style & WS_THICKFRAME)) {
        // Nor zoomed by ShowWindow from another program: its maximised size and place are the
        // ones it has.
        RECT r;
        GetWindowRect(w.hwnd, &r);
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMaxSize = {r.right - r.left, r.bottom - r.top};
        info->ptMaxPosition = {r.left, r.top};
        return 0;
      }
      break;
    case WM_CLOSE:
      sink_->OnCloseRequest(id);  // the core decides; the window stays until it is destroyed
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE)
        sink_->OnDeactivated(id);
      else
        sink_->OnActivated(id);
      break;
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT) {
        ::SetCursor(w.cursor);
        return TRUE;
      }
      if (short(LOWORD(lp)) == HTERROR &&
          (HIWORD(lp) == WM_LBUTTONDOWN || HIWORD(lp) == WM_RBUTTONDOWN)) {
        // A click on a disabled window: the core brings its modal window forward.
        sink_->OnActivated(id);
      }
      break;
    case WM_MOVE: {
      // The classic outer rectangle's origin, where the core keeps it: the client area's place
      // less the classic frame's width and caption.
      POINT client{0, 0};
      ClientToScreen(w.hwnd, &client);
      sink_->OnMoved(id, {int(client.x) - (w.spec.client.x - w.spec.outer.x),
                          int(client.y) - (w.spec.client.y - w.spec.outer.y)});
      break;
    }
    case WM_GETOBJECT:
      if (object_provider_)
        if (std::optional<LRESULT> answer = object_provider_(id, wp, lp)) return *answer;
      break;
    case WM_DPICHANGED:
      OnDpiChanged(id, w, HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED) sink_->OnMinimized(id, true);
      if (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED) sink_->OnMinimized(id, false);
      break;
    case WM_ERASEBKGND:
      return 1;  // the pixels cover the whole client area
    case WM_PAINT:
      Paint(id, w);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(w.hwnd, msg, wp, lp);
}

void Win32Backend::OnDpiChanged(WindowId id, NativeWindow& w, UINT dpi, const RECT& suggested) {
  // The core draws the window at the new scale and moves it (through Move, whose frame is then
  // the new DPI's) centred where the system suggests: the client area keeps its logical size.
  w.dpi = dpi;
  sink_->OnScaleChanged(
      id, Scale(int(dpi)),
      {int(suggested.left), int(suggested.top), int(suggested.right - suggested.left),
       int(suggested.bottom - suggested.top)});
}

}  // namespace platform::win32
