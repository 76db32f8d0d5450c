#pragma once
// Image filters that read a pixel's neighbours: the fixed 3x3 kernels (sharpen, emboss,
// soften), edge detection (Sobel), mosaic blocks and a bevelled frame.
#include "filters/ColorFilters.h"

namespace plo {

// −0.125 around, 2 in the centre.
class TSharpenFilter : public TConvolveFilter {
  PLO_CLASS(TSharpenFilter)
public:
  explicit TSharpenFilter(TCollection* collection = nullptr);
  QString Description() const override;
};

// (0, −1, 0 / −1, 1, 1 / 0, −1, 0): light from the bottom right.
class TEmbossFilter : public TConvolveFilter {
  PLO_CLASS(TEmbossFilter)
public:
  explicit TEmbossFilter(TCollection* collection = nullptr);
  QString Description() const override;
};

// The mean of each pixel with its right, lower and lower-right neighbours.
class TSoftenFilter : public TConvolveFilter {
  PLO_CLASS(TSoftenFilter)
public:
  explicit TSoftenFilter(TCollection* collection = nullptr);
  QString Description() const override;
};

// The grey edge strength min(255, |gx| + |gy|) of the rectangle's interior, from the grey
// values (B + G + R) div 3; the rectangle's outer rows and columns count as 0.
class TSobelFilter : public TPloFilter {
  PLO_CLASS(TSobelFilter)
public:
  using TPloFilter::TPloFilter;
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
};

// Square blocks of Amount pixels (or Amount % of the rectangle's smaller side) filled with
// their mean colour, laid from the top-left corner; the last column and row of blocks
// reach the rectangle's right and bottom edges.
class TMosaicFilter : public TAmountFilter {
  PLO_CLASS(TMosaicFilter)
public:
  explicit TMosaicFilter(TCollection* collection = nullptr) : TAmountFilter(collection, 8, false, true) {}
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
};

// Size rings inside the rectangle, lightened by Bright on the top and left, darkened on
// the bottom and right.
class TBevelFilter : public TPloFilter {
  PLO_CLASS(TBevelFilter)
public:
  using TPloFilter::TPloFilter;
  int Bright() const { return FBright; }
  void SetBright(int value) { SetSetting(FBright, CheckedInteger("Bright", value)); }
  int Size() const { return FSize; }
  void SetSize(int value) { SetSetting(FSize, CheckedInteger("Size", value)); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;

protected:
  // Bright 1..255, Size 1..1000.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  int FBright = 64;
  int FSize = 15;
};

}  // namespace plo
