/*
 * Keeps lists of series pointers in a vector. Every indexed read, insert, delete, move and
 * exchange goes through CheckedIndex, so a bad index raises EListError before the vector changes.
 * The chart's list adds a check and a switch for all series being active, and a hit test that asks
 * each active series in turn, from the last entry to the first.
 */
#include "engine/SeriesList.h"

#include "engine/ChartSeries.h"
#include "platform/Exceptions.h"
#include "platform/PlatformConsts.h"

#include <algorithm>

namespace plo {

size_t TCustomSeriesList::CheckedIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError(PlatformConsts::SListIndexError.arg(index));
  return size_t(index);
}

int TCustomSeriesList::IndexOf(const TChartSeries* s) const {
  auto it = std::find(FItems.begin(), FItems.end(), s);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TCustomSeriesList::Add(TChartSeries* s) {
  FItems.push_back(s);
  return Count() - 1;
}

void TCustomSeriesList::Insert(int index, TChartSeries* s) {
  // Count itself is a valid insert position and appends, so it skips the check; any other index
  // must name an existing entry.
  if (index != Count()) CheckedIndex(index);
  FItems.insert(FItems.begin() + index, s);
}

void TCustomSeriesList::Delete(int index) { FItems.erase(FItems.begin() + std::ptrdiff_t(CheckedIndex(index))); }

void TCustomSeriesList::Move(int from, int to) {
  TChartSeries* s = FItems[CheckedIndex(from)];
  CheckedIndex(to);  // the list after the removal is one shorter, and at most as long again
  Delete(from);
  Insert(to, s);
}

void TCustomSeriesList::Exchange(int a, int b) { std::swap(FItems[CheckedIndex(a)], FItems[CheckedIndex(b)]); }

int TCustomSeriesList::Remove(const TChartSeries* s) {
  const int i = IndexOf(s);
  if (i >= 0) Delete(i);
  return i;
}

void TCustomSeriesList::ClearValues() {
  // Walks a copy of the entries, so the loop stays valid if the list changes while a series is
  // cleared.
  for (TChartSeries* s : Items()) s->Clear();
}

void TCustomSeriesList::FillSampleValues(int num) {
  for (TChartSeries* s : Items()) s->FillSampleValues(num);
}

bool TChartSeriesList::AllActive() const {
  return std::all_of(FItems.begin(), FItems.end(), [](TChartSeries* s) { return s->Active(); });
}

void TChartSeriesList::SetAllActive(bool value) {
  for (TChartSeries* s : Items()) s->SetActive(value);
}

TChartSeries* TChartSeriesList::Clicked(int x, int y, int& valueIndex) const {
  // From the last entry down, so of several series hit at the same place the latest one in the
  // list wins.
  for (int i = Count() - 1; i >= 0; --i) {
    TChartSeries* s = FItems[size_t(i)];
    if (!s->Active()) continue;
    valueIndex = s->Clicked(x, y);
    if (valueIndex != -1) return s;
  }
  // Set here too: with an empty list or no active series, Clicked never ran and the argument would
  // keep the caller's value.
  valueIndex = -1;
  return nullptr;
}

}  // namespace plo
