/*
 * Implements chart axes: their settings with validation and change notification, the range and
 * pixel scale, the choice of a label increment, the generation of labels and ticks, the layout of
 * room around the plot, and the drawing. A layout pass runs AdjustMaxMin (ends from the series,
 * optional rounding), CalcPositions (pixel span from the chart rectangle) and CalcAxisRect (room
 * for ticks, labels and title). Draw then runs GenerateLabels, which fills FTick and FGenerated,
 * and draws the line, ticks, grids and labels from those two lists. IMinimum/IMaximum,
 * IStartPos/IEndPos, the cached scale from CalcRanges and PosAxis/PosLabels/PosTitle are shared by
 * every step, so each must be current before the next reads it. Custom label items, depth axes and
 * the axis collections come after the axis itself.
 */
#include "engine/ChartAxis.h"

#include "panel/PloConst.h"
#include "platform/PlatformConsts.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_set>

namespace plo {

namespace {

// Date-time values count days, so a second is 1/86400 of a unit and the table below is in days.
constexpr double OneSecond = 1.0 / 86400.0;
constexpr double OneMicroSecond = OneSecond / 1e6;

// Step lengths in days, by TDateTimeStep ordinal (dtNone last, 0).
constexpr double DateTimeSteps[] = {
    OneMicroSecond, OneSecond / 1000, OneSecond, 5 * OneSecond, 10 * OneSecond, 15 * OneSecond, 30 * OneSecond,
    60 * OneSecond, 300 * OneSecond, 600 * OneSecond, 900 * OneSecond, 1800 * OneSecond, 1.0 / 24, 2.0 / 24,
    6.0 / 24, 12.0 / 24, 1, 2, 3, 7, 15, 30, 60, 90, 120, 182, 365, 0};
// Ties the table to the enum: a step added to TDateTimeStep without a length here fails to
// compile.
static_assert(std::size(DateTimeSteps) == dtNone + 1);

// Label values and steps compare with a relative tolerance: a step that does not move a
// value beyond rounding noise does not move it at all.
bool SameValue(double a, double b) {
  // The tolerance is 1e-12 times the smaller magnitude, but never below 1e-12 absolute. Example:
  // 1e6 and 1e6 + 1e-7 differ by less than 1e-6 and count as the same; 0 and 1e-13 fall under the
  // 1e-12 floor and also count as the same.
  return std::abs(a - b) <= std::max(std::min(std::abs(a), std::abs(b)) * 1e-12, 1e-12);
}

// The date of `year`-`month`, its day clamped to the month's length (29 February in a
// common year is the 28th; the 31st in a 30-day month the 30th). False when the year is
// outside the calendar.
bool ClampedDate(int year, int month, int day, double& result) {
  // Out-of-range months roll into neighbouring years, so callers can pass month ± n directly:
  // month 0 is December of the year before, month 14 is February of the year after.
  while (month < 1) {
    month += 12;
    --year;
  }
  while (month > 12) {
    month -= 12;
    ++year;
  }
  // On any failure the result is left untouched, and callers that pre-set it keep their fallback
  // value.
  if (year < 1 || year > 9999) return false;
  TDateTime value;
  // Clamping the day keeps TryEncodeDate from refusing a day the month does not have.
  if (!TryEncodeDate(year, month, std::min(day, DaysInMonth(year, month)), value)) return false;
  result = value;
  return true;
}

// The stored positions of an axis and its grid (start, end, offset, depth), in percent of
// the chart (or pixels): a hundred times a large chart at most, so that every pixel they
// give fits an int with room to spare.
constexpr double AxisPositionLimit = 10000;

// Refuses a position a paint cannot use (NaN, infinite or beyond the limit) with the
// message a chart file holding it gets, so that no call can reach the drawing with it either.
double CheckedPosition(const char* name, double value) {
  // Written as a negated comparison so that NaN, which fails every comparison, is refused along
  // with infinities and values beyond ±AxisPositionLimit.
  if (!(std::abs(value) <= AxisPositionLimit))
    throw AxisException(PlatformConsts::SPropertyOutOfRange.arg(QLatin1String(name), QString::number(value),
                                                                QString::number(-AxisPositionLimit),
                                                                QString::number(AxisPositionLimit)));
  // The value comes back unchanged, so setters can wrap the check around the argument in one
  // expression.
  return value;
}

// The series of an axis, watched across the chart's OnGetAxisLabel and the series' mark
// text handler (user code), either of which may free any of them: a walk asks Alive(k)
// before it touches series k again.
class TWatchedSeries {
public:
  // Every pointer is dereferenced at once, so the list must not hold null. A deque grows without
  // moving its elements, so each watch stays where it was constructed while later ones are added.
  explicit TWatchedSeries(std::vector<TChartSeries*> series) : FSeries(std::move(series)) {
    for (TChartSeries* s : FSeries) FWatches.emplace_back(*s);
  }
  size_t Count() const { return FSeries.size(); }
  TChartSeries& operator[](size_t k) const { return *FSeries[k]; }
  // Must be asked after any user-code callback and before series k is used again, because a freed
  // series leaves its pointer dangling.
  bool Alive(size_t k) const { return FWatches[k].Alive(); }

private:
  std::vector<TChartSeries*> FSeries;
  std::deque<TSeriesWatch> FWatches;
};

// Fails the ends of an axis: NaN or an inverted pair.
void CheckEnd(bool ok, const QString& message) {
  // Both the message and the exception type are shared by all end, increment and base checks of
  // the axis.
  if (!ok) throw AxisException(message);
}

}  // namespace

// Indexes the table directly, so the step must be a valid ordinal; dtNone gives 0.
double DateTimeStepValue(TDateTimeStep step) { return DateTimeSteps[step]; }

double NextStep(double x) {
  // Written as !(x > 0) so NaN takes this branch as well.
  if (!(x > 0) || std::isinf(x)) return 1;  // 0, negative and NaN would never reach 1 … 10
  // Below the smallest normal double, steps lose their digits and would not grow: the
  // series goes on from there.
  if (x < std::numeric_limits<double>::min()) return NextStep(std::numeric_limits<double>::min());
  // The first of 1, 2, 5 times a power of ten that is larger than x, from the decade x is
  // in (the logarithm and the products may each be off by a rounding, and a step that
  // differs from x by a rounding is x itself).
  const double decade = std::pow(10.0, std::floor(std::log10(x)));
  // Candidates must beat x by a relative 1e-9, so a step equal to x up to rounding is skipped.
  // Examples: x = 3 gives 5; x = 5 gives 10 (5 does not beat 5.000000005); x = 0.07 has decade
  // 0.01 and gives 0.1.
  const double larger = x * (1 + 1e-9);
  for (double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0})
    if (step * decade > larger) return step * decade;
  // Fallback if none of the six candidates beats x.
  return 100 * decade;
}

// Walks from six months down to the first table length not above x and returns the next longer
// one. Example: 45 seconds finds 30 seconds and returns a minute; six months or more returns a
// year. CalcIncrementFor calls it only for lengths of at least a second.
double NextDateTimeStep(double x) {
  for (int s = dtSixMonths; s >= dtOneMicroSecond; --s)
    if (x >= DateTimeSteps[s]) return DateTimeSteps[s + 1];
  return DateTimeSteps[dtOneYear];
}

TDateTimeStep FindDateTimeStep(double x) {
  for (int s = dtOneYear; s >= dtOneMicroSecond; --s)
    if (std::abs(DateTimeSteps[s] - x) <= OneMicroSecond) return TDateTimeStep(s);
  return dtNone;
}

// Steps of twelve hours or shorter, dtNone, 0 and values outside the calendar come back unchanged.
// Day steps round to a multiple. Example: dtTwoDays on 45.6 gives Round(22.8)·2 = 46. Longer steps
// snap to the calendar: the 1st or 15th for half months, the 1st of the month for month steps, 1
// January for the year. If ClampedDate fails, x itself is returned.
double RoundDateToStep(TDateTimeStep step, double x) {
  if (x == 0 || step <= dtTwelveHours || step == dtNone || !InCalendar(x)) return x;
  switch (step) {
    case dtOneDay: return double(Round(x));
    case dtTwoDays: return double(Round(x / 2) * 2);
    case dtThreeDays: return double(Round(x / 3) * 3);
    case dtOneWeek: return double(Round((x - 2) / 7) * 7 + 2);  // day 2 (1 January 1900) was a Monday
    default: break;
  }
  int year, month, day;
  DecodeDate(x, year, month, day);
  double result = x;
  if (step == dtHalfMonth)
    ClampedDate(year, month, day < 15 ? 1 : 15, result);
  else if (step == dtOneYear)
    ClampedDate(year, 1, 1, result);
  else
    ClampedDate(year, month, 1, result);
  return result;
}

// Axis ranges of more than one day get the short date format; a day or less gets the short time
// format.
QString DateTimeDefaultFormat(double days) {
  return days > 1 ? FormatSettings().ShortDateFormat : FormatSettings().ShortTimeFormat;
}

// ---- sub-objects ---------------------------------------------------------------------------

TChartAxisPen::TChartAxisPen(TNotifyEvent onChange) : TPloPen(std::move(onChange)) { SetDefaultWidth(2); }

// Line mode changes notify through the pen's own Changed, which the axis routes to Repaint.
void TChartAxisPen::SetLineMode(TAxisLineMode value) { SetAndNotify(FLineMode, value, [this] { Changed(); }); }

// Only another axis pen supplies LineMode; every source then goes through the base pen's Assign
// for colour, width and the rest.
void TChartAxisPen::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TChartAxisPen*>(&source)) FLineMode = s->FLineMode;
  TPloPen::Assign(source);
}

// The published width default of 2 matches the constructor's SetDefaultWidth(2), and
// InstanceDefault lets a pen with another default width compare against its own value.
PLO_PUBLISH(TChartAxisPen, TPloPen, table) {
  table.Enum("LineMode", &TChartAxisPen::LineMode, &TChartAxisPen::SetLineMode, lmLine);
  table.Integer("Width", &TPloPen::Width, &TPloPen::SetWidth, 2).InstanceDefault(&TPloPen::DefaultWidth);
}

// Silver here matches the published Color default below, so an untouched grid colour is not
// written out.
TAxisGridPen::TAxisGridPen(TNotifyEvent onChange) : TPloPen(std::move(onChange)) { FColor = clSilver; }

void TAxisGridPen::SetCentered(bool value) { SetAndNotify(FCentered, value, [this] { Changed(); }); }
void TAxisGridPen::SetDrawAlways(bool value) { SetAndNotify(FDrawAlways, value, [this] { Changed(); }); }
void TAxisGridPen::SetDrawEvery(int value) {
  // DrawEvery is range-checked as an integer only; DrawGrid still treats values below 1 as 1.
  SetAndNotify(FDrawEvery, CheckedInteger("DrawEvery", value), [this] { Changed(); });
}
void TAxisGridPen::SetZPosition(double value) {
  // CheckedPosition throws before anything is stored, so a refused depth leaves the old one in
  // place.
  SetAndNotify(FZPosition, CheckedPosition("Grid.ZPosition", value), [this] { Changed(); });
}

void TAxisGridPen::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TAxisGridPen*>(&source)) {
    FCentered = s->FCentered;
    FDrawAlways = s->FDrawAlways;
    FDrawEvery = s->FDrawEvery;
    FZPosition = s->FZPosition;
  }
  TPloPen::Assign(source);
}

PLO_PUBLISH(TAxisGridPen, TPloPen, table) {
  using G = TAxisGridPen;
  table.Bool("Centered", &G::Centered, &G::SetCentered, false);
  table.Color("Color", &TPen::Color, &TPen::SetColor, clSilver);
  table.Bool("DrawAlways", &G::DrawAlways, &G::SetDrawAlways, false);
  table.Integer("DrawEvery", &G::DrawEvery, &G::SetDrawEvery, 1);
  // The Range mirrors CheckedPosition's limit, so a chart file holding a larger depth is refused
  // the same way a call is.
  table.Float("ZPosition", &G::ZPosition, &G::SetZPosition, 0.0)
      .InstanceDefault(&G::DefaultZPosition)
      .Range(-AxisPositionLimit, AxisPositionLimit);
}

TChartAxisTitle::TChartAxisTitle(TCustomPloPanel* parent) : TCustomTextShape(parent) {}

void TChartAxisTitle::SetPosition(TAxisTitlePosition value) {
  // A title position only moves the drawing, so it repaints without telling the chart to recompute
  // the axis.
  SetAndNotify(FPosition, value, [this] { Repaint(); });
}

void TChartAxisTitle::Assign(const TPersistent& source) {
  // Only another axis title supplies Position; the text shape base copies the rest from any
  // source.
  if (auto* s = dynamic_cast<const TChartAxisTitle*>(&source)) FPosition = s->FPosition;
  TCustomTextShape::Assign(source);
}

PLO_PUBLISH(TChartAxisTitle, TCustomTextShape, table) {
  using T = TChartAxisTitle;
  PublishShapeProperties(table);
  table.String("Caption", &T::Caption, &T::SetCaption);
  table.Enum("Position", &T::Position, &T::SetPosition, tpCenter);
  table.Enum("TextAlignment", &TCustomTextShape::TextAlignment, &TCustomTextShape::SetTextAlignment, taLeftJustify)
      .InstanceDefault(&TCustomTextShape::DefaultTextAlignment);
}

// Labels draw no box by default and centre on their tick, matching the taCenter published below.
TAxisLabelsFormat::TAxisLabelsFormat(TCustomPloPanel* parent) : TCustomTextShape(parent) {
  SetDefaultTransparent(true);
  SetDefaultTextAlignment(taCenter);
}

// The room a label box adds around its text: nothing when the format is hidden or transparent,
// else the frame on both sides plus the shadow. Example: a visible frame of width 1 and a drawn
// shadow of size 3 give 2 + 3 = 5.
int TAxisLabelsFormat::ExtraSize() const {
  if (!Visible() || Transparent()) return 0;
  int size = Frame()->Visible() ? 2 * Frame()->Width() : 0;
  if (Shadow()->ShouldDraw()) size += Shadow()->Size();
  return size;
}

void TAxisLabelsFormat::DrawBackground(TCanvas3D& canvas, const TRect& rect, int angle, int z) {
  // The qualified call selects TPloCustomShape's background drawing, so any override in the
  // classes between it and this one is bypassed.
  TPloCustomShape::DrawBackground(canvas, rect, angle, z);
}

PLO_PUBLISH(TAxisLabelsFormat, TCustomTextShape, table) {
  using S = TCustomTextShape;
  PublishShapeProperties(table);
  table.Enum("TextAlignment", &S::TextAlignment, &S::SetTextAlignment, taCenter)
      .InstanceDefault(&S::DefaultTextAlignment);
}

