#include "series/CustomSeries.h"

#include "canvas/Canvas3D.h"
#include "canvas/CanvasRegistry.h"
#include "engine/BSpline.h"
#include "engine/ChartAxis.h"
#include "engine/ChartException.h"
#include "engine/SeriesMarks.h"
#include "panel/PloConst.h"
#include "platform/Streaming.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace plo {

namespace {

// The area's default fill colour.
constexpr TColor AreaDefaultColor = TColor(0x808080);
// The fewest visible symbols drawn by stamping one picture of the symbol.
constexpr int StampMinimumPoints = 256;
// How much the top of a steep 3D segment is darkened.
constexpr int SlopeDarkening = 64;

// Whether (x, y) lies inside the polygon (even-odd rule, as polygons fill).
bool InsidePolygon(std::span<const TPoint> poly, int x, int y) {
  bool inside = false;
  const size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const TPoint a = poly[i], b = poly[j];
    if ((a.Y > y) != (b.Y > y)) {
      const double cross = double(b.X - a.X) * (y - a.Y) / double(b.Y - a.Y) + a.X;
      if (x < cross) inside = !inside;
    }
  }
  return inside;
}

bool BoxesMeet(TPoint a, TPoint b, const TRect& r) {
  return std::max(a.X, b.X) >= r.Left && std::min(a.X, b.X) <= r.Right && std::max(a.Y, b.Y) >= r.Top &&
         std::min(a.Y, b.Y) <= r.Bottom;
}

}  // namespace

PLO_PUBLISH(TCustomSeries, TCustomLineSeries, table) {
  using S = TCustomSeries;
  table.Object("Brush", [](S& s) -> TPersistent* { return s.Brush(); });
  table.Bool("ClickableLine", &S::ClickableLine, &S::SetClickableLine, true);
  table.Integer("ClickTolerance", &S::ClickTolerance, &S::SetClickTolerance, 0);
  table.Bool("ColorEachLine", &S::ColorEachLine, &S::SetColorEachLine, true);
  table.Bool("Dark3D", &S::Dark3D, &S::SetDark3D, true);
  table.Enum("DrawStyle", &S::DrawStyle, &S::SetDrawStyle, dsSegments);
  table.Object("Emboss", [](S& s) -> TPersistent* { return s.Emboss(); });
  table.Object("Gradient", [](S& s) -> TPersistent* { return s.Brush()->Gradient(); })
      .Stored([](const S&) { return false; })
      .NotCopied();
  table.Bool("InflateMargins", &S::InflateMargins, &S::SetInflateMargins, true);
  table.Bool("InvertedStairs", &S::InvertedStairs, &S::SetInvertedStairs, false);
  table.Enum("LineBrush", &S::LineBrush, &S::SetLineBrush, bsSolid);
  table.Integer("LineHeight", &S::LineHeight, &S::SetLineHeight, 0);
  table.Object("OutLine", &S::OutLine, &S::HasOutLine).Release([](S& s) { s.FOutLine.reset(); });
  table.Object("Pointer", [](S& s) -> TPersistent* { return s.Pointer(); });
  table.Bool("PointerBehind", &S::PointerBehind, &S::SetPointerBehind, false);
  table.Object("Shadow", [](S& s) -> TPersistent* { return s.Shadow(); });
  table.Bool("Smoothed", &S::Smoothed, &S::SetSmoothed, false);
  table.Enum("Stacked", &S::Stacked, &S::SetStacked, cssNone);
  table.Bool("Stairs", &S::Stairs, &S::SetStairs, false);
  table.Integer("Transparency", &S::Transparency, &S::SetTransparency, 0);
  table.Enum("TreatNulls", &S::TreatNulls, &S::SetTreatNulls, tnDontPaint);
  table.Event("OnClickPointer", &S::OnClickPointer);
  table.Event("OnGetPointerStyle", &S::OnGetPointerStyle);
}

TCustomSeries::TCustomSeries(TComponent* owner)
    : TCustomLineSeries(owner),
      FAreaBrush(std::make_unique<TPloBrush>([this](TPersistent*) { Repaint(); })),
      FAreaLinesPen(std::make_unique<TPloPen>([this](TPersistent*) { Repaint(); })),
      FEmboss(std::make_unique<TPloEmboss>([this](TPersistent*) { Repaint(); })),
      FShadow(std::make_unique<TPloShadow>([this](TPersistent*) { Repaint(); })),
      FPointer(std::make_unique<TSeriesPointerItems>(this, this)) {
  // The brushes' backgrounds stay unset (clNone, as a brush starts), which reads as the
  // point colour where a background is used.
  FAreaBrush->SetDefaultColor(AreaDefaultColor);
  FShadow->InitDefaults(false, FShadow->Color(), 0);
}

TCustomSeries::~TCustomSeries() = default;

// ---- settings ------------------------------------------------------------------------------

TBrushStyle TCustomSeries::AreaBrushStyle() const { return FAreaBrush->Style(); }
void TCustomSeries::SetAreaBrushStyle(TBrushStyle value) { FAreaBrush->SetStyle(value); }
void TCustomSeries::SetAreaColor(TColor value) { SetAndRepaint(FAreaColor, value); }
void TCustomSeries::SetClickableLine(bool value) { SetAndRepaint(FClickableLine, value); }
void TCustomSeries::SetClickTolerance(int value) {
  SetAndRepaint(FClickTolerance, std::max(0, CheckedInteger("ClickTolerance", value)));
}
void TCustomSeries::SetColorEachLine(bool value) { SetAndRepaint(FColorEachLine, value); }
void TCustomSeries::SetDark3D(bool value) { SetAndRepaint(FDark3D, value); }
void TCustomSeries::SetDrawArea(bool value) { SetAndRepaint(FDrawArea, value); }
void TCustomSeries::SetDrawLine(bool value) { SetAndRepaint(FDrawLine, value); }
void TCustomSeries::SetDrawStyle(TCustomSeriesDrawStyle value) { SetAndRepaint(FDrawStyle, value); }
void TCustomSeries::SetInflateMargins(bool value) { SetAndRepaint(FInflateMargins, value); }
void TCustomSeries::SetInvertedStairs(bool value) { SetAndRepaint(FInvertedStairs, value); }
void TCustomSeries::SetLineHeight(int value) {
  SetAndRepaint(FLineHeight, std::max(0, CheckedInteger("LineHeight", value)));
}
void TCustomSeries::SetLineBrush(TBrushStyle value) { Brush()->SetStyle(value); }
void TCustomSeries::SetPointerBehind(bool value) { SetAndRepaint(FPointerBehind, value); }
void TCustomSeries::SetStairs(bool value) { SetAndRepaint(FStairs, value); }
void TCustomSeries::SetSmoothed(bool value) { SetAndRepaint(FSmoothed, value); }
void TCustomSeries::SetStacked(TCustomSeriesStack value) {
  if (!SetAndRepaint(FStacked, value)) return;
  if (ISeriesChart* chart = ParentChart()) chart->SeriesValuesChanged(*this);
}
// A fraction outside 0 … 1 (or not a number) shows everything.
void TCustomSeries::SetDisplayLast(float value) {
  SetAndRepaint(FDisplayLast, std::isfinite(value) && value >= 0 && value < 1 ? value : 1.0f);
}

TPloHiddenPen* TCustomSeries::OutLine() {
  if (!FOutLine) FOutLine = std::make_unique<TPloHiddenPen>([this](TPersistent*) { Repaint(); });
  return FOutLine.get();
}

TSeriesPointerStyle TCustomSeries::GetPointerStyle(int valueIndex) {
  TSeriesPointerStyle style = PointerOf(valueIndex)->Style();
  if (OnGetPointerStyle) OnGetPointerStyle(this, valueIndex, style);
  return style;
}

void TCustomSeries::ResetBrush() {
  Brush()->SetStyle(bsSolid);
  Brush()->SetColor(clDefault);
  Brush()->SetBackColor(clNone);
}

void TCustomSeries::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TCustomSeries*>(&source)) {
    FClickableLine = s->FClickableLine;
    FClickTolerance = s->FClickTolerance;
    FDrawStyle = s->FDrawStyle;
    FStacked = s->FStacked;
    FAreaBrush->Assign(*s->FAreaBrush);
    FAreaColor = s->FAreaColor;
    FAreaLinesPen->Assign(*s->FAreaLinesPen);
    FColorEachLine = s->FColorEachLine;
    FDark3D = s->FDark3D;
    FDrawArea = s->FDrawArea;
    FDrawLine = s->FDrawLine;
    FInflateMargins = s->FInflateMargins;
    FInvertedStairs = s->FInvertedStairs;
    FLineHeight = s->FLineHeight;
    FPointer->Assign(*s->FPointer);
    FPointerBehind = s->FPointerBehind;
    FStairs = s->FStairs;
    FSmoothed = s->FSmoothed;
    if (s->FOutLine)
      OutLine()->Assign(*s->FOutLine);
    else
      FOutLine.reset();
    FEmboss->Assign(*s->FEmboss);
    FShadow->Assign(*s->FShadow);
  }
  TCustomLineSeries::Assign(source);
}

