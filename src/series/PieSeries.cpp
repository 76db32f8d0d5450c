/*
 * TCircledSeries keeps the pie's ellipse. CalcCircleRect fits it into bounds, with room for marks,
 * even sizes and an optional round look on the device. AngleToPos and PointToAngle convert between
 * angles and pixels, rotation included, and several settings spread to sibling series of the same
 * or an ancestor class. TPieSeries lays out in DoBeforeDrawChart (other-slice grouping, biggest
 * explode, circle, frame, concentric rings) and DoBeforeDrawValues (explode shrink, angles).
 * Grouping and angles are cached and rebuilt when their stale flags are set, and FAngles has one
 * extra entry at index Count() for the other slice. While active on a canvas without full
 * rotation, a pie replaces the chart's 3D view and puts it back later.
 */
#include "series/PieSeries.h"

#include "canvas/View3DOptions.h"
#include "chart/SeriesTypes.h"
#include "engine/ChartAxis.h"
#include "engine/SeriesMarks.h"
#include "panel/PloConst.h"
#include "platform/SysUtils.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plo {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;
// Points along the outer (and the hole's) edge of a slice's click polygon.
constexpr int ClickArcPoints = 32;
constexpr TColor CircleShadowColor = TColor(0xA0A0A0);
// Ring brushes' colours: a dark outer band, a light line, a middle-grey face.
constexpr TColor FrameOuterColor = TColor(0x404040);
constexpr TColor FrameMiddleColor = TColor(0xE0E0E0);
constexpr TColor FrameInnerColor = TColor(0x808080);
// The rings' shares of the frame's width, from the outside in, in percent.
constexpr int FrameOuterShare = 20, FrameMiddleShare = 10;

// Hatch styles are cycled by point index (valueIndex % 6) when patterns or monochrome are on.
constexpr TBrushStyle SlicePatterns[] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};

// The library's rounding (halves to even), as every pixel of the charts takes.
int RoundInt(double v) { return int(Round(v)); }

// The value a slice takes: its magnitude; a point that is not finite counts as empty.
double SliceValue(double v) { return std::isfinite(v) ? std::fabs(v) : 0.0; }

// Even-odd containment of (x, y) in a polygon.
bool PolygonContains(const std::vector<TPoint>& poly, int x, int y) {
  bool inside = false;
  const size_t n = poly.size();
  // j trails i, so each pass takes the edge from the previous vertex to the current one, which
  // closes the polygon. An empty polygon skips the loop and contains nothing.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const TPoint& a = poly[i];
    const TPoint& b = poly[j];
    // Only edges that straddle the horizontal line through y count, which also keeps horizontal
    // edges out of the division. cross is where the edge meets that line, and each crossing right
    // of x flips the result.
    if ((a.Y > y) != (b.Y > y)) {
      const double cross = double(b.X - a.X) * (y - a.Y) / double(b.Y - a.Y) + a.X;
      if (x < cross) inside = !inside;
    }
  }
  return inside;
}

// Distance of an angle (0 … 2π) from the top of the circle, π/2.
double DistanceFromTop(double a) {
  // Example: 3π/4 lies π/4 from the top, and 7π/4 falls to the last branch, giving π - π/4 = 3π/4.
  if (a < Pi / 2) return Pi / 2 - a;
  if (a < 3 * Pi / 2) return a - Pi / 2;
  return Pi - (a - 3 * Pi / 2);
}

double ReduceAngle(double a) {
  // fmod keeps the sign of its argument, so a negative remainder is shifted up: -π/2 becomes 3π/2.
  a = std::fmod(a, TwoPi);
  return a < 0 ? a + TwoPi : a;
}

}  // namespace

// ---- TCircledSeries -------------------------------------------------------------------------

PLO_PUBLISH(TCircledSeries, TChartSeries, table) {
  using S = TCircledSeries;
  table.Object("CircleBrush", [](S& s) -> TPersistent* { return s.CircleBrush(); });
  // A view of the brush's colour, stored with the brush.
  table.Color("CircleBackColor", &S::CircleBackColor, &S::SetCircleBackColor, clDefault)
      .Stored([](const S&) { return false; });
  table.Bool("Circled", &S::Circled, &S::SetCircled, false);
  table.Integer("CustomXRadius", &S::CustomXRadius, &S::SetCustomXRadius, 0);
  table.Integer("CustomYRadius", &S::CustomYRadius, &S::SetCustomYRadius, 0);
  table.Integer("RotationAngle", &S::RotationAngle, &S::SetRotationAngle, 0);
  table.Object("Emboss", [](S& s) -> TPersistent* { return s.Emboss(); });
  table.Object("Shadow", [](S& s) -> TPersistent* { return s.Shadow(); });
  table.Bool("UniqueCustomRadius", &S::UniqueCustomRadius, &S::SetUniqueCustomRadius, true);
}

TCircledSeries::TCircledSeries(TComponent* owner)
    : TChartSeries(owner),
      FShadow(std::make_unique<TPloShadow>([this](TPersistent*) { Repaint(); })),
      FEmboss(std::make_unique<TPloEmboss>([this](TPersistent*) { Repaint(); })),
      FCircleBrush(std::make_unique<TPloBrush>([this](TPersistent*) { Repaint(); })) {
  CalcVisiblePoints = false;
  FShadow->InitDefaults(false, CircleShadowColor, 3);
  FEmboss->InitDefaults(false, CircleShadowColor, 3);
}

template <class F>
void TCircledSeries::ForSharingSeries(F f) {
  if (!ParentChart()) {
    f(*this);
    return;
  }
  // With a chart, every TCircledSeries there whose class this one inherits from is changed, this
  // one included.
  for (int i = 0; i < ParentChart()->SeriesCount(); ++i)
    if (auto* s = dynamic_cast<TCircledSeries*>(ParentChart()->Series(i)))
      if (InheritsFrom(s->ClassType())) f(*s);
}

void TCircledSeries::SetCircled(bool value) {
  const bool loading = ComponentState().Contains(csLoading);
  ForSharingSeries([&](TCircledSeries& s) {
    s.FCircled = value;
    // Custom radii are cleared, except while loading, so radii read from a stream are kept.
    if (!loading) s.FCustomXRadius = s.FCustomYRadius = 0;
  });
  Repaint();
}

void TCircledSeries::SetCustomXRadius(int value) {
  const int radius = std::max(0, CheckedInteger("CustomXRadius", value));
  // Whether the radius is shared depends on this series' own UniqueCustomRadius flag.
  if (FUniqueCustomRadius)
    ForSharingSeries([&](TCircledSeries& s) { s.FCustomXRadius = radius; });
  else
    FCustomXRadius = radius;
  Repaint();
}

void TCircledSeries::SetCustomYRadius(int value) {
  const int radius = std::max(0, CheckedInteger("CustomYRadius", value));
  if (FUniqueCustomRadius)
    ForSharingSeries([&](TCircledSeries& s) { s.FCustomYRadius = radius; });
  else
    FCustomYRadius = radius;
  Repaint();
}

void TCircledSeries::SetUniqueCustomRadius(bool value) {
  // There is no repaint here: the flag only changes how later radius settings spread.
  ForSharingSeries([&](TCircledSeries& s) { s.FUniqueCustomRadius = value; });
}

void TCircledSeries::SetRotationAngle(int value) {
  // The angle is brought into 0..359 whatever its sign, so -90 gives 270 and 450 gives 90.
  // IRotDegree holds it in radians for the angle maths.
  const int angle = ((CheckedInteger("RotationAngle", value) % 360) + 360) % 360;
  SetAndNotify(FRotationAngle, angle, [this] {
    IRotDegree = FRotationAngle * Pi / 180;
    Repaint();
  });
}

TColor TCircledSeries::CircleBackground() const {
  // The series' own colour comes first. Without a chart, or when printing, white is used;
  // otherwise the panel's background.
  if (CircleBackColor() != clDefault) return CircleBackColor();
  if (!ParentChart()) return clWhite;
  const TCustomPloPanel& panel = ParentChart()->ChartPanel();
  return panel.Printing() ? clWhite : panel.GetBackColor();
}

void TCircledSeries::DrawCircleBackground() {
  // Only an explicit colour with a non-clear brush paints the disc, and the pen is cleared so no
  // outline is drawn.
  if (!ParentChart() || CircleBackColor() == clDefault || FCircleBrush->Style() == bsClear) return;
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  canvas.AssignBrush(*FCircleBrush, CircleBackColor(), ParentChart()->ChartPanel().GetBackColor());
  canvas.Pen()->SetStyle(psClear);
  canvas.Ellipse(FCircleRect);
}

void TCircledSeries::CalcFirstLastVisibleIndex() {
  if (Count() == 0)
    SetVisibleRange(-1, -1);
  else
    SetVisibleRange(0, Count() - 1);
}

