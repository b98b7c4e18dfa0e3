// Copying the backing store to the screen, in the pixel format of the screen's visual.
#include <X11/Xutil.h>
#include <xcb/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/backends/x11/x11_backend.h"

namespace platform::x11 {
namespace {

constexpr int kPresentStripBytes = 32 * 1024;
// The rows looked at together for a part of one colour: few enough that the text of a line
// leaves the rows between lines to be filled, enough that a picture goes in few requests.
constexpr int kBandRows = 4;

// Rows [y, y + h) of r: columns [x0, x1) differ from `colour`, the rest of r's width is that
// colour. x0 == x1 when all of it is.
struct Band {
  int y = 0, h = 0, x0 = 0, x1 = 0;
  uint32_t colour = 0;
  bool Uniform() const { return x0 == x1; }
};

Band MeasureBand(const Image& backing, Rect r, int y, int h) {
  Band b{y, h, r.Right(), r.x, backing.Row(y)[r.x]};
  for (int row_y = y; row_y < y + h; ++row_y) {
    const uint32_t* row = backing.Row(row_y);
    int left = r.x;
    while (left < b.x0 && row[left] == b.colour) ++left;
    b.x0 = left;
    int right = r.Right();
    while (right > b.x1 && row[right - 1] == b.colour) --right;
    b.x1 = right;
  }
  if (b.x0 >= b.x1) b.x0 = b.x1 = r.x;
  return b;
}

// Whether `next`, the band below `b`, can go in the same requests: both one colour, the same;
// or both the same columns with the same colour beside them, within one strip.
bool Joins(const Band& b, const Band& next, Rect r, int bytes_per_pixel) {
  if (b.Uniform() || next.Uniform())
    return b.Uniform() && next.Uniform() && b.colour == next.colour;
  const bool margins = b.x0 > r.x || b.x1 < r.Right();
  return b.x0 == next.x0 && b.x1 == next.x1 && (!margins || b.colour == next.colour) &&
         (b.x1 - b.x0) * bytes_per_pixel * (b.h + next.h) <= kPresentStripBytes;
}

// One colour channel of the visual: where its bits are and how many.
struct Channel {
  int shift = 0, bits = 0;
  explicit Channel(unsigned long mask)
      : shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask)) {}
  // An 8-bit value reduced (fewer bits: the top ones) or widened (more bits: the value's bits
  // repeated, so that the top eight give the value back) to the channel's width.
  unsigned long Place(uint32_t v) const {
    unsigned long out = bits <= 8 ? v >> (8 - bits) : 0;
    for (int filled = 0; bits > 8 && filled < bits; filled += 8) {
      int room = bits - filled;
      out |= room >= 8 ? (unsigned long)v << (room - 8) : v >> (8 - room);
    }
    return out << shift;
  }
};

// ARGB32 rows are exactly the visual's pixels: 32 bits, red, green and blue in the low three
// bytes, in the server's byte order.
bool SameLayout(const Visual* v, const XImage* probe) {
  const bool little = std::endian::native == std::endian::little;
  return probe->bits_per_pixel == 32 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 &&
         v->blue_mask == 0xFF && (probe->byte_order == LSBFirst) == little;
}

// The part r of the backing store converted into an image of the visual's own layout.
XImage* ConvertedImage(Display* dpy, Visual* visual, int depth, const Image& backing, Rect r) {
  XImage* image = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(r.w),
                               unsigned(r.h), 32, 0);
  if (!image) return nullptr;
  image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(r.h)));
  if (!image->data) {
    XDestroyImage(image);
    return nullptr;
  }
  const Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);
  const bool msb = image->byte_order == MSBFirst;
  for (int y = 0; y < r.h; ++y) {
    const uint32_t* row = backing.Row(r.y + y) + r.x;
    auto* out =
        reinterpret_cast<unsigned char*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
    for (int x = 0; x < r.w; ++x) {
      uint32_t p = row[x];
      unsigned long pixel =
          red.Place(p >> 16 & 0xFF) | green.Place(p >> 8 & 0xFF) | blue.Place(p & 0xFF);
      switch (image->bits_per_pixel) {
        case 16:
          out[2 * x + (msb ? 0 : 1)] = uint8_t(pixel >> 8);
          out[2 * x + (msb ? 1 : 0)] = uint8_t(pixel);
          break;
        case 32:
          for (int b = 0; b < 4; ++b) out[4 * x + (msb ? 3 - b : b)] = uint8_t(pixel >> (8 * b));
          break;
        default:
          XPutPixel(image, x, y, pixel);
          break;
      }
    }
  }
  return image;
}

}  // namespace

