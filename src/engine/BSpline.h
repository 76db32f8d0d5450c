#pragma once
// The uniform cubic B-spline (plain, or interpolating through its points by a tridiagonal
// solve), and the smoothing of a series' polyline built on it (TSmoothPoints, a series'
// Smoothing setting). The smoothing function (functions/SmoothingFunctions.h) draws a
// source with the same spline.
#include "canvas/Canvas3D.h"
#include "platform/Graphics.h"
#include "platform/TypeInfo.h"

#include <algorithm>
#include <vector>

namespace plo {

class TChartSeries;

// A uniform cubic B-spline through (or near) a list of points, evaluated at t in 0 .. 1.
class TBSpline {
public:
  struct TVertex {
    double X = 0, Y = 0;
    bool operator==(const TVertex&) const = default;
  };
  // At most this many fragments (the smoothing's output stays at 601 points).
  static constexpr int MaxFragments = 600;

  void Clear();
  void AddPoint(double x, double y);
  int Count() const { return int(FPoints.size()); }
  // The curve passes through the points (true) or is pulled towards them (false).
  bool Interpolated() const { return FInterpolated; }
  void SetInterpolated(bool value);
  // Values above MaxFragments are stored as MaxFragments, below 1 as 1.
  int Fragments() const { return FFragments; }
  void SetFragments(int value) { FFragments = std::clamp(value, 1, MaxFragments); }
  // The control vertices are up to date.
  bool Build() const { return FBuild; }
  int NumberOfVertices();
  // Computes the control vertices: the points themselves, or, interpolated, the solution
  // of the tridiagonal system that makes the curve pass through them; then a phantom
  // vertex beyond each end. O(n) in time and memory.
  void Rebuild();
  // The curve at t (0: the first point, 1: the last); (0, 0) with fewer than two points.
  TVertex Value(double t);

private:
  std::vector<TVertex> FPoints;
  std::vector<TVertex> FVertices;  // 0 .. n + 1
  bool FBuild = false;
  bool FInterpolated = false;
  int FFragments = 100;
};

// A series' polyline drawn smooth: the points as a B-spline of (point count × Factor)
// fragments (at most TBSpline::MaxFragments), through the points (Interpolate) or pulled
// towards them.
class TSmoothPoints : public TPersistent {
  PLO_CLASS(TSmoothPoints)
public:
  // Owned by `series`, which a change of Active or Interpolate repaints.
  explicit TSmoothPoints(TChartSeries* series = nullptr) : FSeries(series) {}

  bool Active() const { return FActive; }
  void SetActive(bool value);
  bool Interpolate() const { return FInterpolate; }
  void SetInterpolate(bool value);
  // Fragments per point (not stored); below 1 stored as 1.
  int Factor() const { return FFactor; }
  void SetFactor(int value) { FFactor = std::max(value, 1); }

  // The smoothed polyline of points[0 .. high]: Fragments + 1 points, the first and last
  // being points[0] and points[high]; rounded to whole pixels (halves to even). Fewer than
  // two points are returned as they are, there being no curve to draw through them.
  std::vector<TPoint> Calculate(const TPoint* points, int high) const;
  std::vector<TPointFloat> CalculateFloat(const TPointFloat* points, int high) const;

  void Assign(const TPersistent& source) override;

private:
  // The spline through points[0 .. high], ready to evaluate.
  TBSpline Spline(const TPointFloat* points, int high) const;
  void Changed();

  TChartSeries* FSeries;
  bool FActive = false;
  bool FInterpolate = false;
  int FFactor = 4;
};

void RegisterBSpline();

}  // namespace plo
