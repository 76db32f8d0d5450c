/*
 * Bar series geometry, drawing, margins and click tests, shared by TBarSeries and THorizBarSeries
 * through TCustomBarSeries. Before each repaint, DoBeforeDrawChart reads the chart's cooperation
 * for this series and sets INumBars, IOrderPos, IPreviousCount and IMaxBarPoints. CalcBarSize
 * turns these and the category axis into IBarSize, which CategoryPos, CalcBarBounds, the margins
 * and the click tests all read. A bar runs along the value axis from GetOriginPos to ValuePos;
 * both go through PointOrigin, so each stacking mode moves the bar's ends. DrawValue draws the
 * shadow, optional blending and the styled shape. MultiBar and SideMargins are kept equal across
 * the chart's bar series of the class.
 */
#include "series/BarSeries.h"

#include "chart/SeriesTypes.h"
#include "panel/PloConst.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace plo {

namespace {

constexpr TColor BarShadowColor = 8421504;  // grey
// Faces of a slanted cube: a cylinder of four sides.
constexpr int SlantCubeSides = 4;
// Segments of each rounded corner of a bar rounded at its value end.
constexpr int RoundCornerSteps = 8;

// mbSelfStack is not counted as stacked here; the callers test it on its own.
bool IsStacked(TMultiBar m) { return m == mbStacked || m == mbStacked100; }

// Even-odd rule; points on an edge may fall either way.
bool PointInPolygon(TPoint p, std::span<const TPoint> polygon) {
  bool inside = false;
  // j trails i, starting at the last vertex, so each edge (polygon[j], polygon[i]) is tested once,
  // the closing edge included. An empty polygon runs no loop and contains nothing.
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const TPoint a = polygon[i], b = polygon[j];
    // An edge counts when it straddles the horizontal line through p and crosses that line right
    // of p. For the square (0,0),(10,0),(10,10),(0,10) and p (5,5): the edge at x 10 flips inside
    // to true, and the edge at x 0 does not flip.
    if ((a.Y > p.Y) != (b.Y > p.Y) &&
        p.X < double(b.X - a.X) * (p.Y - a.Y) / double(b.Y - a.Y) + a.X)
      inside = !inside;
  }
  return inside;
}

bool PointInEllipse(TPoint p, const TRect& r) {
  const double rx = (r.Right - r.Left) / 2.0, ry = (r.Bottom - r.Top) / 2.0;
  // A rectangle of zero (or inverted) width or height contains no point.
  if (rx <= 0 || ry <= 0) return false;
  const double dx = (p.X - (r.Left + r.Right) / 2.0) / rx, dy = (p.Y - (r.Top + r.Bottom) / 2.0) / ry;
  // Example: r (0,0,10,20) has centre (5,10) with rx 5 and ry 10. p (5,20) gives dx 0 and dy 1, so
  // it lies on the edge and counts as inside.
  return dx * dx + dy * dy <= 1;
}

// The smallest rectangle holding every point (right and bottom edges outside).
TRect HullBounds(const std::vector<TPoint>& points) {
  // The start is inverted so that the first point sets every edge.
  TRect r(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  for (const TPoint& p : points) r = TRect(std::min(r.Left, p.X), std::min(r.Top, p.Y), std::max(r.Right, p.X + 1),
                                            std::max(r.Bottom, p.Y + 1));
  // No points give an empty TRect, not the sentinel corners.
  return points.empty() ? TRect() : r;
}

// Bars above or below their origin give edges in either order; the drawing and the tests need Left
// <= Right and Top <= Bottom.
TRect Normalized(TRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

// The corners of r, clockwise from the top left, with the corners flagged in `round`
// replaced by quarter circles of radius `radius`.
std::vector<TPoint> RoundedCorners(const TRect& r, int radius, const bool round[4]) {
  const TPoint corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  // Each corner's arc centre lies inward by the radius; the arc sweeps 90 degrees.
  const int inwardX[4] = {1, -1, -1, 1}, inwardY[4] = {1, 1, -1, -1};
  // With y growing downwards the arcs run clockwise on screen. For the top-left corner (0,0) with
  // radius 4, the centre is (4,4) and the arc runs from (0,4) at 180 degrees to (4,0) at 270.
  const double startAngle[4] = {180, 270, 0, 90};
  std::vector<TPoint> points;
  for (int c = 0; c < 4; ++c) {
    // A corner not flagged, or any corner when radius <= 0, stays one sharp point; a rounded
    // corner adds RoundCornerSteps + 1 points.
    if (!round[c] || radius <= 0) {
      points.push_back(corners[c]);
      continue;
    }
    const double cx = corners[c].X + inwardX[c] * radius, cy = corners[c].Y + inwardY[c] * radius;
    for (int s = 0; s <= RoundCornerSteps; ++s) {
      const double a = (startAngle[c] + 90.0 * s / RoundCornerSteps) * M_PI / 180;
      points.push_back(TPoint(int(Round(cx + radius * std::cos(a))), int(Round(cy + radius * std::sin(a)))));
    }
  }
  return points;
}

// One channel of the relative gradient: start + round((bar - start) * f).
int BlendChannel(int start, int bar, double f) { return start + int(Round((bar - start) * f)); }

}  // namespace

// ---- construction and settings ---------------------------------------------------------------

TCustomBarSeries::TCustomBarSeries(TComponent* owner)
    : TChartSeries(owner),
      FEmboss(std::make_unique<TPloEmboss>([this](TPersistent*) { Repaint(); })),
      FGradient(std::make_unique<TPloGradient>([this](TPersistent*) { Repaint(); })),
      FShadow(std::make_unique<TPloShadow>([this](TPersistent*) { Repaint(); })) {
  // Shadow and emboss keep their current visibility and take BarShadowColor; the emboss also keeps
  // its current Size.
  FShadow->InitDefaults(FShadow->Visible(), BarShadowColor, 0);
  FEmboss->InitDefaults(FEmboss->Visible(), BarShadowColor, FEmboss->Size());
  // The bars' value list is named "Bar"; THorizBarSeries names it again after swapping its lists.
  MandatoryValueList->SetName(QStringLiteral("Bar"));
  TSeriesMarks& marks = *Marks();
  // Bar marks show by default, drawn on top, with a callout of 20.
  marks.SetDefaultVisible(true);
  marks.SetOnTop(true);
  marks.Callout()->SetDefaultLength(20);
}

TCustomBarSeries::~TCustomBarSeries() = default;

// SetAndRepaint stores and repaints only a changed value, and reports whether the value changed.
void TCustomBarSeries::SetAutoBarSize(bool value) { SetAndRepaint(FAutoBarSize, value); }
void TCustomBarSeries::SetBarRound(TBarRound value) { SetAndRepaint(FBarRound, value); }
void TCustomBarSeries::SetBarStyle(TBarStyle value) {
  if (!SetAndRepaint(FBarStyle, value)) return;
  // Choosing bsRectangle switches the gradient off; any other style leaves it as it is.
  if (value == bsRectangle) FGradient->SetVisible(false);
}
void TCustomBarSeries::SetBarWidthPercent(int value) {
  SetAndRepaint(FBarWidthPercent, CheckedInteger("BarWidthPercent", value));
}
void TCustomBarSeries::SetBevelSize(int value) { SetAndRepaint(FBevelSize, CheckedInteger("BevelSize", value)); }
void TCustomBarSeries::SetConePercent(int value) { SetAndRepaint(FConePercent, CheckedInteger("ConePercent", value)); }
void TCustomBarSeries::SetCustomBarWidth(int value) {
  SetAndRepaint(FCustomBarSize, CheckedInteger("CustomBarWidth", value));
}
void TCustomBarSeries::SetDark3D(bool value) { SetAndRepaint(FDark3D, value); }
void TCustomBarSeries::SetDarkPen(int value) { SetAndRepaint(FDarkPen, CheckedInteger("DarkPen", value)); }
void TCustomBarSeries::SetDepthPercent(int value) {
  SetAndRepaint(FDepthPercent, CheckedInteger("DepthPercent", value));
}
void TCustomBarSeries::SetGradientRelative(bool value) {
  SetAndRepaint(FGradientRelative, value);
}
void TCustomBarSeries::SetMarksLocation(TMarksLocation value) {
  SetAndRepaint(FMarksLocation, value);
}
void TCustomBarSeries::SetMarksOnBar(bool value) { SetAndRepaint(FMarksOnBar, value); }
void TCustomBarSeries::SetOffsetPercent(int value) {
  SetAndRepaint(FOffsetPercent, CheckedInteger("OffsetPercent", value));
}
void TCustomBarSeries::SetRoundSize(int value) { SetAndRepaint(FRoundSize, CheckedInteger("RoundSize", value)); }
void TCustomBarSeries::SetSides(int value) { SetAndRepaint(FSides, CheckedInteger("Sides", value)); }
void TCustomBarSeries::SetStackGroup(int value) { SetAndRepaint(FStackGroup, CheckedInteger("StackGroup", value)); }
void TCustomBarSeries::SetYOrigin(double value) { SetAndRepaint(FOrigin, value); }
void TCustomBarSeries::SetUseYOrigin(bool value) { SetAndRepaint(FUseOrigin, value); }

void TCustomBarSeries::SetMultiBar(TMultiBar value) {
  // Both shared settings go through SetShared so that every sharing series changes together.
  if (FMultiBar != value) SetShared(value, FSideMargins);
}
void TCustomBarSeries::SetSideMargins(bool value) {
  if (FSideMargins != value) SetShared(FMultiBar, value);
}

void TCustomBarSeries::SetShared(TMultiBar multiBar, bool sideMargins) {
  std::vector<TCustomBarSeries*> sharing = SharingSeries();
  // Without a chart, SharingSeries gives nothing, so the series is added to change at least
  // itself.
  if (std::find(sharing.begin(), sharing.end(), this) == sharing.end()) sharing.push_back(this);
  for (TCustomBarSeries* s : sharing) {
    // Fields are written directly: only this series is repainted, once, after all of them change.
    s->FMultiBar = multiBar;
    s->FSideMargins = sideMargins;
  }
  Repaint();
}

TPloHiddenPen* TCustomBarSeries::TickLines() {
  // The pen is made on first use; the published Release resets it, and the next call makes a fresh
  // one.
  if (!FTickLines) FTickLines = std::make_unique<TPloHiddenPen>([this](TPersistent*) { Repaint(); });
  return FTickLines.get();
}

void TCustomBarSeries::AddedToChart(ISeriesChart& chart) {
  TChartSeries::AddedToChart(chart);
  // The chart's bar series of this class already agree on the shared settings.
  for (TCustomBarSeries* s : SharingSeries())
    if (s != this) {
      FMultiBar = s->FMultiBar;
      FSideMargins = s->FSideMargins;
      break;
    }
}

int TCustomBarSeries::NumSampleValues() const {
  if (const ISeriesChart* chart = ParentChart())
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const TChartSeries* s = chart->Series(i);
      // Samples match the first other bar series on the chart that has points, so that categories
      // line up; otherwise six.
      if (s != this && dynamic_cast<const TCustomBarSeries*>(s) && s->Count() > 0) return s->Count();
    }
  return 6;
}