void X11Backend::Present(WindowId id, const Image& backing, Rect damage) {
  XWindowRecord* w = Find(id);
  if (!w || w->spec.invisible) return;
  const int width = backing.width, height = backing.height;
  Rect r = damage.Intersect({0, 0, width, height});
  if (r.Empty()) return;
  Visual* visual = DefaultVisual(dpy_, conn_->screen());
  int depth = DefaultDepth(dpy_, conn_->screen());
  // Wrapping the backing store as it is costs nothing; any other layout (16-bit, 30-bit) is
  // converted, the damaged part only.
  XImage* image =
      XCreateImage(dpy_, visual, unsigned(depth), ZPixmap, 0,
                   reinterpret_cast<char*>(const_cast<uint32_t*>(backing.pixels.data())),
                   unsigned(width), unsigned(height), 32, width * 4);
  if (!image) return;
  const bool wrapped = SameLayout(visual, image);
  if (!wrapped) {
    image->data = nullptr;
    XDestroyImage(image);
    image = ConvertedImage(dpy_, visual, depth, backing, r);
    if (!image) return;
  }
  // An unmapped window keeps no pixels. The first frame becomes the window's background, so the
  // server shows it complete the moment the window maps, with no round trip for Expose.
  if (!w->mapped && !w->first_frame)
    w->first_frame =
        XCreatePixmap(dpy_, w->xid, unsigned(width), unsigned(height), unsigned(depth));
  const Drawable target = w->mapped ? w->xid : w->first_frame;
  if (const uint32_t segment = wrapped ? shared_.SegmentOf(id, backing) : 0) {
    // The server takes the damaged part from the backing store's file: one small request.
    xcb_shm_put_image(events_.xcb(), xcb_drawable_t(target), FrameGc(), uint16_t(width),
                      uint16_t(height), uint16_t(r.x), uint16_t(r.y), uint16_t(r.w), uint16_t(r.h),
                      int16_t(r.x), int16_t(r.y), uint8_t(depth), XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      segment, 0);
    xcb_flush(events_.xcb());  // written now, as the strips are, not at Xlib's next flush
  } else {
    SendPixels(target, image, wrapped, backing, r);
  }
  if (!w->mapped) {
    XSetWindowBackgroundPixmap(dpy_, w->xid, w->first_frame);
  } else {
    if (w->first_frame) {
      // From now on the backing store answers every exposure: no stale background in between.
      XSetWindowBackgroundPixmap(dpy_, w->xid, None);
      XFreePixmap(dpy_, w->first_frame);
      w->first_frame = 0;
    }
  }
  if (wrapped) image->data = nullptr;  // the pixels belong to the backing store
  XDestroyImage(image);
  XFlush(dpy_);
}

