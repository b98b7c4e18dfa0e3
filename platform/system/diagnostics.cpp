#include <cxxabi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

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

void EndOnLostConnection(const char* what) {
  // No allocation and no formatting: this may run inside the connection library's error handler.
  std::fputs(Name().c_str(), stderr);
  std::fputs(": the connection to ", stderr);
  std::fputs(what, stderr);
  std::fputs(" was lost\n", stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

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

// What an exception nothing caught says before the process aborts, in place of the C++ library's
// own handler of the same name: the same sentence through the program's diagnostics, but without
// the library's name demangler, 37 KB of code every start would otherwise map for a message that
// is never meant to be seen. The type is given as the compiler spells it (c++filt reads it).
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  if (const std::type_info* type = abi::__cxa_current_exception_type())
    platform::os::Diagnose("terminate called after throwing an instance of '%s'", type->name());
  else
    platform::os::Diagnose("terminate called without an active exception");
  std::abort();
}
}  // namespace __gnu_cxx
