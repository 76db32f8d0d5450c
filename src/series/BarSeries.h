#pragma once
// Bar series: one rectangle-like bar per point, from an origin to the point's value, across
// the point's category. TBarSeries stands its bars up (categories along the horizontal
// axis, values up the vertical one); THorizBarSeries lays them down with the same
// arithmetic and the axes exchanged. The code speaks of the "category" direction (across
// the bars) and the "value" direction (along them) so that one path serves both.
//
// Bar series of the same class in one chart cooperate through MultiBar: side by side,
// stacked, stacked to 100 %, one series after another along the axis, a series stacked
// on itself, or each on its own. What they share comes from the chart's cooperation
// context (ISeriesChart::Cooperation: slots, points before a series, stacking sums),
// which the chart makes once per repaint; DoBeforeDrawChart takes this series' slots
// from it, and the bar width is worked out whenever the axis margins are computed;
// those fields live only until the repaint ends.
//
// Positions are panel client pixels; a bar's bounds follow the device rule (right and
// bottom edges outside) as the canvas draws them.
#include "engine/ChartAxis.h"
#include "engine/ChartSeries.h"

#include <vector>

namespace plo {

PLO_ENUM(TBarStyle, bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient, bsCone,
         bsBevel, bsSlantCube, bsDiamond, bsInvArrow, bsInvCone, bsCustom, bsRoundRectangle)
PLO_ENUM(TMultiBar, mbNone, mbSide, mbStacked, mbStacked100, mbSideAll, mbSelfStack)
// Which ends of a round-rectangle bar are rounded.
PLO_ENUM(TBarRound, brNone, brAtValue, brBothEnds)
// Where a mark sits on its bar with MarksOnBar.
PLO_ENUM(TMarksLocation, mlStart, mlCenter, mlEnd)

class TCustomBarSeries;

// Sender, point index, the style to draw the point's bar with.
using TGetBarStyleEvent = TEvent<TCustomBarSeries*, int, TBarStyle&>;
// Sender, point index, the bar's bounds to fill in instead of the series.
using TCalcBarBoundsEvent = TEvent<TCustomBarSeries*, int, TRect&>;

class TCustomBarSeries : public TChartSeries {
  PLO_CLASS(TCustomBarSeries)
public:
  explicit TCustomBarSeries(TComponent* owner);
  ~TCustomBarSeries() override;