// ---- the series of the chart -----------------------------------------------------------------

void TCustomBarSeries::ValueChanged(TValueChange change, int valueIndex) {
  // The chart hears of every value change before the base class handles it.
  if (ISeriesChart* chart = ParentChart()) chart->SeriesValuesChanged(*this);
  TChartSeries::ValueChanged(change, valueIndex);
}

std::vector<TCustomBarSeries*> TCustomBarSeries::SharingSeries() const {
  std::vector<TCustomBarSeries*> result;
  if (const ISeriesChart* chart = ParentChart())
    for (int i = 0; i < chart->SeriesCount(); ++i)
      if (TChartSeries* s = chart->Series(i); s->InheritsFrom(ClassType()))
        result.push_back(static_cast<TCustomBarSeries*>(s));
  return result;
}

// ---- one repaint's arithmetic ----------------------------------------------------------------

void TCustomBarSeries::DoBeforeDrawChart() {
  // Without a chart the series has no one to share with.
  const TSeriesCooperation none({});
  const TSeriesCooperation& cooperation = ParentChart() ? ParentChart()->Cooperation(*this) : none;
  // The number of members fills the side-by-side slots in the default case.
  const int members = int(cooperation.Members().size());
  IBarSize = 0;
  // The points of the series placed before this one, which offset its bars in mbSideAll.
  IPreviousCount = cooperation.PointsBefore(*this);
  // Categories take a slot more than the most points with side margins (none without
  // points; -1 without bar series to show).
  const int mostPoints = cooperation.MostPoints();
  // Example: a most-points value of 5 with side margins gives 6 categories; 0 and -1 stay as they
  // are.
  IMaxBarPoints = mostPoints + (FSideMargins && mostPoints > 0 ? 1 : 0);
  switch (FMultiBar) {
    case mbNone:
      // One bar per category, in the first and only slot.
      INumBars = 1;
      IOrderPos = 1;
      break;
    case mbStacked:
    case mbStacked100:
      // Stacked series take one slot per stack group, each series in its group's slot.
      INumBars = cooperation.GroupCount();
      IOrderPos = 1 + cooperation.GroupSlot(*this);
      break;
    default:
      INumBars = members;
      // Past the members for a series that is not one.
      IOrderPos = 1 + (cooperation.Slot(*this) < 0 ? members : cooperation.Slot(*this));
  }
  // At least one slot, so that CalcBarSize and the offsets never divide by zero.
  INumBars = std::max(1, INumBars);
  const int pagePoints = ParentChart() ? ParentChart()->MaxPointsPerPage() : 0;
  const bool paged = pagePoints >= 1;
  // Self-stacked series each take one category (their own index), so the member count, or the page
  // size when paged, is the category count.
  if (FMultiBar == mbSelfStack)
    IMaxBarPoints = paged ? pagePoints : INumBars;
  else if (paged)
    IMaxBarPoints = pagePoints;
  // The side margins take one category more; a page size of INT_MAX (from a file) stays
  // the largest count there is.
  if (paged && FSideMargins && IMaxBarPoints > 0 && IMaxBarPoints < INT_MAX) ++IMaxBarPoints;
}

void TCustomBarSeries::CalcBarSize() const {
  // A custom width is used as it stands, without the even-width adjustment.
  if (FCustomBarSize != 0) {
    IBarSize = FCustomBarSize;
    return;
  }
  IBarSize = 0;
  const TChartAxis* axis = ParentChart() ? CategoryAxis() : nullptr;
  // With no category axis or no categories, IBarSize stays 0, and DoBeforeDrawValues computes it
  // again on the next call.
  if (!axis || IMaxBarPoints < 1) return;
  const double length = axis->IAxisSize;
  const double available =
      FAutoBarSize ? length * IMaxBarPoints / (axis->IMaximum + 2 - axis->IMinimum) : length;
  const double slot = FBarWidthPercent * 0.01 * available / IMaxBarPoints;
  // Example without auto size: 600 px, 6 categories, 70 percent give a slot of 70. Two bars give
  // 35, which the next line makes 36. A self-stacked bar takes 80 percent of its slot, so a slot
  // of 50 gives 40.
  IBarSize = int(FMultiBar == mbSelfStack ? Round(slot * 0.8) : Round(slot / INumBars));
  // Even widths centre on a category pixel.
  if (IBarSize > 0 && IBarSize % 2 == 1) ++IBarSize;
}

void TCustomBarSeries::DoBeforeDrawValues() {
  // DoBeforeDrawChart sets IBarSize to 0 for each repaint, so the size is computed once per
  // repaint, after the axes are set.
  if (IBarSize == 0) CalcBarSize();
  TChartSeries::DoBeforeDrawValues();
}

// ---- origins and positions -------------------------------------------------------------------