void X11Backend::SendPixels(Drawable target, XImage* image, bool wrapped, const Image& backing,
                            Rect r) {
  const int depth = image->depth;
  GC gc = DefaultGC(dpy_, conn_->screen());
  // In strips of at most 32 KiB, each written once the connection can take it whole: while a
  // request waits to be written, libxcb reads whatever the server sends meanwhile, and under a
  // flood that is as much as the wait is long. Where the backing store's own layout goes out,
  // the parts of one colour (the rows between lines of text, the margins beside them) are
  // filled by the server instead: the gift-sources window sends a third of its bytes.
  const int bytes_per_pixel = std::max(1, image->bits_per_pixel / 8);
  const int strip_rows = std::max(1, kPresentStripBytes / std::max(1, image->bytes_per_line));
  const int band_rows = wrapped ? std::min(kBandRows, strip_rows) : strip_rows;
  auto send = [&](const Band& b) {
    if (b.Uniform()) {
      FillBand(target, b.colour, {r.x, b.y, r.w, b.h});
      return;
    }
    if (b.x0 > r.x) FillBand(target, b.colour, {r.x, b.y, b.x0 - r.x, b.h});
    if (b.x1 < r.Right()) FillBand(target, b.colour, {b.x1, b.y, r.Right() - b.x1, b.h});
    events_.WaitWritable();
    if (wrapped) {
      PutRows(target, depth, backing, {b.x0, b.y, b.x1 - b.x0, b.h});
    } else {
      // A converted image is the damaged part alone, in the visual's layout: Xlib sends it.
      XPutImage(dpy_, target, gc, image, b.x0 - r.x, b.y - r.y, b.x0, b.y, unsigned(b.x1 - b.x0),
                unsigned(b.h));
      XFlush(dpy_);
    }
    events_.TakeBuffered();
  };
  XFlush(dpy_);
  Band pending;
  for (int y = r.y; y < r.Bottom(); y += band_rows) {
    const int h = std::min(band_rows, r.Bottom() - y);
    // Another layout is converted first: it goes as it is, whole rows.
    const Band b = wrapped ? MeasureBand(backing, r, y, h) : Band{y, h, r.x, r.Right(), 0};
    if (pending.h && Joins(pending, b, r, bytes_per_pixel)) {
      pending.h += b.h;
      continue;
    }
    if (pending.h) send(pending);
    pending = b;
  }
  if (pending.h) send(pending);
}

// Through libxcb rather than Xlib: with libxcb reading the events, Xlib keeps a record of every
// request it sends until one of its own round trips, which this backend makes none of. The
// frames are most of the requests; Xlib's queue still goes out first (libxcb asks it to), so
// the order of all requests holds.
void X11Backend::PutRows(Drawable target, int depth, const Image& backing, Rect to) {
  const size_t row_bytes = size_t(to.w) * 4;
  const uint8_t* data;
  if (to.w == backing.width) {
    // Whole rows lie in one piece: sent from where they are.
    data = reinterpret_cast<const uint8_t*>(backing.Row(to.y));
  } else {
    // Part of each row: gathered first, into a buffer that is kept.
    part_bytes_.resize(row_bytes * size_t(to.h));
    for (int y = 0; y < to.h; ++y)
      std::memcpy(part_bytes_.data() + size_t(y) * row_bytes, backing.Row(to.y + y) + to.x,
                  row_bytes);
    data = part_bytes_.data();
  }
  xcb_put_image(events_.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(target), FrameGc(),
                uint16_t(to.w), uint16_t(to.h), int16_t(to.x), int16_t(to.y), 0, uint8_t(depth),
                uint32_t(row_bytes * size_t(to.h)), data);
  xcb_flush(events_.xcb());
}

void X11Backend::FillBand(Drawable target, uint32_t pixel, Rect band) {
  // The pixel as the backing store holds it is the visual's: the layout was checked as the
  // same. The server keeps to the drawable's depth, as it does for an image's pixels.
  const xcb_gcontext_t gc = FrameGc();
  xcb_change_gc(events_.xcb(), gc, XCB_GC_FOREGROUND, &pixel);
  const xcb_rectangle_t rect{int16_t(band.x), int16_t(band.y), uint16_t(band.w), uint16_t(band.h)};
  xcb_poly_fill_rectangle(events_.xcb(), xcb_drawable_t(target), gc, 1, &rect);
}

uint32_t X11Backend::FrameGc() {
  if (!frame_gc_) {
    frame_gc_ = xcb_generate_id(events_.xcb());
    xcb_create_gc(events_.xcb(), frame_gc_, xcb_drawable_t(conn_->root()), 0, nullptr);
  }
  return frame_gc_;
}

}  // namespace platform::x11