// The band behind the axis is off until switched on, which also keeps BackShapeClips false by
// default.
TAxisBackShape::TAxisBackShape(TCustomPloPanel* parent) : TPloCustomShape(parent) { SetDefaultVisible(false); }

PLO_PUBLISH(TAxisBackShape, TPloCustomShape, table) { PublishShapeProperties(table); }

// ---- TChartAxis: settings ----------------------------------------------------------------

TChartAxis::TChartAxis(TCollection* collection) : TCollectionItem(collection) {
  // Only an axis created inside a TChartCustomAxes gets a chart; in any other collection FChart
  // stays null and the chart is never told of this axis' removal.
  auto* axes = dynamic_cast<TChartCustomAxes*>(collection);
  if (axes) FChart = axes->Chart();
  FAnnouncesRemoval = FChart != nullptr;
  Init();
  // A sub-axis takes its master's orientation and side as both current value and default, so the
  // published Horizontal and OtherSide are stored only when they differ from the master's. Its
  // grid starts hidden.
  if (axes && axes->Master()) {
    FMaster = axes->Master();
    FHorizontal = FDefaultHorizontal = FMaster->Horizontal();
    FOtherSide = FDefaultOtherSide = FMaster->OtherSide();
    FGrid->SetVisible(false);
  }
}

// Builds an axis with a fixed orientation and side, which then serve as its defaults for
// publishing. TChartAxes uses this form.
TChartAxis::TChartAxis(IAxisChart* chart, bool horizontal, bool otherSide) : TCollectionItem(nullptr), FChart(chart) {
  FHorizontal = FDefaultHorizontal = horizontal;
  FOtherSide = FDefaultOtherSide = otherSide;
  Init();
}

TChartAxis::~TChartAxis() {
  // The sub-axes go first, each announcing its removal while this axis is still whole.
  FSubAxes->Clear();
  // Only an axis made inside a chart's collection tells the chart; the fixed axes of TChartAxes
  // have FAnnouncesRemoval left as it was.
  if (FAnnouncesRemoval) FChart->AxisRemoved(*this);
}

// Every pen and the labels font repaint on change; none of them make the chart recompute the
// scale, because Repaint, not Changed, is what they call.
void TChartAxis::Init() {
  FAxisValuesFormat = PloConst::PloMsgDefaultValueFormat;
  const auto changed = [this](TPersistent*) { Repaint(); };
  FLabelsFont = std::make_unique<TPloFont>(changed);
  FAxisPen = std::make_unique<TChartAxisPen>(changed);
  FGrid = std::make_unique<TAxisGridPen>(changed);
  FMinorGrid = std::make_unique<TPloHiddenPen>(changed);
  FTicksPen = std::make_unique<TDarkGrayPen>(changed);
  FTicksInnerPen = std::make_unique<TDarkGrayPen>(changed);
  FMinorTicksPen = std::make_unique<TDarkGrayPen>(changed);
  // The title, the back shape and the labels' formats repaint the chart they belong to.
  TCustomPloPanel* panel = FChart ? &FChart->AxisPanel() : nullptr;
  FTitle = std::make_unique<TChartAxisTitle>(panel);
  FShape = std::make_unique<TAxisBackShape>(panel);
  FItems.SetParentChart(panel);
  FLabelsAutomatic = std::make_unique<TAutomaticText>(changed);
  FLabelsAutomatic->SetDefaultTrim(false);
  // The sub-axes collection records this axis as master, so each sub-axis follows its orientation
  // and range through ResetScales.
  FSubAxes = std::make_unique<TChartCustomAxes>(FChart, this);
}

// Sets both the current and the default depth, and the grid's default depth follows, so an
// untouched value is not written out. TChartAxes gives the top and right axes 100.
void TChartAxis::SetDefaultZPosition(double percent) {
  FZPosition = FDefaultZPosition = percent;
  FGrid->SetDefaultZPosition(percent);
}

// Changed lets the chart recompute the layout through AxisChanged; Repaint below only invalidates.
// Both drop the cached point-text room, because fonts, texts and styles feed it.
void TChartAxis::Changed() {
  FPointTextsRoom = {};
  if (FChart) FChart->AxisChanged(*this);
}

void TChartAxis::Repaint() {
  FPointTextsRoom = {};
  if (FChart) FChart->AxisPanel().Invalidate();
}

// True while the chart reads or loads from a stream. The end and logarithm setters relax their
// checks then, since the two ends may arrive in either order.
bool TChartAxis::Reading() const {
  if (!FChart) return false;
  const TComponentState state = FChart->AxisPanel().ComponentState();
  return state.Contains(csReading) || state.Contains(csLoading);
}

// While reading, the two per-end flags keep what the stream gives them; otherwise both follow.
// Changed is called even when nothing changed.
void TChartAxis::SetAutomatic(bool value) {
  FAutomatic = value;
  if (!Reading()) FAutomaticMinimum = FAutomaticMaximum = value;
  Changed();
}

// Keeps Automatic equal to both ends being automatic: turning this end off clears it, and turning
// it on sets it only if the minimum is automatic too.
void TChartAxis::SetAutomaticMaximum(bool value) {
  FAutomaticMaximum = value;
  if (!value)
    FAutomatic = false;
  else if (FAutomaticMinimum)
    FAutomatic = true;
  Changed();
}

// Mirror of SetAutomaticMaximum for the minimum.
void TChartAxis::SetAutomaticMinimum(bool value) {
  FAutomaticMinimum = value;
  if (!value)
    FAutomatic = false;
  else if (FAutomaticMaximum)
    FAutomatic = true;
  Changed();
}

void TChartAxis::SetMaximum(double value) {
  // While reading, only NaN is refused, as the minimum may not have been read yet; otherwise the
  // maximum must be at least the stored minimum, a test that NaN also fails.
  CheckEnd(Reading() ? !std::isnan(value) : value >= FMinimumValue, PloConst::PloMsgAxisMaxBelowMin);
  SetAndNotify(FMaximumValue, value, [this] { Changed(); });
}

void TChartAxis::SetMinimum(double value) {
  // The same rule for the minimum against the stored maximum.
  CheckEnd(Reading() ? !std::isnan(value) : value <= FMaximumValue, PloConst::PloMsgAxisMinAboveMax);
  SetAndNotify(FMinimumValue, value, [this] { Changed(); });
}

// Unlike the single-end setters, either order is accepted and the ends are swapped when needed.
// Equal ends are widened: SetMinMax(5, 5) gives 5 − MinAxisRange .. 5 + MinAxisRange. All
// automatic flags are cleared.
void TChartAxis::SetMinMax(double aMin, double aMax) {
  CheckEnd(!std::isnan(aMin), PloConst::PloMsgAxisMinAboveMax);
  CheckEnd(!std::isnan(aMax), PloConst::PloMsgAxisMaxBelowMin);
  FAutomatic = FAutomaticMinimum = FAutomaticMaximum = false;
  double low = std::min(aMin, aMax), high = std::max(aMin, aMax);
  if (low == high) {
    low -= MinAxisRange;
    high += MinAxisRange;
  }
  const bool changed = low != FMinimumValue || high != FMaximumValue;
  FMinimumValue = low;
  FMaximumValue = high;
  // Sub-axes whose master is this axis take its new range on every call, even when it did not
  // change; each one cascades further through its own SetMinMax.
  FSubAxes->ResetScales(*this);
  // The chart is told only when an end really moved.
  if (changed) Changed();
}

// With limits, a zero offset does nothing and the range may not pass the series' extent. Example:
// maximum 10, series maximum 12: an offset of 1 moves to 11, an offset of 3 would reach 13 and is
// refused. NaN offsets fail both comparisons and are refused as well.
void TChartAxis::Scroll(double offset, bool checkLimits) {
  if (checkLimits && FChart) {
    if (offset == 0) return;
    if (offset > 0 && !(FMaximumValue + offset < FChart->AxisSeriesMaximum(*this))) return;
    if (offset < 0 && !(FMinimumValue + offset > FChart->AxisSeriesMinimum(*this))) return;
  }
  FAutomatic = FAutomaticMinimum = FAutomaticMaximum = false;
  FMinimumValue += offset;
  FMaximumValue += offset;
  Changed();
}

// Narrows the pixel span by rect's margins, then takes as new ends the values that the old end
// pixels map to under the narrowed scale. The range therefore widens, and the former range ends up
// inside the margins once the positions are recomputed from the chart.
void TChartAxis::AdjustMaxMinRect(const TRect& rect) {
  const int oldStart = IStartPos, oldEnd = IEndPos;
  IStartPos += FHorizontal ? rect.Left : rect.Top;
  IEndPos -= FHorizontal ? rect.Right : rect.Bottom;
  IAxisSize = IEndPos - IStartPos;
  CalcRanges();
  // Both ends from the same scale: a vertical axis measures from its maximum.
  const double atOldStart = CalcPosPoint(oldStart), atOldEnd = CalcPosPoint(oldEnd);
  // Max and min, because a vertical axis maps its start pixel to the maximum, and CalcPosPoint
  // follows that.
  IMaximum = std::max(atOldStart, atOldEnd);
  IMinimum = std::min(atOldStart, atOldEnd);
  InternalCalcPositions();
  CalcRanges();
  // Sub-axes take the widened range directly, without their own rounding or events.
  for (int i = 0; i < FSubAxes->Count(); ++i) {
    TChartAxis& sub = *FSubAxes->Axis(i);
    sub.IMinimum = IMinimum;
    sub.IMaximum = IMaximum;
    sub.CalcRanges();
  }
}

void TChartAxis::SetMaximumOffset(int value) {
  // Offsets pass the integer range check; a refused value leaves the old one in place.
  SetAndNotify(FMaximumOffset, CheckedInteger("MaximumOffset", value), [this] { Changed(); });
}
void TChartAxis::SetMinimumOffset(int value) {
  SetAndNotify(FMinimumOffset, CheckedInteger("MinimumOffset", value), [this] { Changed(); });
}
void TChartAxis::SetMaximumRound(bool value) { SetAndNotify(FMaximumRound, value, [this] { Changed(); }); }
void TChartAxis::SetMinimumRound(bool value) { SetAndNotify(FMinimumRound, value, [this] { Changed(); }); }

void TChartAxis::SetIncrement(double value) {
  // Negative and NaN increments are refused. Zero means the increment is computed from the labels
  // in CalcIncrementFor.
  CheckEnd(value >= 0, PloConst::PloMsgAxisIncrementNegative);
  SetAndNotify(FDesiredIncrement, value, [this] { Changed(); });
}

void TChartAxis::SetLogarithmic(bool value) {
  // The check uses the computed ends IMinimum/IMaximum rather than the stored ones, allows zero
  // and is skipped while reading.
  if (value && !Reading() && (IMinimum < 0 || IMaximum < 0)) throw AxisException(PloConst::PloMsgAxisLogNegative);
  SetAndNotify(FLogarithmic, value, [this] {
    // The logarithmic fields are brought up to date before the chart is told, as they are computed
    // only while FLogarithmic is set.
    CalcRanges();
    Changed();
  });
}

void TChartAxis::SetLogarithmicBase(double value) {
  // A base must be positive and not 1; NaN fails the first test.
  CheckEnd(value > 0 && value != 1, PloConst::PloMsgAxisLogBase);
  SetAndNotify(FLogarithmicBase, value, [this] { Changed(); });
}

void TChartAxis::SetInverted(bool value) {
  SetAndNotify(FInverted, value, [this] { Changed(); });
  // A sub-axis passes inversion up to its master on every call, changed or not.
  if (FMaster) FMaster->SetInverted(value);
}
void TChartAxis::SetHorizontal(bool value) { SetAndNotify(FHorizontal, value, [this] { Changed(); }); }
// Side, visibility and position settings only repaint; the chart is not told through AxisChanged.
void TChartAxis::SetOtherSide(bool value) { SetAndNotify(FOtherSide, value, [this] { Repaint(); }); }
void TChartAxis::SetVisible(bool value) { SetAndNotify(FVisible, value, [this] { Repaint(); }); }
void TChartAxis::SetStartPosition(double value) {
  SetAndNotify(FStartPosition, CheckedPosition("StartPosition", value), [this] { Repaint(); });
}
void TChartAxis::SetEndPosition(double value) {
  SetAndNotify(FEndPosition, CheckedPosition("EndPosition", value), [this] { Repaint(); });
}
void TChartAxis::SetPositionPercent(double value) {
  SetAndNotify(FPositionPercent, CheckedPosition("PositionPercent", value), [this] { Repaint(); });
}
void TChartAxis::SetPositionUnits(TPloUnits value) { SetAndNotify(FPositionUnits, value, [this] { Repaint(); }); }
void TChartAxis::SetZPosition(double value) {
  SetAndNotify(FZPosition, CheckedPosition("ZPosition", value), [this] { Repaint(); });
}
void TChartAxis::SetAxisValuesFormat(const QString& value) {
  SetAndNotify(FAxisValuesFormat, value, [this] { Repaint(); });
}
void TChartAxis::SetDateTimeFormat(const QString& value) {
  SetAndNotify(FDateTimeFormat, value, [this] { Repaint(); });
}
void TChartAxis::SetExactDateTime(bool value) { SetAndNotify(FExactDateTime, value, [this] { Repaint(); }); }
void TChartAxis::SetLabels(bool value) { SetAndNotify(FLabels, value, [this] { Repaint(); }); }
void TChartAxis::SetLabelsAlign(TAxisLabelAlign value) { SetAndNotify(FLabelsAlign, value, [this] { Repaint(); }); }
void TChartAxis::SetLabelsAlternate(bool value) { SetAndNotify(FLabelsAlternate, value, [this] { Repaint(); }); }
void TChartAxis::SetLabelsAngle(int value) {
  // Stored as 0 .. 359 whatever the sign. Examples: −90 gives (−90 + 360) % 360 = 270; 450 gives
  // 90.
  SetAndNotify(FLabelsAngle, ((CheckedInteger("LabelsAngle", value) % 360) + 360) % 360, [this] { Repaint(); });
}
void TChartAxis::SetLabelsBehind(bool value) { SetAndNotify(FLabelsBehind, value, [this] { Repaint(); }); }
void TChartAxis::SetLabelsExponent(bool value) { SetAndNotify(FLabelsExponent, value, [this] { Repaint(); }); }
void TChartAxis::SetLabelsGridIgnoresLabelSize(bool value) {
  SetAndNotify(FLabelsGridIgnoresSize, value, [this] { Repaint(); });
}
void TChartAxis::SetLabelsMultiLine(bool value) { SetAndNotify(FLabelsMultiLine, value, [this] { Repaint(); }); }
void TChartAxis::SetLabelsOnAxis(bool value) { SetAndNotify(FLabelsOnAxis, value, [this] { Repaint(); }); }
void TChartAxis::SetLabelsPosition(TAxisLabelsPosition value) {
  SetAndNotify(FLabelsPosition, value, [this] { Repaint(); });
}
void TChartAxis::SetLabelsSeparation(int value) {
  SetAndNotify(FLabelsSeparation, CheckedInteger("LabelsSeparation", value), [this] { Repaint(); });
}
void TChartAxis::SetLabelsSize(int value) {
  SetAndNotify(FLabelsSize, CheckedInteger("LabelsSize", value), [this] { Repaint(); });
}
void TChartAxis::SetLabelStyle(TAxisLabelStyle value) { SetAndNotify(FLabelStyle, value, [this] { Repaint(); }); }
void TChartAxis::SetRoundFirstLabel(bool value) { SetAndNotify(FRoundFirstLabel, value, [this] { Repaint(); }); }
void TChartAxis::SetTickLength(int value) {
  SetAndNotify(FTickLength, CheckedInteger("TickLength", value), [this] { Repaint(); });
}
void TChartAxis::SetTickInnerLength(int value) {
  SetAndNotify(FTickInnerLength, CheckedInteger("TickInnerLength", value), [this] { Repaint(); });
}
void TChartAxis::SetMinorTickLength(int value) {
  SetAndNotify(FMinorTickLength, CheckedInteger("MinorTickLength", value), [this] { Repaint(); });
}
// Not range-checked; MinorPositions bounds the ticks by the axis pixels instead.
void TChartAxis::SetMinorTickCount(int value) { SetAndNotify(FMinorTickCount, value, [this] { Repaint(); }); }
void TChartAxis::SetTickOnLabelsOnly(bool value) { SetAndNotify(FTickOnLabelsOnly, value, [this] { Repaint(); }); }
void TChartAxis::SetTitleSize(int value) {
  SetAndNotify(FTitleSize, CheckedInteger("TitleSize", value), [this] { Repaint(); });
}
void TChartAxis::SetUsePartnerAxis(bool value) { SetAndNotify(FUsePartnerAxis, value, [this] { Repaint(); }); }

