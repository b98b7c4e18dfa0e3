#include "platform/draw/gdi/gdi_text_engine.h"

#include <windows.h>
// Our engine's DrawText, not the macro that names DrawTextW (which is called by its own name).
#undef DrawText

#include <algorithm>
#include <cstring>

#include "platform/draw/gdi/chinese_faces.h"
#include "platform/draw/gdi/visual_style.h"
#include "platform/system/image_bitmap_win32.h"
#include "platform/system/system.h"
#include "platform/system/utf16.h"

namespace platform {
namespace {

// The device pixels of a logical rectangle of the target's window, inside the window's clip and
// the image, in the image's own coordinates.
Rect ImageRect(const DrawTarget& t, Rect r) {
  const Rect v = r.Intersect(t.clip);
  if (v.Empty()) return {};
  return t.OnImage(v).Intersect({0, 0, t.image->width, t.image->height});
}

// A length in logical pixels at the scale, rounded to the nearest device pixel: font sizes,
// which need not end on a pixel boundary as rectangles do.
int DeviceLength(int logical, Scale scale) {
  return MulDiv(logical, scale.dpi(), Scale::kUnscaledDpi);
}

}  // namespace

// The DIB section the parts are drawn on, selected into the engine's device context for the
// engine's life: one made for each part would have every page of it touched afresh. It grows to
// the largest part drawn, and never beyond the largest window.
struct PartBitmap {
  HBITMAP bitmap = nullptr;
  HGDIOBJ original = nullptr;  // the device context's own, selected back when it goes
  uint32_t* bits = nullptr;
  int width = 0, height = 0;

  // Room for a part of w x h pixels: false when none can be made.
  bool Hold(HDC dc, int w, int h) {
    if (bitmap && w <= width && h <= height) return true;
    const int new_width = std::max(w, width), new_height = std::max(h, height);
    const BITMAPINFO info = os::ImageBitmapInfo(new_width, new_height);
    uint32_t* new_bits = nullptr;
    HBITMAP made = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&new_bits),
                                    nullptr, 0);
    if (!made) return false;
    HGDIOBJ previous = SelectObject(dc, made);
    if (bitmap)
      DeleteObject(bitmap);
    else
      original = previous;
    bitmap = made;
    bits = new_bits;
    width = new_width;
    height = new_height;
    return true;
  }
  void Release(HDC dc) {
    if (!bitmap) return;
    SelectObject(dc, original);
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
};

namespace {

// A part of the image on the engine's part bitmap, with the device context's origin at the
// image's: drawing in image coordinates lands in it. The pixels go back into the image when it
// goes, opaque (GDI leaves the alpha of what it draws at 0).
class ImagePart {
 public:
  ImagePart(HDC dc, PartBitmap& bitmap, Image& image, Rect part)
      : dc_(dc), bitmap_(bitmap), image_(image), part_(part) {
    ok_ = bitmap.Hold(dc, part.w, part.h);
    if (!ok_) return;
    for (int y = 0; y < part.h; ++y)
      std::memcpy(Row(y), image.Row(part.y + y) + part.x, size_t(part.w) * 4);
    SetViewportOrgEx(dc, -part.x, -part.y, nullptr);
  }
  ~ImagePart() {
    if (!ok_) return;
    GdiFlush();
    for (int y = 0; y < part_.h; ++y) {
      uint32_t* row = image_.Row(part_.y + y) + part_.x;
      const uint32_t* from = Row(y);
      for (int x = 0; x < part_.w; ++x) row[x] = from[x] | 0xFF000000u;
    }
    SetViewportOrgEx(dc_, 0, 0, nullptr);
  }
  ImagePart(const ImagePart&) = delete;
  ImagePart& operator=(const ImagePart&) = delete;
  bool ok() const { return ok_; }
  // A premultiplied pixel composited over the one at (x, y) of the image.
  void Put(int x, int y, uint32_t src) {
    uint32_t& dst = Row(y - part_.y)[x - part_.x];
    dst = CompositeOver(src, dst);
  }

