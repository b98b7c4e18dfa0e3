// Sends the cross-process request to a control of a running lanshaji-gifts window on Windows and
// prints the answer:  lanshaji-request TITLE CONTROL A B  (TITLE the window's title, CONTROL the
// control's identifier, A and B the two integers). The request is the registered window message
// LanshajiGiftsRequest, sent: its result holds the answer in its low 32 bits, with bit 32 set.
// Exit 0 with the answer on standard output; 2 when no window has the title, the window did not
// answer within two seconds, or the request named no control.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system/utf16.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fputs("usage: lanshaji-request TITLE CONTROL A B\n", stderr);
    return 1;
  }
  HWND target = FindWindowW(nullptr, argv[1]);
  if (!target) {
    std::fprintf(stderr, "no window titled %s\n", platform::os::Utf16ToUtf8(argv[1]).c_str());
    return 2;
  }
  const UINT request = RegisterWindowMessageW(L"LanshajiGiftsRequest");
  const auto control = WPARAM(std::wcstol(argv[2], nullptr, 0));
  const auto a = uint32_t(std::wcstol(argv[3], nullptr, 0));
  const auto b = uint32_t(std::wcstol(argv[4], nullptr, 0));
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(target, request, control, LPARAM((uint64_t(a) << 32) | b),
                           SMTO_ABORTIFHUNG, 2000, &answer)) {
    std::fputs("no answer\n", stderr);
    return 2;
  }
  if (!(uint64_t(answer) >> 32 & 1)) {
    std::fputs("no control of that identifier\n", stderr);
    return 2;
  }
  std::printf("%d\n", int32_t(uint32_t(answer)));
  return 0;
}
