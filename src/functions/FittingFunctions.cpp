/*
 * Fits curves to one source series and writes them into the function's parent series. The
 * polynomial fit shifts the source's X and Y by their minima, solves the least-squares normal
 * equations in long double and keeps the coefficients in FAnswer; GetCurveYValue reuses them, so
 * it answers for the last AddPoints only. The trend classes share Sums, whose means and centred
 * sums feed CalculateTrend (line or exponential) and Coefficient (correlation). CalculatePeriod
 * turns those into two end points or, for correlation, one value. The register functions add the
 * four published classes to the gallery and take them out again.
 */
#include "functions/FittingFunctions.h"

#include "chart/SeriesTypes.h"
#include "engine/AxisPanel.h"
#include "panel/PloConst.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace plo {

// ---- polynomials ----

TDegreeVector FitPolynomial(const std::vector<long double>& x, const std::vector<long double>& y, int terms) {
  // The fixed arrays hold MaxPolyDegree terms, so terms must lie in 1 .. MaxPolyDegree, the range
  // SetPolyDegree enforces; x and y are read as pairs of the same length.
  const int n = terms;
  // The normal equations A c = B: A[j][k] = sum x^(j+k), B[k] = sum x^k y.
  long double a[MaxPolyDegree][MaxPolyDegree] = {};
  long double b[MaxPolyDegree] = {};
  long double powers[MaxPolyDegree];
  // Each point adds the products of its powers: with terms 2 and points (0, 1) and (1, 3), A
  // becomes [[2, 1], [1, 1]] and B becomes [4, 3].
  for (size_t i = 0; i < x.size(); ++i) {
    powers[0] = 1;
    for (int k = 1; k < n; ++k) powers[k] = powers[k - 1] * x[i];
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) a[j][k] += powers[j] * powers[k];
      b[j] += powers[j] * y[i];
    }
  }
  constexpr long double Singular = 1e-15L;
  // Gaussian elimination with partial pivoting (the upper row wins ties).
  for (int j = 0; j < n - 1; ++j) {
    // Worked on A [[2, 1], [1, 1]] and B [4, 3]: row 0 stays the pivot, f = 0.5 leaves a[1][1] =
    // 0.5 and b[1] = 1, and back substitution then gives c1 = 2 and c0 = (4 − 2) / 2 = 1, so y = 1
    // + 2x.
    int pivot = j;
    for (int r = j + 1; r < n; ++r)
      if (std::fabs(a[r][j]) > std::fabs(a[pivot][j])) pivot = r;
    if (pivot != j) {
      for (int k = j; k < n; ++k) std::swap(a[j][k], a[pivot][k]);
      std::swap(b[j], b[pivot]);
    }
    // A pivot still below 1e-15 after the row swap means the column cannot be eliminated. With no
    // usable points A is all zero, so this check, or the one after the loop for a single term,
    // throws.
    if (std::fabs(a[j][j]) < Singular) throw ChartException(PloConst::PloMsgCannotFit);
    for (int r = j + 1; r < n; ++r) {
      const long double f = a[r][j] / a[j][j];
      for (int k = j; k < n; ++k) a[r][k] -= f * a[j][k];
      b[r] -= f * b[j];
    }
  }
  // The loop stops one row short, so the last diagonal entry is checked here.
  if (std::fabs(a[n - 1][n - 1]) < Singular) throw ChartException(PloConst::PloMsgCannotFit);
  TDegreeVector c{};
  // Back substitution from the last row up; the coefficients from index terms on stay 0.
  for (int j = n - 1; j >= 0; --j) {
    long double sum = b[j];
    for (int l = j + 1; l < n; ++l) sum -= a[j][l] * c[size_t(l)];
    c[size_t(j)] = sum / a[j][j];
  }
  return c;
}

long double EvaluatePolynomial(int terms, const TDegreeVector& coefficients, long double x) {
  // For terms 3 and coefficients 1, 2, 3 at x = 2 this computes (3 · 2 + 2) · 2 + 1 = 17.
  long double result = 0;  // Horner's scheme
  for (int k = terms - 1; k >= 0; --k) result = result * x + coefficients[size_t(k)];
  return result;
}

// ---- curve fitting ----

