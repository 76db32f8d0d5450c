// Axes: settings and their storage, ends, value <-> pixel mapping with the library's
// rounding and saturation, increments from label sizes, date-time steps on the calendar,
// and the value labels an axis generates.
#include "engine/ChartAxis.h"
#include "engine/TestChart.h"
#include "panel/PloConst.h"
#include "platform/Streaming.h"
#include "platform/Streams.h"
#include "support/CanvasSupport.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <climits>
#include <cmath>
#include <limits>

namespace plo {
namespace {

using test::ErrorOf;

// What a chart tells its axes: a panel with a canvas and a chart rectangle, the extremes
// and the series attached to an axis, and the label hook. No axis logic of its own.
class TAxisHost : public TCustomPloPanelExtended, public IAxisChart {
public:
  // The host draws in 2D and starts with a 400 by 400 chart rectangle, so an axis that reads the
  // chart rectangle always finds one; drawing tests replace it with Span.
  explicit TAxisHost(TComponent* owner) : TCustomPloPanelExtended(owner) {
    SetView3D(false);
    SetChartRect(TRect(0, 0, 400, 400));
  }
  TCustomPloPanel& AxisPanel() override { return *this; }
  // Each axis gets the same extremes from the two public fields, whatever the axis. Tests set them
  // to stand for series data when automatic ends are derived or scrolling is bounded.
  double AxisSeriesMinimum(const TChartAxis&) override { return SeriesMinimum; }
  double AxisSeriesMaximum(const TChartAxis&) override { return SeriesMaximum; }
  // The vector is handed back in the order the test set it. That order matters: the first series
  // decides whether an axis shows dates, and the first series labels a pixel that several series
  // share.
  std::vector<TChartSeries*> AxisSeries(const TChartAxis&) override { return Series; }
  void AxisChanged(TChartAxis&) override { ++Changes; }
  // Records each axis that tells the chart it is going away, so the Clear test can count the freed
  // custom axes.
  void AxisRemoved(TChartAxis& axis) override { Removed.push_back(&axis); }
  int AxisWallSize(const TChartAxis&) override { return WallSize; }
  // Every request is logged with its axis, and the answer is the room asked plus ExtraLabelsRoom.
  // For example, 30 asked with 12 extra returns 42, and the axis must place its labels beyond all
  // 42 pixels.
  int CalcPosLabels(const TChartAxis& axis, int room) override {
    LabelsRoomAsked.push_back({&axis, room});
    return room + ExtraLabelsRoom;
  }
  // Behind and Visible live in the host rather than in the axes, so TChartAxes reads and writes
  // these two fields and tests can check them directly.
  bool AxisBehind() override { return Behind; }
  void SetAxisBehind(bool value) override { Behind = value; }
  bool AxisVisible() const override { return Visible; }
  void SetAxisVisible(bool value) override { Visible = value; }
  // Counts each repaint request before handing it on to the panel, so tests can see that a setting
  // change asked for a repaint.
  void Invalidate() override {
    ++Repaints;
    TCustomPloPanelExtended::Invalidate();
  }
  // Returning false without a handler leaves the axis to generate its own value labels. With a
  // handler it returns true after the handler has had its chance to set the value and the stop
  // flag.
  bool GetNextAxisLabel(TChartAxis&, int index, double& value, bool& stop) override {
    if (!OnGetNextAxisLabel) return false;
    OnGetNextAxisLabel(index, value, stop);
    return true;
  }
  std::function<void(int, double&, bool&)> OnGetNextAxisLabel;
  // The handler edits the text in place; without one the axis keeps the text it made.
  void GetAxisLabel(TChartAxis& axis, TChartSeries* series, int index, QString& text) override {
    if (OnGetAxisLabel) OnGetAxisLabel(axis, series, index, text);
  }

  // The extremes every axis gets back from AxisSeriesMinimum and AxisSeriesMaximum; both are 0
  // until a test sets them.
  double SeriesMinimum = 0, SeriesMaximum = 0;
  std::vector<TChartSeries*> Series;
  // Incremented once per AxisChanged, so a test compares counts taken before and after a change.
  int Changes = 0;
  int Repaints = 0;
  std::vector<const TChartAxis*> Removed;
  // Returned for every axis as the width of the 3D wall. CalcAxisRect takes this many extra pixels
  // from the chart rectangle.
  int WallSize = 0;
  // The room each axis' labels asked, in order, and what the chart adds to it.
  std::vector<std::pair<const TChartAxis*, int>> LabelsRoomAsked;
  int ExtraLabelsRoom = 0;
  // Axes start behind the series and visible, as a new chart would have them.
  bool Behind = true;
  bool Visible = true;
  std::function<void(TChartAxis&, TChartSeries*, int, QString&)> OnGetAxisLabel;
};

class ChartAxisTest : public ::testing::Test {
protected:
  // Each test gets a fresh host and a fresh set of axes, so no setting carries over. Axes is
  // declared after Host, so it is destroyed first, while the host it points to still exists.
  void SetUp() override {
    Host = std::make_unique<TAxisHost>(nullptr);
    Axes = std::make_unique<TChartAxes>(Host.get());
  }
  // An axis over `rect` with manual ends, its scale ready for positions and labels.
  void Scale(TChartAxis& axis, double min, double max, const TRect& rect = TRect(0, 0, 400, 400), int depth = 100) {
    axis.SetMinMax(min, max);
    axis.CalcPositions(rect, depth);
    axis.AdjustMaxMin();
  }
  // UpdateDateTime runs first so the axis knows whether its series hold dates before it steps the
  // labels. The values come back in generation order, which for a vertical value axis runs from
  // the top down.
  std::vector<double> LabelValues(TChartAxis& axis) {
    axis.UpdateDateTime();
    axis.GenerateLabels();
    std::vector<double> values;
    for (const TAxisLabel& l : axis.GeneratedLabels()) values.push_back(l.Value);
    return values;
  }
  std::unique_ptr<TAxisHost> Host;
  std::unique_ptr<TChartAxes> Axes;
};

// ---- settings ------------------------------------------------------------------------------

TEST_F(ChartAxisTest, StandardAxesHaveTheirSideAndDepthAxesAreHidden) {
  // Left is vertical on the near side. Top is horizontal on the far side, Right is vertical on the
  // far side, and Bottom is horizontal on the near side.
  EXPECT_FALSE(Axes->Left()->Horizontal());
  EXPECT_FALSE(Axes->Left()->OtherSide());
  EXPECT_TRUE(Axes->Top()->Horizontal());
  EXPECT_TRUE(Axes->Top()->OtherSide());
  EXPECT_FALSE(Axes->Right()->Horizontal());
  EXPECT_TRUE(Axes->Right()->OtherSide());
  EXPECT_TRUE(Axes->Bottom()->Horizontal());
  EXPECT_FALSE(Axes->Bottom()->OtherSide());
  EXPECT_TRUE(Axes->Left()->Visible());
  EXPECT_FALSE(Axes->Depth()->Visible());
  EXPECT_FALSE(Axes->DepthTop()->Visible());
  EXPECT_TRUE(Axes->Depth()->LabelsAsSeriesTitles());
  EXPECT_TRUE(Axes->Depth()->OtherSide()) << "the depth axis lies on the right";
  EXPECT_FALSE(Axes->DepthTop()->OtherSide());
  // The top and right axes stand at the back of the 3D box, their grids too; not stored.
  const TPropInfo* zPosition = TChartAxis::StaticClass().FindProperty(QStringLiteral("ZPosition"));
  const TPropInfo* gridZ = TAxisGridPen::StaticClass().FindProperty(QStringLiteral("ZPosition"));
  for (TChartAxis* axis : {Axes->Top(), Axes->Right()}) {
    EXPECT_EQ(axis->ZPosition(), 100);
    EXPECT_EQ(axis->Grid()->ZPosition(), 100);
    // A ZPosition of 100 is the default for these two axes, so it is left out of storage.
    EXPECT_FALSE(zPosition->IsStored(*axis));
    EXPECT_FALSE(gridZ->IsStored(*axis->Grid()));
  }
  for (TChartAxis* axis : {Axes->Left(), Axes->Bottom()}) {
    EXPECT_EQ(axis->ZPosition(), 0);
    EXPECT_EQ(axis->Grid()->ZPosition(), 0);
  }
  // 0 differs from the right grid's default of 100, so the grid now stores its ZPosition.
  Axes->Right()->Grid()->SetZPosition(0);
  EXPECT_TRUE(gridZ->IsStored(*Axes->Right()->Grid()));
  EXPECT_EQ(Axes->Left()->Axis()->Width(), 2);
  EXPECT_EQ(Axes->Left()->Grid()->Color(), clSilver);
  EXPECT_FALSE(Axes->Left()->MinorGrid()->Visible());
  EXPECT_EQ(Axes->Left()->AxisValuesFormat(), QStringLiteral("#,##0.###"));
  // The side a standard axis was made for is its default: not stored.
  const TPropInfo* horizontal = TChartAxis::StaticClass().FindProperty(QStringLiteral("Horizontal"));
  EXPECT_FALSE(horizontal->IsStored(*Axes->Bottom()));
  EXPECT_FALSE(horizontal->IsStored(*Axes->Left()));
  const TPropInfo* visible = TChartAxis::StaticClass().FindProperty(QStringLiteral("Visible"));
  // Hidden is the depth axis' default, so Visible is stored only once it is switched on.
  EXPECT_FALSE(visible->IsStored(*Axes->Depth()));
  Axes->Depth()->SetVisible(true);
  EXPECT_TRUE(visible->IsStored(*Axes->Depth()));
}

TEST_F(ChartAxisTest, EndsAreStoredOnlyWhereTheyAreNotAutomatic) {
  TChartAxis& axis = *Axes->Left();
  const TPropInfo* maximum = TChartAxis::StaticClass().FindProperty(QStringLiteral("Maximum"));
  const TPropInfo* minimum = TChartAxis::StaticClass().FindProperty(QStringLiteral("Minimum"));
  // With both ends automatic nothing is written for them, whatever values they hold.
  EXPECT_FALSE(maximum->IsStored(axis));
  EXPECT_FALSE(minimum->IsStored(axis));
  // Storage follows the automatic flag, not the value. Turning only the maximum manual stores the
  // maximum even though it is still 0, and leaves the minimum unstored.
  axis.SetAutomaticMaximum(false);
  EXPECT_FALSE(axis.Automatic());
  EXPECT_TRUE(maximum->IsStored(axis)) << "stored even at 0";
  EXPECT_FALSE(minimum->IsStored(axis));
  // Automatic reports true only while both ends are automatic. SetAutomatic sets both flags at
  // once.
  axis.SetAutomaticMaximum(true);
  EXPECT_TRUE(axis.Automatic()) << "both ends automatic again";
  axis.SetAutomatic(false);
  EXPECT_FALSE(axis.AutomaticMinimum());
  EXPECT_FALSE(axis.AutomaticMaximum());
}

TEST_F(ChartAxisTest, DepthAxesShareInverted) {
  // The two depth axes share one Inverted setting: setting it on either one changes the other.
  Axes->Depth()->SetInverted(true);
  EXPECT_TRUE(Axes->DepthTop()->Inverted());
  Axes->DepthTop()->SetInverted(false);
  EXPECT_FALSE(Axes->Depth()->Inverted());
}

TEST_F(ChartAxisTest, AutomaticOfAllAxes) {
  // TChartAxes::Automatic is true only while every axis has both ends automatic. One SetMinMax
  // makes it false, and Reset gives every axis automatic ends again.
  EXPECT_TRUE(Axes->Automatic());
  Axes->Bottom()->SetMinMax(0, 1);
  EXPECT_FALSE(Axes->Automatic());
  Axes->Reset();
  EXPECT_TRUE(Axes->Automatic());
  EXPECT_TRUE(Axes->Bottom()->AutomaticMinimum());
}

// ---- ends ----------------------------------------------------------------------------------

TEST_F(ChartAxisTest, TheAxesBehindAndVisibleAreTheChartsAndClearFreesTheCustomAxes) {
  // These calls go through IAxisChart, so the host fields change and TChartAxes reads them back
  // from there.
  Axes->SetBehind(false);
  EXPECT_FALSE(Host->Behind);
  EXPECT_FALSE(Axes->Behind());
  EXPECT_TRUE(Axes->Visible());
  Axes->Hide();
  EXPECT_FALSE(Host->Visible);
  Axes->SetVisible(true);
  EXPECT_TRUE(Host->Visible);

  // Two custom axes on top of the six standard ones make eight items.
  Axes->CustomAxes()->AddAxis();
  Axes->CustomAxes()->AddAxis();
  ASSERT_EQ(Axes->Items().size(), 8u);
  // Clear frees only the custom axes. Each freed axis reports itself through AxisRemoved, which
  // the host records.
  Axes->Clear();
  EXPECT_EQ(Axes->CustomAxes()->Count(), 0);
  EXPECT_EQ(Host->Removed.size(), 2u) << "each freed custom axis tells its chart";
  EXPECT_EQ(Axes->Items().size(), 6u) << "the standard axes stay";
}

TEST_F(ChartAxisTest, SetMinMaxOrdersWidensAndSwitchesAutomaticOff) {
  TChartAxis& axis = *Axes->Left();
  // Equal ends are widened by 1e-10 on each side so the range is never zero. SetMinMax also
  // switches both ends to manual.
  axis.SetMinMax(5, 5);
  EXPECT_EQ(axis.Minimum(), 5 - 1e-10);
  EXPECT_EQ(axis.Maximum(), 5 + 1e-10);
  EXPECT_FALSE(axis.Automatic());
  EXPECT_FALSE(axis.AutomaticMinimum());
  EXPECT_FALSE(axis.AutomaticMaximum());
  const int changes = Host->Changes;
  // Ends given in reverse order are swapped, and the change is reported to the chart.
  axis.SetMinMax(9, -3);
  EXPECT_EQ(axis.Minimum(), -3);
  EXPECT_EQ(axis.Maximum(), 9);
  EXPECT_GT(Host->Changes, changes);
  const int after = Host->Changes;
  // Setting the ends already in place does not call AxisChanged, so the count stays the same.
  axis.SetMinMax(-3, 9);
  EXPECT_EQ(Host->Changes, after) << "unchanged ends tell nobody";
}

TEST_F(ChartAxisTest, BadSettingsRaiseTheAxisErrorAndKeepTheAxis) {
  TChartAxis& axis = *Axes->Left();
  // A valid state first: ends 0 to 10, increment 2, base 10. Each refused change must leave all of
  // it as it was.
  axis.SetMinMax(0, 10);
  axis.SetIncrement(2);
  axis.SetLogarithmicBase(10);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void()> change;
    QString message;
  };
  const Case cases[] = {
      {"minimum above maximum", [&] { axis.SetMinimum(11); }, PloConst::PloMsgAxisMinAboveMax},
      {"minimum NaN", [&] { axis.SetMinimum(nan); }, PloConst::PloMsgAxisMinAboveMax},
      {"maximum below minimum", [&] { axis.SetMaximum(-1); }, PloConst::PloMsgAxisMaxBelowMin},
      {"SetMinMax with NaN", [&] { axis.SetMinMax(0, nan); }, PloConst::PloMsgAxisMaxBelowMin},
      {"negative increment", [&] { axis.SetIncrement(-1); }, PloConst::PloMsgAxisIncrementNegative},
      {"NaN increment", [&] { axis.SetIncrement(nan); }, PloConst::PloMsgAxisIncrementNegative},
      {"base 1", [&] { axis.SetLogarithmicBase(1); }, PloConst::PloMsgAxisLogBase},
      {"base 0", [&] { axis.SetLogarithmicBase(0); }, PloConst::PloMsgAxisLogBase},
      {"negative base", [&] { axis.SetLogarithmicBase(-2); }, PloConst::PloMsgAxisLogBase},
  };
  // Each bad setting throws an AxisException with the listed message. NaN is reported with the
  // same message as the ordinary fault of that setter: a NaN minimum as "above maximum", a NaN
  // maximum in SetMinMax as "below minimum", a NaN increment as "negative".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf<AxisException>(c.change), c.message);
    EXPECT_EQ(axis.Minimum(), 0);
    EXPECT_EQ(axis.Maximum(), 10);
    EXPECT_EQ(axis.Increment(), 2);
    EXPECT_EQ(axis.LogarithmicBase(), 10);
    // A refused change must not switch the maximum back to automatic either.
    EXPECT_FALSE(axis.AutomaticMaximum());
  }
}

