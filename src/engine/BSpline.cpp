/*
 * Smooths a polyline by building a uniform cubic B-spline through or near its points and sampling
 * it evenly. TBSpline collects points and marks itself stale on every change. On the first query
 * it rebuilds its control vertices: either the points themselves, or, when interpolating, vertices
 * solved so that the curve passes through the points. A mirrored phantom vertex is added at each
 * end. TSmoothPoints holds the published Active and Interpolate settings and repaints its series
 * when either changes. It turns a point array into Fragments+1 samples of such a spline, rounded
 * for integer points.
 */
#include "engine/BSpline.h"

#include "engine/ChartSeries.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace plo {

// ---- TBSpline -------------------------------------------------------------------------------

void TBSpline::Clear() {
  FPoints.clear();
  FVertices.clear();
  FBuild = false;
  FInterpolated = false;
  FFragments = 100;
}

void TBSpline::AddPoint(double x, double y) {
  FPoints.push_back({x, y});
  // Any new point invalidates the built vertices; the next query rebuilds them.
  FBuild = false;
}

void TBSpline::SetInterpolated(bool value) {
  if (value == FInterpolated) return;
  FInterpolated = value;
  FBuild = false;
}

int TBSpline::NumberOfVertices() {
  if (!FBuild) Rebuild();
  return Count();
}

namespace {

// Coordinates closer than this are one point for the interpolation.
constexpr double CoincidentDistance = 1e-5;

bool Coincide(const TBSpline::TVertex& a, const TBSpline::TVertex& b) {
  return std::fabs(a.X - b.X) < CoincidentDistance && std::fabs(a.Y - b.Y) < CoincidentDistance;
}

}  // namespace

void TBSpline::Rebuild() {
  const int n = Count();
  // Slots 1..n hold the points or solved vertices, and slots 0 and n+1 the phantoms; with fewer
  // than two points every slot stays zero.
  FVertices.assign(size_t(n) + 2, TVertex{});
  if (n < 2) {
    FBuild = true;
    return;
  }
  std::copy(FPoints.begin(), FPoints.end(), FVertices.begin() + 1);
  if (FInterpolated && n >= 3) {
    // Row i asks the curve at knot i, (C[i-1] + 4 C[i] + C[i+1]) / 6, to be point i; the end
    // rows, and the rows of three coinciding points, ask C[i] to be the point itself. The
    // system is tridiagonal: solved in O(n) (elimination without pivoting, as the matrix is
    // diagonally dominant).
    std::vector<double> lower(size_t(n), 0.0), diag(size_t(n), 1.0), upper(size_t(n), 0.0);
    for (int i = 1; i < n - 1; ++i) {
      lower[size_t(i)] = 1.0 / 6;
      diag[size_t(i)] = 2.0 / 3;
      upper[size_t(i)] = 1.0 / 6;
    }
    // Only interior runs from i-1 to i+1 within 1..n-2 are checked; their rows become identity, so
    // three equal vertices make the curve hit that point exactly.
    for (int i = 2; i < n - 2;) {
      if (Coincide(FPoints[size_t(i - 1)], FPoints[size_t(i)]) && Coincide(FPoints[size_t(i)], FPoints[size_t(i + 1)])) {
        for (int r = i - 1; r <= i + 1; ++r) {
          lower[size_t(r)] = upper[size_t(r)] = 0;
          diag[size_t(r)] = 1;
        }
        i += 2;
      } else {
        i += 1;
      }
    }
    std::vector<TVertex> rhs(FPoints);
    for (int i = 1; i < n; ++i) {
      // Forward elimination of the tridiagonal system. Example n=3: rows 0 and 2 are identity, so
      // c1 solves (p0+4c1+p2)/6=p1, giving c1=(6p1-p0-p2)/4.
      const double w = lower[size_t(i)] / diag[size_t(i - 1)];
      diag[size_t(i)] -= w * upper[size_t(i - 1)];
      rhs[size_t(i)].X -= w * rhs[size_t(i - 1)].X;
      rhs[size_t(i)].Y -= w * rhs[size_t(i - 1)].Y;
    }
    TVertex* c = FVertices.data() + 1;
    // Back substitution, from the last vertex to the first.
    c[n - 1] = {rhs[size_t(n - 1)].X / diag[size_t(n - 1)], rhs[size_t(n - 1)].Y / diag[size_t(n - 1)]};
    for (int i = n - 2; i >= 0; --i)
      c[i] = {(rhs[size_t(i)].X - upper[size_t(i)] * c[i + 1].X) / diag[size_t(i)],
              (rhs[size_t(i)].Y - upper[size_t(i)] * c[i + 1].Y) / diag[size_t(i)]};
  }
  // Phantom vertices: the curve ends exactly at the end vertices.
  TVertex* v = FVertices.data();
  // Making v[1] the midpoint of v[0] and v[2] gives (v0+4v1+v2)/6 = v1, so the curve starts at
  // v[1].
  v[0] = {2 * v[1].X - v[2].X, 2 * v[1].Y - v[2].Y};
  v[n + 1] = {2 * v[n].X - v[n - 1].X, 2 * v[n].Y - v[n - 1].Y};
  FBuild = true;
}

