#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/system/system.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/system/utf16.h"
#endif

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
  const std::string line = Name().empty() ? std::string(text) + "\n" : Name() + ": " + text + "\n";
  std::fputs(line.c_str(), stderr);  // one call, so that lines from two threads do not interleave
#ifdef _WIN32
  // A program started from the Start menu has no standard error: a debugger, or DebugView,
  // reads this channel.
  OutputDebugStringW(Utf8ToUtf16(line).c_str());
#endif
}

}  // namespace platform::os
