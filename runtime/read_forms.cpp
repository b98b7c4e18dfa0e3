// Reading the program's form descriptions, and the fonts they draw with.
#include <algorithm>

#include "runtime/runtime.h"
#include "runtime/units.h"

namespace runtime {

// Loads the forms in their configured order and stops at the first that fails to load or repeats a
// window number; with no forms the error is set and the loop does not run.
FormsRead ReadForms(const RuntimeConfig& config) {
  FormsRead read;
  if (config.forms.empty()) read.error = "there are none";
  for (const SourceFile& f : config.forms) {
    FormLoadResult r = LoadForm(f.name, f.text, config.assets);
    if (!r.form) {
      read.error = r.error;
      break;
    }
    const uint32_t number = r.form->window_number;
    if (std::any_of(read.forms.begin(), read.forms.end(),
                    [&](const FormDescription& d) { return d.window_number == number; })) {
      // The later file is named, and the number is given in Hex.
      read.error = f.name + ": window number " + Hex(number) + " is used twice";
      break;
    }
    read.forms.push_back(std::move(*r.form));
  }
  // On any error the caller gets no forms at all, never a partial list, so a non-empty error is
  // the only thing to check.
  if (!read.error.empty()) read.forms.clear();
  return read;
}

// Starts from the default GUI font and adds each font setting's font whose face is not yet in the
// list; fonts are compared by face alone.
std::vector<platform::Font> FontsOf(const std::vector<FormDescription>& forms) {
  std::vector<platform::Font> fonts{platform::Font::DefaultGui()};
  auto known = [&](const platform::Font& f) {
    return std::any_of(fonts.begin(), fonts.end(),
                       [&](const platform::Font& k) { return k.SameFace(f); });
  };
  for (const FormDescription& form : forms)
    for (const Unit& unit : form.units)
      for (const SettingDef& s : unit.Kind().settings)
        if (s.type == SettingType::kFont)
          if (platform::Font f = FontOf(unit.Data(s.number)); !known(f)) fonts.push_back(f);
  return fonts;
}

// Pairs each non-empty text setting with the unit's first font setting; the window kind has no
// font setting, so its title is left out.
std::vector<platform::FontText> TextsOf(const std::vector<FormDescription>& forms) {
  std::vector<platform::FontText> texts;
  for (const FormDescription& form : forms)
    for (const Unit& unit : form.units) {
      const auto& settings = unit.Kind().settings;
      const auto font = std::find_if(settings.begin(), settings.end(), [](const SettingDef& s) {
        return s.type == SettingType::kFont;
      });
      if (font == settings.end()) continue;  // a unit that draws no text of its own
      for (const SettingDef& s : settings)
        if (s.type == SettingType::kText && !unit.Text(s.number).empty())
          texts.push_back({FontOf(unit.Data(font->number)), unit.Text(s.number)});
    }
  return texts;
}

}  // namespace runtime