TEST_F(ChartAxisTest, PositionsAPaintCannotUseAreRefusedByNameAndKeepTheOldValue) {
  TChartAxis& axis = *Axes->Left();
  struct Setting {
    const char* name;
    std::function<void(double)> set;
    std::function<double()> get;
  };
  const Setting settings[] = {
      {"StartPosition", [&](double v) { axis.SetStartPosition(v); }, [&] { return axis.StartPosition(); }},
      {"EndPosition", [&](double v) { axis.SetEndPosition(v); }, [&] { return axis.EndPosition(); }},
      {"PositionPercent", [&](double v) { axis.SetPositionPercent(v); }, [&] { return axis.PositionPercent(); }},
      {"ZPosition", [&](double v) { axis.SetZPosition(v); }, [&] { return axis.ZPosition(); }},
      {"Grid.ZPosition", [&](double v) { axis.Grid()->SetZPosition(v); }, [&] { return axis.Grid()->ZPosition(); }},
  };
  // Not a number, both infinities, a value far out of pixel range, and -10000.5, just past the
  // lowest value accepted.
  const double unusable[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e308, -10000.5};
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.name);
    // 12.5 is set first so the test can check that a refused value leaves it in place.
    s.set(12.5);
    for (double v : unusable) {
      // The message names the property, so the caller can tell which setting was refused.
      const QString message = ErrorOf<AxisException>([&] { s.set(v); });
      EXPECT_TRUE(message.startsWith(QStringLiteral("Invalid property value for %1: ").arg(QLatin1String(s.name))))
          << message.toStdString();
      EXPECT_EQ(s.get(), 12.5);
    }
    // -10000 itself is accepted for every one of these settings, so the lower limit is inclusive.
    s.set(-10000);  // the limits themselves are usable
    EXPECT_EQ(s.get(), -10000);
  }
}

TEST_F(ChartAxisTest, LogarithmicRefusedWhileAnEndInEffectIsNegative) {
  TChartAxis& axis = *Axes->Left();
  // Scale makes -5 the minimum in effect, and SetLogarithmic checks the ends in effect.
  Scale(axis, -5, 10);
  EXPECT_EQ(ErrorOf<AxisException>([&] { axis.SetLogarithmic(true); }), PloConst::PloMsgAxisLogNegative);
  EXPECT_FALSE(axis.Logarithmic());
  // A minimum of 0 is not negative, so logarithmic is allowed; only ends below zero refuse it.
  Scale(axis, 0, 10);
  axis.SetLogarithmic(true);
  EXPECT_TRUE(axis.Logarithmic());
}

TEST_F(ChartAxisTest, AutomaticEndsComeFromTheSeriesAndRoundToTheIncrement) {
  TChartAxis& axis = *Axes->Left();
  Host->SeriesMinimum = 3;
  Host->SeriesMaximum = 97;
  // Depth 0 is enough for a vertical axis. AdjustMaxMin then takes both automatic ends unchanged
  // from the host's series extremes, 3 and 97.
  axis.CalcPositions(TRect(0, 0, 400, 400), 0);
  axis.AdjustMaxMin();
  EXPECT_EQ(axis.IMinimum, 3);
  EXPECT_EQ(axis.IMaximum, 97);
  // With increment 10 and rounding on, 3 rounds down to 0 and 97 rounds up to 100.
  axis.SetIncrement(10);
  axis.SetMaximumRound(true);
  axis.SetMinimumRound(true);
  axis.AdjustMaxMin();
  EXPECT_EQ(axis.IMinimum, 0);
  EXPECT_EQ(axis.IMaximum, 100);
  // A manual end is neither taken from the series nor rounded.
  axis.SetAutomaticMaximum(false);
  axis.SetMaximum(95);
  axis.AdjustMaxMin();
  EXPECT_EQ(axis.IMaximum, 95);
  EXPECT_EQ(axis.IMinimum, 0);
}

// ---- value -> pixel ------------------------------------------------------------------------

enum TAxisKind { Bottom, Left, DepthAxis };

// kind picks the axis, rect is the chart rectangle, value is the value mapped, and expected is the
// pixel it must land on.
struct TPositionCase {
  const char* name;
  TAxisKind kind;
  bool inverted, logarithmic;
  double min, max;
  TRect rect;
  double value;
  int expected;
};

// Prints a case by its name in gtest failure messages instead of dumping raw bytes.
void PrintTo(const TPositionCase& c, std::ostream* os) { *os << c.name; }

class ChartAxisPositionTest : public ChartAxisTest, public ::testing::WithParamInterface<TPositionCase> {};

// Inverted is set before Scale so the pixel span is built already inverted. Logarithmic is set
// after Scale, so the negative-end check in SetLogarithmic sees the case's own ends.
TEST_P(ChartAxisPositionTest, MapsValueToPixel) {
  const TPositionCase& c = GetParam();
  TChartAxis& axis = c.kind == Bottom ? *Axes->Bottom() : c.kind == Left ? *Axes->Left() : *Axes->Depth();
  axis.SetInverted(c.inverted);
  Scale(axis, c.min, c.max, c.rect, 100);
  axis.SetLogarithmic(c.logarithmic);
  // CalcPosValue and the direction-specific call must agree: CalcXPosValue for the bottom axis,
  // CalcYPosValue for the left and depth axes.
  EXPECT_EQ(axis.CalcPosValue(c.value), c.expected);
  EXPECT_EQ(c.kind == Bottom ? axis.CalcXPosValue(c.value) : axis.CalcYPosValue(c.value), c.expected);
  // The frozen mapping that series use for many values gives the same pixel.
  if (c.kind != DepthAxis) {
    EXPECT_EQ((c.kind == Bottom ? axis.XPixelMapping() : axis.YPixelMapping()).Pos(c.value), c.expected);
  }
}

// Shared inputs for the position cases: infinity and NaN test saturation and the fallback pixel.
const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
const TRect Five(0, 0, 5, 5);
// The span runs from left 100 to right 500 and from top 50 to bottom 450.
const TRect Span(100, 50, 500, 450);  // 400 pixels each way

// Worked cases over Span, 400 pixels per axis. Linear 0 to 100 horizontal maps 25 to 100 + 100 =
// 200; inverted, 500 - 100 = 400; vertical, 450 - 100 = 350. Logarithmic 1 to 1000 puts 10 a third
// of the way, 100 + 133.3 = 233, and 100 two thirds up, 450 - 266.7 = 183. The depth axis maps 3
// of 0 to 10 over depth 100 to 30. Huge values clamp at plus or minus 32767, upwards being
// negative on a vertical axis. NaN lands on the start pixel.
INSTANTIATE_TEST_SUITE_P(
    Positions, ChartAxisPositionTest,
    ::testing::Values(
        // Banker's rounding of the offset: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
        TPositionCase{"LinearRoundsHalfDown", Bottom, false, false, 0, 10, Five, 1, 0},
        TPositionCase{"LinearRoundsHalfUp", Bottom, false, false, 0, 10, Five, 3, 2},
        TPositionCase{"LinearRoundsHalfToEven", Bottom, false, false, 0, 10, Five, 5, 2},
        // Vertical: the end pixel less the rounded offset (5 - Round(2.5) = 3, not Round(2.5) = 2).
        TPositionCase{"VerticalRoundsTheOffset", Left, false, false, 0, 10, Five, 5, 3},
        TPositionCase{"LinearHorizontal", Bottom, false, false, 0, 100, Span, 25, 200},
        TPositionCase{"InvertedHorizontal", Bottom, true, false, 0, 100, Span, 25, 400},
        TPositionCase{"LinearVertical", Left, false, false, 0, 100, Span, 25, 350},
        TPositionCase{"InvertedVertical", Left, true, false, 0, 100, Span, 25, 150},
        TPositionCase{"InvertedVerticalMaximumAtBottom", Left, true, false, 0, 100, Span, 100, 450},
        TPositionCase{"LogHorizontal", Bottom, false, true, 1, 1000, Span, 10, 233},
        TPositionCase{"LogHorizontalInverted", Bottom, true, true, 1, 1000, Span, 10, 367},
        TPositionCase{"LogVertical", Left, false, true, 1, 1000, Span, 100, 183},
        TPositionCase{"LogVerticalInverted", Left, true, true, 1, 1000, Span, 100, 317},
        TPositionCase{"LogZeroAtHorizontalStart", Bottom, false, true, 1, 1000, Span, 0, 100},
        TPositionCase{"LogNegativeAtInvertedHorizontalEnd", Bottom, true, true, 1, 1000, Span, -3, 500},
        TPositionCase{"LogZeroAtVerticalEnd", Left, false, true, 1, 1000, Span, 0, 450},
        TPositionCase{"Depth", DepthAxis, false, false, 0, 10, Span, 3, 30},
        TPositionCase{"DepthInverted", DepthAxis, true, false, 0, 10, Span, 3, 70},
        TPositionCase{"HugeSaturates", Bottom, false, false, 0, 100, Span, 1e300, 32767},
        TPositionCase{"HugeNegativeSaturates", Bottom, false, false, 0, 100, Span, -1e300, -32767},
        TPositionCase{"InfinitySaturates", Bottom, false, false, 0, 100, Span, Inf, 32767},
        TPositionCase{"VerticalHugeSaturatesUpwards", Left, false, false, 0, 100, Span, 1e300, -32767},
        TPositionCase{"InvertedHugeSaturates", Bottom, true, false, 0, 100, Span, 1e300, -32767},
        TPositionCase{"LogInfinitySaturates", Bottom, false, true, 1, 1000, Span, Inf, 32767},
        TPositionCase{"DepthHugeSaturates", DepthAxis, false, false, 0, 10, Span, -Inf, -32767},
        TPositionCase{"NaNAtHorizontalStart", Bottom, false, false, 0, 100, Span, NaN, 100},
        TPositionCase{"NaNAtVerticalStart", Left, false, false, 0, 100, Span, NaN, 50},
        TPositionCase{"LogNaNAtStart", Left, false, true, 1, 1000, Span, NaN, 50}),
    [](const ::testing::TestParamInfo<TPositionCase>& info) { return std::string(info.param.name); });

// A zero range must not divide by zero. With both ends in effect at 5, every value, even -1e300 or
// NaN, maps to the centre (100 + 500) / 2 = 300, and any size is 0 pixels.
TEST_F(ChartAxisTest, ZeroRangeMapsEveryValueToTheCentre) {
  TChartAxis& axis = *Axes->Bottom();
  axis.SetMinMax(5, 5);
  axis.CalcPositions(Span, 0);
  axis.AdjustMaxMin();
  // SetMinMax alone would widen the ends, so they are forced equal here and the positions
  // recalculated.
  axis.IMinimum = axis.IMaximum = 5;  // what a tool or series may leave in effect
  axis.CalcPositions(Span, 0);
  EXPECT_EQ(axis.CalcPosValue(-1e300), 300);
  EXPECT_EQ(axis.CalcPosValue(NaN), 300);
  EXPECT_EQ(axis.CalcSizeValue(10), 0);
}

TEST_F(ChartAxisTest, StartAndEndPositionsShortenThePixelSpan) {
  TChartAxis& axis = *Axes->Bottom();
  // Start 25 % and end 75 % of the 400-pixel span give 100 + 100 = 200 and 100 + 300 = 400, with
  // the centre at 300.
  axis.SetStartPosition(25);
  axis.SetEndPosition(75);
  Scale(axis, 0, 10, Span);
  EXPECT_EQ(axis.IStartPos, 200);
  EXPECT_EQ(axis.IEndPos, 400);
  EXPECT_EQ(axis.ICenterPos, 300);
  EXPECT_EQ(axis.CalcPosValue(0), 200);
  EXPECT_EQ(axis.CalcPosValue(10), 400);
}

// pixel is the input and expected the value it must give back; logarithmic cases use a scale of 1
// to 10000.
struct TPointCase {
  const char* name;
  TAxisKind kind;
  bool inverted, logarithmic;
  int pixel;
  double expected;
};

void PrintTo(const TPointCase& c, std::ostream* os) { *os << c.name; }

class ChartAxisPointTest : public ChartAxisTest, public ::testing::WithParamInterface<TPointCase> {};

