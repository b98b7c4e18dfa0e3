/* The barest floor: the same two windows as bench/baseline.cpp, written in C as a newcomer to
 * Xlib, cairo, Pango and libjpeg would write them (no C++ library at all). bench/measure.sh
 * holds the program's memory and speed against it with BARE_C=1. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* jpeglib.h needs size_t and FILE declared before it. */
#include <jpeglib.h>

#include "bench/baseline_pixels.h"

/* Gives the element count of a real array; applied to a pointer it would give the wrong number. */
#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

static void text(cairo_t* cr, PangoContext* ctx, const char* s, int x, int y, int w, int h, int px,
                 int centred, double r, double g, double b, const char* family, int underline) {
  PangoLayout* layout = pango_layout_new(ctx);
  PangoFontDescription* d = pango_font_description_new();
  PangoRectangle lr;
  pango_font_description_set_family(d, family);
  pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
  pango_layout_set_font_description(layout, d);
  pango_layout_set_text(layout, s, -1);
  if (underline) {
    PangoAttrList* a = pango_attr_list_new();
    pango_attr_list_insert(a, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, a);
    pango_attr_list_unref(a);
  }
  pango_layout_get_pixel_extents(layout, NULL, &lr);
  /* cairo_restore undoes the clip and the colour, so neither carries into later drawing. */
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

/* Paints a label's gradient or plain face, then its text in black sans with no underline. */
static void draw_label(cairo_surface_t* s, cairo_t* cr, PangoContext* ctx, const Label* l) {
  if (l->direction) {
    unsigned char* data;
    int stride, sw, sh, x, y;
    /* Gradient pixels bypass cairo, so the surface is flushed before the writes and marked dirty
       after them. */
    cairo_surface_flush(s);
    data = cairo_image_surface_get_data(s);
    stride = cairo_image_surface_get_stride(s);
    sw = cairo_image_surface_get_width(s);
    sh = cairo_image_surface_get_height(s);
    /* Both loops stop at the surface edge. Each pixel gets 0xFF in the unused top byte and
       Gradient's 0xRRGGBB below it. */
    for (y = 0; y < l->h && l->y + y < sh; ++y)
      for (x = 0; x < l->w && l->x + x < sw; ++x)
        ((uint32_t*)(data + (l->y + y) * stride))[l->x + x] =
            0xFF000000u | Gradient(l->direction, l->w, l->h, x, y, l->c);
    cairo_surface_mark_dirty(s);
  } else {
    cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    cairo_rectangle(cr, l->x, l->y, l->w, l->h);
    cairo_fill(cr);
  }
  text(cr, ctx, l->text, l->x, l->y, l->w, l->h, l->font_px, l->centred, 0, 0, 0,
       "Noto Sans CJK SC", 0);
}

/* Decodes the JPEG at path into a new RGB24 surface owned by the caller, streaming from the open
   file. A file that cannot be opened ends the program with status 1. */
static cairo_surface_t* decode_jpeg(const char* path) {
  struct jpeg_decompress_struct info;
  struct jpeg_error_mgr err;
  cairo_surface_t* s;
  unsigned char* data;
  int stride;
  FILE* f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "cannot open %s\n", path);
    exit(1);
  }
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX; /* cairo's byte order, straight from libjpeg-turbo */
  jpeg_start_decompress(&info);
  s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, (int)info.output_width,
                                 (int)info.output_height);
  data = cairo_image_surface_get_data(s);
  stride = cairo_image_surface_get_stride(s);
  /* Each call decodes one scanline and writes it at its row offset in the surface, so the surface
     stride is honoured. */
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = data + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  /* The file stays open until decompression finishes, because the source reads from it. */
  fclose(f);
  /* Tells cairo that its memory was changed from outside. */
  cairo_surface_mark_dirty(s);
  return s;
}

/* A window: its X id, the surface with its pixels, and an XImage over that surface's memory.
   close_window zeroes all three, so an xid of 0 means closed. */
typedef struct {
  Window xid;
  cairo_surface_t* pixels;
  XImage* image;
} Win;

/* Creates and maps a fixed-size w × h window, centred horizontally and 10 pixels above centre,
   titled in UTF-8 and optionally transient for another window. pixels must be w × h, and the
   XImage wraps it without copying. */
static Win open_window(Display* d, const char* title, int w, int h, cairo_surface_t* pixels,
                       Window transient_for) {
  Win win;
  int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  XSetWindowAttributes a;
  XSizeHints hints;
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  /* The zeroed structures leave every field not set below at zero. XCreateWindow reads only the
     attributes named in the value mask, and the hints are read only as their flags say. */
  memset(&a, 0, sizeof a);
  memset(&hints, 0, sizeof hints);
  a.background_pixmap = None;
  a.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
  win.xid =
      XCreateWindow(d, DefaultRootWindow(d), (sw - w) / 2, (sh - h - 20) / 2, w, h, 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &a);
  XChangeProperty(d, win.xid, XA_WM_NAME, utf8, 8, PropModeReplace, (const unsigned char*)title,
                  (int)strlen(title));
  XChangeProperty(d, win.xid, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  (const unsigned char*)title, (int)strlen(title));
  /* A minimum size equal to the maximum size pins the window's size. */
  hints.flags = PPosition | PMinSize | PMaxSize;
  hints.min_width = hints.max_width = w;
  hints.min_height = hints.max_height = h;
  XSetWMNormalHints(d, win.xid, &hints);
  if (transient_for) XSetTransientForHint(d, win.xid, transient_for);
  win.pixels = pixels;
  /* Pending cairo drawing must reach memory before X reads it through the image. */
  cairo_surface_flush(pixels);
  win.image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 24, ZPixmap, 0,
                           (char*)cairo_image_surface_get_data(pixels), w, h, 32,
                           cairo_image_surface_get_stride(pixels));
  XMapWindow(d, win.xid);
  return win;
}