// ---- points --------------------------------------------------------------------------------

// The base refuses an index outside the points before anything changes.
void TCustomSeries::Delete(int valueIndex) {
  TCustomLineSeries::Delete(valueIndex);
  FPointer->PointDeleted(valueIndex);
  FVisuals.Deleted(valueIndex);
}

void TCustomSeries::SwapPoints(int a, int b) {
  TCustomLineSeries::SwapPoints(a, b);
  FPointer->PointsSwapped(a, b);
  FVisuals.Swapped(a, b);
}

void TCustomSeries::SetVisual(int valueIndex, std::unique_ptr<TVisualBlock> block) {
  if (valueIndex < 0 || valueIndex >= Count())
    throw ChartException(Format(PloConst::PloMsgPointIndexBounds, valueIndex, Count() - 1));
  FVisuals.SetBlock(valueIndex, std::move(block));
  Repaint();
}

void TCustomSeries::DefineProperties(TFiler& filer) {
  TCustomLineSeries::DefineProperties(filer);
  // Without stored points there is nothing to give the blocks to when reading.
  filer.DefineProperty(
      QStringLiteral("Visuals"),
      [this](TReader& r) {
        FVisuals.Read(r, Count(),
                      [this](int index) { return Format(PloConst::PloMsgPointIndexBounds, index, Count() - 1); });
      },
      [this](TWriter& w) { FVisuals.Write(w); }, FVisuals.Any() && SavesData());
}

void TCustomSeries::ValueChanged(TValueChange change, int valueIndex) {
  if (change == vcClear) FVisuals.Clear();
  // A point put in among the others (in the order of its X) moves the blocks after it.
  if (change == vcAdd) FVisuals.Inserted(valueIndex);
  TCustomLineSeries::ValueChanged(change, valueIndex);
  // Stacked neighbours read these points.
  if (ISeriesChart* chart = ParentChart()) chart->SeriesValuesChanged(*this);
}

void TCustomSeries::AddedToChart(ISeriesChart& chart) {
  TCustomLineSeries::AddedToChart(chart);
  chart.SeriesValuesChanged(*this);
}

bool TCustomSeries::PointIsFinite(int valueIndex) const {
  return std::isfinite((*XValues())[valueIndex]) && std::isfinite((*YValues())[valueIndex]);
}

// ---- stacking and positions ----------------------------------------------------------------

double TCustomSeries::StackedValue(int valueIndex) const {
  const double own = (*MandatoryValueList)[valueIndex];
  if (!IsStacked()) return own;
  ISeriesChart* chart = ParentChart();
  if (!chart) return FStacked == cssStack ? own : 0;
  const TSeriesCooperation& cooperation = chart->Cooperation(*this);
  const double top = cooperation.StackedBefore(*this, valueIndex) + own;
  if (FStacked == cssStack) return top;
  const double total = cooperation.StackTotal(*this, valueIndex);
  return total == 0 ? 0 : top * 100.0 / total;
}

int TCustomSeries::MandatoryPos(double value) const {
  return Vertical() ? CalcYPosValue(value) : CalcXPosValue(value);
}

// A zero total of a 100 % stack puts the point at the end pixel of its axis.
int TCustomSeries::CalcXPos(int valueIndex) const {
  if (Vertical() || !IsStacked()) return TCustomLineSeries::CalcXPos(valueIndex);
  if (FStacked == cssStack100 && ParentChart() && ParentChart()->Cooperation(*this).StackTotal(*this, valueIndex) == 0)
    if (const TChartAxis* axis = MandatoryAxis()) return axis->IEndPos;
  return CalcXPosValue(StackedValue(valueIndex));
}

int TCustomSeries::CalcYPos(int valueIndex) const {
  if (!Vertical() || !IsStacked()) return TCustomLineSeries::CalcYPos(valueIndex);
  if (FStacked == cssStack100 && ParentChart() && ParentChart()->Cooperation(*this).StackTotal(*this, valueIndex) == 0)
    if (const TChartAxis* axis = MandatoryAxis()) return axis->IEndPos;
  return CalcYPosValue(StackedValue(valueIndex));
}

int TCustomSeries::GetOriginPos(int valueIndex) const {
  if (IsStacked() && ParentChart()) {
    const TSeriesCooperation& cooperation = ParentChart()->Cooperation(*this);
    double below = cooperation.StackedBefore(*this, valueIndex);
    if (FStacked == cssStack100) {
      const double total = cooperation.StackTotal(*this, valueIndex);
      below = total == 0 ? 0 : below * 100.0 / total;
    }
    return MandatoryPos(below);
  }
  if (const std::optional<double> origin = FixedOrigin()) return MandatoryPos(*origin);
  // The axis' low end: the bottom of a vertical axis, the left of a horizontal one (the
  // other ends when inverted).
  const TChartAxis* axis = MandatoryAxis();
  if (!axis) return 0;
  const bool lowAtEnd = Vertical() != axis->Inverted();
  return lowAtEnd ? axis->IEndPos : axis->IStartPos;
}

double TCustomSeries::MandatoryExtreme(bool maximum) const {
  const TChartValueList& list = *MandatoryValueList;
  if (!IsStacked()) {
    double result = maximum ? list.MaxValue() : list.MinValue();
    if (const std::optional<double> origin = FixedOrigin(); origin && FDrawArea && Count() > 0)
      result = maximum ? std::max(result, *origin) : std::min(result, *origin);
    return result;
  }
  if (FStacked == cssStack100 && maximum) return 100;
  double result = 0;
  bool any = false;
  for (int i = 0; i < Count(); ++i) {
    if (!std::isfinite(list[i])) continue;
    const double v = StackedValue(i);
    result = !any ? v : maximum ? std::max(result, v) : std::min(result, v);
    any = true;
  }
  return result;
}

double TCustomSeries::MinXValue() const {
  return Vertical() ? TCustomLineSeries::MinXValue() : MandatoryExtreme(false);
}
double TCustomSeries::MaxXValue() const {
  return Vertical() ? TCustomLineSeries::MaxXValue() : MandatoryExtreme(true);
}
double TCustomSeries::MinYValue() const {
  return Vertical() ? MandatoryExtreme(false) : TCustomLineSeries::MinYValue();
}
double TCustomSeries::MaxYValue() const {
  return Vertical() ? MandatoryExtreme(true) : TCustomLineSeries::MaxYValue();
}

// ---- margins -------------------------------------------------------------------------------

namespace {

// The room a pointer needs beyond a point: its half-size plus half its pen (and a pixel)
// horizontally, plus half its pen vertically; 1 for a hidden pen.
void RaiseByPointer(const TSeriesPointer& p, bool horizontal, int& low, int& high) {
  if (!p.Visible() || !p.InflateMargins()) return;
  const TPloPen& pen = *p.Pen();
  const int penRoom = pen.Visible() ? pen.Width() / 2 + (horizontal ? 1 : 0) : 1;
  const int need = (horizontal ? p.HorizSize() : p.VertSize()) + penRoom;
  low = std::max(low, need);
  high = std::max(high, need);
}

// The room a line pen of width w needs: w with stairs, else half of it (rounded to even)
// and a pixel from 2 pixels up.
int PenRoom(int w, bool stairs) {
  if (stairs) return w;
  return w >= 2 ? int(Round(w * 0.5)) + 1 : 0;
}

}  // namespace

void TCustomSeries::CalcHorizMargins(int& leftMargin, int& rightMargin) const {
  TCustomLineSeries::CalcHorizMargins(leftMargin, rightMargin);
  if (Count() > 0 && FPointer->Count() > 0) {
    int unused = 0;
    RaiseByPointer(*PointerOf(0), true, leftMargin, unused);
    RaiseByPointer(*PointerOf(Count() - 1), true, unused, rightMargin);
  } else {
    RaiseByPointer(*FPointer, true, leftMargin, rightMargin);
  }
  if (FInflateMargins) {
    auto raise = [&](int need) {
      leftMargin = std::max(leftMargin, need);
      rightMargin = std::max(rightMargin, need);
    };
    if (FDrawLine) {
      raise(PenRoom(LinePen()->Width(), FStairs));
      if (FOutLine && FOutLine->Visible()) raise(FOutLine->Width());
    }
    if (FDrawArea && LinePen()->Visible()) raise(PenRoom(LinePen()->Width(), FStairs));
  }
  if (!Vertical() && HasMarks() && const_cast<TCustomSeries*>(this)->Marks()->Visible()) {
    TSeriesMarks& marks = *const_cast<TCustomSeries*>(this)->Marks();
    rightMargin = std::max(rightMargin, marks.Callout()->Length() + marks.Callout()->Distance());
  }
}

