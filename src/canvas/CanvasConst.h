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

// Image filters' descriptions, as galleries and editors list them
extern QString PloMsgFilterInvert;
extern QString PloMsgFilterGrayScale;
extern QString PloMsgFilterMosaic;
extern QString PloMsgFilterFlip;
extern QString PloMsgFilterReverse;
extern QString PloMsgFilterBrightness;
extern QString PloMsgFilterContrast;
extern QString PloMsgFilterColor;
extern QString PloMsgFilterColorReplace;
extern QString PloMsgFilterHueLumSat;
extern QString PloMsgFilterBlur;
extern QString PloMsgFilterSharpen;
extern QString PloMsgFilterGammaCorrection;
extern QString PloMsgFilterEmboss;
extern QString PloMsgFilterSoften;
extern QString PloMsgFilterCrop;
extern QString PloMsgFilterResize;
extern QString PloMsgFilterRotate;
extern QString PloMsgFilterMirror;
extern QString PloMsgFilterTile;
extern QString PloMsgFilterBevel;
extern QString PloMsgFilterEqualize;
extern QString PloMsgFilterZoom;
extern QString PloMsgFilterSobel;
extern QString PloMsgFilterSepia;

}  // namespace plo::CanvasConst