// A linear case maps 200 to (200 - 100) / 400 × 100 = 25. A logarithmic case maps 200 to 10^(4 ×
// 100 / 400) = 10. On the vertical axis 150 gives (450 - 150) / 400 × 100 = 75.
TEST_P(ChartAxisPointTest, MapsPixelToValue) {
  const TPointCase& c = GetParam();
  TChartAxis& axis = c.kind == Bottom ? *Axes->Bottom() : *Axes->Left();
  axis.SetInverted(c.inverted);
  Scale(axis, c.logarithmic ? 1 : 0, c.logarithmic ? 10000 : 100, Span);
  axis.SetLogarithmic(c.logarithmic);
  EXPECT_NEAR(axis.CalcPosPoint(c.pixel), c.expected, 1e-9);
  // Where a value is expected, mapping it back must return to within half a pixel of where it came
  // from.
  if (!std::isnan(c.expected)) {
    EXPECT_NEAR(axis.CalcPosValue(axis.CalcPosPoint(c.pixel)), c.pixel, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, ChartAxisPointTest,
                         ::testing::Values(TPointCase{"Horizontal", Bottom, false, false, 200, 25},
                                           TPointCase{"HorizontalInverted", Bottom, true, false, 200, 75},
                                           TPointCase{"Vertical", Left, false, false, 150, 75},
                                           TPointCase{"VerticalInverted", Left, true, false, 150, 25},
                                           TPointCase{"LogHorizontal", Bottom, false, true, 200, 10},
                                           TPointCase{"LogHorizontalStart", Bottom, false, true, 100, 1},
                                           TPointCase{"LogVerticalStart", Left, false, true, 50, 10000},
                                           TPointCase{"LogVerticalInvertedStart", Left, true, true, 50, 1},
                                           TPointCase{"LogVertical", Left, false, true, 350, 10}),
                         [](const ::testing::TestParamInfo<TPointCase>& info) { return std::string(info.param.name); });

TEST_F(ChartAxisTest, SizeOfAValueSpan) {
  TChartAxis& axis = *Axes->Bottom();
  // 0 to 100 over 400 pixels is 4 pixels per unit. 25 units take 100 pixels, and the span between
  // 20 and 30 takes 40. A huge size saturates at 32767, and NaN gives 0.
  Scale(axis, 0, 100, Span);
  EXPECT_EQ(axis.CalcSizeValue(25), 100);
  EXPECT_EQ(axis.CalcSizeValue(30, 20), 40);
  EXPECT_EQ(axis.CalcSizeValue(1e300), 32767);
  EXPECT_EQ(axis.CalcSizeValue(NaN), 0);
}

// ---- increments ----------------------------------------------------------------------------

TEST(NextStep, FollowsTheOneTwoFiveSeries) {
  struct Case {
    double x, expected;
  };
  // The next value strictly above x in the 1, 2, 5 series of each decade: 1 goes to 2, 5 to 10,
  // 1999 to 2000, and 0.02 to 0.05.
  const Case cases[] = {{0.3, 0.5}, {1, 2}, {3, 5}, {5, 10}, {7, 10}, {20, 50}, {50, 100}, {1999, 2000}, {0.02, 0.05}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NextStep(c.x), c.expected) << c.x;
}

// From the smallest denormal up, every step is larger than the one before, and the series
// reaches 1 in three steps per decade (1e-308 is the first whole decade the steps reach).
TEST(NextStep, EveryPositiveNumberGrowsAndTheSeriesReachesOneFromTheSmallest) {
  // Growth holds from the smallest denormal to very large numbers, and for values a single ulp
  // away from 1 and 2.
  for (double x : {std::numeric_limits<double>::denorm_min(), 1e-320, std::numeric_limits<double>::min(), 1e-300,
                   1.0000000000000002, 1.9999999999999998, 1e300})
    EXPECT_GT(NextStep(x), x) << x;
  int steps = 0;
  // The loop stops after 10000 steps, so a series that stalled would fail rather than hang. The
  // ASSERT stops at the first step that does not grow.
  for (double x = std::numeric_limits<double>::denorm_min(); x < 1 && steps < 10000; ++steps) {
    const double next = NextStep(x);
    ASSERT_GT(next, x) << "step " << steps;
    x = next;
  }
  // Three steps per decade over 308 decades, plus a few for the denormal start.
  EXPECT_LE(steps, 3 * 308 + 3);
}

TEST(NextStep, NumbersWithoutANextStepGiveOne) {
  // Zero, negatives, infinities and NaN have no next step in the series and all give 1.
  for (double x : {0.0, -0.0, -3.0, -Inf, Inf, NaN}) EXPECT_EQ(NextStep(x), 1) << x;
}

TEST_F(ChartAxisTest, FourHundredPixelsOfTwentyPixelLabelsGetIncrementTen) {
  // 20 pixels plus 10 % separation: 22 per label, 18 labels; 100 / 19 = 5.26 -> 10.
  TChartAxis& axis = *Axes->Left();
  // 0 to 100 over a 400-pixel vertical axis.
  Scale(axis, 0, 100, TRect(0, 0, 400, 400));
  EXPECT_EQ(axis.CalcXYIncrement(20), 10);
  axis.SetLabelsSeparation(0);
  EXPECT_EQ(axis.CalcXYIncrement(20), 5) << "without separation 20 labels fit: 100 / 21 -> 5";
  axis.SetLabelsSeparation(10);
  axis.SetIncrement(10);
  // Value labels every 10 from 0 to 100 make the eleven labels checked below.
  axis.SetLabelStyle(talValue);
  EXPECT_EQ(LabelValues(axis), (std::vector<double>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}))
      << "generated from the top down";
  const std::vector<TAxisLabel>& labels = axis.GeneratedLabels();
  // The first label generated is the maximum, at the top pixel 0; the minimum sits at the bottom,
  // 400.
  EXPECT_EQ(labels.front().Pos, 0);
  EXPECT_EQ(labels.back().Pos, 400);
  EXPECT_EQ(labels[1].Text, QStringLiteral("90"));
}

TEST_F(ChartAxisTest, IncrementLeavesRoomForTheMeasuredLabels) {
  // Label sizes come from the canvas: the labels chosen never overlap their neighbours.
  TChartAxis& horizontal = *Axes->Bottom();
  // 0 to 123456 over 300 pixels. The increment's pixel size must be at least as wide as the wider
  // of the two sample label texts.
  Scale(horizontal, 0, 123456, TRect(0, 0, 300, 300));
  const double increment = horizontal.CalcIncrement();
  const int widest = std::max(horizontal.LabelWidth(120000), horizontal.LabelWidth(123456));
  EXPECT_GE(horizontal.CalcSizeValue(increment), widest);
  TChartAxis& vertical = *Axes->Left();
  // A vertical axis checks the same rule against label height instead of width.
  Scale(vertical, 0, 1, TRect(0, 0, 300, 300));
  const double vIncrement = vertical.CalcIncrement();
  EXPECT_GE(vertical.CalcSizeValue(vIncrement), vertical.LabelHeight(0.5));
}

TEST_F(ChartAxisTest, IncrementEdgeCases) {
  TChartAxis& axis = *Axes->Left();
  Scale(axis, 0, 100);
  // A 300-pixel label on a 400-pixel axis leaves room for one label, so the increment covers the
  // whole range of 100.
  EXPECT_EQ(axis.CalcXYIncrement(300), 100) << "one label: the whole range";
  // A 1000-pixel label does not fit at all, and the increment falls back to MinAxisIncrement.
  EXPECT_EQ(axis.CalcXYIncrement(1000), MinAxisIncrement) << "labels longer than the axis: none fits";
  // A range of 1e-300 must still give an increment no smaller than MinAxisIncrement.
  Scale(axis, 0, 1e-300);
  EXPECT_GE(axis.CalcXYIncrement(20), MinAxisIncrement);
  // The requested 3 would need about 33 labels where 18 fit; doubling to 6 needs about 17, which
  // fits.
  axis.SetIncrement(3);
  Scale(axis, 0, 100);
  EXPECT_EQ(axis.CalcXYIncrement(20), 6) << "a desired increment doubles until the labels fit";
  axis.SetIncrement(0);
  const double single = axis.CalcIncrement();
  // Alternating labels use two rows, so twice as many fit and the increment is halved.
  axis.SetLabelsAlternate(true);
  EXPECT_EQ(axis.CalcIncrement(), single / 2) << "two rows of labels";
}

TEST_F(ChartAxisTest, LogarithmicIncrementsArePowersOfTheBase) {
  TChartAxis& axis = *Axes->Left();
  // Six decades from 1 to 1e6; the increment found for 20-pixel labels must be a whole power of
  // 10.
  Scale(axis, 1, 1e6);
  axis.SetLogarithmic(true);
  const double increment = axis.CalcXYIncrement(20);
  const double exponent = std::log10(increment);
  EXPECT_NEAR(exponent, std::round(exponent), 1e-9);
  // Two labels: 2^18 gives four, so the step grows to 2^19; with a base below 1 it grows
  // by the inverse (multiplying by 0.5 would shrink it forever).
  axis.SetLogarithmicBase(0.5);
  EXPECT_EQ(axis.CalcXYIncrement(200), 524288);
}

// ---- date-time steps -------------------------------------------------------------------------

TEST(DateTimeSteps, TableAndSearch) {
  // Step values are in days: a second is 1/86400, fifteen minutes 15/1440, six hours a quarter of
  // a day.
  EXPECT_DOUBLE_EQ(DateTimeStepValue(dtOneSecond), 1.0 / 86400);
  EXPECT_DOUBLE_EQ(DateTimeStepValue(dtFifteenMinutes), 15.0 / 1440);
  EXPECT_DOUBLE_EQ(DateTimeStepValue(dtSixHours), 0.25);
  EXPECT_EQ(DateTimeStepValue(dtOneWeek), 7);
  EXPECT_EQ(DateTimeStepValue(dtHalfMonth), 15);
  EXPECT_EQ(DateTimeStepValue(dtSixMonths), 182);
  EXPECT_EQ(DateTimeStepValue(dtOneYear), 365);
  // NextDateTimeStep gives the next table entry above its argument: 1 day goes to 2, 6.5 days to a
  // week of 7, 1.5 seconds to 5 seconds.
  EXPECT_EQ(NextDateTimeStep(1), 2);
  EXPECT_EQ(NextDateTimeStep(6.5), 7);
  EXPECT_DOUBLE_EQ(NextDateTimeStep(1.5 / 86400), 5.0 / 86400);
  EXPECT_EQ(NextDateTimeStep(200), 365) << "from six months up: a year";
  EXPECT_EQ(NextDateTimeStep(1e-12), 365) << "below a microsecond: a year";
  // FindDateTimeStep matches only an exact table value: 30 days is a month, but 31 is no entry and
  // gives dtNone.
  EXPECT_EQ(FindDateTimeStep(30), dtOneMonth);
  EXPECT_EQ(FindDateTimeStep(1.0 / 24), dtOneHour);
  EXPECT_EQ(FindDateTimeStep(31), dtNone);
}

TEST(DateTimeSteps, RoundToTheCalendar) {
  const double wednesday = EncodeDate(2024, 1, 3) + 0.4;
  // A Wednesday afternoon rounds back two days to a Monday, while a Friday four days past Monday
  // rounds forward three days to the next one.
  EXPECT_EQ(RoundDateToStep(dtOneWeek, wednesday), EncodeDate(2024, 1, 1)) << "weeks start on Monday";
  EXPECT_EQ(RoundDateToStep(dtOneWeek, EncodeDate(2024, 1, 5)), EncodeDate(2024, 1, 8));
  EXPECT_EQ(RoundDateToStep(dtOneDay, wednesday), EncodeDate(2024, 1, 3));
  // A half-month step rounds day 14 down to the 1st and day 20 to the 15th.
  EXPECT_EQ(RoundDateToStep(dtHalfMonth, EncodeDate(2024, 3, 14)), EncodeDate(2024, 3, 1));
  EXPECT_EQ(RoundDateToStep(dtHalfMonth, EncodeDate(2024, 3, 20)), EncodeDate(2024, 3, 15));
  EXPECT_EQ(RoundDateToStep(dtThreeMonths, EncodeDate(2024, 3, 31)), EncodeDate(2024, 3, 1));
  // A year step rounds a leap day back to the first day of its year.
  EXPECT_EQ(RoundDateToStep(dtOneYear, EncodeDate(2024, 2, 29)), EncodeDate(2024, 1, 1));
  EXPECT_EQ(RoundDateToStep(dtOneHour, wednesday), wednesday) << "short steps keep the value";
}

class ChartAxisDateTest : public ChartAxisTest {
protected:
  void SetUp() override {
    // The base SetUp runs first, so Host and Axes exist before the date series is attached.
    ChartAxisTest::SetUp();
    Series = std::make_unique<test::TRectSeries>(nullptr);
    // Only the X values are marked as dates, so the bottom axis is date-time and the left axis is
    // not.
    Series->XValues()->SetDateTime(true);
    Host->Series = {Series.get()};
    Axis = Axes->Bottom();
    // The bottom axis reads the series here so every test starts with it in date-time mode.
    Axis->UpdateDateTime();
  }
  // Down and Up step one calendar step back or forward; passing true to StepDateTime is what makes
  // Up step forward.
  double Down(double value, TDateTimeStep step) { return Axis->StepDateTime(value, DateTimeStepValue(step), step); }
  double Up(double value, TDateTimeStep step) {
    return Axis->StepDateTime(value, DateTimeStepValue(step), step, true);
  }
  std::unique_ptr<test::TRectSeries> Series;
  TChartAxis* Axis = nullptr;
};

TEST_F(ChartAxisDateTest, TheFirstSeriesDecidesWhetherLabelsAreDates) {
  EXPECT_TRUE(Axis->AxisDateTime());
  Axes->Left()->UpdateDateTime();
  EXPECT_FALSE(Axes->Left()->AxisDateTime()) << "the series' Y values are plain numbers";
  // With no series attached, IsDateTime is false again, so it depends on the series present now.
  Host->Series.clear();
  EXPECT_FALSE(Axis->IsDateTime());
}

// A year step from a leap day lands on the last day of February in the year before or after. A
// month step from the 31st lands on the first of a month. Half-month steps move between the 1st
// and the 15th, and a week is exactly seven days.
TEST_F(ChartAxisDateTest, CalendarSteps) {
  struct Case {
    const char* name;
    double from;
    TDateTimeStep step;
    bool up;
    double expected;
  };
  const Case cases[] = {
      {"year down from 29 February", EncodeDate(2024, 2, 29), dtOneYear, false, EncodeDate(2023, 2, 28)},
      {"year up from 29 February", EncodeDate(2024, 2, 29), dtOneYear, true, EncodeDate(2025, 2, 28)},
      {"year down to a leap year", EncodeDate(2025, 3, 1), dtOneYear, false, EncodeDate(2024, 3, 1)},
      {"month down from the 31st", EncodeDate(2024, 3, 31), dtOneMonth, false, EncodeDate(2024, 2, 1)},
      {"month up from the 31st", EncodeDate(2024, 1, 31), dtOneMonth, true, EncodeDate(2024, 2, 1)},
      {"month down across the year", EncodeDate(2024, 1, 1), dtOneMonth, false, EncodeDate(2023, 12, 1)},
      {"six months down", EncodeDate(2024, 3, 1), dtSixMonths, false, EncodeDate(2023, 9, 1)},
      {"half month from the 1st", EncodeDate(2024, 3, 1), dtHalfMonth, false, EncodeDate(2024, 2, 15)},
      {"half month from the 10th", EncodeDate(2024, 3, 10), dtHalfMonth, false, EncodeDate(2024, 3, 1)},
      {"half month from the 20th", EncodeDate(2024, 3, 20), dtHalfMonth, false, EncodeDate(2024, 3, 15)},
      {"half month up from the 20th", EncodeDate(2024, 3, 20), dtHalfMonth, true, EncodeDate(2024, 4, 1)},
      {"half month up from the 1st", EncodeDate(2024, 3, 1), dtHalfMonth, true, EncodeDate(2024, 3, 15)},
      {"a week is seven days", EncodeDate(2024, 3, 10), dtOneWeek, false, EncodeDate(2024, 3, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.up ? Up(c.from, c.step) : Down(c.from, c.step), c.expected);
  }
}

TEST_F(ChartAxisDateTest, PlainStepsWithoutExactDateTime) {
  Axis->SetExactDateTime(false);
  // Without exact date-time, a month is a plain 30 days taken off the value.
  EXPECT_EQ(Down(EncodeDate(2024, 3, 31), dtOneMonth), EncodeDate(2024, 3, 31) - 30);
  // Subtracting 1 from 1e20 leaves 1e20 in double precision, so the result is the value itself.
  EXPECT_EQ(Axis->StepDateTime(1e20, 1, dtNone), 1e20) << "a step lost in rounding leaves the value";
}

TEST_F(ChartAxisDateTest, MonthlyLabelsFallOnTheFirstOfEachMonth) {
  // A one-month increment over about five months and ten days gives six labels, each on the first
  // of a month, generated from the last back to the first.
  Axis->SetIncrement(DateTimeStepValue(dtOneMonth));
  Axis->SetDateTimeFormat(QStringLiteral("yyyy-mm-dd"));
  Scale(*Axis, EncodeDate(2024, 1, 1), EncodeDate(2024, 6, 10), TRect(0, 0, 1000, 100));
  Axis->GenerateLabels();
  QStringList texts;
  for (const TAxisLabel& l : Axis->GeneratedLabels()) texts << l.Text;
  EXPECT_EQ(texts, QStringList({"2024-06-01", "2024-05-01", "2024-04-01", "2024-03-01", "2024-02-01",
                                "2024-01-01"}));
}

TEST_F(ChartAxisDateTest, TheWidestLabelIsMeasuredOnTheCalendarLikeTheLabelsDrawn) {
  // Only the day of the month: every drawn label reads "1", while dates a plain 30 days
  // apart, rounded to 30 days, drift from the 7th of July to the 10th of December.
  Axis->SetIncrement(DateTimeStepValue(dtOneMonth));
  Axis->SetDateTimeFormat(QStringLiteral("d"));
  Scale(*Axis, EncodeDate(2023, 12, 1), EncodeDate(2024, 7, 20), TRect(0, 0, 1000, 100));
  Axis->GenerateLabels();
  for (const TAxisLabel& l : Axis->GeneratedLabels()) ASSERT_EQ(l.Text, QStringLiteral("1"));
  // The canvas measures with the labels' font, so the expected width is one "1" plus the space the
  // axis adds after its widest label.
  Host->Canvas()->AssignFont(*Axis->LabelsFont());
  EXPECT_EQ(Axis->MaxLabelsWidth(),
            Host->Canvas()->TextWidth(QStringLiteral("1")) + Host->Canvas()->TextWidth(QStringLiteral(" ")));
}

TEST_F(ChartAxisDateTest, ThreeDaysChooseAStepFromTheTable) {
  // Three days over 1000 pixels; the increment chosen must be a table step, shrinking as the
  // labels get narrower.
  Scale(*Axis, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 4), TRect(0, 0, 1000, 100));
  struct Case {
    int labelSize;
    TDateTimeStep expected;
  };
  // 1000 pixels (with 10 % separation): 3 labels -> a day, 6 -> 12 hours, 12 -> 6 hours,
  // 77 -> 1 hour.
  for (const Case& c : {Case{303, dtOneDay}, Case{152, dtTwelveHours}, Case{76, dtSixHours}, Case{12, dtOneHour}})
    EXPECT_DOUBLE_EQ(Axis->CalcXYIncrement(c.labelSize), DateTimeStepValue(c.expected)) << c.labelSize;
}

// ---- labels --------------------------------------------------------------------------------

TEST_F(ChartAxisTest, LabelTexts) {
  TChartAxis& axis = *Axes->Left();
  // The default format "#,##0.###" puts in a thousands separator and drops the trailing zero:
  // 1234.5 becomes "1,234.5".
  Scale(axis, 0, 10000);
  EXPECT_EQ(axis.LabelValue(1234.5), QStringLiteral("1,234.5"));
  axis.SetAxisValuesFormat(QStringLiteral("0.00"));
  EXPECT_EQ(axis.LabelValue(2), QStringLiteral("2.00"));
  // For a value label the hook is called with no series and index -1; it can change the text the
  // axis made.
  Host->OnGetAxisLabel = [](TChartAxis&, TChartSeries* series, int index, QString& text) {
    EXPECT_EQ(series, nullptr);
    EXPECT_EQ(index, -1);
    text = QStringLiteral("the chart's ") + text;
  };
  EXPECT_EQ(axis.LabelValue(3), QStringLiteral("the chart's 3.00"));
  // Multi-line turns each space into a line break, applied to the text the hook returned.
  axis.SetLabelsMultiLine(true);
  EXPECT_EQ(axis.LabelValue(3), QStringLiteral("the\rchart's\r3.00")) << "after the chart's hook";
}

// Value texts are kept between passes; what they depend on still shows at once, and the
// chart's OnGetAxisLabel is asked for every label of every pass, as often as in the first.
TEST_F(ChartAxisTest, KeptValueTextsFollowTheirFormatSeparatorsAndTheChartsHandler) {
  // Its destructor resets the process-wide format settings when the test ends, even after a failed
  // assertion, so later tests see the defaults.
  struct TDefaultSettingsAfter {
    ~TDefaultSettingsAfter() { FormatSettings() = TFormatSettings(); }
  } restore;
  TChartAxis& axis = *Axes->Left();
  axis.SetLabelStyle(talValue);
  int asked = 0;
  QString suffix;
  // Counts every call and appends the current suffix, so later steps can change the handler's
  // answer without replacing it.
  Host->OnGetAxisLabel = [&](TChartAxis&, TChartSeries*, int, QString& text) {
    ++asked;
    text += suffix;
  };
  // One full layout pass: ends, room for the labels, the date-time check, then the labels. asked
  // is reset at the start so each pass counts alone.
  const auto pass = [&] {
    asked = 0;
    Scale(axis, -1000, 1000);
    TRect layout(0, 0, 400, 400);
    axis.CalcAxisRect(layout, true);
    axis.UpdateDateTime();
    axis.GenerateLabels();
    QStringList texts;
    for (const TAxisLabel& label : axis.GeneratedLabels()) texts << label.Text;
    return texts;
  };
  const QStringList first = pass();
  const int askedInTheFirst = asked;
  ASSERT_GT(first.size(), 3);
  // The room and increment calculations ask the handler too, so the first pass asks more often
  // than it has labels.
  ASSERT_GT(askedInTheFirst, first.size()) << "the room and the increment ask too";
  EXPECT_EQ(pass(), first);
  EXPECT_EQ(asked, askedInTheFirst) << "the handler is asked again for each kept text";

  struct TStep {
    const char* Name;
    std::function<void()> Change;
    QString Expected1000;  // the text of the label at 1000 after the change
  };
  const TStep steps[] = {
      {"the handler changes its answer", [&] { suffix = QStringLiteral(" m"); }, QStringLiteral("1,000 m")},
      {"the format changes", [&] { axis.SetAxisValuesFormat(QStringLiteral("0.0")); }, QStringLiteral("1000.0 m")},
      {"the decimal separator changes", [&] { FormatSettings().DecimalSeparator = QLatin1Char(';'); },
       QStringLiteral("1000;0 m")},
      {"the format comes back", [&] { axis.SetAxisValuesFormat(PloConst::PloMsgDefaultValueFormat); },
       QStringLiteral("1,000 m")},
      {"the thousand separator changes", [&] { FormatSettings().ThousandSeparator = QLatin1Char('_'); },
       QStringLiteral("1_000 m")},
  };
  // Each step changes one thing the texts depend on. The next pass must show it at once and still
  // ask the handler exactly as often as the first pass did.
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    step.Change();
    const QStringList texts = pass();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), step.Expected1000);
    EXPECT_EQ(asked, askedInTheFirst);
  }
  // Zero and minus zero are told apart as the format tells them apart.
  Host->OnGetAxisLabel = nullptr;
  // The format has a separate section for negatives; the axis must pass minus zero to FormatFloat
  // as it is, so both texts match FormatFloat's own.
  axis.SetAxisValuesFormat(QStringLiteral("0.0;(0.0)"));
  EXPECT_EQ(axis.LabelValue(0.0), FormatFloat(QStringLiteral("0.0;(0.0)"), 0.0));
  EXPECT_EQ(axis.LabelValue(-0.0), FormatFloat(QStringLiteral("0.0;(0.0)"), -0.0));
}