void TCustomSeries::CalcVerticalMargins(int& topMargin, int& bottomMargin) const {
  TCustomLineSeries::CalcVerticalMargins(topMargin, bottomMargin);
  RaiseByPointer(*FPointer, false, topMargin, bottomMargin);
  if (FInflateMargins) {
    auto raise = [&](int need) {
      topMargin = std::max(topMargin, need);
      bottomMargin = std::max(bottomMargin, need);
    };
    if (FDrawLine) {
      raise(PenRoom(LinePen()->Width(), FStairs));
      if (FOutLine && FOutLine->Visible()) raise(FOutLine->Width());
    }
    if (FDrawArea && LinePen()->Visible()) raise(PenRoom(LinePen()->Width(), FStairs));
  }
  if (Vertical() && HasMarks() && const_cast<TCustomSeries*>(this)->Marks()->Visible()) {
    TSeriesMarks& marks = *const_cast<TCustomSeries*>(this)->Marks();
    topMargin = std::max(topMargin, marks.Callout()->Length() + marks.Callout()->Distance());
  }
  if (FLineHeight > 0 && !FDrawArea && FInflateMargins && Is3D())
    bottomMargin = std::max(bottomMargin, FLineHeight);
}

// ---- visible range -------------------------------------------------------------------------

void TCustomSeries::CalcFirstLastVisibleIndex() {
  TCustomLineSeries::CalcFirstLastVisibleIndex();
  int first = FirstValueIndex(), last = LastValueIndex();
  if (first < 0 || !ParentChart() || !NotMandatoryAxis()) return;
  const TRect chartRect = ParentChart()->ChartPanel().ChartRect();
  const TChartValueList& category = *NotMandatoryValueList;
  auto boxOverlaps = [&](int i) {
    if (!PointIsFinite(i)) return false;
    int h = 0, v = 0;
    PointerHalfSizes(i, h, v);
    const int x = CalcXPos(i), y = CalcYPos(i);
    return x + h >= chartRect.Left && x - h <= chartRect.Right && y + v >= chartRect.Top && y - v <= chartRect.Bottom;
  };
  const int count = Count();
  while (last < count - 1 && boxOverlaps(last + 1)) ++last;
  while (last < count - 1 && category[last + 1] == category[last]) ++last;
  while (first > 0 && boxOverlaps(first - 1)) --first;
  while (first > 0 && category[first - 1] == category[first]) --first;
  SetVisibleRange(first, last);
}

// ---- the pass ------------------------------------------------------------------------------

bool TCustomSeries::Is3D() const { return ParentChart() && ParentChart()->ChartPanel().View3D(); }

bool TCustomSeries::CategoryInverted() const {
  const TChartAxis* axis = CategoryAxis();
  return axis && axis->Inverted();
}

// The hovered point's symbol box (its pointer's size even when the pointer is hidden), a
// pixel wider on each side, at the series' front in 3D.
bool TCustomSeries::HoverBounds(int valueIndex, TRect& bounds) const {
  if (!ParentChart() || Omitted(valueIndex)) return false;
  int h = 0, v = 0;
  PointerHalfSizes(valueIndex, h, v);
  TPoint p(CalcXPos(valueIndex), CalcYPos(valueIndex));
  if (Is3D()) p = ParentChart()->ChartPanel().Canvas()->Calculate3DPosition(p, StartZ);
  bounds = TRect(p.X - h - 1, p.Y - v - 1, p.X + h + 2, p.Y + v + 2);
  return true;
}

TCanvas3D* TCustomSeries::PointerCanvas() { return ParentChart() ? ParentChart()->ChartPanel().Canvas() : nullptr; }

bool TCustomSeries::PointerView3D() const { return Is3D(); }

int TCustomSeries::VertAxisSizeToPixels(double size) const {
  const TChartAxis* axis = ParentChart() ? ParentChart()->SeriesVertAxis(*this) : nullptr;
  return axis ? axis->CalcSizeValue(size) : int(Round(size));
}

void TCustomSeries::DoBeforeDrawValues() {
  TCustomLineSeries::DoBeforeDrawValues();
  IFirstDisplayed = ILastDisplayed = -1;
  if (FirstValueIndex() < 0 || !ParentChart()) return;
  const bool forward = DrawValuesForward();
  IFirstDisplayed = forward ? FirstValueIndex() : LastValueIndex();
  ILastDisplayed = forward ? LastValueIndex() : FirstValueIndex();
  IClientRect = ParentChart()->ChartPanel().ChartRect();
  IWholeSeries = DrawsWholeSeries();
  IReduces = !IWholeSeries && CanReduce(*ParentChart()->ChartPanel().Canvas());
}

// A plain long line: in 2D, one colour (no point colours, so no null colours either), no
// symbols, stairs, stacking or area, drawn forward with a 1-pixel solid pen, on axes. Its
// segments then light exactly the pixels of the reduced line (a value that is not finite
// ends both).
bool TCustomSeries::CanReduce(const TCanvas3D& canvas) const {
  const TPloPen& pen = *LinePen();
  return !Is3D() && !canvas.SupportsFullRotation() && FDrawLine && !FDrawArea && !FPointer->Visible() &&
         FPointer->Count() == 0 && !FStairs && !IsStacked() && Vertical() && !HasColors() && !ColorEachPoint() &&
         !(FOutLine && FOutLine->Visible()) && DrawValuesForward() && pen.Visible() && pen.Width() <= 1 &&
         pen.Style() == psSolid && !pen.IsGradientVisible() && ParentChart()->SeriesHorizAxis(*this) &&
         ParentChart()->SeriesVertAxis(*this);
}

// Symbols only, all alike: one pointer for every point (no per-point pointers, no style
// event), one colour, flat, without transparency, shadow, emboss, picture or gradient, and
// enough visible points for the stamp to pay.
bool TCustomSeries::CanStamp(const TCanvas3D& canvas) const {
  const TSeriesPointer& p = *FPointer;
  const TSeriesPointerStyle style = p.Style();
  return !Is3D() && !canvas.SupportsFullRotation() && !FDrawLine && !FDrawArea && p.Visible() &&
         FPointer->Count() == 0 && !OnGetPointerStyle && !ColorEachPoint() && !HasColors() && Transparency() == 0 &&
         p.Transparency() == 0 && !(p.HasShadow() && const_cast<TSeriesPointer&>(p).Shadow()->ShouldDraw()) &&
         !(p.HasEmboss() && const_cast<TSeriesPointer&>(p).Emboss()->ShouldDraw()) && !p.HasPicture() &&
         !p.Brush()->HasImage() && !(p.Brush()->HasGradient() && const_cast<TSeriesPointer&>(p).Gradient()->Visible()) &&
         style != psVisual && style != psNothing && LastValueIndex() - FirstValueIndex() + 1 >= StampMinimumPoints;
}

// The symbol drawn once on a small white and a small black picture by a canvas of the
// chart canvas' class: where both agree the symbol covers the pixel, in that colour; where
// they differ by the full range it does not; between them (anti-aliased edges) the
// difference is the coverage. Stamped at each point, it lights the pixels drawing the
// symbol there does: a symbol drawn at whole pixels without anti-aliasing looks the same
// wherever it is drawn.
void TCustomSeries::DrawStamped(TCanvas3D& canvas) {
  TSeriesPointer& p = *FPointer;
  int h = 0, v = 0;
  p.PixelSizes(h, v);
  TColor color = SeriesColor();
  if (p.Brush()->Color() != clDefault && p.Brush()->Style() != bsClear) color = p.Brush()->Color();
  const TSeriesPointerStyle style = p.Style();
  // Room for the symbol, its pen and the pixel a right or bottom edge adds.
  const int pad = std::max(1, p.Pen()->Width()) + 2;
  const int cx = h + pad, cy = v + pad;
  const TSize size(2 * cx + 1, 2 * cy + 1);
  auto render = [&](TColor background) {
    // The anti-aliased canvas is the one with alpha.
    std::unique_ptr<TCanvas3D> small =
        CreateCanvasByName(canvas.SupportsAlpha() ? QStringLiteral("TGDIPlusCanvas") : QStringLiteral("TPloCanvas3D"));
    TBitmap target(size.cx, size.cy);
    TView3DOptions options;
    const TRect r(0, 0, size.cx, size.cy);
    const TRect bounds = small->InitWindow(&target.Canvas(), &options, background, false, r);
    small->Projection(0, bounds, bounds);
    small->Brush()->SetStyle(bsSolid);
    small->Brush()->SetColor(background);
    small->FillRect(r);
    p.PrepareCanvas(*small, color);
    p.DrawPointer(*small, false, cx, cy, h, v, color, style);
    small->ShowImage(&target.Canvas(), &target.Canvas(), r);
    return target.Image().convertToFormat(QImage::Format_RGB32);
  };
  const QImage onWhite = render(clWhite), onBlack = render(clBlack);
  QImage stamp(size.cx, size.cy, QImage::Format_ARGB32_Premultiplied);
  // The covered pixels' bounds: only they are stamped, as the rest would blend nothing in
  // at full cost.
  QRect covered;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) {
      const QRgb w = onWhite.pixel(x, y), b = onBlack.pixel(x, y);
      // Coverage from the green channel's spread (every channel spreads alike).
      const int alpha = std::clamp(255 - (qGreen(w) - qGreen(b)), 0, 255);
      // Premultiplied: the colour over black is the colour times the coverage.
      stamp.setPixel(x, y, qRgba(qRed(b), qGreen(b), qBlue(b), alpha));
      if (alpha > 0) covered |= QRect(x, y, 1, 1);
    }
  if (covered.isEmpty()) return;
  TBitmap stampBitmap;
  stampBitmap.SetImage(stamp.copy(covered));
  // From a point to the stamp's top left corner.
  const int dx = covered.left() - cx, dy = covered.top() - cy;
  const int step = IFirstDisplayed <= ILastDisplayed ? 1 : -1;
  for (int i = IFirstDisplayed;; i += step) {
    if (!Omitted(i)) canvas.Draw(CalcXPos(i) + dx, CalcYPos(i) + dy, stampBitmap);
    if (i == ILastDisplayed) break;
  }
}

