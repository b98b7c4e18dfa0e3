// The baseline: the main window's pixels (and, on a click on the button, the gift-sources
// window's) drawn with straight Xlib, cairo, Pango and libjpeg: no run time, no form loader, no
// platform layer. It is the floor that bench/measure.sh holds the program against.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// clang-format off: jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// clang-format on

#include "bench/baseline_pixels.h"

namespace {

using baseline::Gradient;
using baseline::kGiftLabels;
using baseline::kMainLabels;
using baseline::Label;

// Draws one line of text clipped to the box (x, y, w, h), centred vertically by the layout's
// logical height and either centred or left-aligned horizontally. A fresh layout and font
// description are built for each call and freed at its end; px is an absolute pixel size, scaled
// to Pango units.
void Text(cairo_t* cr, PangoContext* ctx, const char* text, int x, int y, int w, int h, int px,
          bool centred, double r, double g, double b, const char* family = "Noto Sans CJK SC",
          bool underline = false) {
  PangoLayout* layout = pango_layout_new(ctx);
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, family);
  pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
  pango_layout_set_font_description(layout, d);
  pango_layout_set_text(layout, text, -1);
  if (underline) {
    PangoAttrList* a = pango_attr_list_new();
    pango_attr_list_insert(a, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, a);
    pango_attr_list_unref(a);
  }
  PangoRectangle lr;
  pango_layout_get_pixel_extents(layout, nullptr, &lr);
  // Save and restore keep the clip and the source colour inside this call, so the next fill sees
  // the whole surface again.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_move_to(cr, centred ? x + (w - lr.width) / 2 : x, y + (h - lr.height) / 2);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  pango_font_description_free(d);
  g_object_unref(layout);
}

// Paints a label's background, a per-pixel gradient when direction is non-zero and a plain
// 0xF0F0F0 face otherwise, then puts its black text on top.
void DrawLabel(cairo_surface_t* s, cairo_t* cr, PangoContext* ctx, const Label& l) {
  if (l.direction) {
    // The gradient is written straight into the surface memory, so pending cairo drawing is
    // flushed first and the surface is marked dirty afterwards; otherwise cairo could overwrite
    // these pixels or ignore them.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s), sw = cairo_image_surface_get_width(s),
        sh = cairo_image_surface_get_height(s);
    // Rows and columns stop at the surface edge, so a label that reaches past it is cut rather
    // than written outside the buffer.
    for (int y = 0; y < l.h && l.y + y < sh; ++y)
      for (int x = 0; x < l.w && l.x + x < sw; ++x)
        reinterpret_cast<uint32_t*>(data + (l.y + y) * stride)[l.x + x] =
            0xFF000000u | Gradient(l.direction, l.w, l.h, x, y, l.c);
    cairo_surface_mark_dirty(s);
  } else {
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    cairo_rectangle(cr, l.x, l.y, l.w, l.h);
    cairo_fill(cr);
  }
  Text(cr, ctx, l.text, l.x, l.y, l.w, l.h, l.font_px, l.centred, 0, 0, 0);
}

// Reads the whole file into memory and decodes it into a new RGB24 surface, which the caller owns
// and must destroy.
cairo_surface_t* DecodeJpeg(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;  // cairo's byte order, straight from libjpeg-turbo
  jpeg_start_decompress(&info);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(info.output_width),
                                                  int(info.output_height));
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // Each scanline is decoded straight into its own row of the surface at the surface's stride,
  // which can be wider than width × 4, so rows are read one at a time.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = data + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // After the direct writes, the surface is marked dirty so cairo rereads its memory.
  cairo_surface_mark_dirty(s);
  return s;
}

// One open window: its X id, the cairo surface that holds its pixels, and an XImage that wraps
// that surface's memory for XPutImage. A zero xid means no window.
struct Win {
  Window xid = 0;
  cairo_surface_t* pixels = nullptr;
  XImage* image = nullptr;
};

// Creates, titles, fixes the size of and maps a w × h window. It wraps pixels, which must be a w ×
// h RGB24 surface, in an XImage without copying, and the returned Win takes over the surface.
Win Open(Display* d, const char* title, int w, int h, cairo_surface_t* pixels,
         Window transient_for) {
  Win win;
  int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  XSetWindowAttributes a{};
  a.background_pixmap = None;
  a.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
  // The window is centred horizontally and placed 10 pixels above the vertical centre; e.g. on a
  // 1080-pixel-high screen a 449-high window goes to y = (1080 - 449 - 20) / 2 = 305. With no
  // background pixmap the server does not paint the area, which is left to the Expose handler.
  win.xid =
      XCreateWindow(d, DefaultRootWindow(d), (sw - w) / 2, (sh - h - 20) / 2, w, h, 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &a);
  // The title is stored in both WM_NAME and _NET_WM_NAME as UTF-8, so window managers that read
  // either one show the Chinese text.
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, win.xid, XA_WM_NAME, utf8, 8, PropModeReplace, (const unsigned char*)title,
                  int(strlen(title)));
  XChangeProperty(d, win.xid, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  (const unsigned char*)title, int(strlen(title)));
  XSizeHints hints{};
  // Equal minimum and maximum sizes ask the window manager to keep the window at exactly w × h.
  hints.flags = PPosition | PMinSize | PMaxSize;
  hints.min_width = hints.max_width = w;
  hints.min_height = hints.max_height = h;
  XSetWMNormalHints(d, win.xid, &hints);
  if (transient_for) XSetTransientForHint(d, win.xid, transient_for);
  win.pixels = pixels;
  // The flush puts pending cairo drawing into memory before X reads it. The XImage takes the
  // surface's stride as its bytes per line and uses 32 bits per pixel at depth 24, which matches
  // RGB24.
  cairo_surface_flush(pixels);
  win.image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 24, ZPixmap, 0,
                           (char*)cairo_image_surface_get_data(pixels), w, h, 32,
                           cairo_image_surface_get_stride(pixels));
  XMapWindow(d, win.xid);
  return win;
}

