// Copying the backing store to the screen, in the pixel format of the screen's visual.
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/backends/x11/x11_backend.h"

namespace platform::x11 {
namespace {

constexpr int kPresentStripBytes = 32 * 1024;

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
  Point from{r.x, r.y};
  const bool wrapped = SameLayout(visual, image);
  if (!wrapped) {
    image->data = nullptr;
    XDestroyImage(image);
    image = ConvertedImage(dpy_, visual, depth, backing, r);
    if (!image) return;
    from = {0, 0};
  }
  GC gc = DefaultGC(dpy_, conn_->screen());
  // An unmapped window keeps no pixels. The first frame becomes the window's background, so the
  // server shows it complete the moment the window maps, with no round trip for Expose.
  if (!w->mapped && !w->first_frame)
    w->first_frame =
        XCreatePixmap(dpy_, w->xid, unsigned(width), unsigned(height), unsigned(depth));
  const Drawable target = w->mapped ? w->xid : w->first_frame;
  // In strips of 32 KiB, each written once the connection can take it whole: while a request
  // waits to be written, libxcb reads whatever the server sends meanwhile, and under a flood
  // that is as much as the wait is long.
  const int rows = std::max(1, kPresentStripBytes / std::max(1, image->bytes_per_line));
  XFlush(dpy_);
  for (int y = 0; y < r.h; y += rows) {
    const int h = std::min(rows, r.h - y);
    events_.WaitWritable();
    XPutImage(dpy_, target, gc, image, from.x, from.y + y, r.x, r.y + y, unsigned(r.w),
              unsigned(h));
    XFlush(dpy_);
    events_.TakeBuffered();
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

}  // namespace platform::x11
