/*
 * Builds the run configuration from files embedded in the program: forms become named texts, other
 * files become assets found by name, and the handler table passes through as given.
 * ReleaseEmbeddedFiles hands the embedded pages back to the system.
 */
#include <map>
#include <string>

#include "platform/system/system.h"
#include "runtime/resources.h"

namespace runtime {

RuntimeConfig EmbeddedConfig(std::span<const HandlerEntry> handlers) {
  // Assets are copied once into the form model, which keeps them for the whole run.
  static const std::map<std::string, Bytes, std::less<>> assets = [] {
    std::map<std::string, Bytes, std::less<>> m;
    for (const EmbeddedFile& f : EmbeddedAssets())
      m.emplace(std::string(f.name), Bytes(f.bytes.begin(), f.bytes.end()));
    return m;
  }();
  RuntimeConfig config;
  config.program_name = PROGRAM_NAME;
  for (const EmbeddedFile& f : EmbeddedForms())
    config.forms.push_back(
        {std::string(f.name), {reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()}});
  // The lambda captures nothing and reads the static map, so the pointers it returns, like
  // default_icon's, stay valid for the rest of the run.
  config.assets = [](std::string_view name) -> const Bytes* {
    auto it = assets.find(name);
    return it == assets.end() ? nullptr : &it->second;
  };
  config.handlers = handlers;
  auto icon = assets.find("program_icon.ico");
  config.default_icon = icon == assets.end() ? nullptr : &icon->second;
  return config;
}

void ReleaseEmbeddedFiles() {
  for (const auto files : {EmbeddedForms(), EmbeddedAssets()})
    for (const EmbeddedFile& f : files) platform::os::ReleaseReadOnlyPages(f.bytes);
}

}  // namespace runtime
