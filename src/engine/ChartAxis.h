#pragma once
// Axes: an axis maps values to pixels along one side of the chart rectangle (or along the
// depth of the 3D box), chooses a readable label increment, and generates its labels.
//
// An axis lives in its chart's axis list (TChartAxes) and asks the chart, through
// IAxisChart, only for what the chart knows: the panel it draws on (canvas, ChartRect,
// 3D depth), the extremes of the series attached to it, those series, and the chart's
// label events. The axis panel implements IAxisChart; everything about scales, positions,
// increments and label texts is the axis' own.
//
// Units: values are axis units (days for date-time axes); positions are panel client
// pixels, depth positions pixels from the front of the 3D box.
#include "canvas/Attributes.h"
#include "canvas/Projection3D.h"  // MaxPixelPos: positions saturate to it
#include "engine/ChartException.h"
#include "engine/ChartSeries.h"  // LabelLineBreak
#include "engine/SeriesMarks.h"  // TAutomaticText
#include "engine/TextShape.h"
#include "platform/SysUtils.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace plo {

class TChartAxis;
class TChartCustomAxes;
class TChartSeries;

PLO_ENUM(TAxisLabelStyle, talAuto, talNone, talValue, talMark, talText, talPointValue)
PLO_ENUM(TAxisLabelAlign, alDefault, alOpposite, alCenter)
PLO_ENUM(TAxisLabelsPosition, lpAtTick, lpBeforeTick, lpAfterTick, lpCenter)
PLO_ENUM(TAxisLineMode, lmLine, lmCylinder, lmRectangle)
PLO_ENUM(TAxisTitlePosition, tpStart, tpCenter, tpEnd)
PLO_ENUM(TDateTimeStep, dtOneMicroSecond, dtOneMillisecond, dtOneSecond, dtFiveSeconds, dtTenSeconds,
         dtFifteenSeconds, dtThirtySeconds, dtOneMinute, dtFiveMinutes, dtTenMinutes, dtFifteenMinutes,
         dtThirtyMinutes, dtOneHour, dtTwoHours, dtSixHours, dtTwelveHours, dtOneDay, dtTwoDays, dtThreeDays,
         dtOneWeek, dtHalfMonth, dtOneMonth, dtTwoMonths, dtThreeMonths, dtFourMonths, dtSixMonths, dtOneYear,
         dtNone)

// The smallest increment an axis uses.
inline constexpr double MinAxisIncrement = 1e-12;
// SetMinMax widens equal ends by this much each way.
inline constexpr double MinAxisRange = 1e-10;

// The length of a date-time step in days (0 for dtNone).
double DateTimeStepValue(TDateTimeStep step);
// The next value of the 1-2-5 series above x: 0.3 → 0.5, 1 → 2, 5 → 10, 7 → 10. Infinite,
// zero, negative and NaN x give 1.
double NextStep(double x);
// The step after the largest step ≤ x; dtOneYear's value from dtSixMonths up and below one
// microsecond.
double NextDateTimeStep(double x);
// The step within one microsecond of x (searching from dtOneYear down), dtNone when none.
TDateTimeStep FindDateTimeStep(double x);
// x moved to the step's calendar boundary: whole days, weeks starting on Monday,
// half months (day 1 or 15), first of the month, 1 January.
double RoundDateToStep(TDateTimeStep step, double x);
// The format of date-times spanning `days`: the locale's short date format above one day,
// its short time format otherwise.
QString DateTimeDefaultFormat(double days);

// ---- sub-objects ---------------------------------------------------------------------------

// The axis line: a pen of width 2 drawn as a line, a cylinder or a box.
class TChartAxisPen : public TPloPen {
  PLO_CLASS(TChartAxisPen)
public:
  explicit TChartAxisPen(TNotifyEvent onChange = {});
  TAxisLineMode LineMode() const { return FLineMode; }
  void SetLineMode(TAxisLineMode value);
  void Assign(const TPersistent& source) override;

private:
  TAxisLineMode FLineMode = lmLine;
};

// Grid lines: silver; DrawEvery-th tick (below 1 counts as 1), Centered between ticks,
// DrawAlways even without labels, ZPosition percent of the 3D depth for the side wall.
class TAxisGridPen : public TPloPen {
  PLO_CLASS(TAxisGridPen)
public:
  explicit TAxisGridPen(TNotifyEvent onChange = {});
  bool Centered() const { return FCentered; }
  void SetCentered(bool value);
  bool DrawAlways() const { return FDrawAlways; }
  void SetDrawAlways(bool value);
  int DrawEvery() const { return FDrawEvery; }
  void SetDrawEvery(int value);
  double ZPosition() const { return FZPosition; }
  void SetZPosition(double value);
  double DefaultZPosition() const { return FDefaultZPosition; }
  void SetDefaultZPosition(double value) { FZPosition = FDefaultZPosition = value; }
  void Assign(const TPersistent& source) override;

private:
  bool FCentered = false;
  bool FDrawAlways = false;
  int FDrawEvery = 1;
  double FZPosition = 0, FDefaultZPosition = 0;
};

