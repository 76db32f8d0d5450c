/*
 * Builds smoothed or reduced copies of one source and writes them into the function's parent
 * series. The smoothing function passes the finite source points to a TBSpline and samples it at
 * evenly spaced parameters. The down-sampling function either keeps the indexes DouglasPeucker
 * returns, or splits the source into consecutive groups and emits up to four points per group by
 * the chosen method. Both clear the parent first and swap X and Y when the parent's mandatory
 * direction differs from the source's.
 */
#include "functions/SmoothingFunctions.h"

#include "chart/SeriesTypes.h"
#include "panel/PloConst.h"

#include <cmath>

namespace plo {

// ---- TSmoothingFunction ---------------------------------------------------------------------

PLO_PUBLISH(TSmoothingFunction, TPloFunction, table) {
  // Published with their defaults: four fragments per point, interpolation on.
  table.Integer("Factor", &TSmoothingFunction::Factor, &TSmoothingFunction::SetFactor, 4);
  table.Bool("Interpolate", &TSmoothingFunction::Interpolate, &TSmoothingFunction::SetInterpolate, true);
  table.Float("Period", &TSmoothingFunction::Period, &TSmoothingFunction::SetPeriod, 1.0);
}

TSmoothingFunction::TSmoothingFunction(TComponent* owner) : TPloFunction(owner) {
  CanUsePeriod = false;
  SingleSource = true;
  FPeriod = 1;
}

void TSmoothingFunction::AddPoints(TChartSeries* source) {
  if (!source || !ParentSeries()) return;
  TChartSeries& series = *ParentSeries();
  series.Clear();
  // When the parent is drawn the other way round, the curve's X lands in the mandatory list, so
  // that list becomes the ascending one.
  const bool sameDirection = series.YMandatory == source->YMandatory;
  // A series with Z values keeps its own list orders.
  if (!series.HasZValues) {
    series.NotMandatoryValueList->SetOrder(sameDirection ? loAscending : loNone);
    series.MandatoryValueList->SetOrder(sameDirection ? loNone : loAscending);
    series.CalcVisiblePoints = sameDirection;
  }
  auto add = [&](double x, double y) {
    if (series.YMandatory)
      series.AddXY(x, y);
    else
      series.AddXY(y, x);
  };
  const int n = source->Count();
  const TChartValueList& xs = *source->NotMandatoryValueList;
  const TChartValueList& ys = *SourceValueList(source);
  TBSpline spline;
  int lastFinite = -1;
  // Only finite points feed the spline. lastFinite remembers the point to draw when exactly one is
  // left.
  for (int i = 0; i < n; ++i)
    if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
      spline.AddPoint(xs[i], ys[i]);
      lastFinite = i;
    }
  if (spline.Count() == 0) return;
  if (spline.Count() == 1) {  // no curve through one point: the point itself
    add(xs[lastFinite], ys[lastFinite]);
    return;
  }
  spline.SetInterpolated(FInterpolate);
  // Count × Factor is formed in 64 bits so that a large Factor cannot overflow before the cap. For
  // example, 10 points at Factor 4 give 40 fragments, sampled at the 41 parameters 0, 1/40, ...,
  // 1.
  spline.SetFragments(int(std::min<int64_t>(int64_t(spline.Count()) * FFactor, TBSpline::MaxFragments)));
  const int fragments = spline.Fragments();
  for (int k = 0; k <= fragments; ++k) {
    const TBSpline::TVertex v = spline.Value(double(k) / fragments);
    add(v.X, v.Y);
  }
}

// ---- down-sampling --------------------------------------------------------------------------