PLO_PUBLISH(TCustomFittingFunction, TPloFunction, table) {
  table.Integer("Factor", &TCustomFittingFunction::Factor, &TCustomFittingFunction::SetFactor, 1);
  table.Integer("FirstCalcPoint", &TCustomFittingFunction::FirstCalcPoint, &TCustomFittingFunction::SetFirstCalcPoint,
                -1)
      .Range(-1, IndexPropertyLimit);
  table.Integer("FirstPoint", &TCustomFittingFunction::FirstPoint, &TCustomFittingFunction::SetFirstPoint, -1)
      .Range(-1, IndexPropertyLimit);
  table.Integer("LastCalcPoint", &TCustomFittingFunction::LastCalcPoint, &TCustomFittingFunction::SetLastCalcPoint,
                -1)
      .Range(-1, IndexPropertyLimit);
  table.Integer("LastPoint", &TCustomFittingFunction::LastPoint, &TCustomFittingFunction::SetLastPoint, -1)
      .Range(-1, IndexPropertyLimit);
  table.Float("Period", &TCustomFittingFunction::Period, &TCustomFittingFunction::SetPeriod, 1.0);
  // The setter refuses every degree outside 1 .. MaxPolyDegree with the library's message.
  table.Integer("PolyDegree", &TCustomFittingFunction::PolyDegree, &TCustomFittingFunction::SetPolyDegree, 5)
      .AnyInteger();
  table.Enum("TypeFitting", &TCustomFittingFunction::TypeFitting, &TCustomFittingFunction::SetTypeFitting,
             cfPolynomial);
}

TCustomFittingFunction::TCustomFittingFunction(TComponent* owner) : TPloFunction(owner) {
  // The fit always takes one source as a whole, without periods.
  CanUsePeriod = false;
  FPeriod = 1;
  SingleSource = true;
}

void TCustomFittingFunction::SetPolyDegree(int value) {
  if (value < 1 || value > MaxPolyDegree) throw ChartException(PloConst::PloMsgPolyDegreeRange);
  SetSetting(FPolyDegree, value);
}

void TCustomFittingFunction::AddPoints(TChartSeries* source) {
  if (!source || !ParentSeries()) return;
  TChartSeries& series = *ParentSeries();
  series.Clear();
  const int count = source->Count();
  // With fewer source points than coefficients the parent stays empty and FAnswer keeps the
  // previous fit.
  if (count < FPolyDegree) return;
  const TChartValueList& xs = *source->NotMandatoryValueList;
  const TChartValueList& ys = *SourceValueList(source);
  // Shifting X and Y by their minima keeps the powers of large values small, so the normal
  // equations lose less precision; curve and GetCurveYValue add the minima back.
  const double minX = xs.MinValue();
  FMinYValue = ys.MinValue();
  // A FirstCalcPoint of -1 means 0 and a LastCalcPoint of -1 means the last point. A first beyond
  // the last returns with the series left empty.
  const int first = std::max(FFirstCalcPoint, 0);
  const int last = FLastCalcPoint == -1 ? count - 1 : std::min(FLastCalcPoint, count - 1);
  if (last - first + 1 < 1) return;
  std::vector<long double> x, y;
  x.reserve(size_t(last - first + 1));
  y.reserve(size_t(last - first + 1));
  for (int i = first; i <= last; ++i) {
    // Non-finite points are skipped so that a NaN cannot spread through every sum.
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
    x.push_back((long double)xs[i] - minX);
    y.push_back((long double)ys[i] - FMinYValue);
  }
  FAnswer = FitPolynomial(x, y, FPolyDegree);
  // The drawn range, clamped to the source at both ends.
  const int from = std::clamp(FFirstPoint < 0 ? 0 : FFirstPoint, 0, count - 1);
  const int to = std::clamp(FLastPoint < 0 ? count - 1 : FLastPoint, 0, count - 1);
  // For a series whose Y is not mandatory, the curve value is stored as X and the position as Y.
  auto curve = [&](double at) { return double(EvaluatePolynomial(FPolyDegree, FAnswer, at - minX) + FMinYValue); };
  auto add = [&](double at) {
    const double v = curve(at);
    if (series.YMandatory)
      series.AddXY(at, v);
    else
      series.AddXY(v, at);
  };
  // Each interval gets Factor evenly spaced points: with Factor 3 between X 0 and 3 they fall at
  // 0, 1 and 2. The interval's end is the next interval's start, and the very last point is added
  // once after the loop.
  for (int i = from; i < to; ++i) {
    add(xs[i]);
    for (int k = 1; k < FFactor; ++k) add(xs[i] + k * (xs[i + 1] - xs[i]) / FFactor);
  }
  if (from <= to) add(xs[to]);
}