// The axis title: a text shape whose Caption is its text, placed at the start, centre or
// end of the axis.
class TChartAxisTitle : public TCustomTextShape {
  PLO_CLASS(TChartAxisTitle)
public:
  explicit TChartAxisTitle(TCustomPloPanel* parent = nullptr);
  QString Caption() const { return Text(); }
  void SetCaption(const QString& value) { SetText(value); }
  TAxisTitlePosition Position() const { return FPosition; }
  void SetPosition(TAxisTitlePosition value);
  void Assign(const TPersistent& source) override;

private:
  TAxisTitlePosition FPosition = tpCenter;
};

// The frame and back of axis labels: a text shape whose box is drawn behind a label when
// it is visible and opaque (labels start transparent: no box). The label's text itself is
// drawn by the axis with its labels font.
class TAxisLabelsFormat : public TCustomTextShape {
  PLO_CLASS(TAxisLabelsFormat)
public:
  explicit TAxisLabelsFormat(TCustomPloPanel* parent = nullptr);
  // Pixels an opaque format adds across a label: the frame on both sides and the shadow.
  int ExtraSize() const;

protected:
  // Only the box: the axis draws the text.
  void DrawBackground(TCanvas3D& canvas, const TRect& rect, int angle, int z) override;
};

// A shape behind the labels of an axis, hidden by default. When it is visible and opaque
// in 2D, a label whose rectangle is not inside it is not drawn.
class TAxisBackShape : public TPloCustomShape {
  PLO_CLASS(TAxisBackShape)
public:
  explicit TAxisBackShape(TCustomPloPanel* parent = nullptr);
};

// One generated label: its text, value and pixel, and the own format of a custom item
// (null: the axis' labels format).
struct TAxisLabel {
  QString Text;
  double Value = 0;
  int Pos = 0;
  TAxisLabelsFormat* Format = nullptr;
};

// A custom label: its value and text (empty: the value's own label text); LabelPos is the
// pixel it was last placed at.
class TAxisItem : public TPersistent {
  PLO_CLASS(TAxisItem)
public:
  TAxisItem() = default;
  // `panel`: the chart whose repaint a change of the item's own format asks for.
  TAxisItem(double value, const QString& text, TCustomPloPanel* panel = nullptr)
      : FValue(value), FText(text), FPanel(panel) {}
  double Value() const { return FValue; }
  void SetValue(double value) { FValue = value; }
  QString Text() const { return FText; }
  void SetText(const QString& value) { FText = value; }
  // The item's own format, created on first use; without one the axis' labels format.
  TAxisLabelsFormat* Format();
  bool HasFormat() const { return FFormat != nullptr; }
  int LabelPos = 0;
  void Assign(const TPersistent& source) override;

private:
  double FValue = 0;
  QString FText;
  TCustomPloPanel* FPanel = nullptr;
  std::unique_ptr<TAxisLabelsFormat> FFormat;
};

// The labels of an axis: generated (Automatic) or the custom items added here.
class TAxisItems {
public:
  TAxisItems();
  // The chart that a change of the labels' formats repaints.
  void SetParentChart(TCustomPloPanel* panel);
  // The format of every label without an own one (the axis' LabelsFormat).
  TAxisLabelsFormat* Format() const { return FFormat.get(); }
  bool Automatic() const { return FAutomatic; }
  void SetAutomatic(bool value) { FAutomatic = value; }
  int Count() const { return int(FItems.size()); }
  TAxisItem& Item(int index) const { return *FItems.at(size_t(index)); }
  // Adds a custom label and switches the generated labels off.
  TAxisItem& Add(double value, const QString& text = QString());
  void Clear() { FItems.clear(); }
  void Delete(int index);
  // The format, the items of a source that has custom ones, and its Automatic.
  void CopyFrom(const TAxisItems& source);

private:
  bool FAutomatic = true;
  TCustomPloPanel* FPanel = nullptr;
  std::unique_ptr<TAxisLabelsFormat> FFormat;
  std::vector<std::unique_ptr<TAxisItem>> FItems;
};

// ---- the chart seen from an axis -------------------------------------------------------------

class IAxisChart {
public:
  virtual ~IAxisChart() = default;
  // The panel the axis draws on: canvas, ChartRect, Width3D (the 3D depth), View3D.
  virtual TCustomPloPanel& AxisPanel() = 0;
  // The extremes of the active series attached to the axis, along the axis' dimension.
  virtual double AxisSeriesMinimum(const TChartAxis& axis) = 0;
  virtual double AxisSeriesMaximum(const TChartAxis& axis) = 0;
  // The active series attached to the axis, in chart order.
  virtual std::vector<TChartSeries*> AxisSeries(const TChartAxis& axis) = 0;
  // An end or a scale setting of the axis changed: the series are told and the chart
  // repaints.
  virtual void AxisChanged(TChartAxis& axis) = 0;
  // A custom axis (or sub-axis) is being freed, still whole: every holder forgets it (series
  // using it fall back to the standard axis of its direction, other axes drop it as their
  // PartnerAxis, the chart's listeners are told). The one place where an axis announces
  // its removal.
  virtual void AxisRemoved(TChartAxis& axis) = 0;
  // Pixels of the chart's wall along the axis (0 without walls).
  virtual int AxisWallSize(const TChartAxis& axis) = 0;
  // The room in pixels the axis reserves for its labels, given the room they take (0 for
  // an axis not shown, which reserves only what this asks): the chart may change it.
  virtual int CalcPosLabels(const TChartAxis& axis, int room) = 0;
  // The chart's AxisBehind: in 3D, grid lines on the back walls instead of at the front.
  virtual bool AxisBehind() = 0;
  virtual void SetAxisBehind(bool value) = 0;
  // The chart's AxisVisible: false hides every axis.
  virtual bool AxisVisible() const = 0;
  virtual void SetAxisVisible(bool value) = 0;
  // The chart's OnGetAxisLabel: may change the text of a label (series null and index -1
  // for value labels).
  virtual void GetAxisLabel(TChartAxis& axis, TChartSeries* series, int index, QString& text) = 0;
  // The chart's OnGetNextAxisLabel: false when the chart has none. Otherwise it may set the
  // value of label number `index` and clear `stop` to have it drawn.
  virtual bool GetNextAxisLabel(TChartAxis& axis, int index, double& value, bool& stop) = 0;
};