std::vector<int> DouglasPeucker(const double* x, const double* y, int count, double tolerance) {
  // Under two points there is no segment, so nothing is kept.
  if (count < 2) return {};
  std::vector<char> keep(size_t(count), 0);
  keep[0] = keep[size_t(count - 1)] = 1;
  const double limit = tolerance * tolerance;
  std::vector<std::pair<int, int>> stack{{0, count - 1}};
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    // A range of adjacent indexes has no inner point to test.
    if (i + 1 >= j) continue;
    const double dx = x[j] - x[i], dy = y[j] - y[i];
    const double length = dx * dx + dy * dy;
    double farthest = 0;
    int at = -1;
    for (int k = i + 1; k < j; ++k) {
      // t is the projection of point k onto the chord, scaled by the chord's squared length.
      // Comparing it with 0 and with length tells whether the foot falls before i, after j or
      // between them. A zero-length chord gives t = 0 and the distance to point i, with no
      // division.
      const double t = dx * (x[k] - x[i]) + dy * (y[k] - y[i]);
      double nx, ny;
      if (t <= 0) {
        nx = x[i];
        ny = y[i];
      } else if (t > length) {
        nx = x[j];
        ny = y[j];
      } else {
        nx = x[i] + t / length * dx;
        ny = y[i] + t / length * dy;
      }
      // Distances stay squared and are compared with tolerance squared. With tolerance 1, a point
      // exactly 1 away is dropped, since only a distance above the limit keeps it.
      const double d = (x[k] - nx) * (x[k] - nx) + (y[k] - ny) * (y[k] - ny);
      if (d > farthest) {
        farthest = d;
        at = k;
      }
    }
    // The farthest inner point splits the range and both halves are examined again. Otherwise
    // every inner point of the range is dropped.
    if (at >= 0 && farthest > limit) {
      keep[size_t(at)] = 1;
      // The left part first, as the recursive form would (the order does not change what
      // is kept).
      stack.push_back({at, j});
      stack.push_back({i, at});
    }
  }
  std::vector<int> kept;
  for (int k = 0; k < count; ++k)
    if (keep[size_t(k)]) kept.push_back(k);
  return kept;
}

PLO_PUBLISH(TDownSamplingFunction, TPloFunction, table) {
  table.Integer("DisplayedPointCount", &TDownSamplingFunction::DisplayedPointCount,
                &TDownSamplingFunction::SetDisplayedPointCount, 0)
      .Range(0, IndexPropertyLimit);
  table.Enum("DownSampleMethod", &TDownSamplingFunction::DownSampleMethod, &TDownSamplingFunction::SetDownSampleMethod,
             dsDouglas);
  table.Float("Period", &TDownSamplingFunction::Period, &TDownSamplingFunction::SetPeriod, 1.0);
  table.Float("Tolerance", &TDownSamplingFunction::Tolerance, &TDownSamplingFunction::SetTolerance, 1.0);
}

TDownSamplingFunction::TDownSamplingFunction(TComponent* owner) : TPloFunction(owner) {
  CanUsePeriod = false;
  SingleSource = true;
  FPeriod = 1;
}

