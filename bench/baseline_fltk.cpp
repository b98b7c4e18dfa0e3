// The second floor: the same two windows as bench/baseline.cpp, written as an FLTK program would
// write them. Fl_Double_Window, the picture through Fl_JPEG_Image, the gradients through
// fl_draw_image, the text in Noto CJK through FLTK's Xft fonts, the gift-sources window modal
// and closed by Esc (FLTK's own default). bench/measure.sh times it with FLTK=1.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_JPEG_Image.H>
#include <FL/fl_draw.H>

#include <memory>
#include <string>
#include <vector>

#include "bench/baseline_pixels.h"

namespace {

using baseline::Gradient;
using baseline::kGiftLabels;
using baseline::kMainLabels;
using baseline::Label;

// Two free font slots, bound to the Noto families in main before any drawing happens.
const Fl_Font kSans = FL_FREE_FONT;
const Fl_Font kSerif = FL_FREE_FONT + 1;
const Fl_Color kFace = fl_rgb_color(0xF0, 0xF0, 0xF0);

// Draws one line clipped to its box. fl_draw takes a baseline, so the line box is centred and then
// moved down by its ascent; e.g. h 32, height 17 and descent 4 give y + 7 + 13 = y + 20.
void Text(const char* text, int x, int y, int w, int h, int px, bool centred, Fl_Color colour,
          Fl_Font font = kSans, bool underline = false) {
  fl_push_clip(x, y, w, h);
  fl_font(font, px);
  fl_color(colour);
  const int width = int(fl_width(text));
  const int left = centred ? x + (w - width) / 2 : x;
  const int baseline = y + (h - fl_height()) / 2 + fl_height() - fl_descent();
  fl_draw(text, left, baseline);
  // The underline is drawn by hand, one pixel below the baseline, across the width of the text.
  if (underline) fl_xyline(left, baseline + 1, left + width - 1);
  fl_pop_clip();
}

void DrawLabel(const Label& l) {
  if (l.direction) {
    // Builds a packed 3-byte RGB buffer from Gradient's 0xRRGGBB values, high byte first, and
    // draws it at the label's place.
    std::vector<uchar> rgb(size_t(l.w) * size_t(l.h) * 3);
    uchar* p = rgb.data();
    for (int y = 0; y < l.h; ++y)
      for (int x = 0; x < l.w; ++x, p += 3) {
        const uint32_t c = Gradient(l.direction, l.w, l.h, x, y, l.c);
        p[0] = uchar(c >> 16), p[1] = uchar(c >> 8), p[2] = uchar(c);
      }
    fl_draw_image(rgb.data(), l.x, l.y, l.w, l.h, 3);
  } else {
    fl_rectf(l.x, l.y, l.w, l.h, kFace);
  }
  Text(l.text, l.x, l.y, l.w, l.h, l.font_px, l.centred, FL_BLACK);
}

class GiftWindow : public Fl_Double_Window {
 public:
  GiftWindow(int x, int y) : Fl_Double_Window(x, y, 724, 376, "fltk 部分礼包仅供参考") {}
  void draw() override {
    fl_rectf(0, 0, w(), h(), kFace);
    // Reverse order puts the first label on top where labels overlap.
    for (auto it = std::rbegin(kGiftLabels); it != std::rend(kGiftLabels); ++it) DrawLabel(*it);
  }
};

class MainWindow : public Fl_Double_Window {
 public:
  MainWindow(int x, int y)
      : Fl_Double_Window(x, y, 580, 449, "fltk 蓝砂纪礼包大全"),
        picture_(std::string(ASSET_DIR "/main_window.jpg").c_str()) {}

  void draw() override {
    // Tiles the picture over the window by stepping its width and its height.
    for (int y = 0; y < h(); y += picture_.h())
      for (int x = 0; x < w(); x += picture_.w()) picture_.draw(x, y);
    for (const Label& l : kMainLabels) DrawLabel(l);
    // 标签4: sunken edge, button face, magenta text.
    fl_rectf(240, 408, 160, 32, kFace);
    fl_color(fl_rgb_color(0xA0, 0xA0, 0xA0));
    // A horizontal line and then a vertical line, each with an inclusive end coordinate, give the
    // sunken top and left edges.
    fl_xyline(240, 408, 399);
    fl_yxline(240, 408, 439);
    Text("玩家交流群 246813579", 242, 410, 156, 28, 12, false, fl_rgb_color(0xFF, 0, 0xFF));
    // 按钮1: raised face, underlined serif caption.
    fl_rectf(432, 408, 160, 32, kFace);
    fl_color(fl_rgb_color(0x69, 0x69, 0x69));
    fl_xyline(432, 439, 591);
    fl_yxline(591, 408, 439);
    Text("单击我获取礼包", 436, 412, 152, 24, 12, true, FL_BLACK, kSerif, true);
  }

  // A press at or to the right of and below (432, 408), while no gift window is shown, creates a
  // new modal gift window that replaces any hidden earlier one, and consumes the event. All other
  // events go to the default handler.
  int handle(int event) override {
    if (event == FL_PUSH && Fl::event_x() >= 432 && Fl::event_y() >= 408 &&
        !(gifts_ && gifts_->shown())) {
      gifts_ = std::make_unique<GiftWindow>((Fl::w() - 724) / 2, (Fl::h() - 376 - 20) / 2);
      gifts_->set_modal();
      gifts_->show();
      return 1;
    }
    return Fl_Double_Window::handle(event);
  }

 private:
  Fl_JPEG_Image picture_;
  std::unique_ptr<GiftWindow> gifts_;
};

}  // namespace

int main() {
  Fl::set_font(kSans, "Noto Sans CJK SC");
  Fl::set_font(kSerif, "Noto Serif CJK SC");
  // Asks for a true-colour visual before the first window is shown.
  Fl::visual(FL_RGB);
  MainWindow main((Fl::w() - 580) / 2, (Fl::h() - 449 - 20) / 2);
  main.show();
  // Returns when the last window closes.
  return Fl::run();
}