void TChartAxis::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TChartAxis*>(&source)) {
    // Both ends first, so that copying one end never meets the other's old value.
    FMinimumValue = s->FMinimumValue;
    FMaximumValue = s->FMaximumValue;
    // With the ends already in place, the published copy of Minimum/Maximum meets no inverted
    // pair.
    CopyPublishedProperties(source, *this);
    // Items are streamed through DefineProperties rather than the published table, so they are
    // copied separately.
    FItems.CopyFrom(s->FItems);
    return;
  }
  // A source that is not an axis goes to the collection item's Assign.
  TCollectionItem::Assign(source);
}

// ---- ends in effect and pixel span ---------------------------------------------------------

void TChartAxis::CalcMinMax(double& aMin, double& aMax) const {
  // Starts from the stored ends; with a chart, an automatic end is replaced by the extent of the
  // series on this axis.
  aMin = FMinimumValue;
  aMax = FMaximumValue;
  if (!FChart) return;
  if (FAutomatic || FAutomaticMaximum) aMax = FChart->AxisSeriesMaximum(*this);
  if (FAutomatic || FAutomaticMinimum) aMin = FChart->AxisSeriesMinimum(*this);
}

void TChartAxis::AdjustMaxMin() {
  // Also runs CalcMinMax, which writes the ends back into the stored fields, so Minimum() and
  // Maximum() report the automatic values after a layout pass.
  FPointTextsRoom = {};  // a new layout pass measures the point texts again
  CalcMinMax(FMinimumValue, FMaximumValue);
  IMaximum = FMaximumValue;
  IMinimum = FMinimumValue;
  // The chart may move the maximum here before the scale is built from it.
  OnCalcMaxLabel(this, IMaximum);
  // CalcIncrement below needs the range and pixel scale of the unrounded ends.
  CalcRanges();
  if (IAxisSize != 0 && !FRangeZero) {
    const bool roundMax = FMaximumRound && (FAutomatic || FAutomaticMaximum);
    const bool roundMin = FMinimumRound && (FAutomatic || FAutomaticMinimum);
    if (roundMax || roundMin) {
      const double increment = CalcIncrement();
      if (increment != 0) {
        // Rounds outward to whole increments. Example: automatic ends 3 .. 97 with an increment of
        // 20 become 0 .. 100.
        if (roundMax) IMaximum = increment * std::ceil(IMaximum / increment);
        if (roundMin) IMinimum = increment * std::floor(IMinimum / increment);
        CalcRanges();
      }
    }
  }
  // IZPos is the axis' depth in pixels: ZPosition percent of the 3D depth, e.g. 100 % of a depth
  // of 15 gives 15.
  if (FChart) IZPos = int(Round(FZPosition / 100 * FChart->AxisPanel().Width3D()));
}

// Caches pixels per unit of value, or 0 for an empty range, so later conversions need no division.
// For logarithmic axes, ends that are not positive count as log 0. Example: 1 .. 1000 over 300
// pixels gives FRangeLog ≈ 6.91 and about 43.4 pixels per natural-log unit. The logarithmic fields
// keep stale values while FLogarithmic is off.
void TChartAxis::CalcRanges() {
  FRange = IMaximum - IMinimum;
  FRangeZero = FRange == 0;
  FAxisSizeRange = FRangeZero ? 0 : IAxisSize / FRange;
  if (FLogarithmic) {
    FLogMin = IMinimum > 0 ? std::log(IMinimum) : 0;
    FLogMax = IMaximum > 0 ? std::log(IMaximum) : 0;
    FRangeLog = FLogMax - FLogMin;
    FAxisLogSizeRange = FRangeLog == 0 ? 0 : IAxisSize / FRangeLog;
  }
}

// Without a chart the positions keep their last values.
void TChartAxis::InternalCalcPositions() {
  if (!FChart) return;
  TCustomPloPanel& panel = FChart->AxisPanel();
  CalcPositions(panel.ChartRect(), panel.Width3D());
}

void TChartAxis::CalcPositions(const TRect& chartRect, int depth3D) {
  // A depth axis spans the 3D depth from 0 at the front.
  if (IDepthAxis) {
    IStartPos = 0;
    IEndPos = depth3D;
  } else {
    const int origin = FHorizontal ? chartRect.Left : chartRect.Top;
    const int length = FHorizontal ? chartRect.Width() : chartRect.Height();
    // Start and end are percents of the chart rectangle's side. Example: left 50, width 400,
    // positions 10 and 90 give pixels 90 and 410, a size of 320 and a centre of 250.
    IStartPos = origin + int(Round(FStartPosition / 100 * length));
    IEndPos = origin + int(Round(FEndPosition / 100 * length));
  }
  IAxisSize = IEndPos - IStartPos;
  ICenterPos = (IStartPos + IEndPos) / 2;
  CalcRanges();
}

// The first series on this axis decides, through its X values for a horizontal axis and its Y
// values otherwise, falling back to the master's series. Both computed ends must also lie in the
// calendar.
bool TChartAxis::IsDateTime() const {
  if (!FChart || IDepthAxis) return false;
  std::vector<TChartSeries*> series = FChart->AxisSeries(*this);
  if (series.empty() && FMaster) series = FChart->AxisSeries(*FMaster);
  if (series.empty()) return false;
  const TChartValueList* list = FHorizontal ? series.front()->XValues() : series.front()->YValues();
  return list && list->DateTime() && InCalendar(IMinimum) && InCalendar(IMaximum);
}

// ---- positions -----------------------------------------------------------------------------

int TChartAxis::InternalCalcPos(double offset, int origin, int sign) const {
  // Converts a pixel offset through the mapping's placement rule, measured from IStartPos.
  return TAxisPixelMapping::Place(offset, origin, sign, IStartPos);
}

// Fills the fields that TAxisPixelMapping::Pos reads. A zero range is given the centre pixel and
// NaN the start. Linear scales count from the start, or from the end with sign −1 when inverted.
// Logarithmic ones always count from the start with sign +1, set LogFromMax when inverted, and
// give values that are not positive the start pixel, or the end when inverted.
TAxisPixelMapping TChartAxis::XPixelMapping() const {
  TAxisPixelMapping m;
  m.Constant = FRangeZero;
  m.ConstantPos = ICenterPos;
  m.NaNPos = IStartPos;
  m.Logarithmic = FLogarithmic;
  if (FLogarithmic) {
    m.NonPositivePos = FInverted ? IEndPos : IStartPos;
    m.LogFromMax = FInverted;
    m.Low = FLogMin;
    m.LogHigh = FLogMax;
    m.Scale = FAxisLogSizeRange;
    m.Origin = IStartPos;
    m.Sign = 1;
  } else {
    m.Low = IMinimum;
    m.Scale = FAxisSizeRange;
    m.Origin = FInverted ? IEndPos : IStartPos;
    m.Sign = FInverted ? -1 : 1;
  }
  return m;
}

// Vertical axes put their minimum at the bottom: the same mapping counted from the end pixel
// upward (sign −1), or from the start downward when inverted.
TAxisPixelMapping TChartAxis::YPixelMapping() const {
  TAxisPixelMapping m = XPixelMapping();
  if (FLogarithmic) {
    m.NonPositivePos = FInverted ? IStartPos : IEndPos;
    m.Origin = IEndPos;
    m.Sign = -1;
  } else {
    m.Origin = FInverted ? IStartPos : IEndPos;
    m.Sign = FInverted ? 1 : -1;
  }
  return m;
}

int TChartAxis::CalcXPosValue(double value) const {
  // A depth axis with a non-zero range and a number skips the mapping and uses the linear scale
  // from pixel 0, even when logarithmic; an inverted one measures from the maximum.
  if (IDepthAxis && !FRangeZero && !std::isnan(value))
    return FInverted ? InternalCalcPos(FAxisSizeRange * (IMaximum - value), 0, 1)
                     : InternalCalcPos((value - IMinimum) * FAxisSizeRange, 0, 1);
  return XPixelMapping().Pos(value);
}

int TChartAxis::CalcYPosValue(double value) const {
  if (IDepthAxis) return CalcXPosValue(value);
  return YPixelMapping().Pos(value);
}

// The inverse of CalcPosValue. Example, linear: span 100 .. 500 with range 0 .. 200 maps pixel 300
// to d = 200·200/400 = 100, so 100 on a horizontal axis and 200 − 100 = 100 on a vertical one.
double TChartAxis::CalcPosPoint(int pos) const {
  // Depth axes run like horizontal ones: the front (pixel 0) is the minimum.
  const bool horizontal = FHorizontal || IDepthAxis;
  if (FLogarithmic) {
    // End pixels are answered with the ends themselves, avoiding the rounding of exp(log(x)).
    if (pos == IStartPos) return (horizontal != FInverted) ? IMinimum : IMaximum;
    if (pos == IEndPos) return (horizontal != FInverted) ? IMaximum : IMinimum;
    if (FRangeLog == 0 || IAxisSize == 0) return IMinimum;
    const double d = (FInverted ? IEndPos - pos : pos - IStartPos) * FRangeLog / IAxisSize;
    return horizontal ? std::exp(FLogMin + d) : std::exp(FLogMax - d);
  }
  // A span shorter than a pixel has no scale and gives 0.
  if (IAxisSize < 1) return 0;
  const double d = double(FInverted ? IEndPos - pos : pos - IStartPos) * FRange / IAxisSize;
  return horizontal ? IMinimum + d : IMaximum - d;
}

int TChartAxis::CalcSizeValue(double start, double finish) const {
  // Zero, negative and NaN differences all give 0 pixels.
  if (!(std::abs(finish - start) > 0)) return 0;
  if (FLogarithmic) return std::abs(CalcPosValue(finish) - CalcPosValue(start));
  if (FRangeZero) return 0;
  // Linear size is the value distance times the cached scale, capped at MaxPixelPos. Example: at 2
  // pixels per unit, 3 .. 8 gives 10 pixels.
  return int(Round(std::min(std::abs(finish - start) * FAxisSizeRange, double(MaxPixelPos))));
}

// ---- increments ----------------------------------------------------------------------------

TCanvas3D* TChartAxis::LabelCanvas() const {
  // Also selects the labels font on the chart canvas, so every measurement taken after this call
  // uses that font.
  if (!FChart) return nullptr;
  TCanvas3D* canvas = FChart->AxisPanel().Canvas();
  if (canvas) canvas->AssignFont(*FLabelsFont);
  return canvas;
}

QString TChartAxis::FormatValue(double value, bool dateTime) const {
  // An empty DateTimeFormat falls back to the date or time format picked from the size of the
  // range.
  if (dateTime && InCalendar(value))
    return FormatDateTime(FDateTimeFormat.isEmpty() ? DateTimeDefaultFormat(FRange) : FDateTimeFormat, value);
  return FFormattedValues.Text(FAxisValuesFormat, value);
}

// Formatted texts are cached by the double's bit pattern, so 0 and −0, and each NaN pattern, get
// their own entries. The cache is emptied when the format or either separator changes, or when it
// holds MaxTexts entries. The returned reference lives in the cache, and a later call that empties
// it invalidates the reference.
const QString& TChartAxis::TFormattedValues::Text(const QString& format, double value) {
  const TFormatSettings& settings = FormatSettings();
  if (format != FFormat || settings.DecimalSeparator != FDecimalSeparator ||
      settings.ThousandSeparator != FThousandSeparator || FTexts.size() >= MaxTexts) {
    FTexts.clear();
    FFormat = format;
    FDecimalSeparator = settings.DecimalSeparator;
    FThousandSeparator = settings.ThousandSeparator;
  }
  const auto [entry, added] = FTexts.try_emplace(std::bit_cast<uint64_t>(value));
  if (added) entry->second = FormatFloat(format, value, settings);
  return entry->second;
}

QString TChartAxis::LabelValue(double value) {
  QString text = FormatValue(value, IAxisDateTime);
  // The chart's label event may rewrite the text; it gets no series and index −1.
  if (FChart) FChart->GetAxisLabel(*this, nullptr, -1, text);
  // Spaces become line breaks only after the event, so texts the event inserts are split too.
  if (FLabelsMultiLine) text.replace(QLatin1Char(' '), LabelLineBreak);
  return text;
}

// Text across the axis is as long as its lines are high; along it, as its widest line.
int TChartAxis::MeasureLabel(TCanvas3D& canvas, const QString& text, bool linesAcross) const {
  // Text without line breaks is measured in one call, avoiding the line split done for several
  // lines.
  if (!text.contains(u'\r') && !text.contains(u'\n'))  // one line, measured without a list of lines
    return linesAcross ? canvas.TextHeight(QStringLiteral("W")) : canvas.TextWidth(text);
  const QStringList lines = TextShapeLines(text);
  if (linesAcross) return canvas.TextHeight(QStringLiteral("W")) * int(lines.size());
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, canvas.TextWidth(line));
  return widest;
}

