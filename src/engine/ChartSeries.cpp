/*
 * Holds the data side of a chart series: chart elements whose brush and pen repaint their chart,
 * and series that keep parallel value lists with optional per-point colours, labels and detail
 * series. Adding, deleting, swapping and sorting change every list, colour, label, mark and detail
 * entry together under a THoldReports scope, then report once through ValueChanged. ValueChanged
 * passes each change to the series that feed on this one. Plain series copy, delete or reload
 * points as their RecalcOptions allow. Function series are marked stale and rebuilt once, and a
 * shared tick counter tells whether a refresh still needs the rebuild. Visible ranges, legend
 * text, streaming, copying, sample data and a component that acts as a series' data source
 * complete the file.
 */
#include "engine/ChartSeries.h"

#include "engine/ChartAxis.h"
#include "engine/ChartFunction.h"
#include "engine/SeriesDetail.h"
#include "engine/SeriesHover.h"
#include "panel/ColorPalettes.h"
#include "panel/PloConst.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace plo {

// The text LegendString puts between the columns of a legend item (value, percent, X, label).
QChar ColumnSeparator = QChar(6);
QChar LabelLineBreak = QChar(13);
// Colour source PaletteColor uses for a series outside any chart. It is empty until
// RegisterSeriesDataClasses sets it, and then PaletteColor falls back to the series colour.
std::function<TColor(int index)> DefaultPaletteColor;

// Any non-negative index below the point count passes, even one at or above MaxPaddedPoints. An
// index at or past the count passes only while it stays below MaxPaddedPoints, because callers pad
// up to it. Example with 5 points and a limit of 1000: 3 and 900 pass, 1000 throws, -1 throws.
void CheckPaddedIndex(int index, int count) {
  if (index < 0) throw ChartException(Format(PloConst::PloMsgPointIndexNegative, index));
  if (index >= count && index >= MaxPaddedPoints)
    throw ChartException(Format(PloConst::PloMsgPointIndexTooBig, index, MaxPaddedPoints - 1));
}

// ---- TCustomChartElement --------------------------------------------------------------------

PLO_PUBLISH(TCustomChartElement, TComponent, table) {
  table.Bool("Active", &TCustomChartElement::Active, &TCustomChartElement::SetActive, true);
  // Tag is published again from TComponent's table and marked Copied. Compare ZOrder below, which
  // is NotCopied.
  table.Inherited("Tag").Copied();
}

// The element owns its brush and pen, and any change to either one calls Repaint through the
// callback.
TCustomChartElement::TCustomChartElement(TComponent* owner)
    : TComponent(owner),
      FBrush(std::make_unique<TPloBrush>([this](TPersistent*) { Repaint(); })),
      FPen(std::make_unique<TPloPen>([this](TPersistent*) { Repaint(); })) {}

TCustomChartElement::~TCustomChartElement() = default;

void TCustomChartElement::SetActive(bool value) { SetAndNotify(FActive, value, [this] { Repaint(); }); }

// Only an element in a chart repaints, by invalidating the chart's panel. Outside a chart this
// does nothing.
void TCustomChartElement::Repaint() {
  if (FParent) FParent->ChartPanel().Invalidate();
}

// Brush and pen are assigned into the existing objects, so their repaint callbacks stay bound to
// this element and not to the source.
void TCustomChartElement::Assign(const TPersistent& source) {
  TComponent::Assign(source);
  if (auto* s = dynamic_cast<const TCustomChartElement*>(&source)) {
    FTagObject = s->FTagObject;
    FBrush->Assign(*s->FBrush);
    FPen->Assign(*s->FPen);
  }
}

// Streamed as a child of the chart panel. An element outside any chart has no parent component.
TComponent* TCustomChartElement::GetParentComponent() const { return FParent ? &FParent->ChartPanel() : nullptr; }

// ---- TCustomChartSeries ---------------------------------------------------------------------

PLO_PUBLISH(TCustomChartSeries, TCustomChartElement, table) {
  table.Bool("ShowInLegend", &TCustomChartSeries::ShowInLegend, &TCustomChartSeries::SetShowInLegend, true);
  table.String("Title", &TCustomChartSeries::Title, &TCustomChartSeries::SetTitle);
}

TCustomChartSeries::TCustomChartSeries(TComponent* owner) : TCustomChartElement(owner) {}

// Repaints first, then broadcasts seChangeTitle through the chart. Broadcast does nothing when the
// series has no chart.
void TCustomChartSeries::SetTitle(const QString& value) {
  if (FTitle == value) return;
  FTitle = value;
  Repaint();
  Broadcast(seChangeTitle);
}

void TCustomChartSeries::SetShowInLegend(bool value) { SetAndNotify(FShowInLegend, value, [this] { Repaint(); }); }

void TCustomChartSeries::Broadcast(TChartSeriesEvent event) {
  if (FParent) FParent->BroadcastSeriesEvent(event, *this);
}

// Identifier and style are taken first. The base Assign then copies tag object, brush and pen.
void TCustomChartSeries::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TCustomChartSeries*>(&source)) {
    FIdentifier = s->FIdentifier;
    FStyle = s->FStyle;
  }
  TCustomChartElement::Assign(source);
}

// Both are written only when non-empty. Style travels as the integer of its bit set, and on
// reading it is masked to the low six bits, so any higher bits in a stream are dropped.
void TCustomChartSeries::DefineProperties(TFiler& filer) {
  TCustomChartElement::DefineProperties(filer);
  filer.DefineProperty(
      QStringLiteral("Identifier"), [this](TReader& r) { FIdentifier = r.ReadString(); },
      [this](TWriter& w) { w.WriteString(FIdentifier); }, !FIdentifier.isEmpty());
  // Bits 0..5 are the style members in declaration order.
  filer.DefineProperty(
      QStringLiteral("Style"), [this](TReader& r) { FStyle = TChartSeriesStyle::FromBits(uint64_t(r.ReadInteger()) & 0x3F); },
      [this](TWriter& w) { w.WriteInteger(int(FStyle.Bits())); }, !FStyle.Empty());
}

// ---- TLabelsList ----------------------------------------------------------------------------

void TLabelsList::MakeRoom(int64_t entries, int64_t chars, int index) {
  // The text limit is checked first, and garbage is compacted only when the new characters would
  // not fit otherwise. A throw here therefore leaves entries and text as they were. Allocation
  // failures of either reserve become the library's out-of-memory error, reported for `index`.
  if (int64_t(FText.size()) + chars > FMaxTextChars && FGarbage > 0) Compact();
  if (int64_t(FText.size()) + chars > FMaxTextChars)
    throw ChartException(Format(PloConst::PloMsgLabelsTextFull, {index, FMaxTextChars}));
  try {
    // Growth is at least half again the capacity, which keeps repeated single inserts amortised.
    // Example: capacity 100 with 101 needed reserves 150; with 400 needed it reserves 400.
    if (entries > int64_t(FEntries.capacity())) FEntries.reserve(std::max(size_t(entries), FEntries.capacity() * 3 / 2));
    const int64_t size = int64_t(FText.size()) + chars;
    if (size > int64_t(FText.capacity())) FText.reserve(std::max(size_t(size), FText.capacity() * 3 / 2));
  } catch (const std::bad_alloc&) {
    throw ChartException(Format(PloConst::PloMsgPointsOutOfMemory, index));
  } catch (const std::length_error&) {
    throw ChartException(Format(PloConst::PloMsgPointsOutOfMemory, index));
  }
}

// Appends empty entries (offset 0, length 0) up to `count`. It never shrinks the list, and room is
// made before resizing.
void TLabelsList::PadTo(int count, int index) {
  if (count <= Count()) return;
  MakeRoom(count, 0, index);
  FEntries.resize(size_t(count), TEntry{});
}

// A longer text is appended at the end of the buffer, and the old span becomes garbage. A text
// that fits overwrites in place, and only its unused tail becomes garbage. Example: an entry of
// length 5 set to two characters adds 3 to garbage and keeps its offset; set to 8 characters, it
// adds 5 and moves to the buffer's end. Callers reserve first through MakeRoom.
void TLabelsList::Store(TEntry& entry, QStringView text) {
  const int64_t length = text.size();
  if (length > entry.Length) {
    FGarbage += entry.Length;
    entry.Offset = uint32_t(FText.size());
    FText.insert(FText.end(), text.utf16(), text.utf16() + length);
  } else {
    FGarbage += entry.Length - length;
    std::copy(text.utf16(), text.utf16() + length, FText.begin() + entry.Offset);
  }
  entry.Length = uint32_t(length);
}

// Compacts once the garbage exceeds the live characters, so the buffer stays below about twice its
// live size. Example: 100 characters with 51 garbage compact; with 50 they do not. Drop(0) only
// applies this check.
void TLabelsList::Drop(int64_t chars) {
  FGarbage += chars;
  if (FGarbage > int64_t(FText.size()) - FGarbage) Compact();
}

// Copies each entry's live span into a fresh buffer in entry order and rewrites its offset. If
// even the exact-size reservation fails, it returns with the list still valid, only uncompacted.
void TLabelsList::Compact() {
  TText text;
  try {
    text.reserve(FText.size() - size_t(FGarbage));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (TEntry& e : FEntries) {
    const uint32_t offset = uint32_t(text.size());
    text.insert(text.end(), FText.begin() + e.Offset, FText.begin() + e.Offset + e.Length);
    e.Offset = offset;
  }
  FText.swap(text);
  FGarbage = 0;
}

// An empty label for an index past the stored entries stores nothing, so a series without labels
// keeps no entries. Room is made before padding and storing, so a limit or allocation failure
// throws before anything changes.
void TLabelsList::SetLabels(int index, const QString& text) {
  CheckPaddedIndex(index, FSeries ? FSeries->Count() : 0);
  if (!text.isEmpty() || index < Count()) {
    const int64_t old = index < Count() ? FEntries[size_t(index)].Length : 0;
    // Only growth counts against the text limit, because a text no longer than the old one is
    // written in place.
    MakeRoom(std::max(index + 1, Count()), text.size() > old ? text.size() : 0, index);
    PadTo(index + 1, index);
    Store(FEntries[size_t(index)], text);
    // Drop(0) adds no garbage of its own, but lets the garbage Store left behind trigger a
    // compaction.
    Drop(0);
  }
  // Repaints even when nothing was stored.
  if (FSeries) FSeries->Repaint();
}

// An empty label inserted into a list with no entries does nothing, so absent labels stay absent.
// Otherwise the list is padded up to `index` first, so an index past the entries puts the label
// exactly at that index.
void TLabelsList::Insert(int index, const QString& text) {
  CheckPaddedIndex(index, FSeries ? FSeries->Count() : 0);
  if (text.isEmpty() && FEntries.empty()) return;
  // Room for max(index, Count) + 1 entries: the padding plus the inserted one.
  MakeRoom(int64_t(std::max(index, Count())) + 1, text.size(), index);
  PadTo(index, index);
  TEntry entry{};
  Store(entry, text);
  FEntries.insert(FEntries.begin() + index, entry);
}

// Indices outside the stored entries are ignored, because labels may end before the points do.
void TLabelsList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  const int64_t chars = FEntries[size_t(index)].Length;
  FEntries.erase(FEntries.begin() + index);
  Drop(chars);
}

