/*
 * Stores one column of a series' numbers in Value, with FCount entries in use and spare capacity
 * after them. Every read first passes through RecalculateStaleOwner, so the owner's stale function
 * points are rebuilt before any value is seen. Three lazy caches sit beside the values: statistics
 * recomputed while FModified is set, and three-state ascending and sequence checks. ChecksStale
 * drops those checks, and inserts and deletes restore them when they provably still hold. Changes
 * reach the owner through ValueListChanged with a point index, or -1 for the whole list. Sorting
 * goes through the owner, which swaps whole points while its reports are held.
 */
#include "engine/ChartValueList.h"

#include "engine/ChartSeries.h"
#include "panel/PloConst.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace plo {

// With the default of 1000, an empty list first grows to 1000 entries.
int ValueListGrowth = 1000;

// Qt's warning output is the default until a message display replaces this.
std::function<void(const QString&)> ValueListShowMessage = [](const QString& text) {
  qWarning("%s", qPrintable(text));
};

PLO_PUBLISH(TChartValueList, TPersistent, table) {
  table.Bool("DateTime", &TChartValueList::DateTime, &TChartValueList::SetDateTime, false)
      .InstanceDefault(&TChartValueList::DefaultDateTime);
  table.String("Name", &TChartValueList::Name, &TChartValueList::SetName).NoDefault().NotCopied();
  table.Enum("Order", &TChartValueList::Order, &TChartValueList::SetOrder, loNone).NoDefault();
  table.String("ValueSource", &TChartValueList::ValueSource, &TChartValueList::SetValueSource).NoDefault();
}

// The list is added to the owner's lists before Clear, so it is registered with its values empty.
TChartValueList::TChartValueList(TChartSeries* owner, const QString& name) : FName(name), FOwner(owner) {
  ValuesChanged();
  if (owner) owner->ValuesList().Add(this);
  Clear();
}

TChartValueList::~TChartValueList() { Clear(); }

void TChartValueList::RecalculateStaleOwner() const {
  if (FOwner && FOwner->FunctionStale()) FOwner->RecalculateStaleFunction();
}

int TChartValueList::Count() const {
  RecalculateStaleOwner();
  // The count may only be larger than the array when Value was filled directly and SetCount went
  // too far.
  if (size_t(FCount) > Value.size())
    PloAssertFail(PloConst::PloMsgValueListCountTooBig + QString::number(FCount) + PloConst::PloMsgValueListCountTooBig2 +
                      QString::number(Value.size()) + PloConst::PloMsgValueListCountTooBig3,
                  __FILE__, __LINE__);
  return FCount;
}

void TChartValueList::SetCount(int count) {
  PloAssert(count >= 0, PloConst::PloMsgValueListCountNegative);
  // Only the ascending and sequence checks are dropped; Modified and the statistics stay as they
  // were.
  FCount = count;
  ChecksStale();
}

void TChartValueList::Report(int index) {
  // A -1 index reports a change of the whole list.
  if (FOwner) FOwner->ValueListChanged(index);
}

void TChartValueList::CheckIndex(int index) const {
  // The message names FCount - 1 as the highest valid index, which is -1 for an empty list.
  if (index < 0 || index >= FCount) throw ChartException(Format(PloConst::PloMsgPointIndexBounds, index, FCount - 1));
}

void TChartValueList::SetValue(int index, double value) {
  CheckIndex(index);
  Value[size_t(index)] = value;
  ValuesChanged();
  Report(index);
}

void TChartValueList::ValuesChanged() {
  FModified = true;
  ChecksStale();
}

void TChartValueList::ChecksStale() {
  FAscending = TAscendingCheck::Stale;
  FSequence = TSequenceCheck::Stale;
}

void TChartValueList::SetModified(bool value) {
  // Dropped even when Modified is already set: the values may have changed again since.
  if (value) ChecksStale();
  if (FModified == value) return;
  FModified = value;
  if (value) Report(-1);
}