TEST_F(ChartAxisTest, DateLabelsUseTheShortDateOrTimeFormatByRange) {
  test::TRectSeries series(nullptr);
  // Here the Y values are dates, so the left axis formats its labels as dates.
  series.YValues()->SetDateTime(true);
  Host->Series = {&series};
  TChartAxis& axis = *Axes->Left();
  axis.UpdateDateTime();
  const double day = EncodeDate(2024, 5, 6);
  // A range of three days shows the short date, and half a day shows the time of day.
  Scale(axis, day, day + 3);
  EXPECT_EQ(axis.LabelValue(day + 0.5), QStringLiteral("2024-05-06"));
  Scale(axis, day, day + 0.5);
  EXPECT_EQ(axis.LabelValue(day + 0.5), QStringLiteral("12:00"));
}

TEST_F(ChartAxisTest, NoLabelsWhenThereWouldBeTenThousand) {
  TChartAxis& axis = *Axes->Bottom();
  // Every label is treated as one pixel wide, so 20000 fit on the 20000-pixel axis and room never
  // limits them.
  axis.SetLabelsGridIgnoresLabelSize(true);  // every label one pixel: 20000 fit
  axis.SetLabelsSeparation(0);
  axis.SetIncrement(1);
  axis.SetLabelStyle(talValue);
  Scale(axis, 0, 9999, TRect(0, 0, 20000, 10));
  // 0 to 9999 step 1 gives 10000 labels. One label more, over 0 to 10000, and the axis generates
  // none at all, and no ticks either.
  EXPECT_EQ(LabelValues(axis).size(), 10000u);
  Scale(axis, 0, 10000, TRect(0, 0, 20000, 10));
  EXPECT_TRUE(LabelValues(axis).empty());
  EXPECT_TRUE(axis.Tick().empty());
}

TEST_F(ChartAxisTest, TheLowestLabelSurvivesRoundingNoise) {
  // 1.3 - 0.1 - 0.1 is 1.0999999999999999: still the label at the minimum 1.1.
  TChartAxis& axis = *Axes->Left();
  axis.SetIncrement(0.1);
  axis.SetLabelStyle(talValue);
  // Labels at 1.3, 1.2 and 1.1; the third comes out as 1.0999999999999999 and must still count as
  // inside the range.
  Scale(axis, 1.1, 1.3);
  axis.GenerateLabels();
  ASSERT_EQ(axis.GeneratedLabels().size(), 3u);
  EXPECT_EQ(axis.GeneratedLabels().back().Text, QStringLiteral("1.1"));
}

TEST_F(ChartAxisTest, LabelsOnAxisAndTicks) {
  TChartAxis& axis = *Axes->Left();
  axis.SetIncrement(25);
  axis.SetLabelStyle(talValue);
  // Every 25 from 0 to 100 on the vertical span; the ticks sit at the label pixels 50 to 450.
  Scale(axis, 0, 100, Span);
  EXPECT_EQ(LabelValues(axis), (std::vector<double>{100, 75, 50, 25, 0}));
  EXPECT_EQ(axis.Tick(), (std::vector<int>{50, 150, 250, 350, 450}));
  // With labels off the axis, only values strictly between the ends are labelled.
  axis.SetLabelsOnAxis(false);
  EXPECT_EQ(LabelValues(axis), (std::vector<double>{75, 50, 25})) << "strictly inside the span";
  axis.SetLabels(false);
  EXPECT_TRUE(LabelValues(axis).empty());
  EXPECT_TRUE(axis.Tick().empty()) << "ticks only where labels are";
  // Ticks now come from the stepped values even without labels, still keeping out the ends.
  axis.SetTickOnLabelsOnly(false);
  EXPECT_TRUE(LabelValues(axis).empty());
  EXPECT_EQ(axis.Tick(), (std::vector<int>{150, 250, 350})) << "ticks without labels";
  axis.SetLabels(true);
  axis.SetLabelsOnAxis(true);
  // Without rounding, the first label is the maximum 90 itself and stepping by 25 goes on from
  // there.
  axis.SetRoundFirstLabel(false);
  Scale(axis, 0, 90, Span);
  EXPECT_EQ(LabelValues(axis), (std::vector<double>{90, 65, 40, 15}));
}

TEST_F(ChartAxisTest, LogarithmicLabelsArePowers) {
  TChartAxis& axis = *Axes->Bottom();
  axis.SetLabelStyle(talValue);
  Scale(axis, 1, 1000, Span);
  axis.SetLogarithmic(true);
  // Logarithmic labels from 1 to 1000 are the powers of 10, from the lowest up.
  EXPECT_EQ(LabelValues(axis), (std::vector<double>{1, 10, 100, 1000}));
  // No power of 10 lies between 2 and 5, so the labels must still begin near 2 and end near 5.
  Scale(axis, 2, 5, Span);
  const std::vector<double> inside = LabelValues(axis);
  ASSERT_FALSE(inside.empty()) << "no power inside: every tenth of the first power";
  EXPECT_GE(inside.front(), 2);
  EXPECT_LT(inside.front(), 2.1 + 1e-9);
  EXPECT_LE(inside.back(), 5);
  EXPECT_GT(inside.back(), 4.9 - 1e-9);
}

TEST_F(ChartAxisTest, LabelStyleFollowsTheAttachedSeries) {
  TChartAxis& axis = *Axes->Bottom();
  // An axis with no series draws no labels.
  EXPECT_EQ(axis.CalcLabelStyle(), talNone) << "no series";
  test::TRectSeries series(nullptr);
  series.AddXY(1, 2);
  Host->Series = {&series};
  EXPECT_EQ(axis.CalcLabelStyle(), talValue);
  // One point with a text of its own turns the automatic style from values to texts.
  series.Labels().SetLabels(0, QStringLiteral("Jan"));
  EXPECT_EQ(axis.CalcLabelStyle(), talText);
  // The left axis still shows values, because the point texts belong to the X axis.
  EXPECT_EQ(Axes->Left()->CalcLabelStyle(), talValue) << "the mandatory axis shows values";
  axis.SetLabelStyle(talNone);
  EXPECT_EQ(axis.CalcLabelStyle(), talNone);
}


// ---- labels from the points of a series ------------------------------------------------------

class ChartAxisPointLabelTest : public ChartAxisTest {
protected:
  void SetUp() override {
    ChartAxisTest::SetUp();
    // Twelve points at x = 0 to 11 with y = 10x + 5, each named after a month.
    // CalcFirstLastVisibleIndex sets the range of points the axis walks.
    Months = std::make_unique<test::TRectSeries>(nullptr);
    const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    for (int i = 0; i < 12; ++i) Months->AddXY(i, 10 * i + 5, QString::fromLatin1(names[i]));
    Months->CalcFirstLastVisibleIndex();
    Host->Series = {Months.get()};
  }
  // Half the room of a label with the default 10 % separation, from the canvas's widths.
  int Half(TChartAxis& axis, const QString& text) {
    Host->Canvas()->AssignFont(*axis.LabelsFont());
    const int width = Host->Canvas()->TextWidth(text);
    return (width + width * 10 / 50) / 2;
  }
  std::unique_ptr<test::TRectSeries> Months;
};

TEST_F(ChartAxisPointLabelTest, EveryTextWhenThereIsRoom) {
  TChartAxis& axis = *Axes->Bottom();
  // 5000 pixels leave room for every month, so all 12 texts appear in point order.
  Scale(axis, 0, 11, TRect(0, 0, 5000, 100));
  ASSERT_EQ(axis.CalcLabelStyle(), talText);
  axis.GenerateLabels();
  ASSERT_EQ(axis.GeneratedLabels().size(), 12u);
  EXPECT_EQ(axis.GeneratedLabels()[8].Text, QStringLiteral("September"));
  EXPECT_EQ(axis.GeneratedLabels()[8].Value, 8);
  // Each label sits at the pixel of its point's X value.
  EXPECT_EQ(axis.GeneratedLabels()[8].Pos, axis.CalcPosValue(8));
}

TEST_F(ChartAxisPointLabelTest, OnANarrowAxisOnlyLabelsThatDoNotOverlapThePreviousOne) {
  TChartAxis& axis = *Axes->Bottom();
  // 300 pixels are too few for all twelve, so some months are left out.
  Scale(axis, 0, 11, TRect(0, 0, 300, 100));
  axis.GenerateLabels();
  const std::vector<TAxisLabel>& labels = axis.GeneratedLabels();
  ASSERT_GE(labels.size(), 2u);
  ASSERT_LT(labels.size(), 12u);
  EXPECT_EQ(labels.front().Text, QStringLiteral("January"));
  for (size_t i = 1; i < labels.size(); ++i) {
    SCOPED_TRACE(labels[i].Text.toStdString());
    // Two neighbouring labels are at least half of each one's room apart.
    EXPECT_GE(labels[i].Pos - labels[i - 1].Pos, Half(axis, labels[i].Text) + Half(axis, labels[i - 1].Text));
  }
  // Every month left out would have reached into the label before it.
  size_t drawn = 0;
  for (int month = 0; month < 12; ++month) {
    const QString text = Months->Labels()[month];
    if (drawn < labels.size() && labels[drawn].Text == text) {
      ++drawn;
      continue;
    }
    // January is always drawn, so drawn is at least 1 here and the previous label exists.
    const TAxisLabel& previous = labels[drawn - 1];
    EXPECT_LT(axis.CalcPosValue(month) - previous.Pos, Half(axis, text) + Half(axis, previous.Text))
        << text.toStdString();
  }
  // With no separation every label is drawn, even where texts touch.
  axis.SetLabelsSeparation(0);
  axis.GenerateLabels();
  EXPECT_EQ(axis.GeneratedLabels().size(), 12u) << "separation 0 draws every label";
}

TEST_F(ChartAxisPointLabelTest, APixelWithATickGetsNoLabelFromALaterPoint) {
  // A second series on the same X values: every pixel it would label is one of the months'.
  test::TRectSeries others(nullptr);
  // A second series with the same X values, named "Other 0" to "Other 11".
  for (int i = 0; i < 12; ++i) others.AddXY(i, 1, QStringLiteral("Other %1").arg(i));
  others.CalcFirstLastVisibleIndex();
  Host->Series = {Months.get(), &others};
  TChartAxis& axis = *Axes->Bottom();
  const auto labelTexts = [&] {
    QStringList texts;
    for (const TAxisLabel& l : axis.GeneratedLabels()) texts << l.Text;
    return texts;
  };
  const auto expectOneTickPerPixel = [&] {
    std::vector<int> ticks = axis.Tick();
    std::sort(ticks.begin(), ticks.end());
    EXPECT_EQ(std::adjacent_find(ticks.begin(), ticks.end()), ticks.end()) << "a pixel ticked twice";
  };

  // Ticks go to every point, drawn or not, so the first series claims all twelve pixels.
  axis.SetTickOnLabelsOnly(false);
  Scale(axis, 0, 11, TRect(0, 0, 5000, 100));
  axis.GenerateLabels();
  QStringList months;
  for (int i = 0; i < 12; ++i) months << Months->Labels()[i];
  EXPECT_EQ(labelTexts(), months) << "only the first series labels the shared pixels";
  EXPECT_EQ(axis.Tick().size(), 12u);
  expectOneTickPerPixel();

  // With ticks on labels only, a month left out for room leaves its pixel without a tick,
  // so the later series may label it.
  axis.SetTickOnLabelsOnly(true);
  Scale(axis, 0, 11, TRect(0, 0, 300, 100));
  axis.GenerateLabels();
  const QStringList texts = labelTexts();
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts.front(), QStringLiteral("January"));
  // With ticks only on drawn labels, pixels freed by left-out months can be labelled by the second
  // series.
  EXPECT_FALSE(texts.filter(QStringLiteral("Other")).isEmpty()) << texts.join(QLatin1Char(',')).toStdString();
  ASSERT_EQ(axis.Tick().size(), axis.GeneratedLabels().size());
  // Ticks and labels match one for one, in the same order.
  for (size_t i = 0; i < axis.Tick().size(); ++i) EXPECT_EQ(axis.Tick()[i], axis.GeneratedLabels()[i].Pos);
  expectOneTickPerPixel();
}

TEST_F(ChartAxisPointLabelTest, ThePointsOutsideTheRangeAndTheChartsTexts) {
  TChartAxis& axis = *Axes->Bottom();
  // Only point labels pass a series. Clearing April's text drops its label; May's text is
  // replaced.
  Host->OnGetAxisLabel = [](TChartAxis&, TChartSeries* series, int index, QString& text) {
    if (series && index == 3) text.clear();        // no label for April
    if (series && index == 4) text = QStringLiteral("Mai");
  };
  // The range 2 to 5 shows points 2 to 5 only.
  Scale(axis, 2, 5, TRect(0, 0, 5000, 100));
  axis.GenerateLabels();
  QStringList texts;
  for (const TAxisLabel& l : axis.GeneratedLabels()) texts << l.Text;
  EXPECT_EQ(texts, QStringList({"March", "Mai", "June"}));
}

TEST_F(ChartAxisPointLabelTest, PointValuesOnTheMandatoryAxis) {
  TChartAxis& axis = *Axes->Left();
  axis.SetLabelStyle(talPointValue);
  // The left axis shows the Y values 5 to 115. Point 2 reads "25" and sits at the pixel of the
  // value 25.
  Scale(axis, 0, 120, TRect(0, 0, 100, 4000));
  axis.GenerateLabels();
  ASSERT_EQ(axis.GeneratedLabels().size(), 12u);
  EXPECT_EQ(axis.GeneratedLabels()[2].Text, QStringLiteral("25"));
  EXPECT_EQ(axis.GeneratedLabels()[2].Pos, axis.CalcPosValue(25));
  TChartAxis& bottom = *Axes->Bottom();
  bottom.SetLabelStyle(talPointValue);
  // On the bottom axis the same style shows each point's X value.
  Scale(bottom, 0, 11, TRect(0, 0, 5000, 100));
  bottom.GenerateLabels();
  ASSERT_EQ(bottom.GeneratedLabels().size(), 12u);
  EXPECT_EQ(bottom.GeneratedLabels()[2].Text, QStringLiteral("2")) << "the X value on the other axis";
}

TEST_F(ChartAxisPointLabelTest, PointTextsAreMeasuredOncePerLayoutPass) {
  int asked = 0;
  // Counts only point-label calls, which pass a series; value-label calls pass none.
  Host->OnGetAxisLabel = [&](TChartAxis&, TChartSeries* series, int, QString&) { asked += series ? 1 : 0; };
  // A two-line text for May makes its label the tallest and widest.
  Months->Labels().SetLabels(4, QStringLiteral("May\r\nthe fifth month of the year"));
  for (TChartAxis* axis : {Axes->Bottom(), Axes->Left()}) {
    SCOPED_TRACE(axis->Horizontal() ? "bottom" : "left");
    axis->SetLabelStyle(talText);
    Scale(*axis, 0, 11);
    asked = 0;
    TRect layout = Span;
    // The layout pass measures each point's text once. The placement pass after it reuses those
    // sizes.
    axis->CalcAxisRect(layout, true);
    const int room = axis->AxisLabelsSize();
    TRect placement = Span;
    axis->CalcAxisRect(placement, false);
    EXPECT_EQ(asked, 12) << "each point's text once in the pass";
    EXPECT_EQ(axis->AxisLabelsSize(), room);

    // A new pass sees new texts; so does a setting change within a pass.
    Months->Labels().SetLabels(4, QStringLiteral("May"));
    // AdjustMaxMin starts a new pass, so the shorter text is measured again and the room shrinks.
    axis->AdjustMaxMin();
    EXPECT_LT(axis->AxisLabelsSize(), room);
    Months->Labels().SetLabels(4, QStringLiteral("May\r\nthe fifth month of the year"));
    // A change of setting within a pass measures again too: the long text is back and the room
    // with it.
    axis->SetLabelsSeparation(20);
    EXPECT_EQ(axis->AxisLabelsSize(), room);
  }
}