void TCustomSeries::DrawReduced(TCanvas3D& canvas) {
  canvas.AssignVisiblePenColor(*LinePen(), LineStrokeColor(SeriesColor()));
  canvas.Brush()->SetStyle(bsClear);
  const TAxisPixelMapping x = ParentChart()->SeriesHorizAxis(*this)->XPixelMapping();
  const TAxisPixelMapping y = ParentChart()->SeriesVertAxis(*this)->YPixelMapping();
  TPoint end;
  FReducedLine.Draw(canvas, x, y, *XValues(), *YValues(), FirstValueIndex(), LastValueIndex(), end);
}

// A smoothed series has one curve in one colour, whatever the draw style.
bool TCustomSeries::DrawsWholeSeries() const {
  return !Is3D() && (FDrawArea || FDrawLine) &&
         (FSmoothed || (FDrawStyle != dsSegments && !(ColorEachPoint() && FColorEachLine)));
}

// A transparent series blends once for the whole pass: over the canvas with alpha, over
// the chart rectangle (and the depth) on the plain canvas.
void TCustomSeries::DrawAllValues() {
  if (FirstValueIndex() < 0 || !ParentChart()) return;
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  std::unique_ptr<TPloBlend> blending;
  if (Transparency() > 0) {
    TRect area;
    if (!canvas.SupportsAlpha()) {
      area = Is3D() ? ParentChart()->ChartPanel().ChartBounds() : InflateRect(IClientRect, 1, 1);
    }
    blending = canvas.BeginBlending(area, Transparency());
  }
  if (Is3D())
    DrawPasses3D(canvas);
  else
    DrawShadows2D(canvas);
  if (IReduces) {
    DrawReduced(canvas);
  } else if (CanStamp(canvas)) {
    DrawStamped(canvas);
  } else if (DrawsSmoothRibbons()) {
    if (FPointerBehind) DrawPointers(canvas);
    DrawSmoothRibbons(canvas);
    if (!FPointerBehind) DrawPointers(canvas);
  } else if (!IWholeSeries) {
    TCustomLineSeries::DrawAllValues();
  } else {
    if (FPointerBehind) DrawPointers(canvas);
    DrawWholeSeries(canvas);
    if (!FPointerBehind) DrawPointers(canvas);
  }
  if (blending) canvas.EndBlending(std::move(blending));
}

// The pointers of the displayed points that are not skipped, in drawing order (the
// whole-series path draws them apart from the line).
void TCustomSeries::DrawPointers(TCanvas3D&) {
  if (!FPointer->Visible() && FPointer->Count() == 0) return;
  const int step = IFirstDisplayed <= ILastDisplayed ? 1 : -1;
  for (int i = IFirstDisplayed;; i += step) {
    if (!Omitted(i)) {
      const TPoint p = PassPos(i);
      DrawPointerAt(i, p.X, p.Y, PointColor(i) == clNone ? SeriesColor() : PointColor(i));
    }
    if (i == ILastDisplayed) break;
  }
}

void TCustomSeries::DrawPointerAt(int valueIndex, int x, int y, TColor color) {
  TSeriesPointer& p = *PointerOf(valueIndex);
  if (!p.Visible()) return;
  if (p.Brush()->Color() != clDefault && p.Brush()->Style() != bsClear) color = p.Brush()->Color();
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  const TSeriesPointerStyle style = GetPointerStyle(valueIndex);
  int h = 0, v = 0;
  p.PixelSizes(h, v);
  if (style == psVisual) {
    // The block shows the point; a shadow pass has no silhouette of it to draw.
    TVisualBlock* block = FVisuals.Block(valueIndex);
    if (block && !IPass) DrawVisual(canvas, *block, x, y, h, v, color);
    return;
  }
  if (IPass) {
    if (IPass->Silhouettes) p.DrawSilhouette(canvas, Is3D(), x, y, h, v, IPass->Color, style);
    return;
  }
  p.PrepareCanvas(canvas, color);
  p.DrawPointer(canvas, Is3D(), x, y, h, v, color, style);
}

// The block takes the box and the depths (in a space as tall as the panel, its Z axis up),
// and draws in the pointer's group with the series' pen, brush, transparency and the
// point's colour.
void TCustomSeries::DrawVisual(TCanvas3D& canvas, TVisualBlock& block, int x, int y, int h, int v, TColor color) {
  block.SetFromRect(TRect(x - h, y - v, x + h, y + v), StartZ, EndZ, ParentChart()->ChartPanel().Height());
  if (TVisualBlock* drawn = canvas.BeginGroup(QStringLiteral("SeriesPointer"), &block, nullptr))
    drawn->Draw(canvas, TVisualBlock::TLook{LinePen(), Brush(), Transparency(), color});
  canvas.EndGroup();
}

TPoint TCustomSeries::PassPos(int valueIndex) const {
  const TPoint shift = IPass ? IPass->Shift : TPoint(0, 0);
  return TPoint(CalcXPos(valueIndex) + shift.X, CalcYPos(valueIndex) + shift.Y);
}

int TCustomSeries::PassOrigin(int valueIndex) const {
  const TPoint shift = IPass ? IPass->Shift : TPoint(0, 0);
  return GetOriginPos(valueIndex) + (Vertical() ? shift.Y : shift.X);
}

TColor TCustomSeries::AreaFillColor(TColor pointColor) const {
  TColor result = FAreaBrush->BackColor() != clDefault && FAreaBrush->BackColor() != clNone ? FAreaBrush->BackColor()
                                                                                              : pointColor;
  if (FAreaColor != clDefault && !ColorEachPoint()) result = FAreaColor;
  return result;
}

TColor TCustomSeries::LineStrokeColor(TColor pointColor) const {
  if (FColorEachLine) return pointColor;
  if (ColorEachPoint() && !FPointer->Visible())
    return LinePen()->Color() != SeriesColor() && LinePen()->Color() != clDefault ? LinePen()->Color() : pointColor;
  return SeriesColor();
}

// Point i of the segment pass. A null point under tnDontPaint, and any point that is not
// finite, ends the line (its pointer is not drawn); under tnSkip a null point is left out
// and the line joins its neighbours; under tnIgnore it is drawn at its stored value. Each
// pointer is drawn once, after both segments that meet at its point (before them with
// PointerBehind): a point's pointer waits until the next segment or the end of its line.
void TCustomSeries::DrawValue(int valueIndex) {
  if (!ParentChart() || IFirstDisplayed < 0) return;
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  const bool forward = IFirstDisplayed <= ILastDisplayed;
  if (valueIndex == IFirstDisplayed) {
    IHasPrevious = false;
    IPendingPointer = -1;
    ISlopeThreshold = SlopeThreshold();
    IStepDirection = 1;
    const int before = forward ? valueIndex - 1 : valueIndex + 1;
    IStartsAfterBreak = before >= 0 && before < Count() && BreaksLine(before);
    IHasSegment = false;
  }
  const bool last = valueIndex == ILastDisplayed;
  if (BreaksLine(valueIndex) || Omitted(valueIndex)) {
    if (BreaksLine(valueIndex)) {
      // A 3D area that reached this point ends with its side face.
      if (IHasSegment && FDrawArea && Is3D()) DrawAreaSideFace(canvas, OldX, OldY, OldBottomPos);
      FlushPointer(canvas);
      IHasPrevious = false;
      IHasSegment = false;
      IStartsAfterBreak = true;
    }
    if (last) FlushPointer(canvas);
    return;
  }
  // An area drawn backwards takes the colour of the point it comes from; a null point
  // drawn at its value (tnIgnore) the series colour.
  const int colorIndex = FDrawArea && !forward && valueIndex + 1 < Count() ? valueIndex + 1 : valueIndex;
  TColor color = PointColor(colorIndex);
  if (color == clNone) color = SeriesColor();
  const TPoint at = PassPos(valueIndex);
  const int x = at.X, y = at.Y;
  BottomPos = PassOrigin(valueIndex);
  if (!IHasPrevious && valueIndex == IFirstDisplayed) DrawIncoming(valueIndex, x, y, color);
  if (IHasPrevious) {
    if (FPointerBehind) FlushPointer(canvas);
    if (x != OldX || y != OldY) {
      DrawSegment(canvas, valueIndex, x, y, color);
      IHasSegment = true;
    }
    FlushPointer(canvas);
  } else {
    FlushPointer(canvas);
  }
  IPendingPointer = valueIndex;
  IPendingColor = color;
  IPendingPos = TPoint(x, y);
  if (last) FlushPointer(canvas);
  OldX = x;
  OldY = y;
  OldBottomPos = BottomPos;
  IHasPrevious = true;
}