 private:
  uint32_t* Row(int y) const { return bitmap_.bits + size_t(y) * size_t(bitmap_.width); }
  HDC dc_;
  PartBitmap& bitmap_;
  Image& image_;
  Rect part_;
  bool ok_ = false;
};

// The source pixel whose column (or row) lies under the centre of destination pixel d of n, for
// a source of m: floor((d + 1/2) * m / n), a centre exactly on an edge taking the pixel before.
int NearestSource(int d, int n, int m) {
  const int64_t centre = (2 * int64_t(d) + 1) * m;  // twice the centre, in units of 1/n
  const int64_t twice_n = 2 * int64_t(n);
  int s = int(centre / twice_n);
  if (centre % twice_n == 0 && s > 0) --s;
  return std::clamp(s, 0, m - 1);
}

// The text with GDI's own mnemonic marker put back: "&" before the underlined character, "&&"
// for every other ampersand.
std::wstring WithPrefix(const MnemonicText& m) {
  std::string out;
  for (size_t i = 0; i < m.text.size(); ++i) {
    if (int(i) == m.underline_begin) out += '&';
    if (m.text[i] == '&') out += '&';
    out += m.text[i];
  }
  return os::Utf8ToUtf16(out);
}

// The face of the system's default GUI font.
std::wstring GuiFace() {
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  return lf.lfFaceName;
}

}  // namespace

GdiTextEngine::GdiTextEngine()
    : dc_(CreateCompatibleDC(nullptr)), part_bitmap_(std::make_unique<PartBitmap>()) {
  SetBkMode(static_cast<HDC>(dc_), TRANSPARENT);
}

GdiTextEngine::~GdiTextEngine() {
  for (auto& [key, font] : fonts_) DeleteObject(static_cast<HFONT>(font));
  part_bitmap_->Release(static_cast<HDC>(dc_));
  DeleteDC(static_cast<HDC>(dc_));
}

void GdiTextEngine::Prepare(std::vector<Font> fonts) {
  // Made now, on this thread. On a thread of its own, started here, its start and end fell
  // inside the first window's creation and delayed it more than they saved (under Wine). A
  // font made is only a description: the system realises it on its first use.
  for (const Font& f : fonts) FontFor(f, Scale());
}

void* GdiTextEngine::FontFor(const Font& font, Scale scale) {
  const Key key{font.face(),       font.pixel_height(),  font.weight(),
                scale.dpi(),       font.italic(),        font.underline(),
                font.strike_out(), font.average_width(), font.escapement()};
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  // The form's font record, as the LOGFONT it is, at the device's size. The character set asks
  // for a face with the Chinese characters; the quality for grey antialiasing, as on Linux.
  LOGFONTW lf{};
  lf.lfHeight = -DeviceLength(font.pixel_height(), scale);
  lf.lfWidth = DeviceLength(font.average_width(), scale);
  lf.lfEscapement = lf.lfOrientation = font.escapement();
  lf.lfWeight = font.weight();
  lf.lfItalic = font.italic();
  lf.lfUnderline = font.underline();
  lf.lfStrikeOut = font.strike_out();
  lf.lfCharSet = GB2312_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH;
  // A face not yet drawn in is taken as it is named; its first draw checks it (SelectFont).
  const auto checked = chinese_faces_.find(font.face());
  const std::wstring face = checked != chinese_faces_.end() ? checked->second : NamedFace(font);
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  HFONT made = CreateFontIndirectW(&lf);
  fonts_.emplace(key, made);
  return made;
}

std::wstring GdiTextEngine::NamedFace(const Font& font) {
  return font.face().empty() ? GuiFace() : os::Utf8ToUtf16(font.face());
}