TEST_F(ChartAxisPointLabelTest, MarkLabelsAreTheMarksTexts) {
  TChartAxis& axis = *Axes->Bottom();
  axis.SetLabelStyle(talMark);
  // Mark texts show the Y values, 5, 15, 25 and 35 for the first four points.
  Months->Marks()->SetStyle(smsValue);
  Months->OnGetMarkText = [](TChartSeries*, int index, QString& text) {
    // Point 1 has no mark text, so it gets no label.
    if (index == 1) text.clear();  // no mark, no label
  };
  Scale(axis, 0, 3, TRect(0, 0, 5000, 100));
  axis.GenerateLabels();
  QStringList texts;
  for (const TAxisLabel& l : axis.GeneratedLabels()) texts << l.Text;
  EXPECT_EQ(texts, QStringList({"5", "25", "35"}));
  ASSERT_EQ(axis.GeneratedLabels().size(), 3u);
  EXPECT_EQ(axis.GeneratedLabels()[1].Pos, axis.CalcPosValue(2)) << "placed at the point's X";
}

// A series type whose points sit at their indexes and ask for point-value labels.
class TIndexedSeries : public test::TRectSeries {
public:
  using TRectSeries::TRectSeries;
  // Makes the axis choose point-value labels for this series.
  bool AxisPointValueLabels() const override { return true; }
};

TEST_F(ChartAxisTest, PointValueLabelsOfSeriesThatAskForThemSitAtThePointIndexes) {
  TIndexedSeries series(nullptr);
  // Four points with X values 100 to 400 but indexes 0 to 3; the labels use the indexes as
  // positions.
  for (int i = 0; i < 4; ++i) series.AddXY(100 * (i + 1), i);
  series.CalcFirstLastVisibleIndex();
  Host->Series = {&series};
  TChartAxis& axis = *Axes->Bottom();
  EXPECT_EQ(axis.CalcLabelStyle(), talPointValue);
  Scale(axis, 0, 3, TRect(0, 0, 5000, 100));
  axis.GenerateLabels();
  ASSERT_EQ(axis.GeneratedLabels().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TAxisLabel& label = axis.GeneratedLabels()[size_t(i)];
    EXPECT_EQ(label.Text, QString::number(100 * (i + 1))) << "the X value as text";
    EXPECT_EQ(label.Value, i);
    EXPECT_EQ(label.Pos, axis.CalcPosValue(i)) << "at the index, not at the X value";
  }
}

TEST_F(ChartAxisPointLabelTest, TrimShortensLabelsThatHaveNoRoomInsteadOfLeavingThemOut) {
  TChartAxis& axis = *Axes->Bottom();
  EXPECT_FALSE(axis.LabelsAutomatic()->Trim()) << "axis labels start without trimming";
  const TPropInfo* trim = TAutomaticText::StaticClass().FindProperty(QStringLiteral("Trim"));
  EXPECT_FALSE(trim->IsStored(*axis.LabelsAutomatic())) << "off is the axis' default";
  // On a narrow axis some whole texts would overlap, so fewer than twelve are drawn.
  Scale(axis, 0, 11, TRect(0, 0, 300, 100));
  axis.GenerateLabels();
  const size_t whole = axis.GeneratedLabels().size();
  ASSERT_LT(whole, 12u);

  // Switching trim on differs from the default, so it is stored now.
  axis.LabelsAutomatic()->SetTrim(true);
  EXPECT_TRUE(trim->IsStored(*axis.LabelsAutomatic()));
  axis.GenerateLabels();
  const std::vector<TAxisLabel>& labels = axis.GeneratedLabels();
  EXPECT_GT(labels.size(), whole);
  bool trimmed = false;
  for (size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(labels[i].Text.toStdString());
    // Point texts are found by the label's value, the point index.
    const QString month = Months->Labels()[int(labels[i].Value)];
    EXPECT_TRUE(month.startsWith(labels[i].Text)) << "characters come off the end";
    trimmed = trimmed || labels[i].Text != month;
    if (i == 0) continue;
    EXPECT_GE(labels[i].Pos - labels[i - 1].Pos, Half(axis, labels[i].Text) + Half(axis, labels[i - 1].Text));
    // Kept as long as it fits: one more character would have reached the previous label.
    if (labels[i].Text != month) {
      const QString longer = month.left(labels[i].Text.size() + 1);
      EXPECT_LT(labels[i].Pos - labels[i - 1].Pos, Half(axis, longer) + Half(axis, labels[i - 1].Text));
    }
  }
  EXPECT_TRUE(trimmed);
}

// ---- room and drawing ----------------------------------------------------------------------

class ChartAxisDrawTest : public ChartAxisTest {
protected:
  void SetUp() override {
    // The base SetUp runs first; the recording canvas is handed to the host, which owns it, and a
    // raw pointer is kept to read the log.
    ChartAxisTest::SetUp();
    auto canvas = std::make_unique<test::TRecordingCanvas>();
    Canvas = canvas.get();
    Host->SetCanvas(std::move(canvas));
    Host->SetChartRect(Span);
  }
  // The axis over the chart rectangle with labels every 25 from 0 to 100, drawn.
  QStringList Draw(TChartAxis& axis) {
    // Every 25 from 0 to 100 over the chart rectangle. The log is cleared just before drawing, so
    // it holds only this Draw's calls.
    axis.SetIncrement(25);
    axis.SetLabelStyle(talValue);
    axis.SetMinMax(0, 100);
    axis.InternalCalcPositions();
    axis.AdjustMaxMin();
    Canvas->Log.clear();
    axis.Draw(true);
    return Canvas->Log;
  }
  // The prefix is used as a regular expression, which is why callers escape the parentheses.
  static QStringList Only(const QStringList& log, const QString& prefix) { return log.filter(QRegularExpression("^" + prefix)); }
  int LineHeight(TChartAxis& axis) {
    // The labels' font is set on the canvas first, so the height measured is that of one label
    // line.
    Canvas->AssignFont(*axis.LabelsFont());
    return Canvas->TextHeight(QStringLiteral("W"));
  }
  test::TRecordingCanvas* Canvas = nullptr;
};

// Labels stand 7 pixels below the rectangle's bottom at y 457, and the grid draws at the inner
// ticks 200, 300 and 400 only.
TEST_F(ChartAxisDrawTest, BottomAxisLineTicksGridMinorTicksAndLabels) {
  // Line of width 2 half a pen below the rectangle; ticks 4 down; grid strictly inside;
  // 3 minor ticks of 2 between ticks; labels centred under the line, ticks and pen (7).
  EXPECT_EQ(Draw(*Axes->Bottom()),
            QStringList({"Line(100,451,500,451)",
                         "Line(500,450,500,454)", "Line(400,450,400,454)", "Line(300,450,300,454)",
                         "Line(200,450,200,454)", "Line(100,450,100,454)",
                         "Line(200,50,200,450)", "Line(300,50,300,450)", "Line(400,50,400,450)",
                         "Line(125,450,125,452)", "Line(150,450,150,452)", "Line(175,450,175,452)",
                         "Line(225,450,225,452)", "Line(250,450,250,452)", "Line(275,450,275,452)",
                         "Line(325,450,325,452)", "Line(350,450,350,452)", "Line(375,450,375,452)",
                         "Line(425,450,425,452)", "Line(450,450,450,452)", "Line(475,450,475,452)",
                         "TextOut(500,457,100)", "TextOut(400,457,75)", "TextOut(300,457,50)",
                         "TextOut(200,457,25)", "TextOut(100,457,0)"}));
}

TEST_F(ChartAxisDrawTest, EachSideDrawsOutward) {
  struct Case {
    const char* name;
    TChartAxis* axis;
    QString line, firstTick;
  };
  // Each line lies half its 2-pixel pen outside its side of the rectangle, and each first tick
  // runs 4 pixels outward from that side.
  const Case cases[] = {
      {"left", Axes->Left(), "Line(99,50,99,450)", "Line(100,50,96,50)"},
      {"right", Axes->Right(), "Line(501,50,501,450)", "Line(500,50,504,50)"},
      {"top", Axes->Top(), "Line(100,49,500,49)", "Line(500,50,500,46)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList log = Draw(*c.axis);
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0], c.line);
    EXPECT_EQ(log[1], c.firstTick);
  }
}

TEST_F(ChartAxisDrawTest, VerticalLabelsAreCentredOnTheirTicks) {
  const QStringList left = Only(Draw(*Axes->Left()), "TextOut");
  // Each label's top is its tick less half a line height, and its right end is 7 pixels left of
  // the rectangle, at x 93.
  const int half = LineHeight(*Axes->Left()) / 2;
  EXPECT_EQ(left, QStringList({QStringLiteral("TextOut(93,%1,100)").arg(50 - half),
                               QStringLiteral("TextOut(93,%1,75)").arg(150 - half),
                               QStringLiteral("TextOut(93,%1,50)").arg(250 - half),
                               QStringLiteral("TextOut(93,%1,25)").arg(350 - half),
                               QStringLiteral("TextOut(93,%1,0)").arg(450 - half)}));
  EXPECT_EQ(Canvas->TextAlign(), TA_RIGHT | TA_TOP) << "left labels end at the ticks";
  Only(Draw(*Axes->Right()), "TextOut");
  EXPECT_EQ(Canvas->TextAlign(), TA_LEFT | TA_TOP);
  Axes->Top()->SetLabelsMultiLine(true);
  Axes->Top()->SetAxisValuesFormat(QStringLiteral("#,##0.###"));
  Draw(*Axes->Top());
  EXPECT_EQ(Canvas->TextAlign(), TA_CENTER | TA_BOTTOM) << "top labels stand on their row";
}

// With every second grid line counted from the first tick, the candidates are 500, 300 and 100,
// and only 300 lies inside.
TEST_F(ChartAxisDrawTest, GridEveryNthTickCentredOrNone) {
  TChartAxis& axis = *Axes->Bottom();
  axis.Grid()->SetDrawEvery(2);
  EXPECT_EQ(Only(Draw(axis), "Line\\(\\d+,50,"), QStringList({"Line(300,50,300,450)"}))
      << "ticks 100, 300, 500: only 300 lies strictly inside";
  axis.Grid()->SetDrawEvery(0);
  EXPECT_EQ(Only(Draw(axis), "Line\\(\\d+,50,").size(), 3) << "below 1 counts as 1";
  axis.Grid()->SetDrawEvery(1);
  // Centred grid lines fall halfway between ticks: 150, 250, 350 and 450.
  axis.Grid()->SetCentered(true);
  EXPECT_EQ(Only(Draw(axis), "Line\\(\\d+,50,"),
            QStringList({"Line(150,50,150,450)", "Line(250,50,250,450)", "Line(350,50,350,450)",
                         "Line(450,50,450,450)"}));
  axis.Grid()->SetCentered(false);
  // The partner spans 25 % to 50 % of the vertical 400 pixels, from 150 to 250, so the grid is
  // drawn only across that span.
  TChartAxis& partner = *Axes->Left();
  partner.SetStartPosition(25);
  partner.SetEndPosition(50);
  partner.InternalCalcPositions();
  axis.SetPartnerAxis(&partner);
  axis.SetUsePartnerAxis(true);
  EXPECT_TRUE(Draw(axis).contains(QStringLiteral("Line(300,150,300,250)"))) << "only across the partner's span";
  axis.Grid()->SetVisible(false);
  EXPECT_TRUE(Only(Draw(axis), "Line\\(\\d+,50,").isEmpty());
  EXPECT_FALSE(Draw(axis).contains(QStringLiteral("Line(300,150,300,250)")));
}

TEST_F(ChartAxisDrawTest, InnerTicksMinorGridAndHiddenParts) {
  TChartAxis& axis = *Axes->Bottom();
  // Inner ticks of 3 pixels run from 450 up to 447, into the chart.
  axis.SetTickInnerLength(3);
  axis.MinorGrid()->SetVisible(true);
  // One minor tick per gap falls at the midpoints, at 150 and the others.
  axis.SetMinorTickCount(1);
  const QStringList log = Draw(axis);
  EXPECT_TRUE(log.contains("Line(300,450,300,447)")) << "inner ticks point into the chart";
  EXPECT_TRUE(log.contains("Line(150,50,150,450)")) << "minor grid across the chart";
  EXPECT_TRUE(log.contains("Line(150,450,150,452)"));
  // With line, ticks, minor ticks and labels all hidden, none of them appear in the log.
  axis.Axis()->SetVisible(false);
  axis.Ticks()->SetVisible(false);
  axis.MinorTicks()->SetVisible(false);
  axis.SetLabels(false);
  const QStringList bare = Draw(axis);
  EXPECT_FALSE(bare.contains("Line(100,451,500,451)"));
  EXPECT_TRUE(Only(bare, "TextOut").isEmpty());
  EXPECT_FALSE(bare.contains("Line(150,450,150,452)"));
}

TEST_F(ChartAxisDrawTest, RoomTakenFromTheChartRectangle) {
  TChartAxis& bottom = *Axes->Bottom();
  bottom.SetLabelStyle(talValue);
  Scale(bottom, 0, 100, Span);
  const int lineHeight = LineHeight(bottom);
  TRect rect = Span;
  bottom.CalcAxisRect(rect, true);
  // With no title, the title position stays at the rectangle's edge.
  EXPECT_EQ(bottom.PosTitle, 450) << "no title";
  EXPECT_EQ(bottom.PosLabels, 450 - lineHeight);
  // The chart keeps what lies above the labels and the 7 pixels for line and ticks.
  EXPECT_EQ(rect.Bottom, 450 - lineHeight - 7);
  EXPECT_EQ(rect.Top, 50);

  // The title takes its own line height first, then the 30 pixels of labels, then the 5-pixel wall
  // and the 7 pixels.
  bottom.Title()->SetCaption(QStringLiteral("Time"));
  bottom.SetLabelsSize(30);
  Host->WallSize = 5;
  rect = Span;
  bottom.CalcAxisRect(rect, true);
  Canvas->AssignFont(*bottom.Title()->Font());
  const int titleHeight = Canvas->TextHeight(QStringLiteral("W"));
  EXPECT_EQ(bottom.PosTitle, 450 - titleHeight);
  EXPECT_EQ(bottom.PosLabels, 450 - titleHeight - 30);
  EXPECT_EQ(rect.Bottom, 450 - titleHeight - 30 - 5 - 7);

  // Room larger than the rectangle stops one pixel short of its top, at 51.
  bottom.SetLabelsSize(1000);
  rect = Span;
  bottom.CalcAxisRect(rect, true);
  EXPECT_EQ(rect.Bottom, 51) << "never past the opposite side less one pixel";

  TChartAxis& left = *Axes->Left();
  left.SetLabelStyle(talValue);
  left.SetIncrement(50);
  Scale(left, 0, 100, Span);
  rect = Span;
  Host->WallSize = 0;
  left.CalcAxisRect(rect, true);
  Canvas->AssignFont(*left.LabelsFont());
  // The widest label is "100" plus the axis' trailing space; the left side gives up that width and
  // 7 pixels more.
  const int widest = Canvas->TextWidth(QStringLiteral("100")) + Canvas->TextWidth(QStringLiteral(" "));
  EXPECT_EQ(left.MaxLabelsWidth(), widest);
  EXPECT_EQ(rect.Left, 100 + widest + 7);
}

TEST_F(ChartAxisDrawTest, TheChartMayChangeTheRoomReservedForTheLabels) {
  TChartAxis& bottom = *Axes->Bottom();
  bottom.SetLabelStyle(talValue);
  bottom.SetLabelsSize(30);
  bottom.Title()->SetCaption(QStringLiteral("Time"));
  Scale(bottom, 0, 100, Span);
  Host->ExtraLabelsRoom = 12;
  TRect rect = Span;
  bottom.CalcAxisRect(rect, true);
  using TAsked = std::pair<const TChartAxis*, int>;
  // The chart was asked exactly once, for the 30 pixels of labels.
  EXPECT_EQ(Host->LabelsRoomAsked, (std::vector<TAsked>{{&bottom, 30}}));
  EXPECT_EQ(bottom.PosLabels, bottom.PosTitle - 30 - 12) << "the labels begin beyond the room the chart gave";
  EXPECT_EQ(rect.Bottom, bottom.PosLabels - 7);

  // Placing the axis reserves nothing, and neither do hidden labels: the chart is not asked.
  Host->LabelsRoomAsked.clear();
  rect = Span;
  // Placing the axis (false) reserves no room; with labels hidden, the layout call leaves only
  // line and ticks.
  bottom.CalcAxisRect(rect, false);
  bottom.SetLabels(false);
  bottom.CalcAxisRect(rect, true);
  EXPECT_TRUE(Host->LabelsRoomAsked.empty());
  EXPECT_EQ(rect.Bottom, bottom.PosTitle - 7);
}