bool TCustomSeries::BreaksLine(int valueIndex) const {
  return !PointIsFinite(valueIndex) || (TreatNulls() == tnDontPaint && IsNull(valueIndex));
}

bool TCustomSeries::Omitted(int valueIndex) const {
  return BreaksLine(valueIndex) || (TreatNulls() == tnSkip && IsNull(valueIndex));
}

void TCustomSeries::FlushPointer(TCanvas3D&) {
  if (IPendingPointer < 0) return;
  const int index = IPendingPointer;
  IPendingPointer = -1;
  // A single point is drawn by its pointer only; a line or area of one point draws nothing
  // else.
  DrawPointerAt(index, IPendingPos.X, IPendingPos.Y, IPendingColor);
}

// The segment into the first displayed point from the point before it, which lies outside
// the displayed range (its pointer is not drawn): an area from that point and its origin,
// a line from the chart rectangle's edge on that side, at the value the line has there.
void TCustomSeries::DrawIncoming(int valueIndex, int x, int y, TColor color) {
  const bool forward = IFirstDisplayed <= ILastDisplayed;
  const int previous = forward ? valueIndex - 1 : valueIndex + 1;
  if (previous < 0 || previous >= Count() || Omitted(previous)) return;
  const TPoint from = PassPos(previous);
  const int px = from.X, py = from.Y;
  if (FDrawArea) {
    OldX = px;
    OldY = py;
    OldBottomPos = PassOrigin(previous);
  } else {
    const bool inverted = CategoryInverted();
    if (Vertical()) {
      const int edge = inverted ? IClientRect.Right : IClientRect.Left;
      if ((edge - px) * (x - edge) < 0) return;  // the edge does not lie between them
      OldX = edge;
      OldY = FStairs || x == px ? py : int(Round(py + double(y - py) * (edge - px) / double(x - px)));
    } else {
      const int edge = inverted ? IClientRect.Top : IClientRect.Bottom;
      if ((edge - py) * (y - edge) < 0) return;
      OldY = edge;
      OldX = FStairs || y == py ? px : int(Round(px + double(x - px) * (edge - py) / double(y - py)));
    }
    OldBottomPos = PassOrigin(previous);
  }
  if (x != OldX || y != OldY) {
    DrawSegment(*ParentChart()->ChartPanel().Canvas(), valueIndex, x, y, color);
    IHasSegment = true;
  }
}

// The segment from (OldX, OldY) to (x, y): a 3D ribbon or area piece, or the 2D area piece
// and line.
void TCustomSeries::DrawSegment(TCanvas3D& canvas, int valueIndex, int x, int y, TColor color) {
  if (Is3D()) {
    // Symbols alone join their points by nothing.
    if (FDrawLine || FDrawArea) DrawRibbon3D(canvas, x, y, color, valueIndex == ILastDisplayed);
    return;
  }
  if (FDrawArea) DrawAreaSegment(canvas, x, y, color);
  if (FDrawLine) DrawLineSegment2D(canvas, x, y, color);
}

void TCustomSeries::DrawLineSegment2D(TCanvas3D& canvas, int x, int y, TColor color) {
  const TPoint from(OldX, OldY), to(x, y);
  if (!BoxesMeet(from, to, IClientRect)) return;
  auto stroke = [&] {
    canvas.MoveTo(OldX, OldY);
    if (FStairs) {
      if (FInvertedStairs)
        canvas.LineTo(OldX, y);
      else
        canvas.LineTo(x, OldY);
    }
    canvas.LineTo(x, y);
  };
  canvas.Brush()->SetStyle(bsClear);
  if (FOutLine && FOutLine->Visible()) {
    TPloPen outline;
    MakeOutlinePen(outline);
    canvas.AssignVisiblePenColor(outline, FOutLine->Color());
    stroke();
  }
  canvas.AssignVisiblePenColor(*LinePen(), LineStrokeColor(color));
  stroke();
}

// The outline shows its width on both sides of the line (a hidden line pen counts as 1).
void TCustomSeries::MakeOutlinePen(TPloPen& outline) const {
  outline.Assign(*FOutLine);
  outline.SetWidth(2 * FOutLine->Width() + (LinePen()->Visible() ? LinePen()->Width() : 1));
}

void TCustomSeries::DrawAreaSegment(TCanvas3D& canvas, int x, int y, TColor color) {
  const TColor fill = AreaFillColor(color);
  canvas.AssignBrush(*FAreaBrush, fill, FAreaBrush->BackColor() == clDefault ? clNone : FAreaBrush->BackColor());
  canvas.AssignVisiblePenColor(*FAreaLinesPen, FAreaLinesPen->Color() == clDefault ? color : FAreaLinesPen->Color());
  std::vector<TPoint> poly;
  poly.emplace_back(OldX, OldY);
  if (FStairs) {
    if (FInvertedStairs)
      poly.emplace_back(OldX, y);
    else
      poly.emplace_back(x, OldY);
  }
  poly.emplace_back(x, y);
  if (Vertical()) {
    poly.emplace_back(x, BottomPos);
    poly.emplace_back(OldX, OldBottomPos);
  } else {
    poly.emplace_back(BottomPos, y);
    poly.emplace_back(OldBottomPos, OldY);
  }
  if (Brush()->HasGradient() && Brush()->Gradient()->Visible()) {
    Brush()->Gradient()->Draw(canvas, poly);
    canvas.Pen()->SetStyle(psClear);
    if (FAreaLinesPen->Visible()) canvas.Polyline(poly);
  } else {
    canvas.Polygon(poly);
  }
}

// The side face of a 3D area at x, from the top y down to the origin, running back from
// StartZ to EndZ: where the area starts or ends.
void TCustomSeries::DrawAreaSideFace(TCanvas3D& canvas, int x, int y, int origin) {
  if (Vertical())
    canvas.Plane3D(TPoint(x, y), TPoint(x, origin), StartZ, EndZ);
  else
    canvas.Plane3D(TPoint(x, y), TPoint(origin, y), StartZ, EndZ);
}