double TCustomFittingFunction::GetCurveYValue(const TChartSeries* source, double x) const {
  // The shift must match the fit's, so the source's minimum X has to be the one it had at the last
  // AddPoints.
  const double minX = source->NotMandatoryValueList->MinValue();
  return double(EvaluatePolynomial(FPolyDegree, FAnswer, (long double)x - minX) + FMinYValue);
}

PLO_PUBLISH(TCurveFittingFunction, TCustomFittingFunction, table) {}

// ---- trends ----

PLO_PUBLISH(TCustomTrendFunction, TPloFunction, table) {}

// A negative first means the whole source and overrides last.
TTrendSums TCustomTrendFunction::Sums(const TChartSeries* source, int first, int last, TTrendStyle style) const {
  if (first < 0) {
    first = 0;
    last = source->Count() - 1;
  }
  const TChartValueList& xs = *source->NotMandatoryValueList;
  const TChartValueList& ys = *SourceValueList(source);
  auto xAt = [&](int i) {
    const double x = xs[i];
    if (style != tsLogarithmic) return x;
    // usable has already dropped non-finite X, so this rejects only 0 and negative X.
    if (!(x > 0)) throw ChartException(Format(PloConst::PloMsgLogTrendNotPositive, FloatToStr(x)));
    return std::log(x);
  };
  auto yAt = [&](int i) {
    const double y = ys[i];
    if (style != tsExponential) return y;
    // A zero Y counts as 0 in the log domain instead of failing.
    if (y == 0) return 0.0;
    if (y < 0) throw ChartException(Format(PloConst::PloMsgExpTrendNegative, FloatToStr(y)));
    return std::log(y);
  };
  auto usable = [&](int i) { return std::isfinite(xs[i]) && std::isfinite(ys[i]); };
  TTrendSums s;
  // Two passes: the means, then the sums of the centred values.
  for (int i = first; i <= last; ++i)
    if (usable(i)) {
      ++s.Count;
      s.MeanX += xAt(i);
      s.MeanY += yAt(i);
    }
  // With no usable point every sum stays 0, and callers treat Count 0 like any count below two.
  if (s.Count == 0) return s;
  // Centring on the means before squaring keeps precision when all values share a large offset.
  s.MeanX /= s.Count;
  s.MeanY /= s.Count;
  for (int i = first; i <= last; ++i)
    if (usable(i)) {
      const double dx = xAt(i) - s.MeanX, dy = yAt(i) - s.MeanY;
      s.Sxx += dx * dx;
      s.Sxy += dx * dy;
      s.Syy += dy * dy;
    }
  return s;
}

bool TCustomTrendFunction::CalculateTrend(double& m, double& b, const TChartSeries* source, int first,
                                          int last) const {
  const TTrendSums s = Sums(source, first, last, FStyle);
  if (s.Count < 2) return false;
  if (FStyle != tsExponential) {  // a line through (x, y) or (ln x, y)
    // When all X are equal (Sxx 0) no slope exists, so the line falls back to y = x.
    if (s.Sxx != 0) {
      m = s.Sxy / s.Sxx;
      b = s.MeanY - m * s.MeanX;
    } else {
      m = 1;
      b = 0;
    }
    return true;
  }
  // The line is fitted to ln y against x: its slope becomes the exponent b and its intercept gives
  // m = e^(mean ln y − b · mean x). For (0, 1) and (1, e) the logs 0 and 1 give b = 1 and m =
  // e^(0.5 − 0.5) = 1, so y = e^x.
  b = s.Sxx != 0 ? s.Sxy / s.Sxx : 1;
  m = std::exp(s.MeanY - b * s.MeanX);
  return true;
}

