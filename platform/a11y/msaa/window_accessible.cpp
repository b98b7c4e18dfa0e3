/*
 * Implements the IAccessible handed out for a top-level window's client area, together with the
 * helpers that number a window's nodes. Each call on the object copies the platform's accessible
 * tree through With or WithNode, finds the window's node with TopNodeOf and maps a child id to an
 * element from ElementsOf, so nothing about the tree is kept between calls. The object shares
 * MsaaShared with the publisher: a null platform there, or a window no longer in the tree, turns
 * calls into RPC_E_DISCONNECTED. OleEntries::Load binds the COM entry points the object relies on,
 * once per process state, and is checked before an object is made.
 */
#include "platform/a11y/msaa/window_accessible.h"

#include <atomic>
#include <functional>

#include "platform/core/platform.h"
#include "platform/system/utf16.h"

namespace platform {

const IID kIidAccessible = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

namespace {

const IID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};

// Stores the symbol cast to the function pointer type F and reports whether it was found, so the
// && chain in Load stops at the first missing entry.
template <typename F>
bool Bind(const os::Library& library, const char* name, F* f) {
  *f = reinterpret_cast<F>(library.Symbol(name));
  return *f != nullptr;
}

// Depth-first pre-order, excluding n itself: each child is pushed before its own descendants, so a
// parent always numbers lower than anything inside it. For a window holding a label L and a group
// G that contains button B, the order is L, G, B, giving child ids 1, 2, 3.
void Flatten(const AccessibleNode& n, std::vector<const AccessibleNode*>* out) {
  for (const AccessibleNode& c : n.children) {
    out->push_back(&c);
    Flatten(c, out);
  }
}

// Only dialogs, labels and push buttons get a role of their own; every other role, frames
// included, reads as a client area.
LONG RoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::kDialog:
      return ROLE_SYSTEM_DIALOG;
    case AccessibleRole::kLabel:
      return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::kPushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    default:
      return ROLE_SYSTEM_CLIENT;
  }
}

// Builds the MSAA bitmask from the node's flags; labels are always read-only, and a push button is
// marked default only while it has focus.
LONG StateOf(const AccessibleNode& n) {
  LONG s = 0;
  if (!n.state.showing) s |= STATE_SYSTEM_INVISIBLE;
  if (!n.state.sensitive) s |= STATE_SYSTEM_UNAVAILABLE;
  if (n.state.focusable) s |= STATE_SYSTEM_FOCUSABLE;
  if (n.state.focused) s |= STATE_SYSTEM_FOCUSED;
  if (n.role == AccessibleRole::kLabel) s |= STATE_SYSTEM_READONLY;
  if (n.role == AccessibleRole::kPushButton && n.state.focused) s |= STATE_SYSTEM_DEFAULT;
  return s;
}

// Wraps a LONG as a VT_I4 VARIANT, the form used here for roles, states and child ids.
VARIANT Int(LONG v) {
  VARIANT r;
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}