TEST_F(ChartAxisDrawTest, PositionPercentMovesTheAxisIntoTheRectangle) {
  TChartAxis& bottom = *Axes->Bottom();
  // 10 % of the 400-pixel height moves the line up from 450 to 410, and the labels stand 7 pixels
  // beyond it.
  bottom.SetPositionPercent(10);
  TRect rect = Span;
  bottom.CalcAxisRect(rect, false);
  EXPECT_EQ(bottom.PosAxis, 410);
  EXPECT_EQ(bottom.PosLabels, 417);
  TChartAxis& right = *Axes->Right();
  right.SetPositionUnits(muPixels);
  // In pixel units the right axis moves 15 pixels in from 500 to 485, with labels at 492.
  right.SetPositionPercent(15);
  right.CalcAxisRect(rect, false);
  EXPECT_EQ(right.PosAxis, 485);
  EXPECT_EQ(right.PosLabels, 492);
}

TEST_F(ChartAxisDrawTest, TitleCentredOrAtAnEnd) {
  TChartAxis& bottom = *Axes->Bottom();
  bottom.SetLabels(false);
  bottom.Title()->SetCaption(QStringLiteral("Time"));
  // A centred title sits at the middle of 100 and 500.
  EXPECT_TRUE(Only(Draw(bottom), "TextOut").contains(QStringLiteral("TextOut(300,%1,Time)").arg(bottom.PosTitle)));
  Canvas->AssignFont(*bottom.Title()->Font());
  const int half = Canvas->TextWidth(QStringLiteral("Time")) / 2;
  bottom.Title()->SetPosition(tpEnd);
  // At the end of the axis, the title is centred half its width inside the end pixel.
  EXPECT_TRUE(Only(Draw(bottom), "TextOut").contains(QStringLiteral("TextOut(%1,%2,Time)").arg(500 - half).arg(bottom.PosTitle)));
  bottom.SetInverted(true);
  EXPECT_TRUE(Only(Draw(bottom), "TextOut").contains(QStringLiteral("TextOut(%1,%2,Time)").arg(100 + half).arg(bottom.PosTitle)))
      << "the end of an inverted axis is its start pixel";
}

// ---- custom labels, the chart's label events, scrolling, room at the ends --------------------

TEST_F(ChartAxisDrawTest, CustomLabelItems) {
  TChartAxis& axis = *Axes->Bottom();
  // 10 maps to 100 + 40 = 140. 150 lies beyond the maximum. 60 has no text, so its value is shown,
  // at 340.
  axis.Items().Add(10, QStringLiteral("low"));
  axis.Items().Add(150, QStringLiteral("beyond"));
  axis.Items().Add(60);
  EXPECT_FALSE(axis.Items().Automatic());
  const QStringList log = Draw(axis);
  EXPECT_EQ(Only(log, "TextOut"), QStringList({"TextOut(140,457,low)", "TextOut(340,457,60)"}))
      << "items outside the ends are left out; an empty text shows the value";
  EXPECT_EQ(axis.Tick(), (std::vector<int>{140, 340}));
  EXPECT_EQ(axis.Items().Item(0).LabelPos, 140);
  Canvas->AssignFont(*axis.LabelsFont());
  // Widest-label room counts every item, even the one outside the ends that is not drawn.
  EXPECT_EQ(axis.MaxLabelsWidth(), Canvas->TextWidth(QStringLiteral("beyond")));
  axis.Items().Delete(0);
  EXPECT_EQ(axis.Items().Count(), 2);
  axis.Items().Clear();
  axis.Items().SetAutomatic(true);
  // Once the items are cleared and automatic again, the five generated labels come back.
  EXPECT_EQ(Only(Draw(axis), "TextOut").size(), 5);
}

TEST_F(ChartAxisTest, CustomItemsAreStoredAndCopied) {
  TChartAxis& axis = *Axes->Bottom();
  TMemoryStream empty;
  {
    TWriter writer(empty);
    // Written without items, the stream must not mention Items at all.
    writer.WriteProperties(axis);
  }
  EXPECT_FALSE(empty.Data().contains("Items")) << "generated labels store nothing";

  axis.Items().Add(1.5, QStringLiteral("one and a half"));
  axis.Items().Add(-2);
  TMemoryStream stream;
  {
    TWriter writer(stream);
    writer.WriteProperties(axis);
    // Ends the property list that ReadProperties reads up to.
    writer.WriteListEnd();
  }
  stream.SetPosition(0);
  // A fresh axis on the same host, so only what was streamed can make its items.
  TChartAxis read(Host.get(), true, false);
  TReader reader(stream);
  reader.ReadProperties(read);
  ASSERT_EQ(read.Items().Count(), 2);
  EXPECT_FALSE(read.Items().Automatic());
  EXPECT_EQ(read.Items().Item(0).Text(), QStringLiteral("one and a half"));
  EXPECT_EQ(read.Items().Item(0).Value(), 1.5);
  EXPECT_EQ(read.Items().Item(1).Value(), -2);

  TChartAxis copy(Host.get(), true, false);
  // Assign copies the items as they stand, with their texts.
  copy.Assign(axis);
  ASSERT_EQ(copy.Items().Count(), 2);
  EXPECT_EQ(copy.Items().Item(0).Text(), QStringLiteral("one and a half"));
}

TEST_F(ChartAxisTest, TheChartChoosesLabelValues) {
  TChartAxis& axis = *Axes->Left();
  axis.SetLabelStyle(talValue);
  axis.SetIncrement(25);
  Scale(axis, 0, 100);
  std::vector<int> asked;
  // Indexes 0 to 2 give 0, 10 and 40. Index 3 leaves the value and stop flag as the axis handed
  // them over, which ends the labels.
  Host->OnGetNextAxisLabel = [&](int index, double& value, bool& stop) {
    asked.push_back(index);
    if (index < 3) {
      value = index * index * 10;  // 0, 10, 40
      stop = false;
    }
  };
  EXPECT_EQ(LabelValues(axis), (std::vector<double>{0, 10, 40}));
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));
  // A handler that sets nothing stops at once, and the axis falls back to its own value labels.
  Host->OnGetNextAxisLabel = [](int, double&, bool&) {};  // stops at once: the value labels
  EXPECT_EQ(LabelValues(axis), (std::vector<double>{100, 75, 50, 25, 0}));
  // 50 is inside the ends; 1000 is not, and the first value outside ends the list.
  Host->OnGetNextAxisLabel = [](int index, double& value, bool& stop) {
    value = index == 0 ? 50 : 1000;  // the first value outside the ends ends the labels
    stop = false;
  };
  EXPECT_EQ(LabelValues(axis), (std::vector<double>{50}));
  int calls = 0;
  // A handler that never stops is cut off after 2001 calls.
  Host->OnGetNextAxisLabel = [&](int, double& value, bool& stop) {
    ++calls;
    value = 50;
    stop = false;
  };
  LabelValues(axis);
  EXPECT_EQ(calls, 2001) << "at most 2001 labels";
}

TEST_F(ChartAxisTest, ScrollMovesBothEndsWithinTheSeries) {
  TChartAxis& axis = *Axes->Bottom();
  Host->SeriesMinimum = 0;
  Host->SeriesMaximum = 100;
  axis.SetMinMax(10, 20);
  // Scrolling by 5 moves both ends: 10 to 20 becomes 15 to 25.
  axis.Scroll(5, true);
  EXPECT_EQ(axis.Minimum(), 15);
  EXPECT_EQ(axis.Maximum(), 25);
  // +80 would take the maximum to 105, past the series maximum of 100, so nothing moves.
  axis.Scroll(80, true);
  EXPECT_EQ(axis.Maximum(), 25) << "would pass the series' maximum";
  // -15 would bring the minimum down to 0, the series minimum itself, and that is refused too.
  axis.Scroll(-15, true);
  EXPECT_EQ(axis.Minimum(), 15) << "would reach the series' minimum";
  // Without the check the ends move freely, to 95 and 105.
  axis.Scroll(80, false);
  EXPECT_EQ(axis.Maximum(), 105);
  // Scrolling an automatic axis makes its ends manual.
  Axes->Left()->Scroll(1, false);
  EXPECT_FALSE(Axes->Left()->Automatic());
}

TEST_F(ChartAxisTest, RoomAtTheEndsWidensTheScale) {
  TChartAxis& axis = *Axes->Bottom();
  Host->SetChartRect(Span);
  axis.SetMinMax(0, 100);
  axis.InternalCalcPositions();
  axis.AdjustMaxMin();
  // 40 pixels at each end leave 320 pixels for 100 units, 3.2 pixels per unit. The 400-pixel span
  // then covers 125 units, so 40 pixels add 12.5 at each end.
  axis.AdjustMaxMinRect(TRect(40, 0, 40, 0));  // 40 pixels each side: 0 … 100 over 320 pixels
  EXPECT_EQ(axis.IStartPos, 100);
  EXPECT_EQ(axis.IEndPos, 500);
  EXPECT_DOUBLE_EQ(axis.IMinimum, -12.5);
  EXPECT_DOUBLE_EQ(axis.IMaximum, 112.5);
  EXPECT_EQ(axis.CalcPosValue(0), 140);
  EXPECT_EQ(axis.CalcPosValue(100), 460);
  TChartAxis& left = *Axes->Left();
  left.SetMinMax(0, 100);
  left.InternalCalcPositions();
  left.AdjustMaxMin();
  // 80 pixels below: 0 lands at 450 - 80 = 370, and 100 stays at the top, 50.
  left.AdjustMaxMinRect(TRect(0, 0, 0, 80));
  EXPECT_EQ(left.CalcPosValue(0), 370) << "room below the minimum";
  EXPECT_EQ(left.CalcPosValue(100), 50);
  // Room at both ends of a vertical axis: 0 … 100 over the 320 pixels between them.
  left.SetMinMax(0, 100);
  left.InternalCalcPositions();
  left.AdjustMaxMin();
  left.AdjustMaxMinRect(TRect(0, 40, 0, 40));
  EXPECT_DOUBLE_EQ(left.IMinimum, -12.5);
  EXPECT_DOUBLE_EQ(left.IMaximum, 112.5);
  EXPECT_EQ(left.CalcPosValue(0), 410);
  EXPECT_EQ(left.CalcPosValue(100), 90);
}

TEST_F(ChartAxisDrawTest, ClickedOnTheAxisAndItsLabels) {
  TChartAxis& axis = *Axes->Bottom();
  Draw(axis);
  // 452 lies just below the line; the title row also counts as the axis.
  EXPECT_TRUE(axis.Clicked(300, 452));
  EXPECT_TRUE(axis.Clicked(300, axis.PosTitle));
  EXPECT_FALSE(axis.Clicked(300, 440)) << "inside the chart";
  EXPECT_FALSE(axis.Clicked(520, 452)) << "beyond the end";
  // TChartAxes::Clicked returns the axis hit, or nullptr when the point is on no axis.
  EXPECT_EQ(Axes->Clicked(300, 452), &axis);
  EXPECT_EQ(Axes->Clicked(300, 300), nullptr);
  // A hidden axis is never clicked.
  axis.SetVisible(false);
  EXPECT_FALSE(axis.Clicked(300, 452));
  EXPECT_EQ(Axes->Clicked(300, 452), nullptr);
}

TEST_F(ChartAxisDrawTest, AlternateLabelsTakeTwoRows) {
  TChartAxis& axis = *Axes->Bottom();
  axis.SetLabelsAlternate(true);
  // 40 pixels of labels are split into two rows of 20. The increment halves to 12.5, and every
  // second label drops 20 pixels, from 457 to 477.
  axis.SetLabelsSize(40);
  // Two rows hold twice the labels: half the increment, every other label 20 pixels out.
  EXPECT_EQ(Only(Draw(axis), "TextOut"),
            QStringList({"TextOut(500,457,100)", "TextOut(450,477,87.5)", "TextOut(400,457,75)",
                         "TextOut(350,477,62.5)", "TextOut(300,457,50)", "TextOut(250,477,37.5)",
                         "TextOut(200,457,25)", "TextOut(150,477,12.5)", "TextOut(100,457,0)"}));
}

TEST_F(ChartAxisDrawTest, GridWithoutLabels) {
  TChartAxis& axis = *Axes->Bottom();
  axis.SetLabels(false);
  // Without labels there are no ticks, and the grid is drawn at ticks.
  EXPECT_TRUE(Only(Draw(axis), "Line\\(\\d+,50,").isEmpty()) << "no labels, no ticks, no grid";
  // DrawAlways puts the grid back at the three inner steps.
  axis.Grid()->SetDrawAlways(true);
  EXPECT_EQ(Only(Draw(axis), "Line\\(\\d+,50,").size(), 3) << "DrawAlways keeps the grid";
  EXPECT_TRUE(Only(Draw(axis), "TextOut").isEmpty());
  // With no label style there are no positions to step through, so even DrawAlways draws no grid.
  axis.SetLabelStyle(talNone);
  axis.SetIncrement(25);
  axis.SetMinMax(0, 100);
  axis.AdjustMaxMin();
  Canvas->Log.clear();
  axis.Draw(true);
  EXPECT_TRUE(Only(Canvas->Log, "Line\\(\\d+,50,").isEmpty()) << "no label style: nothing to draw the grid at";
}

TEST_F(ChartAxisDrawTest, OnDrawLabelMovesChangesOrSuppresses) {
  TChartAxis& axis = *Axes->Bottom();
  // 50 is suppressed; 25 is renamed and moved 3 pixels right and 1 down.
  axis.OnDrawLabel = [](TChartAxis*, int& x, int& y, int&, QString& text, bool& draw) {
    if (text == QStringLiteral("50")) draw = false;
    if (text == QStringLiteral("25")) {
      text = QStringLiteral("quarter");
      x += 3;
      y += 1;
    }
  };
  EXPECT_EQ(Only(Draw(axis), "TextOut"),
            QStringList({"TextOut(500,457,100)", "TextOut(400,457,75)", "TextOut(203,458,quarter)",
                         "TextOut(100,457,0)"}));
}

// Logs rotated text with the alignment it is anchored by.
class TRotationCanvas : public test::TRecordingCanvas {
public:
  // Logs the anchor point, text, angle and current text alignment instead of drawing.
  void RotateLabel(int x, int y, const QString& text, double angle, bool) override {
    Log << QStringLiteral("RotateLabel(%1,%2,%3,%4,%5)").arg(x).arg(y).arg(text).arg(angle).arg(TextAlign());
  }
};

