#pragma once
// Image filters: the filter base (a collection item applied in place to a bitmap), the
// filter chain, the 3x3 convolution engine and the blur filter. Pixels are worked on as
// 24-bit rows (bytes blue, green, red) or, for the blur on a 32-bit bitmap, 32-bit rows.
#include "platform/Component.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>

namespace plo {

class TReader;
class TWriter;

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

// What a filter's editor makes for the filter's settings: one control per setting, each
// editing the published property `name` of the filter (a path such as "Region.Left") and
// captioned by that name's last part. Every change the user makes is written to the filter.
class IFilterEditorCreator {
public:
  virtual ~IFilterEditorCreator() = default;
  // A slider over min..max for an integer or float property (a float moves in whole units).
  virtual void AddScroll(const QString& name, int min, int max) = 0;
  // A number field with up-down arrows over min..max for an integer property; a number
  // typed beyond them is pulled in.
  virtual void AddInteger(const QString& name, int min, int max) = 0;
  // A check box for a Boolean property; `onClick` runs after the user's click wrote it.
  virtual void AddCheckBox(const QString& name, std::function<void()> onClick = {}) = 0;
  // A list of the values of an enumeration property.
  virtual void AddCombo(const QString& name) = 0;
  // A button showing a colour property; a click asks for another colour.
  virtual void AddColor(const QString& name) = 0;
  // New bounds for the slider of `name`: its value is pulled into them, and written to the
  // filter when that moved it.
  virtual void SetScrollRange(const QString& name, int min, int max) = 0;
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
  // The working rectangle, right and bottom inclusive. Filters work only on the part of it
  // inside the bitmap: a rectangle reaching outside, or one of negative or zero size, never
  // reads or writes outside the pixels.
  virtual void Apply(TBitmap& bitmap, const TRect& inclusive);
  virtual QString Description() const { return ClassName(); }
  // Settings that make a visible thumbnail in a gallery of filters.
  virtual void PrepareForGallery() {}
  // Makes the editor's controls through `creator`: the filter's own settings, then Enabled
  // and, unless AllowRegion is false, the region's Left, Top, Width and Height (0 up to
  // IntegerPropertyLimit). `onChange` becomes OnChange, the owner's change callback.
  void CreateEditor(IFilterEditorCreator& creator, TNotifyEvent onChange);

  // Row-wise work of a large bitmap is split across this many threads (0: one per
  // processor; 1: everything on the calling thread). For all filters of the process; set
  // it from the GUI thread only, while no filter runs.
  static int Threads() { return FThreads; }
  static void SetThreads(int value) { FThreads = std::max(0, value); }
  // A bitmap part of at least this many pixels is worked on by several threads.
  static constexpr int64_t ParallelPixels = 1 << 16;
  // perRow(y) for every y in first..last, on several threads when the rows hold at least
  // ParallelPixels pixels (rowPixels each). perRow must write only its own row's outputs.
  static void ForEachRow(int first, int last, int rowPixels, const std::function<void(int)>& perRow);

  // Row addresses of the working bitmap (24 or 32 bits per pixel).
  std::vector<uint8_t*> Lines;
  bool Use32Bit = false;
  bool ReuseLines = false;
  TNotifyEvent OnChange;

protected:
  // Converts the bitmap to 24 (or 32) bits and fills Lines. False when it has no rows.
  bool BuildLines(TBitmap& bitmap);
  // The base Apply (the line array unless ReuseLines), then `inclusive` intersected with
  // the bitmap into `work`; false when nothing of the bitmap is left to work on.
  bool PrepareWork(TBitmap& bitmap, const TRect& inclusive, TRect& work);
  // The bytes of one pixel in Lines: 3, or 4 for 32 bits.
  int PixelBytes() const { return Use32Bit ? 4 : 3; }
  // perPixel(p) for every pixel of `work` (p: its bytes blue, green, red), row by row.
  template <class F>
  void ForEachPixel(const TRect& work, F&& perPixel) {
    const int bpp = PixelBytes();
    ForEachRow(work.Top, work.Bottom, work.Right - work.Left + 1, [&](int y) {
      uint8_t* p = Lines[size_t(y)] + size_t(work.Left) * size_t(bpp);
      for (int x = work.Left; x <= work.Right; ++x, p += bpp) perPixel(p);
    });
  }
  // The controls of the filter's own settings, with the ranges an editor offers; none here.
  virtual void AddEditorControls(IFilterEditorCreator& creator) { (void)creator; }
  // Changed(false) for a published setting: the owner's chain is told.
  template <class T, class V>
  void SetSetting(T& field, V value) {
    SetAndNotify(field, T(value), [this] { Changed(false); });
  }
  bool FAllowRegion = true;

private:
  bool FEnabled = true;
  std::unique_ptr<TFilterRegion> FRegion;
  static inline int FThreads = 0;
};

// The part of an inclusive rectangle (right and bottom inside it) that lies on the bitmap;
// Right < Left or Bottom < Top when nothing does.
TRect ClipToBitmap(const TBitmap& bitmap, const TRect& inclusive);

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
  // Copies another chain filter by filter, each of its own class; when a copy fails the
  // chain stays as it was.
  void Assign(const TPersistent& source) override;
  bool IsChanged() const { return FChanged; }
  void SetChanged(bool value) { FChanged = value; }
  // The chain as the stream property "FilterItems" holds it: a collection; per filter a
  // list whose first property "ItemClass" names the filter's class, then its published
  // properties. Reading replaces the chain; an unknown class fails with the class
  // registry's error and leaves the chain as it was.
  void ReadItems(TReader& reader);
  void WriteItems(TWriter& writer) const;
  TNotifyEvent OnChange;

protected:
  void Update(TCollectionItem* item) override;

private:
  // The chain becomes `items` (taken over), with one change notification.
  void ReplaceItems(std::vector<std::unique_ptr<TCollectionItem>>& items);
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

protected:
  // Amount 0..50, Steps 1..20.
  void AddEditorControls(IFilterEditorCreator& creator) override;

private:
  int FAmount = 1;
  int FSteps = 1;
};

// Registers the filter classes of this unit (the blur; the others arrive with the image
// filters module).
void RegisterBaseFilters();

// The filter classes a gallery offers, in its order; each class once.
const std::vector<const TClassInfo*>& FilterClasses();
// Appends to FilterClasses what it does not hold yet and registers the classes for
// stream loading.
void RegisterFilters(std::initializer_list<const TClassInfo*> classes);

}  // namespace plo
