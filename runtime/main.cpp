// main() belongs to the run time: it starts the platform, hands control to the program's
// StartUp and, when that returns, runs the end sequence and ends with the quit request's code.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <new>
#include <string>

#include "platform/backends/open_backend.h"
#include "platform/draw/pango/text_setup.h"
#include "runtime/program_interface.h"
#include "runtime/resources.h"
#include "runtime/runtime.h"

namespace {

// Standard input, output and error are made to exist before anything is opened: otherwise the
// X connection could become descriptor 2, and the first diagnostic any library writes would go
// into the X protocol stream.
void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

// The address space the program needs. With no limit it peaks at 330 to 350 MiB on Debian 12,
// depending on how many threads live at once (the CJK font files are mapped whole; the text
// set-up thread and Pango's own threads reserve stacks and malloc arenas). Under a lower limit
// the outcome is a matter of timing: at 293 or 344 MiB GLib sometimes cannot start a thread and
// aborts; below 270 MiB Pango draws no text. The need is stated with a margin over the peak.
constexpr rlim_t kAddressSpaceNeeded = rlim_t{400} << 20;

// Why the program cannot run under the address-space limit (ulimit -v), or nothing.
std::string AddressSpaceShortfall() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kAddressSpaceNeeded)
    return {};
  return "the address-space limit (ulimit -v) is " + std::to_string(limit.rlim_cur >> 20) +
         " MiB; this program needs " + std::to_string(kAddressSpaceNeeded >> 20) + " MiB";
}

}  // namespace

int main() {
  OpenStandardDescriptors();
  std::setlocale(LC_ALL, "");
  runtime::RuntimeConfig config = runtime::EmbeddedConfig(ProgramHandlers());
  // The forms are read first: the fonts they draw with are set up on another thread while the
  // display opens and the first window is built.
  try {
    runtime::FormsRead forms = runtime::ReadForms(config);
    std::unique_ptr<platform::Platform> platform;
    // Too little address space: no thread is started and no library set up; the run time ends
    // at once with the reason, as it does without a display.
    config.no_platform_reason = AddressSpaceShortfall();
    if (config.no_platform_reason.empty()) {
      platform::StartTextSetUp(runtime::FontsOf(forms.forms));
      if (auto backend = platform::OpenDefaultBackend(&config.no_platform_reason))
        platform = std::make_unique<platform::Platform>(std::move(backend));
    }
    runtime::Runtime rt(platform.get(), std::move(config), std::move(forms));
    return rt.RunProgram(StartUp);
  } catch (const std::bad_alloc&) {
    // Memory ran out all the same (another limit, or the machine's): said, not a crash.
    std::fputs("lanshaji-gifts: out of memory\n", stderr);
    return 1;
  }
}