// The piece from (OldX, OldY) to (x, y). An area that starts after a break (IStartsAfterBreak)
// shows its start face first; `endFace` closes it at (x, y).
void TCustomSeries::DrawRibbon3D(TCanvas3D& canvas, int x, int y, TColor color, bool endFace) {
  TColor fill = Brush()->Color() == clDefault ? color : Brush()->Color();
  if (FAreaColor != clDefault && !ColorEachPoint()) fill = FAreaColor;
  if (!FDrawArea && !FColorEachLine) fill = SeriesColor();
  // A pass (shadow, emboss, outline) fills every face plainly in its colour, with its pen.
  const TPloBrush plain;
  auto brush = [&](const TPloBrush& b, TColor c, TColor back) {
    if (IPass)
      canvas.AssignBrush(plain, IPass->Color, clNone);
    else
      canvas.AssignBrush(b, c, back);
  };
  auto pen = [&] {
    if (!IPass)
      canvas.AssignVisiblePenColor(*LinePen(), LineColor());
    else if (IPass->Pen)
      canvas.AssignVisiblePenColor(*IPass->Pen, IPass->Color);
    else
      canvas.Pen()->SetVisible(false);
  };
  const bool steep = RisesSteeply(x, y) && FDark3D && !canvas.SupportsFullRotation();
  // The top running back from StartZ to EndZ.
  auto drawTop = [&] {
    brush(*Brush(), steep ? ApplyDark(fill, SlopeDarkening) : fill, clWhite);
    pen();
    if (FStairs) {
      const TPoint corner = FInvertedStairs ? TPoint(OldX, y) : TPoint(x, OldY);
      canvas.Plane3D(TPoint(OldX, OldY), corner, StartZ, EndZ);
      canvas.Plane3D(corner, TPoint(x, y), StartZ, EndZ);
    } else {
      canvas.Plane3D(TPoint(OldX, OldY), TPoint(x, y), StartZ, EndZ);
    }
  };
  if (FDrawArea) {
    // The top before the front face at StartZ: the top of a piece that climbs more steeply
    // than the depth runs back behind the front face, which covers it.
    brush(*FAreaBrush, AreaFillColor(color), clNone);
    pen();
    if (IStartsAfterBreak) DrawAreaSideFace(canvas, OldX, OldY, OldBottomPos);
    IStartsAfterBreak = false;
    drawTop();
    brush(*FAreaBrush, AreaFillColor(color), clNone);
    pen();
    std::vector<TPoint> front;
    front.emplace_back(OldX, OldY);
    if (FStairs) front.emplace_back(FInvertedStairs ? TPoint(OldX, y) : TPoint(x, OldY));
    front.emplace_back(x, y);
    if (Vertical()) {
      front.emplace_back(x, BottomPos);
      front.emplace_back(OldX, OldBottomPos);
    } else {
      front.emplace_back(BottomPos, y);
      front.emplace_back(OldBottomPos, OldY);
    }
    canvas.PolygonWithZ(front, StartZ);
    if (endFace) DrawAreaSideFace(canvas, x, y, BottomPos);
    return;
  }
  IStartsAfterBreak = false;
  drawTop();
  if (FLineHeight > 0) {
    brush(*Brush(), fill, clWhite);
    const TPoint band[] = {TPoint(OldX, OldY), TPoint(x, y), TPoint(x, y + FLineHeight), TPoint(OldX, OldY + FLineHeight)};
    canvas.PolygonWithZ(band, StartZ);
  }
}

double TCustomSeries::SlopeThreshold() const {
  const TSize slot = ParentChart() ? ParentChart()->SeriesSlot3D() : TSize(0, 0);
  return slot.cx == 0 ? 1 : std::abs(double(slot.cy) / slot.cx);
}

bool TCustomSeries::RisesSteeply(int x, int y) {
  const int dx = x - OldX;
  if (dx != 0) IStepDirection = dx > 0 ? 1 : -1;
  // The rise along the x direction of the stretch: (OldY - y) / dx times |dx|.
  const double rise = double(OldY - y) * IStepDirection;
  return dx == 0 ? rise > 0 : rise / std::abs(dx) > ISlopeThreshold;
}

// ---- the whole-series path -----------------------------------------------------------------