TPoint TCircledSeries::AngleToPos(double angle, double xRadius, double yRadius) const {
  // Screen Y grows downward, hence the minus on the sine. Example: centre (100, 100), radius 50,
  // angle 0 and RotationAngle 90 give (100, 50), the top.
  return TPoint(FCircleXCenter + RoundInt(xRadius * std::cos(angle + IRotDegree)),
                FCircleYCenter - RoundInt(yRadius * std::sin(angle + IRotDegree)));
}

TPointFloat TCircledSeries::AngleToPosF(double angle, double xRadius, double yRadius) const {
  return TPointFloat{float(FCircleXCenter + xRadius * std::cos(angle + IRotDegree)),
                     float(FCircleYCenter - yRadius * std::sin(angle + IRotDegree))};
}

double TCircledSeries::PointToAngle(int x, int y) const {
  double result;
  // This is the inverse of AngleToPos. A point straight above or below the centre gives π/2 or
  // -π/2, and offsets are scaled by the radii so that an ellipse maps like a circle.
  if (x == FCircleXCenter)
    result = y > FCircleYCenter ? -Pi / 2 : Pi / 2;
  else if (FXRadius == 0 || FYRadius == 0)
    result = 0;
  else
    result = std::atan2(double(FCircleYCenter - y) / FYRadius, double(x - FCircleXCenter) / FXRadius);
  // The angle is shifted into 0..2π and the rotation is then taken off; one more shift suffices
  // since IRotDegree lies in 0..2π. Example: a point right of centre with rotation 90 gives 0 -
  // π/2, which becomes 3π/2.
  if (result < 0) result += TwoPi;
  result -= IRotDegree;
  if (result < 0) result += TwoPi;
  return result;
}

double TCircledSeries::PointToRadius(int x, int y) const {
  const TChartAxis* axis = ParentChart() ? ParentChart()->SeriesVertAxis(*this) : nullptr;
  const double minimum = axis ? axis->Minimum() : 0;
  const double range = axis ? axis->Maximum() - minimum : 0;
  // The result is the distance from the centre in the vertical axis' units, with each radius
  // standing for the axis' range. Example: range 10, radii 50, a point 25 pixels right of centre
  // gives minimum + 5. No axis, an empty range or a zero radius give the minimum.
  if (range == 0 || FXRadius == 0 || FYRadius == 0) return minimum;
  const double dx = (x - FCircleXCenter) * range / FXRadius, dy = (y - FCircleYCenter) * range / FYRadius;
  return std::sqrt(dx * dx + dy * dy) + minimum;
}

double TCircledSeries::DeviceAspect(const QPaintDevice* device) {
  if (!device) return 1;
  const int dpiX = device->logicalDpiX(), dpiY = device->logicalDpiY();
  // The result is horizontal over vertical logical DPI, or 1 without a device or with a DPI that
  // is not positive.
  return dpiX > 0 && dpiY > 0 ? double(dpiX) / dpiY : 1;
}

void TCircledSeries::AdjustScreenRatio(double aspect, int xRadius, int yRadius, TRect& r) {
  // The longer radius is trimmed so the ellipse looks round at that aspect, with the difference
  // taken off both sides. Example: aspect 1 and radii 80 and 50: 30 comes off the left and the
  // right, leaving 100 by 100.
  const int b = RoundInt(yRadius * aspect);
  if (xRadius > b) {
    r.Left += xRadius - b;
    r.Right -= xRadius - b;
  } else {
    const int d = yRadius - RoundInt(xRadius / aspect);
    r.Top += d;
    r.Bottom -= d;
  }
}

void TCircledSeries::NormaliseCircle() {
  TRect& r = FCircleRect;
  // Even sizes keep the centre on a whole pixel, and each side is at least 4. Example: 0..101
  // becomes 0..100 with centre 50.
  if ((r.Right - r.Left) % 2 != 0) --r.Right;
  if ((r.Bottom - r.Top) % 2 != 0) --r.Bottom;
  if (r.Right - r.Left < 4) r.Right = r.Left + 4;
  if (r.Bottom - r.Top < 4) r.Bottom = r.Top + 4;
  FCircleWidth = r.Right - r.Left;
  FCircleHeight = r.Bottom - r.Top;
  FCircleXCenter = RoundInt((r.Left + r.Right) / 2.0);
  FCircleYCenter = RoundInt((r.Top + r.Bottom) / 2.0);
}

void TCircledSeries::CalcRadius() {
  // A custom radius overrides the fitted one and redefines the size; the rectangle is rebuilt
  // around the centre that NormaliseCircle set.
  if (FCustomXRadius != 0) {
    FXRadius = FCustomXRadius;
    FCircleWidth = 2 * FXRadius;
  } else {
    FXRadius = FCircleWidth / 2;
  }
  if (FCustomYRadius != 0) {
    FYRadius = FCustomYRadius;
    FCircleHeight = 2 * FYRadius;
  } else {
    FYRadius = FCircleHeight / 2;
  }
  FCircleRect = TRect(FCircleXCenter - FXRadius, FCircleYCenter - FYRadius, FCircleXCenter + FXRadius,
                      FCircleYCenter + FYRadius);
}

void TCircledSeries::SetRadii(int xRadius, int yRadius) {
  // Only the radii and the rectangle change; FCircleWidth and FCircleHeight keep the fitted size.
  FXRadius = xRadius;
  FYRadius = yRadius;
  FCircleRect = TRect(FCircleXCenter - FXRadius, FCircleYCenter - FYRadius, FCircleXCenter + FXRadius,
                      FCircleYCenter + FYRadius);
}

bool TCircledSeries::AdjustCircleForMarks() const { return true; }

void TCircledSeries::CalcCircleRect(const TRect& bounds) {
  FCircleRect = bounds;
  NormaliseCircle();
  TSeriesMarks* marks = HasMarks() ? const_cast<TCircledSeries*>(this)->Marks() : nullptr;
  // Outside marks need room: the callout and frame, plus one text line high and a "W" plus the
  // widest mark wide, come off each side. Example: arrow length 8, no frame and text height 14
  // move top and bottom in by 8 + 18 = 26.
  if (marks && marks->Visible() && AdjustCircleForMarks() && ParentChart()) {
    TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
    // The marks' font is set before measuring, since the text sizes depend on it.
    canvas.AssignFont(*marks->Font());
    int callout = marks->ArrowLength();
    if (marks->Frame()->Visible()) callout += 2 * marks->Frame()->Width();
    const int markHeight = canvas.TextHeight(QStringLiteral(" ")) + 4;
    const int markWidth = canvas.TextWidth(QStringLiteral("W")) + MaxMarkWidth();
    FCircleRect.Top += callout + markHeight;
    FCircleRect.Bottom -= callout + markHeight;
    FCircleRect.Left += markWidth + callout;
    FCircleRect.Right -= markWidth + callout;
    // Bounds too small for the marks collapse to the centre line, and NormaliseCircle then widens
    // them to 4.
    if (FCircleRect.Right < FCircleRect.Left) FCircleRect.Right = FCircleRect.Left = FCircleXCenter;
    if (FCircleRect.Bottom < FCircleRect.Top) FCircleRect.Bottom = FCircleRect.Top = FCircleYCenter;
    NormaliseCircle();
  }
  // When circled, the radii are applied first so that the aspect adjustment works on the final
  // ellipse; the centre is then evened again.
  if (FCircled) {
    CalcRadius();
    const TCanvas* reference = ParentChart() ? ParentChart()->ChartPanel().Canvas()->ReferenceCanvas() : nullptr;
    const QPaintDevice* device = reference ? reference->Device() : nullptr;
    AdjustScreenRatio(DeviceAspect(device), FXRadius, FYRadius, FCircleRect);
    NormaliseCircle();
  }
  // The final radii come from custom values or from the normalised size.
  CalcRadius();
}

// ---- TPieOtherSlice, TPieMarks -------------------------------------------------------------

PLO_PUBLISH(TPieOtherSlice, TPersistent, table) {
  using O = TPieOtherSlice;
  table.Color("Color", &O::Color, &O::SetColor, clDefault);
  table.Enum("Style", &O::Style, &O::SetStyle, poNone);
  table.String("Text", &O::Text, &O::SetText);
  table.Float("Value", &O::Value, &O::SetValue, 0.0);
  table.Object("Legend", &O::Legend, &O::HasLegend).Release([](O& o) { o.SetLegend(nullptr); });
}

TPieOtherSlice::~TPieOtherSlice() {
  // The legend is detached from the series before it is destroyed.
  if (FLegend) FLegend->SetSeries(nullptr);
}

std::unique_ptr<TChartLegend> TPieOtherSlice::NewLegend() const {
  auto legend = std::make_unique<TChartLegend>(FChart);
  legend->SetDefaultVisible(false);
  // It lists the grouped points whatever the chart's own legend shows, and all of them:
  // the grouping ignores the chart's pages.
  legend->SetLegendStyle(lsValues);
  legend->SetCurrentPage(false);
  // The legend is bound to the series only once there is a chart.
  legend->SetSeries(FChart ? FSeries : nullptr);
  return legend;
}