// Sender, x, y, z, text, draw: the last chance to move, change or suppress a label.
using TAxisDrawLabelEvent = TEvent<TChartAxis*, int&, int&, int&, QString&, bool&>;

// ---- the axis ------------------------------------------------------------------------------

// Value → pixel along one axis with its scale and span frozen: exactly the pixels of the
// axis' CalcXPosValue (CalcYPosValue), computed inline with no call per value, for series
// that place millions of points per paint. Made by TChartAxis::XPixelMapping
// (YPixelMapping); valid until the axis' ends or span change (the next layout).
struct TAxisPixelMapping {
  bool Constant = true;  // a zero range: every value at ConstantPos
  int ConstantPos = 0;
  int NaNPos = 0;          // where NaN lands (the axis start)
  bool Logarithmic = false;
  bool LogFromMax = false;  // logarithmic and inverted: the offset runs from LogHigh down
  int NonPositivePos = 0;   // logarithmic: where values at or below 0 land
  double Low = 0, LogHigh = 0;  // offset origin: the minimum (its log on a log axis)
  double Scale = 0;             // pixels per value (per log unit)
  int Origin = 0, Sign = 1;     // pixel = Origin + Sign × rounded offset

  int Pos(double value) const {
    if (Constant) return ConstantPos;
    if (std::isnan(value)) return NaNPos;
    double offset;
    if (Logarithmic) {
      if (value <= 0) return NonPositivePos;
      const double ln = std::log(value);
      offset = Scale * (LogFromMax ? LogHigh - ln : ln - Low);
    } else {
      offset = (value - Low) * Scale;
    }
    return Place(offset, Origin, Sign, NaNPos);
  }
  // origin + sign × the rounded offset, the position first saturated to ±MaxPixelPos so
  // that huge and infinite values stay in int range; a NaN position gives `nanPos`.
  static int Place(double offset, int origin, int sign, int nanPos) {
    const double position = origin + sign * offset;
    if (std::isnan(position)) return nanPos;
    const double clamped = std::clamp(position, double(-MaxPixelPos), double(MaxPixelPos));
    return origin + sign * int(RoundHalfEven((clamped - origin) * sign));
  }
  // The library's Round (to nearest, halves to even) for |value| < 2^51, without a call:
  // the sum with 1.5 × 2^52 has no fraction bits, so the default rounding mode rounds it
  // so. (Strict floating point keeps the two steps; the build never relaxes it.)
  static double RoundHalfEven(double value) {
    constexpr double Shift = 6755399441055744.0;  // 1.5 × 2^52
    return (value + Shift) - Shift;
  }
};

class TChartAxis : public TCollectionItem {
  PLO_CLASS(TChartAxis)
public:
  // A custom axis in a collection; its chart is the collection's IAxisChart owner, if any.
  explicit TChartAxis(TCollection* collection);
  // A standard axis of a chart (no collection).
  TChartAxis(IAxisChart* chart, bool horizontal, bool otherSide);
  // A custom axis tells its chart (AxisRemoved), also once out of its collection.
  ~TChartAxis() override;

  IAxisChart* ParentChart() const { return FChart; }
  // The axis whose side this sub-axis shares (null for other axes).
  TChartAxis* Master() const { return FMaster; }
  // Axes sharing this axis' side, scaled to its ends.
  TChartCustomAxes* SubAxes() const { return FSubAxes.get(); }

  // ---- ends
  bool Automatic() const { return FAutomatic; }
  void SetAutomatic(bool value);
  bool AutomaticMaximum() const { return FAutomaticMaximum; }
  void SetAutomaticMaximum(bool value);
  bool AutomaticMinimum() const { return FAutomaticMinimum; }
  void SetAutomaticMinimum(bool value);
  double Maximum() const { return FMaximumValue; }
  // Raises AxisException (keeping the axis) when value < Minimum, except while reading.
  void SetMaximum(double value);
  double Minimum() const { return FMinimumValue; }
  // Raises AxisException (keeping the axis) when value > Maximum, except while reading.
  void SetMinimum(double value);
  // Both ends, in either order, switching the automatic ends off; equal ends are widened
  // by MinAxisRange each way.
  void SetMinMax(double aMin, double aMax);
  // Moves both ends by offset (switching the automatic ends off); with checkLimits only
  // while the moved end stays inside the series' extremes.
  void Scroll(double offset, bool checkLimits);
  // Room in pixels at the ends for a series: rect's Left/Right (horizontal axes) or
  // Top/Bottom (vertical ones); the ends in effect widen so that the old span keeps
  // mapping the values the shrunk span maps.
  void AdjustMaxMinRect(const TRect& rect);
  int MaximumOffset() const { return FMaximumOffset; }
  void SetMaximumOffset(int value);
  int MinimumOffset() const { return FMinimumOffset; }
  void SetMinimumOffset(int value);
  bool MaximumRound() const { return FMaximumRound; }
  void SetMaximumRound(bool value);
  bool MinimumRound() const { return FMinimumRound; }
  void SetMinimumRound(bool value);