TBSpline::TVertex TBSpline::Value(double t) {
  const int n = Count();
  if (n < 2) return {};
  if (!FBuild) Rebuild();
  // Maps t in [0,1] onto knot positions 1..n, so t=0 and t=1 land on the end vertices.
  const double a = (n - 1) * t + 1;
  const int c = std::max(0, int(a - 1));
  TVertex result;
  // Only vertices within distance 2 of a get a weight; the cap n+1 keeps j inside the array.
  // Example n=4, t=0.5: a=2.5 and j=1..4 get weights 1/48, 23/48, 23/48, 1/48.
  for (int j = c; j <= std::min(c + 3, n + 1); ++j) {
    const double d = std::fabs(j - a);
    double w = 0;
    if (d < 1)
      w = 2.0 / 3 - d * d + d * d * d / 2;
    else if (d < 2)
      w = (2 - d) * (2 - d) * (2 - d) / 6;
    result.X += w * FVertices[size_t(j)].X;
    result.Y += w * FVertices[size_t(j)].Y;
  }
  return result;
}

// ---- TSmoothPoints -------------------------------------------------------------------------

PLO_PUBLISH(TSmoothPoints, TPersistent, table) {
  table.Bool("Active", &TSmoothPoints::Active, &TSmoothPoints::SetActive, false);
  table.Bool("Interpolate", &TSmoothPoints::Interpolate, &TSmoothPoints::SetInterpolate, false);
}

void TSmoothPoints::Changed() {
  if (FSeries) FSeries->Repaint();
}

void TSmoothPoints::SetActive(bool value) {
  if (value == FActive) return;
  FActive = value;
  Changed();
}

void TSmoothPoints::SetInterpolate(bool value) {
  if (value == FInterpolate) return;
  FInterpolate = value;
  Changed();
}

void TSmoothPoints::Assign(const TPersistent& source) {
  if (const auto* s = dynamic_cast<const TSmoothPoints*>(&source)) {
    FFactor = s->FFactor;
    SetInterpolate(s->FInterpolate);
    // Each setter repaints only when its value differs; FFactor is copied without a repaint.
    SetActive(s->FActive);
    return;
  }
  TPersistent::Assign(source);
}

TBSpline TSmoothPoints::Spline(const TPointFloat* points, int high) const {
  TBSpline spline;
  for (int i = 0; i <= high; ++i) spline.AddPoint(points[i].X, points[i].Y);
  spline.SetInterpolated(FInterpolate);
  // The product is taken in 64 bits so it can't overflow, then capped; for example, 10 points with
  // factor 4 give 40 fragments.
  spline.SetFragments(int(std::min<int64_t>((int64_t(high) + 1) * FFactor, TBSpline::MaxFragments)));
  return spline;
}

std::vector<TPointFloat> TSmoothPoints::CalculateFloat(const TPointFloat* points, int high) const {
  // With fewer than two points the input is returned unchanged, and a negative high gives an empty
  // result.
  if (high < 1) return std::vector<TPointFloat>(points, points + std::max(high + 1, 0));
  TBSpline spline = Spline(points, high);
  const int fragments = spline.Fragments();
  std::vector<TPointFloat> result(size_t(fragments) + 1);
  // k runs from 0 to fragments, so the first and last samples are the end points.
  for (int k = 0; k <= fragments; ++k) {
    const TBSpline::TVertex v = spline.Value(double(k) / fragments);
    result[size_t(k)] = {v.X, v.Y};
  }
  return result;
}

std::vector<TPoint> TSmoothPoints::Calculate(const TPoint* points, int high) const {
  std::vector<TPointFloat> exact(size_t(std::max(high + 1, 0)));
  for (size_t i = 0; i < exact.size(); ++i) exact[i] = {double(points[i].X), double(points[i].Y)};
  const std::vector<TPointFloat> smooth = CalculateFloat(exact.data(), high);
  std::vector<TPoint> result(smooth.size());
  // Each smoothed coordinate is rounded back to an integer.
  for (size_t i = 0; i < smooth.size(); ++i) result[i] = {int(Round(smooth[i].X)), int(Round(smooth[i].Y))};
  return result;
}

// Adds TSmoothPoints to the class registry.
void RegisterBSpline() { RegisterClasses({&TSmoothPoints::StaticClass()}); }

}  // namespace plo
