/*
 * Defines the canvas layer's message and filter-name texts as mutable QString globals, each set
 * from a literal. Code that shows one reads the variable at that moment, so texts assigned before
 * use appear everywhere.
 */
#include "canvas/CanvasConst.h"

namespace plo::CanvasConst {

// Not const: a const definition would make the start-up assignments that the header allows fail to
// compile.
QString PloMsgTransparencyStackCorrupt = QStringLiteral("Canvas Transparency Stack might be corrupt");

// These three end with a space or an equals sign because the offending field name or value is
// appended after them, so a replacement text should keep that ending.
QString PloMsgHtmlUnknownFontField = QStringLiteral("Unknown field in FONT: ");
QString PloMsgHtmlUnknownFontWeight = QStringLiteral("Unknown field in FONT WEIGHT=");
QString PloMsgHtmlBadFontSize = QStringLiteral("Invalid FONT SIZE=");

QString PloMsgFilterInvert = QStringLiteral("Invert");
QString PloMsgFilterGrayScale = QStringLiteral("Gray scale");
QString PloMsgFilterMosaic = QStringLiteral("Mosaic");
QString PloMsgFilterFlip = QStringLiteral("Flip");
QString PloMsgFilterReverse = QStringLiteral("Reverse");
QString PloMsgFilterBrightness = QStringLiteral("Brightness");
QString PloMsgFilterContrast = QStringLiteral("Contrast");
QString PloMsgFilterColor = QStringLiteral("Color");
QString PloMsgFilterColorReplace = QStringLiteral("Color Replacer");
QString PloMsgFilterHueLumSat = QStringLiteral("Hue,Lum,Sat");
QString PloMsgFilterBlur = QStringLiteral("Blur");
QString PloMsgFilterSharpen = QStringLiteral("Sharpen");
QString PloMsgFilterGammaCorrection = QStringLiteral("Gamma correction");
QString PloMsgFilterEmboss = QStringLiteral("Emboss");
QString PloMsgFilterSoften = QStringLiteral("Antialias");
QString PloMsgFilterCrop = QStringLiteral("Crop");
QString PloMsgFilterResize = QStringLiteral("Resize");
QString PloMsgFilterRotate = QStringLiteral("Rotate");
QString PloMsgFilterMirror = QStringLiteral("Mirror");
QString PloMsgFilterTile = QStringLiteral("Tile");
QString PloMsgFilterBevel = QStringLiteral("Bevel");
QString PloMsgFilterEqualize = QStringLiteral("Equalize");
QString PloMsgFilterZoom = QStringLiteral("Zoom");
QString PloMsgFilterSobel = QStringLiteral("Sobel");
QString PloMsgFilterSepia = QStringLiteral("Sepia");

}  // namespace plo::CanvasConst