int TChartAxis::LabelWidth(double value) {
  TCanvas3D* canvas = LabelCanvas();
  // At 90 or 270 degrees the lines run across a horizontal reading, so the width is line count
  // times line height.
  return canvas ? MeasureLabel(*canvas, LabelValue(value), FLabelsAngle == 90 || FLabelsAngle == 270) : 0;
}

int TChartAxis::LabelHeight(double value) {
  TCanvas3D* canvas = LabelCanvas();
  return canvas ? MeasureLabel(*canvas, LabelValue(value), FLabelsAngle == 0 || FLabelsAngle == 180) : 0;
}

int TChartAxis::LabelSizeAlongAxis(double value) {
  // Ignoring label sizes counts each label as one pixel, so CalcXYIncrement allows about one label
  // per pixel.
  if (FLabelsGridIgnoresSize) return 1;
  return FHorizontal ? LabelWidth(value) : LabelHeight(value);
}

double TChartAxis::CalcIncrement() {
  // The widest label decides; the samples are the lowest and highest labels that will be
  // drawn, and a middle value with decimals.
  double low = IMinimum, high = IMaximum;
  // With a fixed increment the labels start on its multiples. Example: 3 .. 97 with 10 gives high
  // 90 and low 10.
  if (FRoundFirstLabel && FDesiredIncrement != 0) {
    high = FDesiredIncrement * std::trunc(IMaximum / FDesiredIncrement);
    low = FDesiredIncrement * std::ceil(IMinimum / FDesiredIncrement);
  }
  // Halved until it has a fraction, so the sample carries decimals. Example: 0 .. 100 gives 50,
  // then 25, then 12.5. Zero and infinite values stop the halving at once.
  double middle = (high + low) / 2;
  while (std::isfinite(middle) && middle != 0 && middle == std::floor(middle)) middle /= 2;
  std::vector<double> samples{middle, low, high};
  if (FDesiredIncrement != 0) {
    samples.push_back(low + FDesiredIncrement);
    samples.push_back(high - FDesiredIncrement);
  }
  int size = 0;
  for (double v : samples)
    if (std::isfinite(v)) size = std::max(size, LabelSizeAlongAxis(v));
  double result = CalcXYIncrement(size);
  // Alternate rows share the axis length, so twice as many labels fit: half the step, or one
  // base's worth less on a logarithmic axis.
  if (FLabelsAlternate) result /= FLogarithmic ? FLogarithmicBase : 2;
  return result;
}

double TChartAxis::CalcXYIncrement(int maxLabelSize) const {
  int labels = 1;
  if (maxLabelSize > 0 && IAxisSize > 0) {
    // The separation is a percent of the label size. Example: 400 pixels with 30-pixel labels and
    // separation 10 gives 30 + 3 = 33 and Round(12.1) = 12 labels. A zero label size or span
    // leaves one label.
    if (FLabelsSeparation > 0) maxLabelSize += int(Round(FLabelsSeparation / 100.0 * maxLabelSize));
    labels = int(Round(double(IAxisSize) / maxLabelSize));
  }
  return CalcIncrementFor(labels);
}

// True when a series whose values along this axis are not its mandatory ones has no more points
// than labels; CalcIncrementFor then keeps steps of at least 1.
bool TChartAxis::FewPointsOnAxis(int labels) const {
  if (!FChart || IDepthAxis) return false;
  for (TChartSeries* s : FChart->AxisSeries(*this)) {
    const bool alongNotMandatory = s->YMandatory ? FHorizontal : !FHorizontal;
    if (alongNotMandatory && s->Count() <= labels) return true;
  }
  return false;
}

double TChartAxis::CalcIncrementFor(int labels) const {
  // Fewer than one label gets the smallest step the kind of axis allows.
  if (labels < 1) return IAxisDateTime ? OneMicroSecond : MinAxisIncrement;
  // An infinite range becomes the step itself, so one step covers it.
  if (!std::isfinite(FRange)) return std::isnan(FRange) ? MinAxisIncrement : FRange;
  if (IAxisDateTime) {
    // Steps start at the desired increment or a microsecond, and at least a millionth of the
    // range, which caps the growing loop.
    double s = std::max(FDesiredIncrement, OneMicroSecond);
    if (FRange / s > 1000000) s = FRange / 1000000;
    // Years double, steps from a second up go through the date table, shorter ones through 1-2-5.
    // Example: 10 days with 5 labels starts at 10/1e6 days (below a second), grows by NextStep to
    // above a second, then through the table to a day (10 labels), then 2 days, where Round(5) ≤ 5
    // stops.
    while (Round(FRange / s) > labels) {
      if (s >= DateTimeSteps[dtOneYear])
        s *= 2;
      else if (s >= OneSecond)
        s = NextDateTimeStep(s);
      else
        s = NextStep(s);
    }
    return std::max(s, OneMicroSecond);
  }
  double s;
  // A desired increment is the start; otherwise the range is divided into labels + 1 parts,
  // rounded to a power of the base on logarithmic axes.
  if (FDesiredIncrement > 0)
    s = FDesiredIncrement;
  else if (FRangeZero)
    s = 1;
  else {
    s = std::abs(FRange) / (labels + 1);
    if (FLogarithmic) s = std::pow(FLogarithmicBase, double(Round(std::log(s) / std::log(FLogarithmicBase))));
    // An axis of index-like points with a range of at least 1.1 never gets steps below 1.
    if (FRange >= 1.1 && FewPointsOnAxis(labels)) s = std::max(s, 1.0);
  }
  // Logarithmic steps grow by the base, or by its inverse for bases below 1 (multiplying by
  // those would shrink the step forever).
  const double logGrowth = FLogarithmicBase > 1 ? FLogarithmicBase : 1 / FLogarithmicBase;
  if (s != 0) {
    // Doubling from the smallest to the largest double takes about 2,100 steps; a
    // logarithmic base barely above 1 would take forever, so the steps are capped.
    for (int grown = 0; grown < 4000; ++grown) {
      // Grows until the step count fits. Example: range 100 and 6 labels start at 100/7 ≈ 14.3 (7
      // steps), then NextStep gives 20 (5 steps) and stops. A desired increment of 1 with 20
      // labels doubles 1, 2, 4, 8: 100/8 is at most 13 steps.
      const double c = FRange / s;
      if (std::abs(c) < 2147483647) {
        if (Round(c) <= labels) break;
        s = FLogarithmic ? s * logGrowth : FDesiredIncrement > 0 ? s * 2 : NextStep(s);
      } else {
        // A count too large for an int cannot be rounded and compared, so the step grows without
        // the test.
        s = FLogarithmic ? s * logGrowth : NextStep(s);
      }
      // Once a single step covers the range, growing further changes nothing.
      if (s > FRange || std::isinf(s)) break;
    }
  }
  // An overgrown step falls back to the whole range; otherwise the step is at least
  // MinAxisIncrement.
  if (std::isinf(s)) return FRange;
  return std::max(s, MinAxisIncrement);
}

TAxisLabelStyle TChartAxis::CalcLabelStyle() const {
  // An explicit style wins; a sub-axis asks its master.
  if (FLabelStyle != talAuto) return FLabelStyle;
  if (FMaster) return FMaster->CalcLabelStyle();
  if (!FChart) return talNone;
  const std::vector<TChartSeries*> series = FChart->AxisSeries(*this);
  if (IDepthAxis) {
    // A depth axis shows values when any series has Z values or varying Z; otherwise text, which
    // GenerateLabels may draw as series titles.
    for (TChartSeries* s : series)
      if (s->HasZValues || s->MinZValue() != s->MaxZValue()) return talValue;
    return talText;
  }
  if (series.empty()) return talNone;
  // The first series whose values along this axis are not its mandatory ones and that has no Z
  // values decides: point values, text when any label is non-empty, or values. Other series are
  // skipped; with none left the style is talValue.
  for (TChartSeries* s : series) {
    const bool alongNotMandatory = s->YMandatory ? FHorizontal : !FHorizontal;
    if (!alongNotMandatory || s->HasZValues) continue;
    if (s->AxisPointValueLabels()) return talPointValue;
    for (int i = 0; i < s->Labels().Count(); ++i)
      if (!s->Labels().View(i).isEmpty()) return talText;
    return talValue;
  }
  return talValue;
}

// ---- labels --------------------------------------------------------------------------------

double TChartAxis::StepDateTime(double value, double increment, TDateTimeStep step, bool up) const {
  // A step too small to change the value returns the value itself; every caller stops stepping
  // when the value comes back equal.
  const double plain = up ? value + increment : value - increment;
  if (SameValue(plain, value)) return value;
  // Only exact date-time axes with steps of half a month or more move along the calendar; all
  // others take the plain step.
  if (!IAxisDateTime || !FExactDateTime || step < dtHalfMonth || step == dtNone || !InCalendar(value))
    return plain;
  int year, month, day;
  DecodeDate(value, year, month, day);
  double result = plain;
  const int direction = up ? 1 : -1;
  switch (step) {
    case dtHalfMonth:
      // Half months go between the 1st and the 15th. Up from day 20 gives the 1st of the next
      // month; down from day 1 gives the 15th of the month before; down from day 10 gives the 1st.
      // If ClampedDate fails, the plain step stays.
      if (up)
        day < 15 ? ClampedDate(year, month, 15, result) : ClampedDate(year, month + 1, 1, result);
      else if (day == 1)
        ClampedDate(year, month - 1, 15, result);
      else
        ClampedDate(year, month, day <= 15 ? 1 : 15, result);
      break;
    case dtOneMonth:
    case dtTwoMonths:
    case dtThreeMonths:
    case dtFourMonths:
    case dtSixMonths: {
      // Whole months, onto day 1.
      constexpr int Months[] = {1, 2, 3, 4, 6};
      static_assert(std::size(Months) == dtSixMonths - dtOneMonth + 1);
      // Month steps land on day 1, one to six months away depending on the step.
      ClampedDate(year, month + Months[step - dtOneMonth] * direction, 1, result);
      break;
    }
    default: {  // dtOneYear: whole years, same month and day, at least the increment away
      const double date = std::floor(value);
      // Keeps adding whole years until the date is at least the increment away. Example: an
      // increment of 730 days skips the one-year date and takes the two-year one. A year outside
      // the calendar gives the plain step.
      for (int years = 1;; ++years) {
        if (!ClampedDate(year + years * direction, month, day, result)) return plain;
        if (std::abs(result - date) >= increment) break;
      }
      break;
    }
  }
  return result;
}

void TChartAxis::AddLabel(int pos, const QString& text, double value, TAxisLabelsFormat* format) {
  // With ticks only on labels the tick is taken here, at the value's pixel, before any shift; it
  // is kept even when labels are off.
  if (FTickOnLabelsOnly) FTick.push_back(pos);
  if (FLabelsPosition != lpAtTick) {
    TCanvas3D* canvas = LabelCanvas();
    const int half = canvas ? canvas->TextWidth(text) / 2 : 0;
    // Labels before or after the tick shift by half their text width in the labels font.
    pos += FLabelsPosition == lpAfterTick ? half : -half;
  }
  if (!FLabels) return;
  FGenerated.push_back({text, value, pos, format});
  // Labels behind the series are drawn as they are generated, before anything else.
  if (FLabelsBehind && FChart && FChart->AxisPanel().Canvas()) {
    TCanvas3D& canvas = *FChart->AxisPanel().Canvas();
    canvas.AssignFont(*FLabelsFont);
    // The row alternates by generation index, unlike Draw, which counts only the labels it draws.
    DrawAxisLabel(canvas, FGenerated.back(), FLabelsAlternate ? int(FGenerated.size() - 1) % 2 : 0);
  }
}

void TChartAxis::AddValueLabel(double value) {
  const int pos = CalcPosValue(value);
  // Strict bounds: unless LabelsOnAxis, labels on either end pixel are dropped along with those
  // outside the span.
  if (!FLabelsOnAxis && !(pos > IStartPos && pos < IEndPos)) return;
  if (!FTickOnLabelsOnly) FTick.push_back(pos);
  // With TickOnLabelsOnly the tick comes from AddLabel, so the grid's DrawAlways needs the call
  // even with labels off; AddLabel then keeps the tick but stores no label.
  if (FLabels || FGrid->DrawAlways()) AddLabel(pos, LabelValue(value), value);
}

// The desired increment names the step; a larger computed increment moves on to longer steps.
// Example: desired 1 day with increment 3 goes through two days to dtThreeDays. A desired length
// missing from the table gives dtNone, which lies beyond dtOneYear and stays.
TDateTimeStep TChartAxis::LabelDateStep(double increment) const {
  if (!IAxisDateTime || !FExactDateTime || FDesiredIncrement == 0) return dtNone;
  TDateTimeStep step = FindDateTimeStep(FDesiredIncrement);
  while (step < dtOneYear && increment > DateTimeSteps[step]) step = TDateTimeStep(step + 1);
  return step;
}

// Labels are generated from the top down, starting here. Calendar steps start at the maximum
// snapped to the calendar; RoundFirstLabel truncates to a multiple toward zero. Example: maximum
// 97 with step 20 gives 80; maximum −13 with step 5 gives −10.
double TChartAxis::FirstLabelValue(double increment, TDateTimeStep step) const {
  double value;
  if (IAxisDateTime && FExactDateTime && step != dtNone && step > dtTwelveHours)
    value = RoundDateToStep(step, IMaximum);
  else if (IMinimum == IMaximum)
    value = IMaximum;
  else if (FRoundFirstLabel)
    value = increment * std::trunc(IMaximum / increment);
  else
    value = IMaximum;
  // A start above the maximum, such as −10 above −13, steps toward the minimum until it is in
  // range: −15.
  while (value > IMaximum) {
    const double next = StepDateTime(value, increment, step);
    if (next == value) break;
    value = next;
  }
  return value;
}

void TChartAxis::GenerateValueLabels(double increment, TDateTimeStep step) {
  // Counted before any stepping, so a huge range or a tiny step never starts the loop; NaN also
  // fails the test below.
  const double count = std::abs(FRange / increment);
  if (!(count < 10000)) return;  // too many labels to draw (or a range that is not a number)
  double value = FirstLabelValue(increment, step);
  // An empty range, or an increment lost in the precision of the value, gives a single label.
  if (FRangeZero || IMinimum == IMaximum || value - increment == value) {
    AddValueLabel(value);
    return;
  }
  // A minimum of 0.3 reached as 0.30000000000000004 down from above still gets its label.
  const double limit = IMinimum >= 0 ? IMinimum * (1 - 1e-12) / (1 + 1e-12) : IMinimum;
  while (value >= limit) {
    // The chart's next-label event may change each value before it is added.
    OnNextLabelValue(this, value);
    AddValueLabel(value);
    const double next = StepDateTime(value, increment, step);
    if (next == value) break;
    value = next;
  }
}