TChartLegend* TPieOtherSlice::Legend() {
  if (!FLegend) FLegend = NewLegend();
  return FLegend.get();
}

void TPieOtherSlice::SetLegend(const TChartLegend* value) {
  if (!value) {
    // A null value detaches and drops the legend; any other value is copied into this slice's own
    // legend, which is created if needed.
    if (FLegend) FLegend->SetSeries(nullptr);
    FLegend.reset();
  } else {
    Legend()->Assign(*value);
  }
  Notify();
}

void TPieOtherSlice::Attach(TChartSeries* series, TCustomAxisPanel* chart) {
  // The settings move to a legend made on the new chart. FSeries and FChart are set before
  // NewLegend, which reads them, and the old legend is destroyed only after its settings are
  // copied.
  if (FLegend && FChart != chart) {
    // The legend belongs to its chart for good: a new one there takes over the settings.
    FLegend->SetSeries(nullptr);
    std::unique_ptr<TChartLegend> old = std::move(FLegend);
    FSeries = series;
    FChart = chart;
    FLegend = NewLegend();
    FLegend->Assign(*old);
    return;
  }
  FSeries = series;
  FChart = chart;
}

void TPieOtherSlice::SetColor(TColor value) {
  SetAndNotify(FColor, value, [this] { Notify(); });
}
void TPieOtherSlice::SetStyle(TPieOtherStyle value) {
  SetAndNotify(FStyle, value, [this] { Notify(); });
}
void TPieOtherSlice::SetText(const QString& value) {
  SetAndNotify(FText, value, [this] { Notify(); });
}
void TPieOtherSlice::SetValue(double value) {
  // A value that is not finite is refused with an exception, and the old value stays.
  if (!std::isfinite(value)) throw ChartException(PloConst::PloMsgPieOtherValue);
  SetAndNotify(FValue, value, [this] { Notify(); });
}

PLO_PUBLISH(TPieMarks, TPersistent, table) {
  table.Bool("EmptySlice", &TPieMarks::EmptySlice, &TPieMarks::SetEmptySlice, false);
  table.Bool("InsideSlice", &TPieMarks::InsideSlice, &TPieMarks::SetInsideSlice, false);
  table.Integer("LegSize", &TPieMarks::LegSize, &TPieMarks::SetLegSize, 0);
  table.Bool("Rotated", &TPieMarks::Rotated, &TPieMarks::SetRotated, false);
  table.Bool("VertCenter", &TPieMarks::VertCenter, &TPieMarks::SetVertCenter, false);
}

void TPieMarks::SetEmptySlice(bool value) {
  SetAndNotify(FEmptySlice, value, [this] { Notify(); });
}
void TPieMarks::SetInsideSlice(bool value) {
  SetAndNotify(FInsideSlice, value, [this] { Notify(); });
}
void TPieMarks::SetLegSize(int value) {
  SetAndNotify(FLegSize, std::max(0, CheckedInteger("LegSize", value)), [this] { Notify(); });
}
void TPieMarks::SetRotated(bool value) {
  SetAndNotify(FRotated, value, [this] { Notify(); });
}
void TPieMarks::SetVertCenter(bool value) {
  SetAndNotify(FVertCenter, value, [this] { Notify(); });
}

PLO_PUBLISH(TPieBevel, TPersistent, table) {
  table.Integer("Bright", &TPieBevel::Bright, &TPieBevel::SetBright, 32);
  table.Integer("Percent", &TPieBevel::Percent, &TPieBevel::SetPercent, 0);
  table.Bool("UseBorder", &TPieBevel::UseBorder, &TPieBevel::SetUseBorder, true);
}

void TPieBevel::SetBright(int value) {
  SetAndNotify(FBright, CheckedInteger("Bright", value), [this] { Notify(); });
}
void TPieBevel::SetPercent(int value) {
  // Percent is kept in 0..100, while Bright is taken as given.
  SetAndNotify(FPercent, std::clamp(CheckedInteger("Percent", value), 0, 100), [this] { Notify(); });
}
void TPieBevel::SetUseBorder(bool value) {
  SetAndNotify(FUseBorder, value, [this] { Notify(); });
}

PLO_PUBLISH(TFramedBorder, TPersistent, table) {
  using F = TFramedBorder;
  table.Object("InnerBrush", [](F& f) -> TPersistent* { return f.InnerBrush(); });
  table.Object("MiddleBrush", [](F& f) -> TPersistent* { return f.MiddleBrush(); });
  table.Object("OuterBrush", [](F& f) -> TPersistent* { return f.OuterBrush(); });
  table.Object("Pen", [](F& f) -> TPersistent* { return f.Pen(); });
  table.Object("Shadow", [](F& f) -> TPersistent* { return f.Shadow(); });
  table.Bool("Visible", &F::Visible, &F::SetVisible, false);
  table.Integer("Width", &F::Width, &F::SetWidth, 10);
}

TFramedBorder::TFramedBorder(TNotifyEvent onChange) : FOnChange(std::move(onChange)) {
  auto changed = [this](TPersistent*) { Notify(); };
  FOuter = std::make_unique<TPloBrush>(changed);
  FMiddle = std::make_unique<TPloBrush>(changed);
  FInner = std::make_unique<TPloBrush>(changed);
  FPen = std::make_unique<TPloPen>(changed);
  FShadow = std::make_unique<TPloShadow>(changed);
  FOuter->SetDefaultColor(FrameOuterColor);
  FMiddle->SetDefaultColor(FrameMiddleColor);
  FInner->SetDefaultColor(FrameInnerColor);
  FShadow->InitDefaults(true, CircleShadowColor, 3);
}

TFramedBorder::~TFramedBorder() = default;

void TFramedBorder::SetVisible(bool value) {
  SetAndNotify(FVisible, value, [this] { Notify(); });
}
void TFramedBorder::SetWidth(int value) {
  // Width is a percentage of the circle's smaller side, kept in 0..50.
  SetAndNotify(FWidth, std::clamp(CheckedInteger("Width", value), 0, 50), [this] { Notify(); });
}

int TFramedBorder::PixelWidth(const TRect& circle) const {
  // Example: width 10 on a 200 by 150 circle gives 15 pixels.
  return RoundInt(FWidth * std::min(circle.Width(), circle.Height()) / 100.0);
}

void TFramedBorder::Draw(TCanvas3D& canvas, const TRect& circle) const {
  FShadow->DrawEllipse(canvas, circle);
  // Example: 15 pixels give an outer band of 3, and the middle one ends at 5 because 1.5 rounds to
  // even, 2; the inner ring covers everything from 5 inward.
  const int width = PixelWidth(circle);
  const int outer = RoundInt(width * FrameOuterShare / 100.0);
  const int middle = outer + RoundInt(width * FrameMiddleShare / 100.0);
  // Each ring is an ellipse over the next one out: outer, then middle, then inner.
  const struct {
    const TPloBrush* Brush;
    int Inset;
  } rings[] = {{FOuter.get(), 0}, {FMiddle.get(), outer}, {FInner.get(), middle}};
  canvas.Pen()->SetStyle(psClear);
  for (const auto& ring : rings) {
    canvas.AssignBrush(*ring.Brush, ring.Brush->Color(), clWhite);
    const TRect r(circle.Left + ring.Inset, circle.Top + ring.Inset, circle.Right - ring.Inset,
                  circle.Bottom - ring.Inset);
    canvas.Ellipse(r);
  }
  if (FPen->Visible()) {
    canvas.AssignVisiblePen(*FPen);
    // The outline is drawn with a clear brush so the rings stay visible.
    canvas.Brush()->SetStyle(bsClear);
    canvas.Ellipse(circle);
  }
}

// ---- TPieSeries: settings -----------------------------------------------------------------

PLO_PUBLISH(TPieSeries, TCircledSeries, table) {
  using P = TPieSeries;
  table.Integer("AngleSize", &P::AngleSize, &P::SetAngleSize, 360);
  table.Object("Bevel", [](P& p) -> TPersistent* { return p.Bevel(); });
  // Each slice takes its own colour.
  table.Bool("ColorEachPoint", &P::ColorEachPoint, &P::SetColorEachPoint, true);
  table.Bool("Dark3D", &P::Dark3D, &P::SetDark3D, true);
  table.Integer("DarkPen", &P::DarkPen, &P::SetDarkPen, 0);
  table.Integer("DonutPercent", &P::DonutPercent, &P::SetDonutPercent, 0);
  table.Enum("EdgeStyle", &P::EdgeStyle, &P::SetEdgeStyle, edNone);
  table.Integer("ExplodeBiggest", &P::ExplodeBiggest, &P::SetExplodeBiggest, 0);
  table.Object("Frame", &P::Frame, &P::HasFrame).Release([](P& p) { p.SetFrame(nullptr); });
  table.Object("Gradient", [](P& p) -> TPersistent* { return p.Gradient(); });
  table.Integer("GradientBright", &P::GradientBright, &P::SetGradientBright, 0);
  table.Enum("MultiPie", &P::MultiPie, &P::SetMultiPie, mpAutomatic);
  table.Object("OtherSlice", [](P& p) -> TPersistent* { return p.OtherSlice(); });
  table.Object("PieMarks", [](P& p) -> TPersistent* { return p.PieMarks(); });
  table.Object("PiePen", [](P& p) -> TPersistent* { return p.Pen(); });
  table.Bool("UsePatterns", &P::UsePatterns, &P::SetUsePatterns, false);
}

