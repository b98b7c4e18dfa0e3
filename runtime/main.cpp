// main() belongs to the run time: it starts the platform, hands control to the program's
// StartUp and, when that returns, runs the end sequence and ends with the quit request's code.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>

#include "platform/open_backend.h"
#include "platform/text_setup.h"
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

}  // namespace

int main() {
  OpenStandardDescriptors();
  std::setlocale(LC_ALL, "");
  runtime::RuntimeConfig config = runtime::EmbeddedConfig(ProgramHandlers());
  // The forms are read first: the fonts they draw with are set up on another thread while the
  // display opens and the first window is built.
  runtime::FormsRead forms = runtime::ReadForms(config);
  platform::StartTextSetUp(runtime::FontsOf(forms.forms));
  std::unique_ptr<platform::Platform> platform;
  if (auto backend = platform::OpenDefaultBackend(&config.no_display_reason))
    platform = std::make_unique<platform::Platform>(std::move(backend));
  runtime::Runtime rt(platform.get(), std::move(config), std::move(forms));
  return rt.RunProgram(StartUp);
}
