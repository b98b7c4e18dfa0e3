/*
 * Runs one push button: a press comes from the left mouse button, held with the capture while the
 * pointer may leave and re-enter, or from Space. Each visible change of the pressed() state is
 * repainted. A completed press goes to the parent as a kCommand. Reset cancels a press when focus
 * is lost or when the button is disabled or hidden. Paint picks a themed or classic face and draws
 * the picture or caption over it.
 */
#include "platform/controls/push_button.h"

#include "platform/draw/metrics.h"

namespace platform {

void PushButton::ReportClick(Platform& p, WindowId id) {
  // The button's own id rides in arg0, so a parent with several buttons can tell which one was
  // clicked.
  p.Send({.type = MessageType::kCommand,
          .window = p.Parent(id),
          .code = kCommandClicked,
          .arg0 = int32_t(id)});
}

AccessibleDescription PushButton::Describe(Platform&, WindowId) {
  return {AccessibleRole::kPushButton, StripMnemonics(look_.caption).text, {"click"}};
}

bool PushButton::DoAccessibleAction(Platform& p, WindowId id, const std::string& action) {
  if (action != "click") return false;
  ReportClick(p, id);
  return true;
}

void PushButton::Reset(Platform& p, WindowId id) {
  // The capture is given back only while this button's mouse press still holds it.
  if (mouse_held_ && p.Capture() == id) p.ReleaseCapture();
  bool was_pressed = pressed();
  mouse_held_ = mouse_inside_ = space_held_ = false;
  if (was_pressed) p.Invalidate(id);
}

int32_t PushButton::OnMessage(Platform& p, const Message& m) {
  const WindowId id = m.window;
  switch (m.type) {
    case MessageType::kMouseDown:
    case MessageType::kMouseDoubleClick:
      // Other buttons return 0, leaving the message unhandled.
      if (m.code != int32_t(MouseButton::kLeft)) return 0;
      p.SetFocus(id);
      p.SetCapture(id);
      mouse_held_ = mouse_inside_ = true;
      p.Invalidate(id);
      return 1;
    case MessageType::kMouseMove:
      if (mouse_held_) {
        bool inside = p.ClientRect(id).Contains({m.x, m.y});
        if (inside != mouse_inside_) {
          mouse_inside_ = inside;
          p.Invalidate(id);
        }
      }
      return 1;
    case MessageType::kMouseUp: {
      if (m.code != int32_t(MouseButton::kLeft) || !mouse_held_) return 0;
      // If Space was already held when the mouse went down, only the Space release clicks, so one
      // press never reports two clicks.
      bool click = p.ClientRect(id).Contains({m.x, m.y}) && !space_held_;
      mouse_held_ = mouse_inside_ = false;
      if (p.Capture() == id) p.ReleaseCapture();
      p.Invalidate(id);
      if (click) ReportClick(p, id);
      return 1;
    }
    case MessageType::kKeyDown:
      // Repeated key-downs while Space is held change nothing and repaint nothing.
      if (m.code != key::kSpace || mouse_held_) return 0;
      if (!space_held_) {
        space_held_ = true;
        p.Invalidate(id);
      }
      return 1;
    case MessageType::kKeyUp:
      if (m.code != key::kSpace || !space_held_) return 0;
      space_held_ = false;
      p.Invalidate(id);
      ReportClick(p, id);
      return 1;
    case MessageType::kFocusGained:
    case MessageType::kFocusLost:
      // Either change repaints, for the focus rectangle; a loss also cancels any press.
      if (m.type == MessageType::kFocusLost) Reset(p, id);
      p.Invalidate(id);
      return 0;
    case MessageType::kEnabled:
    case MessageType::kShown:
      // A code of 0 on these messages cancels a press that is under way.
      if (!m.code) Reset(p, id);
      return 0;
    default:
      return 0;
  }
}

void PushButton::DrawClassicFace(Canvas& c, Rect r) const {
  Rect face = r;
  if (look_.default_button) {
    c.DrawFrame(face, kWindowFrame);
    face = face.Inset(1);
  }
  if (pressed()) {
    c.DrawFrame(face, kWindowFrame);
    c.DrawFrame(face.Inset(1), kShadow3D);
  } else {
    c.DrawEdge(face, Edge::kRaised);
  }
}

void PushButton::Paint(Platform& p, WindowId id, Canvas& c) {
  Rect r = p.ClientRect(id);
  const bool enabled = p.IsEnabled(id);
  const bool focused = p.Focus() == id;
  c.FillRect(r, kButtonFace);
  const ButtonFace look = !enabled               ? ButtonFace::kDisabled
                          : pressed()            ? ButtonFace::kPressed
                          : look_.default_button ? ButtonFace::kDefault
                                                 : ButtonFace::kNormal;
  // False means no themed face is available, so the classic frames are drawn.
  if (!c.DrawButtonFace(r, look)) DrawClassicFace(c, r);
  Rect content = r.Inset(4);
  if (pressed()) content = content.Translated(1, 1);
  if (look_.picture) {
    const Image& pic = *look_.picture;
    // Centred in the content: a 16-pixel-wide picture in content at x 4, 80 wide, lands at x 4 +
    // 32 = 36.
    Rect dest{content.x + (content.w - pic.width) / 2, content.y + (content.h - pic.height) / 2,
              pic.width, pic.height};
    c.DrawImage(pic, dest);
  } else if (!look_.caption.empty()) {
    TextFormat f{look_.h, look_.v, look_.multi_line, true};
    // Disabled text is drawn twice, in highlight one pixel down-right and then in gray over it, to
    // look embossed.
    if (!enabled) c.DrawText(look_.caption, content.Translated(1, 1), look_.font, kHighlight3D, f);
    c.DrawText(look_.caption, content, look_.font, enabled ? kButtonText : kGrayText, f);
  }
  if (focused && enabled) c.DrawFocusRect(r.Inset(look_.default_button ? 4 : 3));
}

}  // namespace platform