TEST_F(ChartAxisTest, RotatedLabelsKeepTheirEndAtTheTick) {
  // The host takes ownership of the canvas; the raw pointer is kept to read its log.
  auto owned = std::make_unique<TRotationCanvas>();
  TRotationCanvas* canvas = owned.get();
  Host->SetCanvas(std::move(owned));
  Host->SetChartRect(Span);
  struct Case {
    const char* name;
    TChartAxis* axis;
    int angle;
    int align;
  };
  const Case cases[] = {{"bottom 90", Axes->Bottom(), 90, TA_RIGHT | TA_TOP},
                        {"bottom 45", Axes->Bottom(), 45, TA_RIGHT | TA_TOP},
                        {"top 90", Axes->Top(), 90, TA_LEFT | TA_TOP},
                        {"left 30", Axes->Left(), 30, TA_RIGHT | TA_TOP},
                        {"right 300", Axes->Right(), 300, TA_LEFT | TA_TOP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChartAxis& axis = *c.axis;
    axis.SetLabelsAngle(c.angle);
    axis.SetLabelStyle(talValue);
    axis.SetIncrement(50);
    axis.SetMinMax(0, 100);
    axis.InternalCalcPositions();
    axis.AdjustMaxMin();
    canvas->Log.clear();
    axis.Draw(true);
    canvas->AssignFont(*axis.LabelsFont());
    const int h = canvas->TextHeight(QStringLiteral("W"));
    // The anchor is the tick, or the labels' row, moved back by half a line height along the
    // rotated text. At 90 degrees x moves back h / 2 and y stays.
    const double a = c.angle * M_PI / 180;
    const int tick = axis.CalcPosValue(50);
    const int x = axis.Horizontal() ? tick : axis.PosLabels, y = axis.Horizontal() ? axis.PosLabels : tick;
    EXPECT_TRUE(canvas->Log.contains(QStringLiteral("RotateLabel(%1,%2,50,%3,%4)")
                                         .arg(x - Round(std::sin(a) * h / 2))
                                         .arg(y - Round(std::cos(a) * h / 2))
                                         .arg(c.angle)
                                         .arg(c.align)))
        << canvas->Log.join(QLatin1Char(' ')).toStdString();
  }
  Axes->Bottom()->SetLabelsAngle(-90);
  // Negative angles are brought into 0 to 359: -90 becomes 270.
  EXPECT_EQ(Axes->Bottom()->LabelsAngle(), 270) << "normalised to 0 … 359";
}

// ---- sub-axes --------------------------------------------------------------------------------

TEST_F(ChartAxisTest, SubAxesShareTheirMastersSideAndScale) {
  TChartAxis& master = *Axes->Right();
  // A sub-axis of the right axis lies on the same side, vertical and far, and draws no grid of its
  // own.
  TChartAxis& sub = *master.SubAxes()->AddAxis();
  EXPECT_EQ(sub.Master(), &master);
  EXPECT_FALSE(sub.Horizontal());
  EXPECT_TRUE(sub.OtherSide());
  EXPECT_FALSE(sub.Grid()->Visible());
  EXPECT_TRUE(master.Grid()->Visible());
  // The master's ends are the sub-axis' ends, including their manual state.
  master.SetMinMax(-4, 8);
  EXPECT_EQ(sub.Minimum(), -4);
  EXPECT_EQ(sub.Maximum(), 8);
  EXPECT_FALSE(sub.Automatic());
  sub.SetInverted(true);
  EXPECT_TRUE(master.Inverted()) << "inverting a sub-axis inverts its master";
  master.SetLabelStyle(talNone);
  EXPECT_EQ(sub.CalcLabelStyle(), talNone) << "the master decides the automatic style";
  // SubAxes is stored only on an axis that has sub-axes.
  const TPropInfo* subAxes = TChartAxis::StaticClass().FindProperty(QStringLiteral("SubAxes"));
  EXPECT_TRUE(subAxes->IsStored(master));
  EXPECT_FALSE(subAxes->IsStored(*Axes->Left()));
}

TEST_F(ChartAxisTest, SubAxesTakeTheirRoomFirstAndTheMastersEnds) {
  Host->SetChartRect(Span);
  TChartAxis& master = *Axes->Bottom();
  TChartAxis& sub = *master.SubAxes()->AddAxis();
  sub.SetLabelsSize(20);
  sub.SetLabelStyle(talValue);
  master.SetLabelsSize(30);
  master.SetLabelStyle(talValue);
  TRect rect = Span;
  master.CalcAxisRect(rect, true);
  // The sub-axis takes the first 20 pixels of labels. The master comes after those, its own 7
  // pixels and its 30: 450 - 57 = 393.
  EXPECT_EQ(sub.PosLabels, 450 - 20);
  EXPECT_EQ(master.PosLabels, 450 - 20 - 7 - 30);
  master.SetMinMax(0, 100);
  master.InternalCalcPositions();
  master.AdjustMaxMin();
  // Room at the master's ends widens the sub-axis' scale in the same way, to -12.5 and 112.5.
  master.AdjustMaxMinRect(TRect(40, 0, 40, 0));
  EXPECT_DOUBLE_EQ(sub.IMinimum, -12.5);
  EXPECT_DOUBLE_EQ(sub.IMaximum, 112.5);
}

TEST_F(ChartAxisDrawTest, VerticalLabelsAlignedInTheirRoom) {
  TChartAxis& left = *Axes->Left();
  // 60 pixels of label room run from 93 out to 33; centred labels stand at 63.
  left.SetLabelsSize(60);
  struct Case {
    TAxisLabelAlign align;
    int x, textAlign;
  };
  // The room runs from 93 (after line and ticks) out to 33.
  for (const Case& c : {Case{alDefault, 93, TA_RIGHT | TA_TOP}, Case{alCenter, 63, TA_CENTER | TA_TOP},
                        Case{alOpposite, 33, TA_LEFT | TA_TOP}}) {
    left.SetLabelsAlign(c.align);
    const QStringList texts = Only(Draw(left), "TextOut");
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral("TextOut(%1,").arg(c.x))) << texts.front().toStdString();
    EXPECT_EQ(Canvas->TextAlign(), c.textAlign);
  }
}

TEST_F(ChartAxisTest, DepthAxisLabelsAreSeriesTitles) {
  test::TRectSeries a(nullptr), b(nullptr);
  a.SetTitle(QStringLiteral("front"));
  b.SetTitle(QStringLiteral("back"));
  a.AddXY(0, 1);
  b.AddXY(0, 2);
  // Two series give the depth axis two slots, each titled with its series.
  Host->Series = {&a, &b};
  TChartDepthAxis& depth = *Axes->Depth();
  ASSERT_EQ(depth.CalcLabelStyle(), talText);
  Scale(depth, 0, 2, Span, 100);
  depth.GenerateLabels();
  ASSERT_EQ(depth.GeneratedLabels().size(), 2u);
  EXPECT_EQ(depth.GeneratedLabels()[0].Text, QStringLiteral("front"));
  // Depth 100 split into two slots of 50; the first series' slot centre is at 75, the second's at
  // 25.
  EXPECT_EQ(depth.GeneratedLabels()[0].Pos, 75) << "the middle of the slot of series 0";
  EXPECT_EQ(depth.GeneratedLabels()[1].Text, QStringLiteral("back"));
  EXPECT_EQ(depth.GeneratedLabels()[1].Pos, 25);
}

// A manual range of the depth axis counts slots, not series: each series still gets its one
// title, and the ticks of the empty slots stop at one per pixel of the axis, however wide
// the range (a tick per slot of 1e12 would never finish).
TEST_F(ChartAxisTest, DepthAxisWithAHugeManualRangeLabelsEachSeriesOnceAndTicksEachPixelAtMost) {
  test::TRectSeries a(nullptr), b(nullptr);
  a.SetTitle(QStringLiteral("front"));
  b.SetTitle(QStringLiteral("back"));
  Host->Series = {&a, &b};
  TChartDepthAxis& depth = *Axes->Depth();
  struct TCase {
    const char* Name;
    double Minimum, Maximum;
    size_t Ticks;  // at most
  };
  // Every case must still show exactly the two titles, with no more than the listed number of
  // ticks.
  const TCase cases[] = {{"two slots", 0, 2, 2},
                         {"a million slots", 0, 1e6, 401},
                         {"1e12 slots", 0, 1e12, 401},
                         {"from far below", -1e300, 1, 401},
                         {"the widest", -1e300, 1e300, 401}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Scale(depth, c.Minimum, c.Maximum, Span, 100);
    depth.GenerateLabels();
    QStringList titles;
    for (const TAxisLabel& label : depth.GeneratedLabels()) titles << label.Text;
    EXPECT_EQ(titles, (QStringList{"front", "back"}));
    EXPECT_LE(depth.Tick().size(), c.Ticks);
    EXPECT_GE(depth.Tick().size(), titles.size());
  }
}

// A logarithmic base barely above 1 steps by an ulp (or not at all): the increment search
// and the labels stop however many steps the range would take.
TEST_F(ChartAxisTest, LogarithmicLabelsStopForABaseBarelyAboveOne) {
  TChartAxis& axis = *Axes->Left();
  axis.SetLabelStyle(talValue);
  axis.SetLogarithmic(true);
  // The base is set after logarithmic is on; 1 + 1e-15 is only a few ulps above 1.
  axis.SetLogarithmicBase(1 + 1e-15);
  Scale(axis, 1, 100, Span);
  axis.GenerateLabels();
  EXPECT_FALSE(axis.GeneratedLabels().empty());
  // The labels stay within 10000, however many steps the range would take.
  EXPECT_LE(axis.GeneratedLabels().size(), 10000u);
}

// More minor ticks than a gap has pixels are one per pixel inside the gap: between each
// pair of the 5 ticks every pixel but the ticks' own instead of INT_MAX, and none twice.
TEST_F(ChartAxisDrawTest, MinorTicksStopAtTheAxisPixels) {
  TChartAxis& axis = *Axes->Bottom();
  // INT_MAX minor ticks per gap are asked for.
  axis.SetMinorTickCount(INT_MAX);
  // Minor ticks are the 2-pixel lines from 450 to 452.
  const QStringList minor = Draw(axis).filter(QRegularExpression(QStringLiteral("^Line\\(\\d+,450,\\d+,452\\)$")));
  // A set of the logged lines counts each pixel once; equal sizes mean no pixel was drawn twice.
  const qsizetype pixels = QSet<QString>(minor.begin(), minor.end()).size();
  EXPECT_EQ(pixels, minor.size()) << "no pixel twice";
  // The 399 pixels strictly between 100 and 500, less the three inner major ticks.
  EXPECT_GE(pixels, 399 - 3) << "every pixel between the ends but the three inner ticks'";
}

TEST_F(ChartAxisDrawTest, InThreeDimensionsAtTheAxisDepthWithTheGridOnTheBackWall) {
  TBitmap target(600, 500);
  Host->SetView3D(true);
  Host->SetWidth3D(100);
  const TRect bounds(0, 0, 600, 500);
  // The bitmap gives the 3D canvas a target, and the projection uses depth 100.
  Canvas->Projection(100, Canvas->InitWindow(&target.Canvas(), Host->View3DOptions(), clWhite, true, bounds), bounds);
  const auto at = [this](int x, int y, int z) {
    const TPoint p = Canvas->Calculate3DPosition(x, y, z);
    return QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
  };
  // If the projection were flat, every 3D check below would pass trivially.
  ASSERT_NE(at(200, 50, 100), at(200, 50, 0)) << "the projection shows depth";
  TChartAxis& axis = *Axes->Bottom();
  // Line, ticks and labels are drawn at depth 50.
  axis.SetZPosition(50);
  const QStringList log = Draw(axis);
  EXPECT_EQ(axis.IZPos, 50);
  EXPECT_TRUE(log.contains(QStringLiteral("Line(%1,%2)").arg(at(100, 451, 50), at(500, 451, 50)))) << "the line";
  EXPECT_TRUE(log.contains(QStringLiteral("Line(%1,%2)").arg(at(300, 450, 50), at(300, 454, 50)))) << "a tick";
  // With axes behind, the grid is drawn on the back wall at depth 100.
  EXPECT_TRUE(log.contains(QStringLiteral("Line(%1,%2)").arg(at(300, 50, 100), at(300, 450, 100))))
      << "a grid line on the back wall";
  EXPECT_TRUE(log.contains(QStringLiteral("TextOut(%1,50)").arg(at(300, 457, 50)))) << "a label";
  // With axes in front, the grid moves to the front at depth 0.
  Host->Behind = false;
  EXPECT_TRUE(Draw(axis).contains(QStringLiteral("Line(%1,%2)").arg(at(300, 50, 0), at(300, 450, 0))))
      << "axes in front: the grid at the front";
}

// Logs the solids the axis line is drawn as.
class TSolidsCanvas : public test::TRecordingCanvas {
public:
  using TRecordingCanvas::Cube;
  void Cube(int left, int right, int top, int bottom, int z0, int z1, bool, int) override {
    Log << QStringLiteral("Cube(%1,%2,%3,%4,%5,%6)").arg(left).arg(right).arg(top).arg(bottom).arg(z0).arg(z1);
  }
  void Cylinder(bool vertical, int left, int top, int right, int bottom, int z0, int z1, bool, int) override {
    Log << QStringLiteral("Cylinder(%1,%2,%3,%4,%5,%6,%7)")
               .arg(vertical ? "vertical" : "horizontal")
               .arg(left)
               .arg(top)
               .arg(right)
               .arg(bottom)
               .arg(z0)
               .arg(z1);
  }
};

class ChartAxis3DTest : public ChartAxisDrawTest {
protected:
  void SetUp() override {
    // Skips ChartAxisDrawTest::SetUp so the solids canvas, not a plain recording one, is
    // installed; Canvas points at it through the base pointer type.
    ChartAxisTest::SetUp();
    auto canvas = std::make_unique<TSolidsCanvas>();
    Canvas = canvas.get();
    Host->SetCanvas(std::move(canvas));
    Host->SetChartRect(Span);
    Host->SetView3D(true);
    Host->SetWidth3D(100);
    // Bounds and Target are members, built before SetUp runs, so the window can draw into Target.
    Canvas->Projection(100, Canvas->InitWindow(&Target.Canvas(), Host->View3DOptions(), clWhite, true, Bounds), Bounds);
  }
  // Projects a 3D point to the screen text the recording canvas logs.
  QString At(int x, int y, int z) {
    const TPoint p = Canvas->Calculate3DPosition(x, y, z);
    return QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
  }
  QString LineAt(int x0, int y0, int z0, int x1, int y1, int z1) {
    return QStringLiteral("Line(%1,%2)").arg(At(x0, y0, z0), At(x1, y1, z1));
  }
  const TRect Bounds{0, 0, 600, 500};
  TBitmap Target{600, 500};
};

TEST_F(ChartAxis3DTest, TheAxisLineAsACylinderOrABoxAtTheAxisDepth) {
  TChartAxis& bottom = *Axes->Bottom();
  // The bottom axis sits at depth 50.
  bottom.SetZPosition(50);
  bottom.Axis()->SetLineMode(lmRectangle);
  // Two pixels thick around the line (451, half a pen below the rectangle) and depth 50.
  QStringList log = Draw(bottom);
  // A rectangle line is a box 2 pixels thick from 450 to 452, around the 451 line, and 49 to 51
  // deep.
  EXPECT_TRUE(log.contains(QStringLiteral("Cube(100,500,450,452,49,51)"))) << log.join(' ').toStdString();
  EXPECT_FALSE(log.contains(LineAt(100, 451, 50, 500, 451, 50)));
  bottom.Axis()->SetLineMode(lmCylinder);
  // A cylinder line uses the same bounds as the box.
  EXPECT_TRUE(Draw(bottom).contains(QStringLiteral("Cylinder(horizontal,100,450,500,452,49,51)")));
  TChartAxis& left = *Axes->Left();
  left.Axis()->SetLineMode(lmCylinder);
  left.Axis()->SetWidth(4);
  // The left axis at depth 0 with a 4-pixel line: x 96 to 100, depth -2 to 2.
  EXPECT_TRUE(Draw(left).contains(QStringLiteral("Cylinder(vertical,96,50,100,450,-2,2)")))
      << "4 pixels: the line 2 pixels out of the rectangle's left side";
  bottom.Axis()->SetLineMode(lmLine);
  EXPECT_TRUE(Draw(bottom).contains(LineAt(100, 451, 50, 500, 451, 50))) << "a line again";
  Host->SetView3D(false);
  bottom.Axis()->SetLineMode(lmRectangle);
  // In 2D every line mode draws a plain line.
  EXPECT_TRUE(Draw(bottom).contains(QStringLiteral("Line(100,451,500,451)"))) << "in 2D always a line";
}

TEST_F(ChartAxis3DTest, DepthGridLinesCrossTheLeftAndBottomWalls) {
  TChartAxis& depth = *Axes->Depth();
  depth.SetVisible(true);
  const QStringList log = Draw(depth);
  // The depth grid is drawn at the inner steps 25, 50 and 75 of 0 to 100.
  for (int z : {25, 50, 75}) {
    SCOPED_TRACE(z);
    EXPECT_TRUE(log.contains(LineAt(100, 50, z, 100, 450, z))) << "up the left wall";
    EXPECT_TRUE(log.contains(LineAt(100, 450, z, 500, 450, z))) << "across the floor";
  }
  EXPECT_FALSE(log.contains(LineAt(100, 450, 0, 500, 450, 0))) << "nothing at the ends of the depth";
  EXPECT_FALSE(log.contains(LineAt(100, 450, 100, 500, 450, 100)));
}

