#pragma once
// Smoother and smaller copies of one source: the smoothing function (the source drawn as
// a uniform cubic B-spline, engine/BSpline.h) and the down-sampling function
// (Douglas–Peucker, or one to four points per group).
#include "engine/BSpline.h"
#include "engine/ChartFunction.h"

namespace plo {

// The source drawn as a B-spline of Count × Factor fragments (at most 600).
class TSmoothingFunction : public TPloFunction {
  PLO_CLASS(TSmoothingFunction)
public:
  explicit TSmoothingFunction(TComponent* owner);
  void AddPoints(TChartSeries* source) override;
  QString EditorClassName() const override { return QStringLiteral("TSmoothFuncEditor"); }

  bool Interpolate() const { return FInterpolate; }
  void SetInterpolate(bool value) { SetSetting(FInterpolate, value); }
  // Fragments per source point; below 1 stored as 1.
  int Factor() const { return FFactor; }
  void SetFactor(int value) { SetSetting(FFactor, std::max(CheckedInteger("Factor", value), 1)); }

private:
  bool FInterpolate = true;
  int FFactor = 4;
};

PLO_ENUM(TDownSampleMethod, dsDouglas, dsMax, dsMin, dsMinMax, dsAverage, dsMinMaxFirstLast,
         dsMinMaxFirstLastNull)

// The indexes of the points that the Douglas–Peucker reduction keeps with `tolerance`
// (distances compared squared), ascending; both ends always. An explicit stack of index
// ranges: no recursion however long the data.
std::vector<int> DouglasPeucker(const double* x, const double* y, int count, double tolerance);

// The whole source reduced to fewer points that keep its shape.
class TDownSamplingFunction : public TPloFunction {
  PLO_CLASS(TDownSamplingFunction)
public:
  explicit TDownSamplingFunction(TComponent* owner);
  void AddPoints(TChartSeries* source) override;

  TDownSampleMethod DownSampleMethod() const { return FMethod; }
  void SetDownSampleMethod(TDownSampleMethod value) { SetSetting(FMethod, value); }
  // The Douglas–Peucker distance, or the X width of a group; negative stored as 0.
  double Tolerance() const { return FTolerance; }
  void SetTolerance(double value) { SetSetting(FTolerance, std::max(value, 0.0)); }
  // Above 0: the groups hold count / (DisplayedPointCount / 4) points each. Stored without
  // recalculating.
  int DisplayedPointCount() const { return FDisplayedPointCount; }
  void SetDisplayedPointCount(int value) { FDisplayedPointCount = CheckedInteger("DisplayedPointCount", value); }
  // The number of points of the last reduction.
  int ReducedSize() const { return FReducedSize; }

private:
  TDownSampleMethod FMethod = dsDouglas;
  double FTolerance = 1.0;
  int FDisplayedPointCount = 0;
  int FReducedSize = 0;
};

// Registers the smoothing and down-sampling functions (class registry and function
// gallery); the unregistering takes them out of the gallery again.
void RegisterSmoothingFunctions();
void UnregisterSmoothingFunctions();

}  // namespace plo
