#pragma once
// Image filters that move pixels: flip, reverse, mirror, rotate, the resampler and the
// filters built on it (resize, crop, zoom, tile). Those that change the bitmap's size
// build the result aside and replace the bitmap only when it is complete: a size the
// library cannot hold fails with its error and leaves the bitmap as it was.
#include "filters/Filters.h"

namespace plo {

PLO_ENUM(TResampleKernel, rkLanczos3, rkTriangle)

// Resamples the whole of `source` onto the whole of `target` (which keeps its size and
// becomes 24 bits a pixel) in two separable passes with 10-bit fixed-point weights: each
// target pixel is the weighted sum of the source pixels around its position
// i·(source − 1)/(target − 1), the kernel widened by the reduction when shrinking, source
// indices outside mirrored back in. Below 2 pixels on a side either way, the nearest
// pixel is taken instead.
void Resample(const TBitmap& source, TBitmap& target, TResampleKernel kernel = rkLanczos3);

// Swaps rows top to bottom within the rectangle.
class TFlipFilter : public TPloFilter {
  PLO_CLASS(TFlipFilter)
public:
  using TPloFilter::TPloFilter;
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
};

// Swaps columns left to right within the rectangle.
class TReverseFilter : public TPloFilter {
  PLO_CLASS(TReverseFilter)
public:
  using TPloFilter::TPloFilter;
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
};

PLO_ENUM(TMirrorDirection, mdDown, mdUp, mdRight, mdLeft)

// Doubles the bitmap's height (down, up) or width (right, left): the image in one half,
// its flipped or reversed copy in the other (the direction names where the copy goes).
// Works on the whole bitmap, whatever the region.
class TMirrorFilter : public TPloFilter {
  PLO_CLASS(TMirrorFilter)
public:
  explicit TMirrorFilter(TCollection* collection = nullptr);
  TMirrorDirection Direction() const { return FDirection; }
  void SetDirection(TMirrorDirection value) { SetSetting(FDirection, value); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;

protected:
  // Direction.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  TMirrorDirection FDirection = mdDown;
};

// Rotates the whole bitmap by Angle degrees counter-clockwise: 90, 180 and 270 exactly,
// others by the nearest source pixel, on a bitmap that grows to hold the rotated image
// (AutoSize) or keeps its size; uncovered pixels take BackColor (clNone: transparent).
class TRotateFilter : public TPloFilter {
  PLO_CLASS(TRotateFilter)
public:
  using TPloFilter::TPloFilter;
  double Angle() const { return FAngle; }
  void SetAngle(double value) { SetSetting(FAngle, value); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value) { SetSetting(FAutoSize, value); }
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor value) { SetSetting(FBackColor, value); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
  void PrepareForGallery() override { SetAngle(45); }

protected:
  // Angle 0..360, AutoSize, BackColor.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  double FAngle = 0;
  bool FAutoSize = true;
  TColor FBackColor = 0xFFFFFF;
};

// Resamples the whole bitmap to Width × Height (both at least 1; else nothing).
class TResizeFilter : public TPloFilter {
  PLO_CLASS(TResizeFilter)
public:
  using TPloFilter::TPloFilter;
  int Width() const { return FWidth; }
  void SetWidth(int value) { SetSetting(FWidth, CheckedInteger("Width", value)); }
  int Height() const { return FHeight; }
  void SetHeight(int value) { SetSetting(FHeight, CheckedInteger("Height", value)); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
  void PrepareForGallery() override;

protected:
  // Width and Height, 0..10000 each.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  int FWidth = 0, FHeight = 0;
};

// Scales the part (Left, Top, Width × Height) up onto the whole bitmap, which keeps its
// size: resampled when Smooth, else by the nearest pixel. Pixels of the part outside the
// bitmap are white.
class TCropFilter : public TResizeFilter {
  PLO_CLASS(TCropFilter)
public:
  using TResizeFilter::TResizeFilter;
  int Left() const { return FLeft; }
  void SetLeft(int value) { SetSetting(FLeft, CheckedInteger("Left", value)); }
  int Top() const { return FTop; }
  void SetTop(int value) { SetSetting(FTop, CheckedInteger("Top", value)); }
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool value) { SetSetting(FSmooth, value); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
  void PrepareForGallery() override {}

protected:
  // Left and Top (0..10000), the size, Smooth.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  int FLeft = 0, FTop = 0;
  bool FSmooth = false;
};

// Enlarges the middle of the rectangle onto it: Percent / 2 of its width and of its height
// is cut from each side.
class TZoomFilter : public TPloFilter {
  PLO_CLASS(TZoomFilter)
public:
  using TPloFilter::TPloFilter;
  double Percent() const { return FPercent; }
  void SetPercent(double value) { SetSetting(FPercent, value); }
  bool Smooth() const { return FSmooth; }
  void SetSmooth(bool value) { SetSetting(FSmooth, value); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;
  void PrepareForGallery() override { SetPercent(60); }

protected:
  // Percent 0..100, Smooth.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  double FPercent = 10;
  bool FSmooth = false;
};

// NumCols × NumRows copies of the whole bitmap, each resampled to the rectangle's size
// divided by the counts, laid from the top-left corner.
class TTileFilter : public TPloFilter {
  PLO_CLASS(TTileFilter)
public:
  using TPloFilter::TPloFilter;
  int NumCols() const { return FNumCols; }
  void SetNumCols(int value) { SetSetting(FNumCols, CheckedInteger("NumCols", value)); }
  int NumRows() const { return FNumRows; }
  void SetNumRows(int value) { SetSetting(FNumRows, CheckedInteger("NumRows", value)); }
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;

protected:
  // NumCols and NumRows, 1..1000 each.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  int FNumCols = 3, FNumRows = 3;
};

}  // namespace plo