void TLabelsList::DeleteRange(int start, int quantity) {
  if (start < 0) throw ChartException(Format(PloConst::PloMsgPointIndexNegative, start));
  PloAssert(quantity >= 0, PloConst::PloMsgDeleteQuantityPositive);
  // A start past the stored entries deletes nothing, for the same reason.
  if (start >= Count()) return;
  // Compared as a remainder, so that start + quantity cannot overflow.
  const int end = quantity >= Count() - start ? Count() : start + quantity;
  int64_t chars = 0;
  // The removed characters become garbage in a single Drop, so at most one compaction follows the
  // whole range.
  for (int i = start; i < end; ++i) chars += FEntries[size_t(i)].Length;
  FEntries.erase(FEntries.begin() + start, FEntries.begin() + end);
  Drop(chars);
}

// Both indices are checked against the series' point count, not against the label count. With no
// entries there is nothing to swap. Otherwise the list is padded so both indices exist. Example: 3
// entries, swap 1 and 6: padded to 7, and entry 1's label moves to 6.
void TLabelsList::Exchange(int a, int b) {
  const int count = FSeries ? FSeries->Count() : 0;
  CheckPaddedIndex(a, count);
  CheckPaddedIndex(b, count);
  if (FEntries.empty()) return;
  const int high = std::max(a, b);
  PadTo(high + 1, high);
  std::swap(FEntries[size_t(a)], FEntries[size_t(b)]);
}

void TLabelsList::Clear() {
  // The memory goes too: a cleared series may stay empty for long.
  FEntries = {};
  FText = {};
  FGarbage = 0;
}

// Copies into locals first, so a failed allocation throws with this list unchanged. The swaps that
// follow cannot fail. Garbage is copied as a count because the source's buffer comes with its
// holes.
void TLabelsList::Assign(const TLabelsList& source) {
  if (&source == this) return;
  TEntries entries;
  TText text;
  try {
    entries = source.FEntries;
    text = source.FText;
  } catch (const std::bad_alloc&) {
    throw ChartException(Format(PloConst::PloMsgPointsOutOfMemory, source.Count() - 1));
  }
  FEntries.swap(entries);
  FText.swap(text);
  FGarbage = source.FGarbage;
  FCaseSensitive = source.FCaseSensitive;
}

// Returns the first matching index, or -1. The case-insensitive path checks lengths first, then
// folds only a to z. Example: 'abc' matches 'ABC', but 'é' does not match 'É'.
int TLabelsList::IndexOfLabel(const QString& label, bool caseSensitive) const {
  if (caseSensitive) {
    for (int i = 0; i < Count(); ++i)
      if (View(i) == label) return i;
    return -1;
  }
  // ASCII letters only, as AsciiUpperCase folds them.
  auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
  const QStringView wanted(label);
  for (int i = 0; i < Count(); ++i) {
    const QStringView text = View(i);
    if (text.size() == wanted.size() &&
        std::equal(text.utf16(), text.utf16() + text.size(), wanted.utf16(),
                   [&upper](char16_t a, char16_t b) { return upper(a) == upper(b); }))
      return i;
  }
  return -1;
}

void TLabelsList::SetCaseSensitive(bool value) {
  SetAndNotify(FCaseSensitive, value, [this] { if (FSeries) FSeries->Repaint(); });
}

// ---- TDataSourcesList -----------------------------------------------------------------------