double TCustomBarSeries::PointOrigin(int valueIndex, bool sumAll) const {
  if (IsStacked(FMultiBar)) {
    if (!ParentChart()) return 0;
    const TSeriesCooperation& cooperation = ParentChart()->Cooperation(*this);
    // sumAll gives the whole stack's total at the point; otherwise the part stacked before this
    // series.
    return sumAll ? cooperation.StackTotal(*this, valueIndex) : cooperation.StackedBefore(*this, valueIndex);
  }
  if (FMultiBar == mbSelfStack) {
    if (ISeriesChart* chart = ParentChart())
      return chart->Cooperation(*this).SelfStackedBefore(*this, valueIndex, FOrigin);
    // Without a chart the series stacks on its own.
    return TSeriesCooperation({}).SelfStackedBefore(*this, valueIndex, FOrigin);
  }
  // Side-by-side and unstacked bars start at YOrigin, whether UseYOrigin is on or not.
  return FOrigin;
}

double TCustomBarSeries::StackedValue(int valueIndex) const {
  switch (FMultiBar) {
    case mbStacked:
    case mbSelfStack: return PointOrigin(valueIndex, false) + Value(valueIndex);
    case mbStacked100: {
      const double total = StackedTotal(valueIndex);
      // Example: 30 stacked before, value 20, total 100 give 50 percent. A total of 0 gives 0
      // instead of a division by zero.
      return total == 0 ? 0 : (PointOrigin(valueIndex, false) + Value(valueIndex)) * 100 / total;
    }
    default: return Value(valueIndex);
  }
}

// A zero total in mbStacked100 puts both ends at the value axis' 0 (the bar is not drawn).
int TCustomBarSeries::ValuePos(int valueIndex) const { return ValueAxisPos(StackedValue(valueIndex)); }

int TCustomBarSeries::GetOriginPos(int valueIndex) const {
  switch (FMultiBar) {
    case mbStacked:
    case mbSelfStack: return ValueAxisPos(PointOrigin(valueIndex, false));
    case mbStacked100: {
      const double total = StackedTotal(valueIndex);
      // Example: 30 stacked before, out of a total of 200, puts the origin at 15 percent.
      return ValueAxisPos(total == 0 ? 0 : PointOrigin(valueIndex, false) * 100 / total);
    }
    default: break;
  }
  // With UseYOrigin off, unstacked bars start at the value axis' low end.
  if (FUseOrigin) return ValueAxisPos(FOrigin);
  // The value axis' low end: the bottom of a vertical axis, the left of a horizontal one.
  const TChartAxis* axis = ValueAxis();
  // This fallback reads the parent chart, so it needs the series to be on one.
  if (!axis) return Vertical() ? ParentChart()->ChartPanel().ChartRect().Bottom : ParentChart()->ChartPanel().ChartRect().Left;
  return Vertical() ? axis->IEndPos : axis->IStartPos;
}

int TCustomBarSeries::ApplyBarOffset(int position) const {
  // Example: IBarSize 20 and OffsetPercent 50 move the bar 10 pixels along the category axis;
  // negative percentages move it back.
  return FOffsetPercent == 0 ? position : position + int(Round(FOffsetPercent * IBarSize * 0.01));
}

int TCustomBarSeries::CategoryPos(int valueIndex) const {
  int pos;
  switch (FMultiBar) {
    // mbSideAll places the bars by index after the earlier series' points, so each series' bars
    // follow the previous series' bars.
    case mbSideAll: pos = CategoryAxisPos(valueIndex + IPreviousCount) - IBarSize / 2; break;
    case mbSelfStack: pos = CategoryAxisPos(ParentChart()->SeriesIndexOf(*this)) - IBarSize / 2; break;
    case mbNone: pos = CategoryAxisPos(Category(valueIndex)) - IBarSize / 2; break;
    default:
      // Side-by-side slots centre around the category. With 3 bars of 20 px, slots 1, 2 and 3
      // start at -30, -10 and +10 from the category position.
      pos = CategoryAxisPos(Category(valueIndex)) + int(Round((IOrderPos - INumBars * 0.5 - 1) * IBarSize));
  }
  return ApplyBarOffset(pos);
}

TRect TCustomBarSeries::SpanRect(int catStart, int catEnd, int valueEdge, int originEdge) const {
  // Vertical bars lie across X and along Y; horizontal bars the other way round.
  return Vertical() ? TRect(catStart, valueEdge, catEnd, originEdge) : TRect(originEdge, catStart, valueEdge, catEnd);
}

TRect TCustomBarSeries::CalcBarBounds(int valueIndex) {
  TRect r;
  // A handler replaces the whole computation; its rectangle is returned as given, not normalized.
  if (OnCalcBounds) {
    OnCalcBounds(this, valueIndex, r);
    return r;
  }
  const int catStart = CategoryPos(valueIndex);
  int catEnd;
  if (FBarWidthPercent != 100 || FCustomBarSize != 0 || FMultiBar == mbSelfStack || FMultiBar == mbSide) {
    // The usual bar spans IBarSize + 1 pixels across.
    catEnd = catStart + IBarSize + 1;
  } else {
    // The bars touch: each ends where its neighbour further along the screen starts. On a
    // vertical category axis higher values lie higher up, so that neighbour is the
    // previous point unless the axis is inverted.
    const TChartAxis* axis = CategoryAxis();
    const bool inverted = axis && axis->Inverted();
    const int neighbour = (Vertical() != inverted) ? valueIndex + 1 : valueIndex - 1;
    if (neighbour >= 0 && neighbour < Count()) {
      const int w = Pen()->Visible() ? std::max(1, Pen()->Width()) : 0;
      // Example: a pen of width 3 ends the bar exactly at the neighbour's start (-1 + 1), and
      // width 2 one pixel before it. Without a pen the bar ends at the neighbour's start and grows
      // one pixel more below.
      catEnd = CategoryPos(neighbour) - w / 2 + (w % 2 == 1 ? 1 : 0);
    } else {
      // A bar with no neighbour in the list takes its own width.
      catEnd = catStart + IBarSize;
    }
  }
  int valueEdge = ValuePos(valueIndex), originEdge = GetOriginPos(valueIndex);
  if (!Pen()->Visible()) {
    // Without an outline, the far category edge and the larger value edge each grow by one pixel,
    // covering the pixel the pen would draw.
    ++catEnd;
    ++(valueEdge > originEdge ? valueEdge : originEdge);
  }
  return SpanRect(catStart, catEnd, valueEdge, originEdge);
}

int TCustomBarSeries::BarMargin() const {
  // Example: IBarSize 20 and 3 side-by-side bars give 60, or 30 without side margins. mbSideAll
  // and mbSelfStack count a single bar.
  int margin = IBarSize * (FMultiBar == mbSideAll || FMultiBar == mbSelfStack ? 1 : INumBars);
  if (!FSideMargins) margin /= 2;
  return margin;
}

// ---- extremes and margins --------------------------------------------------------------------

double TCustomBarSeries::ValueExtreme(bool maximum) const {
  const TChartValueList& values = *MandatoryValueList;
  // The plain list extreme is also the start value for the stacked cases.
  double result = maximum ? values.MaxValue() : values.MinValue();
  switch (FMultiBar) {
    case mbStacked100:
      if (maximum) {
        // The 100 percent maximum is 100 when the series total is non-negative, otherwise 0. The
        // minimum is the lowest percentage end, and never above 0.
        result = values.Total() >= 0 ? 100 : 0;
      } else {
        result = 0;
        for (int i = 0; i < Count(); ++i) {
          const double total = StackedTotal(i);
          if (total != 0) result = std::min(result, (PointOrigin(i, false) + Value(i)) * 100 / total);
        }
      }
      break;
    case mbStacked:
    case mbSelfStack:
      // Each bar's stacked end widens the range from the plain value extreme.
      for (int i = 0; i < Count(); ++i) {
        const double end = PointOrigin(i, false) + Value(i);
        result = maximum ? std::max(result, end) : std::min(result, end);
      }
      break;
    default: break;
  }
  // With UseYOrigin the origin is kept inside the range, so the bar's base stays visible.
  if (FUseOrigin) result = maximum ? std::max(result, FOrigin) : std::min(result, FOrigin);
  return result;
}

