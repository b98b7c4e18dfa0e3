// The DPI functions newer than Windows 7, each reported missing by the binder as an older system
// would, and what takes its place: frames at the system DPI from AdjustWindowRectEx, the system
// DPI for every monitor. With all of them there and the thread per-monitor v2, frames follow the
// window's DPI; a thread that is not (per-monitor v1, system aware) keeps the system's frames.
#include "platform/backends/win32/dpi_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using platform::win32::DpiFunctions;

constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;
constexpr RECT kClient{0, 0, 580, 449};

// A thread's awareness as Windows 10 1703 and later report it under the manifest's per-monitor
// v2, and their frames at a DPI (Wine 8 knows no v2: these stand in for the system's own).
HANDLE WINAPI PerMonitorV2Awareness() { return reinterpret_cast<HANDLE>(intptr_t(-4)); }
BOOL WINAPI SameAwareness(HANDLE a, HANDLE b) { return a == b; }
// Windows 10's frame at a DPI: the system's frame, scaled (Wine 8's ignores the DPI).
BOOL WINAPI AdjustForDpi(RECT* r, DWORD style, BOOL menu, DWORD ex_style, UINT dpi) {
  RECT frame{};
  AdjustWindowRectEx(&frame, style, menu, ex_style);
  r->left += MulDiv(frame.left, int(dpi), 96);
  r->top += MulDiv(frame.top, int(dpi), 96);
  r->right += MulDiv(frame.right, int(dpi), 96);
  r->bottom += MulDiv(frame.bottom, int(dpi), 96);
  return TRUE;
}

// Windows 10's functions, the thread per-monitor v2, and one function reported missing.
DpiFunctions::Binder PerMonitorV2Without(std::string missing) {
  return [real = DpiFunctions::SystemBinder(), missing](const char* library,
                                                        const char* function) -> void* {
    const std::string name = function;
    if (name == missing) return nullptr;
    if (name == "GetThreadDpiAwarenessContext")
      return reinterpret_cast<void*>(&PerMonitorV2Awareness);
    if (name == "AreDpiAwarenessContextsEqual") return reinterpret_cast<void*>(&SameAwareness);
    if (name == "AdjustWindowRectExForDpi") return reinterpret_cast<void*>(&AdjustForDpi);
    return real(library, function);
  };
}

bool operator==(const RECT& a, const RECT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

RECT ClassicFrame() {
  RECT r = kClient;
  AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  return r;
}

int Width(const RECT& r) { return int(r.right - r.left); }

TEST(DpiFunctionsTest, PerMonitorV2FramesFollowTheWindowsDpi) {
  const DpiFunctions dpi(PerMonitorV2Without(""));
  ASSERT_TRUE(dpi.per_monitor_v2());
  EXPECT_EQ(dpi.FrameDpi(192), 192u);
  const RECT at96 = dpi.WindowRectFor(kClient, kStyle, kExStyle, 96);
  const RECT at192 = dpi.WindowRectFor(kClient, kStyle, kExStyle, 192);
  // Twice the DPI, the frame around the same client area twice as wide.
  const int frame96 = Width(at96) - 580, frame192 = Width(at192) - 580;
  EXPECT_GT(frame96, 0);
  EXPECT_EQ(frame192, 2 * frame96);
}

TEST(DpiFunctionsTest, EachMissingPerDpiFunctionLeavesFramesAtTheSystemDpi) {
  for (const char* missing : {"AdjustWindowRectExForDpi", "GetThreadDpiAwarenessContext",
                              "AreDpiAwarenessContextsEqual"}) {
    SCOPED_TRACE(missing);
    const DpiFunctions dpi(PerMonitorV2Without(missing));
    EXPECT_FALSE(dpi.per_monitor_v2());
    EXPECT_EQ(dpi.FrameDpi(192), dpi.system_dpi());
    // The window's DPI changes nothing: the frame is the one the system draws at its own.
    EXPECT_TRUE(dpi.WindowRectFor(kClient, kStyle, kExStyle, 192) == ClassicFrame());
    EXPECT_TRUE(dpi.WindowRectFor(kClient, kStyle, kExStyle, 96) == ClassicFrame());
  }
}

TEST(DpiFunctionsTest, AThreadThatIsNotPerMonitorV2KeepsTheSystemsFrames) {
  // A process the manifest made per-monitor v1 (8.1 to 10 1607) or system aware (7 and 8).
  const DpiFunctions dpi(DpiFunctions::SystemBinder());
  EXPECT_FALSE(dpi.per_monitor_v2());
  EXPECT_TRUE(dpi.WindowRectFor(kClient, kStyle, kExStyle, 192) == ClassicFrame());
}

TEST(DpiFunctionsTest, WithoutShcoreEveryMonitorHasTheSystemDpi) {
  const DpiFunctions dpi(PerMonitorV2Without("GetDpiForMonitor"));
  const HMONITOR primary = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  EXPECT_EQ(dpi.MonitorDpi(primary), dpi.system_dpi());
  // And a monitor the system does not know gets the same, not a zero scale.
  EXPECT_EQ(dpi.MonitorDpi(nullptr), dpi.system_dpi());
  EXPECT_EQ(DpiFunctions(DpiFunctions::SystemBinder()).MonitorDpi(nullptr), dpi.system_dpi());
}

}  // namespace
