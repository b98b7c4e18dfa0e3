// The IAccessible of a top-level window's client area: the window itself (CHILDID_SELF) and its
// labels and button as simple elements, numbered from 1 in reading order. Every call reads the
// platform's accessible tree as it is then; once the window (or the publisher) is gone, calls
// fail as a disconnected object's do.
#pragma once

#include <windows.h>
// The platform's DrawText methods, not the macro that names DrawTextW.
#undef DrawText
// after windows.h
#include <oleacc.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/a11y/accessible.h"
#include "platform/system/system.h"

namespace platform {

class Platform;

// The functions of COM, OLE Automation and oleacc the publisher uses, loaded on first need.
struct OleEntries {
  std::optional<os::Library> ole32, oleaut32, oleacc;
  HRESULT(WINAPI* CoInitializeEx)(LPVOID, DWORD) = nullptr;
  BSTR(WINAPI* SysAllocString)(const OLECHAR*) = nullptr;
  LRESULT(WINAPI* LresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
  HRESULT(WINAPI* AccessibleObjectFromWindow)(HWND, DWORD, REFIID, void**) = nullptr;

  bool Load();
};

struct MsaaShared {
  Platform* platform = nullptr;  // null once the publisher is gone
  OleEntries ole;
};

extern const IID kIidAccessible;

// A new object for the window, with one reference held by the caller.
IAccessible* NewWindowAccessible(std::shared_ptr<MsaaShared> shared, WindowId top, HWND hwnd);

// The node of a top-level window in the tree; the nodes under it as MSAA numbers them (child id
// i + 1 is element i, in reading order); and a node's child id (CHILDID_SELF for the window
// itself, -1 when it is not there).
const AccessibleNode* TopNodeOf(const AccessibleNode& tree, WindowId top);
std::vector<const AccessibleNode*> ElementsOf(const AccessibleNode& top);
LONG ChildIdOf(const AccessibleNode& top, WindowId id);

}  // namespace platform