double TCustomBarSeries::CategoryExtreme(bool maximum) const {
  const TChartValueList& categories = *NotMandatoryValueList;
  switch (FMultiBar) {
    // Example: 4 earlier points and 3 own points give a maximum category of 6; the minimum comes
    // from the category list.
    case mbSideAll: return maximum ? IPreviousCount + Count() - 1 : categories.MinValue();
    // A self-stacked series uses one category, its own index among the chart's series, at both
    // ends.
    case mbSelfStack: return ParentChart() ? ParentChart()->SeriesIndexOf(*this) : 0;
    default: return maximum ? categories.MaxValue() : categories.MinValue();
  }
}

// Vertical bars keep their categories on X and their values on Y; horizontal bars the opposite.
double TCustomBarSeries::MinXValue() const { return Vertical() ? CategoryExtreme(false) : ValueExtreme(false); }
double TCustomBarSeries::MaxXValue() const { return Vertical() ? CategoryExtreme(true) : ValueExtreme(true); }
double TCustomBarSeries::MinYValue() const { return Vertical() ? ValueExtreme(false) : CategoryExtreme(false); }
double TCustomBarSeries::MaxYValue() const { return Vertical() ? ValueExtreme(true) : CategoryExtreme(true); }

// Room for the marks (or half the outline) beyond the bars' ends: at the far end unless
// every bar stays at or below the origin, at the origin end when some bar goes below it;
// the ends change places on an inverted value axis.
void TCustomBarSeries::ValueMargins(int& originSide, int& farSide) const {
  // Measuring the marks needs the chart's canvas; the series' state is not changed.
  int m = FMarksOnBar ? 0 : const_cast<TCustomBarSeries*>(this)->CalcMarkLength(0);
  // A visible pen needs at least half its width plus 2: width 4 gives 4.
  if (Pen()->Visible()) m = std::max(m, int(Round(Pen()->Width() * 0.5)) + 2);
  if (m < 1 || Count() == 0) return;
  int farMargin = 0, originMargin = 0;
  // Example: UseYOrigin at 0 with values from -5 to 10 gives room at both ends; values from -5 to
  // -1 give room only at the origin end.
  if (!(FUseOrigin && MandatoryValueList->MaxValue() <= FOrigin)) farMargin = m + 1;
  if (FUseOrigin && MandatoryValueList->MinValue() < FOrigin) originMargin = m + 1;
  const TChartAxis* axis = ValueAxis();
  if (axis && axis->Inverted()) std::swap(farMargin, originMargin);
  originSide = std::max(originSide, originMargin);
  farSide = std::max(farSide, farMargin);
}

// Room for the outer bars beyond the first and last categories, on both sides.
void TCustomBarSeries::CategoryMargins(int& oneSide, int& otherSide) const {
  // The bar size is recomputed on every category-margin query, since the axis may have changed
  // size.
  CalcBarSize();
  oneSide = std::max(oneSide, BarMargin());
  otherSide = std::max(otherSide, BarMargin());
}

void TCustomBarSeries::CalcHorizMargins(int& leftMargin, int& rightMargin) const {
  if (Vertical())
    CategoryMargins(leftMargin, rightMargin);
  else
    ValueMargins(leftMargin, rightMargin);
}

void TCustomBarSeries::CalcVerticalMargins(int& topMargin, int& bottomMargin) const {
  // For vertical bars the origin side is the bottom; in CalcHorizMargins it is the left.
  if (Vertical())
    ValueMargins(bottomMargin, topMargin);
  else
    CategoryMargins(topMargin, bottomMargin);
}

int TCustomBarSeries::CalcMarkLength(int valueIndex) {
  if (Count() == 0 || !HasMarks() || !Marks()->Visible() || !ParentChart()) return 0;
  (void)valueIndex;  // every mark of a bar series takes the same room
  TSeriesMarks& marks = *Marks();
  int size;
  if (Vertical()) {
    // Measuring sets the marks font on the chart's canvas; the height of "W" stands for one line.
    TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
    canvas.AssignFont(*marks.Font());
    size = canvas.TextHeight(QStringLiteral("W"));
  } else {
    size = MaxMarkWidth();
  }
  size += marks.ArrowLength();
  // A visible frame adds its width on both sides.
  if (marks.Frame()->Visible()) size += 2 * marks.Frame()->Width();
  return size;
}

// ---- depth -----------------------------------------------------------------------------------

void TCustomBarSeries::CalcZOrder(int& maxZOrder) {
  if (FMultiBar != mbNone && ParentChart()) {
    // The first active series of the class, when it is not this one: its slot is shared.
    const TSeriesCooperation& cooperation = ParentChart()->Cooperation(*this);
    if (!cooperation.Members().empty() && cooperation.Slot(*this) != 0) {
      IZOrder = cooperation.Members().front()->ZOrder();
      return;
    }
  }
  // mbNone, no chart, no members, or this series being the first member: the base class gives the
  // series a depth slot of its own.
  TChartSeries::CalcZOrder(maxZOrder);
}

void TCustomBarSeries::OrderSlotSeries(int valueIndex, std::vector<TChartSeries*>& slot) const {
  // Only mbStacked and mbStacked100 reorder; other modes keep the slot's order.
  if (!IsStacked(FMultiBar)) return;
  std::vector<TChartSeries*> below, above;
  for (TChartSeries* s : slot) {
    const auto* bar = dynamic_cast<const TCustomBarSeries*>(s);
    const bool isBelow = bar && valueIndex < bar->Count() && bar->Value(valueIndex) < bar->FOrigin;
    (isBelow ? below : above).push_back(s);
  }
  // Example at origin 0, with A 5, B -3, C -2, D 4: the below part B, C is reversed, then the rest
  // follows, giving C, B, A, D. Non-bar series and missing points count as above.
  std::reverse(below.begin(), below.end());
  below.insert(below.end(), above.begin(), above.end());
  slot = std::move(below);
}

void TCustomBarSeries::CalcDepthPositions(int slotDepth) {
  TChartSeries::CalcDepthPositions(slotDepth);
  if (FDepthPercent == 0) return;
  // Example: StartZ 0, EndZ 100, DepthPercent 60 give an inset of 20 and a depth of 20..80.
  // DepthPercent 0 returns early and keeps the full depth.
  const int inset = int(Round((100 - FDepthPercent) * (EndZ - StartZ) * 0.005));
  StartZ += inset;
  EndZ -= inset;
}

// ---- visible range and order -----------------------------------------------------------------

bool TCustomBarSeries::DrawValuesForward() const {
  if (FMultiBar == mbSelfStack) {
    const TChartAxis* axis = ParentChart() ? ValueAxis() : nullptr;
    // Self-stacked bars draw forwards unless the value axis is inverted.
    return !(axis && axis->Inverted());
  }
  return TChartSeries::DrawValuesForward();
}

void TCustomBarSeries::CalcFirstLastVisibleIndex() {
  if (Count() == 0) {
    SetVisibleRange(-1, -1);
    return;
  }
  if (FMultiBar == mbSelfStack) {
    // Self-stacked bars all share one category, so every point is visible.
    SetVisibleRange(0, Count() - 1);
    return;
  }
  const int pagePoints = ParentChart() ? ParentChart()->MaxPointsPerPage() : 0;
  if (pagePoints == 1) {
    // With one point per page, page n shows point n - 1; a page past the last point shows none.
    const int index = ParentChart()->Page() - 1;
    if (index < Count())
      SetVisibleRange(index, index);
    else
      SetVisibleRange(-1, -1);
    return;
  }
  TChartSeries::CalcFirstLastVisibleIndex();
  int first = FirstValueIndex(), last = LastValueIndex();
  // Paged charts and charts without a visible point keep the base range.
  if (first < 0 || pagePoints >= 1 || !ParentChart()) return;
  if (IBarSize == 0) CalcBarSize();
  // A bar whose point lies outside the axis range can still reach into the plot.
  const TRect chartRect = ParentChart()->ChartPanel().ChartRect();
  // A neighbour joins the visible range when its bar rectangle meets the chart rectangle, or when
  // it shares the category of the bar next to it.
  const auto reaches = [&](int neighbour, int inside) {
    return !IntersectRect(Normalized(CalcBarBounds(neighbour)), chartRect).IsEmpty() ||
           Category(neighbour) == Category(inside);
  };
  while (first > 0 && reaches(first - 1, first)) --first;
  while (last < Count() - 1 && reaches(last + 1, last)) ++last;
  SetVisibleRange(first, last);
}

