#include "platform/draw/pango/pango_text_engine.h"

#include <cairo.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "platform/draw/metrics.h"
#include "platform/draw/pango/text_setup.h"
#include "platform/system/system.h"

namespace platform {
namespace {

// The face that stands in for the system's GUI face: it has every Chinese character the forms use.
constexpr const char* kGuiFamily = "Noto Sans CJK SC";

// A cairo context drawing on the target's Image in the window's logical coordinates, clipped to
// the device pixels of the part the window may paint (at a fractional scale, the ones the
// canvas's own fills cover: no seam, no overlap).
class TargetContext {
 public:
  explicit TargetContext(const DrawTarget& t)
      : surface_(cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(t.image->pixels.data()), CAIRO_FORMAT_ARGB32,
            t.image->width, t.image->height, t.image->width * 4)),
        cr_(cairo_create(surface_)) {
    ClipToDevice(t, t.clip);
    cairo_scale(cr_, t.scale.factor(), t.scale.factor());
    cairo_translate(cr_, t.origin.x, t.origin.y);
  }
  // Narrows the clip to the device pixels of r (the window's logical coordinates); leaves the
  // context in device coordinates.
  void ClipToDevice(const DrawTarget& t, Rect r) {
    const Rect d = t.OnImage(r);
    cairo_identity_matrix(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr_, d.x, d.y, d.w, d.h);
    cairo_clip(cr_);
  }
  ~TargetContext() {
    cairo_destroy(cr_);
    cairo_surface_finish(surface_);  // every pixel is in the Image before it is read
    cairo_surface_destroy(surface_);
  }
  TargetContext(const TargetContext&) = delete;
  TargetContext& operator=(const TargetContext&) = delete;
  cairo_t* get() const { return cr_; }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// How far the top of the font's em box lies above the baseline, in whole pixels. A line is
// centred by its em box (the character height of the font record), as a face whose cell is its
// em box (宋体) is centred by its cell: the CJK faces that stand in for it here have a cell
// taller than the em box above it (ascent 1.16 em, descent 0.29 em), which would put the text
// low. The em box comes from the face's own data (its ideographic em-box baselines, or the
// typographic ascender and descender), through HarfBuzz.
int EmBoxAscent(PangoContext* ctx, const Font& font, const PangoFontDescription* desc) {
  const int em = font.pixel_height();
  int ascent = (em * 88 + 50) / 100;  // the CJK faces' own figure, should the face say nothing
  PangoFont* f = pango_context_load_font(ctx, desc);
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

std::string FamilyForFace(std::string_view face) {
  static constexpr std::string_view kSerif[] = {"宋体", "SimSun", "新宋体", "NSimSun"};
  static constexpr std::string_view kSans[] = {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei"};
  if (face.empty()) return kGuiFamily;
  for (auto s : kSerif)
    if (face == s) return "Noto Serif CJK SC";
  for (auto s : kSans)
    if (face == s) return "Noto Sans CJK SC";
  return std::string(face);
}

std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> DescriptionOf(
    const Font& font) {
  std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> d(
      pango_font_description_new(), pango_font_description_free);
  pango_font_description_set_family(d.get(), FamilyForFace(font.face()).c_str());
  pango_font_description_set_absolute_size(d.get(), double(font.pixel_height()) * PANGO_SCALE);
  if (font.weight() != 400) pango_font_description_set_weight(d.get(), PangoWeight(font.weight()));
  if (font.italic()) pango_font_description_set_style(d.get(), PANGO_STYLE_ITALIC);
  return d;
}

void PangoTextEngine::Prepare(std::vector<Font> fonts) { StartTextSetUp(std::move(fonts)); }

void PangoTextEngine::FinishPreparing() { FinishTextSetUp(); }

void PangoTextEngine::WarmUp(const std::vector<FontText>& texts, Scale scale) {
  TextEngine::WarmUp(texts, scale);
  // FreeType and HarfBuzz map the CJK faces' files whole (19 and 26 MB) and read scattered
  // tables and glyph programs; each page read maps the 64 KiB around it. With every glyph the
  // windows show rendered and cached, those pages are read again only for a text drawn anew:
  // they go back to the page cache, 5 MB of the process's share of memory.
  os::ReleaseFontFilePages();
}

void PangoTextEngine::DrawText(const DrawTarget& target, const MnemonicText& m, Rect r,
                               const Font& font, Colour c, TextFormat format, Rect text_clip) {
  const auto desc = DescriptionOf(font);
  std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_layout_new(TextContext()),
                                                                 g_object_unref);
  pango_layout_set_font_description(layout.get(), desc.get());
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
    PangoFontMetrics* metrics =
        pango_context_get_metrics(pango_layout_get_context(layout.get()), desc.get(), kLatin);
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
    y = em_top + EmBoxAscent(pango_layout_get_context(layout.get()), font, desc.get()) -
        pango_layout_get_baseline(layout.get()) / PANGO_SCALE;
  }
  if (format.v == VAlign::kBottom) y = r.Bottom() - logical.height;
  TargetContext context(target);
  cairo_t* cr = context.get();
  context.ClipToDevice(target, text_clip);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  cairo_set_source_rgb(cr, Red(c) / 255.0, Green(c) / 255.0, Blue(c) / 255.0);
  // The text turns about its reference point, the top-left corner of its line, by the font's
  // escapement (counter-clockwise, as on the screen y grows downwards). The point lies on a
  // whole device pixel, as at whole scales, so that hinted stems stay sharp at 1.25 and 1.5.
  const Point origin = target.scale.ToDevice(Point{x + target.origin.x, y + target.origin.y});
  cairo_translate(cr, origin.x, origin.y);
  cairo_scale(cr, target.scale.factor(), target.scale.factor());
  if (font.escapement() != 0) cairo_rotate(cr, -font.escapement() * M_PI / 1800);
  if (x_scale != 1) cairo_scale(cr, x_scale, 1);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout.get());
}

void PangoTextEngine::DrawScaledImage(const DrawTarget& target, const Image& image, Rect dest,
                                      Scaling scaling) {
  cairo_surface_t* src = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())),
      CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
  {
    // Onto the device pixels dest covers, exactly, whatever the scale.
    TargetContext context(target);
    cairo_t* cr = context.get();
    context.ClipToDevice(target, dest);
    const Rect to = target.OnImage(dest);
    cairo_translate(cr, to.x, to.y);
    cairo_scale(cr, double(to.w) / image.width, double(to.h) / image.height);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(
        pattern, scaling == Scaling::kNearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  }
  cairo_surface_destroy(src);
}

}  // namespace platform
