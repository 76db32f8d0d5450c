#pragma once
// Every image filter, and their registration in gallery order.
#include "filters/ColorFilters.h"
#include "filters/EffectFilters.h"
#include "filters/GeometryFilters.h"

namespace plo {

// Registers every filter class for stream loading and lists them in FilterClasses in the
// order a gallery shows them.
void RegisterImageFilters();

}  // namespace plo
