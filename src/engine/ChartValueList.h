#pragma once
// One column of a series' numbers (TChartValueList) and the series' list of its columns
// (TChartValueLists).
#include "platform/Component.h"
#include "platform/UnsetAllocator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace plo {

class TChartSeries;

PLO_ENUM(TChartListOrder, loNone, loAscending, loDescending)

// A list's values, and room beyond its count (values there are not the list's).
using TChartValues = std::vector<double, TUnsetAllocator<double>>;

// The library's rule for values that cannot be drawn or counted (NaN, +/-infinity, as
// stored charts and grid entries may hold): the point is kept, as a null point; an ordered
// list puts it after every finite value; statistics and aggregates skip it; drawing never
// draws it. Every place that applies the rule asks this one predicate.
inline bool IsNullValue(double value) { return !std::isfinite(value); }

// The smallest number of entries by which a value array grows when it is full. Growth is
// geometric above it (half the current length), so appending N values copies O(N) values
// and leaves at most 50% of spare capacity.
extern int ValueListGrowth;

// The library's quicksort over [l, r]: `compare(a, b)` returns <0, 0 or >0 for two
// indices, `swap(a, b)` exchanges two entries. The pivot follows its entry when swapped.
// Recurses into the smaller part and loops over the larger one, so the stack depth stays
// logarithmic; the parts are disjoint, so the result is the same as plain recursion.
template <class Compare, class Swap>
void PloQuickSort(int l, int r, Compare&& compare, Swap&& swap) {
  while (l < r) {
    int i = l, j = r;
    int p = int((unsigned(l) + unsigned(r)) >> 1);
    do {
      while (compare(i, p) < 0) ++i;
      while (compare(p, j) < 0) --j;
      if (i < j) {
        swap(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
      }
      if (i <= j) {
        ++i;
        --j;
      }
    } while (i < j);
    if (j - l < r - i) {
      if (l < j) PloQuickSort(l, j, compare, swap);
      l = i;
    } else {
      if (i < r) PloQuickSort(i, r, compare, swap);
      r = j;
    }
  }
}

// The indexes 0 .. count - 1 in the order that sorts `values` stably by `before` (whether
// one value goes strictly before another): where adding them one by one in index order to a
// list of that order puts them.
template <class TBefore>
std::vector<int> StableOrder(const double* values, int count, TBefore before) {
  struct TKey {
    double Value;
    int Index;
  };
  // The values beside their indexes, so that the sort reads them in order.
  std::vector<TKey> keys(static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) keys[size_t(i)] = {values[i], i};
  std::stable_sort(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) { return before(a.Value, b.Value); });
  std::vector<int> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].Index;
  return order;
}

class TChartValueList : public TPersistent {
  PLO_CLASS(TChartValueList)
public:
  // Appends the list to the owner's value lists when an owner is given.
  TChartValueList(TChartSeries* owner, const QString& name);
  ~TChartValueList() override;

  // The values in use; checks Count <= length of Value (a library assertion). Rebuilds the
  // owner first when its function points are stale (so do the statistics below).
  int Count() const;
  // For code that fills Value directly: changes neither the array nor Modified (such code
  // calls SetModified(true) when done, which also drops the cached ascending check).
  void SetCount(int count);

  // Unchecked, like Value itself: callers keep the index within 0 .. Count - 1.
  double operator[](int index) const { return Value[size_t(index)]; }
  // Stores the value, marks the statistics stale and reports vcModify with the index; an
  // index outside 0 .. Count - 1 raises the point-index error.
  void SetValue(int index, double value);
  double First() const { return Value[0]; }
  double Last() const { return Value[size_t(FCount - 1)]; }

  // Cached statistics over the Count values, recomputed when Modified; null values
  // (IsNullValue) are skipped, and with no other value all four are 0. A Count beyond the
  // array fails the Count assertion.
  double MaxValue() const;
  double MinValue() const;
  double Total() const;
  double TotalABS() const;
  void SetTotalABS(double value) { FTotalABS = value; }
  double Range() const;

  // First index in [first, last] (the whole list) whose value equals `value` exactly.
  int Locate(double value) const;
  int Locate(double value, int firstIndex, int lastIndex) const;
  QString ValueToString(int index) const;

  // Ordered insertion of `value` (stored in TempValue); returns its index.
  int AddValue(double value);
  // Ordered insertion of TempValue: after every equal value, and after every finite value
  // when it is a null value; returns its index.
  int InsertChartValue();
  void InsertValueAt(int index, double value);
  void Delete(int valueIndex) { Delete(valueIndex, 1); }
  void Delete(int start, int quantity);
  void Clear();
  // Swaps two values; an index outside 0 .. Count - 1 raises the point-index error.
  void Exchange(int index1, int index2);
  void FillSequence();
  void Scroll();
  // Sorts the owner's points by this list's values (nothing for loNone); null values go
  // after every finite value.
  void Sort();

  // Whether the Count values are all finite and each at least the one before it, whatever
  // Order says (SetValue may break the order, SetOrder sorts only the deciding list). Cached: every change
  // through this class drops the cache, except appending a value in order and deleting,
  // which keep an ascending list ascending.
  bool FiniteAscending() const;
  // Whether the Count values are exactly 0, 1, ..., Count - 1 (the X values a series makes
  // up when it is given none; true for an empty list). Cached like FiniteAscending: every
  // change through this class drops the cache, except appending the next index and deleting
  // at the end, which keep a sequence one.
  bool IsSequence() const;

