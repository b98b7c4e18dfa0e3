// The main window of bench/baseline.cpp as a GTK 3 program writes it, for the start on Wayland
// (bench/measure-wayland.sh): a fixed-size GtkWindow whose drawing area paints the picture
// (gdk-pixbuf), the labels' gradients and their text (Pango through cairo) and the two controls.
// GTK chooses Wayland in a Wayland session, as the program does. Esc ends it.
#include <gtk/gtk.h>

#include <cstdint>

#include "bench/baseline_pixels.h"

namespace {

using baseline::Gradient;
using baseline::kMainLabels;
using baseline::Label;

// Sets the cairo source colour from a 0xRRGGBB value.
void Rgb(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
}

// Draws one line of text clipped to its box, centred vertically by the layout's pixel height and
// optionally centred horizontally. The family string is parsed as a font description and then
// given an absolute pixel size.
void Text(cairo_t* cr, const char* text, int x, int y, int w, int h, int px, bool centred,
          uint32_t colour, const char* family = "Noto Sans CJK SC") {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(family);
  pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text, -1);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  Rgb(cr, colour);
  cairo_move_to(cr, centred ? x + (w - tw) / 2 : x, y + (h - th) / 2);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
}

// A gradient label is rendered into a temporary RGB24 surface the size of the label, painted at
// its place and then freed; a plain label gets the face colour. The black text goes on top in
// either case.
void DrawLabel(cairo_t* cr, const Label& l) {
  if (l.direction) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, l.w, l.h);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    // The stride is in bytes, so it is divided by 4 to index 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < l.h; ++y)
      for (int x = 0; x < l.w; ++x) px[y * stride + x] = Gradient(l.direction, l.w, l.h, x, y, l.c);
    cairo_surface_mark_dirty(s);
    cairo_set_source_surface(cr, s, l.x, l.y);
    cairo_paint(cr);
    cairo_surface_destroy(s);
  } else {
    Rgb(cr, 0xF0F0F0);
    cairo_rectangle(cr, l.x, l.y, l.w, l.h);
    cairo_fill(cr);
  }
  Text(cr, l.text, l.x, l.y, l.w, l.h, l.font_px, l.centred, 0);
}

// Tiles the picture, draws the labels, then fills both control faces in one fill and adds their
// captions. Returning TRUE stops any further draw handlers.
gboolean Draw(GtkWidget*, cairo_t* cr, gpointer picture) {
  auto* pixbuf = static_cast<GdkPixbuf*>(picture);
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_paint(cr);
  for (const Label& l : kMainLabels) DrawLabel(cr, l);
  Rgb(cr, 0xF0F0F0);
  cairo_rectangle(cr, 240, 408, 160, 32);
  cairo_rectangle(cr, 432, 408, 160, 32);
  cairo_fill(cr);
  Text(cr, "玩家交流群 246813579", 242, 410, 156, 28, 12, false, 0xFF00FF);
  Text(cr, "单击我获取礼包", 436, 412, 152, 24, 12, true, 0, "Noto Serif CJK SC");
  return TRUE;
}

// Escape destroys the window, whose destroy handler ends the main loop. Returning FALSE lets other
// handlers see the key too.
gboolean Key(GtkWidget* window, GdkEventKey* e, gpointer) {
  if (e->keyval == GDK_KEY_Escape) gtk_widget_destroy(window);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  // A picture that fails to load ends the program with status 1 before any window is made.
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(ASSET_DIR "/main_window.jpg", nullptr);
  if (!picture) return 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "gtk3 蓝砂纪礼包大全");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_size_request(area, 580, 449);
  gtk_container_add(GTK_CONTAINER(window), area);
  // The pixbuf is passed as the draw handler's data and released only after the main loop returns.
  g_signal_connect(area, "draw", G_CALLBACK(Draw), picture);
  g_signal_connect(window, "key-press-event", G_CALLBACK(Key), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(picture);
  return 0;
}