  // ---- scale
  double Increment() const { return FDesiredIncrement; }
  // Raises AxisException for a negative or NaN increment.
  void SetIncrement(double value);
  bool Logarithmic() const { return FLogarithmic; }
  // Raises AxisException when switching on while an end in effect is negative.
  void SetLogarithmic(bool value);
  double LogarithmicBase() const { return FLogarithmicBase; }
  // Raises AxisException for 1, zero, negative and NaN bases.
  void SetLogarithmicBase(double value);
  bool Inverted() const { return FInverted; }
  virtual void SetInverted(bool value);
  bool Horizontal() const { return FHorizontal; }
  void SetHorizontal(bool value);
  bool OtherSide() const { return FOtherSide; }
  void SetOtherSide(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool DefaultVisible() const { return FDefaultVisible; }
  bool DefaultHorizontal() const { return FDefaultHorizontal; }
  bool DefaultOtherSide() const { return FDefaultOtherSide; }
  double DefaultZPosition() const { return FDefaultZPosition; }
  // The chart makes its top and right axes at the back of the 3D box: the axis' depth and
  // its grid's depth start at `percent` of the depth.
  void SetDefaultZPosition(double percent);
  bool IsDepthAxis() const { return IDepthAxis; }

  // ---- placement settings
  double StartPosition() const { return FStartPosition; }
  void SetStartPosition(double value);
  double EndPosition() const { return FEndPosition; }
  void SetEndPosition(double value);
  double PositionPercent() const { return FPositionPercent; }
  void SetPositionPercent(double value);
  TPloUnits PositionUnits() const { return FPositionUnits; }
  void SetPositionUnits(TPloUnits value);
  double ZPosition() const { return FZPosition; }
  void SetZPosition(double value);

  // ---- label settings
  QString AxisValuesFormat() const { return FAxisValuesFormat; }
  void SetAxisValuesFormat(const QString& value);
  QString DateTimeFormat() const { return FDateTimeFormat; }
  void SetDateTimeFormat(const QString& value);
  bool ExactDateTime() const { return FExactDateTime; }
  void SetExactDateTime(bool value);
  bool Labels() const { return FLabels; }
  void SetLabels(bool value);
  TAxisLabelAlign LabelsAlign() const { return FLabelsAlign; }
  void SetLabelsAlign(TAxisLabelAlign value);
  bool LabelsAlternate() const { return FLabelsAlternate; }
  void SetLabelsAlternate(bool value);
  int LabelsAngle() const { return FLabelsAngle; }
  // Normalised to 0 … 359.
  void SetLabelsAngle(int value);
  bool LabelsBehind() const { return FLabelsBehind; }
  void SetLabelsBehind(bool value);
  bool LabelsExponent() const { return FLabelsExponent; }
  void SetLabelsExponent(bool value);
  TPloFont* LabelsFont() const { return FLabelsFont.get(); }
  // The frame and back of the labels (the custom items' default format too).
  TAxisLabelsFormat* LabelsFormat() const { return FItems.Format(); }
  // For point labels only Trim matters (off by default): a label with no room for its whole
  // text loses characters from its end until it fits.
  TAutomaticText* LabelsAutomatic() const { return FLabelsAutomatic.get(); }
  bool LabelsGridIgnoresLabelSize() const { return FLabelsGridIgnoresSize; }
  void SetLabelsGridIgnoresLabelSize(bool value);
  bool LabelsMultiLine() const { return FLabelsMultiLine; }
  void SetLabelsMultiLine(bool value);
  bool LabelsOnAxis() const { return FLabelsOnAxis; }
  void SetLabelsOnAxis(bool value);
  TAxisLabelsPosition LabelsPosition() const { return FLabelsPosition; }
  void SetLabelsPosition(TAxisLabelsPosition value);
  int LabelsSeparation() const { return FLabelsSeparation; }
  void SetLabelsSeparation(int value);
  int LabelsSize() const { return FLabelsSize; }
  void SetLabelsSize(int value);
  TAxisLabelStyle LabelStyle() const { return FLabelStyle; }
  void SetLabelStyle(TAxisLabelStyle value);
  bool RoundFirstLabel() const { return FRoundFirstLabel; }
  void SetRoundFirstLabel(bool value);

  // ---- lines and ticks
  TChartAxisPen* Axis() const { return FAxisPen.get(); }
  TAxisGridPen* Grid() const { return FGrid.get(); }
  TPloHiddenPen* MinorGrid() const { return FMinorGrid.get(); }
  TDarkGrayPen* Ticks() const { return FTicksPen.get(); }
  TDarkGrayPen* TicksInner() const { return FTicksInnerPen.get(); }
  TDarkGrayPen* MinorTicks() const { return FMinorTicksPen.get(); }
  int TickLength() const { return FTickLength; }
  void SetTickLength(int value);
  int TickInnerLength() const { return FTickInnerLength; }
  void SetTickInnerLength(int value);
  int MinorTickLength() const { return FMinorTickLength; }
  void SetMinorTickLength(int value);
  int MinorTickCount() const { return FMinorTickCount; }
  void SetMinorTickCount(int value);
  bool TickOnLabelsOnly() const { return FTickOnLabelsOnly; }
  void SetTickOnLabelsOnly(bool value);
  TChartAxisTitle* Title() const { return FTitle.get(); }
  // The shape behind the labels (hidden by default).
  TAxisBackShape* Shape() const { return FShape.get(); }
  int TitleSize() const { return FTitleSize; }
  void SetTitleSize(int value);
  bool UsePartnerAxis() const { return FUsePartnerAxis; }
  void SetUsePartnerAxis(bool value);
  // With UsePartnerAxis, grid lines span only this axis' pixel span (not stored: an axis
  // reference has no name to be stored by). Cleared when the partner is freed.
  TChartAxis* PartnerAxis() const { return FPartnerAxis; }
  void SetPartnerAxis(TChartAxis* value) { FPartnerAxis = value; }

  // ---- ends in effect and pixel span
  // The ends from the series where automatic, then the derived scale and the rounding of
  // automatic ends to the increment.
  void AdjustMaxMin();
  // The automatic ends from the chart's series; manual ends are returned as they are.
  void CalcMinMax(double& aMin, double& aMax) const;
  // The pixel span from the chart rectangle (depth axes: 0 … the 3D depth).
  void InternalCalcPositions();
  // Like InternalCalcPositions, from an explicit rectangle and 3D depth.
  void CalcPositions(const TRect& chartRect, int depth3D);
  // Labels are date-times: the first attached series' value list along this axis decides.
  bool IsDateTime() const;
  // Refreshes the date-time flag the labels and increments use.
  void UpdateDateTime() { IAxisDateTime = IsDateTime(); }
  bool AxisDateTime() const { return IAxisDateTime; }

  double IMinimum = 0, IMaximum = 0;  // the ends in effect
  int IStartPos = 0, IEndPos = 0, IAxisSize = 0, ICenterPos = 0, IZPos = 0;

  // ---- positions
  // Value → pixel: saturated to ±MaxPixelPos, NaN at IStartPos; a zero range gives
  // ICenterPos.
  int CalcXPosValue(double value) const;
  int CalcYPosValue(double value) const;
  int CalcPosValue(double value) const { return FHorizontal ? CalcXPosValue(value) : CalcYPosValue(value); }
  // The same mappings frozen for many values (not for depth axes).
  TAxisPixelMapping XPixelMapping() const;
  TAxisPixelMapping YPixelMapping() const;
  // Pixel → value.
  double CalcPosPoint(int pos) const;
  // Pixels covered by a value span.
  int CalcSizeValue(double value) const { return CalcSizeValue(IMinimum, IMinimum + value); }
  int CalcSizeValue(double start, double finish) const;
  double Range() const { return FRange; }

  // ---- increments and labels
  // The label increment in value units for the label room along the axis.
  double CalcIncrement();
  // The increment for labels `maxLabelSize` pixels long along the axis.
  double CalcXYIncrement(int maxLabelSize) const;
  TAxisLabelStyle CalcLabelStyle() const;
  // The text of a value label: FormatValue, then the chart's OnGetAxisLabel, then line
  // breaks for LabelsMultiLine.
  virtual QString LabelValue(double value);
  // A value as this axis formats its labels, without the chart's events: date-times with
  // DateTimeFormat (empty: the default format for the axis' range), numbers with
  // AxisValuesFormat.
  QString FormatValue(double value, bool dateTime) const;
  // Label size along a horizontal (vertical) axis, from the label font on the chart canvas.
  int LabelWidth(double value);
  int LabelHeight(double value);
  // Steps a label value one increment down (or up), on calendar boundaries for date-time
  // axes with ExactDateTime and steps of half a month or longer. Unchanged when the step
  // does not change the value.
  double StepDateTime(double value, double increment, TDateTimeStep step, bool up = false) const;
  // Generates the ticks and labels of the current scale (run at the start of drawing).
  void GenerateLabels();
  const std::vector<int>& Tick() const { return FTick; }
  // The widest label the current scale generates (value styles: plus a space); 0 for
  // styles without labels.
  int MaxLabelsWidth();

  // The custom labels, or Automatic for generated ones.
  TAxisItems& Items() { return FItems; }
  TAxisDrawLabelEvent OnDrawLabel;
  // Hooks for tools: OnDrawAxis draws the axis line instead of the axis (when its pen is
  // visible); OnDrawGrids runs before the grid lines; OnNextLabelValue may move each value
  // label before it is added.
  TEvent<TChartAxis*> OnDrawAxis;
  TEvent<TChartAxis*> OnDrawGrids;
  TEvent<TChartAxis*, double&> OnNextLabelValue;
  // Runs as the ends in effect are taken from Minimum and Maximum, before the scale is
  // derived from them: a tool may lower the maximum in effect (IMaximum) here.
  TEvent<TChartAxis*, double&> OnCalcMaxLabel;
  // Pixels a tool reserves beyond the axis, taken first from the chart rectangle.
  int IExtraSpace = 0;

  // ---- room and drawing
  // Room the axis line and the outer ticks take.
  int AxisTicksSize() const;
  // Room the labels take across the axis.
  int AxisLabelsSize();
  // With inflateChartRectangle the axis takes its room (title, labels, wall and ticks) from
  // the side of `rect` and sets PosTitle and PosLabels; without it PosAxis, PosLabels and
  // PosTitle are placed outward from the side of `rect`.
  void CalcAxisRect(TRect& rect, bool inflateChartRectangle);
  // Draws the title, line, ticks, grid, minor ticks and grid, and labels on the chart's
  // canvas (in 2D); with calcPosAxis the positions come from the chart rectangle first.
  void Draw(bool calcPosAxis);
  // Over a side wall painted in front of the series: the axis drawn again at its
  // positions, its grid lines without their part across the back plane.
  void DrawWithoutBackGrid();
  // Over a back plane seen from behind: only the grid lines (major and minor) across the
  // back plane, without their parts along the side walls.
  void DrawBackGrid();
  // Draws a copy of the axis (labels, title, line and grid) at the given positions, the
  // grid (major and minor) left out unless gridVisible, then restores the axis' own
  // positions.
  void CustomDraw(int posLabels, int posTitle, int posAxis, bool gridVisible);
  // The same over other ends.
  void CustomDrawMinMax(int posLabels, int posTitle, int posAxis, bool gridVisible, double minimum, double maximum,
                        double increment);
  // The same over other ends and another pixel span.
  void CustomDrawMinMaxStartEnd(int posLabels, int posTitle, int posAxis, bool gridVisible, double minimum,
                                double maximum, double increment, int startPos, int endPos);
  int PosAxis = 0, PosLabels = 0, PosTitle = 0;
  // Whether (x, y) lies on the visible axis: along its span, between its line and its
  // title position.
  bool Clicked(int x, int y) const;

  // The custom items as the binary property "Items" (a 32-bit count, then each item's
  // published properties as a property list), only when they are custom.
  void DefineProperties(TFiler& filer) override;
  const std::vector<TAxisLabel>& GeneratedLabels() const { return FGenerated; }

  void Assign(const TPersistent& source) override;

protected:
  void Changed();
  // The chart repaints; no series is told.
  void Repaint();
  bool Reading() const;

  // Depth axes are hidden by default.
  void SetDefaultVisible(bool value) { FVisible = FDefaultVisible = value; }

  IAxisChart* FChart = nullptr;
  // A custom axis (or sub-axis) of a chart, which announces its removal: also when its
  // collection set it aside before freeing it (a read that replaced it).
  bool FAnnouncesRemoval = false;
  bool IDepthAxis = false;
  bool IAxisDateTime = false;

private:
  void Init();
  void CalcRanges();
  double CalcIncrementFor(int labels) const;
  int MaxLabelSizeAlongAxis(double low, double high);
  int LabelSizeAlongAxis(double value);
  // The size of a label's text on a canvas holding the label font: with linesAcross its
  // line count times the line height, else its widest line.
  int MeasureLabel(TCanvas3D& canvas, const QString& text, bool linesAcross) const;
  // The date step value labels follow: dtNone, except for date-time axes with
  // ExactDateTime and an Increment: the table's step of the Increment, advanced while the
  // computed increment is longer (up to dtOneYear).
  TDateTimeStep LabelDateStep(double increment) const;
  // The highest value label: on the calendar for exact date-time steps, else rounded to
  // the increment with RoundFirstLabel; stepped down to the maximum.
  double FirstLabelValue(double increment, TDateTimeStep step) const;
  bool FewPointsOnAxis(int labels) const;
  int InternalCalcPos(double offset, int origin, int sign) const;
  void AddValueLabel(double value);
  // With an own format (a custom item's) the label is drawn with it.
  void AddLabel(int pos, const QString& text, double value, TAxisLabelsFormat* format = nullptr);
  void GenerateValueLabels(double increment, TDateTimeStep step);
  void GenerateLogLabels();
  void GeneratePointLabels(TAxisLabelStyle style);
  void GenerateEventLabels(double increment, TDateTimeStep step);
  void GenerateCustomLabels();
  void GenerateSeriesTitleLabels();
  // +1 when the outside of the axis lies toward higher pixels (bottom and right axes).
  int Outward() const;
  int PositionOffset(const TRect& rect) const;
  int TitleTextSize();
  // The tick positions between (and around) the ticks of the labels.
  std::vector<int> MinorPositions() const;
  // A line at depth z in 3D drawings.
  void DrawLine(TCanvas3D& canvas, int x0, int y0, int x1, int y1, int z) const;
  // A line from `from` to `to` across the axis at pixel p along it, at depth z.
  void DrawAcross(TCanvas3D& canvas, int p, int from, int to, int z) const;
  // The grid lines at the labels' ticks (major) and between them (minor).
  void DrawGrid(TCanvas3D& canvas, const TRect& chartRect) const;
  void DrawMinorGrid(TCanvas3D& canvas, const TRect& chartRect, const std::vector<int>& minor) const;
  // In 3D with the axes behind the series, a grid line runs across the back plane and
  // (where the grid's ZPosition leaves room) along the depth on the side wall.
  void DrawGridLine(TCanvas3D& canvas, int p, const TRect& chartRect) const;
  // The row of a depth axis' line, ticks and labels.
  int DepthAxisY(const TRect& chartRect) const;
  // A tick at pixel p along the axis (depth p on depth axes) from the axis line to `to`.
  void DrawTick(TCanvas3D& canvas, int p, int to, const TRect& chartRect) const;
  void DrawAxisSolid(TCanvas3D& canvas, int pos) const;
  void DrawTitle(TCanvas3D& canvas);
  void DrawAxisLabel(TCanvas3D& canvas, const TAxisLabel& label, int row);
  // The rectangle of an unrotated label's lines whose first line is drawn at (x, y) with
  // the canvas's current alignment.
  TRect LabelRect(TCanvas3D& canvas, int x, int y, const QStringList& lines) const;
  // The back shape's rectangle in this drawing: its own bounds when set, else the axis'
  // band (along the pixel span, from the line to the title) grown to hold the labels.
  TRect BackShapeRect(TCanvas3D& canvas);
  // Whether the back shape hides labels outside it: visible and opaque, in 2D.
  bool BackShapeClips() const;
  void DrawLabelLine(TCanvas3D& canvas, int x, int y, int z, const QString& line) const;
  void TextAt(TCanvas3D& canvas, int x, int y, int z, const QString& text) const;
  // The text of point `index` of `series` as a label of this axis; empty for none.
  QString PointLabelText(TAxisLabelStyle style, TChartSeries& series, int index);
  TCanvas3D* LabelCanvas() const;

  bool FAutomatic = true, FAutomaticMaximum = true, FAutomaticMinimum = true;
  double FMaximumValue = 0, FMinimumValue = 0;
  int FMaximumOffset = 0, FMinimumOffset = 0;
  bool FMaximumRound = false, FMinimumRound = false;
  double FDesiredIncrement = 0;
  bool FLogarithmic = false;
  double FLogarithmicBase = 10;
  bool FInverted = false;
  bool FHorizontal = false, FDefaultHorizontal = false;
  bool FOtherSide = false, FDefaultOtherSide = false;
  bool FVisible = true, FDefaultVisible = true;
  double FStartPosition = 0, FEndPosition = 100, FPositionPercent = 0;
  TPloUnits FPositionUnits = muPercent;
  double FZPosition = 0, FDefaultZPosition = 0;

  QString FAxisValuesFormat;
  QString FDateTimeFormat;
  bool FExactDateTime = true;
  bool FLabels = true;
  TAxisLabelAlign FLabelsAlign = alDefault;
  bool FLabelsAlternate = false;
  int FLabelsAngle = 0;
  bool FLabelsBehind = false;
  bool FLabelsExponent = false;
  std::unique_ptr<TPloFont> FLabelsFont;
  bool FLabelsGridIgnoresSize = false;
  bool FLabelsMultiLine = false;
  bool FLabelsOnAxis = true;
  TAxisLabelsPosition FLabelsPosition = lpAtTick;
  int FLabelsSeparation = 10;
  int FLabelsSize = 0;
  TAxisLabelStyle FLabelStyle = talAuto;
  bool FRoundFirstLabel = true;

  std::unique_ptr<TChartAxisPen> FAxisPen;
  std::unique_ptr<TAxisGridPen> FGrid;
  std::unique_ptr<TPloHiddenPen> FMinorGrid;
  std::unique_ptr<TDarkGrayPen> FTicksPen, FTicksInnerPen, FMinorTicksPen;
  int FTickLength = 4, FTickInnerLength = 0, FMinorTickLength = 2, FMinorTickCount = 3;
  bool FTickOnLabelsOnly = true;
  std::unique_ptr<TChartAxisTitle> FTitle;
  std::unique_ptr<TAxisBackShape> FShape;
  std::unique_ptr<TAutomaticText> FLabelsAutomatic;
  int FTitleSize = 0;
  bool FUsePartnerAxis = false;
  TChartAxis* FPartnerAxis = nullptr;

  // Derived from the ends in effect and the pixel span.
  double FRange = 0;
  bool FRangeZero = true;
  double FAxisSizeRange = 0;
  double FLogMin = 0, FLogMax = 0, FRangeLog = 0, FAxisLogSizeRange = 0;

  // The drawing in progress: tick pixels, generated labels, and the labels' room across
  // the axis where alternate rows or alignment need it.
  int FLabelsRoom = 0;
  bool F3D = false;  // the drawing in progress is in 3D
  TRect FBackRect;   // the back shape's rectangle in the drawing in progress
  // The parts of the grid lines this drawing includes: across the back plane, along the
  // side walls. CustomDraw may leave both out; the redraws over front walls leave one.
  bool FGridBack = true, FGridSide = true;
  // The point texts' room, measured once per layout pass (AdjustMaxMin and every setting
  // change start a new one): the widest text and the most lines; -1 until measured.
  struct TPointTextsRoom {
    int Widest = -1;
    int Lines = -1;
  };
  TPointTextsRoom FPointTextsRoom;
  // The number texts of this axis' values, kept while the format and the separators they
  // were made with stay: the increment's samples, the widest-label search and the labels
  // of every repaint format the same values again. Keyed by the value's bits (so 0 and −0
  // stay apart); emptied when full.
  class TFormattedValues {
  public:
    const QString& Text(const QString& format, double value);

  private:
    static constexpr size_t MaxTexts = 4096;
    QString FFormat;
    QChar FDecimalSeparator, FThousandSeparator;
    std::unordered_map<uint64_t, QString> FTexts;
  };
  mutable TFormattedValues FFormattedValues;
  std::vector<int> FTick;
  std::vector<TAxisLabel> FGenerated;
  TAxisItems FItems;
  TChartAxis* FMaster = nullptr;
  std::unique_ptr<TChartCustomAxes> FSubAxes;
};

// A depth axis: hidden by default, labels as series titles; Inverted is shared with the
// other depth axis of the chart.
class TChartDepthAxis : public TChartAxis {
  PLO_CLASS(TChartDepthAxis)
public:
  explicit TChartDepthAxis(TCollection* collection);
  TChartDepthAxis(IAxisChart* chart, bool otherSide);
  bool LabelsAsSeriesTitles() const { return FLabelsAsSeriesTitles; }
  void SetLabelsAsSeriesTitles(bool value);
  // The other depth axis whose Inverted follows this one's.
  void SetPartner(TChartDepthAxis* partner) { FPartner = partner; }
  void SetInverted(bool value) override;

private:
  bool FLabelsAsSeriesTitles = true;
  TChartDepthAxis* FPartner = nullptr;
};

// The chart's custom axes, and an axis' sub-axes: an axis added to the sub-axes of a
// master takes the master's side and hides its grid.
class TChartCustomAxes : public TCollection {
  PLO_CLASS(TChartCustomAxes)
public:
  explicit TChartCustomAxes(IAxisChart* chart = nullptr, TChartAxis* master = nullptr);
  IAxisChart* Chart() const { return FChart; }
  TChartAxis* Master() const { return FMaster; }
  TChartAxis* Axis(int index) const { return ItemAs<TChartAxis>(index); }
  TChartAxis* AddAxis() { return static_cast<TChartAxis*>(Add()); }
  // Every axis whose master is `axis` takes its ends.
  void ResetScales(const TChartAxis& axis);

private:
  IAxisChart* FChart;
  TChartAxis* FMaster;
};

// Every axis of a chart in one order: the six standard axes, then the custom axes in
// collection order. A view, nothing copied (a paint walks the axes several times): each
// step reads the collection as it is then, so a walk during which custom axes are freed
// (an event handler's doing) ends at the collection's new end and never reaches a freed
// axis.
class TAxesView {
public:
  static constexpr int StandardCount = 6;
  using TStandard = std::array<TChartAxis*, StandardCount>;
  TAxesView(const TStandard& standard, const TChartCustomAxes& custom) : FStandard(standard), FCustom(&custom) {}
  int size() const { return StandardCount + FCustom->Count(); }
  TChartAxis* operator[](int i) const {
    return i < StandardCount ? FStandard[size_t(i)] : FCustom->Axis(i - StandardCount);
  }