  bool Modified() const { return FModified; }
  void SetModified(bool value);
  bool DateTime() const { return FDateTime; }
  void SetDateTime(bool value);
  // Sets DateTime and its per-instance default together (series classes call it).
  void SetDefaultDateTime(bool value);
  bool DefaultDateTime() const { return IDefDateTime; }
  const QString& Name() const { return FName; }
  void SetName(const QString& value) { FName = value; }
  TChartListOrder Order() const { return FOrder; }
  // A new order for the list that decides where its owner's points go (the owner's
  // NotMandatoryValueList) sorts the points into it, whole, as adding them one by one in
  // their present order would place them: stably, null values last. So a series holds its
  // points in that list's order after every add, load and SetOrder (SetValue alone can
  // break it). For any other list the order takes effect at Sort or CheckOrder.
  void SetOrder(TChartListOrder value);
  const QString& ValueSource() const { return FValueSource; }
  void SetValueSource(const QString& value);
  TChartSeries* Owner() const { return FOwner; }

  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;
  QString GetNamePath() const override;

  double TempValue = 0;
  void* IData = nullptr;   // a data-source driver's slot; never owned
  bool Internal = false;   // for the series' own use: grid views skip it
  // The values; its length is the capacity (>= Count), entries from Count on are spare.
  TChartValues Value;

protected:
  TPersistent* GetOwner() const override;

private:
  friend class TChartSeries;
  void Grow();
  // Lengthens the array to hold `count` values (no change when it already does).
  void Reserve(int count);
  // Raises the point-index error unless 0 <= index < Count.
  void CheckIndex(int index) const;
  // The unchecked swap of the sorting and point-exchange paths; reports nothing.
  void SwapEntries(int index1, int index2);
  // Sorts the owner's points stably by this list (SetOrder's sort); one report.
  void SortPointsStably();
  // Whether `a` goes strictly before `b` in this list's order: finite values by the
  // order, null values after every finite value and equal among themselves.
  bool GoesBefore(double a, double b) const {
    const bool nullA = IsNullValue(a), nullB = IsNullValue(b);
    if (nullA || nullB) return !nullA && nullB;
    return FOrder == loDescending ? a > b : a < b;
  }
  void Report(int index);
  // Marks the statistics and the cached ascending and sequence checks stale; reports nothing.
  void ValuesChanged();
  // Whether inserting `value` at `index` leaves a list known to be finite ascending so.
  bool AppendKeepsAscending(int index, double value) const;
  // Whether inserting `value` at `index` leaves a list known to be a sequence one.
  bool AppendKeepsSequence(int index, double value) const;
  // Marks both cached checks stale.
  void ChecksStale();
  void RecalcStats() const;
  // Every read of the values starts here (Count, the statistics, the cached checks): an
  // owner whose function points are stale is rebuilt first, so no read sees old values.
  void RecalculateStaleOwner() const;
  void SetOwner(TChartSeries* owner) { FOwner = owner; }

  int FCount = 0;
  bool FDateTime = false;
  mutable double FMaxValue = 0;
  mutable double FMinValue = 0;
  QString FName;
  TChartListOrder FOrder = loNone;
  TChartSeries* FOwner = nullptr;
  mutable double FTotal = 0;
  mutable double FTotalABS = 0;
  QString FValueSource;
  bool IDefDateTime = false;
  mutable bool FModified = true;
  enum class TAscendingCheck : unsigned char { Stale, Ascending, NotAscending };
  mutable TAscendingCheck FAscending = TAscendingCheck::Stale;
  enum class TSequenceCheck : unsigned char { Stale, Sequence, NotSequence };
  mutable TSequenceCheck FSequence = TSequenceCheck::Stale;
};

// The indices [First, Last] of the points an ordered list shows between the edge values
// `start` and `end`; First == -1 when no point is at or past `start`.
struct TVisibleRange {
  int First = -1;
  int Last = -1;
};

// The range runs from the first value at or past `start` to the first value at or past
// `end`, less that value when it lies beyond `end` (kept with `keepPointPastEnd`, whose
// drawing joins it to the last visible point); stepping back never goes below index 0.
// A forward scan: it gives that range for any values, sorted or not (SetOrder does not
// sort; null values go last and are never past an edge).
TVisibleRange ScanVisibleRange(const TChartValueList& values, double start, double end, bool keepPointPastEnd);
// The same range by binary search; only for FiniteAscending values and a `start` that is
// not NaN, where "not v >= edge" is "v < edge" and the searches stop where the scan stops.
TVisibleRange SearchVisibleRange(const TChartValueList& values, double start, double end, bool keepPointPastEnd);
// The search where it is exact, else the scan.
TVisibleRange OrderedVisibleRange(const TChartValueList& values, double start, double end, bool keepPointPastEnd);

// The series' value lists in creation order: X first, Y second, extra lists after them.
class TChartValueLists {
public:
  TChartValueLists() = default;
  TChartValueLists(const TChartValueLists&) = delete;
  TChartValueLists& operator=(const TChartValueLists&) = delete;
  ~TChartValueLists() { Clear(); }

  int Count() const { return int(FItems.size()); }
  TChartValueList* operator[](int index) const { return FItems[size_t(index)]; }
  TChartValueList* ValueList(int index) const { return FItems[size_t(index)]; }
  int IndexOf(const TChartValueList* list) const;
  void Add(TChartValueList* list) { FItems.push_back(list); }
  void Insert(int index, TChartValueList* list) { FItems.insert(FItems.begin() + index, list); }
  void Delete(int index) { FItems.erase(FItems.begin() + index); }
  void Remove(TChartValueList* list);
  // Frees every list.
  void Clear();
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  std::vector<TChartValueList*> FItems;
};

}  // namespace plo

namespace plo {
// Where the value lists show a message while loading goes on (the obsolete "Multiplier"
// property); the program's message display installs itself here. By default the text goes
// to Qt's warning output.
extern std::function<void(const QString&)> ValueListShowMessage;
}  // namespace plo
