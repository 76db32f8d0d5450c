/*
 * Holds the parts every image filter shares: the ordered chain that runs filters, and the 3x3
 * convolution with its blur. ApplyTo calls each enabled filter's Apply(bitmap), which turns the
 * optional region into an inclusive rectangle for the two-argument Apply. An override calls
 * PrepareWork, which fills Lines with one row pointer per scan line, converting the pixel format
 * if needed, and clips the rectangle. Lines, ReuseLines and KeepBuffer carry over between calls,
 * so blur builds Lines once for several passes.
 */
#include "filters/Filters.h"

#include "canvas/CanvasConst.h"
#include "platform/PlatformConsts.h"
#include "platform/PloCPU.h"
#include "platform/Streaming.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plo {

// ---- region --------------------------------------------------------------------------------

PLO_PUBLISH(TFilterRegion, TPersistent, table) {
  table.Integer("Left", &TFilterRegion::Left, &TFilterRegion::SetLeft, 0);
  table.Integer("Top", &TFilterRegion::Top, &TFilterRegion::SetTop, 0);
  table.Integer("Width", &TFilterRegion::Width, &TFilterRegion::SetWidth, 0);
  table.Integer("Height", &TFilterRegion::Height, &TFilterRegion::SetHeight, 0);
}

// ---- filter base ---------------------------------------------------------------------------

TPloFilter::TPloFilter(TCollection* collection) : TCollectionItem(collection) {}
TPloFilter::~TPloFilter() = default;

// Setting the value it already has notifies nobody. Otherwise the editor callback runs before
// Changed(false).
void TPloFilter::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  if (OnChange) OnChange(this);
  Changed(false);
}

// Rows come in this order: the filter's own controls, then Enabled, then the four region sides
// when FAllowRegion is set.
void TPloFilter::CreateEditor(IFilterEditorCreator& creator, TNotifyEvent onChange) {
  OnChange = std::move(onChange);
  AddEditorControls(creator);
  creator.AddCheckBox(QStringLiteral("Enabled"));
  if (!FAllowRegion) return;
  for (const char* side : {"Region.Left", "Region.Top", "Region.Width", "Region.Height"})
    creator.AddInteger(QString::fromLatin1(side), 0, IntegerPropertyLimit);
}

// Reading the region creates one, and from then on Apply(bitmap) uses it. A fresh region of zeros
// still covers the whole bitmap, since zero Width and Height run to the far edges.
TFilterRegion* TPloFilter::Region() {
  if (!FRegion) FRegion = std::make_unique<TFilterRegion>();
  return FRegion.get();
}

// Null drops the region. Otherwise the values are assigned into the filter's own region and the
// pointer is not kept.
void TPloFilter::SetRegion(const TFilterRegion* region) {
  if (!region) {
    FRegion.reset();
    return;
  }
  Region()->Assign(*region);
}

void TPloFilter::Apply(TBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  TRect r(0, 0, w - 1, h - 1);
  if (FRegion) {
    r.Left = FRegion->Left();
    r.Top = FRegion->Top();
    // Width 0 runs to the far edge; otherwise the right edge is Left + Width capped at w − 1. With
    // w = 100, Left 10 and Width 20 it is 30. Left 150 with Width 0 gives 150, and PrepareWork's
    // clip then finds the rectangle empty.
    r.Right = FRegion->Width() != 0 ? std::min(w - 1, FRegion->Left() + FRegion->Width()) : std::max(w - 1, FRegion->Left());
    r.Bottom =
        FRegion->Height() != 0 ? std::min(h - 1, FRegion->Top() + FRegion->Height()) : std::max(h - 1, FRegion->Top());
  }
  Apply(bitmap, r);
}

void TPloFilter::Apply(TBitmap& bitmap, const TRect&) {
  if (!ReuseLines) BuildLines(bitmap);
}

TRect ClipToBitmap(const TBitmap& bitmap, const TRect& r) {
  return TRect(std::max(0, r.Left), std::max(0, r.Top), std::min(bitmap.Width() - 1, r.Right),
               std::min(bitmap.Height() - 1, r.Bottom));
}

