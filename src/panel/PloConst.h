#pragma once
// The library's message table: every user-visible text of the charting units, as
// variables that a program may replace (localise) at start-up before using the library.
// The platform layer's own messages live in platform/PlatformConsts.h.
#include <QString>

namespace plo::PloConst {

// The extension of native chart files, without the dot; messages that name files use it.
extern QString NativeFileExtension;

}  // namespace plo::PloConst