// Example: {NaN, 3, -1, 5} skips the NaN and seeds with 3; -1 lowers the minimum and brings the
// total to 2 and the absolute total to 4; 5 gives max 5, total 7 and TotalABS 9.
void TChartValueList::RecalcStats() const {
  const int count = Count();  // a Count beyond the array fails here instead of being cut
  const double* v = Value.data();
  int i = 0;
  while (i < count && IsNullValue(v[i])) ++i;
  if (i == count) {
    FMinValue = FMaxValue = FTotal = FTotalABS = 0;
  } else {
    double mn = v[i], mx = v[i], total = v[i], totalAbs = std::fabs(v[i]);
    for (++i; i < count; ++i) {
      const double x = v[i];
      if (IsNullValue(x)) continue;
      // The else-if is enough because mn and mx both start at the seed value, so one value cannot
      // be both a new minimum and a new maximum.
      if (x < mn)
        mn = x;
      else if (x > mx)
        mx = x;
      total += x;
      totalAbs += std::fabs(x);
    }
    FMinValue = mn;
    FMaxValue = mx;
    FTotal = total;
    FTotalABS = totalAbs;
  }
  // FModified is cleared here, so reading statistics clears Modified.
  FModified = false;
}

bool TChartValueList::FiniteAscending() const {
  RecalculateStaleOwner();
  if (FAscending == TAscendingCheck::Stale) {
    const int count = Count();
    const double* v = Value.data();
    int i = 0;
    while (i < count && !IsNullValue(v[i]) && (i == 0 || v[i - 1] <= v[i])) ++i;
    FAscending = i == count ? TAscendingCheck::Ascending : TAscendingCheck::NotAscending;
  }
  return FAscending == TAscendingCheck::Ascending;
}

bool TChartValueList::IsSequence() const {
  RecalculateStaleOwner();
  if (FSequence == TSequenceCheck::Stale) {
    const int count = Count();
    const double* v = Value.data();
    int i = 0;
    while (i < count && v[i] == i) ++i;
    FSequence = i == count ? TSequenceCheck::Sequence : TSequenceCheck::NotSequence;
  }
  return FSequence == TSequenceCheck::Sequence;
}

double TChartValueList::MaxValue() const {
  RecalculateStaleOwner();
  if (FModified) RecalcStats();
  return FMaxValue;
}
double TChartValueList::MinValue() const {
  RecalculateStaleOwner();
  if (FModified) RecalcStats();
  return FMinValue;
}
double TChartValueList::Total() const {
  RecalculateStaleOwner();
  if (FModified) RecalcStats();
  return FTotal;
}
double TChartValueList::TotalABS() const {
  RecalculateStaleOwner();
  if (FModified) RecalcStats();
  return FTotalABS;
}
double TChartValueList::Range() const {
  RecalculateStaleOwner();
  if (FModified) RecalcStats();
  return FMaxValue - FMinValue;
}

// Count() may rebuild the owner first; an empty list gives the range [0, -1], which returns -1.
int TChartValueList::Locate(double value) const { return Locate(value, 0, Count() - 1); }

int TChartValueList::Locate(double value, int firstIndex, int lastIndex) const {
  // The order is checked before clamping, so a reversed range returns -1 even if clamping would
  // make it valid.
  if (lastIndex < firstIndex) return -1;
  firstIndex = std::max(firstIndex, 0);
  lastIndex = std::min(lastIndex, FCount - 1);
  for (int i = firstIndex; i <= lastIndex; ++i)
    if (Value[size_t(i)] == value) return i;
  return -1;
}

// The index is not checked.
QString TChartValueList::ValueToString(int index) const { return FloatToStr(Value[size_t(index)]); }

void TChartValueList::Grow() {
  // Geometric growth with ValueListGrowth as the smallest step. reserve() first, so the
  // array gets exactly the new length and no hidden extra capacity.
  const size_t len = Value.size();
  // A growth setting below 1 counts as 1. Example: with 1000, an empty array grows to 1000; 4000
  // entries grow by 2000 to 6000.
  const size_t step = std::max<size_t>(size_t(std::max(ValueListGrowth, 1)), len / 2);
  Value.reserve(len + step);
  Value.resize(len + step, 0.0);
}

void TChartValueList::Reserve(int count) {
  if (Value.size() >= size_t(count)) return;
  Value.reserve(size_t(count));
  Value.resize(size_t(count), 0.0);
}

