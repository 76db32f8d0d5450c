#include "canvas/CanvasConst.h"

namespace plo::CanvasConst {

QString PloMsgTransparencyStackCorrupt = QStringLiteral("Canvas Transparency Stack might be corrupt");

QString PloMsgHtmlUnknownFontField = QStringLiteral("Unknown field in FONT: ");
QString PloMsgHtmlUnknownFontWeight = QStringLiteral("Unknown field in FONT WEIGHT=");
QString PloMsgHtmlBadFontSize = QStringLiteral("Invalid FONT SIZE=");

}  // namespace plo::CanvasConst