bool TPloFilter::PrepareWork(TBitmap& bitmap, const TRect& inclusive, TRect& work) {
  // The qualified call skips virtual dispatch, reaching the base version rather than the override
  // that called PrepareWork.
  TPloFilter::Apply(bitmap, inclusive);
  if (Lines.empty()) return false;
  work = ClipToBitmap(bitmap, inclusive);
  return work.Left <= work.Right && work.Top <= work.Bottom;
}

void TPloFilter::ForEachRow(int first, int last, int rowPixels, const std::function<void(int)>& perRow) {
  if (last < first) return;
  const int64_t pixels = int64_t(last - first + 1) * rowPixels;
  // FThreads of 0 or less means the processor count. Below ParallelPixels pixels, rows run in
  // order on the calling thread.
  const int threads = FThreads > 0 ? FThreads : TPloCPU::NumberOfProcessors();
  if (threads <= 1 || pixels < ParallelPixels) {
    for (int y = first; y <= last; ++y) perRow(y);
    return;
  }
  // Rows may run in any order and at once, so perRow must write only data belonging to its own
  // row.
  TPloCPU::ParallelFor(first, last, tpNormal, perRow, threads);
}

bool TPloFilter::BuildLines(TBitmap& bitmap) {
  Lines.clear();
  if (bitmap.Height() <= 0 || bitmap.Width() <= 0) return false;
  const TPixelFormat want = Use32Bit ? pf32bit : pf24bit;
  // Conversion changes the caller's bitmap itself: with Use32Bit a 24-bit bitmap becomes 32-bit,
  // and without it anything not 24-bit becomes 24-bit.
  if (Use32Bit) {
    // Any 32-bit layout keeps bytes blue, green, red, alpha in memory.
    if (bitmap.PixelFormat() != pf32bit && bitmap.PixelFormat() != pfDevice) bitmap.SetPixelFormat(want);
  } else if (bitmap.PixelFormat() != pf24bit) {
    bitmap.SetPixelFormat(want);
  }
  Lines.resize(size_t(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y) Lines[size_t(y)] = bitmap.ScanLine(y);
  return true;
}

PLO_PUBLISH(TPloFilter, TCollectionItem, table) {
  table.Bool("Enabled", &TPloFilter::Enabled, &TPloFilter::SetEnabled, true);
  table.Object("Region", &TPloFilter::Region, &TPloFilter::HasRegion).Release([](TPloFilter& f) {
    f.SetRegion(nullptr);
  });
}

// ---- chain ---------------------------------------------------------------------------------

TFilterItems::TFilterItems(TPersistent* owner) : TCollection(TPloFilter::StaticClass(), owner) {
  SetPropName(QStringLiteral("Filters"));
}

TPloFilter* TFilterItems::Add(const TClassInfo& filterClass) {
  // The item is created inside this collection; one that is not a filter is deleted before the
  // throw.
  TCollectionItem* item = filterClass.CreateItem(this);
  auto* filter = dynamic_cast<TPloFilter*>(item);
  if (!filter) {
    delete item;
    throw EConvertError(QStringLiteral("%1 is not an image filter").arg(filterClass.Name()));
  }
  Changed();
  return filter;
}

void TFilterItems::ApplyTo(TBitmap& bitmap) {
  // Filters run in chain order on the same bitmap, each seeing the previous one's output.
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Enabled()) Item(i)->Apply(bitmap);
}

void TFilterItems::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TFilterItems*>(&source);
  if (!other) {
    TCollection::Assign(source);
    return;
  }
  if (other == this) return;
  // Copies are built aside: if one fails to assign, the unique pointers free them and the chain
  // keeps its items.
  std::vector<std::unique_ptr<TCollectionItem>> copies;
  for (int i = 0; i < other->Count(); ++i) {
    copies.emplace_back(other->Item(i)->ClassType().CreateItem(nullptr));
    copies.back()->Assign(*other->Item(i));
  }
  ReplaceItems(copies);
}

void TFilterItems::ReplaceItems(std::vector<std::unique_ptr<TCollectionItem>>& items) {
  BeginUpdate();
  Clear();
  // release hands each item to the collection, leaving nulls behind in items.
  for (auto& item : items) item.release()->SetCollection(this);
  EndUpdate();
}

