// The Windows baseline: the main window's pixels (and, on a click on the button, the gift-sources
// window's) drawn with straight Win32, GDI and libjpeg: no run time, no form loader, no platform
// layer. It is the floor that bench/measure-windows.sh holds the Windows build against.
#include <windows.h>

#include <cstdio>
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

// A memory DC with a top-down 32-bit DIB section selected into it. bits addresses the w × h
// pixels, and row y starts at y × w because 32-bit rows need no padding.
struct Pixels {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;
  int w = 0, h = 0;
};

Pixels NewPixels(int w, int h) {
  Pixels p;
  p.w = w;
  p.h = h;
  BITMAPINFO info{};
  // The negative height makes the DIB top-down, so row 0 is the top row, as the drawing code
  // assumes.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  p.dc = CreateCompatibleDC(nullptr);
  p.bitmap =
      CreateDIBSection(p.dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&p.bits), nullptr, 0);
  SelectObject(p.dc, p.bitmap);
  // Transparent background mode stops DrawTextW from painting a box behind the glyphs over the
  // gradients.
  SetBkMode(p.dc, TRANSPARENT);
  // Starts every pixel at the face colour. In a 32-bit DIB, a uint32 of 0x00RRGGBB is stored as
  // blue, green, red and an unused byte.
  for (int i = 0; i < w * h; ++i) p.bits[i] = 0xF0F0F0;
  return p;
}

// Converts the UTF-8 text to UTF-16 in a 256-unit buffer, makes a font with a character height of
// px pixels, and draws one vertically centred line in the box.
void Text(Pixels& p, const char* utf8, int x, int y, int w, int h, int px, bool centred,
          COLORREF colour, const wchar_t* face = L"MS Shell Dlg", bool underline = false) {
  wchar_t text[256];
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text, 256);
  HFONT font =
      CreateFontW(-px, 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE, GB2312_CHARSET, OUT_TT_PRECIS,
                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
  HGDIOBJ old = SelectObject(p.dc, font);
  SetTextColor(p.dc, colour);
  RECT r{x, y, x + w, y + h};
  // n counts the terminating zero, so n - 1 characters are drawn.
  DrawTextW(p.dc, text, n - 1, &r,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (centred ? DT_CENTER : 0));
  // The previous font is selected back before this one is deleted, because a font still selected
  // into a DC should not be deleted.
  SelectObject(p.dc, old);
  DeleteObject(font);
}

// Writes the gradient or the face straight into the DIB, stopping at its edges, and then draws the
// text; e.g. the gift label at x 352 with w 440 on the 724-wide bitmap fills 372 columns.
void DrawLabel(Pixels& p, const Label& l) {
  for (int y = 0; y < l.h && l.y + y < p.h; ++y)
    for (int x = 0; x < l.w && l.x + x < p.w; ++x)
      p.bits[(l.y + y) * p.w + l.x + x] =
          l.direction ? Gradient(l.direction, l.w, l.h, x, y, l.c) : 0xF0F0F0;
  Text(p, l.text, l.x, l.y, l.w, l.h, l.font_px, l.centred, 0);
}

Pixels MainPixels() {
  Pixels p = NewPixels(580, 449);
  std::ifstream in(std::string(ASSET_DIR) + "/main_window.jpg", std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRX;  // a DIB's byte order, straight from libjpeg-turbo
  jpeg_start_decompress(&info);
  // Each scanline is decoded into a row buffer and then copied. Rows past the bitmap's height are
  // dropped, and at most w × 4 bytes go into each row; where the picture is smaller than the
  // bitmap, the face colour from NewPixels remains.
  std::vector<unsigned char> row(info.output_width * 4);
  while (info.output_scanline < info.output_height) {
    const int y = int(info.output_scanline);
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&info, &r, 1);
    if (y < p.h)
      memcpy(p.bits + y * p.w, row.data(), std::min<size_t>(row.size(), size_t(p.w) * 4));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  for (const Label& l : kMainLabels) DrawLabel(p, l);
  // 标签4: sunken edge, button face, magenta text; 按钮1: raised face, underlined serif caption.
  for (int y = 408; y < 440; ++y)
    for (int x = 240; x < 400; ++x)
      p.bits[y * p.w + x] = x == 240 || y == 408 ? 0xA0A0A0 : 0xF0F0F0;
  // The box just filled has its top row and left column in 0xA0A0A0 for the sunken edge; the
  // button's loop below darkens its bottom row and right column instead.
  Text(p, "玩家交流群 246813579", 242, 410, 156, 28, 12, false, RGB(255, 0, 255));
  for (int y = 408; y < 440; ++y)
    for (int x = 432; x < 592; ++x)
      p.bits[y * p.w + x] = x == 591 || y == 439 ? 0x696969 : 0xF0F0F0;
  Text(p, "单击我获取礼包", 436, 412, 152, 24, 12, true, 0, L"宋体", true);
  return p;
}

// Starts from a face-coloured bitmap and draws the gift labels last to first, so the first one is
// on top where labels overlap.
Pixels GiftPixels() {
  Pixels p = NewPixels(724, 376);
  for (auto it = std::rbegin(kGiftLabels); it != std::rend(kGiftLabels); ++it) DrawLabel(p, *it);
  return p;
}

// The window handles and their pixels, shared with the window procedure. g_gifts is null while no
// gift window is open.
HWND g_main = nullptr, g_gifts = nullptr;
Pixels g_main_pixels, g_gift_pixels;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // Any window other than the main one is painted from the gift pixels, and the whole bitmap
      // is copied whatever area was invalid.
      const Pixels& p = hwnd == g_main ? g_main_pixels : g_gift_pixels;
      BitBlt(dc, 0, 0, p.w, p.h, p.dc, 0, 0, SRCCOPY);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // lp holds client coordinates. A press at or beyond (432, 408) in the main window, with no
      // gift window open, builds the gift pixels and an owned window whose client area is 724 ×
      // 376 once AdjustWindowRectEx has added the frame.
      if (hwnd == g_main && !g_gifts && LOWORD(lp) >= 432 && HIWORD(lp) >= 408) {
        g_gift_pixels = GiftPixels();
        RECT r{0, 0, 724, 376};
        AdjustWindowRectEx(&r, WS_CAPTION | WS_SYSMENU, FALSE, 0);
        g_gifts = CreateWindowExW(
            0, L"baseline", L"baseline 部分礼包仅供参考", WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
            CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, g_main, nullptr, nullptr, nullptr);
        ShowWindow(g_gifts, SW_SHOWNORMAL);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_ESCAPE) {
        if (hwnd == g_main) PostQuitMessage(0);
        // Clearing g_gifts lets a later click open the gift window again.
        if (hwnd == g_gifts) {
          DestroyWindow(g_gifts);
          g_gifts = nullptr;
        }
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace

// Registers the one class that both windows use and builds the main pixels before the window
// exists, so its first paint already has them. It then centres a fixed-frame window whose client
// area is 580 × 449.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"baseline";
  RegisterClassW(&wc);
  g_main_pixels = MainPixels();
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r{0, 0, 580, 449};
  AdjustWindowRectEx(&r, style, FALSE, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  g_main = CreateWindowExW(
      0, L"baseline", L"baseline 蓝砂纪礼包大全", style, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
      (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr, instance, nullptr);
  ShowWindow(g_main, SW_SHOWNORMAL);
  MSG msg;
  // GetMessageW returns 0 on WM_QUIT and -1 on error, and either one ends the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
