#pragma once
// Small helpers shared by the engine suites.
#include "engine/ChartSeries.h"
#include "engine/SeriesDetail.h"

#include <gtest/gtest.h>

#include <vector>

namespace plo::test {

inline std::vector<double> Values(const TChartValueList& l) {
  std::vector<double> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  return v;
}

inline std::vector<QString> LabelsOf(const TChartSeries& s) {
  std::vector<QString> v;
  for (int i = 0; i < s.Count(); ++i) v.push_back(s.Labels().Labels(i));
  return v;
}

// A series that records every change report it sends (kind and index).
class TRecordingSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  struct Report {
    TValueChange Change;
    int Index;
    bool operator==(const Report&) const = default;
  };
  std::vector<Report> Reports;
  int CountOf(TValueChange c) const {
    int n = 0;
    for (const Report& r : Reports) n += r.Change == c;
    return n;
  }

protected:
  void ValueChanged(TValueChange change, int valueIndex) override {
    if (UpdateDepth() == 0) Reports.push_back({change, valueIndex});
    TChartSeries::ValueChanged(change, valueIndex);
  }
};

// Point i of `copy` equals point i of `source`: X, Y and label.
inline void ExpectSameData(const TChartSeries& source, const TChartSeries& copy) {
  ASSERT_EQ(copy.Count(), source.Count());
  for (int i = 0; i < source.Count(); ++i) {
    ASSERT_EQ((*copy.XValues())[i], (*source.XValues())[i]) << "x at " << i;
    ASSERT_EQ((*copy.YValues())[i], (*source.YValues())[i]) << "y at " << i;
    ASSERT_EQ(copy.Labels().Labels(i), source.Labels().Labels(i)) << "label at " << i;
  }
}

}  // namespace plo::test
