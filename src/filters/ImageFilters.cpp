/*
 * Registers the 25 image filter classes in one RegisterFilters call, in the order they appear in
 * the list. A new filter needs an entry here, and moving an entry changes its place in that order.
 */
#include "filters/ImageFilters.h"

namespace plo {

void RegisterImageFilters() {
  // Each entry is the class's StaticClass record, passed by address.
  RegisterFilters({&TInvertFilter::StaticClass(), &TGrayScaleFilter::StaticClass(), &TMosaicFilter::StaticClass(),
                   &TFlipFilter::StaticClass(), &TReverseFilter::StaticClass(), &TBrightnessFilter::StaticClass(),
                   &TContrastFilter::StaticClass(), &TColorFilter::StaticClass(),
                   &TColorReplaceFilter::StaticClass(), &THueLumSatFilter::StaticClass(),
                   &TBlurFilter::StaticClass(), &TSharpenFilter::StaticClass(),
                   &TGammaCorrectionFilter::StaticClass(), &TEmbossFilter::StaticClass(),
                   &TSoftenFilter::StaticClass(), &TCropFilter::StaticClass(), &TResizeFilter::StaticClass(),
                   &TRotateFilter::StaticClass(), &TMirrorFilter::StaticClass(), &TTileFilter::StaticClass(),
                   &TBevelFilter::StaticClass(), &TEqualizeFilter::StaticClass(), &TZoomFilter::StaticClass(),
                   &TSobelFilter::StaticClass(), &TSepiaFilter::StaticClass()});
}

}  // namespace plo
