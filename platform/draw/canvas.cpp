#include "platform/draw/canvas.h"

#include <cairo.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

#include "platform/core/metrics.h"
#include "platform/core/utf8.h"
#include "platform/draw/pango/text_setup.h"

namespace platform {
namespace {

void SetColour(cairo_t* cr, Colour c) {
  cairo_set_source_rgb(cr, Red(c) / 255.0, Green(c) / 255.0, Blue(c) / 255.0);
}

// How far the top of the font's em box lies above the baseline, in whole pixels. A line is
// centred by its em box (the character height of the font record), as a face whose cell is its
// em box (宋体) is centred by its cell: the CJK faces that stand in for it here have a cell
// taller than the em box above it (ascent 1.16 em, descent 0.29 em), which would put the text
// low. The em box comes from the face's own data (its ideographic em-box baselines, or the
// typographic ascender and descender), through HarfBuzz.
int EmBoxAscent(PangoContext* ctx, const Font& font) {
  const int em = font.pixel_height();
  int ascent = (em * 88 + 50) / 100;  // the CJK faces' own figure, should the face say nothing
  PangoFont* f = pango_context_load_font(ctx, font.Description());
  if (!f) return ascent;
  if (hb_font_t* hb = pango_font_get_hb_font(f)) {
    const hb_tag_t han = HB_TAG('h', 'a', 'n', 'i');
    hb_position_t top = 0, bottom = 0;
    hb_ot_layout_get_baseline_with_fallback(hb, HB_OT_LAYOUT_BASELINE_TAG_IDEO_EMBOX_TOP_OR_RIGHT,
                                            HB_DIRECTION_LTR, han, HB_TAG_NONE, &top);
    hb_ot_layout_get_baseline_with_fallback(hb, HB_OT_LAYOUT_BASELINE_TAG_IDEO_EMBOX_BOTTOM_OR_LEFT,
                                            HB_DIRECTION_LTR, han, HB_TAG_NONE, &bottom);
    // In the font's own units, whatever its scale: the ratio is what counts.
    if (top > bottom) ascent = int((int64_t(top) * em * 2 / (top - bottom) + 1) / 2);
  }
  g_object_unref(f);
  return ascent;
}

}  // namespace

MnemonicText StripMnemonics(std::string_view s) {
  MnemonicText out;
  out.text.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.text += s[i];
      continue;
    }
    if (i + 1 >= s.size()) break;  // a trailing "&" marks nothing
    if (s[i + 1] == '&') {
      out.text += '&';
      ++i;
      continue;
    }
    // The marked character may be several UTF-8 bytes long.
    size_t len =
        std::min(Utf8SequenceLength(static_cast<unsigned char>(s[i + 1])), s.size() - (i + 1));
    if (out.underline_begin < 0) {
      out.underline_begin = int(out.text.size());
      out.underline_end = int(out.text.size() + len);
    }
    out.text.append(s.substr(i + 1, len));
    i += len;
  }
  return out;
}

char32_t MnemonicOf(std::string_view caption) {
  MnemonicText m = StripMnemonics(caption);
  if (m.underline_begin < 0 || m.underline_end - m.underline_begin != 1) return 0;
  char c = m.text[size_t(m.underline_begin)];
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return char32_t(static_cast<unsigned char>(c));
}

