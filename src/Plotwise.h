#pragma once
// Umbrella header: every public header of the library. A test checks that no header
// under src/ is missing here.
#include "Initialize.h"
#include "panel/PloConst.h"
#include "panel/PloCPU.h"
#include "platform/Colors.h"
#include "platform/Component.h"
#include "platform/Exceptions.h"
#include "platform/IdentMap.h"
#include "platform/PlatformConsts.h"
#include "platform/Settings.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "platform/Strings.h"
#include "platform/SysUtils.h"
#include "platform/TypeInfo.h"