// ---- drawing ---------------------------------------------------------------------------------

void TCustomBarSeries::DrawAllValues() {
  if (FMultiBar != mbSelfStack || !ParentChart()) {
    TChartSeries::DrawAllValues();
    return;
  }
  std::vector<int> order;
  // Points below the origin come first, from last to first, then those at or above it, from first
  // to last; the whole order reverses when drawing runs backwards. The i >= 0 test stops at once
  // when FirstValueIndex is -1.
  for (int i = LastValueIndex(); i >= FirstValueIndex() && i >= 0; --i)
    if (Value(i) < FOrigin) order.push_back(i);
  for (int i = std::max(0, FirstValueIndex()); i <= LastValueIndex(); ++i)
    if (Value(i) >= FOrigin) order.push_back(i);
  if (!DrawValuesForward()) std::reverse(order.begin(), order.end());
  for (int i : order) DrawPointOfAllValues(i);
}

TBarStyle TCustomBarSeries::PointBarStyle(int valueIndex) {
  TBarStyle style = FBarStyle;
  // The handler may change the style for each point, starting from BarStyle.
  if (OnGetBarStyle) OnGetBarStyle(this, valueIndex, style);
  return style;
}

TColor TCustomBarSeries::RelativeGradientColor(int valueIndex, TColor barColor) const {
  const TChartValueList& values = *MandatoryValueList;
  const double value = Value(valueIndex);
  // The share of its span the value covers; a span of nothing shows the full bar colour.
  const auto share = [](double part, double span) { return span == 0 ? 1.0 : part / span; };
  double f;
  if (!FUseOrigin)
    f = share(values.Range() - (values.MaxValue() - value), values.Range());
  else if (value >= FOrigin)
    f = share(value - FOrigin, values.MaxValue() - FOrigin);
  else
    f = share(FOrigin - value, FOrigin - values.MinValue());
  const TColor start = ColorToRGB(FGradient->StartColor());
  const TColor bar = ColorToRGB(barColor);
  return RGB(BlendChannel(GetRValue(start), GetRValue(bar), f), BlendChannel(GetGValue(start), GetGValue(bar), f),
             BlendChannel(GetBValue(start), GetBValue(bar), f));
}

void TCustomBarSeries::SetPenBrushBar(TColor barColor, int valueIndex) {
  (void)valueIndex;
  TCustomPloPanel& panel = ParentChart()->ChartPanel();
  TCanvas3D& canvas = *panel.Canvas();
  // DarkPen works on one byte: 255 leaves the colour, 1 darkens by 254.
  if (FDarkPen > 0)
    canvas.AssignVisiblePenColor(*Pen(), ApplyDark(barColor, (255 - FDarkPen) & 0xFF));
  else
    canvas.AssignVisiblePen(*Pen());
  // A brush in clDefault takes the panel's back colour as its back.
  const TColor back = Brush()->Color() == clDefault ? panel.GetBackColor() : Brush()->Color();
  canvas.AssignBrush(*Brush(), barColor, back);
}

void TCustomBarSeries::BarRectangle(TColor barColor, const TRect& bounds, bool rounded) {
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  const TRect r = Normalized(bounds);
  if (r.Width() == 0 || r.Height() == 0) {
    // No area to fill: the bar shows as a line in its colour.
    canvas.AssignVisiblePenColor(*Pen(), barColor);
    canvas.Pen()->SetVisible(true);
    canvas.Line(r.Left, r.Top, r.Right, r.Bottom);
    return;
  }
  if (canvas.Pen()->Visible() && (canvas.Pen()->Width() >= r.Width() || canvas.Pen()->Width() >= r.Height())) {
    // An outline as wide as the bar would hide the fill: the outline is the fill.
    canvas.Pen()->SetColor(barColor);
    canvas.Brush()->SetStyle(bsClear);
  }
  // Rounding needs both the rounded flag and a BarRound other than brNone.
  if (!rounded || FBarRound == brNone) {
    canvas.Rectangle(r);
  } else if (FBarRound == brBothEnds) {
    canvas.RoundRect(r.Left, r.Top, r.Right, r.Bottom, FRoundSize, FRoundSize);
  } else {
    // Only the corners at the value end are round; the origin end stands square.
    const int valuePos = ValuePos(IDrawingIndex), originPos = GetOriginPos(IDrawingIndex);
    // The value end is at the lower pixel. A vertical bar growing up (value 50, origin 200) rounds
    // its top corners; a horizontal bar reaching left rounds its left corners. IDrawingIndex must
    // name the point being drawn.
    const bool valueAtLow = valuePos <= originPos;
    bool round[4];  // top left, top right, bottom right, bottom left
    if (Vertical()) {
      round[0] = round[1] = valueAtLow;
      round[2] = round[3] = !valueAtLow;
    } else {
      round[0] = round[3] = valueAtLow;
      round[1] = round[2] = !valueAtLow;
    }
    // Example: RoundSize 16 on a bar 10 px wide gives a radius of 5.
    const int radius = std::min({FRoundSize / 2, r.Width() / 2, r.Height() / 2});
    canvas.Polygon(RoundedCorners(r, radius, round));
  }
}

void TCustomBarSeries::DrawValue(int valueIndex) {
  if (!ParentChart()) return;
  NormalBarColor = PointColor(valueIndex);
  // A point coloured clNone draws nothing.
  if (NormalBarColor == clNone) return;
  FBarBounds = CalcBarBounds(valueIndex);
  // Zero values in stacked and self-stacked modes draw nothing, though FBarBounds is already set
  // for them.
  if (Value(valueIndex) == 0 && (IsStacked(FMultiBar) || FMultiBar == mbSelfStack)) return;
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  const TBarStyle style = PointBarStyle(valueIndex);
  IDrawingIndex = valueIndex;
  DrawShadow(style, FBarBounds);
  std::unique_ptr<TPloBlend> blend;
  const int transparency = Transparency();
  const TRect r = Normalized(FBarBounds);
  // In 3D the blended region is the bounding box of the bar's projected cube.
  if (transparency > 0) blend = canvas.BeginBlending(canvas.Is3D() ? HullBounds(canvas.CubeHull(r, StartZ, EndZ)) : r,
                                                     transparency);
  // The value-direction edges go to DrawBarStyled; it takes the category edges from FBarBounds.
  const int start = Vertical() ? r.Top : r.Left, end = Vertical() ? r.Bottom : r.Right;
  DrawBarStyled(valueIndex, style, start, end);
  if (transparency > 0) canvas.EndBlending(std::move(blend));
}

std::vector<TPoint> TCustomBarSeries::ShapeOutline(TBarStyle style, const TRect& r) const {
  const bool vertical = Vertical();
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  switch (style) {
    case bsPyramid:
    case bsCone:
      // Pyramids and cones point towards the value end of a bar that grows up or right, with their
      // apex in the middle of the three points; the inverted forms point the other way.
      return vertical ? std::vector<TPoint>{{r.Left, r.Bottom}, {cx, r.Top}, {r.Right, r.Bottom}}
                      : std::vector<TPoint>{{r.Left, r.Top}, {r.Right, cy}, {r.Left, r.Bottom}};
    case bsInvPyramid:
    case bsInvCone:
      return vertical ? std::vector<TPoint>{{r.Left, r.Top}, {cx, r.Bottom}, {r.Right, r.Top}}
                      : std::vector<TPoint>{{r.Right, r.Top}, {r.Left, cy}, {r.Right, r.Bottom}};
    case bsDiamond: return {{cx, r.Top}, {r.Right, cy}, {cx, r.Bottom}, {r.Left, cy}};
    case bsArrow:
    case bsInvArrow: {
      // Along the centre line, pointing up (right) or down (left); as wide as the bar.
      const TPoint low = vertical ? TPoint(cx, r.Bottom) : TPoint(r.Left, cy);
      const TPoint high = vertical ? TPoint(cx, r.Top) : TPoint(r.Right, cy);
      const int width = vertical ? r.Width() : r.Height();
      std::array<TPoint, 7> arrow;
      const bool up = style == bsArrow;
      // An empty outline is returned when GetArrowPoints fails, and callers draw or hit nothing
      // for it.
      if (!TPloCanvas::GetArrowPoints(up ? low : high, up ? high : low, width / 2, width, 50, arrow)) return {};
      return std::vector<TPoint>(arrow.begin(), arrow.end());
    }
    default: return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  }
}

