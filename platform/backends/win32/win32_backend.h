// The backend on Windows: one native window per top-level window (W functions; UTF-8 inside,
// UTF-16 at the call), the system's own frame around the client area the core computes, owners
// as Windows has them, pixels presented from a DIB section, and the message queue as the wait.
#pragma once

#include <windows.h>
// The platform's DrawText methods, not the macro that names DrawTextW.
#undef DrawText

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/backends/win32/dpi_functions.h"
#include "platform/core/backend.h"

namespace platform::win32 {

struct NativeWindow {
  HWND hwnd = nullptr;
  SurfaceSpec spec;
  DWORD style = 0, ex_style = 0;
  HCURSOR cursor = nullptr;
  HCURSOR custom_cursor = nullptr;  // made from a picture, owned
  HICON big_icon = nullptr, small_icon = nullptr;
  UINT dpi = USER_DEFAULT_SCREEN_DPI;  // of the monitor the window lies on
  bool tracking_button = false;        // a button is down: the mouse is captured
  bool disabled = false;               // made disabled, when made later (an owner)
};

class Win32Backend final : public Backend {
 public:
  // Registers the window class; nothing (and why) when it cannot.
  static std::unique_ptr<Win32Backend> Open(std::string* why);
  ~Win32Backend() override;

  void Attach(BackendSink* sink) override { sink_ = sink; }
  Rect PrimaryMonitor() override;
  int ScreenDepth() override;
  Scale ScreenScale() override { return scale_; }
  bool CreateSurface(WindowId id, const SurfaceSpec& spec) override;
  void DestroySurface(WindowId id) override;
  void Show(WindowId id, ShowMode mode) override;
  void Move(WindowId id, Rect outer, Rect client) override;
  void Activate(WindowId id) override;
  void SetEnabled(WindowId id, bool enabled) override;
  void SetCursor(WindowId id, const CursorSpec& cursor) override;
  void SetShape(WindowId id, const std::vector<Rect>& spans) override;
  void BeginMoveDrag(WindowId id, Point client_point) override;
  void Present(WindowId id, const Image& backing, Rect damage) override;
  void AnswerRequest(uint32_t token, int32_t answer) override;
  void ForgetRequest(uint32_t token) override { answers_.erase(token); }
  bool WaitEvents() override;
  void OfferIdleWork(std::function<void()> work) override { idle_work_ = std::move(work); }

  // The window message another process sends to ask a label (wParam: the control id; lParam:
  // the two integers, a in the high 32 bits); SendMessage returns the answer in its low 32 bits
  // with bit 32 set, or 0 when the request names no control.
  static UINT RequestMessage();

  // WM_GETOBJECT for a window, answered by the accessibility publisher when it has an answer.
  using ObjectProvider = std::function<std::optional<LRESULT>(WindowId, WPARAM, LPARAM)>;
  void SetObjectProvider(ObjectProvider provider) { object_provider_ = std::move(provider); }
  HWND NativeWindowOf(WindowId id) {
    const NativeWindow* w = Find(id);
    return w ? w->hwnd : nullptr;
  }

 private:
  explicit Win32Backend(DpiFunctions dpi) : dpi_(std::move(dpi)) {}
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(WindowId id, NativeWindow& w, UINT msg, WPARAM wp, LPARAM lp);
  bool HandleMouse(WindowId id, NativeWindow& w, UINT msg, WPARAM wp, LPARAM lp);
  bool HandleKey(WindowId id, UINT msg, WPARAM wp, LPARAM lp);
  NativeWindow* Find(WindowId id);
  NativeWindow* FindMade(WindowId id);  // one whose system window exists
  // Makes the system's window of a record (its owner's first, where that waits): false when the
  // system refuses.
  bool MakeNativeWindow(WindowId id, NativeWindow& w);
  // A window's icons: the class's where they are the same, else its own, sent to it.
  void SetIcons(NativeWindow& w);
  // A window just shown: its first frame painted and handed to the system at once.
  void PaintNow(HWND hwnd);
  struct ClassIcons {
    Icons images;
    HICON big_icon, small_icon;  // owned
  };
  std::optional<ClassIcons> class_icons_;  // the first window's, taken by the class
  // The invisible owners not made yet, made.
  void MakeWaitingOwners();
  bool owner_to_make_ = false;
  std::function<void()> idle_work_;  // run at the first look that finds nothing waiting
  // Where the system's frame goes: around `client`'s size, centred on the classic outer
  // rectangle, or by the centring formula on the primary monitor for a centred window.
  RECT FrameFor(const NativeWindow& w, Rect outer, Rect client) const;
  // WM_PAINT: the core presents the part the system asks for, which Present then draws on the
  // painting's device context.
  void Paint(WindowId id, NativeWindow& w);
  HWND painting_ = nullptr;
  HDC paint_dc_ = nullptr;
  // A message another thread sent (another program's close request, say) is handled inside
  // GetMessage, which then goes on waiting: what it gave the core to do would wait for the next
  // input. One wake-up posted at a time makes the wait return. It goes to a message-only window
  // of the loop's own, made at the first wake-up: one posted to the window that got the message
  // is dropped with it when that window is destroyed first, and no wake-up came again.
  void WakeLoop(HWND hwnd);
  static constexpr UINT kWakeMessage = WM_APP + 1;  // the message that only wakes the loop
  bool wake_posted_ = false;
  HWND wake_window_ = nullptr;
  // The window menu's loop has ended: the command it posts (Move, Size) is the user's own.
  bool menu_command_due_ = false;
  // Whether a message taken from the queue is one to drop unseen (another program's).
  bool Forged(const MSG& msg);
  // A message taken from the queue, dispatched unless forged (or only a wake-up).
  void DispatchQueued(MSG& msg);
  // The system hands a thread every message sent to it before anything queued, the user's input
  // included: programs sending label requests from many threads, each again as soon as it is
  // answered, would hold the input back for as long as they send. Past kSentBudget requests
  // since the core last ran, a sender is held (its answer waits) while the queue is served: each
  // further sender is held the same way, one level deeper, until none is free and what waits
  // behind them comes out, and the core acts on it. At most kMaxHeld are held at once.
  void HoldSenderWhileProgramRuns();
  static constexpr int kSentBudget = 64;
  static constexpr int kMaxHeld = 64;
  int sent_since_core_ran_ = 0;
  int held_senders_ = 0;
  int waiting_ = 0;  // nesting of WaitEvents: senders are held only inside the program's own wait
  void OnDpiChanged(WindowId id, NativeWindow& w, UINT dpi, const RECT& suggested);

  static Win32Backend* current_;
  BackendSink* sink_ = nullptr;
  DpiFunctions dpi_;
  Scale scale_;
  std::unordered_map<WindowId, NativeWindow> windows_;
  std::map<HWND, WindowId> by_hwnd_;
  std::map<uint32_t, int32_t> answers_;
  ObjectProvider object_provider_;
};

}  // namespace platform::win32
