#pragma once
// Curves fitted to one source: the least-squares polynomial (normal equations solved in
// 80-bit arithmetic on values shifted to their minima), the straight-line and exponential
// trends and the correlation coefficient (two-pass, centred sums, so large offsets keep
// their precision).
#include "engine/ChartFunction.h"

#include <array>

namespace plo {

// The most polynomial coefficients a fit has.
inline constexpr int MaxPolyDegree = 20;
using TDegreeVector = std::array<long double, MaxPolyDegree>;

// The coefficients c[0 .. terms - 1] of the polynomial c0 + c1 x + ... that fits the
// points (x[i], y[i]) best in the least-squares sense. A singular system (the points cannot
// determine that many terms) raises the library's error "Cannot process fitting".
TDegreeVector FitPolynomial(const std::vector<long double>& x, const std::vector<long double>& y, int terms);
// c0 + c1 x + ... + c(terms - 1) x^(terms - 1).
long double EvaluatePolynomial(int terms, const TDegreeVector& coefficients, long double x);

PLO_ENUM(TTypeFitting, cfPolynomial)

class TCustomFittingFunction : public TPloFunction {
  PLO_CLASS(TCustomFittingFunction)
public:
  explicit TCustomFittingFunction(TComponent* owner);
  // Fits source points FirstCalcPoint .. LastCalcPoint and draws the curve over source
  // points FirstPoint .. LastPoint (both clamped to the source), Factor points per
  // interval. Points whose X or Y is not finite take no part in the fit.
  void AddPoints(TChartSeries* source) override;
  // The fitted value at x (of the last fit).
  double GetCurveYValue(const TChartSeries* source, double x) const;

  // The number of coefficients, 1 .. 20; others raise the library's error.
  int PolyDegree() const { return FPolyDegree; }
  void SetPolyDegree(int value);
  TTypeFitting TypeFitting() const { return FTypeFitting; }
  void SetTypeFitting(TTypeFitting value) { SetSetting(FTypeFitting, value); }
  // -1: from the first (to the last) source point.
  int FirstPoint() const { return FFirstPoint; }
  void SetFirstPoint(int value) { SetSetting(FFirstPoint, CheckedInteger("FirstPoint", value)); }
  int LastPoint() const { return FLastPoint; }
  void SetLastPoint(int value) { SetSetting(FLastPoint, CheckedInteger("LastPoint", value)); }
  int FirstCalcPoint() const { return FFirstCalcPoint; }
  void SetFirstCalcPoint(int value) { SetSetting(FFirstCalcPoint, CheckedInteger("FirstCalcPoint", value)); }
  int LastCalcPoint() const { return FLastCalcPoint; }
  void SetLastCalcPoint(int value) { SetSetting(FLastCalcPoint, CheckedInteger("LastCalcPoint", value)); }
  // Curve points per source interval; below 1 stored as 1.
  int Factor() const { return FFactor; }
  void SetFactor(int value) { SetSetting(FFactor, std::max(CheckedInteger("Factor", value), 1)); }

  QString EditorClassName() const override { return QStringLiteral("TCurveFittingEditor"); }

private:
  int FPolyDegree = 5;
  TTypeFitting FTypeFitting = cfPolynomial;
  int FFirstPoint = -1, FLastPoint = -1, FFirstCalcPoint = -1, FLastCalcPoint = -1;
  int FFactor = 1;
  TDegreeVector FAnswer{};
  double FMinYValue = 0;
};

class TCurveFittingFunction : public TCustomFittingFunction {
  PLO_CLASS(TCurveFittingFunction)
public:
  using TCustomFittingFunction::TCustomFittingFunction;
};

PLO_ENUM(TTrendStyle, tsNormal, tsLogarithmic, tsExponential)

// The sums of a trend over a range of points: their count and means, and the centred sums
// of squares and products (Sxx = sum (x - mean x)^2, ...).
struct TTrendSums {
  int Count = 0;
  double MeanX = 0, MeanY = 0, Sxx = 0, Sxy = 0, Syy = 0;
};

// A trend drawn across each period (or the whole source): two points on the curve of the
// style, fitted by least squares. tsNormal: the line y = m x + b. tsExponential: y = m e^(b x),
// the line through (x, ln y). tsLogarithmic: y = m ln x + b, the line through (ln x, y).
class TCustomTrendFunction : public TPloFunction {
  PLO_CLASS(TCustomTrendFunction)
public:
  using TPloFunction::TPloFunction;
  // The trend over source points first .. last (first -1: all): false with fewer than two
  // points; else m and b of the style's curve.
  bool CalculateTrend(double& m, double& b, const TChartSeries* source, int first, int last) const;
  // The correlation coefficient of X and Y over the range: 1 with fewer than two points or
  // a zero spread.
  double Coefficient(const TChartSeries* source, int first, int last) const;
  double Calculate(TChartSeries*, int, int) override { return 0; }
  double CalculateMany(const std::vector<TChartSeries*>&, int) override { return 0; }

  TTrendStyle Style() const { return FStyle; }

protected:
  void DoCalculation(TChartSeries* source, const TChartValueList& xList) override;
  void CalculatePeriod(TChartSeries* source, int first, int last, double position) override;
  // The sums over the range's points whose X and Y are finite, of X and Y as `style` fits
  // them: Y is ln Y for the exponential style (a Y of 0 counts as 0; a negative Y raises the
  // library's error), X is ln X for the logarithmic style (an X of 0 or below raises it).
  TTrendSums Sums(const TChartSeries* source, int first, int last, TTrendStyle style) const;
  // The style's curve with the trend's m and b, at x.
  double TrendValue(double m, double b, double x) const;
  TTrendStyle FStyle = tsNormal;
};

class TTrendFunction : public TCustomTrendFunction {
  PLO_CLASS(TTrendFunction)
public:
  using TCustomTrendFunction::TCustomTrendFunction;
};

class TExpTrendFunction : public TCustomTrendFunction {
  PLO_CLASS(TExpTrendFunction)
public:
  explicit TExpTrendFunction(TComponent* owner);
};

// The correlation coefficient as one point (or a level line across the source).
class TCorrelationFunction : public TCustomTrendFunction {
  PLO_CLASS(TCorrelationFunction)
public:
  using TCustomTrendFunction::TCustomTrendFunction;
  double Calculate(TChartSeries* source, int first, int last) override { return Coefficient(source, first, last); }
  // The coefficient on the right axis, which spans -1 .. 1.
  void PrepareForGallery(TCustomAxisPanel& chart) override;

protected:
  void CalculatePeriod(TChartSeries* source, int first, int last, double position) override;
};

// Registers the fitting functions (class registry and function gallery); the unregistering
// takes them out of the gallery again.
void RegisterFittingFunctions();
void UnregisterFittingFunctions();

}  // namespace plo