TPieSeries::TPieSeries(TComponent* owner)
    : TCircledSeries(owner),
      FBevel(std::make_unique<TPieBevel>([this](TPersistent*) { Repaint(); })),
      FOtherSlice(std::make_unique<TPieOtherSlice>([this](TPersistent*) {
        // Grouping is marked stale first, so the repaint regroups with the new settings.
        FGroupingStale = true;
        Repaint();
      })),
      FPieMarks(std::make_unique<TPieMarks>([this](TPersistent*) { Repaint(); })) {
  SetColorEachPoint(true);
  XValues()->SetName(QString());
  YValues()->SetName(PloConst::PloMsgValuesPie);
  XValues()->SetOrder(loNone);
  Marks()->SetDefaultVisible(true);
  Marks()->Callout()->SetDefaultLength(8);
  Gradient()->SetDefaultDirection(gdRadial);
  Gradient()->SetDefaultStartColor(clWhite);
  // There is no chart yet; AddedToChart attaches the slice's legend to one.
  FOtherSlice->Attach(this, nullptr);
}

// The chart's 3D view is put back if this series replaced it.
TPieSeries::~TPieSeries() { RestoreView(); }

void TPieSeries::SetAngleSize(int value) {
  SetAndNotify(FAngleSize, CheckedInteger("AngleSize", value), [this] {
    // The angles are marked stale so their next use spreads the slices over the new sweep; the
    // size itself is not clamped.
    FAnglesStale = true;
    Repaint();
  });
}
TFramedBorder* TPieSeries::Frame() {
  if (!FFrame) FFrame = std::make_unique<TFramedBorder>([this](TPersistent*) { Repaint(); });
  return FFrame.get();
}

void TPieSeries::SetFrame(const TFramedBorder* value) {
  if (value)
    Frame()->Assign(*value);
  else
    FFrame.reset();
  Repaint();
}

void TPieSeries::SetCustomBounds(const TRect& value) {
  SetAndNotify(FCustomBounds, value, [this] { Repaint(); });
}
void TPieSeries::SetEdgeStyle(TEdgeStyle value) { SetAndNotify(FEdgeStyle, value, [this] { Repaint(); }); }
void TPieSeries::SetGradientBright(int value) { SetAndNotify(FGradientBright, CheckedInteger("GradientBright", value), [this] { Repaint(); }); }
void TPieSeries::SetDark3D(bool value) { SetAndNotify(FDark3D, value, [this] { Repaint(); }); }
void TPieSeries::SetDarkPen(int value) {
  SetAndNotify(FDarkPen, std::clamp(CheckedInteger("DarkPen", value), 0, 255), [this] { Repaint(); });
}
void TPieSeries::SetDonutPercent(int value) {
  SetAndNotify(FDonutPercent, std::clamp(CheckedInteger("DonutPercent", value), 0, 100), [this] {
    // The layout hole follows at once, and ApplyConcentric sets it again at each layout.
    FLayoutDonut = FDonutPercent;
    Repaint();
  });
}
void TPieSeries::SetExplodeBiggest(int value) {
  SetAndNotify(FExplodeBiggest, std::max(0, CheckedInteger("ExplodeBiggest", value)), [this] {
    // The biggest slice is exploded at once, as well as at each layout.
    ApplyExplodeBiggest();
    Repaint();
  });
}
void TPieSeries::SetMultiPie(TMultiPie value) { SetAndNotify(FMultiPie, value, [this] { Repaint(); }); }
void TPieSeries::SetUsePatterns(bool value) { SetAndNotify(FUsePatterns, value, [this] { Repaint(); }); }

void TPieSeries::SetEntry(std::vector<int>& list, int index, int value) {
  CheckPaddedIndex(index, Count());
  // Setting a point's current value changes nothing, not even the list's length; otherwise the
  // list is padded with zeros up to the index.
  if (Entry(list, index) == value) return;
  if (index >= int(list.size())) list.resize(size_t(index) + 1, 0);
  list[size_t(index)] = value;
  Repaint();
}
void TPieSeries::SetExplodedSlice(int valueIndex, int value) { SetEntry(FExplodedSlice, valueIndex, value); }
void TPieSeries::SetSliceHeight(int valueIndex, int value) { SetEntry(FSliceHeights, valueIndex, value); }

// The published settings are copied through the property table; the per-point lists and
// the custom bounds are not published.
void TPieSeries::Assign(const TPersistent& source) {
  TCircledSeries::Assign(source);
  if (auto* s = dynamic_cast<const TPieSeries*>(&source)) {
    FCustomBounds = s->FCustomBounds;
    FExplodedSlice = s->FExplodedSlice;
    FSliceHeights = s->FSliceHeights;
  }
}

// ---- points --------------------------------------------------------------------------------

void TPieSeries::ValueChanged(TValueChange change, int valueIndex) {
  FGroupingStale = true;
  FAnglesStale = true;
  if (change == vcAdd && HasMarks()) {
    // The other slice's mark is kept at index Count(). A new point takes the index the
    // other slice had (adding never moves mark positions, deleting moves them down with
    // their points): a mark placed there by hand goes on with the other slice.
    TSeriesMarksPositions& positions = Marks()->Positions();
    // Example: after an add Count() is 5, so was is 4, the index the other slice's mark had before
    // the add. A custom position there moves to 5.
    const int was = Count() - 1;
    if (const TSeriesMarkPosition* p = positions.Position(was); p && p->Custom) {
      const TSeriesMarkPosition kept = *p;
      positions.Automatic(was);
      positions.SetPosition(Count(), kept);
    }
  }
  TCircledSeries::ValueChanged(change, valueIndex);
}

void TPieSeries::Delete(int valueIndex) {
  TCircledSeries::Delete(valueIndex);
  // Entries after the deleted point shift down with their points, and a list shorter than the
  // index is left alone.
  for (std::vector<int>* list : {&FExplodedSlice, &FSliceHeights})
    if (valueIndex < int(list->size())) list->erase(list->begin() + valueIndex);
}

void TPieSeries::Clear() {
  TCircledSeries::Clear();
  FAngles.clear();
  FAnglesStale = true;
  FGroupingStale = true;
}

void TPieSeries::SwapPoints(int a, int b) {
  TCircledSeries::SwapPoints(a, b);
  for (std::vector<int>* list : {&FExplodedSlice, &FSliceHeights}) {
    // An empty list means all zero and stays empty; other lists are padded so that both indexes
    // exist.
    if (list->empty()) continue;
    if (int(list->size()) < Count()) list->resize(size_t(Count()), 0);
    std::swap((*list)[size_t(a)], (*list)[size_t(b)]);
  }
  FGroupingStale = true;
  FAnglesStale = true;
}

// ---- the other slice -------------------------------------------------------------------------

void TPieSeries::GroupOtherSlice() {
  FGroupingStale = false;
  FAnglesStale = true;
  const int n = Count();
  FGrouped.assign(size_t(n), 0);
  FOtherValue = 0;
  FHasOther = false;
  const TPieOtherStyle style = FOtherSlice->Style();
  // Grouping starts empty each time, and no style, no points or a zero total group nothing.
  if (style == poNone || n == 0) return;
  const TChartValueList& y = *YValues();
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += SliceValue(y[i]);
  if (!(sum > 0)) return;
  const double limit = FOtherSlice->Value();
  for (int i = 0; i < n; ++i) {
    const double v = SliceValue(y[i]);
    // poBelowValue compares the magnitude itself; any other style compares its share in percent.
    // Example: 50, 30, 15 and 5 with a limit of 10 percent: only 5 (5%) is grouped, and the other
    // slice's value becomes 5.
    const double measure = style == poBelowValue ? v : v * 100 / sum;
    if (measure < limit) {
      FGrouped[size_t(i)] = 1;
      FOtherValue += v;
      FHasOther = true;
    }
  }
}

bool TPieSeries::BelongsToOtherSlice(int valueIndex) const {
  // Stale grouping is rebuilt on demand, and indexes outside the points never belong.
  if (FGroupingStale) const_cast<TPieSeries*>(this)->GroupOtherSlice();
  return valueIndex >= 0 && valueIndex < int(FGrouped.size()) && FGrouped[size_t(valueIndex)] != 0;
}

