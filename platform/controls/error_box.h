// The error message box: the system's own where it has one (Windows' MessageBoxW), else a
// window of its own with no owner, the error icon, the message and one OK button. It runs its
// own loop until dismissed. The message goes to standard error too, and only there without a
// display (platform is null).
#pragma once

#include <string_view>

namespace platform {

class Platform;

void ShowErrorBox(Platform* platform, std::string_view title, std::string_view message);

}  // namespace platform