double TCustomTrendFunction::Coefficient(const TChartSeries* source, int first, int last) const {
  // Always computed on plain X and Y, whatever the style.
  const TTrendSums s = Sums(source, first, last, tsNormal);
  if (s.Count < 2) return 1;
  const double d = std::sqrt(s.Sxx * s.Syy);
  return d == 0 ? 1 : s.Sxy / d;
}

void TCustomTrendFunction::DoCalculation(TChartSeries* source, const TChartValueList& xList) {
  // A period of 0 treats the whole source as one range; otherwise the base class splits it by
  // period.
  if (FPeriod == 0)
    CalculatePeriod(source, 0, source->Count() - 1, 0);
  else
    CalculateByPeriod(source, xList);
}

void TCustomTrendFunction::CalculatePeriod(TChartSeries* source, int first, int last, double) {
  double m, b;
  if (!CalculateTrend(m, b, source, first, last)) return;
  const TChartValueList& xs = *source->NotMandatoryValueList;
  double x0, x1;
  // With an ordered X list the range's first and last X are its ends. Without an order, the
  // minimum and maximum X of the whole list are used, even for one period's range.
  if (xs.Order() != loNone) {
    x0 = xs[first];
    x1 = xs[last];
  } else {
    x0 = xs.MinValue();
    x1 = xs.MaxValue();
  }
  AddFunctionPoint(source->YMandatory, x0, TrendValue(m, b, x0));
  AddFunctionPoint(source->YMandatory, x1, TrendValue(m, b, x1));
}

double TCustomTrendFunction::TrendValue(double m, double b, double x) const {
  switch (FStyle) {
    case tsExponential: return m * std::exp(b * x);
    case tsLogarithmic: return m * std::log(x) + b;
    case tsNormal: break;
  }
  return m * x + b;
}

PLO_PUBLISH(TTrendFunction, TCustomTrendFunction, table) {}
PLO_PUBLISH(TExpTrendFunction, TCustomTrendFunction, table) {}

TExpTrendFunction::TExpTrendFunction(TComponent* owner) : TCustomTrendFunction(owner) { FStyle = tsExponential; }

PLO_PUBLISH(TCorrelationFunction, TCustomTrendFunction, table) {}

void TCorrelationFunction::CalculatePeriod(TChartSeries* source, int first, int last, double) {
  const double r = Coefficient(source, first, last);
  TChartSeries& series = *ParentSeries();
  // A series that allows a single point gets the bare coefficient. Any other series gets a level
  // line from the minimum to the maximum X of the whole source.
  if (series.AllowSinglePoint) {
    series.Add(r);
    return;
  }
  const TChartValueList& xs = *source->NotMandatoryValueList;
  AddFunctionPoint(source->YMandatory, xs.MinValue(), r);
  AddFunctionPoint(source->YMandatory, xs.MaxValue(), r);
}

void TCorrelationFunction::PrepareForGallery(TCustomAxisPanel& chart) {
  TCustomTrendFunction::PrepareForGallery(chart);
  // The coefficient always lies in -1 .. 1, so the right axis is fixed to exactly that span.
  if (ParentSeries()) ParentSeries()->SetVertAxis(aRightAxis);
  chart.RightAxis()->SetMinMax(-1, 1);
}

void RegisterFittingFunctions() {
  using namespace PloConst;
  // Each class goes into the extended gallery group under its message as caption.
  RegisterFunction(TCurveFittingFunction::StaticClass(), PloMsgFunctionCurveFitting, PloMsgGalleryExtended, 1);
  RegisterFunction(TTrendFunction::StaticClass(), PloMsgFunctionTrend, PloMsgGalleryExtended, 1);
  RegisterFunction(TExpTrendFunction::StaticClass(), PloMsgFunctionExpTrend, PloMsgGalleryExtended, 1);
  RegisterFunction(TCorrelationFunction::StaticClass(), PloMsgFunctionCorrelation, PloMsgGalleryExtended, 1);
}

void UnregisterFittingFunctions() {
  UnregisterFunctions({&TCurveFittingFunction::StaticClass(), &TTrendFunction::StaticClass(),
                       &TExpTrendFunction::StaticClass(), &TCorrelationFunction::StaticClass()});
}

}  // namespace plo