bool TPieSeries::HasOtherSlice() const {
  if (FGroupingStale) const_cast<TPieSeries*>(this)->GroupOtherSlice();
  return FHasOther;
}

double TPieSeries::OtherSliceValue() const { return HasOtherSlice() ? FOtherValue : 0; }

QString TPieSeries::OtherSliceText() const {
  return FOtherSlice->Text().isEmpty() ? PloConst::PloMsgPieOther : FOtherSlice->Text();
}

int TPieSeries::CountLegendItems() const {
  int grouped = 0;
  for (int i = 0; i < Count(); ++i)
    if (BelongsToOtherSlice(i)) ++grouped;
  // While the other slice's legend is drawn, only grouped points are listed; otherwise the
  // ungrouped ones are, plus one item for the other slice. Example: six points with two grouped
  // give 5 items, or 2.
  if (FListingGrouped) return grouped;
  return Count() - grouped + (HasOtherSlice() ? 1 : 0);
}

int TPieSeries::LegendToValueIndex(int legendIndex) const {
  int j = 0;
  for (int i = 0; i < Count(); ++i) {
    // The loop counts items over the listed points, and in the chart's legend the other slice
    // comes after them. Example: points 0 to 5 with 2 and 4 grouped: item 3 is point 5, and item 4
    // is the other slice. An index past all of them comes back unchanged.
    if (BelongsToOtherSlice(i) != FListingGrouped) continue;
    if (j++ == legendIndex) return i;
  }
  if (!FListingGrouped && HasOtherSlice() && j == legendIndex) return OtherSliceIndex();
  return legendIndex;
}

int TPieSeries::ValueToLegendIndex(int valueIndex) const {
  // The other slice is the last item of the chart's legend and no item of its own; a point that is
  // not listed gets -1.
  if (valueIndex == OtherSliceIndex()) return HasOtherSlice() && !FListingGrouped ? CountLegendItems() - 1 : -1;
  if (valueIndex < 0 || valueIndex >= Count() || BelongsToOtherSlice(valueIndex) != FListingGrouped) return -1;
  int j = 0;
  for (int i = 0; i < valueIndex; ++i)
    if (BelongsToOtherSlice(i) == FListingGrouped) ++j;
  return j;
}

void TPieSeries::DrawOtherSliceLegend() {
  if (!FOtherSlice->HasLegend() || !HasOtherSlice()) return;
  TChartLegend& legend = *FOtherSlice->Legend();
  if (!legend.Visible() || !legend.Chart()) return;
  // Laid out and drawn now, over what is drawn; the chart rectangle stays the series'.
  TCustomAxisPanel& chart = *legend.Chart();
  const TRect chartRect = chart.ChartRect();
  // FListingGrouped switches the legend item methods to the grouped points during layout and
  // drawing. The flag and the chart rectangle are put back on every exit, exceptions included.
  FListingGrouped = true;
  try {
    legend.CalcRect();
    legend.DrawLegend();
  } catch (...) {
    FListingGrouped = false;
    chart.PlaceChartRect(chartRect);
    throw;
  }
  FListingGrouped = false;
  chart.PlaceChartRect(chartRect);
}

TColor TPieSeries::PointColor(int index) const {
  if (index == OtherSliceIndex() && HasOtherSlice()) {
    const TColor c = FOtherSlice->Color();
    // The default colour is the chart's default for this index, or the series colour without a
    // chart.
    return c == clDefault ? (ParentChart() ? ParentChart()->GetDefaultColor(index) : SeriesColor()) : c;
  }
  return TCircledSeries::PointColor(index);
}

// ---- the points shown ------------------------------------------------------------------------

std::pair<int, int> TPieSeries::ShownRange() const {
  if (Count() == 0) return {-1, -1};
  // Chart pages narrow the points only while the other-slice style is poNone, as grouping runs
  // over all points; an unusable page range shows all of them.
  if (FOtherSlice->Style() == poNone && ParentChart())
    if (auto* chart = dynamic_cast<const TCustomAxisPanel*>(&ParentChart()->ChartPanel())) {
      const auto page = chart->Pages()->SeriesRange(*this);
      if (page.first >= 0 && page.second >= page.first) return page;
    }
  return {0, Count() - 1};
}

bool TPieSeries::Shown(int valueIndex) const {
  const auto [first, last] = ShownRange();
  return valueIndex >= first && valueIndex <= last;
}

void TPieSeries::CalcFirstLastVisibleIndex() {
  const auto [first, last] = ShownRange();
  SetVisibleRange(first, last);
}

// ---- angles ----------------------------------------------------------------------------------

void TPieSeries::EnsureAngles() const {
  if (FGroupingStale) const_cast<TPieSeries*>(this)->GroupOtherSlice();
  // Grouping comes first because the angles depend on it, and a size that no longer matches
  // Count() + 1 also forces a recount.
  if (FAnglesStale || int(FAngles.size()) != Count() + 1) CalcAngles();
}

void TPieSeries::CalcAngles() const {
  FAnglesStale = false;
  const int n = Count();
  FAngles.assign(size_t(n) + 1, TPieAngle());
  const TChartValueList& y = *YValues();
  // Points off the chart's page and grouped points get empty slices where they lie.
  const auto [first, last] = ShownRange();
  auto sliced = [&](int i) { return i >= first && i <= last && !BelongsToOtherSlice(i); };
  // The total covers shown, ungrouped magnitudes plus the other slice's value.
  double total = FOtherValue;
  for (int i = 0; i < n; ++i)
    if (sliced(i)) total += SliceValue(y[i]);
  FAngleTotal = total;
  const double full = FAngleSize * Pi / 180;
  double sum = 0, previousEnd = 0;
  // A total of 0: every slice ends at the whole angle (the first spans it all), and
  // nothing is drawn or clicked, as there is nothing to share out.
  auto place = [&](int i, double value) {
    TPieAngle& a = FAngles[size_t(i)];
    a.StartAngle = previousEnd;
    if (total == 0) {
      a.EndAngle = full;
    } else {
      sum += value;
      // The slice that completes the total ends at exactly the full angle, which keeps rounding
      // off the last edge. Example: AngleSize 360 and values 1, 1, 2 give ends π/2, π and 2π.
      a.EndAngle = sum == total ? full : sum * full / total;
      if (a.EndAngle - a.StartAngle > full) a.EndAngle = a.StartAngle + full;
    }
    a.MidAngle = (a.StartAngle + a.EndAngle) / 2;
    previousEnd = a.EndAngle;
  };
  for (int i = 0; i < n; ++i) {
    if (!sliced(i)) {
      // Hidden and grouped points keep a zero sweep where the previous slice ended.
      FAngles[size_t(i)] = TPieAngle{previousEnd, previousEnd, previousEnd};
      continue;
    }
    place(i, SliceValue(y[i]));
  }
  // The other slice takes index n, after all the points.
  if (FHasOther) place(n, FOtherValue);
}

const TPieSeries::TPieAngle& TPieSeries::Angle(int valueIndex) const {
  EnsureAngles();
  // Index Count() is allowed, since it holds the other slice's entry.
  if (valueIndex < 0 || valueIndex > Count())
    throw ChartException(Format(PloConst::PloMsgPointIndexBounds, valueIndex, Count()));
  return FAngles[size_t(valueIndex)];
}

// ---- explode ---------------------------------------------------------------------------------

void TPieSeries::ApplyExplodeBiggest() {
  if (FExplodeBiggest <= 0 || Count() < 2) return;
  const TChartValueList& y = *YValues();
  // The first biggest of the points shown (the chart's page).
  const auto [first, last] = ShownRange();
  int biggest = first;
  // Raw Y values are compared, and only a strictly greater value replaces the pick, so 3, 7, 7
  // explodes point 1.
  for (int i = first + 1; i <= last; ++i)
    if (y[i] > y[biggest]) biggest = i;
  if (biggest >= int(FExplodedSlice.size())) FExplodedSlice.resize(size_t(biggest) + 1, 0);
  FExplodedSlice[size_t(biggest)] = FExplodeBiggest;
}

bool TPieSeries::IsExploded() const {
  // Any slice heights at all, even zeros, count as exploded, as does any positive explode; this
  // makes shadows and sides be drawn per slice.
  return !FSliceHeights.empty() || std::any_of(FExplodedSlice.begin(), FExplodedSlice.end(), [](int e) { return e > 0; });
}

TPoint TPieSeries::SliceOffset(int valueIndex) const {
  // The other slice never explodes. Y points up here, so callers subtract it from screen Y.
  // Example: explode 20 on an X radius of 100 at mid-angle 0, with no rotation, gives (20, 0).
  if (valueIndex >= Count()) return TPoint(0, 0);
  const int e = ExplodedSlice(valueIndex);
  if (e <= 0) return TPoint(0, 0);
  const double mid = Angle(valueIndex).MidAngle + IRotDegree;
  return TPoint(RoundInt(e / 100.0 * XRadius() * std::cos(mid)), RoundInt(e / 100.0 * YRadius() * std::sin(mid)));
}

