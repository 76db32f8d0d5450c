#pragma once
// Image filters: the filter base (a collection item applied in place to a bitmap), the
// filter chain, the 3x3 convolution engine and the blur filter. Pixels are worked on as
// 24-bit rows (bytes blue, green, red) or, for the blur on a 32-bit bitmap, 32-bit rows.
#include "platform/Component.h"
#include "platform/Graphics.h"

#include <array>

namespace plo {

// A sub-rectangle of the bitmap a filter works on: (Left, Top, Left+Width, Top+Height).
class TFilterRegion : public TPersistent {
  PLO_CLASS(TFilterRegion)
public:
  int Left() const { return FLeft; }
  void SetLeft(int v) { FLeft = CheckedInteger("Left", v); }
  int Top() const { return FTop; }
  void SetTop(int v) { FTop = CheckedInteger("Top", v); }
  int Width() const { return FWidth; }
  void SetWidth(int v) { FWidth = CheckedInteger("Width", v); }
  int Height() const { return FHeight; }
  void SetHeight(int v) { FHeight = CheckedInteger("Height", v); }
  TRect Rectangle() const { return TRect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }

private:
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
};

class TPloFilter : public TCollectionItem {
  PLO_CLASS(TPloFilter)
public:
  explicit TPloFilter(TCollection* collection = nullptr);
  ~TPloFilter() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  TFilterRegion* Region();
  bool HasRegion() const { return FRegion != nullptr; }
  void SetRegion(const TFilterRegion* region);  // null frees it
  bool AllowRegion() const { return FAllowRegion; }

  // Applies the filter to the working rectangle: the region, or the whole bitmap.
  void Apply(TBitmap& bitmap);
  // The working rectangle, right and bottom inclusive.
  virtual void Apply(TBitmap& bitmap, const TRect& inclusive);
  virtual QString Description() const { return ClassName(); }

  // Row addresses of the working bitmap (24 or 32 bits per pixel).
  std::vector<uint8_t*> Lines;
  bool Use32Bit = false;
  bool ReuseLines = false;
  TNotifyEvent OnChange;

protected:
  // Converts the bitmap to 24 (or 32) bits and fills Lines. False when it has no rows.
  bool BuildLines(TBitmap& bitmap);
  bool FAllowRegion = true;

private:
  bool FEnabled = true;
  std::unique_ptr<TFilterRegion> FRegion;
};

// An ordered chain of filters.
class TFilterItems : public TCollection {
  PLO_CLASS(TFilterItems)
public:
  explicit TFilterItems(TPersistent* owner = nullptr);
  // Creates and appends a filter of a registered filter class.
  TPloFilter* Add(const TClassInfo& filterClass);
  TPloFilter* Item(int index) const { return ItemAs<TPloFilter>(index); }
  // Applies every enabled filter in order.
  void ApplyTo(TBitmap& bitmap);
  bool IsChanged() const { return FChanged; }
  void SetChanged(bool value) { FChanged = value; }
  TNotifyEvent OnChange;

protected:
  void Update(TCollectionItem* item) override;

private:
  bool FChanged = false;
};

// A 3x3 convolution over the interior of the working rectangle.
class TConvolveFilter : public TPloFilter {
  PLO_CLASS(TConvolveFilter)
public:
  using TPloFilter::TPloFilter;
  // Row-major from the top-left neighbour; the fifth is the centre.
  std::array<float, 9> Weights{1, 1, 1, 1, 1, 1, 1, 1, 1};
  bool KeepBuffer = false;
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;

private:
  std::vector<uint8_t> FScratch;
};

class TBlurFilter : public TConvolveFilter {
  PLO_CLASS(TBlurFilter)
public:
  using TConvolveFilter::TConvolveFilter;
  int Amount() const { return FAmount; }
  void SetAmount(int v);
  int Steps() const { return FSteps; }
  void SetSteps(int v);
  void Apply(TBitmap& bitmap, const TRect& inclusive) override;
  using TPloFilter::Apply;
  QString Description() const override;

private:
  int FAmount = 1;
  int FSteps = 1;
};

// Registers the filter classes of this unit (the blur; the others arrive with the image
// filters module).
void RegisterBaseFilters();

}  // namespace plo
