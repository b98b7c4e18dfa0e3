#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/system/system.h"

namespace platform::os {
namespace {

std::string& Name() {
  static std::string name;
  return name;
}

}  // namespace

void SetProgramName(std::string name) { Name() = std::move(name); }

const std::string& ProgramName() { return Name(); }

void Diagnose(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // One call, so that lines from two threads do not interleave.
  if (Name().empty())
    std::fprintf(stderr, "%s\n", text);
  else
    std::fprintf(stderr, "%s: %s\n", Name().c_str(), text);
}

}  // namespace platform::os