void TPieSeries::ShrinkForExplode() {
  int biggest = -1, most = 0;
  for (int i = 0; i < Count(); ++i)
    if (Shown(i) && !BelongsToOtherSlice(i) && ExplodedSlice(i) > most) {
      most = ExplodedSlice(i);
      biggest = i;
    }
  if (biggest < 0) return;
  const TPoint d = SliceOffset(biggest);
  TRect r = CircleRect();
  // Half the biggest offset comes off each side, so an offset of (20, 0) narrows the circle by 20
  // and its X radius by 10.
  r.Left += std::abs(d.X) / 2;
  r.Right -= std::abs(d.X) / 2;
  r.Top += std::abs(d.Y) / 2;
  r.Bottom -= std::abs(d.Y) / 2;
  SetRadii((r.Right - r.Left) / 2, (r.Bottom - r.Top) / 2);
}

// ---- layout ----------------------------------------------------------------------------------

std::vector<TPieSeries*> TPieSeries::ActivePies(TMultiPie kind) const {
  std::vector<TPieSeries*> result;
  if (!ParentChart()) return result;
  for (int i = 0; i < ParentChart()->SeriesCount(); ++i) {
    auto* s = dynamic_cast<TPieSeries*>(ParentChart()->Series(i));
    // Only active pies of exactly this class and the same MultiPie kind count, in the chart's
    // order.
    if (s && s->Active() && &s->ClassType() == &ClassType() && s->FMultiPie == kind) result.push_back(s);
  }
  return result;
}

TRect TPieSeries::MultiPieBounds() const {
  TCustomPloPanel& panel = ParentChart()->ChartPanel();
  const TRect chartRect = panel.ChartRect();
  if (FMultiPie != mpAutomatic) return chartRect;
  const std::vector<TPieSeries*> pies = ActivePies(mpAutomatic);
  const int n = int(pies.size());
  if (n < 2) return chartRect;
  const int k = int(std::find(pies.begin(), pies.end(), this) - pies.begin());
  // The pies are laid out in a near-square grid: n = 3 gives 2 columns and 2 rows, n = 2 one
  // column of 2 rows, and n = 5 2 columns and 3 rows. Pie k takes cell (k % columns, k / columns)
  // and 90% of it, with its corner projected at depth 0.
  const int columns = RoundInt(std::sqrt(double(n)));
  const int rows = RoundInt(std::sqrt(double(n)) + 0.5);
  const int cellWidth = (chartRect.Right - chartRect.Left) / columns;
  const int cellHeight = (chartRect.Bottom - chartRect.Top) / rows;
  const TPoint corner = panel.Canvas()->Calculate3DPosition(chartRect.Left + (k % columns) * cellWidth,
                                                            chartRect.Top + (k / columns) * cellHeight, 0);
  return TRect(corner.X, corner.Y, corner.X + RoundInt(cellWidth * 0.9), corner.Y + RoundInt(cellHeight * 0.9));
}

void TPieSeries::ApplyConcentric() {
  FHideSides = false;
  FLayoutDonut = FDonutPercent;
  if (FMultiPie != mpConcentric) return;
  FHideSides = true;
  const std::vector<TPieSeries*> pies = ActivePies(mpConcentric);
  const int m = int(pies.size());
  const auto at = std::find(pies.begin(), pies.end(), this);
  if (m == 0 || at == pies.end()) return;
  const int j = int(at - pies.begin());
  // The base radius already excludes any frame, since ApplyFrame runs first.
  const int baseX = XRadius();
  // Ring j of m reaches (100 / m)(j + 1) percent of the base radius with integer division, so m =
  // 3 gives 33%, 66% and 99%. The innermost ring is whole, and each other ring's hole is the
  // previous ring's radius as a percentage of its own. Example: base 100, ring 1 has radius 66 and
  // hole 33 · 100 / 66 = 50.
  const double factor = (100 / m) * (j + 1) / 100.0;
  SetRadii(RoundInt(baseX * factor), RoundInt(YRadius() * factor));
  if (j == 0) {
    FLayoutDonut = 0;
  } else {
    // The previous ring's outer radius, worked out the same way.
    const int previous = RoundInt(baseX * ((100 / m) * j / 100.0));
    FLayoutDonut = XRadius() == 0 ? 0 : RoundInt(previous * 100.0 / XRadius());
  }
}

bool TPieSeries::ShowsFrame() const {
  // Frames are drawn only in 2D.
  return FFrame && FFrame->Visible() && ParentChart() && !ParentChart()->ChartPanel().View3D();
}

void TPieSeries::ApplyFrame() {
  // The full rectangle is kept for the frame, and the slices shrink inside it by the frame's
  // width.
  FFrameRect = CircleRect();
  if (!ShowsFrame()) return;
  const int width = FFrame->PixelWidth(FFrameRect);
  SetRadii(std::max(0, XRadius() - width), std::max(0, YRadius() - width));
}

bool TPieSeries::AdjustCircleForMarks() const { return !FPieMarks->InsideSlice(); }

void TPieSeries::DoBeforeDrawChart() {
  TCircledSeries::DoBeforeDrawChart();
  // The order matters: grouping comes before the explode and the layout, and the frame before the
  // concentric rings, which divide the radii left after it.
  GroupOtherSlice();
  ApplyExplodeBiggest();
  if (!ParentChart()) return;
  CalcCircleRect(FCustomBounds.IsEmpty() ? MultiPieBounds() : FCustomBounds);
  ApplyFrame();
  ApplyConcentric();
}

void TPieSeries::DoBeforeDrawValues() {
  // ShrinkForExplode already reaches the angles through SliceOffset; EnsureAngles then makes sure
  // they are current for the base pass.
  ShrinkForExplode();
  EnsureAngles();
  TCircledSeries::DoBeforeDrawValues();
}

// ---- drawing ---------------------------------------------------------------------------------

int TPieSeries::SliceZ(int valueIndex) const {
  if (valueIndex >= int(FSliceHeights.size())) return EndZ;
  // The height is a percentage of the depth: StartZ 0, EndZ 50 and height 40 give 20. A point
  // without an entry takes the full depth.
  return StartZ + RoundInt(FSliceHeights[size_t(valueIndex)] * (EndZ - StartZ) / 100.0);
}

std::vector<int> TPieSeries::SortedSlices() const {
  EnsureAngles();
  struct TKeyed {
    double Key;
    int Index;
  };
  std::vector<TKeyed> keyed;
  for (int i = 0; i <= Count(); ++i) {
    if (i == Count() ? !FHasOther : BelongsToOtherSlice(i) || !Shown(i)) continue;
    const TPieAngle& a = FAngles[size_t(i)];
    // Both ends, trimmed by 5% of the sweep, are measured from the top. A slice with an end in the
    // upper half sorts by its nearer end, others by their farther end. The order is ascending, so
    // slices nearest the top draw first and later ones paint over them; ties keep index order.
    const double inset = (a.EndAngle - a.StartAngle) * 0.05;
    const double start = ReduceAngle(a.StartAngle + inset + IRotDegree);
    const double end = ReduceAngle(a.EndAngle - inset + IRotDegree);
    const double ds = DistanceFromTop(start), de = DistanceFromTop(end);
    const double key = (ds <= Pi / 2 || de <= Pi / 2) ? std::min(ds, de) : std::max(ds, de);
    keyed.push_back({key, i});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return a.Key < b.Key; });
  std::vector<int> order;
  order.reserve(keyed.size());
  for (const TKeyed& k : keyed) order.push_back(k.Index);
  return order;
}

void TPieSeries::DrawShadows() {
  // Concentric pies cast no shadow.
  if (FMultiPie == mpConcentric) return;
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  for (const TPloShadow* shadow : {static_cast<const TPloShadow*>(Shadow()), static_cast<const TPloShadow*>(Emboss())}) {
    if (!shadow->ShouldDraw()) continue;
    if (!IsExploded()) {
      // Without explode, one ellipse covers the whole sweep, in degrees from RotationAngle.
      shadow->DrawEllipse(canvas, CircleRect(), RotationAngle(), RotationAngle() + FAngleSize, FLayoutDonut);
      continue;
    }
    // Each slice casts its own, from where its explode offset moved it; the circle grows
    // by the pen so that the outline is inside the shadow too.
    const int grow = Pen()->Visible() ? 2 * Pen()->Width() : 0;
    for (int i = 0; i <= Count(); ++i) {
      if (i == Count() ? !HasOtherSlice() : BelongsToOtherSlice(i)) continue;
      const TPieAngle& a = FAngles[size_t(i)];
      if (a.EndAngle == a.StartAngle) continue;
      const TPoint offset = SliceOffset(i);
      // SliceOffset's Y points up, so it is subtracted from screen Y.
      const TRect r(CircleRect().Left - grow + offset.X, CircleRect().Top - grow - offset.Y,
                    CircleRect().Right + grow + offset.X, CircleRect().Bottom + grow - offset.Y);
      shadow->DrawEllipse(canvas, r, RotationAngle() + a.StartAngle * 180 / Pi,
                          RotationAngle() + a.EndAngle * 180 / Pi, FLayoutDonut);
    }
  }
}

