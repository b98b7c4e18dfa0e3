// The label: an opaque box that draws its caption over a plain, gradient or pictured background,
// inside an optional border.
#include "platform/draw/metrics.h"
#include "platform/picture/decode_ahead.h"
#include "runtime/gradient.h"
#include "runtime/picture_layout.h"
#include "runtime/units.h"

namespace runtime {
namespace {

using platform::Canvas;
using platform::Message;
using platform::MessageType;
using platform::Rect;

using Border = label::BorderStyle;

// Border styles 1 to 5 lie outside the text area; this is how much they take on each side.
int BorderWidth(Border style) {
  switch (style) {
    case Border::kSunken:
      return 2;
    case Border::kRaisedDouble:
      return 3;
    case Border::kThinSunken:
      return 1;
    case Border::kSunkenInRaised:
      return 5;
    case Border::kSingleLine:
      return 1;
    default:
      return 0;
  }
}

void DrawBorder(Canvas& c, Rect r, Border style) {
  switch (style) {
    case Border::kSunken:
      c.DrawEdge(r, platform::Edge::kSunken);
      break;
    case Border::kRaisedDouble:
      c.DrawEdge(r, platform::Edge::kRaised);
      c.DrawFrame(r.Inset(2), platform::kButtonFace);
      break;
    case Border::kThinSunken:
      c.DrawEdge(r, platform::Edge::kThinSunken);
      break;
    case Border::kSunkenInRaised:
      c.DrawEdge(r, platform::Edge::kRaised);
      c.DrawFrame(r.Inset(2), platform::kButtonFace);
      c.DrawEdge(r.Inset(3), platform::Edge::kSunken);
      break;
    case Border::kSingleLine:
      c.DrawFrame(r, platform::kWindowFrame);
      break;
    default:
      break;
  }
}

// Four bands along the inside of r, mitred at the corners: top and bottom run top to bottom,
// left and right run left to right, so colour 1 lies on the outer edge of the top and left bands
// and on the inner edge of the bottom and right ones.
void DrawGradientFrame(Canvas& c, Rect r, int width, const std::vector<uint32_t>& colours,
                       Rect label) {
  // At the device's resolution: the bands are as many device pixels wide as the scale asks.
  const platform::Size size = c.DeviceSize(r);
  const int w = size.w, h = size.h;
  const int band_h = c.scale().ToDevice(std::min(width, label.h / 2)),
            band_w = c.scale().ToDevice(std::min(width, label.w / 2));
  const GradientRamp top_and_bottom(int(label::Gradient::kTopToBottom), w, band_h, colours),
      sides(int(label::Gradient::kLeftToRight), band_w, h, colours);
  c.FillPixels(r, [&](int x, int y) -> uint32_t {
    const int top = y, bottom = h - 1 - y, left = x, right = w - 1 - x;
    const int vertical = std::min(top, bottom), horizontal = std::min(left, right);
    const bool in_top_bottom = vertical < band_h, in_sides = horizontal < band_w;
    if (in_top_bottom && (!in_sides || vertical <= horizontal)) {
      int pos = top < band_h ? top : band_h - 1 - bottom;
      return top_and_bottom.At(0, pos);
    }
    if (in_sides) {
      int pos = left < band_w ? left : band_w - 1 - right;
      return sides.At(pos, 0);
    }
    return 0;  // inside the bands: the background paints over it
  });
}

class LabelUnit : public platform::WindowHandler {
 public:
  LabelUnit(Runtime& rt, uint32_t number, const Unit& unit)
      : rt_(rt),
        number_(number),
        unit_(unit),
        font_(FontOf(unit.Data(label::kFont))),
        picture_(unit.Data(label::kBackgroundPicture)) {}

  // A screen reader reads the caption as it is shown ("&&" as one "&", the mnemonic marker gone).
  platform::AccessibleDescription Describe(platform::Platform&, platform::WindowId) override {
    return {platform::AccessibleRole::kLabel,
            platform::StripMnemonics(unit_.Text(label::kCaption)).text,
            {}};
  }

  int32_t OnMessage(platform::Platform& p, const Message& m) override {
    switch (m.type) {
      case MessageType::kRequest: {
        if (!rt_.Loaded(number_)) return 0;
        EventNotice n{number_, unit_.number, event::kRequest, 2, {m.arg0, m.arg1}};
        rt_.RaiseEvent(n);
        return n.result.value_or(0);
      }
      case MessageType::kMouseDown: {
        if (RaiseCommonEvent(rt_, number_, unit_.number, m)) return 1;
        const LoadedWindow* w = rt_.Loaded(number_);
        if (w && m.code == int32_t(platform::MouseButton::kLeft) &&
            w->form->Own().Int(window::kDragAnywhere) == 1) {
          Rect r = p.ChildRect(m.window);
          p.BeginMoveDrag(w->id, {r.x + m.x, r.y + m.y});
        }
        return 1;
      }
      default:
        return RaiseCommonEvent(rt_, number_, unit_.number, m);
    }
  }

