#include "panel/PloConst.h"

namespace plo::PloConst {

QString NativeFileExtension = QStringLiteral("plo");

}  // namespace plo::PloConst
