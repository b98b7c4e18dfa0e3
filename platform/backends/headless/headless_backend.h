// A backend without an X server, for tests. It keeps what a window manager and a task bar would
// show, lets a test inject input, and runs the test's script whenever the program waits for
// input; when the script is done, waiting ends the loop (GetMessage gives quit with code 1).
// It follows the same rules as the real backend: hidden windows are never active.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "platform/core/backend.h"

namespace platform {

class HeadlessBackend : public Backend {
 public:
  struct Record {
    SurfaceSpec spec;
    Rect outer;
    bool mapped = false;
    bool minimized = false;
    bool enabled = true;
    CursorSpec cursor;
    std::vector<Rect> shape;
    int presents = 0;
  };

  // screen and every coordinate below are device pixels, as a display at `scale` gives them.
  explicit HeadlessBackend(Size screen = {1280, 1024}, int depth = 24, Scale scale = Scale())
      : primary_{0, 0, screen.w, screen.h}, depth_(depth), scale_(scale) {}
  // A screen of several monitors: where the primary one is.
  void SetPrimaryMonitor(Rect r) { primary_ = r; }

  // What a window manager and task bar would show.
  const Record* Find(WindowId id) const;
  std::vector<WindowId> TaskBar() const;  // mapped, unowned windows with a task-bar button
  WindowId WmActive() const { return wm_active_; }
  std::vector<std::pair<uint32_t, int32_t>> answers;  // (token, answer) of answered requests
  std::vector<uint32_t> forgotten;                    // requests whose window went first

  // A step the program runs the next time it waits for input.
  void Then(std::function<void()> step) { script_.push_back(std::move(step)); }
  size_t StepsLeft() const { return script_.size(); }

  // Input as a person (or another program) would give it.
  void Click(WindowId top, Point client, MouseButton b = MouseButton::kLeft);
  void MouseDown(WindowId top, Point client, MouseButton b = MouseButton::kLeft);
  void MouseUp(WindowId top, Point client, MouseButton b = MouseButton::kLeft);
  void MouseMove(WindowId top, Point client);
  // A key typed into the window that has the focus (the window manager's active one).
  void Key(int32_t key, uint32_t modifiers = 0, std::string text = {});
  void KeyDown(int32_t key, uint32_t modifiers = 0, std::string text = {});
  void KeyUp(int32_t key, uint32_t modifiers = 0);
  void Close(WindowId top);                // the frame's close button
  void ActivateFromTaskBar(WindowId top);  // a task-bar click or an activation request
  void Minimize(WindowId top);
  void DestroyFromOutside(WindowId top);
  // The window moved to a screen of another density, the system suggesting its outer rectangle.
  void MoveToScreenOf(WindowId top, Scale scale, Rect outer);
  void Request(WindowId top, int32_t control_id, int32_t a, int32_t b, uint32_t token);
  // The core's queue served inside the wait, as the Windows backend does while it holds another
  // program's sender.
  void ServeQueue() { sink_->RunQueued(); }

  // Backend
  void Attach(BackendSink* sink) override { sink_ = sink; }
  Rect PrimaryMonitor() override { return primary_; }
  int ScreenDepth() override { return depth_; }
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
  void ForgetRequest(uint32_t token) override { forgotten.push_back(token); }
  bool WaitEvents() override;

  int move_drags = 0;
  // What the system it stands for can do (a test may take some away).
  Capabilities capabilities;
  Capabilities Supports() const override { return capabilities; }

 private:
  Rect primary_;
  int depth_;
  Scale scale_;
  BackendSink* sink_ = nullptr;
  std::map<WindowId, Record> windows_;
  std::deque<std::function<void()>> script_;
  WindowId wm_active_ = kNoWindow;
};

}  // namespace platform