void TCustomBarSeries::DrawShadow(TBarStyle style, const TRect& bounds) {
  // A custom-styled bar casts no shadow.
  if (style == bsCustom) return;
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  TRect r = Normalized(bounds);
  // In 3D the shadow follows the bar's front face, at StartZ.
  if (canvas.Is3D()) r = Normalized(canvas.CalcRect3D(r, StartZ));
  const bool roundBoth = style == bsRoundRectangle && FBarRound == brBothEnds;
  const bool soft = style == bsRectangle || style == bsRectGradient || style == bsBevel || roundBoth;
  // The shadow is handled first, then the emboss, each only when it should be drawn.
  for (TPloShadow* shadow : {FShadow.get(), static_cast<TPloShadow*>(FEmboss.get())}) {
    if (!shadow->ShouldDraw()) continue;
    if (soft) {
      shadow->Draw(canvas, r, 0, roundBoth ? FRoundSize : 0);
      continue;
    }
    // The other shapes cast a plain offset copy of themselves.
    TPloShadow flat;
    flat.Assign(*shadow);
    // Smoothing is turned off on a copy, so the stored shadow keeps its settings.
    flat.SetSmooth(false);
    if (style == bsEllipse)
      flat.DrawEllipse(canvas, r);
    else
      flat.Draw(canvas, ShapeOutline(style, r));
  }
}

void TCustomBarSeries::DrawBar(int barIndex, int startPos, int endPos) {
  // IDrawingIndex is set here because BarRectangle reads it for the rounded ends.
  IDrawingIndex = barIndex;
  DrawBarStyled(barIndex, PointBarStyle(barIndex), startPos, endPos);
}

void TCustomBarSeries::DrawBarStyled(int barIndex, TBarStyle style, int startPos, int endPos) {
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  // bsRectGradient draws a gradient even when the series' gradient is hidden.
  const bool gradient = FGradient->Visible() || style == bsRectGradient;
  // The gradient drawn: a copy whose end is the bar colour (or its relative shade), its
  // ends swapped for bars below the origin, so the stored settings stay as set.
  TPloGradient drawn;
  if (gradient) {
    drawn.Assign(*FGradient);
    drawn.SetVisible(true);
    drawn.SetEndColor(FGradientRelative ? RelativeGradientColor(barIndex, NormalBarColor) : NormalBarColor);
    bool swap = FGradientRelative && FUseOrigin && Value(barIndex) < FOrigin;
    const TChartAxis* axis = ValueAxis();
    // On an inverted value axis, a bar below the origin keeps the unswapped ends.
    if (swap && axis && axis->Inverted()) swap = false;
    if (swap) {
      const TColor s = drawn.StartColor();
      drawn.SetStartColor(drawn.EndColor());
      drawn.SetEndColor(s);
    }
  }
  SetPenBrushBar(NormalBarColor, barIndex);
  // The bar's rectangle from its category edges and the value-direction edges given.
  const TRect bounds = Normalized(FBarBounds);
  TRect r = Vertical() ? TRect(bounds.Left, startPos, bounds.Right, endPos)
                       : TRect(startPos, bounds.Top, endPos, bounds.Bottom);
  if (Pen()->Visible()) {
    // Example: a pen of width 3 insets each edge by 1. The next line keeps right >= left and
    // bottom >= top when the bar is thinner than the pen.
    const int inset = Pen()->Width() / 2;
    r = TRect(r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset);
    r = TRect(r.Left, r.Top, std::max(r.Left, r.Right), std::max(r.Top, r.Bottom));
  }
  DrawShape(style, r, gradient ? &drawn : nullptr);
  // Bevels are framed only in 2D or orthogonal 3D, bright on one side and dark on the other.
  if (style == bsBevel && (!canvas.Is3D() || canvas.IsOrthogonal())) {
    TRect frame = canvas.Is3D() ? canvas.CalcRect3D(r, StartZ) : r;
    canvas.Frame3D(frame, ApplyBright(NormalBarColor, 128), ApplyDark(NormalBarColor, 128), FBevelSize);
  }
  DrawTickLines(style, r);
}

void TCustomBarSeries::DrawShape(TBarStyle style, const TRect& r, const TPloGradient* gradient) {
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  const bool vertical = Vertical();
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  const int width = vertical ? r.Width() : r.Height();
  // Arrows run along the bar's centre line, from its origin side towards its value side
  // as seen on the screen: up for vertical bars, right for horizontal ones.
  const TPoint low = vertical ? TPoint(cx, r.Bottom) : TPoint(r.Left, cy);
  const TPoint high = vertical ? TPoint(cx, r.Top) : TPoint(r.Right, cy);
  if (canvas.Is3D()) {
    // A cylinder or cone has at least 2 sides.
    const int z0 = StartZ, z1 = EndZ, sides = std::max(2, FSides);
    switch (style) {
      case bsPyramid: canvas.Pyramid(vertical, r.Left, r.Top, r.Right, r.Bottom, z0, z1, FDark3D); break;
      case bsInvPyramid:
        if (vertical)
          canvas.Pyramid(true, r.Left, r.Bottom, r.Right, r.Top, z0, z1, FDark3D);
        else
          canvas.Pyramid(false, r.Right, r.Top, r.Left, r.Bottom, z0, z1, FDark3D);
        break;
      case bsCilinder: canvas.Cylinder(vertical, r.Left, r.Top, r.Right, r.Bottom, z0, z1, FDark3D, sides); break;
      case bsEllipse: canvas.EllipseWithZ(r, MiddleZ); break;
      // Arrows lie flat at the middle depth.
      case bsArrow: canvas.Arrow(true, low, high, width / 2, width, MiddleZ, MiddleZ, 50); break;
      case bsInvArrow: canvas.Arrow(true, high, low, width / 2, width, MiddleZ, MiddleZ, 50); break;
      case bsCone:
        canvas.Cone(vertical, r.Left, r.Top, r.Right, r.Bottom, z0, z1, FDark3D, FConePercent, sides);
        break;
      case bsInvCone:
        if (vertical)
          canvas.Cone(true, r.Left, r.Bottom, r.Right, r.Top, z0, z1, FDark3D, FConePercent, sides);
        else
          canvas.Cone(false, r.Right, r.Top, r.Left, r.Bottom, z0, z1, FDark3D, FConePercent, sides);
        break;
      case bsSlantCube:
        // A slanted cube in 3D is a four-sided cylinder.
        canvas.Cylinder(vertical, r.Left, r.Top, r.Right, r.Bottom, z0, z1, FDark3D, SlantCubeSides);
        break;
      case bsDiamond: canvas.Diamond(r, z0, z1); break;
      case bsRoundRectangle: canvas.Cube(r, z0, z1, FDark3D, FRoundSize); break;
      case bsCustom: break;
      default:
        canvas.Cube(r, z0, z1, FDark3D);
        // In 3D the gradient fills only the front face, and only for the plain cube styles.
        if (gradient) gradient->Draw(canvas, canvas.CalcRect3D(r, z0));
    }
    return;
  }
  switch (style) {
    case bsPyramid:
    case bsCone:
    case bsInvPyramid:
    case bsInvCone:
    case bsDiamond:
    case bsArrow:
    case bsInvArrow:
      if (const std::vector<TPoint> outline = ShapeOutline(style, r); !outline.empty()) canvas.Polygon(outline);
      break;
    case bsEllipse: canvas.Ellipse(r); break;
    case bsSlantCube:
      // In 2D a slanted cube is a rectangle split by its centre line.
      BarRectangle(NormalBarColor, r, false);
      if (vertical)
        canvas.Line(cx, r.Top, cx, r.Bottom);
      else
        canvas.Line(r.Left, cy, r.Right, cy);
      break;
    case bsRoundRectangle: BarRectangle(NormalBarColor, r, true); break;
    case bsCustom: break;
    default:
      if (gradient && r.Width() > 0 && r.Height() > 0) {
        gradient->Draw(canvas, r);
        // After the gradient fill the brush is cleared, so the rectangle draws only its outline
        // over it.
        canvas.Brush()->SetStyle(bsClear);
      }
      BarRectangle(NormalBarColor, r, false);
  }
}