int TDataSourcesList::IndexOf(const TComponent* c) const {
  auto it = std::find(FItems.begin(), FItems.end(), c);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

// Checks run in order: first the cycle test; then, in a chart, the chart's verdict alone. Without
// a chart, a series source must pass both IsValidSourceOf and IsValidSeriesSource, while any other
// component must pass IsValidSeriesSource(nullptr).
void TDataSourcesList::Validate(TComponent* value) const {
  auto* source = dynamic_cast<TChartSeries*>(value);
  // A cycle would make every refresh recurse forever: refuse the series itself and any
  // series that already takes data from this one, directly or through others.
  if (source && (source == Series || source->TakesDataFrom(Series)))
    throw ChartException(PloConst::PloMsgCircularSeries);
  if (ISeriesChart* chart = Series->ParentChart()) {
    if (!chart->IsValidDataSource(*Series, value)) {
      // A source without a name is reported by its class name.
      const QString name = value->Name().isEmpty() ? value->ClassName() : value->Name();
      throw ChartException(Format(PloConst::PloMsgInvalidDataSource, name));
    }
    return;
  }
  const bool valid = source ? Series->IsValidSourceOf(source) && Series->IsValidSeriesSource(source)
                            : Series->IsValidSeriesSource(nullptr);
  if (!valid) throw ChartException(PloConst::PloMsgNoParentChartDataSource);
}

// Null gives -1, and a source already present gives its existing index without validating again. A
// refused source throws before anything is linked.
int TDataSourcesList::Add(TComponent* value) {
  if (!value) return -1;
  const int i = IndexOf(value);
  if (i >= 0) return i;
  Validate(value);
  Append(value);
  return Count() - 1;
}

// Does no validation of its own; Add and SetDataSource validate first. Linking turns ManualData
// off and registers this series with the source. A function series then becomes stale so that its
// next rebuild includes the new source.
void TDataSourcesList::Append(TComponent* value) {
  FItems.push_back(value);
  Series->LinkTo(value);
  if (Series->FPloFunction) Series->MarkFunctionStale();
}

// The items are moved out before the first unlink, so the list is already empty while sources are
// unlinked. A series marked ManualData keeps its points.
void TDataSourcesList::Clear() {
  std::vector<TComponent*> items;
  items.swap(FItems);
  for (TComponent* c : items) Series->UnlinkFrom(c);
  if (!Series->ManualData) Series->Clear();
}

void TDataSourcesList::Remove(TComponent* value) {
  const int i = IndexOf(value);
  if (i >= 0) Delete(i);
}

// The index must be valid; Remove finds it first. The function series is marked stale so that the
// next rebuild leaves this source out.
void TDataSourcesList::Delete(int index) {
  TComponent* c = FItems[size_t(index)];
  FItems.erase(FItems.begin() + index);
  Series->UnlinkFrom(c);
  if (Series->FPloFunction) Series->MarkFunctionStale();
}

// ---- TChartSeries ---------------------------------------------------------------------------

PLO_PUBLISH(TChartSeries, TCustomChartSeries, table) {
  // The colour is stored only when one was set explicitly, not the one a chart assigned.
  table.Color("Color", &TChartSeries::SeriesColor, &TChartSeries::SetSeriesColor, clDefault)
      .Stored([](const TChartSeries& s) { return s.StoredColor() != clDefault; });
  table.Bool("ColorEachPoint", &TChartSeries::ColorEachPoint, &TChartSeries::SetColorEachPoint, false);
  table.String("ColorSource", &TChartSeries::ColorSource, &TChartSeries::SetColorSource);
  table.Integer("Cursor", &TChartSeries::Cursor, &TChartSeries::SetCursor, 0).AnyInteger();
  table.Component("DataSource", &TChartSeries::DataSource, &TChartSeries::SetDataSource);
  // -1 means the full depth slot (see CalcDepthPositions). Other values are clamped by SetDepth.
  table.Integer("Depth", &TChartSeries::Depth, &TChartSeries::SetDepth, -1).AnyInteger();  // clamped
  table.Enum("HorizAxis", &TChartSeries::HorizAxis, &TChartSeries::SetHorizAxis, aBottomAxis);
  // Created on first use: a series whose marks were never touched stores none.
  table.Object("Marks", [](TChartSeries& s) -> TPersistent* { return s.Marks(); }, &TChartSeries::HasMarks);
  table.String("PercentFormat", &TChartSeries::PercentFormat, &TChartSeries::SetPercentFormat)
      .InstanceDefault([](const TChartSeries&) { return PloConst::PloMsgDefaultPercentFormat; });
  // By default, every kind of change in a source reaches this series.
  table.Set("RecalcOptions", &TChartSeries::RecalcOptions, &TChartSeries::SetRecalcOptions,
            TSeriesRecalcOptions{rOnDelete, rOnModify, rOnInsert, rOnClear});
  table.Integer("Transparency", &TChartSeries::Transparency, &TChartSeries::SetTransparency, 0);
  table.Enum("TreatNulls", &TChartSeries::TreatNulls, &TChartSeries::SetTreatNulls, tnDontPaint);
  table.String("ValueFormat", &TChartSeries::ValueFormat, &TChartSeries::SetValueFormat)
      .InstanceDefault([](const TChartSeries&) { return PloConst::PloMsgDefaultValueFormat; });
  table.Enum("VertAxis", &TChartSeries::VertAxis, &TChartSeries::SetVertAxis, aLeftAxis);
  table.String("XLabelsSource", &TChartSeries::XLabelsSource, &TChartSeries::SetXLabelsSource);
  table.Object("XValues", [](TChartSeries& s) { return s.XValues(); });
  table.Object("YValues", [](TChartSeries& s) { return s.YValues(); });
  // The place among the chart's series belongs to this series, not to its settings.
  table.Integer("ZOrder", &TChartSeries::StoredZOrder, &TChartSeries::SetZOrder, -1)
      .AnyInteger()  // clamped
      .NotCopied();
  table.Event("OnAfterAdd", &TChartSeries::OnAfterAdd);
  table.Event("OnBeforeAdd", &TChartSeries::OnBeforeAdd);
  table.Event("OnClearValues", &TChartSeries::OnClearValues);
  table.Event("OnClick", &TChartSeries::OnClick);
  table.Event("OnDblClick", &TChartSeries::OnDblClick);
}

// X is the not-mandatory list and starts ascending, so the index AddXY gives a new point follows X
// order. Y is the mandatory list: the values that totals, percentages and details read.
TChartSeries::TChartSeries(TComponent* owner)
    : TCustomChartSeries(owner),
      FLabels(this),
      FPercentFormat(PloConst::PloMsgDefaultPercentFormat),
      FValueFormat(PloConst::PloMsgDefaultValueFormat) {
  FX = new TChartValueList(this, PloConst::PloMsgValuesX);
  FX->SetOrder(loAscending);
  FY = new TChartValueList(this, PloConst::PloMsgValuesY);
  NotMandatoryValueList = FX;
  MandatoryValueList = FY;
}

// Watches are emptied first, so a handler still running reports the freed series when it returns.
// The function is freed next, with its stale mark already cleared. Links in both directions are
// cut by editing the lists directly, not through Delete, so no series is marked stale or reloaded.
// Destroying() comes before Clear, which runs no handler on a series being freed.
TChartSeries::~TChartSeries() {
  for (TSeriesWatch* watch : FWatches) watch->FSeries = nullptr;
  FWatches.clear();
  Destroying();
  FFunctionStale = false;
  delete FPloFunction;  // forgets itself (FPloFunction becomes null)
  FMarks.reset();
  if (FParent) FParent->RemoveSeries(*this);
  // Out of the master's detail list (a master that is clearing has detached its list).
  if (ParentSeries && ParentSeries->FDetail) ParentSeries->FDetail->Remove(this);
  ParentSeries = nullptr;
  // Out of the series this one takes data from.
  if (FDataSources) {
    std::vector<TComponent*> sources;
    sources.swap(FDataSources->FItems);
    for (TComponent* c : sources) UnlinkFrom(c);
  }
  // Out of the series that take data from this one.
  if (FLinkedSeries) {
    // Each series fed by this one drops every occurrence of it from its sources.
    for (TChartSeries* l : FLinkedSeries->Items())
      if (l->FDataSources) {
        auto& items = l->FDataSources->FItems;
        items.erase(std::remove(items.begin(), items.end(), static_cast<TComponent*>(this)), items.end());
      }
    FLinkedSeries->Clear();
  }
  Clear();
  // Detail series that are owned by this master but no longer in its list must not reach
  // back into it once it is gone.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* s = dynamic_cast<TChartSeries*>(Components(i)); s && s->ParentSeries == this) s->ParentSeries = nullptr;
  FValuesList.Clear();
  FX = FY = MandatoryValueList = NotMandatoryValueList = nullptr;
}

void TChartSeries::Release() { ReleaseComponent(this); }

// ---- the watch over user code ----

TSeriesWatch::TSeriesWatch(TChartSeries& series) : FSeries(&series) { series.FWatches.push_back(this); }

// Unregisters only when the series still exists. A destroyed series has already set FSeries to
// null.
TSeriesWatch::~TSeriesWatch() {
  if (FSeries) std::erase(FSeries->FWatches, this);
}

// Throws, naming the handler, when the series was freed while that handler ran.
void TSeriesWatch::CheckAlive(const char* handler) const {
  if (!FSeries) throw ChartException(Format(PloConst::PloMsgSeriesFreedByHandler, {QString::fromLatin1(handler)}));
}

// ---- adding ----

int TChartSeries::AddXY(double x, double y, const QString& label, TColor color) {
  // Values are staged in each list's TempValue, so OnBeforeAdd sees them. Lists other than X and Y
  // contribute whatever their TempValue holds at this point.
  FX->TempValue = x;
  FY->TempValue = y;
  if (OnBeforeAdd) {
    bool accept = true;
    const TSeriesWatch watch(*this);
    OnBeforeAdd(this, accept);
    watch.CheckAlive("OnBeforeAdd");
    if (!accept) return -1;
  }
  // A point with a null value is kept, as a null point.
  auto stagesNull = [](const TChartValueList* l) { return IsNullValue(l->TempValue); };
  // A null value in any staged list makes the whole point null (clNone), whatever colour was
  // passed.
  if (std::any_of(FValuesList.begin(), FValuesList.end(), stagesNull)) color = clNone;
  int index;
  {
    THoldReports hold(*this);
    // All or nothing: each step below changes nothing when it fails (an allocation, the
    // labels' limit), and a failure takes the point out of what the steps before it
    // changed, which allocates nothing.
    const int count = Count();
    const bool hadColors = FColors != nullptr;
    const size_t colorsBefore = hadColors ? FColors->size() : 0;
    const int labelsBefore = FLabels.Count();
    // The not-mandatory list decides the index from its order. Example: ascending X values 1, 3, 5
    // and a new x of 4 give index 2. Every other list inserts at that index.
    TChartValueList* decider = NotMandatoryValueList;
    index = decider->InsertChartValue();
    try {
      for (TChartValueList* l : FValuesList)
        if (l != decider) l->InsertValueAt(index, l->TempValue);
      InsertColorAndLabel(index, color, label);
      InsertPointDetail(index, nullptr);
    } catch (...) {
      // Each list that grew gets the point removed again. Colours created by this add are dropped;
      // a grown vector loses the entry at `index`, or its last entry when index was past its old
      // end. An inserted label is deleted, and labels padded beyond the old end are cut back.
      for (TChartValueList* l : FValuesList)
        if (l->Count() > count) l->Delete(index);
      if (!hadColors)
        FColors.reset();
      else if (FColors->size() > colorsBefore)
        FColors->erase(FColors->begin() + std::min<ptrdiff_t>(index, ptrdiff_t(colorsBefore)));
      if (FLabels.Count() > labelsBefore) {
        if (index < labelsBefore)
          FLabels.Delete(index);
        else
          FLabels.DeleteRange(labelsBefore, FLabels.Count() - labelsBefore);
      }
      throw;
    }
  }
  // Inside an update bracket no per-point report goes out; EndUpdate refreshes once instead.
  if (IUpdating == 0) PointAdded(this, index);
  return index;
}

// Runs after the value lists have taken the point, so Count() already includes it. Example: 3
// points and no colours, a red fourth point at index 1: a vector of 4 defaults is created, and
// entry 1 becomes red. A vector shorter than index gets the colour appended.
void TChartSeries::InsertColorAndLabel(int index, TColor color, const QString& label) {
  // The colours and labels stay absent until a point has one of its own.
  if (FColors) {
    FColors->insert(FColors->begin() + std::min<ptrdiff_t>(index, ptrdiff_t(FColors->size())), color);
  } else if (color != clDefault) {
    FColors = std::make_unique<std::vector<TColor>>(size_t(Count()), clDefault);
    (*FColors)[size_t(index)] = color;
  }
  // Labels likewise start only with a non-empty one, then follow every point.
  if (!label.isEmpty() || FLabels.Count() > 0) FLabels.Insert(index, label);
}

// The value goes to the mandatory list, and the other coordinate is the current count. Example: 3
// points, Add(7) on a Y-mandatory series calls AddXY(3, 7).
int TChartSeries::Add(double value, const QString& label, TColor color) {
  if (YMandatory) return AddXY(Count(), value, label, color);
  return AddXY(value, FY->Count(), label, color);
}

int TChartSeries::AddX(double x, const QString& label, TColor color) { return AddXY(x, Count(), label, color); }
int TChartSeries::AddY(double y, const QString& label, TColor color) { return AddXY(Count(), y, label, color); }
// Null adds carry clNone, which AddXY keeps as the point's colour.
int TChartSeries::AddNull(double value) { return Add(value, QString(), clNone); }
int TChartSeries::AddNull(const QString& label) { return Add(FDefaultNull, label, clNone); }
int TChartSeries::AddNullXY(double x, double y, const QString& label) { return AddXY(x, y, label, clNone); }

// Bracketed so linked series and the repaint see one refresh at EndUpdate, also when an add
// throws. Returns the number of values given, even if OnBeforeAdd refused some.
int TChartSeries::AddArray(const std::vector<double>& values) {
  BeginUpdate();
  try {
    for (double v : values) Add(v);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return int(values.size());
}

int TChartSeries::AddArray(const std::vector<double>& xValues, const std::vector<double>& yValues) {
  // Unpaired values would be dropped: refuse them before adding anything.
  if (xValues.size() != yValues.size())
    throw ChartException(Format(PloConst::PloMsgAddArrayLengths, int(xValues.size()), int(yValues.size())));
  BeginUpdate();
  try {
    for (size_t i = 0; i < xValues.size(); ++i) AddXY(xValues[i], yValues[i]);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return int(xValues.size());
}

// Adds a master point whose value is an aggregate of a new detail series holding `values`. The
// detail list is first filled with empty details up to the point count, so the new detail sits at
// index Count, where AddXY expects the entry of the next point.
int TChartSeries::Add(const std::vector<double>& values, const QString& label, TColor color) {
  TSeriesDetail* detail = Detail();
  while (detail->Count() < Count()) detail->CreateNew(this);
  TChartSeries* d = detail->CreateNew(this);
  // The entry at the point count is the one the next point takes (AddXY moves it to the
  // point's index); entries beyond it belong to no point yet.
  if (detail->Count() - 1 != Count()) detail->Move(detail->Count() - 1, Count());
  d->SetTitle(label);
  // Recalc options are off while the detail is filled, so its UpdateMaster does nothing before its
  // master point exists. They are restored on both paths.
  const TSeriesRecalcOptions saved = d->RecalcOptions();
  d->SetRecalcOptions({});
  int index = -1;
  try {
    d->AddArray(values);
    const double v = detail->CalcAggregate(*d->MandatoryValueList);
    index = Add(v, label, color);
    // The detail takes the colour its master point shows.
    if (index != -1) d->SetSeriesColor(PointColor(index));
    // Reports the master once more, now with its detail complete. When OnBeforeAdd refused the
    // point, -1 is returned and the detail entry waits at index Count.
    RefreshSeries();
  } catch (...) {
    d->SetRecalcOptions(saved);
    throw;
  }
  d->SetRecalcOptions(saved);
  return index;
}

// ---- removing ----

void TChartSeries::DeleteDetails(int start, int quantity) {
  // Back to front, so lower indices stay valid while entries go. Example: 5 details, start 3,
  // quantity 10: indices 4 and then 3. Each entry leaves the list before its series is freed.
  if (!FDetail) return;
  for (int i = std::min(start + quantity, FDetail->Count()) - 1; i >= start; --i) {
    TChartSeries* d = FDetail->Items(i);
    FDetail->Delete(i);  // exactly this entry; the series' own unlinking then finds nothing
    delete d;
  }
}

// Every store keyed by point index loses that entry under held reports. Then one vcDelete with the
// index goes out, which lets linked plain series delete the same point.
void TChartSeries::Delete(int valueIndex) {
  if (valueIndex < 0 || valueIndex >= Count())
    throw ChartException(Format(PloConst::PloMsgSeriesDeleteBounds, valueIndex, Count() - 1));
  {
    THoldReports hold(*this);
    for (TChartValueList* l : FValuesList) l->Delete(valueIndex);
    if (FColors && valueIndex < int(FColors->size())) FColors->erase(FColors->begin() + valueIndex);
    FLabels.Delete(valueIndex);
    DeleteDetails(valueIndex, 1);
    if (FMarks) FMarks->PointsDeleted(valueIndex, 1);
  }
  ValueChanged(vcDelete, valueIndex);
  if (FActive) Repaint();
}

// The quantity must be positive, and the range must lie inside the points. Example: 10 points,
// start 2, quantity 3 removes points 2 to 4. Colours are cut to what exists and dropped when none
// remain. removeGap refills the not-mandatory list as a sequence.
void TChartSeries::Delete(int start, int quantity, bool removeGap) {
  PloAssert(quantity > 0, PloConst::PloMsgDeleteQuantityPositive);
  if (start < 0) throw ChartException(Format(PloConst::PloMsgSeriesDeleteBounds, start, Count() - 1));
  PloAssert(int64_t(start) + quantity - 1 < Count(), PloConst::PloMsgDeleteQuantityTooBig);
  {
    THoldReports hold(*this);
    for (TChartValueList* l : FValuesList) l->Delete(start, quantity);
    if (FColors) {
      const int n = int(FColors->size());
      if (start < n) FColors->erase(FColors->begin() + start, FColors->begin() + std::min(n, start + quantity));
      if (FColors->empty()) FColors.reset();
    }
    FLabels.DeleteRange(start, quantity);
    DeleteDetails(start, quantity);
    if (FMarks) FMarks->PointsDeleted(start, quantity);
    if (removeGap) NotMandatoryValueList->FillSequence();
  }
  // Linked series cannot delete "point -1": they reload (see ValueChanged).
  ValueChanged(vcDelete, -1);
  if (FActive) Repaint();
}

// Clears every store keyed by point index.
void TChartSeries::ClearPointData() {
  for (TChartValueList* l : FValuesList) l->Clear();
  FColors.reset();
  FLabels.Clear();
  // Detach first, so that the freed detail series find no list to take themselves out of.
  std::unique_ptr<TSeriesDetail> detail = std::move(FDetail);
  detail.reset();
  if (FMarks) FMarks->Clear();
}

void TChartSeries::Clear() {
  // -1 means nothing is visible, so DrawAllValues draws nothing until CalcFirstLastVisibleIndex
  // runs again.
  FFirstVisibleIndex = FLastVisibleIndex = -1;
  ClearPointData();
  if (!ComponentState().Contains(csDestroying)) {  // a series being freed runs no handler
    const TSeriesWatch watch(*this);
    OnClearValues(this);
    watch.CheckAlive("OnClearValues");
  }
  // Clear reaches linked series through vcClear; the function, if any, is told separately.
  ValueChanged(vcClear, 0);
  if (FPloFunction) FPloFunction->SeriesCleared();
  if (FActive) Repaint();
}

// Null is held as a colour. Clearing it sets clDefault, which also drops any other colour the
// point had. Indices past the count pad through SetPointColor.
void TChartSeries::SetNull(int valueIndex, bool isNull) { SetPointColor(valueIndex, isNull ? clNone : clDefault); }

// Null by colour or by a null value in any list. PointColor copes with any index; beyond that, an
// out-of-range index is not null.
bool TChartSeries::IsNull(int valueIndex) const {
  if (PointColor(valueIndex) == clNone) return true;
  if (valueIndex < 0 || valueIndex >= Count()) return false;
  return std::any_of(FValuesList.begin(), FValuesList.end(),
                     [valueIndex](const TChartValueList* l) { return IsNullValue((*l)[valueIndex]); });
}

std::vector<uint8_t> TChartSeries::NullPoints() const {
  // One byte per point, 1 wherever IsNull would answer true.
  const int count = Count();
  std::vector<uint8_t> nulls(size_t(count), 0);
  // List by list over contiguous values, then the colours of the points left.
  for (const TChartValueList* l : FValuesList) {
    const double* v = l->Value.data();
    for (int i = 0; i < count; ++i) nulls[size_t(i)] |= uint8_t(IsNullValue(v[i]));
  }
  for (int i = 0; i < count; ++i)
    if (!nulls[size_t(i)] && PointColor(i) == clNone) nulls[size_t(i)] = 1;
  return nulls;
}

// Both indices are checked before the swap, which is reported as vcModify unless reports are held.
void TChartSeries::SwapValueIndex(int a, int b) {
  FX->CheckIndex(a);
  FX->CheckIndex(b);
  SwapPoints(a, b);
  ValueListChanged(a);
}

// Colours swap only when both indices have entries. Labels pad as needed through Exchange.
void TChartSeries::SwapPoints(int a, int b) {
  THoldReports hold(*this);
  for (TChartValueList* l : FValuesList) l->SwapEntries(a, b);
  if (FColors && a < int(FColors->size()) && b < int(FColors->size()))
    std::swap((*FColors)[size_t(a)], (*FColors)[size_t(b)]);
  FLabels.Exchange(a, b);
  // A mark's hand-placed position and its item follow the point.
  if (FMarks) FMarks->PointsSwapped(a, b);
  // A detail series belongs to its point: when either point has an entry, the list is
  // padded with "no detail" entries for the points beyond it so that both can trade places.
  if (FDetail && std::min(a, b) < FDetail->Count()) {
    while (FDetail->Count() <= std::max(a, b)) FDetail->Add(nullptr);
    FDetail->Exchange(a, b);
  }
}

// Called after the point is in the lists, so previousCount is the count before it. A plain point
// changes nothing when there is no detail list, the list ends before it, or it was appended.
// Otherwise an entry waiting at previousCount moves to index, or a null entry is inserted.
// Example: details A, B, C and a plain point at 1 give A, null, B, C.
void TChartSeries::InsertPointDetail(int index, TChartSeries* detail) {
  const int previousCount = Count() - 1;
  if (!detail) {
    if (!FDetail || index >= FDetail->Count() || index == previousCount) return;  // nothing shifts
    if (FDetail->Count() > previousCount)
      FDetail->Move(previousCount, index);  // the entry waiting for the next point (the master form of Add)
    else
      FDetail->Insert(index, nullptr);  // a plain point among points with details has none
    return;
  }
  TSeriesDetail* list = Detail();
  while (list->Count() < index) list->CreateNew(this);
  list->Insert(index, detail);
}

// The mandatory list is sorted first; when X has no ValueSource, X is then refilled as a sequence.
// The not-mandatory list sorts after that. Any sort is reported once, after the held scope.
void TChartSeries::CheckOrder() {
  bool sorted = false;
  {
    THoldReports hold(*this);
    if (MandatoryValueList->Order() != loNone) {
      MandatoryValueList->Sort();
      if (NotMandatoryValueList->ValueSource().isEmpty()) NotMandatoryValueList->FillSequence();
      sorted = true;
    }
    if (NotMandatoryValueList->Order() != loNone) {
      NotMandatoryValueList->Sort();
      sorted = true;
    }
  }
  if (sorted) {
    ValueListChanged(-1);
    Repaint();
  }
}

// Quicksorts by label, swapping whole points, then refills the not-mandatory list as a sequence so
// positions follow the new order. A descending order flips the comparison's sign. Fewer than two
// points, or loNone, do nothing.
void TChartSeries::SortByLabels(TChartListOrder order) {
  if (order == loNone || Count() < 2) return;
  const bool caseSensitive = FLabels.CaseSensitive();
  const int sign = order == loDescending ? -1 : 1;
  auto compare = [this, caseSensitive, sign](int a, int b) {
    const QString la = FLabels.Labels(a), lb = FLabels.Labels(b);
    int r;
    // Lower case decides first and exact text breaks ties, so labels differing only in case sit
    // next to each other.
    if (caseSensitive) {
      r = QString::compare(la.toLower(), lb.toLower(), Qt::CaseSensitive);
      if (r == 0) r = QString::compare(la, lb, Qt::CaseSensitive);
    } else {
      r = QString::compare(la, lb, Qt::CaseSensitive);
    }
    return sign * (r < 0 ? -1 : (r > 0 ? 1 : 0));
  };
  {
    THoldReports hold(*this);
    PloQuickSort(0, Count() - 1, compare, [this](int a, int b) { SwapPoints(a, b); });
    NotMandatoryValueList->FillSequence();
  }
  ValueListChanged(-1);
  Repaint();
}

// Colours every non-null point whose value in `list` lies within both ends, inclusive. Setting
// clDefault on a series without colours does nothing.
void TChartSeries::ColorRange(TChartValueList* list, double fromValue, double toValue, TColor color) {
  for (int i = 0; i < list->Count(); ++i) {
    const double v = (*list)[i];
    if (v >= fromValue && v <= toValue && !IsNull(i)) {
      if (!FColors) {
        if (color == clDefault) continue;
        FColors = std::make_unique<std::vector<TColor>>(size_t(Count()), clDefault);
      }
      if (i < int(FColors->size())) (*FColors)[size_t(i)] = color;
    }
  }
  Repaint();
}

// newList takes oldList's slot, name and roles (X, Y, mandatory, not-mandatory). If newList was
// already listed it is removed first, so the slot is looked up again. oldList is freed, and
// nothing happens when oldList is absent or the same list.
void TChartSeries::ReplaceList(TChartValueList* oldList, TChartValueList* newList) {
  const int i = FValuesList.IndexOf(oldList);
  if (i < 0 || oldList == newList) return;
  if (FValuesList.IndexOf(newList) >= 0) FValuesList.Remove(newList);
  const int at = FValuesList.IndexOf(oldList);
  FValuesList.Delete(at);
  FValuesList.Insert(at, newList);
  newList->SetOwner(this);
  newList->SetName(oldList->Name());
  if (FX == oldList) FX = newList;
  if (FY == oldList) FY = newList;
  if (MandatoryValueList == oldList) MandatoryValueList = newList;
  if (NotMandatoryValueList == oldList) NotMandatoryValueList = newList;
  delete oldList;
}

// Searches only the extra lists after the first two, ignoring case. Any other name, including Y's
// own, gives the mandatory list.
TChartValueList* TChartSeries::GetYValueList(const QString& listName) const {
  for (int i = 2; i < FValuesList.Count(); ++i)
    if (FValuesList[i]->Name().compare(listName, Qt::CaseInsensitive) == 0) return FValuesList[i];
  return MandatoryValueList;
}

// ---- colours ----

void TChartSeries::SetSeriesColor(TColor value) {
  // ISeriesColor is the colour in effect, which a chart chooses while FColor is clDefault. Setting
  // that same colour on a default-coloured series does nothing, so the series stays default.
  // Otherwise FColor is stored, repainting only on a change, and seChangeColor always goes out.
  if (FColor == clDefault && value == ISeriesColor) return;
  if (FColor != value) {
    FColor = value;
    Repaint();
  }
  ISeriesColor = value;
  Broadcast(seChangeColor);
}

// Chart palette first, then the library's default palette, then the series colour.
TColor TChartSeries::PaletteColor(int index) const {
  if (FParent) return FParent->GetDefaultColor(index);
  if (DefaultPaletteColor) return DefaultPaletteColor(index);
  return SeriesColor();
}

// The point's own colour, unless it is clDefault. clNone counts as the point's own, so null points
// report it. Then the palette when ColorEachPoint is on; otherwise the series colour.
TColor TChartSeries::PointColor(int index) const {
  if (FColors && index >= 0 && index < int(FColors->size())) {
    const TColor c = (*FColors)[size_t(index)];
    if (c != clDefault) return c;
  }
  if (FColorEachPoint) return PaletteColor(index);
  return SeriesColor();
}

void TChartSeries::ReserveForPoints(int count) {
  for (TChartValueList* l : FValuesList) l->Reserve(count);
  if (FColors) FColors->reserve(size_t(count));
  if (FLabels.Count() > 0) FLabels.Reserve(count);
}

// Indices past the count are padded with null points, then the colour is written. Example: 3
// points, red at 5: points 3, 4 and 5 are added as null, then point 5 turns red. Its stored value
// is 0, so it is no longer null.
void TChartSeries::SetPointColor(int index, TColor color) {
  const int previousCount = Count();
  const bool hadColors = FColors != nullptr;
  CheckPaddedIndex(index, previousCount);
  // An allocation that fails while padding takes the padded points out again: the series
  // is left as it was.
  try {
    if (index >= previousCount) ReserveForPoints(index + 1);
    while (index >= Count())
      if (AddNull(0.0) == -1) return;  // OnBeforeAdd refused the padding: nothing to colour
    if (!FColors) {
      if (color == clDefault) return;
      FColors = std::make_unique<std::vector<TColor>>(size_t(Count()), clDefault);
    }
    // The vector is padded with defaults to cover every point.
    if (int(FColors->size()) < Count()) FColors->resize(size_t(Count()), clDefault);
  } catch (const std::bad_alloc&) {
    if (Count() > previousCount) Delete(previousCount, Count() - previousCount);
    if (!hadColors) FColors.reset();  // the null padding created it
    throw ChartException(Format(PloConst::PloMsgPointsOutOfMemory, index));
  }
  (*FColors)[size_t(index)] = color;
  PointColorChanged(index);
}

void TChartSeries::SetColorEachPoint(bool value) {
  // Every point's colour may change, so -1 is reported.
  SetAndNotify(FColorEachPoint, value, [this] { PointColorChanged(-1); });
}

void TChartSeries::SetColorSource(const QString& value) {
  // A changed source column reloads the points through CheckDataSource.
  SetAndNotify(FColorSource, value, [this] { CheckDataSource(); });
}

void TChartSeries::SetXLabelsSource(const QString& value) {
  SetAndNotify(FLabelsSource, value, [this] { CheckDataSource(); });
}

void TChartSeries::PointColorChanged(int) { Repaint(); }

// ---- reports ----

void TChartSeries::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored. Only the outermost one refreshes.
  if (IUpdating == 0) return;
  if (--IUpdating == 0) RefreshSeries();
}

void TChartSeries::RefreshSeries() {
  // vcRefresh reaches every linked series whatever its RecalcOptions.
  ValueChanged(vcRefresh, 0);
  Broadcast(seDataChanged);
  // The end of an update bracket: its points were added without repaints.
  Repaint();
}

void TChartSeries::ValueListChanged(int index) {
  // While reports are held, the holder reports once afterwards.
  if (IHoldReports == 0) ValueChanged(vcModify, index);
}

// Runs OnAfterAdd under a watch, then reports the add.
void TChartSeries::PointAdded(TChartSeries* sender, int valueIndex) {
  {
    const TSeriesWatch watch(*this);
    OnAfterAdd(sender, valueIndex);
    watch.CheckAlive("OnAfterAdd");
  }
  ValueChanged(vcAdd, valueIndex);
  if (FActive) Repaint();
}

namespace {

// Whether a source's change of this kind reaches a function series with these options; a
// refresh always does.
// The clock of FChangedAt and FComputedAt.
uint64_t ChangeClock = 0;

// Maps a change to the option that admits it. A refresh is always admitted.
bool ReachesFunction(TValueChange change, TSeriesRecalcOptions options) {
  switch (change) {
    case vcClear: return options.Contains(rOnClear);
    case vcAdd: return options.Contains(rOnInsert);
    case vcDelete: return options.Contains(rOnDelete);
    case vcModify: return options.Contains(rOnModify);
    case vcRefresh: break;
  }
  return true;
}

}  // namespace

// Nothing is reported inside an update bracket. FChangedAt is stamped before the walk, so a
// function series that is not stale and has a later FComputedAt was rebuilt during this same walk,
// and the refresh skips it. A function series is only marked stale unless this is a refresh, which
// rebuilds it at once.
void TChartSeries::ValueChanged(TValueChange change, int valueIndex) {
  if (IUpdating > 0) return;
  FChangedAt = ++ChangeClock;
  if (FLinkedSeries) {
    for (TChartSeries* l : FLinkedSeries->Items()) {
      if (FLinkedSeries->IndexOf(l) < 0) continue;  // unlinked by an earlier reload
      const TSeriesRecalcOptions o = l->RecalcOptions();
      if (l->FPloFunction) {
        // A computed series is rebuilt whole, once: marked stale now, rebuilt at the end of
        // the source's update bracket (vcRefresh) or when it is next read or painted.
        if (!ReachesFunction(change, o)) continue;
        if (change == vcRefresh && !l->FFunctionStale && l->FComputedAt > FChangedAt) continue;
        l->MarkFunctionStale();
        if (change == vcRefresh) l->RecalculateStaleFunction();
        continue;
      }
      switch (change) {
        case vcClear:
          if (o.Contains(rOnClear)) l->Clear();
          break;
        case vcAdd:
          // The one new point is copied.
          if (o.Contains(rOnInsert)) l->AddSourcePoint(this, valueIndex);
          break;
        case vcDelete:
          if (o.Contains(rOnDelete)) {
            // A range delete reports index -1, so the whole series reloads.
            if (valueIndex < 0)
              l->ReloadFromSource(this);
            else
              l->SourcePointDeleted(this, valueIndex);
          }
          break;
        case vcModify:
          if (o.Contains(rOnModify)) l->ReloadFromSource(this);
          break;
        case vcRefresh:
          l->ReloadFromSource(this);
          break;
      }
    }
  }
  // Runs even with no linked series: a detail series pushes its new aggregate to its master.
  UpdateMaster();
}

// Acts only for a detail series that has recalc options and is not being freed, and only while its
// master is outside an update bracket. The bracket keeps the master's SetValue from reporting per
// change. EndUpdate then refreshes the master once. Example: a detail at position 2 of a 5-point
// master sets master point 2 to the detail's aggregate.
void TChartSeries::UpdateMaster() {
  TChartSeries* master = ParentSeries;
  if (FRecalcOptions.Empty() || !master || ComponentState().Contains(csDestroying) || master->IUpdating != 0) return;
  master->BeginUpdate();
  try {
    if (master->FDetail) {
      const int pos = master->FDetail->IndexOf(this);
      // A detail whose master point was refused (OnBeforeAdd) has no value to update.
      if (pos >= 0 && pos < master->Count())
        master->MandatoryValueList->SetValue(pos, master->FDetail->CalcAggregate(*MandatoryValueList));
    }
  } catch (...) {
    master->EndUpdate();
    throw;
  }
  master->EndUpdate();
  master->Repaint();
}

// x and y swap when the two series differ in orientation. Example: a source with x 3 and y 8 and
// the other YMandatory gives x 8, y 3. The index comes from this series' X list. Each extra list
// takes the source's list of the same position, or 0.
int TChartSeries::CopySourcePointValues(TChartSeries* source, int valueIndex) {
  double x = (*source->XValues())[valueIndex];
  double y = (*source->YValues())[valueIndex];
  if (source->YMandatory != YMandatory) std::swap(x, y);
  const int index = FX->AddValue(x);
  FY->InsertValueAt(index, y);
  for (int i = 2; i < FValuesList.Count(); ++i) {
    const double v = i < source->FValuesList.Count() ? (*source->FValuesList[i])[valueIndex] : 0.0;
    FValuesList[i]->InsertValueAt(index, v);
  }
  return index;
}

// Copies the point with its colour, label and detail. The detail copy is a new series of the same
// class, created with this series as owner and assigned from the source's detail.
void TChartSeries::AddSourcePoint(TChartSeries* source, int valueIndex) {
  int index;
  {
    THoldReports hold(*this);
    index = CopySourcePointValues(source, valueIndex);
    InsertColorAndLabel(index, source->FColors ? source->FColors->at(size_t(valueIndex)) : clDefault,
                        source->FLabels.Labels(valueIndex));
    TChartSeries* copy = nullptr;
    if (source->FDetail && valueIndex < source->FDetail->Count())
      if (const TChartSeries* from = source->FDetail->Items(valueIndex)) {
        copy = dynamic_cast<TChartSeries*>(from->ClassType().CreateComponent(this));
        if (copy) copy->Assign(*from);
      }
    InsertPointDetail(index, copy);
  }
  if (IUpdating == 0) PointAdded(this, index);
}

void TChartSeries::ReloadFromSource(TChartSeries* source) {
  if (FPloFunction) {
    FFunctionStale = false;  // before anything reads the count
    FComputedAt = ++ChangeClock;
  }
  // The bracket gives series fed by this one a single refresh at EndUpdate.
  BeginUpdate();
  try {
    Clear();
    // A function series takes the source's date-time flags and lets its function add the points. A
    // plain series copies every point when the source is valid for it.
    if (FPloFunction) {
      FX->SetDateTime(source->XValues()->DateTime());
      FY->SetDateTime(source->YValues()->DateTime());
      FPloFunction->AddPoints(source);
    } else if (IsValidSourceOf(source)) {
      for (int i = 0; i < source->Count(); ++i) AddSourcePoint(source, i);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The same index is deleted when it exists. Otherwise the series is out of step with the source
// and reloads whole.
void TChartSeries::SourcePointDeleted(TChartSeries* source, int valueIndex) {
  if (valueIndex >= 0 && valueIndex < Count())
    Delete(valueIndex);
  else
    ReloadFromSource(source);
}

// ---- ranges ----

namespace {

// The axis values at the two edges of the chart rectangle along `axis`: {at the minimum's
// edge, at the maximum's edge}. The minimum's edge is the left (bottom) one unless the axis
// is inverted; MinimumOffset and MaximumOffset move the edges outward by that many pixels.
std::pair<double, double> EdgeValues(const TChartAxis& axis, const TRect& chartRect) {
  // Example: horizontal, left 50, right 450, MinimumOffset 10, MaximumOffset 5: outward is -1, so
  // the minimum sits at pixel 40 and the maximum at 455. Inverted, the edges swap and outward
  // becomes +1, so the minimum sits at 460 and the maximum at 45.
  int minEdge = axis.Horizontal() ? chartRect.Left : chartRect.Bottom;
  int maxEdge = axis.Horizontal() ? chartRect.Right : chartRect.Top;
  if (axis.Inverted()) std::swap(minEdge, maxEdge);
  const int outwardAtMin = minEdge <= maxEdge ? -1 : 1;
  return {axis.CalcPosPoint(minEdge + outwardAtMin * axis.MinimumOffset()),
          axis.CalcPosPoint(maxEdge - outwardAtMin * axis.MaximumOffset())};
}

// Within the axis' ends in effect, both included (a null value never is).
bool WithinAxis(const TChartAxis& axis, double value) { return value >= axis.IMinimum && value <= axis.IMaximum; }

}  // namespace

TChartAxis* TChartSeries::MandatoryAxis() const {
  if (!FParent) return nullptr;
  // Y-mandatory series read their values along the vertical axis, others along the horizontal one.
  return YMandatory ? FParent->SeriesVertAxis(*this) : FParent->SeriesHorizAxis(*this);
}

TChartAxis* TChartSeries::NotMandatoryAxis() const {
  if (!FParent) return nullptr;
  return YMandatory ? FParent->SeriesHorizAxis(*this) : FParent->SeriesVertAxis(*this);
}

// Points are ordered along the not-mandatory axis: OrderedVisibleRange between the values
// at the axis' edges.
void TChartSeries::CalcFirstLastVisibleIndex() {
  // An empty series keeps -1 for both.
  FFirstVisibleIndex = FLastVisibleIndex = -1;
  const int count = Count();
  if (count == 0) return;
  const TChartAxis* axis = NotMandatoryAxis();
  // Without CalcVisiblePoints, an axis or an order along X, every point counts as visible.
  if (!CalcVisiblePoints || !axis || NotMandatoryValueList->Order() == loNone) {
    FFirstVisibleIndex = 0;
    FLastVisibleIndex = count - 1;
    return;
  }
  const auto [start, end] = EdgeValues(*axis, FParent->ChartPanel().ChartRect());
  const TVisibleRange range = OrderedVisibleRange(*NotMandatoryValueList, start, end, DrawBetweenPoints);
  FFirstVisibleIndex = range.First;
  FLastVisibleIndex = range.Last;
}

// Backward order maps n to first + last - n. Example: range 2 to 5 drawn backward gives 5, 4, 3,
// 2.
void TChartSeries::DrawAllValues() {
  if (FFirstVisibleIndex < 0 || FLastVisibleIndex < FFirstVisibleIndex) return;
  const bool forward = DrawValuesForward();
  for (int n = FFirstVisibleIndex; n <= FLastVisibleIndex; ++n)
    DrawPointOfAllValues(forward ? n : FFirstVisibleIndex + FLastVisibleIndex - n);
}

// Each point is drawn inside a TElementGroup scope for its index. A chart that draws the point
// itself (ChartDrawValue returns true) replaces the series' DrawValue.
void TChartSeries::DrawPointOfAllValues(int valueIndex) {
  if (!FParent) {
    DrawValue(valueIndex);
    return;
  }
  const TElementGroup group(*FParent->ChartPanel().Canvas(), valueIndex);
  if (!FParent->ChartDrawValue(*this, valueIndex)) DrawValue(valueIndex);
}

// The whole series counts when the range covers every point. An ordered series counts points in
// the range whose mandatory value lies within the mandatory axis' ends. An unordered one checks
// every point, X against the horizontal axis and Y against the vertical axis.
int TChartSeries::VisibleCount() const {
  const int first = FFirstVisibleIndex, last = FLastVisibleIndex;
  if (first == -1 || last == -1) return 0;
  if (first == 0 && last == Count() - 1) return Count();
  const TChartAxis* horiz = FParent ? FParent->SeriesHorizAxis(*this) : nullptr;
  const TChartAxis* vert = FParent ? FParent->SeriesVertAxis(*this) : nullptr;
  // A range cut by axes the series no longer has (it left its chart): its length.
  if (!horiz || !vert) return std::max(0, last - first + 1);
  int result = 0;
  if (NotMandatoryValueList->Order() != loNone) {
    const TChartAxis& axis = *MandatoryAxis();
    for (int i = first; i <= last; ++i)
      if (WithinAxis(axis, (*MandatoryValueList)[i])) ++result;
    return result;
  }
  for (int i = 0; i < Count(); ++i)
    if (WithinAxis(*horiz, (*FX)[i]) && WithinAxis(*vert, (*FY)[i])) ++result;
  return result;
}

void TChartSeries::SetZOrder(int value) {
  // -1 means automatic: IZOrder is 0 until CalcZOrder assigns it the next slot.
  value = std::clamp(value, -1, ZOrderLimit);
  if (FZOrder == value) return;
  FZOrder = value;
  IZOrder = value == -1 ? 0 : value;
  Repaint();
}

// An automatic series takes the slot after the highest one so far, and a fixed one raises that
// highest. Example: after a series fixed at 2, the next automatic series gets 3.
void TChartSeries::CalcZOrder(int& maxZOrder) {
  if (FZOrder == -1)
    IZOrder = ++maxZOrder;
  else
    maxZOrder = std::max(maxZOrder, FZOrder);
}

// Example: ZOrder() 2, slot depth 10, Depth -1: StartZ 20, EndZ 30, MiddleZ 25. With Depth 4: EndZ
// 24, MiddleZ 22.
void TChartSeries::CalcDepthPositions(int slotDepth) {
  StartZ = ZOrder() * slotDepth;
  EndZ = StartZ + (FDepth == -1 ? slotDepth : FDepth);
  MiddleZ = (StartZ + EndZ) / 2;
  if (FMarks) FMarks->SetZPosition(MiddleZ);
}

// ---- the chart ----

void TChartSeries::SetParentChart(ISeriesChart* value) {
  // Leaves the current chart before joining the new one. Null only leaves.
  if (FParent == value) return;
  if (FParent) FParent->RemoveSeries(*this);
  if (value) value->InsertSeries(*this);
}

// A default-coloured series gets a free colour from the chart and announces it. While loading,
// custom axes resolve in Loaded instead.
void TChartSeries::AddedToChart(ISeriesChart& chart) {
  FParent = &chart;
  if (FColor == clDefault) {
    ISeriesColor = chart.GetFreeSeriesColor(true, this);
    Broadcast(seChangeColor);
  }
  if (FMarks) FMarks->SetParentChart(&chart.ChartPanel());
  if (DrawsHover()) {
    if (!FHoverOverlay) FHoverOverlay = std::make_unique<TSeriesHoverOverlay>(*this);
    chart.ChartPanel().AddOverlay(FHoverOverlay.get());
  }
  if (!ComponentState().Contains(csLoading)) ResolveStoredCustomAxes();
  CheckDataSource();
}

// The hover overlay leaves the chart's panel before the link to the chart is dropped.
void TChartSeries::RemovedFromChart() {
  if (FParent && FHoverOverlay) FParent->ChartPanel().RemoveOverlay(FHoverOverlay.get());
  FParent = nullptr;
  // The custom axes belong to the chart left behind (and may be freed with it).
  FCustomHorizAxis = FCustomVertAxis = nullptr;
  if (FMarks) FMarks->SetParentChart(nullptr);
}

namespace {

// Asserts with the series' name when it has no chart.
ISeriesChart& ChartOf(const TChartSeries& series) {
  PloAssert(series.ParentChart(), Format(PloConst::PloMsgSeriesNotInChart, series.Name()));
  return *series.ParentChart();
}

}  // namespace

int TChartSeries::CalcXPosValue(double value) const { return ChartOf(*this).CalcXPosValue(*this, value); }
int TChartSeries::CalcYPosValue(double value) const { return ChartOf(*this).CalcYPosValue(*this, value); }
double TChartSeries::XScreenToValue(int x) const { return ChartOf(*this).XScreenToValue(*this, x); }
double TChartSeries::YScreenToValue(int y) const { return ChartOf(*this).YScreenToValue(*this, y); }

// ---- text ----

void TChartSeries::CheckMarkIndex(int valueIndex) const {
  // Mark indices may run past the points (MarkIndexCount), so this checks against that count.
  if (valueIndex < 0 || valueIndex >= MarkIndexCount())
    throw ChartException(Format(PloConst::PloMsgPointIndexBounds, valueIndex, MarkIndexCount() - 1));
}

// The absolute mark value as a share of the sum of absolute mandatory values, where a zero total
// gives 100. Example: values 10, -30, 60: total 100, so point 1 gives 30.
QString TChartSeries::MarkPercent(int valueIndex, bool addTotal) const {
  CheckMarkIndex(valueIndex);
  const double total = MandatoryValueList->TotalABS();
  const double p = total != 0 ? std::fabs(GetMarkValue(valueIndex)) * 100.0 / total : 100.0;
  QString result = FormatFloat(FPercentFormat, p);
  if (addTotal) {
    const QString& form = FMarks && FMarks->MultiLine() ? PloConst::PloMsgPercentOfMultiLine : PloConst::PloMsgPercentOf;
    result = Format(form, result, FormatFloat(FValueFormat, total));
  }
  return result;
}

void TChartSeries::DrawLegend(int valueIndex, const TRect& rect) {
  if (!ParentChart()) return;
  // -1 draws the series' entry in the series colour; a point uses its own colour.
  PrepareLegendCanvas(valueIndex, valueIndex == -1 ? SeriesColor() : PointColor(valueIndex));
  DrawLegendShape(valueIndex, rect);
}

void TChartSeries::PrepareLegendCanvas(int valueIndex, TColor color) {
  (void)valueIndex;
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  canvas.AssignVisiblePen(*Pen());
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(color);
}

void TChartSeries::DrawLegendShape(int valueIndex, const TRect& rect) {
  (void)valueIndex;
  ParentChart()->PaintLegendSymbol(rect);
}

// Text for one legend item in the chosen style. Example: ltsRightValue with label 'Apples' and
// value 12 gives the label, the separator, then 12 in ValueFormat. An empty label leaves the value
// alone. Date-time mandatory values inside the calendar are formatted as dates.
QString TChartSeries::LegendString(int legendIndex, TLegendTextStyle style) const {
  if (legendIndex < 0 || legendIndex >= CountLegendItems())
    throw ChartException(Format(PloConst::PloMsgPointIndexBounds, legendIndex, CountLegendItems() - 1));
  // A legend item may be a marked index past the points (a pie's other slice): its label
  // and value come from the type, its x is 0.
  const int i = LegendToValueIndex(legendIndex);
  const QString label = MarkLabel(i);
  const double x = i < Count() ? (*FX)[i] : 0.0;
  const QString sep(ColumnSeparator);
  const double value = GetMarkValue(i);
  auto valueText = [&] {
    if (MandatoryValueList->DateTime() && InCalendar(value)) return FormatDateTime(DateTimeDefaultFormat(value), value);
    return FormatFloat(FValueFormat, value);
  };
  auto percentText = [&] {
    const double total = MandatoryValueList->TotalABS();
    return FormatFloat(FPercentFormat, total != 0 ? value * 100.0 / total : 100.0);
  };
  // The horizontal axis formats X as its labels; without one, ValueFormat.
  auto xText = [&] {
    const TChartAxis* axis = FParent ? FParent->SeriesHorizAxis(*this) : nullptr;
    return axis ? axis->FormatValue(x, FX->DateTime()) : FormatFloat(FValueFormat, x);
  };
  auto withLabel = [&](const QString& v, bool left) {
    if (left) return label.isEmpty() ? v : v + sep + label;
    return label.isEmpty() ? v : label + sep + v;
  };
  switch (style) {
    case ltsPlain: return label;
    case ltsLeftValue: return withLabel(valueText(), true);
    case ltsRightValue: return withLabel(valueText(), false);
    case ltsLeftPercent: return withLabel(percentText(), true);
    case ltsRightPercent: return withLabel(percentText(), false);
    case ltsXValue: return xText();
    case ltsValue: return valueText();
    case ltsPercent: return percentText();
    case ltsXAndValue: return xText() + sep + valueText();
    case ltsXAndPercent: return xText() + sep + percentText();
    case ltsXAndText: return xText() + sep + label;
    case ltsXAndValueAndText: return xText() + sep + valueText() + sep + label;
  }
  return label;
}

// Formatted the way the not-mandatory axis formats its labels, or with ValueFormat when there is
// no axis.
QString TChartSeries::XValueText(int valueIndex) const {
  // A marked index past the points (a pie's other slice) has no x of its own: 0.
  const double x = valueIndex < Count() ? (*NotMandatoryValueList)[valueIndex] : 0.0;
  const TChartAxis* axis = NotMandatoryAxis();
  return axis ? axis->FormatValue(x, NotMandatoryValueList->DateTime()) : FormatFloat(FValueFormat, x);
}

void TChartSeries::SetValueFormat(const QString& value) { SetAndNotify(FValueFormat, value, [this] { Repaint(); }); }

void TChartSeries::SetPercentFormat(const QString& value) {
  SetAndNotify(FPercentFormat, value, [this] { Repaint(); });
}

// ---- data sources ----

TDataSourcesList* TChartSeries::DataSources() {
  // Created on first use.
  if (!FDataSources) FDataSources = std::make_unique<TDataSourcesList>(this);
  return FDataSources.get();
}

TComponent* TChartSeries::DataSource() const {
  // The first source counts as the data source.
  return FDataSources && FDataSources->Count() > 0 ? (*FDataSources)[0] : nullptr;
}

// Null removes only the first source. A value that is already the sole source changes nothing.
// Otherwise the new source is validated, every old source is unlinked, and it becomes the only
// source; CheckDataSource then reloads or marks stale.
void TChartSeries::SetDataSource(TComponent* value) {
  if (!value) {
    if (HasDataSources()) FDataSources->Delete(0);
    return;
  }
  if (DataSource() == value && FDataSources->Count() == 1) return;
  // Validate before anything is unlinked, so that a refused source leaves the old ones.
  TDataSourcesList* list = DataSources();
  list->Validate(value);
  std::vector<TComponent*> old;
  old.swap(list->FItems);
  for (TComponent* c : old) UnlinkFrom(c);
  list->Append(value);
  CheckDataSource();
}

void TChartSeries::RemoveDataSource(TComponent* value) {
  if (FDataSources) FDataSources->Remove(value);
}

// Links both ways: the source lists this series among those it reports to, and a free notification
// tells this series when the source is destroyed (see Notification).
void TChartSeries::LinkTo(TComponent* source) {
  ManualData = false;
  if (auto* s = dynamic_cast<TChartSeries*>(source)) {
    TCustomSeriesList* linked = s->LinkedSeries();
    if (linked->IndexOf(this) < 0) linked->Add(this);
  }
  FreeNotification(source);
}

// A source that is being destroyed is not asked to drop the notification.
void TChartSeries::UnlinkFrom(TComponent* source) {
  if (auto* s = dynamic_cast<TChartSeries*>(source); s && s->FLinkedSeries) s->FLinkedSeries->Remove(this);
  if (source && !source->ComponentState().Contains(csDestroying)) RemoveFreeNotification(source);
}

// Example: A feeds on B and C, and both feed on D: D is reached twice, but the second visit stops
// at the seen list.
bool TChartSeries::TakesDataFrom(const TChartSeries* other) const {
  // Depth-first over the sources; the graph is acyclic (Add refuses cycles), and the
  // visited list keeps a diamond-shaped graph linear.
  std::vector<const TChartSeries*> stack{this}, seen;
  while (!stack.empty()) {
    const TChartSeries* s = stack.back();
    stack.pop_back();
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    seen.push_back(s);
    if (!s->FDataSources) continue;
    for (TComponent* c : *s->FDataSources)
      if (auto* cs = dynamic_cast<const TChartSeries*>(c)) {
        if (cs == other) return true;
        stack.push_back(cs);
      }
  }
  return false;
}

// A function series is only marked stale. A plain one asks its chart to load it, outside update
// brackets.
void TChartSeries::CheckDataSource() {
  if (FPloFunction) {
    MarkFunctionStale();  // computed when next read or painted, with or without a chart
    return;
  }
  if (IUpdating > 0 || !FParent) return;
  FParent->CheckDatasource(*this);
}

// A series without a function accepts any source.
bool TChartSeries::IsValidSeriesSource(TChartSeries* value) const {
  return !FPloFunction || FPloFunction->IsValidSource(value);
}

// ---- the function ----

void TChartSeries::SetFunction(TPloFunction* value) {
  // The old function is detached before being freed, so it finds no series to take itself out of.
  // A function moved from another series leaves that series without one. The new function leaves
  // this series stale until it is next read or painted.
  if (value == FPloFunction) return;
  if (TPloFunction* old = FPloFunction) {
    FPloFunction = nullptr;
    old->FParent = nullptr;
    delete old;
  }
  FFunctionStale = false;
  if (!value) return;
  if (TChartSeries* former = value->FParent) {
    former->FPloFunction = nullptr;
    former->FFunctionStale = false;
  }
  FPloFunction = value;
  value->FParent = this;
  ManualData = false;
  MarkFunctionStale();
}

void TChartSeries::MarkFunctionStale() {
  // Already stale, no function, or being freed: nothing to do. Otherwise the mark spreads to each
  // series fed by this one; those without a function return at once.
  if (FFunctionStale || !FPloFunction || ComponentState().Contains(csDestroying)) return;
  FFunctionStale = true;
  if (FLinkedSeries)
    for (TChartSeries* l : FLinkedSeries->Items()) l->MarkFunctionStale();
  Repaint();
}

// Const so that reads of counts and statistics can trigger it; it changes the series through a
// const_cast. Stale sources are rebuilt first, depth-first, so the function reads current values.
// A series source reloads through the first one. With none, the series is cleared, and only a
// function needing no source adds points.
void TChartSeries::RecalculateStaleFunction() const {
  auto* self = const_cast<TChartSeries*>(this);
  if (!FFunctionStale || !FPloFunction || FPloFunction->Updating()) return;
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
  if (FDataSources)
    for (TComponent* c : FDataSources->FItems)
      if (auto* s = dynamic_cast<TChartSeries*>(c)) s->RecalculateStaleFunction();
  // A source's rebuild ends with its refresh, which may have rebuilt this series already.
  if (!FFunctionStale) return;
  if (auto* source = dynamic_cast<TChartSeries*>(DataSource())) {
    self->ReloadFromSource(source);
    return;
  }
  self->FFunctionStale = false;
  self->FComputedAt = ++ChangeClock;
  self->BeginUpdate();
  try {
    self->Clear();
    if (FPloFunction->NoSourceRequired) FPloFunction->AddPoints(nullptr);
  } catch (...) {
    self->EndUpdate();
    throw;
  }
  self->EndUpdate();
}

void TChartSeries::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TCustomChartSeries::GetChildren(proc, root);
  // The function is streamed as this series' child.
  if (FPloFunction) proc(FPloFunction);
}

TCustomSeriesList* TChartSeries::LinkedSeries() {
  // Created on first use.
  if (!FLinkedSeries) FLinkedSeries = std::make_unique<TCustomSeriesList>(this);
  return FLinkedSeries.get();
}

// A destroyed source is dropped from the sources directly, this series leaves its linked list, and
// CheckDataSource then reloads or marks stale.
void TChartSeries::Notification(TComponent* component, TOperation operation) {
  TCustomChartSeries::Notification(component, operation);
  if (operation != opRemove) return;
  if (FDataSources && FDataSources->IndexOf(component) >= 0) {
    auto& items = FDataSources->FItems;
    items.erase(std::remove(items.begin(), items.end(), component), items.end());
    if (auto* s = dynamic_cast<TChartSeries*>(component); s && s->FLinkedSeries) s->FLinkedSeries->Remove(this);
    CheckDataSource();
  }
}

// After streaming, the stored custom axis indices resolve against the chart and the data source is
// applied.
void TChartSeries::Loaded() {
  TCustomChartSeries::Loaded();
  FReadOrder.clear();
  ResolveStoredCustomAxes();
  CheckDataSource();
}

void TChartSeries::SetParentComponent(TComponent* parent) {
  if (auto* chart = dynamic_cast<ISeriesChart*>(parent)) SetParentChart(chart);
}

// Custom axes are stored as their index among the chart's custom axes, and only when the series
// has such an axis in a chart. Indices read back wait in the stored fields until
// ResolveStoredCustomAxes. Points and details travel as binary, when SavesData or SavesDetail
// allow.
void TChartSeries::DefineProperties(TFiler& filer) {
  TCustomChartSeries::DefineProperties(filer);
  const auto define = [&](const QString& name, TChartAxis* axis, int& stored) {
    const int index = axis && FParent ? FParent->CustomAxisIndex(*axis) : -1;
    filer.DefineProperty(
        name, [&stored](TReader& r) { stored = r.ReadInteger(); }, [index](TWriter& w) { w.WriteInteger(index); },
        index >= 0);
  };
  define(QStringLiteral("CustomHorizAxis"), FCustomHorizAxis, FStoredCustomHorizAxis);
  define(QStringLiteral("CustomVertAxis"), FCustomVertAxis, FStoredCustomVertAxis);
  filer.DefineBinaryProperty(
      QStringLiteral("Data"), [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, SavesData());
  filer.DefineBinaryProperty(
      QStringLiteral("Detail"), [this](TStream& s) { ReadDetail(s); }, [this](TStream& s) { WriteDetail(s); },
      SavesDetail());
}

void TChartSeries::ResolveStoredCustomAxes() {
  if (!FParent) return;
  // std::exchange resets each stored index to -1, so it resolves only once.
  if (FStoredCustomHorizAxis >= 0) SetCustomHorizAxis(FParent->CustomAxis(std::exchange(FStoredCustomHorizAxis, -1)));
  if (FStoredCustomVertAxis >= 0) SetCustomVertAxis(FParent->CustomAxis(std::exchange(FStoredCustomVertAxis, -1)));
}

// ---- master-detail ----

TSeriesDetail* TChartSeries::Detail() {
  if (!FDetail) FDetail = std::make_unique<TSeriesDetail>(this);
  return FDetail.get();
}

// ---- sample values ----

TChartSeries::TRandomBounds TChartSeries::RandomBounds(int numValues) const {
  // A chart's existing ranges arrive with the chart; without one, fixed ranges.
  TRandomBounds b{};
  // Y spans 0 to 1000. X spans 0 to n - 1, or starts at today's date on a date-time X list, so
  // StepX is 1 whenever n is above 1. The first Y is one of 0, 10, ..., 990.
  const double minY = 0, maxY = 1000;
  double minX = 0, maxX = numValues - 1;
  if (FX->DateTime()) {
    minX = Date();
    maxX = minX + numValues - 1;
  }
  b.StepX = maxX - minX;
  if (numValues > 1) b.StepX /= (numValues - 1);
  b.DifY = std::clamp(maxY - minY, -2147483647.0, 2147483647.0);
  b.MinY = minY;
  b.tmpY = minY + Random(100) * b.DifY / 100.0;
  b.tmpX = minX;
  return b;
}

// A random walk: each step adds between -DifY/8 and almost +DifY/8, and fabs folds a negative
// result back. Example with DifY 1000: steps from -125 to +122.5. With onlyMandatory, Add places
// the values.
void TChartSeries::GenerateSampleValues(int numValues, bool onlyMandatory) {
  TRandomBounds b = RandomBounds(numValues);
  for (int i = 0; i < numValues; ++i) {
    b.tmpY = std::fabs(b.tmpY + (b.DifY / 4.0) * Random(100) / 100.0 - b.DifY / 8.0);
    if (onlyMandatory) {
      Add(b.tmpY);
    } else {
      if (YMandatory)
        AddXY(b.tmpX, b.tmpY);
      else
        AddXY(b.tmpY, b.tmpX);
      b.tmpX += b.StepX;
    }
  }
}

void TChartSeries::FillSampleValues(int numValues) {
  // 0 means INumSampleValues, and a result that is still not positive means NumSampleValues(). A
  // negative count goes straight to NumSampleValues().
  if (numValues == 0) numValues = INumSampleValues;
  if (numValues <= 0) numValues = NumSampleValues();
  if (numValues > MaxSampleValues)
    throw ChartException(Format(PloConst::PloMsgTooManySampleValues, numValues, MaxSampleValues));
  Clear();
  RandSeed = Random(7774444);
  BeginUpdate();
  try {
    GenerateSampleValues(numValues, false);
    // Sorted inside the bracket, so linked series see the points once, already ordered.
    CheckOrder();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  ManualData = false;
}

// ---- other settings ----

void TChartSeries::SetDepth(int value) {
  // Clamped to -1 to DepthLimit, where -1 means the full slot depth.
  SetAndNotify(FDepth, std::clamp(value, -1, DepthLimit), [this] { Repaint(); });
}
void TChartSeries::SetHorizAxis(THorizAxis value) {
  // Leaving the custom axis forgets it, except while loading, when the stored index still has to
  // resolve.
  if (value != aCustomHorizAxis && !ComponentState().Contains(csLoading)) FCustomHorizAxis = nullptr;
  SetAndNotify(FHorizAxis, value, [this] { Repaint(); });
}

void TChartSeries::SetVertAxis(TVertAxis value) {
  if (value != aCustomVertAxis && !ComponentState().Contains(csLoading)) FCustomVertAxis = nullptr;
  SetAndNotify(FVertAxis, value, [this] { Repaint(); });
}

void TChartSeries::SetCustomHorizAxis(TChartAxis* axis) {
  FCustomHorizAxis = axis;
  // Null returns the series to the default axis on that side.
  SetHorizAxis(axis ? aCustomHorizAxis : aBottomAxis);
  Repaint();
}

void TChartSeries::SetCustomVertAxis(TChartAxis* axis) {
  FCustomVertAxis = axis;
  SetVertAxis(axis ? aCustomVertAxis : aLeftAxis);
  Repaint();
}
void TChartSeries::SetTransparency(int value) {
  // Checked as an integer first, then clamped to 0 to 100.
  value = std::clamp(CheckedInteger("Transparency", value), 0, 100);
  if (FTransparency == value) return;
  FTransparency = value;
  Repaint();
}
void TChartSeries::SetTreatNulls(TTreatNullsStyle value) { SetAndNotify(FTreatNulls, value, [this] { Repaint(); }); }

TPloSelected* TChartSeries::Selected() {
  // Created on first use. Its callbacks repaint or refresh the hover.
  if (!FSelected)
    FSelected = std::make_unique<TPloSelected>(nullptr, [this] { Repaint(); }, [this] { HoverChanged(); });
  return FSelected.get();
}

// With a hover overlay in a chart, only the overlay is updated. Otherwise the series repaints.
void TChartSeries::HoverChanged() {
  if (FParent && FHoverOverlay)
    FParent->ChartPanel().OverlayChanged(*FHoverOverlay);
  else
    Repaint();
}

// Hidden when the chart hides hovering. A series without selection settings shows it.
bool TChartSeries::ShowsHover() const {
  if (FParent && !FParent->HoverVisible()) return false;
  return !FSelected || FSelected->Hover()->Visible();
}

// ---- copying ----

void TChartSeries::AssignFormat(const TChartSeries& source) {
  // Sources are dropped first, so the copied format starts from no source. When the two differ in
  // YMandatory, X takes the source's Y settings and Y its X settings. Most fields are copied
  // directly, not through their setters, so no reload runs. SetSeriesColor near the end broadcasts
  // the colour.
  if (&source == this) return;
  SetDataSource(nullptr);
  if (source.YMandatory == YMandatory) {
    FX->Assign(*source.FX);
    FY->Assign(*source.FY);
  } else {
    FX->Assign(*source.FY);
    FY->Assign(*source.FX);
  }
  FLabelsSource = source.FLabelsSource;
  FColorSource = source.FColorSource;
  FColorEachPoint = source.FColorEachPoint;
  for (int i = 2; i < std::min(FValuesList.Count(), source.FValuesList.Count()); ++i)
    FValuesList[i]->Assign(*source.FValuesList[i]);
  FShowInLegend = source.FShowInLegend;
  FValueFormat = source.FValueFormat;
  FPercentFormat = source.FPercentFormat;
  FHorizAxis = source.FHorizAxis;
  FVertAxis = source.FVertAxis;
  FCursor = source.FCursor;
  FDepth = source.FDepth;
  if (source.FSelected) Selected()->Assign(*source.FSelected);
  if (source.FMarks) Marks()->Assign(*source.FMarks);
  FTransparency = source.FTransparency;
  FTreatNulls = source.FTreatNulls;
  SetSeriesColor(source.SeriesColor());
  FRecalcOptions = source.FRecalcOptions;
}

// Takes brush, pen, marks, selection and transparency, but keeps this series' own colour and the
// visibility of its marks.
void TChartSeries::AssignThemeFormat(const TChartSeries& source) {
  if (&source == this) return;
  const TColor color = FColor;
  Brush()->Assign(*source.Brush());
  Pen()->Assign(*source.Pen());
  if (source.FMarks) {
    const bool visible = Marks()->Visible();
    Marks()->Assign(*source.FMarks);
    Marks()->SetVisible(visible);
  }
  if (source.FSelected) Selected()->Assign(*source.FSelected);
  FTransparency = source.FTransparency;
  // The pen and fill of some types follow the series colour: it is given back to them.
  if (color != clDefault) SetSeriesColor(color);
  Repaint();
}

// A copy of another series takes its format, a function of the same class with the same settings,
// and its sources. When the original has no sources, or keeps ManualData, a series without a
// function copies the original's points once, without linking to it.
void TChartSeries::Assign(const TPersistent& source) {
  auto* s = dynamic_cast<const TChartSeries*>(&source);
  if (!s) {
    TCustomChartSeries::Assign(source);
    return;
  }
  if (s == this) return;
  TCustomChartSeries::Assign(source);
  AssignFormat(*s);
  // The copy computes its points as the original does: its own function of the same class
  // with the same settings (none when the original has none).
  TPloFunction* function = nullptr;
  if (s->FPloFunction) {
    // The new function is created with this series' owner as owner.
    function = dynamic_cast<TPloFunction*>(s->FPloFunction->ClassType().CreateComponent(Owner()));
    if (function) function->Assign(*s->FPloFunction);
  }
  SetFunction(function);
  ManualData = s->ManualData;
  auto* src = const_cast<TChartSeries*>(s);
  if (s->HasDataSources() && !s->ManualData) {
    TDataSourcesList* list = DataSources();
    // Each source is validated again for this series through Add.
    for (TComponent* c : *s->FDataSources) list->Add(c);
  } else if (!FPloFunction) {
    ReloadFromSource(src);
    ManualData = s->ManualData;
  }
  CheckDataSource();
}

// ---- TPloSeriesSource -----------------------------------------------------------------------

PLO_PUBLISH(TPloSeriesSource, TComponent, table) {
  table.Bool("Active", &TPloSeriesSource::Active, &TPloSeriesSource::SetActive, false);
  table.Enum("LoadMode", &TPloSeriesSource::LoadMode, &TPloSeriesSource::SetLoadMode, lmClear);
  table.Component("Series", &TPloSeriesSource::Series, &TPloSeriesSource::SetSeries);
}

TPloSeriesSource::TPloSeriesSource(TComponent* owner) : TComponent(owner) {}

// Detaches from its series, which drops this source, and removes the free notification.
TPloSeriesSource::~TPloSeriesSource() {
  Destroying();
  Close();
  if (FSeries) {
    FSeries->RemoveDataSource(this);
    RemoveFreeNotification(FSeries);
  }
}

// Activating loads now, or at Loaded while streaming. Deactivating clears the series' points,
// except when appending (lmAppend), when KeepDataOnClose is set, or when either side is being
// freed. Without a series, only the flag changes.
void TPloSeriesSource::SetActive(bool value) {
  if (FActive == value) return;
  if (FSeries) {
    if (value) {
      FActive = true;
      if (!ComponentState().Contains(csLoading)) Load();
    } else if (!ComponentState().Contains(csDestroying) && !FSeries->ComponentState().Contains(csDestroying) &&
               FLoadMode != lmAppend && !KeepDataOnClose) {
      FSeries->Clear();
    }
  }
  FActive = value;
}

void TPloSeriesSource::Close() {
  // Ignored while loading, so a streamed Active stays as read.
  if (ComponentState().Contains(csLoading)) return;
  SetActive(false);
}

void TPloSeriesSource::Refresh() {
  // Reloads only while active and not loading.
  if (FActive && !ComponentState().Contains(csLoading)) Load();
}

void TPloSeriesSource::Loaded() {
  TComponent::Loaded();
  // Performs the load that activation deferred while streaming.
  Refresh();
}

// Null only detaches. A new series closes this source first, then makes it that series' sole data
// source; SetDataSource validates and reloads.
void TPloSeriesSource::SetSeries(TChartSeries* value) {
  if (FSeries == value) return;
  if (!value) {
    if (FSeries) {
      FSeries->RemoveDataSource(this);
      RemoveFreeNotification(FSeries);
    }
    FSeries = nullptr;
    return;
  }
  Close();
  if (FSeries) RemoveFreeNotification(FSeries);
  FSeries = value;
  FreeNotification(value);
  value->SetDataSource(this);
}

void TPloSeriesSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // A destroyed series is forgotten without further calls into it.
  if (operation == opRemove && component == FSeries) FSeries = nullptr;
}

// Compares class names, so any data source of this class counts, not only this instance.
bool TPloSeriesSource::HasSeries(TChartSeries* series) const {
  TComponent* ds = series ? series->DataSource() : nullptr;
  return ds && ds->ClassName() == ClassName();
}

void RegisterSeriesDataClasses() {
  // Registers the series and series-source classes by their class info.
  RegisterClasses({&TChartSeries::StaticClass(), &TPloSeriesSource::StaticClass()});
  // A series outside a chart colours each point from the library's default palette.
  DefaultPaletteColor = [](int index) { return PaletteColor(TColorArray(), index); };
}

}  // namespace plo
