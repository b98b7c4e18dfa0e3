// Keys a window handles before its controls see them (Escape, Enter, Tab, F1, Alt with a
// mnemonic), and where the focus goes inside a window.

#include <algorithm>
#include <climits>

#include "platform/draw/canvas.h"
#include "platform/system/system.h"
#include "runtime/units.h"

extern char** environ;

namespace runtime {
namespace {

using platform::WindowId;

// The controls that can take the focus now, in focus order; among equal focus orders the one
// stored last comes first.
std::vector<size_t> FocusCandidates(platform::Platform& p, const LoadedWindow& w) {
  std::vector<size_t> out;
  for (size_t i = 1; i < w.controls.size(); ++i) {
    const Unit& u = w.form->units[i];
    WindowId c = w.controls[i];
    if (u.takes_focus && u.Kind().focusable && p.IsVisible(c) && p.IsEnabled(c)) out.push_back(i);
  }
  std::stable_sort(out.begin(), out.end(), [&](size_t a, size_t b) {
    uint32_t fa = w.form->units[a].focus_order, fb = w.form->units[b].focus_order;
    return fa != fb ? fa < fb : a > b;
  });
  return out;
}

size_t IndexOf(const LoadedWindow& w, WindowId id) {
  auto it = std::find(w.controls.begin(), w.controls.end(), id);
  return it == w.controls.end() ? 0 : size_t(it - w.controls.begin());
}

bool IsDefaultButton(platform::Platform& p, const LoadedWindow& w, size_t i) {
  const Unit& u = w.form->units[i];
  const int setting = u.Kind().default_button_setting;
  return i > 0 && setting && u.Int(setting) == 1 && p.IsEnabled(w.controls[i]);
}

void OpenHelp(const Unit& own) {
  std::string file = own.Text(window::kHelpFile);
  if (file.empty()) {
    // The program's own file name with its extension replaced by "hlp", in the current directory.
    const std::string exe = platform::os::ExecutablePath();
    if (exe.empty()) return;
    const std::string name = platform::os::FileNameOf(exe);
    size_t dot = name.rfind('.');
    file = (dot == std::string::npos ? name : name.substr(0, dot)) + ".hlp";
  }
  if (!platform::os::IsRegularFile(file)) return;  // no help file: nothing
  // The viewer runs on its own; the program does not wait for it. A document is opened, not a
  // topic inside it, so the help context cannot be passed on.
  platform::os::OpenDocument(file);
}

// A key typed in a loaded window, as the window's own keys see it.
struct KeyContext {
  Runtime& rt;
  platform::Platform& p;
  LoadedWindow& w;
  size_t focused;  // the unit index of the control that has the focus (0: the window)
  uint32_t mods;
  int32_t key;

  const Unit& own() const { return w.form->Own(); }
  // What a click does to the control: its kind's click event, if it has one.
  void Click(size_t i) const {
    const Unit& u = w.form->units[i];
    if (auto click = u.Kind().click_event) RaiseSimple(rt, w.number, u.number, *click);
  }
  void MoveFocus(int step) const {
    auto c = FocusCandidates(p, w);
    if (c.empty()) return;
    auto at = std::find(c.begin(), c.end(), focused);
    long n = long(c.size());
    long next = at == c.end() ? (step > 0 ? 0 : n - 1) : ((at - c.begin()) + step + n) % n;
    p.SetFocus(w.controls[c[size_t(next)]]);
  }
};

// Escape closes the window when its setting says so.
bool EscapeKey(const KeyContext& k) {
  if (k.mods || k.own().Int(window::kEscCloses) != 1) return false;
  k.rt.CloseWindow(k.w.number);
  return true;
}

// Enter clicks the focused default button; else moves the focus on when the window says so;
// else clicks the first default button.
bool ReturnKey(const KeyContext& k) {
  if (k.mods) return false;
  if (k.focused && IsDefaultButton(k.p, k.w, k.focused)) {
    k.Click(k.focused);
    return true;
  }
  if (k.own().Int(window::kEnterMovesFocus) == 1) {
    k.MoveFocus(+1);
    return true;
  }
  for (size_t i = 1; i < k.w.controls.size(); ++i)
    if (IsDefaultButton(k.p, k.w, i)) {
      k.Click(i);
      return true;
    }
  return false;
}

// Tab and Shift+Tab move the focus through the focus order, round.
bool TabKey(const KeyContext& k) {
  if (k.mods != 0 && k.mods != platform::kShift) return false;
  k.MoveFocus(k.mods ? -1 : +1);
  return true;
}

// F1 opens the window's help file when its setting says so.
bool F1Key(const KeyContext& k) {
  if (k.mods || k.own().Int(window::kF1OpensHelp) != 1) return false;
  OpenHelp(k.own());
  return true;
}

// Alt with a letter or digit: the first visible, enabled unit whose caption marks it (a button
// is clicked; a label only takes the key).
bool MnemonicKey(const KeyContext& k) {
  const bool letter_or_digit = (k.key >= 'A' && k.key <= 'Z') || (k.key >= '0' && k.key <= '9');
  if (k.mods != platform::kAlt || !letter_or_digit) return false;
  for (size_t i = 1; i < k.w.controls.size(); ++i) {
    const KindInfo& kind = k.w.form->units[i].Kind();
    if (!kind.caption_setting) continue;
    const std::string& caption = k.w.form->units[i].Text(kind.caption_setting);
    if (!k.p.IsVisible(k.w.controls[i]) || !k.p.IsEnabled(k.w.controls[i])) continue;
    if (platform::MnemonicOf(caption) != char32_t(k.key)) continue;
    k.Click(i);
    return true;
  }
  return false;
}

struct KeyBinding {
  int32_t key;
  bool (*handle)(const KeyContext&);
};
constexpr KeyBinding kKeyTable[] = {
    {platform::key::kEscape, EscapeKey},
    {platform::key::kReturn, ReturnKey},
    {platform::key::kTab, TabKey},
    {platform::key::kF1, F1Key},
};

}  // namespace

void Runtime::PassFocusOn(uint32_t number) {
  LoadedWindow* w = Loaded(number);
  if (!w) return;
  auto candidates = FocusCandidates(*platform_, *w);
  if (!candidates.empty()) platform_->SetFocus(w->controls[candidates.front()]);
}

bool Runtime::PreTranslateKey(const platform::Message& m) {
  WindowId top = platform_->TopLevelOf(m.window);
  LoadedWindow* w = LoadedById(top);
  if (!w) return false;
  // No control kind of this run time claims any of these keys for itself.
  const KeyContext k{*this, *platform_, *w, IndexOf(*w, m.window), m.modifiers, m.code};
  for (const KeyBinding& b : kKeyTable)
    if (b.key == m.code) return b.handle(k);
  return MnemonicKey(k);
}

}  // namespace runtime