  class iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TChartAxis*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TChartAxis*;
    iterator(const TAxesView& view, int n) : FView(&view), FN(n) {}
    TChartAxis* operator*() const { return (*FView)[FN]; }
    iterator& operator++() {
      ++FN;
      return *this;
    }
    bool operator==(const iterator& other) const { return FN == other.FN || (AtEnd() && other.AtEnd()); }

  private:
    bool AtEnd() const { return FN >= FView->size(); }
    const TAxesView* FView;
    int FN;
  };
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, size()); }
  bool contains(const TChartAxis* axis) const { return std::find(begin(), end(), axis) != end(); }

private:
  TStandard FStandard;
  const TChartCustomAxes* FCustom;
};

// All axes of one chart: the four standard axes and the two depth axes, created with it.
class TChartAxes {
public:
  explicit TChartAxes(IAxisChart* chart);
  ~TChartAxes();
  TChartAxis* Left() const { return FLeft.get(); }
  TChartAxis* Top() const { return FTop.get(); }
  TChartAxis* Right() const { return FRight.get(); }
  TChartAxis* Bottom() const { return FBottom.get(); }
  TChartDepthAxis* Depth() const { return FDepth.get(); }
  TChartDepthAxis* DepthTop() const { return FDepthTop.get(); }
  TChartCustomAxes* CustomAxes() const { return FCustom.get(); }
  // Left, top, right, bottom, depth, depth-top (the creation order), then the custom axes.
  TAxesView Items() const;
  // True when every axis is automatic; setting it sets every axis'.
  bool Automatic() const;
  void SetAutomatic(bool value);
  void Reset() { SetAutomatic(true); }
  // Kept for callers that switch it: it has no effect, as the axes' pixel positions are
  // always computed saturated to ±MaxPixelPos. Not a published property, never stored.
  bool FastCalc() const { return FFastCalc; }
  void SetFastCalc(bool value) { FFastCalc = value; }
  // The chart's AxisBehind and AxisVisible.
  bool Behind() const { return FChart->AxisBehind(); }
  void SetBehind(bool value) { FChart->SetAxisBehind(value); }
  bool Visible() const { return FChart->AxisVisible(); }
  void SetVisible(bool value) { FChart->SetAxisVisible(value); }
  void Hide() { SetVisible(false); }
  // Frees the custom axes (the standard axes live as long as the chart).
  void Clear() { FCustom->Clear(); }
  // The first visible axis, in list order, that (x, y) lies on; null when none.
  TChartAxis* Clicked(int x, int y) const;

private:
  IAxisChart* FChart;
  std::unique_ptr<TChartAxis> FLeft, FTop, FRight, FBottom;
  std::unique_ptr<TChartDepthAxis> FDepth, FDepthTop;
  std::unique_ptr<TChartCustomAxes> FCustom;
  bool FFastCalc = false;
};

void RegisterAxes();

}  // namespace plo