// The indexes the path joins, from the point before the first displayed one to `last`, in
// runs: the line breaks where a point ends it (a value that is not finite, or a null point
// under tnDontPaint). Skipped null points (tnSkip) join their neighbours; under tnIgnore a
// null point is drawn at its value.
std::vector<std::vector<int>> TCustomSeries::RunsOfIndexes(int last) const {
  std::vector<std::vector<int>> runs(1);
  for (int i = std::max(0, std::min(IFirstDisplayed, ILastDisplayed) - 1); i <= last; ++i) {
    if (BreaksLine(i)) {
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    if (!Omitted(i)) runs.back().push_back(i);
  }
  if (runs.back().empty()) runs.pop_back();
  return runs;
}

std::vector<std::vector<TPoint>> TCustomSeries::WholeSeriesRuns(bool displayLast,
                                                                std::vector<std::vector<TPoint>>* origins) const {
  const int first = std::max(0, std::min(IFirstDisplayed, ILastDisplayed) - 1);
  int last = std::max(IFirstDisplayed, ILastDisplayed);
  const int count = Count();
  double fraction = 0;
  const bool partial = displayLast && FDisplayLast != 1;
  if (partial) {
    const double shown = count * double(FDisplayLast);
    last = std::max(first, std::min(count - 1, int(Trunc(shown))));
    fraction = shown - Trunc(shown);
  }
  const std::vector<std::vector<int>> indexes = RunsOfIndexes(last);
  std::vector<std::vector<TPoint>> runs;
  // The origin under a path point at category position c, at the mandatory position m.
  auto originAt = [this](const TPoint& p, int m) { return Vertical() ? TPoint(p.X, m) : TPoint(m, p.Y); };
  if (origins) origins->clear();
  for (const std::vector<int>& run : indexes) {
    std::vector<TPoint>& points = runs.emplace_back();
    std::vector<TPoint>* bottom = origins ? &origins->emplace_back() : nullptr;
    for (const int i : run) {
      const TPoint p(CalcXPos(i), CalcYPos(i));
      const int origin = bottom ? GetOriginPos(i) : 0;
      // A smooth curve runs through the points themselves, never along steps.
      if (FStairs && !FSmoothed && !points.empty()) {
        const TPoint q = points.back();
        const bool upFirst = FInvertedStairs == Vertical();
        points.push_back(upFirst ? TPoint(q.X, p.Y) : TPoint(p.X, q.Y));
        // The step's corner lies above the origin of the point it shares its category with.
        if (bottom) bottom->push_back(upFirst ? bottom->back() : originAt(points.back(), origin));
      }
      points.push_back(p);
      if (bottom) bottom->push_back(originAt(p, origin));
    }
  }
  // The part of the segment after the last point only continues a run that reaches it.
  const bool reachesLast = !indexes.empty() && indexes.back().back() == last;
  if (partial && last < count - 1 && fraction > 0 && reachesLast && !Omitted(last + 1)) {
    // A part of the segment to the next point, as far as the fraction goes along the
    // category axis.
    const TChartValueList& category = *NotMandatoryValueList;
    const double c0 = category[last], c1 = category[last + 1];
    const double c = c0 + fraction;
    int mandatoryPos;
    if (c1 == c0) {
      mandatoryPos = Vertical() ? CalcYPos(last + 1) : CalcXPos(last + 1);
    } else {
      const double v0 = StackedValue(last), v1 = StackedValue(last + 1);
      const double t = (c - c0) / (c1 - c0);
      double v;
      const TChartAxis* axis = MandatoryAxis();
      if (axis && axis->Logarithmic())
        v = v0 > 0 && v1 > 0 ? std::exp(std::log(v0) + t * (std::log(v1) - std::log(v0))) : 0;
      else
        v = v0 + t * (v1 - v0);
      mandatoryPos = MandatoryPos(v);
    }
    const int categoryPos = Vertical() ? CalcXPosValue(c) : CalcYPosValue(c);
    runs.back().push_back(Vertical() ? TPoint(categoryPos, mandatoryPos) : TPoint(mandatoryPos, categoryPos));
    if (origins) {
      const TPoint lastOrigin = origins->back().back();
      origins->back().push_back(originAt(runs.back().back(), Vertical() ? lastOrigin.Y : lastOrigin.X));
    }
  }
  if (FSmoothed) {
    TSmoothPoints smooth;
    smooth.SetInterpolate(true);
    smooth.SetFactor(SmoothFactor);
    for (std::vector<TPoint>& points : runs) points = smooth.Calculate(points.data(), int(points.size()) - 1);
    if (origins)
      for (std::vector<TPoint>& points : *origins) points = smooth.Calculate(points.data(), int(points.size()) - 1);
  }
  return runs;
}

// The smoothed points are the curve already: they are joined by straight lines.
bool TCustomSeries::JoinsStraight() const { return FDrawStyle != dsCurve || FSmoothed; }

void TCustomSeries::DrawWholePath(TCanvas3D& canvas, const std::vector<TPoint>& points, const TPloPen& pen,
                                  TColor color) {
  if (points.size() < 2) return;
  canvas.AssignVisiblePenColor(pen, color);
  if (FDrawArea) {
    canvas.AssignBrush(*FAreaBrush, AreaFillColor(SeriesColor()), clNone);
    const int originLast = GetOriginPos(std::max(IFirstDisplayed, ILastDisplayed));
    const TPoint last = points.back(), first = points.front();
    const TPoint cornerLast = Vertical() ? TPoint(last.X, originLast) : TPoint(originLast, last.Y);
    const TPoint cornerFirst = Vertical() ? TPoint(first.X, originLast) : TPoint(originLast, first.Y);
    if (JoinsStraight()) {
      std::vector<TPoint> polygon = points;
      polygon.push_back(cornerLast);
      polygon.push_back(cornerFirst);
      canvas.PolygonWithZ(polygon, StartZ);
    } else {
      std::unique_ptr<TPloBasePath> path = canvas.CreatePath();
      path->Curve(points, false);
      path->LineTo(cornerLast);
      path->LineTo(cornerFirst);
      path->Close();
      path->Draw(canvas);
    }
    if (FAreaLinesPen->Visible()) {
      canvas.AssignVisiblePenColor(*FAreaLinesPen, FAreaLinesPen->Color() == clDefault ? color : FAreaLinesPen->Color());
      for (size_t k = 1; k < points.size(); ++k) {
        const TPoint p = points[k];
        if (Vertical())
          canvas.Line(p.X, originLast, p.X, p.Y);
        else
          canvas.Line(originLast, p.Y, p.X, p.Y);
      }
    }
    return;
  }
  canvas.Brush()->SetStyle(bsClear);
  if (JoinsStraight())
    canvas.Polyline(points);
  else
    canvas.Curve(points, false);
}

void TCustomSeries::DrawWholeSeries(TCanvas3D& canvas) {
  for (const std::vector<TPoint>& points : WholeSeriesRuns(true)) {
    if (FOutLine && FOutLine->Visible()) {
      TPloPen outline;
      MakeOutlinePen(outline);
      DrawWholePath(canvas, points, outline, FOutLine->Color());
    }
    DrawWholePath(canvas, points, *LinePen(), LineColor());
  }
}

std::vector<std::pair<TPoint, TColor>> TCustomSeries::ShadowOffsets() const {
  std::vector<std::pair<TPoint, TColor>> result;
  const TPloShadow* effects[] = {FShadow.get(), FEmboss.get()};
  for (const TPloShadow* shadow : effects) {
    if (!shadow->ShouldDraw() || shadow->Color() == clNone) continue;
    const TRect moved = shadow->ShadowRect(TRect(0, 0, 0, 0));
    result.emplace_back(TPoint(moved.Left, moved.Top), shadow->Color());
  }
  return result;
}

// The area's band down to its origins (or the line's path) and the symbols, each in the
// shadow's colour at the shadow's offset; the shadow first, then the emboss. The path shows
// what the series shows: DisplayLast cuts it only where the whole-series path draws.
void TCustomSeries::DrawShadows2D(TCanvas3D& canvas) {
  const std::vector<std::pair<TPoint, TColor>> effects = ShadowOffsets();
  if (effects.empty()) return;
  std::vector<std::vector<TPoint>> origins;
  const std::vector<std::vector<TPoint>> runs =
      FDrawArea || FDrawLine ? WholeSeriesRuns(IWholeSeries, FDrawArea ? &origins : nullptr)
                             : std::vector<std::vector<TPoint>>();
  const bool pointers = FPointer->Visible() || FPointer->Count() > 0;
  for (const auto& [offset, color] : effects) {
    auto moved = [offset = offset](std::vector<TPoint> points) {
      for (TPoint& p : points) p = TPoint(p.X + offset.X, p.Y + offset.Y);
      return points;
    };
    for (size_t r = 0; r < runs.size(); ++r) {
      if (runs[r].size() < 2) continue;
      if (FDrawArea) {
        std::vector<TPoint> band = runs[r];
        band.insert(band.end(), origins[r].rbegin(), origins[r].rend());
        canvas.Pen()->SetVisible(false);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(color);
        canvas.Polygon(moved(std::move(band)));
      } else {
        canvas.AssignVisiblePenColor(*LinePen(), color);
        canvas.Brush()->SetStyle(bsClear);
        if (JoinsStraight())
          canvas.Polyline(moved(runs[r]));
        else
          canvas.Curve(moved(runs[r]), false);
      }
    }
    if (!pointers) continue;
    IPass = TPassLook{offset, color, nullptr, true};
    DrawPointers(canvas);
    IPass.reset();
  }
}

// Each pass draws the points once more through the ordinary 3D drawing, in its look
// (IPass), before the series itself.
void TCustomSeries::DrawPasses3D(TCanvas3D& canvas) {
  struct TResetPass {
    std::optional<TPassLook>& pass;
    ~TResetPass() { pass.reset(); }
  } reset{IPass};
  for (const auto& [offset, color] : ShadowOffsets()) {
    IPass = TPassLook{offset, color, nullptr, true};
    DrawPointsOf3DPass(canvas);
  }
  if ((FDrawLine || FDrawArea) && FOutLine && FOutLine->Visible()) {
    TPloPen outline;
    MakeOutlinePen(outline);
    IPass = TPassLook{TPoint(0, 0), FOutLine->Color(), &outline, false};
    DrawPointsOf3DPass(canvas);
  }
}

void TCustomSeries::DrawPointsOf3DPass(TCanvas3D& canvas) {
  if (DrawsSmoothRibbons()) {
    DrawSmoothRibbons(canvas);
    DrawPointers(canvas);
  } else {
    TCustomLineSeries::DrawAllValues();
  }
}

bool TCustomSeries::DrawsSmoothRibbons() const { return Is3D() && FSmoothed && (FDrawArea || FDrawLine); }

// Each run between line breaks is smoothed as the 2D path is, and its origins along with it
// (they differ from point to point in a stack): both curves have one point per fragment, so
// the k-th pieces of the two make one piece of the ribbon and of the area under it. Every
// run but the last ends at a break, every run but the first starts after one.
void TCustomSeries::DrawSmoothRibbons(TCanvas3D& canvas) {
  TSmoothPoints smooth;
  smooth.SetInterpolate(true);
  smooth.SetFactor(SmoothFactor);
  ISlopeThreshold = SlopeThreshold();
  IStepDirection = 1;
  const std::vector<std::vector<int>> runs = RunsOfIndexes(std::max(IFirstDisplayed, ILastDisplayed));
  for (size_t r = 0; r < runs.size(); ++r) {
    std::vector<TPoint> tops, origins;
    for (const int i : runs[r]) {
      const TPoint p = PassPos(i);
      tops.push_back(p);
      const int origin = PassOrigin(i);
      origins.push_back(Vertical() ? TPoint(p.X, origin) : TPoint(origin, p.Y));
    }
    const std::vector<TPoint> top = smooth.Calculate(tops.data(), int(tops.size()) - 1);
    const std::vector<TPoint> bottom = smooth.Calculate(origins.data(), int(origins.size()) - 1);
    auto originOf = [&](size_t k) { return Vertical() ? bottom[k].Y : bottom[k].X; };
    IStartsAfterBreak = r > 0;
    for (size_t k = 1; k < top.size(); ++k) {
      OldX = top[k - 1].X;
      OldY = top[k - 1].Y;
      OldBottomPos = originOf(k - 1);
      BottomPos = originOf(k);
      if (top[k] != top[k - 1]) DrawRibbon3D(canvas, top[k].X, top[k].Y, SeriesColor(), k + 1 == top.size());
    }
  }
}

// ---- clicks --------------------------------------------------------------------------------

void TCustomSeries::PointerHalfSizes(int valueIndex, int& horiz, int& vert) const {
  const TSeriesPointer& p = *PointerOf(valueIndex);
  p.PixelSizes(horiz, vert);
}

bool TCustomSeries::PointerHit(int valueIndex, int x, int y, int mx, int my) const {
  const TSeriesPointer& p = *PointerOf(valueIndex);
  if (!p.Visible()) return false;
  TSeriesPointerStyle style = p.Style();
  if (OnGetPointerStyle) OnGetPointerStyle(const_cast<TCustomSeries*>(this), valueIndex, style);
  if (style == psNothing) return false;
  int h = 0, v = 0;
  PointerHalfSizes(valueIndex, h, v);
  return std::abs(x - mx) < h + FClickTolerance && std::abs(y - my) < v + FClickTolerance;
}

bool TCustomSeries::SegmentHit(TPoint previous, TPoint current, int previousOrigin, int currentOrigin, int mx,
                               int my) const {
  if (Is3D()) {
    // The ribbon's top face as the screen shows it; (mx, my) is the mouse on the screen.
    const TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
    const TPoint quad[] = {canvas.Calculate3DPosition(current, StartZ), canvas.Calculate3DPosition(current, EndZ),
                           canvas.Calculate3DPosition(previous, EndZ), canvas.Calculate3DPosition(previous, StartZ)};
    if (InsidePolygon(quad, mx, my)) return true;
  } else {
    const int tolerance = FClickTolerance + 1;
    if (FStairs) {
      const TPoint corner = FInvertedStairs ? TPoint(previous.X, current.Y) : TPoint(current.X, previous.Y);
      if (NearSegment(mx, my, previous, corner, tolerance) || NearSegment(mx, my, corner, current, tolerance))
        return true;
    } else if (NearSegment(mx, my, previous, current, tolerance)) {
      return true;
    }
  }
  if (!FDrawArea) return false;
  std::vector<TPoint> area;
  area.push_back(previous);
  if (FStairs) area.push_back(FInvertedStairs ? TPoint(previous.X, current.Y) : TPoint(current.X, previous.Y));
  area.push_back(current);
  if (Vertical()) {
    area.emplace_back(current.X, currentOrigin);
    area.emplace_back(previous.X, previousOrigin);
  } else {
    area.emplace_back(currentOrigin, current.Y);
    area.emplace_back(previousOrigin, previous.Y);
  }
  return InsidePolygon(area, mx, my);
}

int TCustomSeries::Clicked(int x, int y) {
  if (const int base = TCustomLineSeries::Clicked(x, y); base != -1) return base;
  const int first = FirstValueIndex(), last = LastValueIndex();
  if (first < 0 || !ParentChart()) return -1;
  // A 3D chart: the mouse at the series' front depth. Segments are tested in projected
  // pixels there; points and pointers in flat ones.
  int mx = x, my = y;
  if (Is3D()) ParentChart()->ChartPanel().Canvas()->Calculate2DPosition(mx, my, StartZ);
  const int start = FClickableLine ? std::max(0, first - 1) : first;
  const bool inverted = CategoryInverted();
  const int from = inverted ? last : start, to = inverted ? start : last, step = inverted ? -1 : 1;
  TPoint previous;
  int previousOrigin = 0;
  bool hasPrevious = false;
  for (int i = from;; i += step) {
    if (i < Count() && !Omitted(i)) {
      const TPoint p(CalcXPos(i), CalcYPos(i));
      if (PointerHit(i, p.X, p.Y, mx, my) || (p.X == mx && p.Y == my)) return i;
      const int origin = FDrawArea ? GetOriginPos(i) : 0;
      if (i != from && FClickableLine && hasPrevious) {
        // In 3D the ribbon is tested where the screen shows it.
        const bool hit = Is3D() ? SegmentHit(previous, p, previousOrigin, origin, x, y)
                                : SegmentHit(previous, p, previousOrigin, origin, mx, my);
        if (hit) return inverted ? i + 1 : i - 1;
      }
      previous = p;
      previousOrigin = origin;
      hasPrevious = true;
    } else if (i < Count() && BreaksLine(i)) {
      hasPrevious = false;
    }
    if (i == to) break;
  }
  return -1;
}

int TCustomSeries::ClickedPointer(int x, int y) {
  const int first = FirstValueIndex(), last = LastValueIndex();
  if (first < 0 || !ParentChart()) return -1;
  int mx = x, my = y;
  if (Is3D()) ParentChart()->ChartPanel().Canvas()->Calculate2DPosition(mx, my, StartZ);
  for (int i = first; i <= last; ++i)
    if (!Omitted(i) && PointerHit(i, CalcXPos(i), CalcYPos(i), mx, my)) return i;
  return -1;
}

void TCustomSeries::PointerClicked(int valueIndex, int x, int y) { OnClickPointer(this, valueIndex, x, y); }

bool TCustomSeries::AsksForClicks() const {
  return TCustomLineSeries::AsksForClicks() || (FPointer->Visible() && bool(OnClickPointer));
}

// ---- marks ---------------------------------------------------------------------------------

void TCustomSeries::PlaceMark(TSeriesMarkPosition& position) { Marks()->ApplyArrowLength(position); }

void TCustomSeries::DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position) {
  Marks()->SetZPosition(StartZ);
  PlaceMark(position);
  TCustomLineSeries::DrawMark(valueIndex, text, position);
}