int TChartValueList::AddValue(double value) {
  TempValue = value;
  return InsertChartValue();
}

int TChartValueList::InsertChartValue() {
  int index;
  const double v = TempValue;
  // An unordered or empty list always appends.
  if (FOrder == loNone || FCount == 0) {
    index = FCount;
  } else {
    // Null values never go before anything, so they always append.
    if (!GoesBefore(v, Value[size_t(FCount - 1)])) {
      index = FCount;  // data arriving in order (and every null value) appends
    } else {
      // The index after the last value not skipped by a backward scan: after every value
      // that v does not go before. The values are ordered, so a binary search finds the
      // same place.
      const double* b = Value.data();
      const double* e = b + FCount;
      // Example, ascending {1, 3, 3, 5} with v = 3: 3 goes before 5, and upper_bound returns index
      // 3, after both 3s. GoesBefore also handles descending order.
      index = int(std::upper_bound(b, e, v, [this](double x, double y) { return GoesBefore(x, y); }) - b);
    }
  }
  // Both checks look at the old FCount and last value, so they must run before the insertion.
  const bool staysAscending = AppendKeepsAscending(index, v);
  const bool staysSequence = AppendKeepsSequence(index, v);
  if (size_t(FCount) >= Value.size()) Grow();
  double* d = Value.data();
  if (index < FCount) std::copy_backward(d + index, d + FCount, d + FCount + 1);
  d[index] = v;
  ++FCount;
  // SetModified(true) drops both caches; they are restored below when the insertion kept them
  // true.
  SetModified(true);
  if (staysAscending) FAscending = TAscendingCheck::Ascending;
  if (staysSequence) FSequence = TSequenceCheck::Sequence;
  return index;
}

void TChartValueList::InsertValueAt(int index, double value) {
  // An index equal to FCount is allowed and appends.
  if (index < 0 || index > FCount)
    throw ChartException(Format(PloConst::PloMsgPointIndexBounds, index, FCount));
  const bool staysAscending = AppendKeepsAscending(index, value);
  const bool staysSequence = AppendKeepsSequence(index, value);
  if (size_t(FCount) >= Value.size()) Grow();
  double* d = Value.data();
  if (index < FCount) std::copy_backward(d + index, d + FCount, d + FCount + 1);
  d[index] = value;
  ++FCount;
  SetModified(true);
  if (staysAscending) FAscending = TAscendingCheck::Ascending;
  if (staysSequence) FSequence = TSequenceCheck::Sequence;
}

bool TChartValueList::AppendKeepsAscending(int index, double value) const {
  return FAscending == TAscendingCheck::Ascending && index == FCount && !IsNullValue(value) &&
         (FCount == 0 || Value[size_t(FCount - 1)] <= value);
}

bool TChartValueList::AppendKeepsSequence(int index, double value) const {
  // Example: {0, 1, 2} with 3 appended at index 3 stays a sequence.
  return FSequence == TSequenceCheck::Sequence && index == FCount && value == FCount;
}

void TChartValueList::Delete(int start, int quantity) {
  // Negative positions are refused before anything is touched.
  if (start < 0) throw ChartException(Format(PloConst::PloMsgSeriesDeleteBounds, start, FCount - 1));
  PloAssert(quantity >= 0, PloConst::PloMsgDeleteQuantityPositive);
  // The sum is taken in 64 bits, so a start + quantity above INT_MAX cannot wrap and pass the
  // check.
  PloAssert(int64_t(start) + quantity - 1 < FCount, PloConst::PloMsgDeleteQuantityTooBig);
  FCount -= quantity;
  if (start < FCount) {
    double* d = Value.data();
    // The tail after the removed block moves down; removing the last entries copies nothing
    // because start then equals FCount.
    std::copy(d + start + quantity, d + start + quantity + (FCount - start), d + start);
  }
  // What remains of a finite ascending list is one too; a sequence cut at its end stays one.
  const bool staysAscending = FAscending == TAscendingCheck::Ascending;
  // Example: {0, 1, 2, 3} with Delete(2, 2) leaves FCount 2 == start, so the list stays a
  // sequence.
  const bool staysSequence = FSequence == TSequenceCheck::Sequence && start == FCount;
  SetModified(true);
  if (staysAscending) FAscending = TAscendingCheck::Ascending;
  if (staysSequence) FSequence = TSequenceCheck::Sequence;
}

