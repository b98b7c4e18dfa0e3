// Windows are named by number everywhere above the backends: the core hands the numbers out, and
// 0 names none.
#pragma once

#include <cstdint>

namespace platform {

using WindowId = uint32_t;
constexpr WindowId kNoWindow = 0;

}  // namespace platform
