/*
 * Turns the TOML text of a form into a FormDescription, checking it against the kind tables as it
 * goes. LoadForm parses the text, then a Loader walks the root: the window number, then each
 * [[unit]] through LoadUnit, whose keys are fixed fields, an events list, or settings found by
 * role in the unit's kind and converted by SettingValue. Every failed check throws a Failure
 * carrying its source line, and LoadForm turns that, a parse error or any other exception into one
 * "file:line: message" error.
 */
#include "runtime/form_loader.h"

#include <toml++/toml.h>

#include <set>

#include "platform/draw/font.h"
#include "platform/system/system.h"

namespace runtime {
namespace {

// Thrown by every check in Loader and caught only in LoadForm; line is the source line of the node
// at fault, or 1 when there is no node to point at.
struct Failure {
  int line;
  std::string message;
};

int LineOf(const toml::node& n) { return int(n.source().begin.line); }

// Keeps only a reference to the caller's asset lookup, so a Loader must not outlive the LoadForm
// call that makes it.
class Loader {
 public:
  Loader(const AssetLookup& assets) : assets_(assets) {}

  FormDescription Load(const toml::table& root) {
    FormDescription form;
    // Only window and unit may appear at the top, and a stray key is reported before anything else
    // is checked.
    for (auto&& [key, node] : root) {
      if (key != "window" && key != "unit")
        throw Failure{LineOf(node), "unknown key \"" + std::string(key.str()) + "\""};
    }
    const toml::node* number = root.get("window");
    if (!number) throw Failure{1, "the window number (window = 0x...) is missing"};
    form.window_number = U32(*number, "window");
    const toml::array* units = root.get_as<toml::array>("unit");
    if (!units || units->empty())
      throw Failure{LineOf(*number), "the form has no units ([[unit]])"};
    // A repeated unit number fails at the second unit's line; the set then serves the container
    // check, which runs after all units are read, so a container may be a later unit.
    std::set<uint32_t> numbers;
    for (const toml::node& n : *units) {
      const toml::table* t = n.as_table();
      if (!t) throw Failure{LineOf(n), "a unit must be a table"};
      Unit unit = LoadUnit(*t);
      if (!numbers.insert(unit.number).second)
        throw Failure{unit.line, "unit number " + Hex(unit.number) + " is used twice"};
      form.units.push_back(std::move(unit));
    }
    // units is non-empty here, so front() exists; it must be the window's unit because
    // FormDescription::Own reads front().
    const Unit& own = form.units.front();
    if (own.kind != kWindowKind)
      throw Failure{own.line, "the first unit must be the window itself"};
    for (size_t i = 1; i < form.units.size(); ++i) {
      const Unit& u = form.units[i];
      if (u.kind == kWindowKind) throw Failure{u.line, "a window cannot hold another window"};
      // A container of 0 means none; any other value must be the number of some unit in this form.
      if (u.container != 0 && !numbers.count(u.container))
        throw Failure{u.line, "container " + Hex(u.container) + " is not a unit of this form"};
    }
    return form;
  }

 private:
  static int64_t Integer(const toml::node& n, std::string_view what) {
    // Only an integer node: asking a float for an integer would convert it, out of range too.
    const toml::value<int64_t>* v = n.as_integer();
    if (!v) throw Failure{LineOf(n), std::string(what) + " must be an integer"};
    return v->get();
  }
  static uint32_t U32(const toml::node& n, std::string_view what) {
    int64_t v = Integer(n, what);
    // U32 accepts the full unsigned range, so 0xFF000000 written in a form (4278190080) passes
    // here where I32 would reject it.
    if (v < 0 || v > 0xFFFFFFFFll)
      throw Failure{LineOf(n), std::string(what) + " must lie in 0..0xFFFFFFFF"};
    return uint32_t(v);
  }
  static int32_t I32(const toml::node& n, std::string_view what) {
    int64_t v = Integer(n, what);
    if (v < INT32_MIN || v > INT32_MAX)
      throw Failure{LineOf(n), std::string(what) + " does not fit 32 bits"};
    return int32_t(v);
  }
  static bool Bool(const toml::node& n, std::string_view what) {
    if (!n.is_boolean()) throw Failure{LineOf(n), std::string(what) + " must be true or false"};
    return *n.value<bool>();
  }
  static std::string Text(const toml::node& n, std::string_view what) {
    if (!n.is_string()) throw Failure{LineOf(n), std::string(what) + " must be a text"};
    return *n.value<std::string>();
  }