void TPieSeries::DrawAllValues() {
  if (!ParentChart()) return;
  TCustomPloPanel& panel = ParentChart()->ChartPanel();
  // Projected drawing (3D on a canvas without full rotation) follows SortedSlices' order;
  // otherwise slices draw in index order, with the other slice last.
  const bool byProjection = panel.View3D() && !panel.Canvas()->SupportsFullRotation();
  // A visible frame replaces the shadows.
  if (ShowsFrame())
    FFrame->Draw(*panel.Canvas(), FFrameRect);
  else if (!panel.View3D() && FAngleTotal != 0)
    DrawShadows();
  if (!panel.View3D()) DrawCircleBackground();
  if (!byProjection) {
    for (int i = 0; i < Count(); ++i) DrawSlice(i, IsExploded());
    if (HasOtherSlice()) DrawSlice(OtherSliceIndex(), IsExploded());
  } else {
    const std::vector<int> order = SortedSlices();
    const int first = order.empty() ? -1 : *std::min_element(order.begin(), order.end());
    const int last = order.empty() ? -1 : *std::max_element(order.begin(), order.end());
    // A partial pie also draws the sides of the slices with the lowest and the highest index in
    // the order.
    for (int i : order) DrawSlice(i, IsExploded() || (FAngleSize != 360 && (i == first || i == last)));
  }
  // The slices' gradient is theirs alone.
  if (panel.Canvas()->Brush()->HasGradient()) panel.Canvas()->Gradient()->SetVisible(false);
  // The other slice's legend comes last, over the pie.
  DrawOtherSliceLegend();
}

void TPieSeries::DrawValue(int valueIndex) { DrawSlice(valueIndex, IsExploded()); }

void TPieSeries::DrawSlice(int valueIndex, bool drawSides) {
  // A circle under 5 pixels wide or high draws nothing.
  if (!ParentChart() || CircleWidth() < 5 || CircleHeight() < 5) return;
  if (valueIndex == OtherSliceIndex() ? !HasOtherSlice() : BelongsToOtherSlice(valueIndex)) return;
  EnsureAngles();
  const TPieAngle& a = FAngles[size_t(valueIndex)];
  // A zero value among others has no sweep: nothing to draw (a 3D slice of equal start
  // and end angles would be a whole disc).
  if (a.EndAngle == a.StartAngle || FAngleTotal == 0) return;
  TCustomPloPanel& panel = ParentChart()->ChartPanel();
  TCanvas3D& canvas = *panel.Canvas();
  const TElementGroup group(canvas, valueIndex);
  const bool monochrome = panel.Monochrome();
  // Monochrome slices are black, hatched by index, over white.
  const TColor color = monochrome ? clBlack : PointColor(valueIndex);
  if (color == clNone) {
    canvas.Brush()->SetStyle(bsClear);
  } else {
    // The series brush in the slice's colour, its hatch lines over the circle's background.
    canvas.AssignBrush(*Brush(), color, monochrome ? clWhite : CircleBackground());
    canvas.Brush()->SetStyle((FUsePatterns || monochrome) ? SlicePatterns[valueIndex % 6] : bsSolid);
    canvas.Brush()->SetColor(color);
  }
  const TCustomPloGradient* gradient = PrepareGradient(canvas, color);
  canvas.AssignVisiblePen(*Pen());
  if (FDarkPen > 0 && color != clNone) canvas.Pen()->SetColor(ApplyDark(color, 255 - FDarkPen));
  // Any pen style but solid draws with a transparent background.
  if (Pen()->Style() != psSolid) canvas.SetBackMode(cbmTransparent);
  const TPoint offset = SliceOffset(valueIndex);
  const int cx = CircleXCenter() + offset.X, cy = CircleYCenter() - offset.Y;
  const double start = a.StartAngle + IRotDegree, end = a.EndAngle + IRotDegree;
  if (panel.View3D()) {
    // The 3D path hands bevel, edge and transparency settings to Pie3D and returns, skipping the
    // 2D blending and rim below.
    canvas.Pie3D(cx, cy, XRadius(), YRadius(), StartZ, SliceZ(valueIndex), start, end, FDark3D, drawSides,
                 FLayoutDonut, gradient, FBevel->Percent(), FEdgeStyle, Transparency(), FBevel->Bright(),
                 FBevel->UseBorder(), FHideSides);
    return;
  }
  std::unique_ptr<TPloBlend> blending;
  if (Transparency() > 0) blending = canvas.BeginBlending(TRect(), Transparency());
  if (FLayoutDonut == 0) {
    const TRect r(cx - XRadius(), cy - YRadius(), cx + XRadius(), cy + YRadius());
    // Pie takes degrees, while Donut takes radians with the hole in percent.
    canvas.Pie(r, start * 180 / Pi, end * 180 / Pi);
  } else {
    canvas.Donut(cx, cy, XRadius(), YRadius(), start, end, FLayoutDonut);
  }
  if (FBevel->Percent() != 0 && color != clNone) {
    // The rim band over the slice, flat in the brightened colour.
    if (canvas.Brush()->HasGradient()) canvas.Gradient()->SetVisible(false);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(ApplyBright(color, FBevel->Bright()));
    if (!FBevel->UseBorder()) canvas.Pen()->SetStyle(psClear);
    // The rim is a donut whose hole is 100 - Percent, so Percent 20 gives a hole of 80.
    canvas.Donut(cx, cy, XRadius(), YRadius(), start, end, 100 - FBevel->Percent());
  }
  if (blending) canvas.EndBlending(std::move(blending));
}

const TCustomPloGradient* TPieSeries::PrepareGradient(TCanvas3D& canvas, TColor color) {
  // When the gradient is off, or the slice is hollow, the canvas gradient is switched off and
  // nothing is returned.
  if (!Gradient()->Visible() || color == clNone) {
    if (canvas.Brush()->HasGradient()) canvas.Gradient()->SetVisible(false);
    return nullptr;
  }
  TPloGradient& g = *canvas.Gradient();
  g.Assign(*Gradient());
  // The gradient ends in the slice's colour and starts brightened or darkened by GradientBright; 0
  // keeps the series gradient's own start colour.
  g.SetEndColor(color);
  if (FGradientBright > 0)
    g.SetStartColor(ApplyBright(color, FGradientBright));
  else if (FGradientBright < 0)
    g.SetStartColor(ApplyDark(color, -FGradientBright));
  return &g;
}

// ---- marks -----------------------------------------------------------------------------------

QString TPieSeries::MarkLabel(int valueIndex) const {
  if (valueIndex == OtherSliceIndex() && HasOtherSlice()) return OtherSliceText();
  return TCircledSeries::MarkLabel(valueIndex);
}

double TPieSeries::GetMarkValue(int valueIndex) const {
  if (valueIndex == OtherSliceIndex() && HasOtherSlice()) return FOtherValue;
  return TCircledSeries::GetMarkValue(valueIndex);
}

TPoint TPieSeries::SlicePosition(int valueIndex) const {
  // The point lies on the mid-angle at the radius grown by the explode percent; the other slice
  // has no explode.
  const int e = valueIndex < Count() ? ExplodedSlice(valueIndex) : 0;
  return AngleToPos(Angle(valueIndex).MidAngle, RoundInt(XRadius() * (1 + e / 100.0)),
                    RoundInt(YRadius() * (1 + e / 100.0)));
}

