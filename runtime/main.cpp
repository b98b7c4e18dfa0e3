// main() belongs to the run time: it starts the platform, hands control to the program's
// StartUp and, when that returns, runs the end sequence and ends with the quit request's code.
#include <clocale>
#include <cstdio>
#include <new>
#include <string>

#include "platform/backends/system_platform.h"
#include "platform/system/system.h"
#include "runtime/program_interface.h"
#include "runtime/resources.h"
#include "runtime/runtime.h"

namespace {

// The address space the program needs. With no limit it peaks at about 152 MiB on Debian 12
// (the CJK font files are mapped whole; the text set-up thread and Pango's own threads reserve
// stacks; every thread allocates from the one heap, where each had reserved 64 MiB of its own
// and the peak was 330 to 350 MiB). Both windows open complete down to a limit of 160 MiB;
// at 140 MiB Pango can no longer make the serif face. The need is stated with a margin over
// the peak, for threads that live at once in another run's timing.
constexpr unsigned long long kAddressSpaceNeeded = 256ull << 20;

}  // namespace

int main() {
  // Before anything is opened, so that no connection becomes standard error.
  platform::os::OpenStandardDescriptors();
  platform::os::PrepareHeap();  // before the helper threads start
  std::setlocale(LC_ALL, "");
  runtime::RuntimeConfig config = runtime::EmbeddedConfig(ProgramHandlers());
  platform::os::SetProgramName(config.program_name);
  // The forms are read first: the fonts they draw with are set up on another thread while the
  // display opens and the first window is built.
  try {
    runtime::FormsRead forms = runtime::ReadForms(config);
    std::unique_ptr<platform::Platform> platform;
    // Too little address space: no thread is started and no library set up; the run time ends
    // at once with the reason, as it does without a display.
    config.no_platform_reason = platform::os::AddressSpaceShortfall(kAddressSpaceNeeded);
    platform::TextEngine* text = nullptr;  // set up while the display opens
    if (config.no_platform_reason.empty()) {
      text = &platform::SystemTextEngine();
      text->Prepare(runtime::FontsOf(forms.forms));
    }
    // The pages of the embedded files read so far go back while the fonts are set up: giving
    // them back took 0.2 to 1.6 ms, which the set-up thread no longer waits for.
    runtime::ReleaseEmbeddedFiles();
    if (text) {
      platform = platform::OpenSystemPlatform(&config.no_platform_reason);
      // Without a display nothing is drawn and the run time ends at once: the font set-up
      // thread is waited for first, so that no thread runs into the exit.
      if (!platform) text->FinishPreparing();
      // Once the first window is on the screen, the texts of the windows still to come are
      // drawn where nobody sees them: the system renders their glyphs then, not on a click.
      if (platform)
        platform->OfferIdleWork([text, texts = runtime::TextsOf(forms.forms),
                                 scale = platform->ScreenScale()] { text->WarmUp(texts, scale); });
    }
    runtime::Runtime rt(platform.get(), std::move(config), std::move(forms));
    return rt.RunProgram(StartUp);
  } catch (const std::bad_alloc&) {
    // Memory ran out all the same (another limit, or the machine's): said, not a crash.
    platform::os::Diagnose("out of memory");
    return 1;
  }
}