Canvas::Canvas(cairo_surface_t* surface, Point origin, Rect clip, int scale)
    : surface_(surface), cr_(cairo_create(surface)), origin_(origin), clip_(clip), scale_(scale) {
  // Logical coordinates from here on: fills, edges and text land on whole device pixels.
  cairo_scale(cr_, scale, scale);
  cairo_translate(cr_, origin.x, origin.y);
  cairo_rectangle(cr_, clip.x, clip.y, clip.w, clip.h);
  cairo_clip(cr_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
}

Canvas::~Canvas() { cairo_destroy(cr_); }

void Canvas::FillRect(Rect r, Colour c) {
  if (r.Intersect(clip_).Empty()) return;
  SetColour(cr_, c);
  cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
  cairo_fill(cr_);
}

void Canvas::DrawFrame(Rect r, Colour c) {
  if (r.Empty()) return;
  FillRect({r.x, r.y, r.w, 1}, c);
  FillRect({r.x, r.Bottom() - 1, r.w, 1}, c);
  FillRect({r.x, r.y, 1, r.h}, c);
  FillRect({r.Right() - 1, r.y, 1, r.h}, c);
}

void Canvas::DrawImage(const Image& image, Rect dest, Scaling scaling) {
  if (image.Empty() || dest.Empty() || dest.Intersect(clip_).Empty()) return;
  cairo_surface_t* src = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())),
      CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
  cairo_save(cr_);
  cairo_rectangle(cr_, dest.x, dest.y, dest.w, dest.h);
  cairo_clip(cr_);
  cairo_translate(cr_, dest.x, dest.y);
  bool natural = dest.w == image.width && dest.h == image.height && scale_ == 1;
  cairo_scale(cr_, double(dest.w) / image.width, double(dest.h) / image.height);
  cairo_set_source_surface(cr_, src, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr_);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(
      pattern, natural || scaling == Scaling::kNearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(src);
}

void Canvas::DrawEdge(Rect r, Edge edge) {
  // Top-left and bottom-right colours of the outer ring, then of the inner ring.
  struct Rings {
    Colour outer_tl, outer_br, inner_tl, inner_br;
    bool thin;
  };
  Rings k{};
  switch (edge) {
    case Edge::kSunken:
      k = {kShadow3D, kHighlight3D, kDarkShadow3D, kLight3D, false};
      break;
    case Edge::kRaised:
      k = {kLight3D, kDarkShadow3D, kHighlight3D, kShadow3D, false};
      break;
    case Edge::kEtched:
      k = {kShadow3D, kHighlight3D, kHighlight3D, kShadow3D, false};
      break;
    case Edge::kThinSunken:
      k = {kShadow3D, kHighlight3D, 0, 0, true};
      break;
    case Edge::kThinRaised:
      k = {kHighlight3D, kShadow3D, 0, 0, true};
      break;
  }
  auto ring = [&](Rect q, Colour tl, Colour br) {
    if (q.Empty()) return;
    FillRect({q.x, q.y, q.w - 1, 1}, tl);
    FillRect({q.x, q.y, 1, q.h - 1}, tl);
    FillRect({q.x, q.Bottom() - 1, q.w, 1}, br);
    FillRect({q.Right() - 1, q.y, 1, q.h}, br);
  };
  ring(r, k.outer_tl, k.outer_br);
  if (!k.thin) ring(r.Inset(1), k.inner_tl, k.inner_br);
}

void Canvas::DrawFocusRect(Rect r) {
  if (r.Empty()) return;
  BeginPixels();
  // Each dot is a logical pixel: a square of device pixels on a scaled surface.
  auto dot = [&](int x, int y) {
    if (!clip_.Contains({x, y}) || ((x + y) & 1)) return;
    for (int dy = 0; dy < scale_; ++dy) {
      uint32_t* row = PixelRow(y * scale_ + dy) + x * scale_;
      for (int dx = 0; dx < scale_; ++dx)
        row[dx] = 0xFF000000u | (~row[dx] & 0x00FFFFFFu);  // inverted, as focus is drawn
    }
  };
  for (int x = r.x; x < r.Right(); ++x) {
    dot(x, r.y);
    if (r.h > 1) dot(x, r.Bottom() - 1);
  }
  for (int y = r.y + 1; y < r.Bottom() - 1; ++y) {
    dot(r.x, y);
    if (r.w > 1) dot(r.Right() - 1, y);
  }
  EndPixels(r.Intersect(clip_));
}

