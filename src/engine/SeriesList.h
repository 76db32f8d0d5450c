#pragma once
// Lists of series that do not own them: a chart's series, a series' linked series.
#include <vector>

namespace plo {

class TChartSeries;
class TComponent;

class TCustomSeriesList {
public:
  explicit TCustomSeriesList(TComponent* owner = nullptr) : FOwner(owner) {}
  virtual ~TCustomSeriesList() = default;
  TCustomSeriesList(const TCustomSeriesList&) = delete;
  TCustomSeriesList& operator=(const TCustomSeriesList&) = delete;

  TComponent* Owner() const { return FOwner; }
  int Count() const { return int(FItems.size()); }
  // Indexes outside 0 … Count − 1 raise EListError, here and in Insert (0 … Count), Delete,
  // Move and Exchange, before the list changes.
  TChartSeries* operator[](int index) const { return FItems[CheckedIndex(index)]; }
  TChartSeries* Items(int index) const { return FItems[CheckedIndex(index)]; }
  TChartSeries* First() const { return FItems.empty() ? nullptr : FItems.front(); }
  TChartSeries* Last() const { return FItems.empty() ? nullptr : FItems.back(); }
  int IndexOf(const TChartSeries* s) const;
  int Add(TChartSeries* s);
  void Insert(int index, TChartSeries* s);
  void Delete(int index);
  // Takes the entry at `from` out and puts it back at `to` (an index in the list after
  // the removal).
  void Move(int from, int to);
  void Exchange(int a, int b);
  // Removes the first entry of `s`; returns its former index or -1.
  int Remove(const TChartSeries* s);
  void Clear() { FItems.clear(); }
  // A copy of the entries, for walks that may change the list.
  std::vector<TChartSeries*> Items() const { return FItems; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  void ClearValues();
  void FillSampleValues(int num = 0);

protected:
  size_t CheckedIndex(int index) const;
  TComponent* FOwner;
  std::vector<TChartSeries*> FItems;
};

// A chart's series (the groups and the hit test over points arrive with the axis panel).
class TChartSeriesList : public TCustomSeriesList {
public:
  using TCustomSeriesList::TCustomSeriesList;
  bool AllActive() const;
  void SetAllActive(bool value);
  // The last active series whose Clicked finds a point at (x, y); null and -1 when none.
  TChartSeries* Clicked(int x, int y, int& valueIndex) const;
};

}  // namespace plo