TEST_F(ChartAxis3DTest, DepthAxesRunAlongTheDepthWithTheirTicksAndLabelsAtEachDepth) {
  // Measured with the depth axis' label font, for centring labels on the box edge.
  const int h = LineHeight(*Axes->Depth());
  const struct {
    const char* Name;
    TChartAxis* Axis;
    int X;      // the axis line's column: the side, then outward
    int Out;    // +1 to the right
    int Y;      // the edge of the 3D box it runs along
  } cases[] = {
      {"depth axis: the floor's right edge", Axes->Depth(), 500, +1, 450},
      {"depth-top axis: the left wall's top edge", Axes->DepthTop(), 100, -1, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The grid is hidden so the log holds only line, ticks and labels.
    c.Axis->SetVisible(true);
    c.Axis->Grid()->SetVisible(false);
    const QStringList log = Draw(*c.Axis);
    EXPECT_EQ(c.Axis->PosAxis, c.X);
    // Half the 2-pixel pen beyond the side, from the front to the back.
    EXPECT_TRUE(log.contains(LineAt(c.X + c.Out, c.Y, 0, c.X + c.Out, c.Y, 100))) << log.join(' ').toStdString();
    // Every 25 from 0 to 100 along the depth; each label's text is its own depth.
    for (int z : {0, 25, 50, 75, 100}) {
      SCOPED_TRACE(z);
      EXPECT_TRUE(log.contains(LineAt(c.X, c.Y, z, c.X + c.Out * 4, c.Y, z))) << "a 4-pixel tick outward";
      EXPECT_TRUE(log.contains(QStringLiteral("TextOut(%1,%2)").arg(At(c.Axis->PosLabels, c.Y - h / 2, z)).arg(z)))
          << "the label centred on the edge at the tick's depth";
    }
  }
  Host->SetView3D(false);
  // A depth axis has no depth to run along in 2D, so nothing is drawn.
  EXPECT_TRUE(Draw(*Axes->Depth()).isEmpty()) << "in 2D a depth axis runs along nothing";
}

TEST_F(ChartAxis3DTest, TheTitleIsProjectedAtTheAxisDepth) {
  TChartAxis& bottom = *Axes->Bottom();
  bottom.SetZPosition(50);
  bottom.SetLabels(false);
  bottom.Title()->SetCaption(QStringLiteral("Time"));
  const QStringList log = Draw(bottom);
  // The title is centred at x 300 and projected at the axis' depth of 50.
  EXPECT_TRUE(log.contains(QStringLiteral("TextOut(%1,Time)").arg(At(300, bottom.PosTitle, 50))))
      << Only(log, "TextOut").join(' ').toStdString();
}

TEST_F(ChartAxisDrawTest, ExponentsAsSuperscript) {
  TChartAxis& axis = *Axes->Bottom();
  axis.SetAxisValuesFormat(QStringLiteral("0.0E+0"));
  // Without the exponent setting, the whole formatted value is one text.
  EXPECT_TRUE(Only(Draw(axis), "TextOut").contains(QStringLiteral("TextOut(300,457,5.0E+1)"))) << "one text without";
  axis.SetLabelsExponent(true);
  const QStringList texts = Only(Draw(axis), "TextOut");
  Canvas->AssignFont(*axis.LabelsFont());
  const int h = Canvas->TextHeight(QStringLiteral("W"));
  const int mantissa = Canvas->TextWidth(QStringLiteral("5.0"));
  // The exponent is measured at three quarters of the label font size, as it is drawn.
  Canvas->Font()->SetSize(axis.LabelsFont()->Size() * 3 / 4);
  const int exponent = Canvas->TextWidth(QStringLiteral("+1"));
  const int width = mantissa + exponent;
  // The pair is centred on 300 less a tenth of its width, and sits half a line lower. The exponent
  // is raised h / 2 - 2 pixels above the mantissa.
  const int left = 300 - width / 2 - width / 10, y = 457 + h / 2;
  EXPECT_TRUE(texts.contains(QStringLiteral("TextOut(%1,%2,5.0)").arg(left).arg(y))) << texts.join(' ').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("TextOut(%1,%2,+1)").arg(left + mantissa).arg(y - (h / 2 - 2))));
  // The centre-top alignment of bottom labels is back after the split draw.
  EXPECT_EQ(Canvas->TextAlign(), TA_CENTER | TA_TOP) << "the alignment is restored";
}

// ---- label formats, the back shape, hooks and copies of the axis ------------------------------

TEST_F(ChartAxisDrawTest, AnOpaqueLabelsFormatDrawsABoxBehindEachLabelAndTakesRoom) {
  TChartAxis& axis = *Axes->Bottom();
  TAxisLabelsFormat& format = *axis.LabelsFormat();
  EXPECT_TRUE(format.Transparent()) << "labels start without a box";
  EXPECT_EQ(format.TextAlignment(), taCenter);
  // Measured before the format changes, for comparison below.
  const int plainRoom = axis.AxisLabelsSize();
  QStringList log = Draw(axis);
  EXPECT_TRUE(Only(log, "Rectangle").isEmpty());

  format.SetTransparent(false);
  format.Frame()->SetVisible(true);
  format.Frame()->SetWidth(2);
  format.Shadow()->SetVisible(true);
  format.Shadow()->SetSize(3);
  // A 2-pixel frame on both sides plus a 3-pixel shadow: 2 × 2 + 3 = 7 pixels more room.
  EXPECT_EQ(axis.AxisLabelsSize(), plainRoom + 2 * 2 + 3) << "both frame sides and the shadow";
  log = Draw(axis);
  const QStringList texts = Only(log, "TextOut");
  ASSERT_EQ(texts.size(), 5);
  // Each label's box comes just before its text and holds it, frame outside.
  const int lineHeight = LineHeight(axis);
  // The canvas still has the label font from LineHeight, so this is the width of "100".
  const int width = Canvas->TextWidth(QStringLiteral("100"));
  const int text = int(log.indexOf(QStringLiteral("TextOut(500,457,100)")));
  ASSERT_GT(text, 0);
  const QString box = log.mid(0, text).filter(QRegularExpression("^Rectangle")).last();
  // The box is the text's own box widened by the 2-pixel frame on every side.
  EXPECT_EQ(box, QStringLiteral("Rectangle(%1,455,%2,%3)").arg(500 - width / 2 - 2).arg(500 - width / 2 + width + 2).arg(457 + lineHeight + 2));
  // Five labels, each drawn with a shadow and a box.
  EXPECT_EQ(Only(log, "Rectangle").size(), 10) << "a shadow and a box for each label";
}

TEST_F(ChartAxisDrawTest, CustomItemsWithTheirOwnFormat) {
  TChartAxis& axis = *Axes->Bottom();
  // Only the first item gets an opaque format.
  axis.Items().Add(10, QStringLiteral("boxed")).Format()->SetTransparent(false);
  // An item whose format is hidden is neither drawn nor ticked.
  axis.Items().Add(50, QStringLiteral("hidden")).Format()->SetVisible(false);
  axis.Items().Add(60, QStringLiteral("plain"));
  const QStringList log = Draw(axis);
  EXPECT_EQ(Only(log, "TextOut"), QStringList({"TextOut(140,457,boxed)", "TextOut(340,457,plain)"}))
      << "an item whose format is hidden is not drawn";
  EXPECT_EQ(axis.Tick(), (std::vector<int>{140, 340})) << "nor ticked";
  EXPECT_EQ(Only(log, "Rectangle").size(), 2) << "only the item with an opaque format has a box (and its shadow)";
  // Reading the format is not enough to create one; an item without a format of its own keeps
  // none.
  EXPECT_FALSE(axis.Items().Item(2).HasFormat());
}

TEST_F(ChartAxisTest, LabelsFormatShapeAndItemFormatsAreStoredAndCopied) {
  TChartAxis& axis = *Axes->Bottom();
  // Writes an axis's properties and returns the bytes, so storage can be checked by text.
  const auto write = [](TChartAxis& a) {
    TMemoryStream stream;
    {
      TWriter writer(stream);
      writer.WriteProperties(a);
      writer.WriteListEnd();
    }
    stream.SetPosition(0);
    return stream.Data();
  };
  const QByteArray plain = write(axis);
  EXPECT_FALSE(plain.contains("Transparent")) << "the default format and shape store nothing of their own";

  axis.LabelsFormat()->SetTransparent(false);
  axis.LabelsFormat()->SetColor(clYellow);
  axis.Shape()->SetVisible(true);
  axis.Shape()->SetColor(clAqua);
  axis.Items().Add(3, QStringLiteral("three")).Format()->SetColor(clRed);
  axis.Items().Add(4, QStringLiteral("four"));
  TMemoryStream stream;
  {
    TWriter writer(stream);
    writer.WriteProperties(axis);
    writer.WriteListEnd();
  }
  stream.SetPosition(0);
  TChartAxis read(Host.get(), true, false);
  TReader reader(stream);
  reader.ReadProperties(read);
  // The first pass checks the axis read from the stream. The second checks a new axis assigned
  // from the original; the unique_ptr frees it, and the read axis, not owned, gets nullptr.
  for (TChartAxis* a : {&read, new TChartAxis(Host.get(), true, false)}) {
    std::unique_ptr<TChartAxis> owned(a == &read ? nullptr : a);
    if (owned) owned->Assign(axis);
    SCOPED_TRACE(owned ? "copied" : "read");
    EXPECT_FALSE(a->LabelsFormat()->Transparent());
    EXPECT_EQ(a->LabelsFormat()->Color(), clYellow);
    EXPECT_TRUE(a->Shape()->Visible());
    EXPECT_EQ(a->Shape()->Color(), clAqua);
    ASSERT_EQ(a->Items().Count(), 2);
    ASSERT_TRUE(a->Items().Item(0).HasFormat());
    EXPECT_EQ(a->Items().Item(0).Format()->Color(), clRed);
    EXPECT_FALSE(a->Items().Item(1).HasFormat()) << "a format is created only where one was";
  }
}

TEST_F(ChartAxisTest, TitleBackShapeAndLabelFormatsRepaintTheChart) {
  TChartAxis& axis = *Axes->Left();
  // A custom axis is included so its title reaches the chart too.
  TChartAxis& custom = *Axes->CustomAxes()->AddAxis();
  const struct {
    const char* Name;
    std::function<void()> Change;
  } changes[] = {
      {"title caption", [&] { axis.Title()->SetCaption(QStringLiteral("Sales")); }},
      {"title font", [&] { axis.Title()->Font()->SetColor(clRed); }},
      {"title position", [&] { axis.Title()->SetPosition(tpEnd); }},
      {"title of a custom axis", [&] { custom.Title()->SetCaption(QStringLiteral("Costs")); }},
      {"back shape", [&] { axis.Shape()->SetVisible(true); }},
      {"labels format", [&] { axis.LabelsFormat()->SetTransparent(false); }},
      {"a custom item's own format", [&] { axis.Items().Add(5, QStringLiteral("five")).Format()->SetColor(clBlue); }},
  };
  // Each change must ask the host to repaint at least once.
  for (const auto& c : changes) {
    const int before = Host->Repaints;
    c.Change();
    EXPECT_GT(Host->Repaints, before) << c.Name;
  }
}

TEST_F(ChartAxisDrawTest, AnOpaqueBackShapeIsDrawnBehindTheLabelsAndHidesLabelsOutsideIt) {
  TChartAxis& axis = *Axes->Bottom();
  EXPECT_FALSE(axis.Shape()->Visible()) << "hidden by default";
  axis.Shape()->SetVisible(true);
  QStringList log = Draw(axis);
  ASSERT_FALSE(Only(log, "Rectangle").isEmpty());
  // The shape is drawn before the first label, so it lies behind the labels.
  EXPECT_LT(log.indexOf(Only(log, "Rectangle").first()), log.indexOf(Only(log, "TextOut").first()));
  EXPECT_EQ(Only(log, "TextOut").size(), 5) << "the shape's own band holds every label";

  // A label moved out of the band is hidden by an opaque shape, shown by a transparent one.
  axis.OnDrawLabel = [](TChartAxis*, int&, int& y, int&, QString& text, bool&) {
    if (text == QStringLiteral("50")) y += 100;
  };
  EXPECT_FALSE(Only(Draw(axis), "TextOut").contains(QStringLiteral("TextOut(300,557,50)")));
  axis.Shape()->SetTransparent(true);
  EXPECT_TRUE(Only(Draw(axis), "TextOut").contains(QStringLiteral("TextOut(300,557,50)")));

  // Bounds of its own: only the labels inside them.
  axis.Shape()->SetTransparent(false);
  // Removes the handler so the labels are back in place.
  axis.OnDrawLabel.Clear();
  // The shape's own bounds from 250 to 450 hold only the labels at 300 and 400.
  axis.Shape()->SetShapeBounds(TRect(250, 440, 450, 500));
  EXPECT_EQ(Only(Draw(axis), "TextOut"), QStringList({"TextOut(400,457,75)", "TextOut(300,457,50)"}));
}

TEST_F(ChartAxisDrawTest, HooksDrawTheLineRunBeforeTheGridAndMoveValueLabels) {
  TChartAxis& axis = *Axes->Bottom();
  // The hook draws in place of the axis line, and logs itself to show where it ran.
  axis.OnDrawAxis = [this](TChartAxis*) { Canvas->Log << QStringLiteral("axis hook"); };
  axis.OnDrawGrids = [this](TChartAxis*) { Canvas->Log << QStringLiteral("grid hook"); };
  QStringList log = Draw(axis);
  EXPECT_FALSE(log.contains(QStringLiteral("Line(100,451,500,451)"))) << "the hook draws the line instead";
  EXPECT_EQ(log.indexOf(QStringLiteral("axis hook")), 0);
  // The grid hook runs after the ticks and just before the first grid line.
  EXPECT_EQ(log.indexOf(QStringLiteral("grid hook")), log.indexOf(QStringLiteral("Line(200,50,200,450)")) - 1)
      << "after the ticks, before the grid lines";
  axis.Axis()->SetVisible(false);
  EXPECT_FALSE(Draw(axis).contains(QStringLiteral("axis hook"))) << "only where the axis line would be drawn";

  axis.Axis()->SetVisible(true);
  // Each value label may be moved before it is added; stepping goes on from there.
  axis.OnNextLabelValue = [](TChartAxis*, double& value) {
    if (value == 50) value = 40;
  };
  EXPECT_EQ(Only(Draw(axis), "TextOut"), QStringList({"TextOut(500,457,100)", "TextOut(400,457,75)",
                                                      "TextOut(260,457,40)", "TextOut(160,457,15)"}));
}

TEST_F(ChartAxisTest, TheMaximumHookLowersTheEndInEffectBeforeTheScaleIsDerived) {
  TChartAxis& axis = *Axes->Bottom();
  // The hook halves the maximum in effect each time it is derived.
  axis.OnCalcMaxLabel = [](TChartAxis*, double& maximum) { maximum /= 2; };
  Scale(axis, 0, 100, Span);
  EXPECT_EQ(axis.Maximum(), 100) << "the setting stays";
  // 0 to 50 over 100 to 500 puts 25 at 300 and 50 at the end, 500.
  EXPECT_EQ(axis.IMaximum, 50);
  EXPECT_EQ(axis.Range(), 50);
  EXPECT_EQ(axis.CalcXPosValue(50), 500) << "the lowered maximum at the end of the axis";
  EXPECT_EQ(axis.CalcXPosValue(25), 300);
}

TEST_F(ChartAxisDrawTest, CustomDrawCopiesTheAxisElsewhereAndKeepsItsOwnPlace) {
  TChartAxis& axis = *Axes->Bottom();
  // The axis' own drawing and positions are kept to compare with after the custom draws.
  const QStringList own = Draw(axis);
  const int posAxis = axis.PosAxis, posLabels = axis.PosLabels, posTitle = axis.PosTitle;
  const auto copy = [&](const std::function<void()>& draw) {
    Canvas->Log.clear();
    draw();
    return Canvas->Log;
  };
  // The line at 290 is drawn at 291, half the pen below, and the labels at 300. The last argument
  // turns the grid on.
  QStringList log = copy([&] { axis.CustomDraw(300, 320, 290, false); });
  EXPECT_TRUE(log.contains(QStringLiteral("Line(100,291,500,291)"))) << "the line at the given position";
  EXPECT_TRUE(Only(log, "TextOut").contains(QStringLiteral("TextOut(300,300,50)"))) << "the labels too";
  EXPECT_TRUE(Only(log, "Line\\(\\d+,50,").isEmpty()) << "without the grid";
  EXPECT_EQ(Only(copy([&] { axis.CustomDraw(300, 320, 290, true); }), "Line\\(\\d+,50,").size(), 3);
  EXPECT_EQ(axis.PosAxis, posAxis);
  EXPECT_EQ(axis.PosLabels, posLabels);
  EXPECT_EQ(axis.PosTitle, posTitle);

  // Other ends and increment, then another pixel span; the axis keeps its own afterwards.
  log = copy([&] { axis.CustomDrawMinMax(300, 320, 290, false, 0, 10, 5); });
  EXPECT_EQ(Only(log, "TextOut"), QStringList({"TextOut(500,300,10)", "TextOut(300,300,5)", "TextOut(100,300,0)"}));
  log = copy([&] { axis.CustomDrawMinMaxStartEnd(300, 320, 290, false, 0, 10, 5, 200, 300); });
  EXPECT_EQ(Only(log, "TextOut"), QStringList({"TextOut(300,300,10)", "TextOut(250,300,5)", "TextOut(200,300,0)"}));
  // After the custom draws, the axis' own ends, increment and span are as before.
  EXPECT_EQ(axis.IMinimum, 0);
  EXPECT_EQ(axis.IMaximum, 100);
  EXPECT_EQ(axis.Increment(), 25);
  EXPECT_EQ(axis.IStartPos, 100);
  EXPECT_EQ(axis.IEndPos, 500);
  EXPECT_EQ(axis.CalcPosValue(50), 300);
  Canvas->Log.clear();
  axis.Draw(false);
  EXPECT_EQ(Canvas->Log, own) << "the axis draws as before";
}

TEST_F(ChartAxisDrawTest, ExtraSpaceIsTakenFirst) {
  TChartAxis& bottom = *Axes->Bottom();
  bottom.SetLabelStyle(talValue);
  bottom.Title()->SetCaption(QStringLiteral("Time"));
  Scale(bottom, 0, 100, Span);
  TRect plain = Span;
  bottom.CalcAxisRect(plain, true);
  const int title = bottom.PosTitle, labels = bottom.PosLabels;
  // Extra space is taken at the rectangle's edge first, so title, labels and rectangle all move in
  // 12 pixels.
  bottom.IExtraSpace = 12;
  TRect rect = Span;
  bottom.CalcAxisRect(rect, true);
  EXPECT_EQ(bottom.PosTitle, title - 12) << "beyond the title";
  EXPECT_EQ(bottom.PosLabels, labels - 12);
  EXPECT_EQ(rect.Bottom, plain.Bottom - 12);
}

}  // namespace
}  // namespace plo
