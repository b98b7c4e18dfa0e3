// Asks a window of another process to maximise, as another program can:
//   zoom.exe TITLE command|show
// command: the SC_MAXIMIZE system command sent; show: ShowWindow(SW_MAXIMIZE). 1 when there is
// no window of that title.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HWND target = FindWindowW(nullptr, argv[1]);
  if (!target) return 1;
  if (!wcscmp(argv[2], L"command")) SendMessageW(target, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  if (!wcscmp(argv[2], L"show")) ShowWindow(target, SW_MAXIMIZE);
  return 0;
}