void TDownSamplingFunction::AddPoints(TChartSeries* source) {
  // While the function is updating nothing is recomputed and the parent keeps its points.
  if (Updating() || !source || !ParentSeries()) return;
  TChartSeries& series = *ParentSeries();
  series.Clear();
  FReducedSize = 0;
  const int count = source->Count();
  if (count <= 0) return;
  const bool sameDirection = source->YMandatory == series.YMandatory;
  // Same ordering rule as smoothing: the list that receives the source's X is the ascending one.
  series.NotMandatoryValueList->SetOrder(sameDirection ? loAscending : loNone);
  series.MandatoryValueList->SetOrder(sameDirection ? loNone : loAscending);

  const double* x = source->NotMandatoryValueList->Value.data();
  const double* y = SourceValueList(source)->Value.data();
  // With DisplayedPointCount set, for example 10000 source points and 400 displayed, step is 10000
  // / 100 = 100: groups of 100 points, about 100 groups of up to four points each. For dsDouglas
  // that same number serves as the tolerance. Without a count, Tolerance is used as an X width or
  // a distance.
  const double step = FDisplayedPointCount > 0 ? count / (FDisplayedPointCount * 0.25) : FTolerance;
  struct TOut {
    double X, Y;
    bool Null;
  };
  std::vector<TOut> out;
  out.reserve(size_t(count));
  auto put = [&](double ox, double oy, bool null = false) { out.push_back({ox, oy, null}); };

  if (FMethod == dsDouglas) {
    for (int k : DouglasPeucker(x, y, count, step)) put(x[k], y[k]);
  } else {
    const bool byCount = FDisplayedPointCount > 0;
    // The cap keeps the rounded size within int. A size below 1 still yields groups of one point,
    // because each group always takes its first point.
    const int groupPoints = byCount ? int(std::nearbyint(std::min(step, 1e9))) : 0;
    const bool nullVariant = FMethod == dsMinMaxFirstLastNull;
    const double nullValue = source->DefaultNullValue();
    auto isNullY = [&](double v) { return nullVariant && v == nullValue; };
    for (int start = 0; start < count;) {
      double sum = y[start], maxY = y[start], minY = y[start];
      double maxX = x[start], minX = x[start];
      double lastX = x[start], lastY = y[start];
      int nulls = nullVariant && byCount && source->IsNull(start) ? 1 : 0;
      int end = start;
      // A group grows while it holds fewer than groupPoints points or, by width, while the next X
      // lies less than step from the group's first X. A step of 0 gives one point per group.
      while (end + 1 < count &&
             (byCount ? end + 1 - start < groupPoints : std::fabs(x[end + 1] - x[start]) < step)) {
        const int k = ++end;
        // A null after the group's first point never enters the sum, but the group's first null
        // still updates min, max and last.
        if (nullVariant && byCount && source->IsNull(k)) {
          if (++nulls > 1) continue;  // later nulls take no part
        } else {
          sum += y[k];
        }
        if (y[k] > maxY) {
          maxY = y[k];
          maxX = x[k];
        }
        if (y[k] < minY) {
          minY = y[k];
          minX = x[k];
        }
        lastX = x[k];
        lastY = y[k];
      }
      const int size = end - start + 1;
      // Single-value methods place their point at the middle of the group's X span.
      const double middle = (x[start] + x[end]) * 0.5;
      switch (FMethod) {
        case dsMax: put(middle, maxY); break;
        case dsMin: put(middle, minY); break;
        case dsAverage: put(middle, sum / size); break;
        case dsMinMax:
          // The minimum goes at the group's first X and the maximum at its last, wherever they
          // actually occurred.
          put(x[start], minY);
          if (size > 1) put(x[end], maxY);
          break;
        case dsMinMaxFirstLast:
        case dsMinMaxFirstLastNull:
          // Groups of up to three points are emitted as they are, because four summary points
          // would not be fewer.
          if (size == 1) {
            put(x[start], minY, isNullY(minY));
          } else if (size <= 3) {
            for (int k = start; k <= end; ++k) put(x[k], y[k], isNullY(y[k]));
          } else if (!nullVariant) {
            // Four points in X order: the first, then the minimum and maximum in the order they
            // occur, then the last.
            put(x[start], y[start]);
            if (minX < maxX) {
              put(minX, minY);
              put(maxX, maxY);
            } else {
              put(maxX, maxY);
              put(minX, minY);
            }
            put(lastX, lastY);
          } else {
            // Ties in X put the minimum first. Summary points whose X equals one already emitted
            // are left out, so a first point that is also the minimum appears once. Values equal
            // to the source's default null value are flagged as nulls.
            const bool minFirst = !(maxX < minX);
            const double ax = minFirst ? minX : maxX, ay = minFirst ? minY : maxY;
            const double bx = minFirst ? maxX : minX, by = minFirst ? maxY : minY;
            put(x[start], y[start], isNullY(y[start]));
            if (ax != x[start]) put(ax, ay, isNullY(ay));
            if (bx != x[start] && bx != ax) put(bx, by, isNullY(by));
            if (lastX != x[start] && lastX != ax && lastX != bx) put(lastX, lastY, isNullY(lastY));
          }
          break;
        case dsDouglas: break;
      }
      start = end + 1;
    }
  }
  // ReducedSize counts every output point, nulls included.
  FReducedSize = int(out.size());
  for (const TOut& p : out) {
    // The pair is swapped back for a parent drawn the other way round.
    const double px = sameDirection ? p.X : p.Y, py = sameDirection ? p.Y : p.X;
    if (p.Null)
      series.AddNullXY(px, py);
    else
      series.AddXY(px, py);
  }
}

void RegisterSmoothingFunctions() {
  using namespace PloConst;
  // Both classes go into the extended gallery group.
  RegisterFunction(TSmoothingFunction::StaticClass(), PloMsgFunctionSmoothing, PloMsgGalleryExtended, 1);
  RegisterFunction(TDownSamplingFunction::StaticClass(), PloMsgFunctionDownSampling, PloMsgGalleryExtended, 1);
}

void UnregisterSmoothingFunctions() {
  UnregisterFunctions({&TSmoothingFunction::StaticClass(), &TDownSamplingFunction::StaticClass()});
}

}  // namespace plo
