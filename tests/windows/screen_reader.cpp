// A screen reader's view of the running Windows program, from another process as Narrator or NVDA
// has it: the main window's client object and its children (role, name, state, default action),
// the button's default action run, the gift-sources window's object and its children, and the
// WinEvents that arrive meanwhile (focus, state, dialog start and end). One line per fact on
// standard output, for tests/windows/accessible.sh to check.
// Usage: screen-reader.exe MAIN_TITLE GIFT_TITLE
#include <windows.h>
// after windows.h
#include <oleacc.h>

#include <cstdio>
#include <string>

#include "platform/system/utf16.h"

namespace {

// IAccessible's id, spelt out: the import library's IID_IAccessible is not the data it claims.
const IID kIidAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
std::wstring g_gift_title;
bool g_dialog_started = false, g_dialog_ended = false;

std::string Utf8(const wchar_t* s) { return s ? platform::os::Utf16ToUtf8(s) : std::string(); }

std::string TitleOf(HWND hwnd) {
  wchar_t title[256] = L"";
  GetWindowTextW(hwnd, title, 256);
  return Utf8(title);
}

const char* RoleName(LONG role) {
  switch (role) {
    case ROLE_SYSTEM_CLIENT:
      return "client";
    case ROLE_SYSTEM_DIALOG:
      return "dialog";
    case ROLE_SYSTEM_STATICTEXT:
      return "text";
    case ROLE_SYSTEM_PUSHBUTTON:
      return "button";
    default:
      return "other";
  }
}

std::string States(LONG s) {
  std::string out;
  if (s & STATE_SYSTEM_UNAVAILABLE) out += " unavailable";
  if (s & STATE_SYSTEM_FOCUSABLE) out += " focusable";
  if (s & STATE_SYSTEM_FOCUSED) out += " focused";
  if (s & STATE_SYSTEM_INVISIBLE) out += " invisible";
  return out;
}

VARIANT Child(LONG id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// "<what> <role> <name> [states] [action]" for the object itself and each child; the child id of
// the first push button, if any.
LONG Describe(const char* what, IAccessible* acc) {
  LONG count = 0, button = 0;
  acc->get_accChildCount(&count);
  for (LONG i = 0; i <= count; ++i) {
    VARIANT child = Child(i), role, state;
    BSTR name = nullptr, action = nullptr;
    acc->get_accName(child, &name);
    acc->get_accRole(child, &role);
    acc->get_accState(child, &state);
    acc->get_accDefaultAction(child, &action);
    std::printf("%s %ld %s [%s]%s%s%s\n", what, long(i), RoleName(role.lVal), Utf8(name).c_str(),
                States(state.lVal).c_str(), action ? " action=" : "", Utf8(action).c_str());
    if (i > 0 && role.lVal == ROLE_SYSTEM_PUSHBUTTON && !button) button = i;
    SysFreeString(name);
    SysFreeString(action);
  }
  std::fflush(stdout);
  return button;
}

void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                      DWORD) {
  const std::string title = TitleOf(hwnd);
  const char* name = event == EVENT_SYSTEM_DIALOGSTART   ? "dialog-start"
                     : event == EVENT_SYSTEM_DIALOGEND   ? "dialog-end"
                     : event == EVENT_OBJECT_FOCUS       ? "focus"
                     : event == EVENT_OBJECT_STATECHANGE ? "state"
                                                         : nullptr;
  if (!name || (object != OBJID_CLIENT && object != OBJID_WINDOW)) return;
  if (event == EVENT_SYSTEM_DIALOGSTART) g_dialog_started = true;
  if (event == EVENT_SYSTEM_DIALOGEND) g_dialog_ended = true;
  std::printf("event %s [%s] %ld\n", name, title.c_str(), long(child));
  std::fflush(stdout);
}

// Pumps messages (the events arrive as them) until `done` or `ms` have passed.
template <typename F>
bool PumpUntil(F done, int ms) {
  const DWORD end = GetTickCount() + DWORD(ms);
  while (!done() && GetTickCount() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return done();
}

IAccessible* ClientOf(HWND hwnd) {
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(hwnd, DWORD(OBJID_CLIENT), kIidAccessible,
                                        reinterpret_cast<void**>(&acc))))
    return nullptr;
  return acc;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  g_gift_title = argv[2];
  HWND main = nullptr;
  PumpUntil([&] { return (main = FindWindowW(nullptr, argv[1])) != nullptr; }, 10000);
  IAccessible* acc = main ? ClientOf(main) : nullptr;
  if (!acc) {
    std::printf("no object for the main window\n");
    return 1;
  }
  const LONG button = Describe("main", acc);
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, OnEvent, 0, 0,
                                       WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  std::printf("action %s\n",
              button && SUCCEEDED(acc->accDoDefaultAction(Child(button))) ? "done" : "refused");
  std::fflush(stdout);
  HWND gifts = nullptr;
  PumpUntil([&] { return (gifts = FindWindowW(nullptr, argv[2])) != nullptr && g_dialog_started; },
            10000);
  if (IAccessible* dialog = gifts ? ClientOf(gifts) : nullptr) {
    Describe("gifts", dialog);
    Describe("main-now", acc);
    std::printf("action-while-modal %s\n",
                SUCCEEDED(acc->accDoDefaultAction(Child(button))) ? "done" : "refused");
    PostMessageW(gifts, WM_CLOSE, 0, 0);
    PumpUntil([] { return g_dialog_ended; }, 10000);
    PumpUntil([] { return false; }, 500);  // the focus coming back
    dialog->Release();
  }
  UnhookWinEvent(hook);
  acc->Release();
  return 0;
}