  void Paint(platform::Platform& p, platform::WindowId id, Canvas& c) override {
    const Rect label = p.ClientRect(id);
    const Border style = unit_.Picked<Border>(label::kBorderStyle);
    DrawBorder(c, label, style);
    Rect r = label.Inset(BorderWidth(style));
    if (r.Empty()) return;

    if (style == Border::kGradientFrame) {
      const int width = unit_.Int(label::kFrameWidth);
      auto colours =
          UsableColours({unit_.Colour(label::kFrameColour1), unit_.Colour(label::kFrameColour2),
                         unit_.Colour(label::kFrameColour3)});
      if (width > 0 && colours.size() >= 2) {
        DrawGradientFrame(c, r, width, colours, label);
        r = r.Inset(width);
        if (r.Empty()) return;
      }
    }
    DrawBackground(c, r);
    DrawCaption(c, r);
  }

 private:
  void DrawBackground(Canvas& c, Rect r) {
    uint32_t colour = unit_.Colour(label::kBackgroundColour);
    if (colour == kDefaultColour) colour = platform::kButtonFace;
    if (const platform::Image* picture = picture_.Get()) {
      const auto layout = unit_.Picked<PictureLayout>(label::kPictureLayout);
      if (layout != PictureLayout::kTiled) c.FillRect(r, colour);
      if (layout != PictureLayout::kStretched)
        DrawLaidOut(c, *picture, r, layout, platform::Scaling::kSmooth);
      return;
    }
    using label::Gradient;
    const Gradient direction = unit_.Picked<Gradient>(label::kGradient);
    auto colours =
        UsableColours({unit_.Colour(label::kGradientColour1), unit_.Colour(label::kGradientColour2),
                       unit_.Colour(label::kGradientColour3)});
    if (direction >= Gradient::kTopToBottom && direction <= Gradient::kBottomLeftUp &&
        colours.size() >= 2) {
      // The rule runs over the device's pixels: as many steps as the screen shows.
      const platform::Size size = c.DeviceSize(r);
      const GradientRamp ramp(int(direction), size.w, size.h, colours);
      c.FillPixels(r, [&](int x, int y) { return ramp.At(x, y); });
      return;
    }
    c.FillRect(r, colour);
  }

  void DrawCaption(Canvas& c, Rect r) {
    const std::string& caption = unit_.Text(label::kCaption);
    if (caption.empty()) return;
    // Any other value is left, or top.
    const Alignment h = unit_.Picked<Alignment>(label::kHAlign),
                    v = unit_.Picked<Alignment>(label::kVAlign);
    const bool wrap = unit_.Int(label::kWordWrap) == 1;
    platform::TextFormat f;
    f.h = h == Alignment::kCentre ? platform::HAlign::kCenter
          : h == Alignment::kEnd  ? platform::HAlign::kRight
                                  : platform::HAlign::kLeft;
    f.v = wrap                      ? platform::VAlign::kTop
          : v == Alignment::kCentre ? platform::VAlign::kCenter
          : v == Alignment::kEnd    ? platform::VAlign::kBottom
                                    : platform::VAlign::kTop;
    f.word_wrap = wrap;
    const uint32_t white = 0x00FFFFFF, black = 0;
    using label::TextEffect;
    switch (unit_.Picked<TextEffect>(label::kTextEffect)) {
      case TextEffect::kEngraved:
        c.DrawText(caption, r.Translated(1, 1), font_, white, f, &r);
        break;
      case TextEffect::kEmbossed:  // the white copy in place, the caption itself moved
        c.DrawText(caption, r, font_, white, f, &r);
        c.DrawText(caption, r.Translated(1, 1), font_, unit_.Colour(label::kTextColour), f, &r);
        return;
      case TextEffect::kShadow:
        c.DrawText(caption, r.Translated(2, 2), font_, black, f, &r);
        break;
      default:
        break;
    }
    c.DrawText(caption, r, font_, unit_.Colour(label::kTextColour), f, &r);
  }

  Runtime& rt_;
  uint32_t number_;
  const Unit& unit_;
  platform::Font font_;
  platform::PictureAhead picture_;  // decoding from the moment the label is built
};

}  // namespace

std::unique_ptr<platform::WindowHandler> MakeLabelUnit(Runtime& rt, uint32_t number,
                                                       const Unit& unit) {
  return std::make_unique<LabelUnit>(rt, number, unit);
}

}  // namespace runtime