// ---- legend --------------------------------------------------------------------------------

// The line across the middle of the legend box (2D), or the box itself in the ribbon's
// brush (3D). The series' line pen outlines it unless the legend draws its symbols with its
// own pen; a black line pen takes the item's colour.
void TCustomSeries::DrawLineSymbol(TCanvas3D& canvas, const TRect& rect, TColor color, bool form3D) {
  std::unique_ptr<TPloBlend> blending;
  if (Transparency() > 0) blending = canvas.BeginBlending(canvas.SupportsAlpha() ? TRect() : rect, Transparency());
  const ISeriesChart::TLegendSymbolLook look = ParentChart()->LegendSymbolLook();
  TPloPen pen;
  TColor penColor;
  if (look.DefaultPen || !look.Pen) {
    pen.Assign(*LinePen());
    if (!FDrawArea && FPointer->Visible()) pen.SetVisible(true);
    penColor = LinePen()->Color() == clBlack ? color : LineColor();
  } else {
    pen.Assign(*look.Pen);
    penColor = look.Pen->Color();
  }
  if (canvas.Monochrome()) penColor = clWhite;
  pen.SetWidth(std::min(pen.Width(), std::max(1, rect.Height() / 2)));
  canvas.AssignVisiblePenColor(pen, penColor);
  if (form3D) {
    canvas.AssignBrush(*Brush(), color, clWhite);
    canvas.Rectangle(rect);
  } else {
    canvas.Brush()->SetStyle(bsClear);
    // A hidden pen draws no line.
    if (pen.Visible()) canvas.DoHorizLine(rect.Left, rect.Right, (rect.Top + rect.Bottom) / 2);
  }
  if (blending) canvas.EndBlending(std::move(blending));
}

// The pointer's symbol in the legend box, centred. Outlined (the line pen visible, or the
// legend's own pen when it draws symbols with it) it fills the box; otherwise it reaches a
// pixel beyond. A shadow takes its share of the box. Unless the legend's symbols are
// continuous, it keeps the pointer's proportion and is never larger than the pointer.
void TCustomSeries::DrawPointerSymbol(TCanvas3D& canvas, int valueIndex, const TRect& rect, TColor color) {
  TSeriesPointer& p = *PointerOf(valueIndex);
  TSeriesPointerStyle style = p.Style();
  if (OnGetPointerStyle && valueIndex != -1) {
    OnGetPointerStyle(this, valueIndex, style);
    if (p.Brush()->Color() != clDefault) color = p.Brush()->Color();
  }
  if (style == psVisual) return;
  p.PrepareCanvas(canvas, color);
  const ISeriesChart::TLegendSymbolLook look = ParentChart()->LegendSymbolLook();
  int w = p.Pen()->Visible() ? p.Pen()->Width() : 0;
  bool outlined = LinePen()->Visible();
  if (!look.DefaultPen && look.Pen) {
    canvas.AssignVisiblePen(*look.Pen);
    w = look.Pen->Width();
    outlined = look.Pen->Visible();
  }
  int halfW, halfH;
  if (outlined) {
    halfW = rect.Width() / 2;
    halfH = rect.Height() / 2;
    if (rect.Width() < 2 * w || rect.Height() < 2 * w) {
      TPloPen thinner;
      thinner.Assign(*canvas.Pen());
      thinner.SetWidth(std::max(1, std::min(rect.Width(), rect.Height()) / 2));
      canvas.AssignVisiblePenColor(thinner, canvas.Pen()->Color());
    }
  } else {
    halfW = rect.Width() / 2 + 1;
    halfH = rect.Height() / 2 + 1;
  }
  int x = (rect.Left + rect.Right) / 2, y = (rect.Top + rect.Bottom) / 2;
  if (p.HasShadow() && p.Shadow()->ShouldDraw()) {
    // The symbol and its shadow share the box: the symbol moves away from the shadow's side.
    const TPloShadow& shadow = *p.Shadow();
    x -= shadow.HorizSize() / 2;
    y -= shadow.VertSize() / 2;
    halfW -= std::abs(shadow.HorizSize()) / 2;
  }
  if (!look.Continuous) {
    // Keep the symbol's proportion, and never larger than the symbol itself.
    const double r = p.HorizSize() == 0 ? 1 : double(p.VertSize()) / p.HorizSize();
    if (halfW >= halfH * r)
      halfW = std::min(halfW, int(Round(halfH / r)));
    else
      halfH = std::min(halfH, int(Round(halfW * r)));
    halfW = std::min(halfW, p.HorizSize());
    halfH = std::min(halfH, p.VertSize());
  }
  p.DrawPointer(canvas, false, x, y, std::max(halfW, 1), std::max(halfH, 1), color, style);
}

void TCustomSeries::DrawLegendShape(int valueIndex, const TRect& rect) {
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  const TColor color = valueIndex == -1 ? SeriesColor() : LegendItemColor(valueIndex);
  const TSeriesPointer& p = *PointerOf(valueIndex == -1 ? 0 : valueIndex);
  if (p.Visible()) {
    if (FPointerBehind) {
      DrawPointerSymbol(canvas, valueIndex, rect, color);
      if (FDrawLine) DrawLineSymbol(canvas, rect, color, false);
    } else {
      if (FDrawLine) DrawLineSymbol(canvas, rect, color, false);
      DrawPointerSymbol(canvas, valueIndex, rect, color);
    }
    return;
  }
  if (FDrawLine && !FDrawArea) {
    DrawLineSymbol(canvas, rect, color, Is3D());
    return;
  }
  if (FDrawArea)
    canvas.AssignBrush(*FAreaBrush, AreaFillColor(color), clNone);
  else
    canvas.AssignBrush(*Brush(), color, clNone);
  canvas.AssignVisiblePenColor(*LinePen(), LineColor());
  // A series filled by its gradient shows the gradient.
  const bool gradient = Brush()->HasGradient() && Brush()->Gradient()->Visible();
  ParentChart()->PaintLegendSymbol(rect, gradient ? Brush()->Gradient() : nullptr);
}

}  // namespace plo