  // ---- settings (setters repaint on a change)
  // The bar width follows the visible range of the category axis.
  bool AutoBarSize() const { return FAutoBarSize; }
  void SetAutoBarSize(bool value);
  TBarRound BarRound() const { return FBarRound; }
  void SetBarRound(TBarRound value);
  TBarStyle BarStyle() const { return FBarStyle; }
  // bsRectangle also hides the gradient.
  void SetBarStyle(TBarStyle value);
  // Percent of the category slot the bars fill.
  int BarWidthPercent() const { return FBarWidthPercent; }
  void SetBarWidthPercent(int value);
  int BevelSize() const { return FBevelSize; }
  void SetBevelSize(int value);
  int ConePercent() const { return FConePercent; }
  void SetConePercent(int value);
  // A fixed bar width in pixels; 0: computed from the axis.
  int CustomBarWidth() const { return FCustomBarSize; }
  void SetCustomBarWidth(int value);
  bool Dark3D() const { return FDark3D; }
  void SetDark3D(bool value);
  // Above 0: the outline is the point colour darkened by 255 - DarkPen.
  int DarkPen() const { return FDarkPen; }
  void SetDarkPen(int value);
  // Percent of the series' depth the bars take, centred in it.
  int DepthPercent() const { return FDepthPercent; }
  void SetDepthPercent(int value);
  TPloEmboss* Emboss() const { return FEmboss.get(); }
  // The bars' gradient (shown by bsRectGradient, or when made visible).
  TPloGradient* Gradient() const { return FGradient.get(); }
  // The gradient ends in a colour between its start and the bar colour, by the value.
  bool GradientRelative() const { return FGradientRelative; }
  void SetGradientRelative(bool value);
  TMarksLocation MarksLocation() const { return FMarksLocation; }
  void SetMarksLocation(TMarksLocation value);
  bool MarksOnBar() const { return FMarksOnBar; }
  void SetMarksOnBar(bool value);
  // Shared by every bar series of this class in the chart: setting one sets them all.
  TMultiBar MultiBar() const { return FMultiBar; }
  void SetMultiBar(TMultiBar value);
  // Shift of each bar in percent of the bar width.
  int OffsetPercent() const { return FOffsetPercent; }
  void SetOffsetPercent(int value);
  int RoundSize() const { return FRoundSize; }
  void SetRoundSize(int value);
  TPloShadow* Shadow() const { return FShadow.get(); }
  // Half a slot of room beyond the first and last categories; shared like MultiBar.
  bool SideMargins() const { return FSideMargins; }
  void SetSideMargins(bool value);
  // Faces of cylinders and cones (at least 2 are drawn).
  int Sides() const { return FSides; }
  void SetSides(int value);
  // Stacked series stack within their group only.
  int StackGroup() const override { return FStackGroup; }
  void SetStackGroup(int value);
  // Lines across the bars at the value axis' ticks; hidden, created on first use.
  TPloHiddenPen* TickLines();
  bool HasTickLines() const { return FTickLines != nullptr; }
  // Bars start at YOrigin; without UseYOrigin at the value axis' end.
  double YOrigin() const { return FOrigin; }
  void SetYOrigin(double value);
  bool UseYOrigin() const { return FUseOrigin; }
  void SetUseYOrigin(bool value);
  // The marks' automatic movement off each other.
  bool AutoMarkPosition() { return Marks()->AutoPosition(); }
  void SetAutoMarkPosition(bool value) { Marks()->SetAutoPosition(value); }

  TGetBarStyleEvent OnGetBarStyle;
  TCalcBarBoundsEvent OnCalcBounds;

  // ---- one repaint's arithmetic (valid from DoBeforeDrawChart to the end of the paint)
  int NumBars() const { return INumBars; }
  int MaxBarPoints() const { return IMaxBarPoints; }
  int OrderPos() const { return IOrderPos; }
  int PreviousCount() const { return IPreviousCount; }
  // The bar width in pixels.
  int BarSize() const { return IBarSize; }
  // The bounds of the bar drawn last.
  const TRect& BarBounds() const { return FBarBounds; }
  // The colour of the bar being drawn.
  TColor NormalBarColor = clDefault;

  // Adds a point (Add) and returns its index.
  int AddBar(double value, const QString& label = QString(), TColor color = clDefault) {
    return Add(value, label, color);
  }
  // The value the bar of point i starts at: the sum below it when stacked (sumAll: the
  // total of the absolute values of every series of its group instead).
  double PointOrigin(int valueIndex, bool sumAll) const;
  // The bar's rectangle: category side from CategoryPos, value side from ValuePos to
  // GetOriginPos (OnCalcBounds replaces it).
  TRect CalcBarBounds(int valueIndex);
  // Draws the bar of point barIndex in its style; startPos and endPos are its smaller and
  // larger value-direction edges.
  void DrawBar(int barIndex, int startPos, int endPos);
  // Screen positions along the value axis of the bar's start and of its value end.
  int GetOriginPos(int valueIndex) const;
  int ValuePos(int valueIndex) const;
  // Screen position of the bar's category edge (left of a vertical bar, top of a
  // horizontal one), offset by OffsetPercent.
  int CategoryPos(int valueIndex) const;
  // Pixels beyond the first and last categories that keep the outer bars in the plot.
  int BarMargin() const;
  int ApplyBarOffset(int position) const;
  // The 2D bar primitive of the bar being drawn; rounded as BarRound says (brAtValue
  // rounds only the two corners at the bar's value end).
  void BarRectangle(TColor barColor, const TRect& r, bool rounded);
  void BarRectangle(TColor barColor, int left, int top, int right, int bottom, bool rounded) {
    BarRectangle(barColor, TRect(left, top, right, bottom), rounded);
  }
  // The canvas pen and brush for one bar.
  void SetPenBrushBar(TColor barColor, int valueIndex);
  // The legend symbol takes the bar's pen rule and brush (its image too).
  void PrepareLegendCanvas(int valueIndex, TColor color) override { SetPenBrushBar(color, valueIndex); }
  // Room a mark takes beyond the bar's value end: 0 without points or visible marks.
  int CalcMarkLength(int valueIndex);
  // The gradient's end colour for point i in `barColor` when GradientRelative: between
  // the gradient's start colour and the bar colour as far as the value goes (towards the
  // maximum, or away from the origin with UseYOrigin).
  TColor RelativeGradientColor(int valueIndex, TColor barColor) const;
  // The style point i is drawn with (BarStyle, or what OnGetBarStyle says).
  TBarStyle PointBarStyle(int valueIndex);