void TChartAxis::GenerateLogLabels() {
  if (IMinimum == IMaximum) return;
  const double base = FLogarithmicBase;
  // The power of the base nearest x, by rounding its logarithm.
  const auto power = [base](double x) { return std::pow(base, double(Round(std::log(x) / std::log(base)))); };
  // Axes reaching down to 0 label from 0.1; negative minimums from the power nearest 1e-10.
  const double minimum = IMinimum > 0 ? IMinimum : IMinimum == 0 ? 0.1 : power(1e-10);
  // Example: base 10 on 3 .. 5000 gives first = 10^Round(0.477) = 1; 1 is below the minimum and
  // skipped, then 10, 100 and 1000 are labelled and 10000 ends the loop.
  const double first = IMinimum > 0 ? power(IMinimum) : minimum;
  // Bases of 1 or less and non-finite starts generate nothing.
  if (!(base > 1) || !std::isfinite(first)) return;
  // Ticks are counted too, since AddValueLabel may add a tick without a label.
  const size_t before = FGenerated.size() + FTick.size();
  // A base barely above 1 steps by an ulp, or not at all: the count is capped too.
  int powers = 0;
  for (double v = first; v <= IMaximum && std::isfinite(v) && powers < 10000; v *= base, ++powers)
    if (v >= minimum) AddValueLabel(v);
  if (FGenerated.size() + FTick.size() != before) return;
  // No whole power inside the range: labels every power below the first value.
  const double step = first / base;
  int count = 0;
  for (double v = first; v <= IMaximum && count < 10000; v += step, ++count)
    if (v >= minimum) AddValueLabel(v);
}

void TChartAxis::GenerateLabels() {
  FTick.clear();
  FGenerated.clear();
  // Custom items replace the automatic labels entirely.
  if (!FItems.Automatic()) {
    GenerateCustomLabels();
    return;
  }
  const TAxisLabelStyle style = CalcLabelStyle();
  if (style == talNone && !(FGrid->Visible() && FGrid->DrawAlways())) return;
  // The increment comes from label sizes, so the range and pixel scale must already be current.
  const double increment = CalcIncrement();
  const TDateTimeStep step = LabelDateStep(increment);
  const bool calendarStep = step >= dtHalfMonth && step <= dtOneYear;
  if (!((increment > 0 || calendarStep) && IMaximum >= IMinimum)) return;
  if (style == talNone) return;  // only labels switched off keep ticks for the grid (DrawAlways)
  if (style == talValue) {
    if (FLogarithmic && FDesiredIncrement == 0)
      GenerateLogLabels();
    else
      GenerateEventLabels(increment, step);
  } else if (style == talText && IDepthAxis && static_cast<TChartDepthAxis*>(this)->LabelsAsSeriesTitles()) {
    GenerateSeriesTitleLabels();
  } else {
    GeneratePointLabels(style);
  }
}

// Series k of the depth axis' series sits in the depth slot between k and k + 1 from the
// back: its title labels the slot's middle.
void TChartAxis::GenerateSeriesTitleLabels() {
  const std::vector<TChartSeries*> series = FChart->AxisSeries(*this);
  if (series.empty()) return;
  // Example: with IMaximum 3, series 0 is labelled at 2.5 and series 1 at 1.5.
  const auto slotMiddle = [this](int64_t k) { return IMaximum - double(k) - 0.5; };
  // Slots numbered beyond ±2^62 hold no series and share their pixels with their neighbours.
  constexpr double farthestSlot = 4611686018427387904.0;
  const int64_t first = Trunc(std::clamp(IMinimum, -farthestSlot, farthestSlot));
  const int64_t last = Trunc(std::clamp(IMaximum, -farthestSlot, farthestSlot));
  // A tick per slot, but no more than the axis has pixels: a manual range of 1e12 slots
  // would otherwise loop 1e12 times for ticks that all fall on the same few pixels.
  if (!FTickOnLabelsOnly && first <= last) {
    // Unsigned, so that the span of the widest range does not overflow.
    const uint64_t span = uint64_t(last) - uint64_t(first), pixels = uint64_t(std::max(IAxisSize, 0)) + 1;
    // Example: 1000 slots over a 99-pixel axis (100 pixel positions) give a stride of 1000/100 + 1
    // = 11, so 91 ticks instead of 1001.
    const uint64_t stride = span / pixels + 1;
    for (uint64_t step = 0; step <= span / stride; ++step)
      FTick.push_back(CalcYPosValue(slotMiddle(int64_t(uint64_t(first) + step * stride))));
  }
  if (!FLabels) return;
  // Only slots that hold a series have a title: at most one label per series.
  for (int64_t k = std::max<int64_t>(first, 0); k <= last && k < int64_t(series.size()); ++k) {
    const double value = slotMiddle(k);
    QString text = series[size_t(k)]->Title();
    FChart->GetAxisLabel(*this, nullptr, int(k), text);
    AddLabel(CalcYPosValue(value), text, value);
  }
}

// The chart's OnGetNextAxisLabel chooses the values; without it, or when it stops at the
// first label, the value labels.
void TChartAxis::GenerateEventLabels(double increment, TDateTimeStep step) {
  double value = IMinimum;
  bool stop = true;
  // Index 0 is asked with IMinimum. A false return or a stop leaves the ordinary value labels.
  if (!FChart || !FChart->GetNextAxisLabel(*this, 0, value, stop) || stop) {
    GenerateValueLabels(increment, step);
    return;
  }
  // At most 2001 labels; each later index starts with stop set, so a handler that does not clear
  // it ends the walk.
  for (int index = 0; index <= 2000; ++index) {
    if (index > 0) {
      stop = true;
      FChart->GetNextAxisLabel(*this, index, value, stop);
      if (stop) return;
    }
    // Values outside the range, with 1e-7 to spare, and NaN end the walk rather than being
    // skipped.
    if (!(value >= IMinimum - 1e-7 && value <= IMaximum + 1e-7)) return;
    AddValueLabel(value);
  }
}

void TChartAxis::GenerateCustomLabels() {
  for (int i = 0; i < FItems.Count(); ++i) {
    TAxisItem& item = FItems.Item(i);
    // Items outside the range or with a NaN value are skipped, keeping their last LabelPos.
    if (!(item.Value() >= IMinimum && item.Value() <= IMaximum)) continue;
    item.LabelPos = CalcPosValue(item.Value());
    // The tick is taken before the format check, so an item with a hidden format still gets its
    // tick.
    if (!FTickOnLabelsOnly) FTick.push_back(item.LabelPos);
    TAxisLabelsFormat* format = item.HasFormat() ? item.Format() : nullptr;
    if (format && !format->Visible()) continue;
    AddLabel(item.LabelPos, item.Text().isEmpty() ? LabelValue(item.Value()) : item.Text(), item.Value(), format);
  }
}

QString TChartAxis::PointLabelText(TAxisLabelStyle style, TChartSeries& series, int index) {
  QString text;
  if (style == talMark) {
    text = series.GetMarkText(index);
  } else if (style == talText) {
    text = series.Labels()[index];
  } else if (style == talPointValue) {
    // The mandatory value on the series' mandatory axis (vertical for vertical series).
    const bool mandatoryAxis = series.YMandatory ? !FHorizontal : FHorizontal;
    // Indexes the chosen value list of the series directly with the point index.
    text = LabelValue((*(mandatoryAxis ? series.MandatoryValueList : series.NotMandatoryValueList))[index]);
  }
  // Other styles reach the event with an empty text; a series and index are passed so the handler
  // can fill it.
  FChart->GetAxisLabel(*this, &series, index, text);
  return text;
}

void TChartAxis::GeneratePointLabels(TAxisLabelStyle style) {
  if (!FChart || IDepthAxis) return;
  const TWatchedSeries series(FChart->AxisSeries(*this));
  // One index span, from the lowest first index to the highest last index of all series, is walked
  // for each series; indexes outside a series' own span are skipped.
  int first = -1, last = -1;
  for (size_t k = 0; k < series.Count(); ++k) {
    const TChartSeries* s = &series[k];
    if (s->FirstValueIndex() < 0) continue;
    first = first < 0 ? s->FirstValueIndex() : std::min(first, s->FirstValueIndex());
    last = std::max(last, s->LastValueIndex());
  }
  if (first < 0) return;
  // Text that runs across the axis takes its line count times the line height.
  const bool across = FHorizontal ? (FLabelsAngle == 90 || FLabelsAngle == 270)
                                  : (FLabelsAngle == 0 || FLabelsAngle == 180);
  TCanvas3D* canvas = LabelCanvas();
  if (!canvas) return;
  // The positions in FTick: a point whose pixel already has a tick gets no label. Many
  // points share a pixel, so this is looked up per point instead of searching FTick.
  std::unordered_set<int> ticked;
  for (size_t k = 0; k < series.Count(); ++k) {
    TChartSeries* s = &series[k];
    bool hasPrevious = false;
    int previousPos = 0, previousHalf = 0;
    for (int i = first; i <= last && series.Alive(k); ++i) {
      if (i < s->FirstValueIndex() || i > s->LastValueIndex()) continue;
      QString text = PointLabelText(style, *s, i);
      if (text.isEmpty() || !series.Alive(k)) continue;  // a freed series is left
      // A series labelled by point values is placed by index; others by their X or Y value along
      // this axis.
      const double value = s->AxisPointValueLabels() ? i : FHorizontal ? (*s->XValues())[i] : (*s->YValues())[i];
      if (value < IMinimum || value > IMaximum) continue;
      const int pos = CalcPosValue(value);
      // The first label at a pixel wins across all series.
      if (ticked.contains(pos)) continue;
      if (!FTickOnLabelsOnly) {
        FTick.push_back(pos);
        ticked.insert(pos);
      }
      if (!FLabels) continue;
      // Half the label's room: its size plus the separation (percent of the size) on
      // both sides. A label that would reach into the previous one loses characters from
      // its end with Trim, else it is left out.
      const auto halfRoom = [&] {
        const int size = MeasureLabel(*canvas, text, across);
        // Integer arithmetic. Example: a 40-pixel label with separation 10 gives (40 + 8)/2 = 24.
        // A neighbour 30 pixels away with half 24 needs 48, so this label is trimmed or dropped.
        return (size + size * FLabelsSeparation / 50) / 2;
      };
      int half = halfRoom();
      if (FLabelsSeparation != 0 && hasPrevious) {
        const auto fits = [&] { return std::abs(pos - previousPos) >= half + previousHalf; };
        while (!fits() && FLabelsAutomatic->Trim() && !text.isEmpty()) {
          text.chop(1);
          half = halfRoom();
        }
        if (!fits() || text.isEmpty()) continue;
      }
      hasPrevious = true;
      previousPos = pos;
      previousHalf = half;
      if (FTickOnLabelsOnly) ticked.insert(pos);  // AddLabel adds the tick
      AddLabel(pos, text, value);
    }
  }
}

// ---- room ----------------------------------------------------------------------------------

int TChartAxis::Outward() const { return FHorizontal ? (FOtherSide ? -1 : 1) : (FOtherSide ? 1 : -1); }

// PositionPercent in pixels into the chart rectangle: percent of its height for
// horizontal axes and of its width for vertical ones.
int TChartAxis::PositionOffset(const TRect& rect) const {
  // Pixel units round the stored number directly; percent units take a share of the rectangle.
  // Example: 10 % of a height of 300 is 30 pixels.
  if (FPositionUnits == muPixels) return int(Round(FPositionPercent));
  return int(Round(FPositionPercent / 100 * (FHorizontal ? rect.Height() : rect.Width())));
}

int TChartAxis::AxisTicksSize() const {
  // The axis line takes its width plus one pixel, and outer ticks add their length only when
  // labels sit at the tick. Minor ticks only widen the result to their own length. Example: pen 2
  // and ticks 4 give 7; minor ticks of 2 leave 7.
  int size = FAxisPen->Visible() ? FAxisPen->Width() + 1 : 0;
  if (FTicksPen->Visible() && FLabelsPosition == lpAtTick) size += FTickLength;
  if (FMinorTicksPen->Visible()) size = std::max(size, FMinorTickLength);
  return size;
}

int TChartAxis::MaxLabelsWidth() {
  TCanvas3D* canvas = LabelCanvas();
  if (!canvas) return 0;
  int widest = 0;
  // Custom items are measured with the text they would draw.
  if (!FItems.Automatic()) {
    for (int i = 0; i < FItems.Count(); ++i) {
      const TAxisItem& item = FItems.Item(i);
      const QString text = item.Text().isEmpty() ? LabelValue(item.Value()) : item.Text();
      widest = std::max(widest, MeasureLabel(*canvas, text, false));
    }
    return widest;
  }
  const TAxisLabelStyle style = CalcLabelStyle();
  if (style == talValue || style == talPointValue) {
    // The labels GenerateValueLabels draws: from the same first value (on the calendar for
    // exact date-time steps), stepped the same way; both ends when there is no increment.
    const double increment = CalcIncrement();
    if (increment == 0) {
      widest = std::max(MeasureLabel(*canvas, LabelValue(IMinimum), false),
                        MeasureLabel(*canvas, LabelValue(IMaximum), false));
    } else {
      const TDateTimeStep step = LabelDateStep(increment);
      double value = FirstLabelValue(increment, step);
      // Walks like GenerateValueLabels, capped at 5000 values, and adds a space's width to the
      // widest.
      for (int n = 0; n < 5000 && value >= IMinimum; ++n) {
        widest = std::max(widest, MeasureLabel(*canvas, LabelValue(value), false));
        const double next = StepDateTime(value, increment, step);
        if (next == value) break;
        value = next;
      }
    }
    widest += canvas->TextWidth(QStringLiteral(" "));
  } else if (style == talMark && FChart) {
    for (TChartSeries* s : FChart->AxisSeries(*this)) widest = std::max(widest, s->MaxMarkWidth());
  } else if (style == talText && FChart) {
    // Point texts are measured once and cached until Changed, Repaint or AdjustMaxMin resets the
    // room. Every point of every series counts, including points outside the range.
    if (FPointTextsRoom.Widest < 0) {
      FPointTextsRoom.Widest = 0;
      const TWatchedSeries series(FChart->AxisSeries(*this));
      for (size_t k = 0; k < series.Count(); ++k)
        for (int i = 0; series.Alive(k) && i < series[k].Count(); ++i)
          FPointTextsRoom.Widest =
              std::max(FPointTextsRoom.Widest, MeasureLabel(*canvas, PointLabelText(style, series[k], i), false));
    }
    widest = FPointTextsRoom.Widest;
  }
  return widest;
}