void TChartValueList::Clear() {
  FCount = 0;
  // Swapping with an empty vector releases the capacity too, which clear() would keep.
  TChartValues().swap(Value);
  ValuesChanged();
}

void TChartValueList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  SwapEntries(index1, index2);
  Report(index1);
}

// Indexes are not checked here; Exchange checks them first.
void TChartValueList::SwapEntries(int index1, int index2) {
  std::swap(Value[size_t(index1)], Value[size_t(index2)]);
  ValuesChanged();
}

void TChartValueList::FillSequence() {
  for (int i = 0; i < FCount; ++i) Value[size_t(i)] = i;
  ValuesChanged();
  // The ascending check stays stale and is recomputed on its next read.
  FSequence = TSequenceCheck::Sequence;
  Report(0);
}

void TChartValueList::Scroll() {
  // The first value moves to the end: {a, b, c} becomes {b, c, a}; entries past FCount are
  // untouched.
  if (FCount > 1) std::rotate(Value.begin(), Value.begin() + 1, Value.begin() + FCount);
  ChecksStale();  // the same values (statistics stay), another order
}

void TChartValueList::Sort() {
  if (FOrder == loNone || FCount < 2) return;
  auto compare = [this](int a, int b) {
    const double va = Value[size_t(a)], vb = Value[size_t(b)];
    if (GoesBefore(va, vb)) return -1;
    if (GoesBefore(vb, va)) return 1;
    return a < b ? -1 : 0;
  };
  // Without an owner only this list's values are swapped, with no report.
  if (!FOwner) {
    PloQuickSort(0, FCount - 1, compare, [this](int a, int b) { SwapEntries(a, b); });
    return;
  }
  // The owner swaps whole points; its reports are held and sent once at the end.
  bool swapped = false;
  {
    // The hold ends with this scope, before the single report below, which is sent only if
    // something moved.
    TChartSeries::THoldReports hold(*FOwner);
    PloQuickSort(0, FCount - 1, compare, [this, &swapped](int a, int b) {
      FOwner->SwapPoints(a, b);
      swapped = true;
    });
  }
  if (swapped) FOwner->ValueListChanged(-1);
}

void TChartValueList::SetOrder(TChartListOrder value) {
  if (FOrder == value) return;
  FOrder = value;
  // Only the list that decides point placement sorts at once; other lists wait for Sort.
  if (FOwner && FOwner->NotMandatoryValueList == this) SortPointsStably();
}

void TChartValueList::SortPointsStably() {
  if (FOrder == loNone || FCount < 2) return;
  bool inOrder = true;
  // A list already in order makes no swaps and sends no report.
  for (int i = 1; i < FCount && inOrder; ++i) inOrder = !GoesBefore(Value[size_t(i)], Value[size_t(i - 1)]);
  if (inOrder) return;
  const std::vector<int> order = StableOrder(Value.data(), FCount, [this](double a, double b) { return GoesBefore(a, b); });
  // Whole points are swapped into place, each at most once: at[p] is the point (by its
  // index before sorting) now at p, where[k] is where point k now is.
  std::vector<int> at(order.size()), where(order.size());
  std::iota(at.begin(), at.end(), 0);
  std::iota(where.begin(), where.end(), 0);
  {
    TChartSeries::THoldReports hold(*FOwner);
    // Example, ascending {3, 1, 2}: order is [1, 2, 0]. i = 0 swaps positions 0 and 1; i = 1 finds
    // point 2 at position 2 and swaps it into place; i = 2 finds point 0 already at 2. The values
    // end as 1, 2, 3.
    for (int i = 0; i < FCount; ++i) {
      const int point = order[size_t(i)], from = where[size_t(point)];
      if (from == i) continue;
      FOwner->SwapPoints(i, from);
      const int displaced = at[size_t(i)];
      at[size_t(from)] = displaced;
      where[size_t(displaced)] = from;
      at[size_t(i)] = point;
      where[size_t(point)] = i;
    }
  }
  // Sent once, after the hold ends.
  FOwner->ValueListChanged(-1);
}