void TFilterItems::ReadItems(TReader& r) {
  if (r.ReadValue() != vaCollection) throw EValueTypeError(PlatformConsts::SInvalidPropertyValue);
  // Read aside: a stream that fails half-way leaves the chain as it was.
  std::vector<std::unique_ptr<TCollectionItem>> read;
  while (!r.EndOfList()) {
    // An optional order value before each item.
    if (r.NextValue() == vaInt8 || r.NextValue() == vaInt16 || r.NextValue() == vaInt32) r.ReadInteger();
    r.ReadListBegin();
    const QString prop = r.ReadStr();
    if (prop.compare(QLatin1String("ItemClass"), Qt::CaseInsensitive) != 0)
      throw EReadError(PlatformConsts::SUnknownProperty.arg(prop));
    // Each item must name its class first, as ItemClass in any letter case, so the right class
    // exists before its properties are read.
    const TClassInfo& cls = FindClass(r.ReadString());
    std::unique_ptr<TCollectionItem> item(cls.CreateItem(nullptr));
    if (!dynamic_cast<TPloFilter*>(item.get()))
      throw EReadError(QStringLiteral("%1 is not an image filter").arg(cls.Name()));
    r.ReadProperties(*item);  // up to and including the item's end marker
    read.push_back(std::move(item));
  }
  r.ReadListEnd();
  // Only a stream read through to its list end replaces the chain.
  ReplaceItems(read);
}

void TFilterItems::WriteItems(TWriter& w) const {
  w.WriteValue(vaCollection);
  for (int i = 0; i < Count(); ++i) {
    TPloFilter* filter = Item(i);
    w.WriteListBegin();
    w.WriteStr(QStringLiteral("ItemClass"));
    w.WriteString(filter->ClassName());
    w.WriteProperties(*filter);
    w.WriteListEnd();
  }
  w.WriteListEnd();
}

void TFilterItems::Update(TCollectionItem* item) {
  TCollection::Update(item);
  // Every item update reaching here sets FChanged and runs OnChange with the chain as sender.
  FChanged = true;
  if (OnChange) OnChange(this);
}

PLO_PUBLISH(TFilterItems, TCollection, table) {}

// ---- convolution ---------------------------------------------------------------------------

void TConvolveFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  const int left = work.Left, top = work.Top, right = work.Right, bottom = work.Bottom;
  // The 3x3 kernel needs a pixel on every side, so a rectangle under 3 pixels wide or high is left
  // alone. The outer rows and columns never change.
  if (right - left < 2 || bottom - top < 2) return;  // no interior
  const int bpp = PixelBytes();
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  const size_t rowBytes = size_t(w) * size_t(bpp);
  // The buffer spans the whole rectangle, though its first and last rows go unused. KeepBuffer
  // keeps it across calls of the same size.
  if (!KeepBuffer || FScratch.size() != rowBytes * size_t(h)) FScratch.assign(rowBytes * size_t(h), 0);

  // All-ones weights take an integer path that truncates: nine values summing to 98 give 10. The
  // weighted path would round 98 / 9 ≈ 10.9 to 11.
  const bool allOnes = std::all_of(Weights.begin(), Weights.end(), [](float v) { return v == 1.0f; });
  double sumW = 0;
  for (float v : Weights) sumW += v;
  if (sumW == 0) sumW = 1;  // a kernel whose weights cancel out (edges) is not divided by 0

  // Every output row goes to the scratch buffer first, so each reads unfiltered neighbours.
  ForEachRow(top + 1, bottom - 1, w, [&](int y) {
    const uint8_t* above = Lines[size_t(y - 1)];
    const uint8_t* row = Lines[size_t(y)];
    const uint8_t* below = Lines[size_t(y + 1)];
    uint8_t* out = FScratch.data() + size_t(y - top) * rowBytes;
    for (int x = left + 1; x < right; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int i0 = (x - 1) * bpp + c, i1 = x * bpp + c, i2 = (x + 1) * bpp + c;
        if (allOnes) {
          const int sum = above[i0] + above[i1] + above[i2] + row[i0] + row[i1] + row[i2] + below[i0] + below[i1] +
                          below[i2];
          out[(x - left) * bpp + c] = uint8_t(sum / 9);
        } else {
          const double sum = Weights[0] * above[i0] + Weights[1] * above[i1] + Weights[2] * above[i2] +
                             Weights[3] * row[i0] + Weights[4] * row[i1] + Weights[5] * row[i2] +
                             Weights[6] * below[i0] + Weights[7] * below[i1] + Weights[8] * below[i2];
          const double v = std::nearbyint(sum / sumW);  // ties to even
          out[(x - left) * bpp + c] = uint8_t(std::clamp(v, 0.0, 255.0));
        }
      }
    }
  });
  // Copy the interior back.
  ForEachRow(top + 1, bottom - 1, w, [&](int y) {
    // Only three bytes per pixel are copied, so the fourth byte of a 32-bit pixel keeps its value.
    uint8_t* dst = Lines[size_t(y)] + (left + 1) * bpp;
    const uint8_t* src = FScratch.data() + size_t(y - top) * rowBytes + size_t(bpp);
    for (int x = 0; x < w - 2; ++x) std::memcpy(dst + x * bpp, src + x * bpp, 3);
  });
}