int TChartAxis::AxisLabelsSize() {
  TCanvas3D* canvas = LabelCanvas();
  if (!canvas) return 0;
  const int lineHeight = canvas->TextHeight(QStringLiteral("W"));
  const bool along = FHorizontal ? (FLabelsAngle == 0 || FLabelsAngle == 180) : (FLabelsAngle == 90 || FLabelsAngle == 270);
  int size = lineHeight;
  if (!along) {
    const double angle = FLabelsAngle * M_PI / 180;
    const int widest = MaxLabelsWidth();
    // Room across the axis. Example with a 12-pixel line and a 60-pixel widest label at 90
    // degrees: a horizontal axis needs 12 + 60 = 72; a vertical axis at 0 degrees needs |cos 0|·60
    // = 60.
    size = FHorizontal ? lineHeight + int(Round(std::abs(std::sin(angle)) * widest))
                       : int(Round(std::abs(std::cos(angle)) * widest));
  }
  // Point texts of several lines under a horizontal axis need that many rows.
  int lines = 1;
  if (FHorizontal && FLabelsAngle == 0 && CalcLabelStyle() == talText && FChart) {
    if (FPointTextsRoom.Lines < 0) {
      FPointTextsRoom.Lines = 1;
      const TWatchedSeries series(FChart->AxisSeries(*this));
      for (size_t k = 0; k < series.Count(); ++k)
        for (int i = 0; series.Alive(k) && i < series[k].Count(); ++i)
          FPointTextsRoom.Lines =
              std::max(FPointTextsRoom.Lines, int(TextShapeLines(PointLabelText(talText, series[k], i)).size()));
    }
    lines = FPointTextsRoom.Lines;
  }
  // The box of the labels format adds its frame and shadow; alternating rows double everything.
  size = size * lines + LabelsFormat()->ExtraSize();
  return FLabelsAlternate ? size * 2 : size;
}

int TChartAxis::TitleTextSize() {
  if (!FChart || !FChart->AxisPanel().Canvas()) return 0;
  TCanvas3D& canvas = *FChart->AxisPanel().Canvas();
  canvas.AssignFont(*FTitle->Font());
  // The title font is selected first; the height is a line's height times the caption's line
  // count.
  return canvas.TextHeight(QStringLiteral("W")) * int(TextShapeLines(FTitle->Caption()).size());
}

void TChartAxis::CalcAxisRect(TRect& rect, bool inflateChartRectangle) {
  // Sub-axes take their room first, so they end up farther from the plot than this axis.
  for (int i = 0; i < FSubAxes->Count(); ++i)
    if (FSubAxes->Axis(i)->Visible()) FSubAxes->Axis(i)->CalcAxisRect(rect, inflateChartRectangle);
  int& side = FHorizontal ? (FOtherSide ? rect.Top : rect.Bottom) : (FOtherSide ? rect.Right : rect.Left);
  const int opposite = FHorizontal ? (FOtherSide ? rect.Bottom : rect.Top) : (FOtherSide ? rect.Left : rect.Right);
  const int out = Outward();
  const int offset = PositionOffset(rect);
  // Without taking room, positions go outward from the rectangle's side. Example: a bottom axis at
  // side 400 with offset 0, ticks 7 and labels 15 gives PosAxis 400, PosLabels 407 and PosTitle
  // 422.
  if (!inflateChartRectangle) {
    PosAxis = side - out * offset;
    PosLabels = PosAxis + out * AxisTicksSize();
    PosTitle = PosLabels + out * AxisLabelsSize();
    return;
  }
  // Taking room moves the side inward, never past the opposite side less one pixel.
  const auto take = [&](int room) {
    side -= out * room;
    // Example: a bottom axis on a rectangle from 0 to 10 asked for 30 pixels stops with its side
    // at 1.
    side = out > 0 ? std::max(side, opposite + 1) : std::min(side, opposite - 1);
  };
  take(IExtraSpace);
  if (FTitle->Visible() && !FTitle->Caption().isEmpty()) take(FTitleSize != 0 ? FTitleSize : TitleTextSize());
  PosTitle = side;
  if (FLabels) {
    const int labelsRoom = FLabelsSize != 0 ? FLabelsSize : AxisLabelsSize();
    // The chart may change the labels' room before it is taken.
    take(FChart ? FChart->CalcPosLabels(*this, labelsRoom) : labelsRoom);
  }
  PosLabels = side;
  take((FChart ? FChart->AxisWallSize(*this) : 0) + AxisTicksSize());
  // Only the title and label positions move by the offset; PosAxis is not set on this path.
  PosTitle -= out * offset;
  PosLabels -= out * offset;
}

// ---- drawing -------------------------------------------------------------------------------

std::vector<int> TChartAxis::MinorPositions() const {
  std::vector<int> positions;
  if (FMinorTickCount < 1 || IAxisSize < 1) return positions;
  // More minor ticks than a gap has pixels inside it would only repeat pixels: at most one
  // per pixel, so the ticks of the whole axis never outnumber its pixels.
  const auto countIn = [this](double gapPixels) {
    // Each gap gets MinorTickCount ticks, but at most one fewer than its pixels. Example: a
    // 40-pixel gap with 3 ticks places them at 10, 20 and 30; a 3-pixel gap gets 2.
    return int(std::min(double(FMinorTickCount), std::floor(std::min(std::abs(gapPixels), double(IAxisSize))) - 1));
  };
  const auto inside = [this](double p) { return p > IStartPos && p < IEndPos; };
  const auto add = [&](double p) {
    if (inside(p)) positions.push_back(int(Round(p)));
  };
  if (FLogarithmic) {
    // Logarithmic minor ticks fall between each label and the label times the base, evenly in
    // value rather than pixels. Example: base 10 after label 1 with 3 ticks gives 3.25, 5.5 and
    // 7.75.
    for (const TAxisLabel& label : FGenerated) {
      const double next = label.Value * FLogarithmicBase;
      if (!std::isfinite(next)) continue;
      const int count = countIn(double(CalcPosValue(next)) - CalcPosValue(label.Value));
      for (int k = 1; k <= count; ++k) add(CalcPosValue(label.Value + k * (next - label.Value) / (count + 1)));
    }
    return positions;
  }
  // A copy is sorted, so FTick keeps its generation order.
  std::vector<int> ticks = FTick;
  std::sort(ticks.begin(), ticks.end());
  if (ticks.size() < 2) return positions;
  const auto between = [&](double from, double to) {
    const int count = countIn(to - from);
    for (int k = 1; k <= count; ++k) add(from + k * (to - from) / (count + 1));
  };
  // Before the first tick and after the last, the first gap repeats.
  const double first = ticks[1] - ticks[0];
  between(ticks.front() - first, ticks.front());
  for (size_t t = 0; t + 1 < ticks.size(); ++t) between(ticks[t], ticks[t + 1]);
  // Ticks from the repeated gap that fall outside the span are dropped by add.
  between(ticks.back(), ticks.back() + first);
  return positions;
}

void TChartAxis::DrawLine(TCanvas3D& canvas, int x0, int y0, int x1, int y1, int z) const {
  // F3D is set by Draw, so the line helpers follow the chart's last drawn view.
  if (F3D)
    canvas.LineWithZ(x0, y0, x1, y1, z);
  else
    canvas.Line(x0, y0, x1, y1);
}

// p is the position along the axis, from and to are pixels across it.
void TChartAxis::DrawAcross(TCanvas3D& canvas, int p, int from, int to, int z) const {
  if (FHorizontal)
    DrawLine(canvas, p, from, p, to, z);
  else
    DrawLine(canvas, from, p, to, p, z);
}

// A depth axis lies along the chart rectangle's edge on its side: the depth axis (other
// side) along the floor's right edge, the depth-top axis along the left wall's top edge.
int TChartAxis::DepthAxisY(const TRect& chartRect) const { return FOtherSide ? chartRect.Bottom : chartRect.Top; }

void TChartAxis::DrawTick(TCanvas3D& canvas, int p, int to, const TRect& chartRect) const {
  // A depth axis places its tick at depth p, at the height of the chart edge on its side.
  if (IDepthAxis) {
    const int y = DepthAxisY(chartRect);
    canvas.LineWithZ(PosAxis, y, to, y, p);
  } else {
    DrawAcross(canvas, p, PosAxis, to, IZPos);
  }
}

// The axis line in 3D as a cylinder or a box, as thick as the pen, centred on the line and
// on the axis depth, filled with the pen's colour.
void TChartAxis::DrawAxisSolid(TCanvas3D& canvas, int pos) const {
  // Example: width 5 gives half 2, pixels pos − 2 .. pos + 3 and depths IZPos − 2 .. IZPos + 3.
  // The canvas keeps the hidden pen and the solid brush afterwards.
  const int width = FAxisPen->Width(), half = width / 2;
  const TRect r = FHorizontal ? TRect(IStartPos, pos - half, IEndPos, pos - half + width)
                              : TRect(pos - half, IStartPos, pos - half + width, IEndPos);
  const int z0 = IZPos - half, z1 = z0 + width;
  canvas.Pen()->SetVisible(false);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(FAxisPen->Color());
  if (FAxisPen->LineMode() == lmCylinder)
    canvas.Cylinder(!FHorizontal, r.Left, r.Top, r.Right, r.Bottom, z0, z1);
  else
    canvas.Cube(r.Left, r.Right, r.Top, r.Bottom, z0, z1);
}

// A grid line at p: in 2D across the chart; in 3D on the back wall with the axes behind
// (and along the floor or side wall from the grid's depth to the back), else at the front.
// A depth axis' grid line at depth p runs across the left and the bottom walls.
void TChartAxis::DrawGridLine(TCanvas3D& canvas, int p, const TRect& chartRect) const {
  // A depth axis' grid lies on the left and bottom walls.
  if (IDepthAxis) {
    if (!FGridSide) return;
    canvas.VertLine3D(chartRect.Left, chartRect.Top, chartRect.Bottom, p);
    canvas.HorizLine3D(chartRect.Left, chartRect.Right, chartRect.Bottom, p);
    return;
  }
  // With a partner axis the grid line spans that axis' pixels instead of the whole plot.
  const bool partner = FUsePartnerAxis && FPartnerAxis;
  const int from = partner ? FPartnerAxis->IStartPos : FHorizontal ? chartRect.Top : chartRect.Left;
  const int to = partner ? FPartnerAxis->IEndPos : FHorizontal ? chartRect.Bottom : chartRect.Right;
  // Flat, or in front of the series: a line across the plot only.
  if (!F3D || !FChart->AxisBehind()) {
    if (FGridBack) DrawAcross(canvas, p, from, to, 0);
    return;
  }
  const int depth = FChart->AxisPanel().Width3D();
  if (FGridBack) DrawAcross(canvas, p, from, to, depth);
  const int gridZ = int(Round(FGrid->ZPosition() / 100 * depth));
  // The side part runs from the grid's depth to the back, so none is drawn when the grid already
  // lies at the back.
  if (FGridSide && gridZ != depth) {
    if (FHorizontal)
      canvas.ZLine3D(p, chartRect.Bottom, gridZ, depth);
    else
      canvas.ZLine3D(chartRect.Left, p, gridZ, depth);
  }
}

void TChartAxis::DrawTitle(TCanvas3D& canvas) {
  if (!FTitle->Visible() || FTitle->Caption().isEmpty()) return;
  canvas.AssignFont(*FTitle->Font());
  const int half = (FHorizontal ? canvas.TextWidth(FTitle->Caption()) : canvas.TextHeight(QStringLiteral("W"))) / 2;
  int center = ICenterPos;
  // When inverted, start and end swap so the title stays at the same end of the values.
  const bool atStart = FInverted ? FTitle->Position() == tpEnd : FTitle->Position() == tpStart;
  const bool atEnd = FInverted ? FTitle->Position() == tpStart : FTitle->Position() == tpEnd;
  // Example: a horizontal title 80 pixels wide at the start is centred 40 pixels in from
  // IStartPos.
  if (atStart) center = IStartPos + half;
  if (atEnd) center = IEndPos - half;
  if (FHorizontal) {
    canvas.SetTextAlign(TA_CENTER | (FOtherSide ? TA_BOTTOM : TA_TOP));
    TextAt(canvas, center, PosTitle, IZPos, FTitle->Caption());
  } else {
    // In 3D projected at the axis depth, like the labels.
    canvas.SetTextAlign(TA_CENTER | TA_TOP);
    const int angle = FOtherSide ? 270 : 90;
    if (F3D)
      canvas.RotateLabel3D(PosTitle, center, IZPos, FTitle->Caption(), angle);
    else
      canvas.RotateLabel(PosTitle, center, FTitle->Caption(), angle);
  }
}