void TChartValueList::SetDateTime(bool value) {
  if (FDateTime == value) return;
  FDateTime = value;
  // Repaints only on a real change.
  if (FOwner) FOwner->Repaint();
}

// Neither compares nor repaints; both fields take the value.
void TChartValueList::SetDefaultDateTime(bool value) {
  FDateTime = value;
  IDefDateTime = value;
}

void TChartValueList::SetValueSource(const QString& value) {
  if (FValueSource == value) return;
  FValueSource = value;
  // The owner re-checks its data source only when the name changes.
  if (FOwner) FOwner->CheckDataSource();
}

void TChartValueList::Assign(const TPersistent& source) {
  // The settings only (values and Name stay); a source that is no value list is ignored.
  CopyPublishedProperties(source, *this);
}

void TChartValueList::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  // Read-only support for an obsolete property of old stored charts: never written.
  filer.DefineProperty(
      QStringLiteral("Multiplier"),
      [](TReader& reader) {
        const double m = double(reader.ReadFloat());
        // The read value is discarded; only a multiplier other than 1 shows the message.
        if (m != 1) ValueListShowMessage(PloConst::PloMsgMultiplierObsolete);
      },
      nullptr, false);
}

QString TChartValueList::GetNamePath() const {
  // The owner's path, a dot, then this list's name; without an owner, the bare name.
  if (FOwner) return FOwner->GetNamePath() + QLatin1Char('.') + FName;
  return FName;
}

TPersistent* TChartValueList::GetOwner() const { return FOwner; }

// Example: {1, 2, 3, 4, 5}, start 2, end 3.5: first is 1; the scan stops at 4 (index 3), which is
// past the end, so the result is {1, 2}, or {1, 3} with keepPointPastEnd.
TVisibleRange ScanVisibleRange(const TChartValueList& values, double start, double end, bool keepPointPastEnd) {
  const int count = values.Count();
  int first = 0;
  while (first < count && !(values[first] >= start)) ++first;
  if (first == count) return {};
  int last = count - 1;
  // When the last value lies within the end, every point from first on is visible.
  if (values[last] > end) {
    last = first;
    while (last < count - 1 && !(values[last] >= end)) ++last;
    if (!keepPointPastEnd)
      while (last > 0 && values[last] > end) --last;
  }
  return {first, last};
}

TVisibleRange SearchVisibleRange(const TChartValueList& values, double start, double end, bool keepPointPastEnd) {
  const int count = values.Count();
  const double* v = values.Value.data();
  // For ascending values lower_bound stops at the first value >= start, the same place as the
  // scan.
  const int first = int(std::lower_bound(v, v + count, start) - v);
  if (first == count) return {};
  int last = count - 1;
  if (values[last] > end) {
    // The first value at or past the end; one exists, as the last value is beyond it.
    last = int(std::lower_bound(v + first, v + count - 1, end) - v);
    // Back to the last value within the end, at index 0 at the lowest.
    if (!keepPointPastEnd) last = std::max(0, int(std::upper_bound(v, v + last + 1, end) - v) - 1);
  }
  return {first, last};
}

TVisibleRange OrderedVisibleRange(const TChartValueList& values, double start, double end, bool keepPointPastEnd) {
  // FiniteAscending may rebuild the owner and caches its answer, so after the first call this
  // check is cheap.
  if (!std::isnan(start) && values.FiniteAscending())
    return SearchVisibleRange(values, start, end, keepPointPastEnd);
  return ScanVisibleRange(values, start, end, keepPointPastEnd);
}

int TChartValueLists::IndexOf(const TChartValueList* list) const {
  auto it = std::find(FItems.begin(), FItems.end(), list);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TChartValueLists::Remove(TChartValueList* list) {
  auto it = std::find(FItems.begin(), FItems.end(), list);
  if (it != FItems.end()) FItems.erase(it);
}

void TChartValueLists::Clear() {
  std::vector<TChartValueList*> items;
  // FItems is emptied before the first delete, so it never holds a pointer to a freed list.
  items.swap(FItems);
  for (TChartValueList* l : items) delete l;
}

}  // namespace plo