void TCustomBarSeries::DrawTickLines(TBarStyle style, const TRect& r) {
  if (!FTickLines || !FTickLines->Visible()) return;
  const bool rectangular = style == bsRectangle || style == bsRectGradient || style == bsBevel ||
                           style == bsRoundRectangle || style == bsSlantCube;
  const bool arrow = style == bsArrow || style == bsInvArrow;
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  const bool flat = !canvas.Is3D() || canvas.IsOrthogonal();
  // Tick lines cross rectangle-like bars and arrows, and cylinders only in 2D or orthogonal 3D.
  if (!rectangular && !arrow && !(style == bsCilinder && flat)) return;
  const TChartAxis* axis = ValueAxis();
  if (!axis) return;
  const bool vertical = Vertical();
  const int start = vertical ? r.Top : r.Left, end = vertical ? r.Bottom : r.Right;
  int across0 = vertical ? r.Left : r.Top, across1 = vertical ? r.Right : r.Bottom;
  if (arrow) {
    // Arrows keep their ticks off the head's sides: across 0..40 the lines run from 10 to 30.
    const int quarter = (across1 - across0) / 4;
    across0 += quarter;
    across1 -= quarter;
  }
  canvas.AssignVisiblePen(*FTickLines);
  canvas.Brush()->SetStyle(bsClear);
  for (int tick : axis->Tick()) {
    // Ticks on or outside the bar's value edges are skipped.
    if (tick <= start || tick >= end) continue;
    const TPoint a = vertical ? TPoint(across0, tick) : TPoint(tick, across0);
    const TPoint b = vertical ? TPoint(across1, tick) : TPoint(tick, across1);
    if (!canvas.Is3D()) {
      canvas.Line(a, b);
      continue;
    }
    canvas.LineWithZ(a, b, arrow ? MiddleZ : StartZ);
    // The line continues along the visible side, into the depth.
    if (rectangular) canvas.ZLine3D(b.X, b.Y, StartZ, EndZ);
  }
}

// ---- click test ------------------------------------------------------------------------------

bool TCustomBarSeries::HitBar(int valueIndex, TPoint p) {
  TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  const bool is3D = canvas.Is3D();
  const bool vertical = Vertical();
  // The hit span is IBarSize wide, one pixel less than the drawn bar.
  const int catStart = CategoryPos(valueIndex), catEnd = catStart + IBarSize;
  // In 2D a point outside the category span is rejected at once; in 3D the projection decides.
  if (!is3D) {
    const int across = vertical ? p.X : p.Y;
    if (across < catStart || across > catEnd) return false;
  }
  int low = ValuePos(valueIndex), high = GetOriginPos(valueIndex);
  if (low > high) std::swap(low, high);
  const TRect r = vertical ? TRect(catStart, low, catEnd, high) : TRect(low, catStart, high, catEnd);
  const TBarStyle style = PointBarStyle(valueIndex);
  // The figure's outline, projected in 3D: triangles with their base at the front and the
  // apex (the middle point) half way in, diamonds at the front, arrows half way in.
  std::vector<TPoint> outline = ShapeOutline(style, r);
  const auto projected = [&](int z) {
    if (is3D)
      for (size_t i = 0; i < outline.size(); ++i)
        outline[i] = canvas.Calculate3DPosition(outline[i], outline.size() == 3 && i == 1 ? MiddleZ : z);
    return outline;
  };
  switch (style) {
    case bsPyramid:
    case bsCone:
    case bsInvPyramid:
    case bsInvCone:
    case bsDiamond: return PointInPolygon(p, projected(StartZ));
    case bsArrow:
    case bsInvArrow: return !outline.empty() && PointInPolygon(p, projected(MiddleZ));
    default:
      if (is3D) return PointInPolygon(p, canvas.CubeHull(r, StartZ, EndZ));
      if (style == bsEllipse) return PointInEllipse(p, r);
      // In 2D the category span was already checked, so only the value direction is left.
      return vertical ? (p.Y >= r.Top && p.Y <= r.Bottom) : (p.X >= r.Left && p.X <= r.Right);
  }
}

bool TCustomBarSeries::CategoryPosFollowsIndex() const {
  // A 3D bar is hit through its projection, which reaches past its category extent.
  if (ParentChart()->ChartPanel().Canvas()->Is3D()) return false;
  const TChartAxis* axis = CategoryAxis();
  if (!axis || axis->Logarithmic()) return false;
  // Side-by-side-all places bars by index, self-stacking all at one place.
  return FMultiBar == mbSideAll || FMultiBar == mbSelfStack || NotMandatoryValueList->FiniteAscending();
}

int TCustomBarSeries::Clicked(int x, int y) {
  if (!ParentChart() || FirstValueIndex() < 0) return -1;
  if (!CategoryPosFollowsIndex()) return ClickedByScan(x, y);
  const int first = FirstValueIndex(), last = std::min(LastValueIndex(), Count() - 1);
  if (last < first) return -1;
  // A flat bar is hit only where CategoryPos(i) <= across <= CategoryPos(i) + IBarSize
  // (HitBar); CategoryPos runs one way along the indexes, so those bars are a run of them.
  // Keys are taken with the sign that makes them ascend.
  const int across = Vertical() ? x : y;
  const bool descending = CategoryPos(last) < CategoryPos(first);
  const auto key = [&](int i) { return descending ? -CategoryPos(i) : CategoryPos(i); };
  // Example, ascending, IBarSize 20, bars at 0, 30, 60 and 90, across 65: lowKey 45 and highKey 65
  // leave only the bar at 60, and HitBar checks 60 <= 65 <= 80.
  const int lowKey = descending ? -across : across - IBarSize;
  const int highKey = descending ? IBarSize - across : across;
  // The first index of [first, last] at which `holds` (true on a leading run) is false.
  const auto partitionPoint = [&](auto holds) {
    int low = first, high = last + 1;
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (holds(middle))
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  };
  // begin is the first bar whose span can reach across; end is the first bar that starts past it.
  const int begin = partitionPoint([&](int i) { return key(i) < lowKey; });
  const int end = partitionPoint([&](int i) { return key(i) <= highKey; });
  for (int i = begin; i < end; ++i)
    if (!IsNull(i) && HitBar(i, TPoint(x, y))) return i;
  return -1;
}

int TCustomBarSeries::ClickedByScan(int x, int y) {
  if (!ParentChart() || FirstValueIndex() < 0) return -1;
  const int last = std::min(LastValueIndex(), Count() - 1);
  // Every visible point is tested in index order; used for 3D, logarithmic or unordered
  // categories.
  for (int i = FirstValueIndex(); i <= last; ++i)
    if (!IsNull(i) && HitBar(i, TPoint(x, y))) return i;
  return -1;
}

// ---- marks -----------------------------------------------------------------------------------