void TChartAxis::DrawAxisLabel(TCanvas3D& canvas, const TAxisLabel& label, int row) {
  const int lineHeight = canvas.TextHeight(QStringLiteral("W"));
  const int out = Outward();
  // An alternate row lies half the (doubled) labels' room further out.
  const int across = PosLabels + out * row * (FLabelsRoom / 2);
  int x = FHorizontal ? label.Pos : across, y = FHorizontal ? across : label.Pos, z = IZPos;
  if (IDepthAxis) {
    // Depth labels sit on the chart edge of the axis' side, at the depth of their position.
    y = DepthAxisY(FChart->AxisPanel().ChartRect());
    z = label.Pos;
  }
  QString text = label.Text;
  bool drawLabel = true;
  // The handler may move the label, change its text or suppress it.
  OnDrawLabel(this, x, y, z, text, drawLabel);
  if (!drawLabel) return;
  if (FLabelsAngle != 0) {
    // The rotated text keeps its end at the tick (its start on top and right axes), its
    // line centred on the tick: the anchor moves back half a line across the text.
    canvas.SetTextAlign((FOtherSide ? TA_LEFT : TA_RIGHT) | TA_TOP);
    const double angle = FLabelsAngle * M_PI / 180;
    // Example: at 90 degrees with 12-pixel lines, x moves back 6 and y by 0.
    x -= int(Round(std::sin(angle) * lineHeight / 2));
    y -= int(Round(std::cos(angle) * lineHeight / 2));
    if (F3D)
      canvas.RotateLabel3D(x, y, z, text, FLabelsAngle);
    else
      canvas.RotateLabel(x, y, text, FLabelsAngle);
    return;
  }
  const QStringList lines = TextShapeLines(text);
  if (FHorizontal) {
    canvas.SetTextAlign(TA_CENTER | (FOtherSide ? TA_BOTTOM : TA_TOP));
    // Labels on the top side are bottom-aligned, and several lines rise by all but one line
    // height.
    if (FOtherSide) y -= (int(lines.size()) - 1) * lineHeight;
  } else {
    // Left axes right-align toward the axis, right axes left-align; the block of lines is
    // centred on the tick. alCenter centres the labels in their room, alOpposite aligns
    // them to its far side.
    if (FLabelsAlign == alCenter) {
      canvas.SetTextAlign(TA_CENTER | TA_TOP);
      x += out * FLabelsRoom / 2;
    } else if (FLabelsAlign == alOpposite) {
      canvas.SetTextAlign((FOtherSide ? TA_RIGHT : TA_LEFT) | TA_TOP);
      x += out * FLabelsRoom;
    } else {
      canvas.SetTextAlign((FOtherSide ? TA_LEFT : TA_RIGHT) | TA_TOP);
    }
    // The block of lines is centred on the tick: for three 12-pixel lines, y moves up 18.
    y -= int(lines.size()) * lineHeight / 2;
  }
  TAxisLabelsFormat& format = label.Format ? *label.Format : *LabelsFormat();
  // The format's visibility is checked after the event, so a handler runs even for labels that are
  // not drawn.
  if (!format.Visible()) return;
  const TRect rect = LabelRect(canvas, x, y, lines);
  // In 2D with an opaque back shape, a label that does not fit wholly inside it is not drawn.
  if (BackShapeClips() && !(rect.Left >= FBackRect.Left && rect.Right <= FBackRect.Right &&
                            rect.Top >= FBackRect.Top && rect.Bottom <= FBackRect.Bottom))
    return;
  if (!format.Transparent()) {
    // The box around the lines, its frame outside them; the text's font and alignment
    // are selected again after it.
    const int frame = format.Frame()->Visible() ? format.Frame()->Width() : 0;
    const int align = canvas.TextAlign();
    // The box is drawn around the lines with its frame outside them, which changes the canvas font
    // and alignment; hence the restoring lines that follow.
    format.Draw(canvas, InflateRect(rect, frame, frame), 0, z);
    canvas.AssignFont(*FLabelsFont);
    canvas.SetBackMode(cbmTransparent);
    canvas.SetTextAlign(align);
  }
  for (const QString& line : lines) {
    DrawLabelLine(canvas, x, y, z, line);
    y += lineHeight;
  }
}

TRect TChartAxis::LabelRect(TCanvas3D& canvas, int x, int y, const QStringList& lines) const {
  const int lineHeight = canvas.TextHeight(QStringLiteral("W"));
  int width = 0;
  for (const QString& line : lines) width = std::max(width, canvas.TextWidth(line));
  const int align = canvas.TextAlign();
  int left = x;
  // Centre is tested first and as the whole mask, so a centred alignment never falls into the
  // right-aligned case.
  if ((align & TA_CENTER) == TA_CENTER)
    left -= width / 2;
  else if (align & TA_RIGHT)
    left -= width;
  // A bottom-aligned box is one line tall above y, whatever the line count.
  const int top = (align & TA_BOTTOM) ? y - lineHeight : y;
  return TRect(left, top, left + width, top + int(lines.size()) * lineHeight);
}

// Clipping only applies in 2D, to a visible opaque shape.
bool TChartAxis::BackShapeClips() const { return FShape->Visible() && !FShape->Transparent() && !F3D; }

TRect TChartAxis::BackShapeRect(TCanvas3D& canvas) {
  // Explicit bounds on the shape override the computed band.
  if (!FShape->ShapeBounds().IsEmpty()) return FShape->ShapeBounds();
  // Labels are centred on their ticks: half the widest label (horizontal axes) or half a
  // line (vertical ones) reaches beyond an end tick.
  canvas.AssignFont(*FLabelsFont);
  // Example: horizontal labels at most 50 pixels wide reach 26 pixels beyond each end; the band
  // runs across from the axis line to the title.
  const int beyond = (FHorizontal ? MaxLabelsWidth() : canvas.TextHeight(QStringLiteral("W"))) / 2 + 1;
  const int inner = std::min(PosAxis, PosTitle), outer = std::max(PosAxis, PosTitle);
  if (FHorizontal) return TRect(IStartPos - beyond, inner, IEndPos + beyond, outer);
  return TRect(inner, IStartPos - beyond, outer, IEndPos + beyond);
}

void TChartAxis::TextAt(TCanvas3D& canvas, int x, int y, int z, const QString& text) const {
  if (F3D)
    canvas.TextOut3D(x, y, z, text);
  else
    canvas.TextOut(x, y, text);
}

// With LabelsExponent, "1.5E+3" is drawn as the mantissa and, after it, the exponent at
// 3/4 of the font size raised by half a line less 2 pixels; the block moves a tenth of its
// width back and half a line down (horizontal axes) or an eighth of a line down (vertical).
void TChartAxis::DrawLabelLine(TCanvas3D& canvas, int x, int y, int z, const QString& line) const {
  // Only the first 'E' splits. Example: "1.5E+3" draws "1.5", then "+3" raised and smaller.
  const qsizetype e = FLabelsExponent ? line.indexOf(QLatin1Char('E')) : -1;
  if (e < 0) {
    TextAt(canvas, x, y, z, line);
    return;
  }
  const QString mantissa = line.left(e), exponent = line.mid(e + 1);
  const int lineHeight = canvas.TextHeight(QStringLiteral("W"));
  const int mantissaWidth = canvas.TextWidth(mantissa);
  TPloFont& font = *canvas.Font();
  const int size = font.Size();
  // Integer scaling: a size of 10 gives 7. The font is shrunk only to measure the exponent and is
  // restored at once.
  font.SetSize(size * 3 / 4);
  const int exponentWidth = canvas.TextWidth(exponent);
  font.SetSize(size);
  const int width = mantissaWidth + exponentWidth;
  const int align = canvas.TextAlign();
  int left = x;
  if ((align & TA_CENTER) == TA_CENTER)
    left -= width / 2;
  else if (align & TA_RIGHT)
    left -= width;
  if (FHorizontal) {
    left -= width / 10;
    y += lineHeight / 2;
  } else {
    y += lineHeight / 8;
  }
  // Text is placed from its left edge while the mantissa and exponent are drawn; the bottom flag
  // is kept, and the caller's alignment is restored at the end.
  canvas.SetTextAlign(TA_LEFT | (align & TA_BOTTOM));
  TextAt(canvas, left, y, z, mantissa);
  font.SetSize(size * 3 / 4);
  TextAt(canvas, left + mantissaWidth, y - (lineHeight / 2 - 2), z, exponent);
  font.SetSize(size);
  canvas.SetTextAlign(align);
}

// Order of drawing: back shape, title, labels behind (drawn while generated), axis line, outer
// ticks, grid event and grid, inner ticks, minor ticks and grid, labels in front, then the
// sub-axes.
void TChartAxis::Draw(bool calcPosAxis) {
  if (!FChart || !FChart->AxisPanel().Canvas()) return;
  TCanvas3D& canvas = *FChart->AxisPanel().Canvas();
  const TRect chartRect = FChart->AxisPanel().ChartRect();
  UpdateDateTime();
  F3D = FChart->AxisPanel().View3D();
  if (IDepthAxis && !F3D) return;  // the depth runs along nothing in 2D
  // Positions are recomputed on a copy of the chart rectangle, which stays as it is.
  if (calcPosAxis) {
    TRect rect = chartRect;
    CalcAxisRect(rect, false);
  }
  if (FShape->Visible()) {
    FBackRect = BackShapeRect(canvas);
    FShape->Draw(canvas, FBackRect, 0, IZPos);
  }
  DrawTitle(canvas);
  // Measured once per drawing: only alternate rows and aligned labels need it.
  FLabelsRoom = 0;
  if (FLabelsAlternate || FLabelsAlign != alDefault) FLabelsRoom = FLabelsSize != 0 ? FLabelsSize : AxisLabelsSize();
  GenerateLabels();
  const int wall = FChart->AxisWallSize(*this);
  const int out = Outward();
  if (FAxisPen->Visible()) {
    // A handler for OnDrawAxis replaces every built-in way of drawing the line.
    if (OnDrawAxis) {
      OnDrawAxis(this);
    } else if (IDepthAxis) {
      canvas.AssignVisiblePen(*FAxisPen);
      // The axis line sits outward by the wall and half the pen width, so the pen's edge meets the
      // wall.
      canvas.ZLine3D(PosAxis + out * (wall + FAxisPen->HalfWidth()), DepthAxisY(chartRect), IStartPos, IEndPos);
    } else if (F3D && FAxisPen->LineMode() != lmLine) {
      DrawAxisSolid(canvas, PosAxis + out * (wall + FAxisPen->HalfWidth()));
    } else {
      canvas.AssignVisiblePen(*FAxisPen);
      const int pos = PosAxis + out * (wall + FAxisPen->HalfWidth());
      if (FHorizontal)
        DrawLine(canvas, IStartPos, pos, IEndPos, pos, IZPos);
      else
        DrawLine(canvas, pos, IStartPos, pos, IEndPos, IZPos);
    }
  }
  if (FTicksPen->Visible() && FTickLength != 0) {
    canvas.AssignVisiblePen(*FTicksPen);
    for (int p : FTick) DrawTick(canvas, p, PosAxis + out * FTickLength, chartRect);
  }
  OnDrawGrids(this);
  DrawGrid(canvas, chartRect);
  if (FTicksInnerPen->Visible() && FTickInnerLength != 0) {
    canvas.AssignVisiblePen(*FTicksInnerPen);
    for (int p : FTick) DrawTick(canvas, p, PosAxis - out * FTickInnerLength, chartRect);
  }
  const std::vector<int> minor = MinorPositions();
  if (FMinorTicksPen->Visible() && FMinorTickLength != 0) {
    canvas.AssignVisiblePen(*FMinorTicksPen);
    for (int p : minor) DrawTick(canvas, p, PosAxis + out * FMinorTickLength, chartRect);
  }
  DrawMinorGrid(canvas, chartRect, minor);
  if (!FLabelsBehind) {
    canvas.AssignFont(*FLabelsFont);
    canvas.SetBackMode(cbmTransparent);
    int row = 0;
    for (const TAxisLabel& label : FGenerated)
      if (label.Value >= IMinimum && label.Value <= IMaximum) DrawAxisLabel(canvas, label, FLabelsAlternate ? row++ % 2 : 0);
  }
  for (int i = 0; i < FSubAxes->Count(); ++i)
    if (FSubAxes->Axis(i)->Visible()) FSubAxes->Axis(i)->Draw(calcPosAxis);
}

void TChartAxis::DrawGrid(TCanvas3D& canvas, const TRect& chartRect) const {
  if (!FGrid->Visible() || !(FGridBack || FGridSide)) return;
  canvas.AssignVisiblePen(*FGrid);
  std::vector<int> ticks = FTick;
  std::sort(ticks.begin(), ticks.end());
  std::vector<int> lines;
  // Centred grid lines fall midway between sorted ticks. Example: ticks 100, 140, 200 give lines
  // at 120 and 170.
  if (FGrid->Centered())
    for (size_t t = 0; t + 1 < ticks.size(); ++t) lines.push_back((ticks[t] + ticks[t + 1]) / 2);
  else
    lines = ticks;
  const size_t every = size_t(std::max(1, FGrid->DrawEvery()));  // below 1 counts as 1
  // Every DrawEvery-th line is drawn; lines on either end pixel are left out.
  for (size_t k = 0; k < lines.size(); k += every)
    if (lines[k] > IStartPos && lines[k] < IEndPos) DrawGridLine(canvas, lines[k], chartRect);
}

void TChartAxis::DrawMinorGrid(TCanvas3D& canvas, const TRect& chartRect, const std::vector<int>& minor) const {
  if (!FMinorGrid->Visible() || !(FGridBack || FGridSide)) return;
  canvas.AssignVisiblePen(*FMinorGrid);
  for (int p : minor) DrawGridLine(canvas, p, chartRect);
}

void TChartAxis::DrawWithoutBackGrid() {
  // Draws everything except the back-wall grid lines, then restores the flag.
  FGridBack = false;
  Draw(false);
  FGridBack = true;
}

void TChartAxis::DrawBackGrid() {
  if (!FChart || !FChart->AxisPanel().Canvas()) return;
  TCanvas3D& canvas = *FChart->AxisPanel().Canvas();
  const TRect chartRect = FChart->AxisPanel().ChartRect();
  // Draws only the back-wall part of the grid, from the ticks and labels the last Draw generated,
  // so it must follow a Draw.
  FGridSide = false;
  DrawGrid(canvas, chartRect);
  DrawMinorGrid(canvas, chartRect, MinorPositions());
  FGridSide = true;
}

void TChartAxis::CustomDraw(int posLabels, int posTitle, int posAxis, bool gridVisible) {
  const int oldLabels = PosLabels, oldTitle = PosTitle, oldAxis = PosAxis;
  PosLabels = posLabels;
  PosTitle = posTitle;
  PosAxis = posAxis;
  // Both grid parts follow gridVisible for this drawing and are set back to true afterwards,
  // whatever they were before.
  FGridBack = FGridSide = gridVisible;
  Draw(false);
  FGridBack = FGridSide = true;
  PosLabels = oldLabels;
  PosTitle = oldTitle;
  PosAxis = oldAxis;
}

// The range and increment are replaced only for this drawing, without the automatic ends or
// rounding of AdjustMaxMin.
void TChartAxis::CustomDrawMinMax(int posLabels, int posTitle, int posAxis, bool gridVisible, double minimum,
                                  double maximum, double increment) {
  const double oldMinimum = IMinimum, oldMaximum = IMaximum, oldIncrement = FDesiredIncrement;
  IMinimum = minimum;
  IMaximum = maximum;
  FDesiredIncrement = increment;
  CalcRanges();
  CustomDraw(posLabels, posTitle, posAxis, gridVisible);
  IMinimum = oldMinimum;
  IMaximum = oldMaximum;
  FDesiredIncrement = oldIncrement;
  CalcRanges();
}

void TChartAxis::CustomDrawMinMaxStartEnd(int posLabels, int posTitle, int posAxis, bool gridVisible,
                                          double minimum, double maximum, double increment, int startPos,
                                          int endPos) {
  const int oldStart = IStartPos, oldEnd = IEndPos;
  const auto span = [this](int start, int end) {
    IStartPos = start;
    IEndPos = end;
    IAxisSize = IEndPos - IStartPos;
    ICenterPos = (IStartPos + IEndPos) / 2;
  };
  span(startPos, endPos);
  CustomDrawMinMax(posLabels, posTitle, posAxis, gridVisible, minimum, maximum, increment);
  span(oldStart, oldEnd);
  // CustomDrawMinMax rebuilt the scale with the temporary span, so it is rebuilt again for the
  // restored one.
  CalcRanges();
}