  // ---- the chart's side
  double MinXValue() const override;
  double MaxXValue() const override;
  double MinYValue() const override;
  double MaxYValue() const override;
  void CalcHorizMargins(int& leftMargin, int& rightMargin) const override;
  void CalcVerticalMargins(int& topMargin, int& bottomMargin) const override;
  void DoBeforeDrawChart() override;
  void DoBeforeDrawValues() override;
  void CalcFirstLastVisibleIndex() override;
  // A self-stacked series draws the bars below the origin from the last to the first,
  // then those above it from the first (the other way round on an inverted value axis),
  // so that each stack is drawn from its origin outwards.
  void DrawAllValues() override;
  void DrawValue(int valueIndex) override;
  bool DrawValuesForward() const override;
  // The lowest visible bar index whose figure holds (x, y), -1 for none. Where the bars'
  // category positions follow their indexes (a flat chart, a linear category axis, and
  // ascending categories or positions by index), only the bars whose category extent
  // holds the point are tested, found by binary search; elsewhere every visible bar.
  int Clicked(int x, int y) override;
  // The same answer by testing every visible bar in index order.
  int ClickedByScan(int x, int y);
  void DrawMark(int valueIndex, const QString& text, TSeriesMarkPosition& position) override;
  void CalcZOrder(int& maxZOrder) override;
  void CalcDepthPositions(int slotDepth) override;
  bool MoreSameZOrder() const override { return FMultiBar != mbSideAll && FMultiBar != mbSelfStack; }
  // Stacked series draw a point's bars from the origin outwards: those below it from the
  // last series to the first, then those at or above it from the first.
  void OrderSlotSeries(int valueIndex, std::vector<TChartSeries*>& slot) const override;
  int NumSampleValues() const override;
  void AddedToChart(ISeriesChart& chart) override;
  // The hovered bar is framed: its bounds (at the front of the series in 3D).
  bool DrawsHover() const override { return true; }
  bool HoverBounds(int valueIndex, TRect& bounds) const override;

protected:
  // Tells the chart, whose stacking sums read the points.
  void ValueChanged(TValueChange change, int valueIndex) override;
  // Vertical bars: categories along the horizontal axis.
  bool Vertical() const { return YMandatory; }
  double Value(int valueIndex) const { return (*MandatoryValueList)[valueIndex]; }
  double Category(int valueIndex) const { return (*NotMandatoryValueList)[valueIndex]; }
  TChartAxis* CategoryAxis() const { return NotMandatoryAxis(); }
  TChartAxis* ValueAxis() const { return MandatoryAxis(); }
  int CategoryAxisPos(double value) const { return Vertical() ? CalcXPosValue(value) : CalcYPosValue(value); }
  int ValueAxisPos(double value) const { return Vertical() ? CalcYPosValue(value) : CalcXPosValue(value); }

private:
  // A rectangle from category edges and value-direction edges.
  TRect SpanRect(int catStart, int catEnd, int valueEdge, int originEdge) const;
  // Every bar series of this class or a subclass in the chart (for the shared settings).
  std::vector<TCustomBarSeries*> SharingSeries() const;
  void SetShared(TMultiBar multiBar, bool sideMargins);
  void CalcBarSize() const;
  // The bar's value end in axis units: the stacked sum, its percentage of the total, or the
  // value itself; 0 for a zero total in mbStacked100.
  double StackedValue(int valueIndex) const;
  double StackedTotal(int valueIndex) const { return PointOrigin(valueIndex, true); }
  double ValueExtreme(bool maximum) const;
  double CategoryExtreme(bool maximum) const;
  // Raise the margins on the value axis' sides (origin side and far side as on an axis
  // that is not inverted) and on both sides of the category axis.
  void ValueMargins(int& originSide, int& farSide) const;
  void CategoryMargins(int& oneSide, int& otherSide) const;
  // Shadow and emboss of the bar, before the bar itself.
  void DrawShadow(TBarStyle style, const TRect& bounds);
  void DrawBarStyled(int barIndex, TBarStyle style, int startPos, int endPos);
  // The bar's solid (3D) or figure (2D) in `r`, filled with `gradient` where the style
  // takes one.
  void DrawShape(TBarStyle style, const TRect& r, const TPloGradient* gradient);
  void DrawTickLines(TBarStyle style, const TRect& r);
  bool HitBar(int valueIndex, TPoint p);
  // Whether CategoryPos is monotone in the point index, so that the bars a click can hit
  // are a run of indexes.
  bool CategoryPosFollowsIndex() const;
  // The setters' compare, store and repaint; true when the value changed.
  template <class T, class V>
  bool SetAndRepaint(T& field, V value) {
    return SetAndNotify(field, value, [this] { Repaint(); });
  }
  // The figure a flat bar of `style` fills in r: a triangle (base corner, apex, base
  // corner), a diamond, an arrow's seven points, else the rectangle's corners; empty for
  // an arrow too short to draw.
  std::vector<TPoint> ShapeOutline(TBarStyle style, const TRect& r) const;