// Builds the 580 × 449 main-window pixels: the JPEG tiled across the surface, the table's labels
// over it, then the contact line and the button drawn by hand. The decoded picture is freed here,
// and the returned surface belongs to the caller.
cairo_surface_t* MainPixels(PangoContext* ctx) {
  cairo_surface_t* pic = DecodeJpeg(std::string(ASSET_DIR) + "/main_window.jpg");
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 580, 449);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_surface(cr, pic, 0, 0);
  // Repeat extend tiles the picture, so a picture smaller than the window still covers it.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_paint(cr);
  for (const Label& l : kMainLabels) DrawLabel(s, cr, ctx, l);
  // 标签4: sunken edge, button face, magenta text.
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_rectangle(cr, 240, 408, 160, 32);
  cairo_fill(cr);
  // The top row and left column are drawn darker than the face, which gives the sunken look.
  cairo_set_source_rgb(cr, 0xA0 / 255.0, 0xA0 / 255.0, 0xA0 / 255.0);
  cairo_rectangle(cr, 240, 408, 160, 1);
  cairo_rectangle(cr, 240, 408, 1, 32);
  cairo_fill(cr);
  Text(cr, ctx, "玩家交流群 246813579", 242, 410, 156, 28, 12, false, 1, 0, 1);
  // 按钮1: raised face, underlined serif caption, focus rectangle.
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_rectangle(cr, 432, 408, 160, 32);
  cairo_fill(cr);
  // The bottom row and right column are drawn darker, which gives the raised look.
  cairo_set_source_rgb(cr, 0x69 / 255.0, 0x69 / 255.0, 0x69 / 255.0);
  cairo_rectangle(cr, 432, 439, 160, 1);
  cairo_rectangle(cr, 591, 408, 1, 32);
  cairo_fill(cr);
  Text(cr, ctx, "单击我获取礼包", 436, 412, 152, 24, 12, true, 0, 0, 0, "Noto Serif CJK SC", true);
  cairo_destroy(cr);
  cairo_surface_destroy(pic);
  return s;
}

// Fills a 724 × 376 surface with the face colour and draws the gift labels on it in reverse table
// order, so the first entry is painted last and stays on top wherever rectangles overlap.
cairo_surface_t* GiftPixels(PangoContext* ctx) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 724, 376);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
  cairo_paint(cr);
  for (auto it = std::rbegin(kGiftLabels); it != std::rend(kGiftLabels); ++it)
    DrawLabel(s, cr, ctx, *it);
  cairo_destroy(cr);
  return s;
}

}  // namespace

// Opens the display named by DISPLAY, builds the main window's pixels and runs the event loop
// until Escape is pressed in the main window; one Pango context serves all the text.
int main() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* ctx = pango_font_map_create_context(map);
  Win main = Open(d, "baseline 蓝砂纪礼包大全", 580, 449, MainPixels(ctx), 0);
  Win gifts;
  GC gc = DefaultGC(d, DefaultScreen(d));
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    // Events are routed by window id, and events for any other window are ignored.
    Win* w = e.xany.window == main.xid ? &main : e.xany.window == gifts.xid ? &gifts : nullptr;
    if (!w) continue;
    if (e.type == Expose || e.type == MapNotify) {
      // The whole image is put on every Expose or MapNotify, whatever area was exposed.
      XPutImage(d, w->xid, gc, w->image, 0, 0, 0, 0, w->image->width, w->image->height);
    } else if (e.type == ButtonPress && w == &main && !gifts.xid && e.xbutton.x >= 432 &&
               e.xbutton.y >= 408) {
      // A press in the main window at or to the right of and below (432, 408), while no gift
      // window is open, opens one as a transient of the main window.
      gifts = Open(d, "baseline 部分礼包仅供参考", 724, 376, GiftPixels(ctx), main.xid);
    } else if (e.type == KeyPress && XLookupKeysym(&e.xkey, 0) == XK_Escape) {
      // Escape in the main window ends the loop; Escape in the gift window tears that window down.
      if (w == &main) break;
      XDestroyWindow(d, gifts.xid);
      // The XImage points at cairo's memory, so its data pointer is cleared before XDestroyImage,
      // which leaves the buffer for cairo_surface_destroy to free.
      gifts.image->data = nullptr;
      XDestroyImage(gifts.image);
      cairo_surface_destroy(gifts.pixels);
      // Resetting to an empty Win zeroes xid, which lets the next click open the gift window
      // again.
      gifts = Win();
    }
  }
  XCloseDisplay(d);
  return 0;
}