bool TChartAxis::Clicked(int x, int y) const {
  if (!FVisible || !FChart) return false;
  const int along = FHorizontal ? x : y, across = FHorizontal ? y : x;
  // The clickable band runs from the axis line outward to the title line or the tick size,
  // whichever is farther; bounds are inclusive.
  const int inner = PosAxis, outer = PosAxis + Outward() * std::max(std::abs(PosTitle - PosAxis), AxisTicksSize());
  return along >= IStartPos && along <= IEndPos && across >= std::min(inner, outer) && across <= std::max(inner, outer);
}

// Items are streamed as an item count, then each item's properties closed by a list end; they are
// written only when the axis uses custom items.
void TChartAxis::DefineProperties(TFiler& filer) {
  TCollectionItem::DefineProperties(filer);
  filer.DefineBinaryProperty(
      QStringLiteral("Items"),
      [this](TStream& stream) {
        FItems.Clear();
        const int count = stream.ReadInt32("the axis item count");
        TReader reader(stream);
        // Each Add switches the items to custom, so a stream with items turns automatic labels
        // off.
        for (int i = 0; i < count; ++i) reader.ReadProperties(FItems.Add(0));
      },
      [this](TStream& stream) {
        stream.WriteInt32(FItems.Count());
        TWriter writer(stream);
        for (int i = 0; i < FItems.Count(); ++i) {
          writer.WriteProperties(FItems.Item(i));
          writer.WriteListEnd();
        }
      },
      !FItems.Automatic());
}

// ---- custom items --------------------------------------------------------------------------

TAxisLabelsFormat* TAxisItem::Format() {
  // Created on first request, so HasFormat stays false until then and the published Format is
  // written only for items that asked for one.
  if (!FFormat) FFormat = std::make_unique<TAxisLabelsFormat>(FPanel);
  return FFormat.get();
}

void TAxisItem::Assign(const TPersistent& source) {
  if (auto* s = dynamic_cast<const TAxisItem*>(&source)) {
    CopyPublishedProperties(source, *this);
    LabelPos = s->LabelPos;
    // A source without a format drops this item's own.
    if (!s->HasFormat()) FFormat.reset();
    return;
  }
  TPersistent::Assign(source);
}

PLO_PUBLISH(TAxisItem, TPersistent, table) {
  table.Object("Format", [](TAxisItem& i) -> TPersistent* { return i.Format(); }, &TAxisItem::HasFormat);
  table.String("Text", &TAxisItem::Text, &TAxisItem::SetText);
  table.Float("Value", &TAxisItem::Value, &TAxisItem::SetValue, 0.0);
}

// The shared labels format has no panel until SetParentChart gives it one.
TAxisItems::TAxisItems() : FFormat(std::make_unique<TAxisLabelsFormat>()) {}

void TAxisItems::SetParentChart(TCustomPloPanel* panel) {
  FPanel = panel;
  FFormat->SetParentChart(panel);
}

TAxisItem& TAxisItems::Add(double value, const QString& text) {
  // Adding any item switches the axis from automatic to custom labels.
  FAutomatic = false;
  FItems.push_back(std::make_unique<TAxisItem>(value, text, FPanel));
  return *FItems.back();
}

void TAxisItems::Delete(int index) {
  // Out-of-range indexes are ignored; deleting the last item does not make the labels automatic
  // again.
  if (index >= 0 && index < Count()) FItems.erase(FItems.begin() + index);
}

void TAxisItems::CopyFrom(const TAxisItems& source) {
  FFormat->Assign(*source.FFormat);
  FAutomatic = source.FAutomatic;
  // From an automatic source only the format and the flag are copied.
  if (source.FAutomatic) return;
  FItems.clear();
  // Each copy starts from value 0 and takes its value, text and format from the source item.
  for (const auto& item : source.FItems) Add(0).Assign(*item);
}

PLO_PUBLISH(TChartAxis, TCollectionItem, table) {
  using A = TChartAxis;
  table.Bool("Automatic", &A::Automatic, &A::SetAutomatic, true);
  table.Bool("AutomaticMaximum", &A::AutomaticMaximum, &A::SetAutomaticMaximum, true);
  table.Bool("AutomaticMinimum", &A::AutomaticMinimum, &A::SetAutomaticMinimum, true);
  table.Object("Axis", &A::Axis);
  // The instance default follows the localised default format, so an untouched format is not
  // written out.
  table.String("AxisValuesFormat", &A::AxisValuesFormat, &A::SetAxisValuesFormat, QStringLiteral("#,##0.###"))
      .InstanceDefault([](const A&) { return PloConst::PloMsgDefaultValueFormat; });
  table.String("DateTimeFormat", &A::DateTimeFormat, &A::SetDateTimeFormat);
  table.Float("EndPosition", &A::EndPosition, &A::SetEndPosition, 100.0).Range(-AxisPositionLimit, AxisPositionLimit);
  table.Bool("ExactDateTime", &A::ExactDateTime, &A::SetExactDateTime, true);
  table.Object("Grid", &A::Grid);
  table.Bool("Horizontal", &A::Horizontal, &A::SetHorizontal, false).InstanceDefault(&A::DefaultHorizontal);
  table.Float("Increment", &A::Increment, &A::SetIncrement, 0.0);
  table.Bool("Inverted", &A::Inverted, &A::SetInverted, false);
  table.Bool("Labels", &A::Labels, &A::SetLabels, true);
  table.Enum("LabelsAlign", &A::LabelsAlign, &A::SetLabelsAlign, alDefault);
  table.Bool("LabelsAlternate", &A::LabelsAlternate, &A::SetLabelsAlternate, false);
  table.Integer("LabelsAngle", &A::LabelsAngle, &A::SetLabelsAngle, 0);
  table.Bool("LabelsBehind", &A::LabelsBehind, &A::SetLabelsBehind, false);
  table.Bool("LabelsExponent", &A::LabelsExponent, &A::SetLabelsExponent, false);
  table.Object("LabelsAutomatic", &A::LabelsAutomatic);
  table.Object("LabelsFont", &A::LabelsFont);
  table.Object("LabelsFormat", &A::LabelsFormat);
  table.Bool("LabelsGridIgnoresLabelSize", &A::LabelsGridIgnoresLabelSize, &A::SetLabelsGridIgnoresLabelSize,
             false);
  table.Bool("LabelsMultiLine", &A::LabelsMultiLine, &A::SetLabelsMultiLine, false);
  table.Bool("LabelsOnAxis", &A::LabelsOnAxis, &A::SetLabelsOnAxis, true);
  table.Enum("LabelsPosition", &A::LabelsPosition, &A::SetLabelsPosition, lpAtTick);
  table.Integer("LabelsSeparation", &A::LabelsSeparation, &A::SetLabelsSeparation, 10);
  table.Integer("LabelsSize", &A::LabelsSize, &A::SetLabelsSize, 0);
  table.Enum("LabelStyle", &A::LabelStyle, &A::SetLabelStyle, talAuto);
  table.Bool("Logarithmic", &A::Logarithmic, &A::SetLogarithmic, false);
  table.Float("LogarithmicBase", &A::LogarithmicBase, &A::SetLogarithmicBase, 10.0);
  // The ends are stored only where they are not computed from the series.
  table.Float("Maximum", &A::Maximum, &A::SetMaximum).NoDefault().Stored([](const A& a) {
    return !a.AutomaticMaximum();
  });
  table.Integer("MaximumOffset", &A::MaximumOffset, &A::SetMaximumOffset, 0);
  table.Bool("MaximumRound", &A::MaximumRound, &A::SetMaximumRound, false);
  table.Float("Minimum", &A::Minimum, &A::SetMinimum).NoDefault().Stored([](const A& a) {
    return !a.AutomaticMinimum();
  });
  table.Integer("MinimumOffset", &A::MinimumOffset, &A::SetMinimumOffset, 0);
  table.Bool("MinimumRound", &A::MinimumRound, &A::SetMinimumRound, false);
  table.Object("MinorGrid", &A::MinorGrid);
  table.Integer("MinorTickCount", &A::MinorTickCount, &A::SetMinorTickCount, 3).AnyInteger();  // bounded by pixels
  table.Integer("MinorTickLength", &A::MinorTickLength, &A::SetMinorTickLength, 2);
  table.Object("MinorTicks", &A::MinorTicks);
  table.Bool("OtherSide", &A::OtherSide, &A::SetOtherSide, false).InstanceDefault(&A::DefaultOtherSide);
  table.Float("PositionPercent", &A::PositionPercent, &A::SetPositionPercent, 0.0)
      .Range(-AxisPositionLimit, AxisPositionLimit);
  table.Enum("PositionUnits", &A::PositionUnits, &A::SetPositionUnits, muPercent);
  table.Bool("RoundFirstLabel", &A::RoundFirstLabel, &A::SetRoundFirstLabel, true);
  table.Object("Shape", &A::Shape);
  table.Float("StartPosition", &A::StartPosition, &A::SetStartPosition, 0.0)
      .Range(-AxisPositionLimit, AxisPositionLimit);
  table.Collection("SubAxes", [](A& a) -> TPersistent* { return a.SubAxes(); }).Stored([](const A& a) {
    return a.SubAxes()->Count() > 0;
  });
  table.Integer("TickInnerLength", &A::TickInnerLength, &A::SetTickInnerLength, 0);
  table.Integer("TickLength", &A::TickLength, &A::SetTickLength, 4);
  table.Bool("TickOnLabelsOnly", &A::TickOnLabelsOnly, &A::SetTickOnLabelsOnly, true);
  table.Object("Ticks", &A::Ticks);
  table.Object("TicksInner", &A::TicksInner);
  table.Object("Title", &A::Title);
  table.Integer("TitleSize", &A::TitleSize, &A::SetTitleSize, 0);
  table.Bool("UsePartnerAxis", &A::UsePartnerAxis, &A::SetUsePartnerAxis, false);
  table.Bool("Visible", &A::Visible, &A::SetVisible, true).InstanceDefault(&A::DefaultVisible);
  table.Float("ZPosition", &A::ZPosition, &A::SetZPosition, 0.0)
      .InstanceDefault(&A::DefaultZPosition)
      .Range(-AxisPositionLimit, AxisPositionLimit);
  table.Event("OnDrawLabel", &A::OnDrawLabel);
}

// ---- depth axes ----------------------------------------------------------------------------

TChartDepthAxis::TChartDepthAxis(TCollection* collection) : TChartAxis(collection) {
  // Depth axes are hidden by default, use depth positions, and draw nothing in 2D.
  IDepthAxis = true;
  SetDefaultVisible(false);
}

TChartDepthAxis::TChartDepthAxis(IAxisChart* chart, bool otherSide) : TChartAxis(chart, false, otherSide) {
  IDepthAxis = true;
  SetDefaultVisible(false);
}

void TChartDepthAxis::SetLabelsAsSeriesTitles(bool value) {
  SetAndNotify(FLabelsAsSeriesTitles, value, [this] { Repaint(); });
}

void TChartDepthAxis::SetInverted(bool value) {
  TChartAxis::SetInverted(value);
  // The partner is set through the base class' setter, so it does not call back into this one.
  if (FPartner && FPartner->Inverted() != value) FPartner->TChartAxis::SetInverted(value);
}

PLO_PUBLISH(TChartDepthAxis, TChartAxis, table) {
  using D = TChartDepthAxis;
  table.Bool("LabelsAsSeriesTitles", &D::LabelsAsSeriesTitles, &D::SetLabelsAsSeriesTitles, true);
}

// ---- collections ---------------------------------------------------------------------------

TChartCustomAxes::TChartCustomAxes(IAxisChart* chart, TChartAxis* master)
    : TCollection(TChartAxis::StaticClass(), master), FChart(chart), FMaster(master) {}

void TChartCustomAxes::ResetScales(const TChartAxis& axis) {
  // Only direct sub-axes of axis are rescaled; their own SetMinMax carries the range further down.
  for (int i = 0; i < Count(); ++i)
    if (Axis(i)->Master() == &axis) Axis(i)->SetMinMax(axis.Minimum(), axis.Maximum());
}

PLO_PUBLISH(TChartCustomAxes, TCollection, table) {}

// The four side axes and the two depth axes are fixed; the top and right ones start at the back
// (100 %), and the two depth axes are each other's partners.
TChartAxes::TChartAxes(IAxisChart* chart)
    : FChart(chart),
      FLeft(std::make_unique<TChartAxis>(chart, false, false)),
      FTop(std::make_unique<TChartAxis>(chart, true, true)),
      FRight(std::make_unique<TChartAxis>(chart, false, true)),
      FBottom(std::make_unique<TChartAxis>(chart, true, false)),
      FDepth(std::make_unique<TChartDepthAxis>(chart, true)),
      FDepthTop(std::make_unique<TChartDepthAxis>(chart, false)),
      FCustom(std::make_unique<TChartCustomAxes>(chart)) {
  FTop->SetDefaultZPosition(100);
  FRight->SetDefaultZPosition(100);
  FDepth->SetPartner(FDepthTop.get());
  FDepthTop->SetPartner(FDepth.get());
}

TChartAxes::~TChartAxes() {
  // The axes that announce their removal go while every axis is still there to be told.
  for (TChartAxis* axis : Items()) axis->SubAxes()->Clear();
  FCustom->Clear();
}

TAxesView TChartAxes::Items() const {
  // Fixed axes come first in the order left, top, right, bottom, depth, depth-top, then the custom
  // ones.
  return TAxesView({FLeft.get(), FTop.get(), FRight.get(), FBottom.get(), FDepth.get(), FDepthTop.get()}, *FCustom);
}

TChartAxis* TChartAxes::Clicked(int x, int y) const {
  // The first visible axis in Items order that contains the point wins.
  for (TChartAxis* a : Items())
    if (a->Visible() && a->Clicked(x, y)) return a;
  return nullptr;
}

bool TChartAxes::Automatic() const {
  // True only when every axis, custom ones included, is fully automatic.
  for (TChartAxis* a : Items())
    if (!a->Automatic()) return false;
  return true;
}

void TChartAxes::SetAutomatic(bool value) {
  // Applies to every axis, each of which notifies its chart separately.
  for (TChartAxis* a : Items()) a->SetAutomatic(value);
}

void RegisterAxes() {
  // Registers every streamable axis class, so that chart files can name them when read.
  RegisterClasses({&TChartAxis::StaticClass(), &TChartDepthAxis::StaticClass(), &TChartAxisPen::StaticClass(),
                   &TAxisGridPen::StaticClass(), &TChartAxisTitle::StaticClass(),
                   &TChartCustomAxes::StaticClass(), &TAxisItem::StaticClass(), &TAxisLabelsFormat::StaticClass(),
                   &TAxisBackShape::StaticClass()});
}

}  // namespace plo