  bool FAutoBarSize = false;
  TBarRound FBarRound = brAtValue;
  TBarStyle FBarStyle = bsRectangle;
  int FBarWidthPercent = 70;
  int FBevelSize = 1;
  int FConePercent = 0;
  bool FDark3D = true;
  int FDarkPen = 0;
  int FDepthPercent = 100;
  std::unique_ptr<TPloEmboss> FEmboss;
  std::unique_ptr<TPloGradient> FGradient;
  bool FGradientRelative = false;
  TMarksLocation FMarksLocation = mlEnd;
  bool FMarksOnBar = false;
  TMultiBar FMultiBar = mbSide;
  int FOffsetPercent = 0;
  double FOrigin = 0;
  int FRoundSize = 16;
  std::unique_ptr<TPloShadow> FShadow;
  bool FSideMargins = true;
  int FSides = 32;
  int FStackGroup = 0;
  std::unique_ptr<TPloHiddenPen> FTickLines;
  bool FUseOrigin = true;
  int FCustomBarSize = 0;
  TRect FBarBounds;

  int INumBars = 0;
  int IMaxBarPoints = -1;
  int IOrderPos = 1;
  int IPreviousCount = 0;
  mutable int IBarSize = 0;
  int IDrawingIndex = 0;  // the point whose bar is being drawn
};

// Vertical bars.
class TBarSeries : public TCustomBarSeries {
  PLO_CLASS(TBarSeries)
public:
  explicit TBarSeries(TComponent* owner);
};

// Horizontal bars: the X values are the bars' values, the Y values their categories.
class THorizBarSeries : public TCustomBarSeries {
  PLO_CLASS(THorizBarSeries)
public:
  explicit THorizBarSeries(TComponent* owner);
  // The fixed bar size under the name horizontal bars publish it.
  int CustomBarHeight() const { return CustomBarWidth(); }
  void SetCustomBarHeight(int value) { SetCustomBarWidth(CheckedInteger("CustomBarHeight", value)); }
};

// Registers the bar series classes for streaming and as series types.
void RegisterBarSeries();

}  // namespace plo
