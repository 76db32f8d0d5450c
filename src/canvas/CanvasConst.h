#pragma once
// The canvas layer's user-visible messages, as variables that a program may replace
// (localise) at start-up. The platform's live in platform/PlatformConsts.h, the charting
// units' in panel/PloConst.h.
#include <QString>

namespace plo::CanvasConst {

extern QString PloMsgTransparencyStackCorrupt;  // "Canvas Transparency Stack might be corrupt"

// HTML text
extern QString PloMsgHtmlUnknownFontField;      // "Unknown field in FONT: " name
extern QString PloMsgHtmlUnknownFontWeight;     // "Unknown field in FONT WEIGHT=" value
extern QString PloMsgHtmlBadFontSize;           // "Invalid FONT SIZE=" value

}  // namespace plo::CanvasConst