/* Fills a rectangle with the grey whose three channels all equal grey, which runs from 0 to 255. */
static void fill(cairo_t* cr, int x, int y, int w, int h, int grey) {
  cairo_set_source_rgb(cr, grey / 255.0, grey / 255.0, grey / 255.0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

/* Builds the 580 × 449 main pixels: the JPEG tiled by repeat extend, the table's labels, then the
   contact line and the button. The picture is destroyed here, and the result goes to the caller. */
static cairo_surface_t* main_pixels(PangoContext* ctx) {
  cairo_surface_t* pic = decode_jpeg(ASSET_DIR "/main_window.jpg");
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 580, 449);
  cairo_t* cr = cairo_create(s);
  size_t i;
  cairo_set_source_surface(cr, pic, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_paint(cr);
  for (i = 0; i < COUNT(kMainLabels); ++i) draw_label(s, cr, ctx, &kMainLabels[i]);
  /* The contact line: sunken edge, button face, magenta text. */
  fill(cr, 240, 408, 160, 32, 0xF0);
  /* The top row and left column in the darker grey give the sunken edge. */
  fill(cr, 240, 408, 160, 1, 0xA0);
  fill(cr, 240, 408, 1, 32, 0xA0);
  text(cr, ctx, "玩家交流群 246813579", 242, 410, 156, 28, 12, 0, 1, 0, 1, "Noto Sans CJK SC", 0);
  /* The button: raised face, underlined serif caption. */
  fill(cr, 432, 408, 160, 32, 0xF0);
  /* The bottom row and right column in the darker grey give the raised edge. */
  fill(cr, 432, 439, 160, 1, 0x69);
  fill(cr, 591, 408, 1, 32, 0x69);
  text(cr, ctx, "单击我获取礼包", 436, 412, 152, 24, 12, 1, 0, 0, 0, "Noto Serif CJK SC", 1);
  cairo_destroy(cr);
  cairo_surface_destroy(pic);
  return s;
}

static cairo_surface_t* gift_pixels(PangoContext* ctx) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 724, 376);
  cairo_t* cr = cairo_create(s);
  size_t i;
  fill(cr, 0, 0, 724, 376, 0xF0);
  /* i-- > 0 visits COUNT - 1 down to 0, so the first label is drawn last and stays on top where
     labels overlap. */
  for (i = COUNT(kGiftLabels); i-- > 0;) draw_label(s, cr, ctx, &kGiftLabels[i]);
  cairo_destroy(cr);
  return s;
}

/* Destroys the window and its image, frees its surface and zeroes the Win, so its xid reads 0
   afterwards. */
static void close_window(Display* d, Win* w) {
  XDestroyWindow(d, w->xid);
  w->image->data = NULL; /* cairo owns the pixels */
  XDestroyImage(w->image);
  cairo_surface_destroy(w->pixels);
  memset(w, 0, sizeof *w);
}

/* Opens the display, builds the main window and handles events until Escape is pressed in the main
   window. It then frees both windows, the Pango context and the font map, and closes the display. */
int main(void) {
  Display* d = XOpenDisplay(NULL);
  PangoFontMap* map;
  PangoContext* ctx;
  Win main_window, gifts;
  GC gc;
  if (!d) return 1;
  map = pango_cairo_font_map_new();
  ctx = pango_font_map_create_context(map);
  main_window = open_window(d, "baseline-c 蓝砂纪礼包大全", 580, 449, main_pixels(ctx), 0);
  memset(&gifts, 0, sizeof gifts);
  gc = DefaultGC(d, DefaultScreen(d));
  for (;;) {
    XEvent e;
    Win* w;
    XNextEvent(d, &e);
    /* The gifts.xid check keeps an event for window 0 from matching a closed gift window. */
    w = e.xany.window == main_window.xid            ? &main_window
        : (gifts.xid && e.xany.window == gifts.xid) ? &gifts
                                                    : NULL;
    if (!w) continue;
    if (e.type == Expose || e.type == MapNotify) {
      /* Every Expose or MapNotify repaints the whole window from its image. */
      XPutImage(d, w->xid, gc, w->image, 0, 0, 0, 0, w->image->width, w->image->height);
    } else if (e.type == ButtonPress && w == &main_window && !gifts.xid && e.xbutton.x >= 432 &&
               e.xbutton.y >= 408) {
      /* Only a press in the main window at or beyond (432, 408), with no gift window open, builds
         the gift window and opens it. */
      gifts = open_window(d, "baseline-c 部分礼包仅供参考", 724, 376, gift_pixels(ctx),
                          main_window.xid);
    } else if (e.type == KeyPress && XLookupKeysym(&e.xkey, 0) == XK_Escape) {
      /* Escape in the main window leaves the loop. Escape anywhere else can come only from the
         gift window, which is then closed. */
      if (w == &main_window) break;
      close_window(d, &gifts);
    }
  }
  /* The gift window is closed only while it is still open, since close_window on a zeroed Win
     would use a null image. */
  if (gifts.xid) close_window(d, &gifts);
  close_window(d, &main_window);
  /* The context is released before the font map it came from. */
  g_object_unref(ctx);
  g_object_unref(map);
  XCloseDisplay(d);
  return 0;
}