class WindowAccessible final : public IAccessible {
 public:
  WindowAccessible(std::shared_ptr<MsaaShared> shared, WindowId top, HWND hwnd)
      : shared_(std::move(shared)), top_(top), hwnd_(hwnd) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // IAccessible derives from IDispatch, so all three interfaces are answered with the same
    // pointer; any other interface clears *out.
    if (IsEqualIID(iid, kIidUnknown) || IsEqualIID(iid, kIidDispatch) ||
        IsEqualIID(iid, kIidAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is taken from the decrement's result rather than read again, since after delete
    // this the member no longer exists.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: screen readers call IAccessible's methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!Alive()) return RPC_E_DISCONNECTED;
    // The window object the system makes for the frame around the client area.
    return shared_->ole.AccessibleObjectFromWindow(hwnd_, DWORD(OBJID_WINDOW), kIidDispatch,
                                                   reinterpret_cast<void**>(parent));
  }
  // The count covers every element under the window, not only direct children, because elements
  // form one flat list.
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return With([&](const AccessibleNode& top) {
      *count = LONG(ElementsOf(top).size());
      return S_OK;
    });
  }
  // Elements have no IDispatch of their own, so a valid element id gives S_FALSE with a null
  // object, while CHILDID_SELF is rejected as not a child.
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return WithNode(
        child, [&](const AccessibleNode&, bool self) { return self ? E_INVALIDARG : S_FALSE; });
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    return WithNode(child, [&](const AccessibleNode& n, bool) {
      *name = shared_->ole.SysAllocString(os::Utf8ToUtf16(n.name).c_str());
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (value) *value = nullptr;
    return WithNode(child, [](const AccessibleNode&, bool) { return S_FALSE; });
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* d) override {
    if (d) *d = nullptr;
    return WithNode(child, [](const AccessibleNode&, bool) { return S_FALSE; });
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    return WithNode(child, [&](const AccessibleNode& n, bool) {
      *role = Int(RoleOf(n.role));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    return WithNode(child, [&](const AccessibleNode& n, bool) {
      *state = Int(StateOf(n));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    if (help) *help = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* keys) override {
    if (keys) *keys = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    return With([&](const AccessibleNode& top) {
      focus->vt = VT_EMPTY;
      // A focused element overrides the window itself; if several elements claim focus, the last
      // in reading order wins, and S_FALSE means nothing has focus.
      if (top.state.focused) *focus = Int(CHILDID_SELF);
      for (const AccessibleNode* n : ElementsOf(top))
        if (n->state.focused) *focus = Int(ChildIdOf(top, n->id));
      return focus->vt == VT_EMPTY ? S_FALSE : S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection) selection->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    return WithNode(child, [&](const AccessibleNode& n, bool) {
      // Any node with at least one action reports the same action name, whatever the actions are.
      if (n.actions.empty()) return S_FALSE;
      *action = shared_->ole.SysAllocString(L"Press");
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h,
                                        VARIANT child) override {
    if (!x || !y || !w || !h) return E_POINTER;
    return WithNode(child, [&](const AccessibleNode& n, bool self) {
      RECT r{};
      if (self) {
        // MapWindowPoints with a null target converts to screen coordinates, treating the RECT as
        // its two corner POINTs; elements already carry screen rectangles.
        GetClientRect(hwnd_, &r);
        MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
      } else {
        r = {n.screen.x, n.screen.y, n.screen.Right(), n.screen.Bottom()};
      }
      *x = r.left, *y = r.top, *w = r.right - r.left, *h = r.bottom - r.top;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG dir, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    end->vt = VT_EMPTY;
    return With([&](const AccessibleNode& top) {
      const LONG count = LONG(ElementsOf(top).size());
      // Navigation works on the flat numbering; a start that is not VT_I4 becomes -1 and matches
      // no case, as does any other direction, leaving to at 0.
      const LONG from = start.vt == VT_I4 ? start.lVal : -1;
      LONG to = 0;
      if (from == CHILDID_SELF && dir == NAVDIR_FIRSTCHILD) to = 1;
      if (from == CHILDID_SELF && dir == NAVDIR_LASTCHILD) to = count;
      if (from > 0 && (dir == NAVDIR_NEXT || dir == NAVDIR_DOWN)) to = from + 1;
      if (from > 0 && (dir == NAVDIR_PREVIOUS || dir == NAVDIR_UP)) to = from - 1;
      // Results outside 1..count are S_FALSE: with 3 elements, NEXT from 3 gives 4 and PREVIOUS
      // from 1 gives 0, both refused.
      if (to < 1 || to > count) return S_FALSE;
      *end = Int(to);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    hit->vt = VT_EMPTY;
    return With([&](const AccessibleNode& top) {
      const std::vector<const AccessibleNode*> elements = ElementsOf(top);
      // The last in reading order that holds the point: children lie on their parents.
      for (size_t i = elements.size(); i-- > 0;) {
        if (elements[i]->screen.Contains({int(x), int(y)})) {
          *hit = Int(LONG(i + 1));
          return S_OK;
        }
      }
      // No element holds the point: it is the window itself only inside its client area, otherwise
      // S_FALSE.
      POINT p{x, y};
      ScreenToClient(hwnd_, &p);
      RECT client{};
      GetClientRect(hwnd_, &client);
      if (!PtInRect(&client, p)) return S_FALSE;
      *hit = Int(CHILDID_SELF);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return WithNode(child, [&](const AccessibleNode& n, bool) -> HRESULT {
      // A node without actions and a node that cannot be used now fail with different codes.
      if (n.actions.empty()) return DISP_E_MEMBERNOTFOUND;
      if (!n.state.sensitive) return E_FAIL;  // a modal window is open, or it is disabled
      // Run from the message loop, as a click would be, once this call has returned.
      shared_->platform->Post({.type = MessageType::kAccessibleAction, .window = n.id, .code = 0});
      // WM_NULL carries nothing; it only wakes the window's thread so its message loop runs again.
      PostMessageW(hwnd_, WM_NULL, 0, 0);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // False once the publisher has cleared the shared platform or the platform no longer has the
  // window.
  bool Alive() const { return shared_->platform && shared_->platform->Exists(top_); }

  // f(the window's node) on the tree as it is now.
  HRESULT With(const std::function<HRESULT(const AccessibleNode&)>& f) {
    if (!Alive()) return RPC_E_DISCONNECTED;
    // The node handed to f points into this local copy, so it is valid only while f runs.
    const AccessibleNode tree = shared_->platform->AccessibleTree();
    const AccessibleNode* top = TopNodeOf(tree, top_);
    if (!top) return RPC_E_DISCONNECTED;  // hidden: not in the tree
    return f(*top);
  }
  // f(the node a child id names, whether it is the window itself).
  HRESULT WithNode(VARIANT child, const std::function<HRESULT(const AccessibleNode&, bool)>& f) {
    if (child.vt != VT_I4) return E_INVALIDARG;
    return With([&](const AccessibleNode& top) {
      if (child.lVal == CHILDID_SELF) return f(top, true);
      const std::vector<const AccessibleNode*> elements = ElementsOf(top);
      // Ids 1..size name elements[id - 1]; zero was taken as CHILDID_SELF above, and negative or
      // past-the-end ids are refused.
      if (child.lVal < 1 || size_t(child.lVal) > elements.size()) return E_INVALIDARG;
      return f(*elements[size_t(child.lVal) - 1], false);
    });
  }

  // Starts at one for the creator's reference; atomic so AddRef and Release from different threads
  // do not lose counts.
  std::atomic<ULONG> refs_{1};
  // Keeps MsaaShared, with its loaded entry points, alive for as long as any handed-out object,
  // even after the publisher is gone.
  std::shared_ptr<MsaaShared> shared_;
  WindowId top_;
  HWND hwnd_;
};

}  // namespace

bool OleEntries::Load() {
  // LresultFromObject is assigned last, after every bind and the apartment set-up, so its being
  // set marks a complete load; a failed load leaves it null and the next call tries again.
  if (LresultFromObject) return true;
  ole32 = os::Library::Open("ole32.dll", nullptr);
  oleaut32 = os::Library::Open("oleaut32.dll", nullptr);
  oleacc = os::Library::Open("oleacc.dll", nullptr);
  if (!ole32 || !oleaut32 || !oleacc) return false;
  // Kept: objects handed out may be released by COM after everything here has gone.
  ole32->Keep(), oleaut32->Keep(), oleacc->Keep();
  bool all = Bind(*ole32, "CoInitializeEx", &CoInitializeEx) &&
             Bind(*oleaut32, "SysAllocString", &SysAllocString) &&
             Bind(*oleacc, "AccessibleObjectFromWindow", &AccessibleObjectFromWindow);
  // Bound into a local first so the member stays null unless everything else succeeds.
  decltype(LresultFromObject) lresult = nullptr;
  all = all && Bind(*oleacc, "LresultFromObject", &lresult);
  if (!all) return false;
  // The thread's apartment: calls from other processes arrive through its messages.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  LresultFromObject = lresult;
  return true;
}

IAccessible* NewWindowAccessible(std::shared_ptr<MsaaShared> shared, WindowId top, HWND hwnd) {
  return new WindowAccessible(std::move(shared), top, hwnd);
}

// Only the root's direct children are top-level windows; a window not in the tree gives null.
const AccessibleNode* TopNodeOf(const AccessibleNode& tree, WindowId top) {
  for (const AccessibleNode& n : tree.children)
    if (n.id == top) return &n;
  return nullptr;
}

std::vector<const AccessibleNode*> ElementsOf(const AccessibleNode& top) {
  std::vector<const AccessibleNode*> elements;
  Flatten(top, &elements);
  return elements;
}

// Re-flattens on every call, so cost grows with the window's size; with elements L, G, B, asking
// for B gives 3.
LONG ChildIdOf(const AccessibleNode& top, WindowId id) {
  if (top.id == id) return CHILDID_SELF;
  const std::vector<const AccessibleNode*> elements = ElementsOf(top);
  for (size_t i = 0; i < elements.size(); ++i)
    if (elements[i]->id == id) return LONG(i + 1);
  return -1;
}

}  // namespace platform