void* GdiTextEngine::SelectFont(const Font& font, Scale scale) {
  HDC dc = static_cast<HDC>(dc_);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(FontFor(font, scale)));
  if (chinese_faces_.count(font.face())) return old;  // checked: every draw after the first
  // The face's first draw: does the font itself have the Chinese characters? The font is
  // realised for the drawing anyway; a check on a font of its own realised another one, 3 to
  // 9 ms a face under Wine, at every start.
  WORD glyphs[2] = {0xFFFF, 0xFFFF};
  if (GetGlyphIndicesW(dc, L"礼包", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 2 &&
      glyphs[0] != 0xFFFF && glyphs[1] != 0xFFFF) {
    chinese_faces_.emplace(font.face(), NamedFace(font));
    return old;
  }
  // It has not (a Windows without the Chinese fonts, or the face missing): the face that draws
  // them, through the face's links or another face, found once; the fonts made with the face
  // as named give way to ones made with it.
  SelectObject(dc, old);
  const std::wstring named = NamedFace(font);
  SystemFaceQueries queries;
  std::optional<std::wstring> chosen = FaceForChinese(named, GuiFace(), queries);
  if (!chosen && !said_fonts_missing_) {
    said_fonts_missing_ = true;
    os::Diagnose(
        "no installed font has Chinese characters, so the text shows as boxes; install the "
        "Chinese fonts (Microsoft YaHei or SimSun, Windows' supplemental fonts for Chinese)");
  }
  chinese_faces_.emplace(font.face(), chosen.value_or(named));
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    if (std::get<0>(it->first) == font.face()) {
      DeleteObject(static_cast<HFONT>(it->second));
      it = fonts_.erase(it);
    } else {
      ++it;
    }
  }
  return SelectObject(dc, static_cast<HFONT>(FontFor(font, scale)));
}

void GdiTextEngine::DrawText(const DrawTarget& target, const MnemonicText& m, Rect r,
                             const Font& font, Colour c, TextFormat format, Rect text_clip) {
  const Rect part = ImageRect(target, text_clip);
  if (part.Empty()) return;
  HDC dc = static_cast<HDC>(dc_);
  ImagePart pixels(dc, *part_bitmap_, *target.image, part);
  if (!pixels.ok()) return;
  HGDIOBJ old_font = SelectFont(font, target.scale);
  SetTextColor(dc, RGB(Red(c), Green(c), Blue(c)));
  IntersectClipRect(dc, part.x, part.y, part.Right(), part.Bottom());

  const Rect on_image = target.OnImage(r);
  RECT box{on_image.x, on_image.y, on_image.Right(), on_image.Bottom()};
  const std::wstring text = format.mnemonics ? WithPrefix(m) : os::Utf8ToUtf16(m.text);
  UINT flags = DT_NOCLIP | (format.mnemonics ? 0 : DT_NOPREFIX);
  flags |= format.h == HAlign::kCenter ? DT_CENTER : format.h == HAlign::kRight ? DT_RIGHT : 0;
  flags |= format.word_wrap ? DT_WORDBREAK : DT_SINGLELINE;
  // The block's height, to place it by the vertical alignment.
  RECT measured = box;
  DrawTextW(dc, text.c_str(), int(text.size()), &measured, flags | DT_CALCRECT);
  const int height = measured.bottom - measured.top;
  if (format.v == VAlign::kBottom) box.top = box.bottom - height;
  if (format.v == VAlign::kCenter) {
    // The em box centred in r, the first line's baseline at the em box's ascent below its top,
    // as on Linux: a face whose cell is taller than its em box (the CJK faces) is not put low.
    // The em box comes from the face's typographic ascender and descender, as on Linux when a
    // face has no ideographic baselines; a face with neither gives 88 % of the em, above.
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int em = DeviceLength(font.pixel_height(), target.scale);
    const int em_top = box.top + (on_image.h - em) / 2;
    int em_ascent = (em * 88 + 50) / 100;
    OUTLINETEXTMETRICW otm{};
    otm.otmSize = sizeof otm;
    if (GetOutlineTextMetricsW(dc, sizeof otm, &otm) && otm.otmAscent > otm.otmDescent)
      em_ascent = int((int64_t(otm.otmAscent) * em * 2 / (otm.otmAscent - otm.otmDescent) + 1) / 2);
    box.top = em_top + em_ascent - tm.tmAscent;
  }
  box.bottom = box.top + height;
  if (font.escapement() != 0) {
    // Turned text has no layout: drawn from its reference point, the top-left of its line.
    const std::wstring line = os::Utf8ToUtf16(m.text);
    ExtTextOutW(dc, box.left, box.top, 0, nullptr, line.c_str(), UINT(line.size()), nullptr);
  } else {
    DrawTextW(dc, text.c_str(), int(text.size()), &box, flags);
  }
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, old_font);
}

