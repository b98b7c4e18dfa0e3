// The kind tables: every setting of the window, label and button kinds with its type and
// default, and the events each kind raises. Adding a setting is one row.
#include <algorithm>
#include <charconv>

#include "runtime/form_model.h"
#include "runtime/units.h"

namespace runtime {
namespace {

using T = SettingType;
// The default colour stored as an int32 so that it fits a setting's value; the background colour
// rows start on it, and the label's background paints the button face colour in its place.
constexpr int32_t kNone = int32_t(kDefaultColour);

// Builds a kind's setting table with the eight common rows first and the kind's own rows after
// them, so that each kind's table opens with the same common settings and its own numbers continue
// past them.
std::vector<SettingDef> WithCommon(std::vector<SettingDef> own) {
  std::vector<SettingDef> all = {
      {common::kLeft, "left", T::kInteger, 0},
      {common::kTop, "top", T::kInteger, 0},
      {common::kWidth, "width", T::kInteger, 0},
      {common::kHeight, "height", T::kInteger, 0},
      {common::kTag, "tag", T::kText, std::string()},
      {common::kVisible, "visible", T::kBoolean, 1},
      {common::kDisabled, "disabled", T::kBoolean, 0},
      {common::kMousePointer, "mouse_pointer", T::kMousePointer, 0},
  };
  // Appending rather than prepending keeps the common rows at the front, where FindSetting's fast
  // path expects row n to be setting n.
  all.insert(all.end(), own.begin(), own.end());
  return all;
}

// Builds a kind's event table with its own events first and the twelve common ones after them; the
// third field is the argument count, which ResolveHandlers compares with a handler's arity: for
// example, 3 for the mouse events and 2 for the key events.
std::vector<EventDef> WithCommonEvents(std::vector<EventDef> own) {
  std::vector<EventDef> common = {
      {event::kLeftDown, "left_down", 3},
      {event::kLeftUp, "left_up", 3},
      {event::kLeftDoubleClick, "left_double_click", 3},
      {event::kRightDown, "right_down", 3},
      {event::kRightUp, "right_up", 3},
      {event::kMouseMove, "mouse_move", 3},
      {event::kGotFocus, "got_focus", 0},
      {event::kLostFocus, "lost_focus", 0},
      {event::kKeyDown, "key_down", 2},
      {event::kKeyUp, "key_up", 2},
      {event::kChar, "char", 1},
      {event::kWheel, "wheel", 2},
  };
  // The order only sets where the events sit in the list: FindEvent searches by index, so either
  // order finds the same row.
  own.insert(own.end(), common.begin(), common.end());
  return own;
}

}  // namespace

// Built once, on the first call, as a function-local static; the pointers that FindKind,
// FindSetting and FindEvent return point into it and stay valid for the rest of the run.
const std::vector<KindInfo>& AllKinds() {
  static const std::vector<KindInfo> kinds = {
      {.number = kWindowKind,
       .name = "window",
       .chinese_name = "窗口",
       .settings = WithCommon({
           {window::kTitle, "title", T::kText, std::string()},
           {window::kBorderStyle, "border_style", T::kPick, 2, 0, 6},
           {window::kBackgroundColour, "background_colour", T::kColourWithDefault, kNone},
           {window::kBackgroundPicture, "background_picture", T::kPicture, Bytes()},
           {window::kPictureLayout, "picture_layout", T::kPick, 1},
           {window::kBackgroundSound, "background_sound", T::kSound, Bytes()},
           {window::kSoundPlayMode, "sound_play_mode", T::kPick, 0, 0, 2},
           {window::kControlBox, "control_box", T::kBoolean, 1},
           {window::kMaximizeButton, "maximize_button", T::kBoolean, 0},
           {window::kMinimizeButton, "minimize_button", T::kBoolean, 1},
           {window::kStartPosition, "start_position", T::kPick, 1, 0, 3},
           {window::kMovable, "movable", T::kBoolean, 1},
           {window::kIcon, "icon", T::kIcon, Bytes()},
           {window::kEnterMovesFocus, "enter_moves_focus", T::kBoolean, 0},
           {window::kEscCloses, "esc_closes", T::kBoolean, 1},
           {window::kF1OpensHelp, "f1_opens_help", T::kBoolean, 0},
           {window::kHelpFile, "help_file", T::kFileName, std::string()},
           {window::kHelpContext, "help_context", T::kInteger, 0},
           {window::kShowInTaskBar, "show_in_task_bar", T::kBoolean, 1},
           {window::kDragAnywhere, "drag_anywhere", T::kBoolean, 0},
           {window::kShape, "shape", T::kPick, 0, 0, 29},
           {window::kAlwaysOnTop, "always_on_top", T::kBoolean, 0},
           {window::kKeepTitleBarActive, "keep_title_bar_active", T::kBoolean, 0},
           {window::kClassName, "window_class_name", T::kText, std::string()},
       }),
       .events = WithCommonEvents({{event::kCreated, "created", 0},
                                   {event::kClosing, "closing", 0},
                                   {event::kDestroyed, "destroyed", 0},
                                   {event::kMoved, "moved", 0},
                                   {event::kResized, "resized", 0},
                                   {event::kActivated, "activated", 0},
                                   {event::kDeactivated, "deactivated", 0}})},
      {.number = kLabelKind,
       .name = "label",
       .chinese_name = "标签",
       .settings = WithCommon({
           {label::kCaption, "caption", T::kText, std::string("标签")},
           {label::kTextEffect, "text_effect", T::kPick, 0},
           {label::kBorderStyle, "border_style", T::kPick, 0},
           {label::kFrameWidth, "frame_width", T::kInteger, 8},
           {label::kFrameColour1, "frame_colour_1", T::kOptionalColour, 0x00808080},
           {label::kFrameColour2, "frame_colour_2", T::kOptionalColour, 0x00FFFFFF},
           {label::kFrameColour3, "frame_colour_3", T::kOptionalColour, 0x00808080},
           {label::kFont, "font", T::kFont, Bytes()},
           {label::kTextColour, "text_colour", T::kColour, 0x00000000},
           {label::kBackgroundColour, "background_colour", T::kColourWithDefault, kNone},
           {label::kBackgroundPicture, "background_picture", T::kPicture, Bytes()},
           {label::kPictureLayout, "picture_layout", T::kPick, 1},
           {label::kGradient, "gradient", T::kPick, 0},
           {label::kGradientColour1, "gradient_colour_1", T::kOptionalColour, 0x00808080},
           {label::kGradientColour2, "gradient_colour_2", T::kOptionalColour, 0x00FFFFFF},
           {label::kGradientColour3, "gradient_colour_3", T::kOptionalColour, 0x00808080},
           {label::kHAlign, "horizontal_alignment", T::kPick, 0},
           {label::kWordWrap, "word_wrap", T::kBoolean, 0},
           {label::kVAlign, "vertical_alignment", T::kPick, 1},
           {label::kDataSource, "data_source", T::kDataSource, std::string()},
           {label::kDataColumn, "data_column", T::kDataColumn, std::string()},
       }),
       .events = WithCommonEvents({{event::kRequest, "request", 2}}),
       .make_control = MakeLabelUnit,
       .caption_setting = label::kCaption,
       .focusable = false},  // a label's mnemonic only takes the key
      {.number = kButtonKind,
       .name = "button",
       .chinese_name = "按钮",
       .settings = WithCommon({
           {button::kPicture, "picture", T::kPicture, Bytes()},
           {button::kButtonType, "button_type", T::kPick, 0, 0, 1},
           {button::kCaption, "caption", T::kText, std::string("按钮")},
           {button::kHAlign, "horizontal_alignment", T::kPick, 1, 0, 2},
           {button::kVAlign, "vertical_alignment", T::kPick, 1, 0, 2},
           {button::kFont, "font", T::kFont, Bytes()},
       }),
       .events = WithCommonEvents({{event::kClicked, "clicked", 0}}),
       .make_control = MakeButtonUnit,
       .caption_setting = button::kCaption,
       .focusable = true,
       .click_event = event::kClicked,
       .default_button_setting = button::kButtonType},
  };
  // The same table every time, so callers may keep references into it.
  return kinds;
}

// Linear search over the three kinds; an unknown number gives nullptr, which Unit::Kind does not
// check for.
const KindInfo* FindKind(uint32_t number) {
  for (const KindInfo& k : AllKinds())
    if (k.number == number) return &k;
  return nullptr;
}

// Either name finds the kind: both "label" and "标签" give the label row.
const KindInfo* FindKindByName(std::string_view name) {
  for (const KindInfo& k : AllKinds())
    if (k.name == name || k.chinese_name == name) return &k;
  return nullptr;
}

// Searches one kind only, so a role that two kinds share, such as "border_style" in the window and
// the label, never finds the other kind's row.
const SettingDef* FindSetting(const KindInfo& kind, std::string_view role) {
  for (const SettingDef& s : kind.settings)
    if (s.role == role) return &s;
  return nullptr;
}

// Tries the row at position number - 1 first: for number 3 it looks at settings[2] and returns it
// if that row's number is 3; zero, a negative number or one past the end skips straight to the
// scan.
const SettingDef* FindSetting(const KindInfo& kind, int number) {
  // Row n is setting n (the kind tests hold every table to it); a row out of line is still found.
  if (number >= 1 && size_t(number) <= kind.settings.size() &&
      kind.settings[size_t(number - 1)].number == number)
    return &kind.settings[size_t(number - 1)];
  // A row whose number does not match its position is still found here, at the cost of a scan.
  for (const SettingDef& s : kind.settings)
    if (s.number == number) return &s;
  return nullptr;
}

// Gives nullptr when the kind raises no event with that index.
const EventDef* FindEvent(const KindInfo& kind, int32_t index) {
  for (const EventDef& e : kind.events)
    if (e.index == index) return &e;
  return nullptr;
}

// Eight characters are enough for any 32-bit value in base 16 ("ffffffff"); there are no leading
// zeros, so 0 gives "0x0".
std::string Hex(uint32_t v) {
  char digits[8];
  auto end = std::to_chars(digits, digits + sizeof digits, v, 16).ptr;
  std::string s = "0x";
  // to_chars writes lowercase digits; each letter is raised to uppercase, so 0x1a2b becomes
  // "0x1A2B".
  for (const char* d = digits; d != end; ++d) s += char(*d >= 'a' ? *d - 'a' + 'A' : *d);
  return s;
}

// Dereferences FindKind's result directly, so a unit's kind number must be one of the rows in
// AllKinds.
const KindInfo& Unit::Kind() const { return *FindKind(kind); }

// True when the unit carries its own entry for the setting, even one equal to the default.
bool Unit::Gives(int number) const {
  return std::any_of(given.begin(), given.end(), [number](auto& g) { return g.first == number; });
}

// A value the unit gives wins, and the first matching entry counts; otherwise the kind's default
// is used, which needs the number to be in the kind's table because FindSetting's result is
// dereferenced.
const Value& Unit::Setting(int number) const {
  for (const auto& [n, v] : given)
    if (n == number) return v;
  return FindSetting(Kind(), number)->default_value;
}

// A value that does not hold an int32, such as text or bytes, reads as 0.
int32_t Unit::Int(int number) const {
  const Value& v = Setting(number);
  return std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : 0;
}

// A static empty string, so that a reference can be returned for a value that is not text.
const std::string& Unit::Text(int number) const {
  static const std::string kEmpty;
  const Value& v = Setting(number);
  return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : kEmpty;
}

// Likewise a static empty byte string for a value that holds no bytes.
const Bytes& Unit::Data(int number) const {
  static const Bytes kEmpty;
  const Value& v = Setting(number);
  return std::holds_alternative<Bytes>(v) ? std::get<Bytes>(v) : kEmpty;
}

// Linear search; nullptr when no unit has that number.
const Unit* FormDescription::FindUnit(uint32_t number) const {
  for (const Unit& u : units)
    if (u.number == number) return &u;
  return nullptr;
}

}  // namespace runtime