PLO_PUBLISH(TConvolveFilter, TPloFilter, table) {}

void TBlurFilter::AddEditorControls(IFilterEditorCreator& creator) {
  creator.AddScroll(QStringLiteral("Amount"), 0, 50);
  creator.AddInteger(QStringLiteral("Steps"), 1, 20);
}

void TBlurFilter::SetAmount(int v) { SetAndNotify(FAmount, CheckedInteger("Amount", v), [this] { Changed(false); }); }

void TBlurFilter::SetSteps(int v) { SetAndNotify(FSteps, CheckedInteger("Steps", v), [this] { Changed(false); }); }

QString TBlurFilter::Description() const { return CanvasConst::PloMsgFilterBlur; }

void TBlurFilter::Apply(TBitmap& bitmap, const TRect& r) {
  // The weights sum to 8 + Amount. Amount 1 takes the all-ones integer path, Amount 0 averages
  // just the eight neighbours, and Amount 8 gives the centre half the weight.
  Weights = {1, 1, 1, 1, float(FAmount), 1, 1, 1, 1};
  // A 32-bit bitmap is blurred in 32 bits, without a conversion.
  Use32Bit = bitmap.PixelFormat() == pf32bit || bitmap.PixelFormat() == pfDevice;
  if (!BuildLines(bitmap)) return;
  const bool reuse = ReuseLines, keep = KeepBuffer;
  // Lines are built once above and the scratch buffer kept, so the passes below neither rebuild
  // nor reallocate. Both flags are restored afterwards.
  ReuseLines = true;
  KeepBuffer = true;
  // Each pass writes back into Lines, so the next reads the previous result. Steps below 1 still
  // run once.
  for (int i = 0; i < std::max(1, FSteps); ++i) TConvolveFilter::Apply(bitmap, r);
  ReuseLines = reuse;
  KeepBuffer = keep;
}

PLO_PUBLISH(TBlurFilter, TConvolveFilter, table) {
  table.Integer("Amount", &TBlurFilter::Amount, &TBlurFilter::SetAmount, 1);
  table.Integer("Steps", &TBlurFilter::Steps, &TBlurFilter::SetSteps, 1);
}

// Registers the class only; it does not enter the FilterClasses list.
void RegisterBaseFilters() { RegisterClasses({&TBlurFilter::StaticClass()}); }

namespace {
std::vector<const TClassInfo*>& FilterClassList() {
  // A function-local static is built on first call, so RegisterFilters works even from other
  // static initialisers.
  static std::vector<const TClassInfo*> list;
  return list;
}
}  // namespace

const std::vector<const TClassInfo*>& FilterClasses() { return FilterClassList(); }

void RegisterFilters(std::initializer_list<const TClassInfo*> classes) {
  std::vector<const TClassInfo*>& list = FilterClassList();
  for (const TClassInfo* c : classes) {
    // A class already listed is skipped, so the list keeps first-registration order without
    // duplicates.
    if (std::find(list.begin(), list.end(), c) != list.end()) continue;
    RegisterClass(*c);
    list.push_back(c);
  }
}

}  // namespace plo