void GdiTextEngine::DrawScaledImage(const DrawTarget& target, const Image& image, Rect dest,
                                    Scaling scaling) {
  const Rect part = ImageRect(target, dest);
  if (part.Empty()) return;
  HDC dc = static_cast<HDC>(dc_);
  ImagePart pixels(dc, *part_bitmap_, *target.image, part);
  if (!pixels.ok()) return;
  IntersectClipRect(dc, part.x, part.y, part.Right(), part.Bottom());
  const Rect to = target.OnImage(dest);
  const BITMAPINFO info = os::ImageBitmapInfo(image.width, image.height);
  const bool opaque = std::all_of(image.pixels.begin(), image.pixels.end(),
                                  [](uint32_t p) { return (p >> 24) == 0xFF; });
  if (scaling == Scaling::kNearest) {
    // Each device pixel takes the source pixel under its centre (a centre on an edge the one
    // before it), as on Linux: the same pixels on both systems.
    for (int y = std::max(to.y, part.y); y < std::min(to.Bottom(), part.Bottom()); ++y) {
      const int sy = NearestSource(y - to.y, to.h, image.height);
      for (int x = std::max(to.x, part.x); x < std::min(to.Right(), part.Right()); ++x) {
        const int sx = NearestSource(x - to.x, to.w, image.width);
        pixels.Put(x, y, image.At(sx, sy));
      }
    }
    SelectClipRgn(dc, nullptr);
    return;
  }
  if (opaque) {
    // Halftone averages the source pixels each destination pixel covers.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, to.x, to.y, to.w, to.h, 0, 0, image.width, image.height, image.pixels.data(),
                  &info, DIB_RGB_COLORS, SRCCOPY);
  } else {
    // A picture with transparency is composited over what is there, premultiplied.
    HDC source = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
      std::memcpy(bits, image.pixels.data(), image.pixels.size() * 4);
      HGDIOBJ old = SelectObject(source, bitmap);
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      GdiAlphaBlend(dc, to.x, to.y, to.w, to.h, source, 0, 0, image.width, image.height, blend);
      SelectObject(source, old);
      DeleteObject(bitmap);
    }
    DeleteDC(source);
  }
  SelectClipRgn(dc, nullptr);
}

bool GdiTextEngine::DrawButtonFace(const DrawTarget& target, Rect r, ButtonFace face) {
  const Rect part = ImageRect(target, r);
  if (part.Empty()) return false;
  if (!style_) style_ = std::make_unique<VisualStyle>();
  HDC dc = static_cast<HDC>(dc_);
  ImagePart pixels(dc, *part_bitmap_, *target.image, part);
  if (!pixels.ok()) return false;
  IntersectClipRect(dc, part.x, part.y, part.Right(), part.Bottom());
  const Rect to = target.OnImage(r);
  using State = VisualStyle::ButtonState;
  const State state = face == ButtonFace::kPressed    ? State::kPressed
                      : face == ButtonFace::kDisabled ? State::kDisabled
                      : face == ButtonFace::kDefault  ? State::kDefault
                                                      : State::kNormal;
  const bool drawn = style_->DrawButton(dc, {to.x, to.y, to.Right(), to.Bottom()}, state,
                                        UINT(target.scale.dpi()));
  SelectClipRgn(dc, nullptr);
  return drawn;
}

}  // namespace platform