void Canvas::DrawText(std::string_view utf8, Rect r, const Font& font, Colour c, TextFormat format,
                      const Rect* clip) {
  Rect text_clip = clip ? *clip : r;
  if (utf8.empty() || text_clip.Empty() || text_clip.Intersect(clip_).Empty()) return;
  MnemonicText m = format.mnemonics ? StripMnemonics(utf8) : MnemonicText{std::string(utf8)};
  std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_layout_new(TextContext()),
                                                                 g_object_unref);
  pango_layout_set_font_description(layout.get(), font.Description());
  pango_layout_set_text(layout.get(), m.text.data(), int(m.text.size()));

  PangoAttrList* attrs = pango_attr_list_new();
  if (font.underline())
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.strike_out()) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (m.underline_begin >= 0 && !font.underline()) {
    PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    u->start_index = unsigned(m.underline_begin);
    u->end_index = unsigned(m.underline_end);
    pango_attr_list_insert(attrs, u);
  }
  pango_layout_set_attributes(layout.get(), attrs);
  pango_attr_list_unref(attrs);

  PangoAlignment align = format.h == HAlign::kCenter  ? PANGO_ALIGN_CENTER
                         : format.h == HAlign::kRight ? PANGO_ALIGN_RIGHT
                                                      : PANGO_ALIGN_LEFT;
  // A record's average character width scales the glyphs horizontally against the face's own,
  // an average over Latin letters as a GDI text metric takes it, whatever the locale.
  double x_scale = 1;
  if (font.average_width() > 0) {
    static PangoLanguage* const kLatin = pango_language_from_string("en");
    PangoFontMetrics* metrics = pango_context_get_metrics(pango_layout_get_context(layout.get()),
                                                          font.Description(), kLatin);
    const int natural = pango_font_metrics_get_approximate_char_width(metrics);
    pango_font_metrics_unref(metrics);
    if (natural > 0) x_scale = double(font.average_width()) * PANGO_SCALE / natural;
  }
  int x = r.x, y = r.y;
  pango_layout_set_alignment(layout.get(), align);
  if (format.word_wrap) {
    pango_layout_set_width(layout.get(), int(r.w / x_scale * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  logical.width = int(logical.width * x_scale);
  if (!format.word_wrap) {
    // One block of text placed by hand, so that text wider than r overflows both sides when
    // centred and is cut at the edges rather than wrapped or ellipsised.
    if (format.h == HAlign::kCenter) x = r.x + (r.w - logical.width) / 2;
    if (format.h == HAlign::kRight) x = r.Right() - logical.width;
  }
  if (format.v == VAlign::kCenter) {
    // The em box centred in r (the halving rounds toward zero, as every halving of the drawing
    // does), the first line's baseline at the em box's ascent below its top.
    const int em_top = r.y + (r.h - font.pixel_height()) / 2;
    y = em_top + EmBoxAscent(pango_layout_get_context(layout.get()), font) -
        pango_layout_get_baseline(layout.get()) / PANGO_SCALE;
  }
  if (format.v == VAlign::kBottom) y = r.Bottom() - logical.height;
  cairo_save(cr_);
  cairo_rectangle(cr_, text_clip.x, text_clip.y, text_clip.w, text_clip.h);
  cairo_clip(cr_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
  SetColour(cr_, c);
  // The text turns about its reference point, the top-left corner of its line, by the font's
  // escapement (counter-clockwise, as on the screen y grows downwards).
  cairo_translate(cr_, x, y);
  if (font.escapement() != 0) cairo_rotate(cr_, -font.escapement() * M_PI / 1800);
  if (x_scale != 1) cairo_scale(cr_, x_scale, 1);
  cairo_move_to(cr_, 0, 0);
  pango_cairo_show_layout(cr_, layout.get());
  cairo_restore(cr_);
}

void Canvas::BeginPixels() { cairo_surface_flush(surface_); }

void Canvas::EndPixels(Rect r) {
  const int s = scale_;
  cairo_surface_mark_dirty_rectangle(surface_, (r.x + origin_.x) * s, (r.y + origin_.y) * s,
                                     r.w * s, r.h * s);
}

uint32_t* Canvas::PixelRow(int y) {
  unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  return reinterpret_cast<uint32_t*>(data + size_t(y + origin_.y * scale_) * size_t(stride)) +
         origin_.x * scale_;
}

}  // namespace platform