  // An empty name means no asset and gives empty bytes; any other name must be found by the
  // lookup, and its bytes are copied into the returned value.
  Bytes Asset(const toml::node& n, std::string_view what) {
    std::string name = Text(n, what);
    if (name.empty()) return {};
    const Bytes* bytes = assets_(name);
    if (!bytes) throw Failure{LineOf(n), "unknown asset \"" + name + "\""};
    return *bytes;
  }

  static Bytes Font(const toml::node& n) {
    if (n.is_string()) {  // a whole record, as hex digits
      std::string hex = *n.value<std::string>();
      // An odd count or any non-hex character fails before decoding; each two digits then make one
      // byte, and the byte count must equal platform::kFontRecordSize.
      if (hex.size() % 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw Failure{LineOf(n), "a font record must be hex digits"};
      Bytes bytes;
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
      if (bytes.size() != platform::kFontRecordSize)
        throw Failure{LineOf(n),
                      "a font record must be 60 bytes, not " + std::to_string(bytes.size())};
      return bytes;
    }
    const toml::table* t = n.as_table();
    if (!t) throw Failure{LineOf(n), "font must be a table or a 60-byte record in hex"};
    platform::FontRecord r;
    for (auto&& [key, v] : *t) {
      std::string_view k = key.str();
      if (k == "height")
        r.height = I32(v, k);
      else if (k == "width")
        r.width = I32(v, k);
      else if (k == "escapement")
        r.escapement = I32(v, k);
      else if (k == "orientation")
        r.orientation = I32(v, k);
      else if (k == "weight")
        r.weight = I32(v, k);
      else if (k == "italic")
        r.italic = Bool(v, k);
      else if (k == "underline")
        r.underline = Bool(v, k);
      else if (k == "strike_out")
        r.strike_out = Bool(v, k);
      else if (k == "char_set")
        r.char_set = uint8_t(std::clamp<int32_t>(I32(v, k), 0, 255));
      else if (k == "face") {
        // The face is written in UTF-8 and stored in code page 936; text with no form there fails
        // here, while a name too long for the record fails at encoding below.
        auto cp936 = platform::os::Utf8ToCp936(Text(v, k));
        if (!cp936) throw Failure{LineOf(v), "the face name has no code page 936 form"};
        r.face_cp936 = *cp936;
      } else {
        throw Failure{LineOf(v), "unknown font field \"" + std::string(k) + "\""};
      }
    }
    auto bytes = platform::EncodeFontRecord(r);
    if (!bytes) throw Failure{LineOf(n), "the face name is longer than 31 bytes"};
    return Bytes(bytes->begin(), bytes->end());
  }

  // Converts a node by the setting's declared type, naming the setting by its role in messages;
  // every case returns or throws, so the last throw is reached only for a type outside the enum.
  Value SettingValue(const SettingDef& def, const toml::node& n) {
    switch (def.type) {
      case SettingType::kInteger:
        return I32(n, def.role);
      case SettingType::kBoolean:
        // A boolean is stored as an integer: 1 yes, 0 no, and other numbers as written.
        if (n.is_integer()) return I32(n, def.role);
        return int32_t(Bool(n, def.role));
      case SettingType::kPick: {
        int32_t v = I32(n, def.role);
        if (v < def.pick_min || v > def.pick_max)
          throw Failure{LineOf(n), std::string(def.role) + " must be " +
                                       std::to_string(def.pick_min) + " to " +
                                       std::to_string(def.pick_max) + ", not " + std::to_string(v)};
        return v;
      }
      case SettingType::kColour:
      case SettingType::kOptionalColour:
      case SettingType::kColourWithDefault: {
        // All three colour types accept 0x00BBGGRR or exactly kDefaultColour; 0xFF000000 is stored
        // as a negative int32 with the same bits, which Unit::Colour reads back unsigned.
        uint32_t v = U32(n, def.role);
        if (v > 0x00FFFFFF && v != kDefaultColour)
          throw Failure{LineOf(n), std::string(def.role) + " must be 0x00BBGGRR or 0xFF000000"};
        return int32_t(v);
      }
      case SettingType::kText:
      case SettingType::kFileName:
      case SettingType::kDataSource:
      case SettingType::kDataColumn:
        return Text(n, def.role);
      case SettingType::kPicture:
      case SettingType::kIcon:
      case SettingType::kSound:
        return Asset(n, def.role);
      case SettingType::kFont:
        return Font(n);
      case SettingType::kMousePointer:
        // A text names a cursor asset; an integer must be a pointer number from 0 to 14.
        if (n.is_string()) return Asset(n, def.role);  // a custom cursor file
        {
          int32_t v = I32(n, def.role);
          if (v < 0 || v > 14)
            throw Failure{LineOf(n), "mouse_pointer must be 0 to 14 or a cursor file"};
          return v;
        }
    }
    throw Failure{LineOf(n), "unreadable setting"};
  }

  // number and kind are read first because the kind decides which other keys are allowed; the loop
  // then skips them, and only settings actually written go into given, each under its setting
  // number.
  Unit LoadUnit(const toml::table& t) {
    Unit u;
    u.line = LineOf(t);
    const toml::node* number = t.get("number");
    if (!number) throw Failure{u.line, "a unit needs its number"};
    u.number = U32(*number, "number");
    const toml::node* kind = t.get("kind");
    if (!kind) throw Failure{u.line, "a unit needs its kind"};
    const KindInfo* info = FindKindByName(Text(*kind, "kind"));
    if (!info) throw Failure{LineOf(*kind), "unknown kind \"" + Text(*kind, "kind") + "\""};
    u.kind = info->number;
    for (auto&& [key, n] : t) {
      std::string_view k = key.str();
      if (k == "number" || k == "kind") continue;
      if (k == "name")
        u.name = Text(n, k);
      else if (k == "container")
        u.container = U32(n, k);
      else if (k == "takes_focus")
        u.takes_focus = Bool(n, k);
      else if (k == "focus_order")
        u.focus_order = U32(n, k);
      else if (k == "event_source")
        u.event_source = U32(n, k);
      else if (k == "events")
        u.bindings = Bindings(n, *info);
      else if (const SettingDef* def = FindSetting(*info, k))
        u.given.emplace_back(def->number, SettingValue(*def, n));
      else
        throw Failure{LineOf(n),
                      "unknown key \"" + std::string(k) + "\" for a " + std::string(info->name)};
    }
    return u;
  }

  // Each entry must be a table with exactly the keys event and key, and the event index must exist
  // for this kind; handler is left null here, only handler_key is set.
  static std::vector<EventBinding> Bindings(const toml::node& n, const KindInfo& kind) {
    const toml::array* list = n.as_array();
    if (!list) throw Failure{LineOf(n), "events must be a list of { event = ..., key = ... }"};
    std::vector<EventBinding> out;
    for (const toml::node& e : *list) {
      const toml::table* t = e.as_table();
      if (!t || !t->get("event") || !t->get("key") || t->size() != 2)
        throw Failure{LineOf(e), "an event binding is { event = index, key = handler key }"};
      EventBinding b;
      b.line = LineOf(e);
      b.event_index = I32(*t->get("event"), "event");
      if (!FindEvent(kind, b.event_index))
        throw Failure{b.line, "a " + std::string(kind.name) + " has no event " +
                                  std::to_string(b.event_index)};
      int64_t key = Integer(*t->get("key"), "key");
      // Both -1 and 0xFFFFFFFF end as kNoHandler, since that constant is 0xFFFFFFFF.
      if (key < -1 || key > 0xFFFFFFFFll) throw Failure{b.line, "key must be -1 or 0..0xFFFFFFFF"};
      b.handler_key = key == -1 ? kNoHandler : uint32_t(key);
      out.push_back(b);
    }
    return out;
  }

  const AssetLookup& assets_;
};

}  // namespace

FormLoadResult LoadForm(std::string_view file_name, std::string_view text,
                        const AssetLookup& assets) {
  FormLoadResult result;
  auto fail = [&](int line, const std::string& message) {
    result.error = std::string(file_name) + ":" + std::to_string(line) + ": " + message;
    return result;
  };
  toml::table root;
  try {
    root = toml::parse(text, file_name);
  } catch (const toml::parse_error& e) {
    return fail(int(e.source().begin.line), std::string(e.description()));
  }
  try {
    Loader loader(assets);
    result.form = loader.Load(root);
    result.form->file = std::string(file_name);
  } catch (const Failure& f) {
    return fail(f.line, f.message);
  } catch (const std::exception& e) {
    return fail(0, e.what());
  }
  return result;
}

}  // namespace runtime