void TCustomBarSeries::DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position) {
  TSeriesMarks& marks = *Marks();
  const bool vertical = Vertical();
  const int catCentre = CategoryPos(valueIndex) + IBarSize / 2;
  const int valueEnd = ValuePos(valueIndex), originEnd = GetOriginPos(valueIndex);
  // +1 when the bar grows towards higher pixels (down, or to the right).
  const int grows = vertical ? (valueEnd > originEnd ? 1 : -1) : (valueEnd >= originEnd ? 1 : -1);
  const int w = position.Width, h = position.Height;
  // Moves the box to its top-left corner `leftTop`, the arrow's ends to `from` and `to`.
  const auto place = [&](TPoint leftTop, TPoint from, TPoint to) {
    position.Offset(TPoint(leftTop.X - position.LeftTop.X, leftTop.Y - position.LeftTop.Y));
    position.ArrowFrom = from;
    position.ArrowTo = to;
  };
  if (!FMarksOnBar) {
    const int distance = marks.Callout()->Distance();
    const int lift = marks.ArrowLength() + distance;
    if (vertical) {
      const TPoint to(catCentre, valueEnd + grows * lift), from(catCentre, valueEnd + grows * distance);
      // Example: a vertical bar growing up with its value at 100, arrow 8 and distance 2. The
      // arrow runs from 98 to 90, and the box ends at row 90, its top at 90 - h + 1.
      place(TPoint(catCentre - w / 2, grows < 0 ? to.Y - h + 1 : to.Y), from, to);
    } else {
      const TPoint to(valueEnd + grows * lift, catCentre), from(valueEnd + grows * distance, catCentre);
      // A horizontal bar's box starts at the arrow's end when the bar grows right, and ends there
      // otherwise.
      place(TPoint(grows > 0 ? to.X : to.X - w + 1, catCentre - h / 2), from, to);
    }
    TChartSeries::DrawMark(valueIndex, text, position);
    return;
  }
  // On the bar: centred across it, along it by MarksLocation; no arrow, no moving.
  const int half = vertical ? h / 2 : w / 2;
  int along;
  switch (FMarksLocation) {
    case mlCenter: along = (valueEnd + originEnd) / 2; break;
    // Example: a vertical bar growing up, value at 100, origin at 300, box 20 high. mlStart
    // centres the mark at 290, mlEnd (the default case) at 110, and mlCenter at 200.
    case mlStart: along = originEnd + grows * half; break;
    default: along = valueEnd - grows * half;
  }
  const TPoint centre = vertical ? TPoint(catCentre, along) : TPoint(along, catCentre);
  place(TPoint(centre.X - w / 2, centre.Y - h / 2), centre, centre);
  TWhitePen& arrow = *marks.Arrow();
  const bool arrowVisible = arrow.Visible(), autoPosition = marks.AutoPosition();
  // The arrow and auto-positioning are turned off only for this draw; both are restored
  // afterwards, also when the draw raises.
  arrow.SetVisible(false);
  marks.SetAutoPosition(false);
  try {
    TChartSeries::DrawMark(valueIndex, text, position);
  } catch (...) {
    arrow.SetVisible(arrowVisible);
    marks.SetAutoPosition(autoPosition);
    throw;
  }
  arrow.SetVisible(arrowVisible);
  marks.SetAutoPosition(autoPosition);
}

// ---- classes ---------------------------------------------------------------------------------

TBarSeries::TBarSeries(TComponent* owner) : TCustomBarSeries(owner) {
  Gradient()->SetDefaultDirection(gdTopBottom);
}

THorizBarSeries::THorizBarSeries(TComponent* owner) : TCustomBarSeries(owner) {
  // Gradients run left to right on horizontal bars, top to bottom on vertical ones.
  Gradient()->SetDefaultDirection(gdLeftRight);
  // The X values are the bars' values, the Y values their categories.
  YMandatory = false;
  MandatoryValueList = XValues();
  NotMandatoryValueList = YValues();
  // The list renamed here is the X list, now the bars' values; the Y list takes the usual Y name.
  MandatoryValueList->SetName(QStringLiteral("Bar"));
  YValues()->SetName(PloConst::PloMsgValuesY);
  XValues()->SetOrder(loNone);
  YValues()->SetOrder(loAscending);
}

PLO_PUBLISH(TCustomBarSeries, TChartSeries, table) {
  using B = TCustomBarSeries;
  table.Bool("AutoBarSize", &B::AutoBarSize, &B::SetAutoBarSize, false);
  // A view of the marks' automatic movement, stored and copied with the marks.
  table.Bool("AutoMarkPosition", [](const B& b) { return const_cast<B&>(b).AutoMarkPosition(); },
             &B::SetAutoMarkPosition, true)
      .Stored([](const B&) { return false; });
  table.Object("BarBrush", [](B& b) -> TPersistent* { return b.Brush(); });
  table.Object("BarPen", [](B& b) -> TPersistent* { return b.Pen(); });
  table.Enum("BarRound", &B::BarRound, &B::SetBarRound, brAtValue);
  table.Enum("BarStyle", &B::BarStyle, &B::SetBarStyle, bsRectangle);
  table.Integer("BarWidthPercent", &B::BarWidthPercent, &B::SetBarWidthPercent, 70);
  table.Integer("BevelSize", &B::BevelSize, &B::SetBevelSize, 1);
  table.Integer("ConePercent", &B::ConePercent, &B::SetConePercent, 0);
  table.Bool("Dark3D", &B::Dark3D, &B::SetDark3D, true);
  table.Integer("DarkPen", &B::DarkPen, &B::SetDarkPen, 0);
  table.Integer("DepthPercent", &B::DepthPercent, &B::SetDepthPercent, 100);
  table.Object("Emboss", [](B& b) -> TPersistent* { return b.Emboss(); });
  table.Object("Gradient", [](B& b) -> TPersistent* { return b.Gradient(); });
  table.Bool("GradientRelative", &B::GradientRelative, &B::SetGradientRelative, false);
  table.Enum("MarksLocation", &B::MarksLocation, &B::SetMarksLocation, mlEnd);
  table.Bool("MarksOnBar", &B::MarksOnBar, &B::SetMarksOnBar, false);
  // Bars default to side by side.
  table.Enum("MultiBar", &B::MultiBar, &B::SetMultiBar, mbSide);
  table.Integer("OffsetPercent", &B::OffsetPercent, &B::SetOffsetPercent, 0);
  table.Integer("RoundSize", &B::RoundSize, &B::SetRoundSize, 16);
  table.Object("Shadow", [](B& b) -> TPersistent* { return b.Shadow(); });
  table.Bool("SideMargins", &B::SideMargins, &B::SetSideMargins, true);
  table.Integer("Sides", &B::Sides, &B::SetSides, 32);
  table.Integer("StackGroup", &B::StackGroup, &B::SetStackGroup, 0);
  table.Object("TickLines", &B::TickLines, &B::HasTickLines).Release([](B& b) { b.FTickLines.reset(); });
  // Bars default to starting at YOrigin, unlike area series.
  table.Bool("UseYOrigin", &B::UseYOrigin, &B::SetUseYOrigin, true);
  table.Float("YOrigin", &B::YOrigin, &B::SetYOrigin, 0.0);
  table.Event("OnCalcBounds", &B::OnCalcBounds);
  table.Event("OnGetBarStyle", &B::OnGetBarStyle);
}

PLO_PUBLISH(TBarSeries, TCustomBarSeries, table) {
  table.Integer("CustomBarWidth", &TBarSeries::CustomBarWidth, &TBarSeries::SetCustomBarWidth, 0);
}

PLO_PUBLISH(THorizBarSeries, TCustomBarSeries, table) {
  table.Integer("CustomBarHeight", &THorizBarSeries::CustomBarHeight, &THorizBarSeries::SetCustomBarHeight, 0);
}

bool TCustomBarSeries::HoverBounds(int valueIndex, TRect& bounds) const {
  if (!ParentChart() || valueIndex < 0 || valueIndex >= Count()) return false;
  // The bounds come from CalcBarBounds, normalized; in 3D the front face at StartZ is taken.
  TRect r = Normalized(const_cast<TCustomBarSeries*>(this)->CalcBarBounds(valueIndex));
  const TCanvas3D& canvas = *ParentChart()->ChartPanel().Canvas();
  // In 3D the hover rectangle is the front face projected at StartZ.
  if (canvas.Is3D()) r = Normalized(canvas.CalcRect3D(r, StartZ));
  bounds = r;
  return true;
}

void RegisterBarSeries() {
  RegisterSeries(TBarSeries::StaticClass(), PloConst::PloMsgGalleryBar);
  RegisterSeries(THorizBarSeries::StaticClass(), PloConst::PloMsgGalleryHorizBar);
}

}  // namespace plo