void TPieSeries::DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position) {
  // No mark for grouped points, nor for zero values unless asked for.
  if (BelongsToOtherSlice(valueIndex)) return;
  if (GetMarkValue(valueIndex) == 0 && !FPieMarks->EmptySlice()) return;
  if (ParentChart() && ParentChart()->ChartPanel().View3D()) {
    const bool fullRotation = ParentChart()->ChartPanel().Canvas()->SupportsFullRotation();
    Marks()->SetZPosition(fullRotation ? EndZ - SliceZ(valueIndex) : SliceZ(valueIndex));
  }
  const TPieAngle& a = Angle(valueIndex);
  // A lone point whose mid-angle is π has its mark at angle 0 instead.
  const double angle = (Count() == 1 && a.MidAngle == Pi) ? 0 : a.MidAngle;
  const int e = ExplodedSlice(valueIndex);
  const double rx = RoundInt(XRadius() * (1 + e / 100.0)), ry = RoundInt(YRadius() * (1 + e / 100.0));
  TSeriesMarks& marks = *Marks();
  // A rotated mark is placed where it is, without moving off others, and turned.
  const int oldAngle = marks.Angle();
  const bool oldAuto = marks.AutoPosition();
  if (FPieMarks->Rotated()) {
    marks.SetAngle(RotatedMarkAngle(angle));
    marks.SetAutoPosition(false);
  }
  // The angle and auto-positioning are put back on every exit, exceptions included.
  const auto restore = [&] {
    if (!FPieMarks->Rotated()) return;
    marks.SetAngle(oldAngle);
    marks.SetAutoPosition(oldAuto);
  };
  try {
    if (FPieMarks->InsideSlice()) {
      // An inside mark sits centred at half the radius, and its arrow is hidden for this draw and
      // then restored.
      const TPoint p = AngleToPos(angle, rx / 2, ry / 2);
      position.ArrowFrom = position.ArrowTo = p;
      position.LeftTop = TPoint(p.X - position.Width / 2, p.Y - position.Height / 2);
      const bool arrowVisible = marks.Arrow()->Visible();
      marks.Arrow()->SetVisible(false);
      TCircledSeries::DrawMark(valueIndex, text, position);
      marks.Arrow()->SetVisible(arrowVisible);
    } else {
      PlaceOutsideMark(angle, rx, ry, position);
      TCircledSeries::DrawMark(valueIndex, text, position);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TPieSeries::MarkOverlapOffset(int, const TRect& r, const TRect& otherR, TPoint& offset) const {
  // An overlapping mark moves vertically clear of the other. With a non-negative AngleSize it
  // moves up on the right side and down on the left; a negative AngleSize reverses this.
  const bool right = r.Left + r.Right >= 2 * CircleXCenter();
  const bool up = right == (FAngleSize >= 0);
  offset = TPoint(0, up ? otherR.Top - r.Bottom : otherR.Bottom - r.Top);
}

int TPieSeries::RotatedMarkAngle(double midAngle) const {
  // Along the slice's middle, turned half round where the text would read upside down.
  const int degrees = ((RotationAngle() + RoundInt(midAngle * 180 / Pi)) % 360 + 360) % 360;
  // Example with RotationAngle 0: 135° would read upside down and becomes 315°, and 200° becomes
  // 20°; 0..90 and 270..359 stay.
  if (degrees <= 90 || degrees >= 270) return degrees;
  return degrees + 180 > 360 ? degrees - 180 : degrees + 180;
}

void TPieSeries::PlaceOutsideMark(double angle, double rx, double ry, TSeriesMarkPosition& position) {
  TSeriesMarks& marks = *Marks();
  const int callout = marks.ArrowLength();
  const int distance = marks.Callout()->Distance();
  position.ArrowFix = true;
  // The arrow runs from distance beyond the slice's edge to callout further out, and the mark
  // extends from the arrow's end away from the centre on both axes.
  position.ArrowFrom = AngleToPos(angle, rx + distance, ry + distance);
  position.ArrowTo = AngleToPos(angle, rx + callout + distance, ry + callout + distance);
  TPoint& to = position.ArrowTo;
  const bool right = to.X > CircleXCenter(), below = to.Y > CircleYCenter();
  position.LeftTop.X = right ? to.X : to.X - position.Width;
  position.LeftTop.Y = below ? to.Y : to.Y - position.Height;
  // VertCenter moves the arrow's end half a mark height toward the mark's middle.
  if (FPieMarks->VertCenter()) to.Y += below ? position.Height / 2 : -(position.Height / 2);
  position.HasMid = false;
  const int leg = FPieMarks->LegSize();
  if (leg <= 0) return;
  // The leg runs level into the mark; when the callout is too short for it, the callout
  // bends right away and the mark moves out by the leg.
  const int from = position.ArrowFrom.X;
  int midX = right ? to.X - leg : to.X + leg;
  // Example on the right side: ArrowFrom.X 200, arrow end 210 and leg 15 give midX 195, back past
  // 200. The bend therefore goes to 200, and the arrow end and the mark move 15 out, to 225.
  if (right ? midX < from : midX > from) {
    midX = from;
    const int shift = right ? leg : -leg;
    to.X += shift;
    position.LeftTop.X += shift;
  }
  position.MidPoint = TPoint(midX, to.Y);
  position.HasMid = true;
}

// ---- click -----------------------------------------------------------------------------------

std::vector<TPoint> TPieSeries::SlicePolygon(int valueIndex) const {
  std::vector<TPoint> poly;
  // Grouped, hidden and empty slices get no polygon, so clicks and HoverOutline get nothing for
  // them.
  if (valueIndex == OtherSliceIndex() ? !HasOtherSlice() : BelongsToOtherSlice(valueIndex) || !Shown(valueIndex))
    return poly;
  const TPieAngle& a = Angle(valueIndex);
  if (FAngleTotal == 0) return poly;
  const TPoint offset = SliceOffset(valueIndex);
  const TCanvas3D* canvas = ParentChart() ? ParentChart()->ChartPanel().Canvas() : nullptr;
  auto place = [&](TPoint p) {
    p.X += offset.X;
    p.Y -= offset.Y;
    poly.push_back(canvas ? canvas->Calculate3DPosition(p, EndZ) : p);
  };
  // The polygon has 32 points along the outer arc. A plain pie starts at the centre, and a donut
  // comes back along its hole's arc in reverse to close a band. Each point moves with the explode
  // offset and is projected at EndZ.
  const double step = (a.EndAngle - a.StartAngle) / (ClickArcPoints - 1);
  if (FLayoutDonut == 0) place(TPoint(CircleXCenter(), CircleYCenter()));
  for (int k = 0; k < ClickArcPoints; ++k) place(AngleToPos(a.StartAngle + k * step, XRadius(), YRadius()));
  if (FLayoutDonut != 0) {
    const double hx = XRadius() * (FLayoutDonut / 100.0), hy = YRadius() * (FLayoutDonut / 100.0);
    for (int k = ClickArcPoints - 1; k >= 0; --k) place(AngleToPos(a.StartAngle + k * step, hx, hy));
  }
  return poly;
}

std::vector<TPoint> TPieSeries::HoverOutline(int valueIndex) const {
  if (!ParentChart() || valueIndex < 0 || valueIndex > Count()) return {};
  return SlicePolygon(valueIndex);
}

int TPieSeries::CalcClickedPie(int x, int y) const {
  if (Count() == 0) return -1;
  // The result is the first slice whose polygon holds the point, the other slice at index Count()
  // included.
  for (int i = 0; i <= Count(); ++i)
    if (PolygonContains(SlicePolygon(i), x, y)) return i;
  return -1;
}

int TPieSeries::Clicked(int x, int y) { return CalcClickedPie(x, y); }

// ---- the chart's view ------------------------------------------------------------------------

void TPieSeries::CalcZOrder(int& maxZOrder) {
  (void)maxZOrder;
  // A pie leaves maxZOrder alone and sets its own z order to -1.
  IZOrder = -1;
}

void TPieSeries::ForceView() {
  // The view is saved only once, and canvases with full rotation keep the chart's view.
  if (FSavedView || !ParentChart() || !Active()) return;
  TCustomPloPanel& panel = ParentChart()->ChartPanel();
  if (panel.Canvas()->SupportsFullRotation()) return;
  TView3DOptions& view = *panel.View3DOptions();
  FSavedView = std::make_unique<TView3DOptions>(nullptr);
  FSavedView->Assign(view);
  FViewChart = ParentChart();
  view.SetOrthogonal(false);
  view.SetRotation(360);
  view.SetElevation(315);
  view.SetPerspective(0);
  view.SetTilt(0);
}

void TPieSeries::RestoreView() {
  if (!FSavedView) return;
  // The view goes back to the chart it was taken from, even if the series has moved since.
  if (FViewChart) FViewChart->ChartPanel().View3DOptions()->Assign(*FSavedView);
  FSavedView.reset();
  FViewChart = nullptr;
}

void TPieSeries::SetActive(bool value) {
  TCircledSeries::SetActive(value);
  if (value)
    ForceView();
  else
    RestoreView();
}

void TPieSeries::AddedToChart(ISeriesChart& chart) {
  TCircledSeries::AddedToChart(chart);
  FOtherSlice->Attach(this, dynamic_cast<TCustomAxisPanel*>(&chart.ChartPanel()));
  ForceView();
}

void TPieSeries::RemovedFromChart() {
  // The view is restored before the other slice's legend is detached and the base removes the
  // series.
  RestoreView();
  FOtherSlice->Attach(this, nullptr);
  TCircledSeries::RemovedFromChart();
}

void RegisterPieSeries() { RegisterSeries(TPieSeries::StaticClass(), PloConst::PloMsgGalleryPie); }

}  // namespace plo
