// Bar series on the axis panel: slots, widths and positions of cooperating series, stacking,
// the shared settings, the click test per style, drawing on the recording canvas and by
// pixels. Each behaviour runs for vertical and horizontal bars from one table: a
// horizontal bar is the vertical one with the axes exchanged.
#include "series/BarSeries.h"

#include "Initialize.h"
#include "canvas/CanvasRegistry.h"
#include "chart/SeriesTypes.h"
#include "engine/AxisPanel.h"
#include "support/CanvasSupport.h"
#include "support/EachCanvas.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>
#include <memory>

namespace plo {
namespace {

// The axis panel as a chart without titles, legend or walls of its own.
class TBarTestPanel : public TCustomAxisPanel {
public:
  using TCustomAxisPanel::TCustomAxisPanel;
};

// The recording canvas that also logs its groups, as "Begin name" and "End", so that what
// the series stage drew can be told from the panel's background.
class TGroupRecordingCanvas : public test::TRecordingCanvas {
public:
  TVisualBlock* BeginGroup(const QString& name, TVisualBlock* visual, TPloTransform* transform) override {
    Log << QStringLiteral("Begin ") + name;
    return TRecordingCanvas::BeginGroup(name, visual, transform);
  }
  void EndGroup() override { Log << QStringLiteral("End"); }
};

struct TOrientation {
  const char* Name;
  std::function<TCustomBarSeries*(TComponent*)> Create;
  bool Vertical;
};

void PrintTo(const TOrientation& o, std::ostream* os) { *os << o.Name; }

const TOrientation Orientations[] = {
    {"Vertical", [](TComponent* owner) -> TCustomBarSeries* { return new TBarSeries(owner); }, true},
    {"Horizontal", [](TComponent* owner) -> TCustomBarSeries* { return new THorizBarSeries(owner); }, false},
};

// The points of a logged "Polygon(x,y,x,y,…)".
std::vector<TPoint> PolygonPoints(const QString& entry) {
  const QStringList numbers = entry.mid(entry.indexOf(u'(') + 1).chopped(1).split(u',');
  std::vector<TPoint> points;
  for (int i = 0; i + 1 < numbers.size(); i += 2) points.push_back(TPoint(numbers[i].toInt(), numbers[i + 1].toInt()));
  return points;
}

TRect Normalized(TRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

// A 400 x 400 plot: no axis takes room, so both axes span exactly 400 pixels.
class BarSeriesTest : public ::testing::TestWithParam<TOrientation> {
protected:
  static constexpr int PlotSize = 400;

  void SetUp() override {
    Chart = std::make_unique<TBarTestPanel>(nullptr);
    Chart->SetBounds(0, 0, PlotSize + 20, PlotSize + 20);
    Chart->SetBevelOuter(bvNone);
    Chart->SetMarginUnits(muPixels);
    for (int i = 0; i < 4; ++i) Chart->SetMargin(i, 10);
    auto canvas = std::make_unique<TGroupRecordingCanvas>();
    Canvas = canvas.get();
    Chart->SetCanvas(std::move(canvas));
    Chart->SetView3D(false);
    Chart->SetAxisVisible(false);
  }
  bool Vertical() const { return GetParam().Vertical; }
  // A bar series of the orientation under test with `values` at categories 0, 1, 2 …
  TCustomBarSeries* NewBars(const std::vector<double>& values, TMultiBar multiBar = mbSide) {
    TCustomBarSeries* s = GetParam().Create(&Form);
    for (double v : values) s->AddBar(v);
    s->Marks()->SetVisible(false);
    Chart->AddSeries(s);
    s->SetMultiBar(multiBar);
    return s;
  }
  void Paint() {
    Canvas->Log.clear();
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  }
  TChartAxis& CategoryAxis() const { return Vertical() ? *Chart->BottomAxis() : *Chart->LeftAxis(); }
  TChartAxis& ValueAxis() const { return Vertical() ? *Chart->LeftAxis() : *Chart->BottomAxis(); }
  int CategoryPixel(double category) const { return CategoryAxis().CalcPosValue(category); }
  int ValuePixel(double value) const { return ValueAxis().CalcPosValue(value); }
  // A client point at `across` in the category direction and `along` in the value one.
  TPoint At(int across, int along) const { return Vertical() ? TPoint(across, along) : TPoint(along, across); }
  // The bar's extent across (category direction) and along (value direction), ordered.
  std::pair<int, int> Across(const TRect& r) const {
    return Vertical() ? std::pair{r.Left, r.Right} : std::pair{r.Top, r.Bottom};
  }
  std::pair<int, int> Along(const TRect& r) const {
    return Vertical() ? std::pair{std::min(r.Top, r.Bottom), std::max(r.Top, r.Bottom)}
                      : std::pair{std::min(r.Left, r.Right), std::max(r.Left, r.Right)};
  }
  double MaxValue(const TCustomBarSeries& s) const { return Vertical() ? s.MaxYValue() : s.MaxXValue(); }
  double MinValue(const TCustomBarSeries& s) const { return Vertical() ? s.MinYValue() : s.MinXValue(); }
  // The primitives of one kind ("Rectangle", "Ellipse" …) the series stage drew.
  QStringList Drawn(const QString& kind) const {
    QStringList drawn;
    int depth = 0;  // groups open inside the series stage, 0 outside it
    for (const QString& entry : Canvas->Log) {
      if (depth == 0) {
        if (entry == QLatin1String("Begin Series")) depth = 1;
        continue;
      }
      if (entry.startsWith(QLatin1String("Begin ")))
        ++depth;
      else if (entry == QLatin1String("End"))
        --depth;
      else if (entry.startsWith(kind + u'('))
        drawn << entry;
    }
    return drawn;
  }

  TComponent Form{nullptr};
  std::unique_ptr<TBarTestPanel> Chart;
  TGroupRecordingCanvas* Canvas = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Orientations, BarSeriesTest, ::testing::ValuesIn(Orientations),
                         [](const ::testing::TestParamInfo<TOrientation>& info) { return std::string(info.param.Name); });

// ---- slots, widths and positions -------------------------------------------------------------

TEST_P(BarSeriesTest, TwoSideBySideSeriesShareEachCategory) {
  TCustomBarSeries* a = NewBars({1, 2, 3});
  TCustomBarSeries* b = NewBars({3, 2, 1});
  Paint();
  ASSERT_EQ(CategoryAxis().IAxisSize, PlotSize);
  for (TCustomBarSeries* s : {a, b}) {
    EXPECT_EQ(s->NumBars(), 2);
    EXPECT_EQ(s->MaxBarPoints(), 4);  // 3 points and the side margins' slot
    // 70 % of 400 pixels over 4 slots and 2 bars is 35, made even.
    EXPECT_EQ(s->BarSize(), 36);
  }
  EXPECT_EQ(a->OrderPos(), 1);
  EXPECT_EQ(b->OrderPos(), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a->CategoryPos(i) - CategoryPixel(i), -36) << i;
    EXPECT_EQ(b->CategoryPos(i) - CategoryPixel(i), 0) << i;
  }
  // The bounds reach one pixel past the width (the right edge is outside).
  const auto [from, to] = Across(a->CalcBarBounds(1));
  EXPECT_EQ(to - from, 37);
}

TEST_P(BarSeriesTest, ACustomWidthIsTakenAsItIsEvenWhenOdd) {
  TCustomBarSeries* a = NewBars({1, 2, 3});
  a->SetCustomBarWidth(15);
  Paint();
  EXPECT_EQ(a->BarSize(), 15);
  const auto [from, to] = Across(a->CalcBarBounds(0));
  EXPECT_EQ(to - from, 16);
}

TEST_P(BarSeriesTest, SelfStackedBarsTakeFourFifthsOfTheirSingleSlot) {
  TCustomBarSeries* a = NewBars({1, 2, 3}, mbSelfStack);
  Paint();
  EXPECT_EQ(a->NumBars(), 1);
  EXPECT_EQ(a->MaxBarPoints(), 1);
  // 70 % of 400 is 280; four fifths of it 224.
  EXPECT_EQ(a->BarSize(), 224);
  // Every point stands on the one category of the series (its index in the chart).
  EXPECT_EQ(a->CategoryPos(2), CategoryPixel(0) - 112);
  EXPECT_EQ(a->PointOrigin(2, false), 3);  // 1 + 2 below it
  EXPECT_EQ(MaxValue(*a), 6);
}

TEST_P(BarSeriesTest, FullWidthBarsWithoutMultiBarShareTheirEdges) {
  TCustomBarSeries* a = NewBars({1, 2, 3}, mbNone);
  a->SetBarWidthPercent(100);
  Paint();
  const int screenNext = Vertical() ? 1 : -1;  // higher values lie higher up a vertical axis
  for (int i : {0, 1}) {
    const int next = i + screenNext;
    if (next < 0 || next > 2) continue;
    // A 1-pixel pen: the bar ends on its neighbour's first pixel.
    EXPECT_EQ(Across(a->CalcBarBounds(i)).second, a->CategoryPos(next) + 1) << i;
  }
  // The last bar along the screen keeps the computed width.
  const int last = Vertical() ? 2 : 0;
  EXPECT_EQ(Across(a->CalcBarBounds(last)).second, a->CategoryPos(last) + a->BarSize());
}

TEST_P(BarSeriesTest, AutoBarSizeFollowsTheVisibleRangeOfTheCategoryAxis) {
  TCustomBarSeries* a = NewBars({1, 2, 3});
  CategoryAxis().SetMinMax(0, 1);
  Paint();
  EXPECT_EQ(a->BarSize(), 70);  // 70 % of 400 pixels over 4 slots
  a->SetAutoBarSize(true);
  Paint();
  // 400 x 4 / (1 + 2 - 0) pixels are available: 93.3 for each of 4 slots, made even.
  EXPECT_EQ(a->BarSize(), 94);
}

TEST_P(BarSeriesTest, OffsetPercentShiftsTheBarsByAShareOfTheirWidth) {
  TCustomBarSeries* a = NewBars({1, 2});
  TCustomBarSeries* b = NewBars({3, 4});
  b->SetOffsetPercent(50);
  Paint();
  const int size = b->BarSize();
  EXPECT_EQ(b->CategoryPos(1), CategoryPixel(1) + Round(size * 0.5));
  EXPECT_EQ(a->CategoryPos(1), CategoryPixel(1) - size);
}

// ---- stacking --------------------------------------------------------------------------------

TEST_P(BarSeriesTest, StackingSumsOnlyValuesOfTheSameSign) {
  TCustomBarSeries* a = NewBars({5, 5}, mbStacked);
  TCustomBarSeries* b = NewBars({3, -4}, mbStacked);
  Paint();
  EXPECT_EQ(b->PointOrigin(0, false), 5);
  // A negative bar starts at the sum of the negative values before it, not on A's bar.
  EXPECT_EQ(b->PointOrigin(1, false), 0);
  EXPECT_EQ(b->GetOriginPos(1), ValuePixel(0));
  EXPECT_EQ(b->ValuePos(1), ValuePixel(-4));
  EXPECT_EQ(b->PointOrigin(1, true), 9);  // the total of the absolute values
  EXPECT_EQ(MaxValue(*b), 8);
  EXPECT_EQ(MinValue(*b), -4);
  // Both stack in one slot.
  EXPECT_EQ(a->NumBars(), 1);
  EXPECT_EQ(b->CategoryPos(0), a->CategoryPos(0));
}

TEST_P(BarSeriesTest, StackedGroupsStandSideBySide) {
  TCustomBarSeries* a = NewBars({5}, mbStacked);
  TCustomBarSeries* b = NewBars({3}, mbStacked);
  b->SetStackGroup(1);
  TCustomBarSeries* c = NewBars({2}, mbStacked);
  Paint();
  EXPECT_EQ(a->NumBars(), 2);
  EXPECT_EQ(c->OrderPos(), 1);  // group 0, with a
  EXPECT_EQ(b->OrderPos(), 2);
  EXPECT_EQ(c->PointOrigin(0, false), 5);
  EXPECT_EQ(b->PointOrigin(0, false), 0);
}

TEST_P(BarSeriesTest, StackedTo100PercentTopsAt100AndAZeroCategoryDrawsNothing) {
  TCustomBarSeries* a = NewBars({2, 0, 1}, mbStacked100);
  TCustomBarSeries* b = NewBars({6, 0, 3}, mbStacked100);
  Paint();
  EXPECT_EQ(MaxValue(*a), 100);
  EXPECT_EQ(MinValue(*a), 0);
  EXPECT_EQ(b->ValuePos(0), ValuePixel(100));
  EXPECT_EQ(b->GetOriginPos(0), ValuePixel(25));
  // Category 1 has a zero total: its ends are at the value axis' 0, and no bar is drawn.
  EXPECT_EQ(b->ValuePos(1), ValuePixel(0));
  EXPECT_EQ(b->GetOriginPos(1), ValuePixel(0));
  const QStringList bars = Drawn(QStringLiteral("Rectangle"));
  EXPECT_EQ(bars.size(), 4) << bars.join(u' ').toStdString();
  const int zeroCategory = a->CategoryPos(1);
  for (const QString& bar : bars)
    EXPECT_FALSE(bar.contains(QString::number(zeroCategory))) << bar.toStdString();
}

// ---- shared settings -------------------------------------------------------------------------

TEST_P(BarSeriesTest, MultiBarSpreadsWithinOneClassOnly) {
  TCustomBarSeries* a = NewBars({1, 2});
  TCustomBarSeries* b = NewBars({3, 4});
  // A series of the other orientation in the same chart.
  TCustomBarSeries* other = Vertical() ? static_cast<TCustomBarSeries*>(new THorizBarSeries(&Form))
                                       : static_cast<TCustomBarSeries*>(new TBarSeries(&Form));
  other->AddBar(1);
  Chart->AddSeries(other);
  a->SetMultiBar(mbStacked);
  b->SetSideMargins(false);
  EXPECT_EQ(b->MultiBar(), mbStacked);
  EXPECT_FALSE(a->SideMargins());
  EXPECT_EQ(other->MultiBar(), mbSide);
  EXPECT_TRUE(other->SideMargins());
  // A newcomer of the class takes the chart's settings.
  TCustomBarSeries* c = NewBars({1}, mbStacked);
  EXPECT_FALSE(c->SideMargins());
  Paint();
  // Slots count the series of the class only.
  other->SetMultiBar(mbSide);
  Paint();
  EXPECT_EQ(other->NumBars(), 1);
}

// ---- click test ------------------------------------------------------------------------------

TEST_P(BarSeriesTest, AClickBetweenCategoriesFindsNoBar) {
  TCustomBarSeries* a = NewBars({3, 3, 3});
  TCustomBarSeries* b = NewBars({3, 3, 3});
  Paint();
  const int along = (b->ValuePos(0) + b->GetOriginPos(0)) / 2;
  const TPoint gap = At((CategoryPixel(0) + CategoryPixel(1)) / 2, along);
  EXPECT_EQ(a->Clicked(gap.X, gap.Y), -1);
  EXPECT_EQ(b->Clicked(gap.X, gap.Y), -1);
  // Each bar is found inside its own slot.
  const TPoint left = At(CategoryPixel(1) - 10, along), right = At(CategoryPixel(1) + 10, along);
  EXPECT_EQ(a->Clicked(left.X, left.Y), 1);
  EXPECT_EQ(b->Clicked(left.X, left.Y), -1);
  EXPECT_EQ(b->Clicked(right.X, right.Y), 1);
  // Beyond the bar's value end nothing is hit.
  const TPoint beyond = At(CategoryPixel(1) - 10, ValuePixel(3.5));
  EXPECT_EQ(a->Clicked(beyond.X, beyond.Y), -1);
}

TEST_P(BarSeriesTest, AClickOnOverlappingBarsFindsTheLowerIndex) {
  TCustomBarSeries* a = NewBars({3, 3, 3}, mbNone);
  // 120-pixel bars and as much margin on each side leave 80 pixels between categories.
  a->SetCustomBarWidth(120);
  Paint();
  ASSERT_EQ(std::abs(CategoryPixel(1) - CategoryPixel(0)), 80);
  const TPoint p = At((CategoryPixel(0) + CategoryPixel(1)) / 2, ValuePixel(1));
  EXPECT_EQ(a->Clicked(p.X, p.Y), 0);
  const TPoint q = At((CategoryPixel(1) + CategoryPixel(2)) / 2, ValuePixel(1));
  EXPECT_EQ(a->Clicked(q.X, q.Y), 1);
}

// Where the categories ascend the click test searches for the bars under the point
// instead of testing every bar: both give the same bar (or none) at every point of the
// chart, whatever the layout.
TEST_P(BarSeriesTest, TheSearchingClickTestAgreesWithTheFullScanEverywhere) {
  // Adds a bar at `category` with `value`, whichever axis carries the categories.
  const auto addAt = [&](TCustomBarSeries& s, double category, double value) {
    return Vertical() ? s.AddXY(category, value) : s.AddXY(value, category);
  };
  const struct {
    const char* name;
    // Builds the chart and answers the series whose click test is compared.
    std::function<TCustomBarSeries*()> build;
  } cases[] = {
      {"side by side, the second series' offset",
       [&] {
         NewBars({3, -2, 5, 4, 1});
         return NewBars({2, 4, -1, 3, 6});
       }},
      {"stacked, values of both signs",
       [&] {
         NewBars({3, -2, 5, 4}, mbStacked);
         return NewBars({-2, 4, 1, -3}, mbStacked);
       }},
      {"stacked to 100 % with a zero category",
       [&] {
         NewBars({3, 0, 5}, mbStacked100);
         return NewBars({1, 0, 2}, mbStacked100);
       }},
      {"side by side over all points",
       [&] {
         NewBars({3, 2, 5}, mbSideAll);
         return NewBars({4, 1, 6}, mbSideAll);
       }},
      {"self-stacked", [&] { return NewBars({3, 2, 5}, mbSelfStack); }},
      {"overlapping bars: the lower index",
       [&] {
         TCustomBarSeries* s = NewBars({3, 5, 2, 4}, mbNone);
         s->SetCustomBarWidth(150);
         return s;
       }},
      {"bars that touch",
       [&] {
         TCustomBarSeries* s = NewBars({3, 5, 2, 4}, mbNone);
         s->SetBarWidthPercent(100);
         return s;
       }},
      {"an inverted category axis",
       [&] {
         CategoryAxis().SetInverted(true);
         NewBars({3, 5, 2});
         return NewBars({1, 4, 6});
       }},
      {"ellipses shifted by an offset",
       [&] {
         TCustomBarSeries* s = NewBars({3, 5, 2, 4});
         s->SetBarStyle(bsEllipse);
         s->SetOffsetPercent(40);
         return s;
       }},
      {"pyramids", [&] {
         TCustomBarSeries* s = NewBars({3, -5, 2, 4});
         s->SetBarStyle(bsPyramid);
         return s;
       }},
      {"null points",
       [&] {
         TCustomBarSeries* s = NewBars({3, 5, 2, 4, 6});
         s->SetNull(1);
         s->SetNull(3);
         return s;
       }},
      {"repeated and uneven categories",
       [&] {
         TCustomBarSeries* s = NewBars({}, mbNone);
         for (const auto& [category, value] : {std::pair{0.0, 3.0}, {1.0, 4.0}, {1.0, 2.0}, {1.5, 5.0}, {4.0, 1.0}})
           addAt(*s, category, value);
         return s;
       }},
      {"unordered categories (every bar is tested)",
       [&] {
         TCustomBarSeries* s = NewBars({}, mbNone);
         for (const auto& [category, value] : {std::pair{2.0, 3.0}, {0.0, 4.0}, {3.0, 2.0}, {1.0, 5.0}})
           addAt(*s, category, value);
         return s;
       }},
      {"a 3D chart (every bar is tested)",
       [&] {
         Chart->SetView3D(true);
         NewBars({3, 2, 5});
         return NewBars({4, 1, 6});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chart->FreeAllSeries();
    Chart->SetView3D(false);
    CategoryAxis().SetInverted(false);
    TCustomBarSeries* series = c.build();
    Paint();
    int hits = 0, mismatches = 0;
    for (int x = 0; x < Chart->Width(); x += 2)
      for (int y = 0; y < Chart->Height(); y += 2) {
        const int searched = series->Clicked(x, y), scanned = series->ClickedByScan(x, y);
        if (scanned != -1) ++hits;
        if (searched != scanned && ++mismatches <= 3)
          ADD_FAILURE() << "at " << x << "," << y << ": " << searched << " instead of " << scanned;
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(hits, 0) << "the bars were hit somewhere";
  }
}

struct TStyleClick {
  const char* Name;
  TBarStyle Style;
  bool CornerHit;  // a point just inside the bar's bounds at its value-end corner
};

TEST_P(BarSeriesTest, TheClickTestFollowsTheShapeOfEachStyle) {
  const TStyleClick cases[] = {
      {"rectangle", bsRectangle, true},  {"pyramid (triangle)", bsPyramid, false},
      {"cone (triangle)", bsCone, false}, {"diamond", bsDiamond, false},
      {"ellipse", bsEllipse, false},       {"arrow", bsArrow, false},
  };
  TCustomBarSeries* a = NewBars({4}, mbNone);
  a->SetCustomBarWidth(60);
  for (const TStyleClick& c : cases) {
    SCOPED_TRACE(c.Name);
    a->SetBarStyle(c.Style);
    Paint();
    const int start = a->CategoryPos(0), valueEnd = a->ValuePos(0), origin = a->GetOriginPos(0);
    const int inward = valueEnd < origin ? 2 : -2;
    const TPoint corner = At(start + 2, valueEnd + inward);
    EXPECT_EQ(a->Clicked(corner.X, corner.Y), c.CornerHit ? 0 : -1);
    // The middle of the bar is always inside.
    const TPoint middle = At(start + 30, (valueEnd + origin) / 2);
    EXPECT_EQ(a->Clicked(middle.X, middle.Y), 0);
  }
}

TEST_P(BarSeriesTest, OnGetBarStyleChoosesTheShapePerPoint) {
  TCustomBarSeries* a = NewBars({4, 4}, mbNone);
  a->OnGetBarStyle = [](TCustomBarSeries*, int index, TBarStyle& style) {
    if (index == 1) style = bsEllipse;
  };
  Paint();
  EXPECT_EQ(Drawn(QStringLiteral("Ellipse")).size(), 1);
  EXPECT_EQ(Drawn(QStringLiteral("Rectangle")).size(), 1);
}

// ---- drawing ---------------------------------------------------------------------------------

TEST_P(BarSeriesTest, AZeroHeightBarIsDrawnAsALineInItsColour) {
  TCustomBarSeries* a = NewBars({0, 2}, mbNone);
  a->SetPointColor(0, clRed);
  Paint();
  const int start = a->CategoryPos(0), end = start + a->BarSize() + 1, at = ValuePixel(0);
  const TPoint from = At(start, at), to = At(end, at);
  EXPECT_TRUE(Canvas->Log.contains(QStringLiteral("Line(%1,%2,%3,%4)").arg(from.X).arg(from.Y).arg(to.X).arg(to.Y)))
      << Canvas->Log.join(u' ').toStdString();
  EXPECT_EQ(Drawn(QStringLiteral("Rectangle")).size(), 1);  // only the other bar
}

TEST_P(BarSeriesTest, TheRelativeGradientEndsBetweenItsStartAndTheBarColour) {
  TCustomBarSeries* a = NewBars({10, 5, -4}, mbNone);
  a->SetGradientRelative(true);
  a->Gradient()->SetStartColor(clBlack);
  const TColor bar = RGB(200, 100, 50);
  // Half of the maximum above the origin: half the way to the bar colour.
  EXPECT_EQ(a->RelativeGradientColor(1, bar), RGB(100, 50, 25));
  EXPECT_EQ(a->RelativeGradientColor(0, bar), bar);
  // Below the origin the fraction runs towards the minimum: -4 is all the way.
  EXPECT_EQ(a->RelativeGradientColor(2, bar), bar);
  // Without the origin, the fraction is the value's place in the list's range.
  a->SetUseYOrigin(false);
  EXPECT_EQ(a->RelativeGradientColor(1, bar), RGB(Round(200 * 9 / 14.0), Round(100 * 9 / 14.0), Round(50 * 9 / 14.0)));
  // Values that span nothing show the full bar colour instead of dividing by zero.
  TCustomBarSeries* flat = NewBars({3, 3}, mbNone);
  flat->Gradient()->SetStartColor(clBlack);
  flat->SetUseYOrigin(false);
  EXPECT_EQ(flat->RelativeGradientColor(0, bar), bar);
  flat->SetUseYOrigin(true);
  flat->SetYOrigin(3);
  EXPECT_EQ(flat->RelativeGradientColor(0, bar), bar);
}

TEST_P(BarSeriesTest, BarsAreFilledInTheirColourOnEachCanvas) {
  for (const char* canvasClass : test::CanvasClasses) {
    SCOPED_TRACE(canvasClass);
    TCustomBarSeries* a = NewBars({4, 8}, mbNone);
    a->SetPointColor(0, clRed);
    a->SetPointColor(1, clBlue);
    Chart->SetCanvas(CreateCanvasByName(QString::fromLatin1(canvasClass)));
    TBitmap target(Chart->Width(), Chart->Height());
    Chart->Draw(&target.Canvas(), Chart->GetRectangle());
    const QImage image = target.Image();
    for (int i : {0, 1}) {
      const int across = a->CategoryPos(i) + a->BarSize() / 2;
      const int along = (a->ValuePos(i) + a->GetOriginPos(i)) / 2;
      const TPoint p = At(across, along);
      EXPECT_EQ(QColor(image.pixel(p.X, p.Y)), i == 0 ? QColor(Qt::red) : QColor(Qt::blue)) << i;
    }
    // Beyond the shorter bar's value end the background shows, as in the plot's corner.
    const TPoint beyond = At(a->CategoryPos(0) + a->BarSize() / 2, ValuePixel(6));
    const TRect plot = Chart->ChartRect();
    EXPECT_EQ(image.pixel(beyond.X, beyond.Y), image.pixel(plot.Left + 1, plot.Top + 1));
    EXPECT_NE(QColor(image.pixel(beyond.X, beyond.Y)), QColor(Qt::red));
    delete a;
  }
}

TEST_P(BarSeriesTest, TheGradientStyleFillsTheBarFromWhiteToItsColourUnderTheOutline) {
  TCustomBarSeries* a = NewBars({5}, mbNone);
  a->SetPointColor(0, clBlue);
  a->SetBarStyle(bsRectGradient);
  Paint();
  const TRect bar = Normalized(a->BarBounds());
  const QString barRect = QStringLiteral("(%1,%2,%3,%4)").arg(bar.Left).arg(bar.Top).arg(bar.Right).arg(bar.Bottom);
  EXPECT_EQ(Drawn(QStringLiteral("FillRect")), QStringList{QStringLiteral("FillRect") + barRect});
  EXPECT_EQ(Drawn(QStringLiteral("Rectangle")), QStringList{QStringLiteral("Rectangle") + barRect});
  // On a real canvas: the gradient runs along the bar, from its default start (white) to
  // the bar's colour at the end its direction gives (top-bottom: the top; left-right: the
  // left).
  Chart->SetCanvas(CreateCanvasByName(QStringLiteral("TPloCanvas3D")));
  TBitmap target(Chart->Width(), Chart->Height());
  Chart->Draw(&target.Canvas(), Chart->GetRectangle());
  const int across = a->CategoryPos(0) + a->BarSize() / 2;
  const auto [low, high] = Along(bar);
  const TPoint lowEnd = At(across, low + 2), highEnd = At(across, high - 3);
  const QColor atLow = QColor(target.Image().pixel(lowEnd.X, lowEnd.Y));
  const QColor atHigh = QColor(target.Image().pixel(highEnd.X, highEnd.Y));
  // Either way the colour lies at the lower pixels: the value end of a vertical bar, the
  // origin end of a horizontal one.
  EXPECT_GT(atLow.blue(), 200);
  EXPECT_LT(atLow.red(), 40);
  EXPECT_GT(atHigh.red(), 215);
  EXPECT_GT(atHigh.green(), 215);
  // Back to plain rectangles: the gradient is hidden again.
  a->SetBarStyle(bsRectangle);
  EXPECT_FALSE(a->Gradient()->Visible());
}

TEST_P(BarSeriesTest, RoundedBarsRoundTheirValueEndOrBothEnds) {
  TCustomBarSeries* a = NewBars({5, -5}, mbNone);
  a->SetBarStyle(bsRoundRectangle);
  Paint();
  // brAtValue: a polygon with the corners at the origin end square, those at the value
  // end cut round.
  const QStringList polygons = Drawn(QStringLiteral("Polygon"));
  ASSERT_EQ(polygons.size(), 2);
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    const std::vector<TPoint> points = PolygonPoints(polygons[i]);
    const auto has = [&](TPoint p) { return std::find(points.begin(), points.end(), p) != points.end(); };
    const auto [acrossLow, acrossHigh] = Across(Normalized(a->CalcBarBounds(i)));
    const int origin = a->GetOriginPos(i), valueEnd = a->ValuePos(i);
    EXPECT_TRUE(has(At(acrossLow, origin)));
    EXPECT_TRUE(has(At(acrossHigh, origin)));
    EXPECT_FALSE(has(At(acrossLow, valueEnd)));
    EXPECT_FALSE(has(At(acrossHigh, valueEnd)));
  }
  a->SetBarRound(brBothEnds);
  Paint();
  EXPECT_EQ(Drawn(QStringLiteral("RoundRect")).size(), 2);
  EXPECT_TRUE(Drawn(QStringLiteral("Polygon")).isEmpty());
}

TEST_P(BarSeriesTest, DarkPenDarkensTheOutlineByTheComplementOfItsValue) {
  TCustomBarSeries* a = NewBars({5}, mbNone);
  Paint();
  const TColor bar = RGB(200, 150, 100);
  struct TCase {
    int DarkPen;
    TColor Expected;
  };
  for (const TCase& c : {TCase{0, clBlack}, TCase{255, bar}, TCase{205, RGB(150, 100, 50)}, TCase{1, RGB(0, 0, 0)}}) {
    SCOPED_TRACE(c.DarkPen);
    a->SetDarkPen(c.DarkPen);
    a->SetPenBrushBar(bar, 0);
    EXPECT_EQ(Chart->Canvas()->Pen()->Color(), c.Expected);
    EXPECT_EQ(Chart->Canvas()->Brush()->Color(), bar);
  }
}

// ---- one series after another, self-stacking, visible range --------------------------------

TEST_P(BarSeriesTest, SideAllSeriesFollowOneAnotherAlongTheAxis) {
  TCustomBarSeries* a = NewBars({1, 2}, mbSideAll);
  TCustomBarSeries* b = NewBars({3, 4, 5}, mbSideAll);
  Paint();
  EXPECT_EQ(b->PreviousCount(), 2);
  const auto categoryMax = [&](const TCustomBarSeries& s) { return Vertical() ? s.MaxXValue() : s.MaxYValue(); };
  EXPECT_EQ(categoryMax(*a), 1);
  EXPECT_EQ(categoryMax(*b), 4);  // its three points after a's two
  EXPECT_EQ(b->CategoryPos(0), CategoryPixel(2) - b->BarSize() / 2);
  EXPECT_EQ(a->CategoryPos(1), CategoryPixel(1) - a->BarSize() / 2);
  // Not interleaved point by point with the other series of their depth slot.
  EXPECT_FALSE(b->MoreSameZOrder());
}

TEST_P(BarSeriesTest, SelfStackedBarsGrowOutwardsFromTheOrigin) {
  TCustomBarSeries* a = NewBars({2, -1, 3, -4}, mbSelfStack);
  Paint();
  EXPECT_EQ(a->PointOrigin(2, false), 2);   // the positive values before it
  EXPECT_EQ(a->PointOrigin(3, false), -1);  // the negative ones
  EXPECT_EQ(MaxValue(*a), 5);
  EXPECT_EQ(MinValue(*a), -5);
  // Drawn from the origin outwards: the negative stack from its last bar, then the
  // positive one from its first.
  QList<int> order;
  Chart->OnDrawValue = [&](TChartSeries&, int i) { order << i; };
  Paint();
  EXPECT_EQ(order, (QList<int>{3, 1, 0, 2}));
  ValueAxis().SetInverted(true);
  EXPECT_FALSE(a->DrawValuesForward());
  order.clear();
  Paint();
  EXPECT_EQ(order, (QList<int>{2, 0, 1, 3}));
}

TEST_P(BarSeriesTest, WhereIdentitiesAreKeptEachBarIsDrawnInAGroupNamedByItsIndex) {
  TCustomBarSeries* a = NewBars({2, -1, 3, -4}, mbSelfStack);
  a->SetName(QStringLiteral("Bars"));
  Canvas->KeepsIdentities = true;
  Paint();
  // In the self-stacked order, from the origin outwards; one bar in each group.
  QStringList groups;
  int bars = 0;
  QString open;
  for (const QString& entry : Canvas->Log) {
    if (entry.startsWith(QLatin1String("Begin ")) && entry.size() > 6 && entry[6].isDigit())
      groups << (open = entry.mid(6));
    else if (entry == QLatin1String("End"))
      open.clear();
    else if (!open.isEmpty() && entry.startsWith(QLatin1String("Rectangle(")))
      ++bars;
  }
  EXPECT_EQ(groups, (QStringList{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}));
  EXPECT_EQ(bars, 4);
}

TEST_P(BarSeriesTest, TheVisibleRangeTakesInBarsReachingIntoThePlot) {
  TCustomBarSeries* a = NewBars({1, 2, 3, 4, 5}, mbNone);
  // Categories 1.1 … 3.9 only: the points 1 and 4 lie outside, but their bars reach in.
  CategoryAxis().SetMinMax(1.1, 3.9);
  Paint();
  EXPECT_EQ(a->FirstValueIndex(), 1);
  EXPECT_EQ(a->LastValueIndex(), 4);
}

// ---- marks -----------------------------------------------------------------------------------

TEST_P(BarSeriesTest, MarksStandBeyondTheValueEndByTheirArrowLength) {
  TCustomBarSeries* a = NewBars({4, -3}, mbNone);
  a->Marks()->SetVisible(true);
  a->Marks()->Callout()->SetDistance(3);
  Paint();
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    const TSeriesMarkPosition* p = a->Marks()->Positions().Position(i);
    ASSERT_NE(p, nullptr);
    const int centre = a->CategoryPos(i) + a->BarSize() / 2, valueEnd = a->ValuePos(i);
    // Away from the origin: up or right for the positive bar, down or left for the other.
    const int away = (Vertical() ? -1 : 1) * (i == 0 ? 1 : -1);
    EXPECT_EQ(p->ArrowFrom, At(centre, valueEnd + away * 3));
    EXPECT_EQ(p->ArrowTo, At(centre, valueEnd + away * 23));  // length 20 and distance 3
    // The box touches the arrow's end from beyond it and is centred across the bar.
    const TRect box = p->Bounds();
    if (Vertical()) {
      EXPECT_EQ(away < 0 ? box.Bottom - 1 : box.Top, p->ArrowTo.Y);
      EXPECT_LE(std::abs((box.Left + box.Right) / 2 - centre), 1);
    } else {
      EXPECT_EQ(away > 0 ? box.Left : box.Right - 1, p->ArrowTo.X);
      EXPECT_LE(std::abs((box.Top + box.Bottom) / 2 - centre), 1);
    }
  }
}

TEST_P(BarSeriesTest, MarksOnTheBarSitAtTheirLocation) {
  TCustomBarSeries* a = NewBars({8}, mbNone);
  a->Marks()->SetVisible(true);
  a->SetMarksOnBar(true);
  struct TCase {
    TMarksLocation Location;
    const char* Name;
  };
  for (const TCase& c : {TCase{mlCenter, "centre"}, TCase{mlEnd, "end"}, TCase{mlStart, "start"}}) {
    SCOPED_TRACE(c.Name);
    a->SetMarksLocation(c.Location);
    Paint();
    const TSeriesMarkPosition* p = a->Marks()->Positions().Position(0);
    ASSERT_NE(p, nullptr);
    const TRect box = p->Bounds();
    const auto [low, high] = Along(Normalized(a->CalcBarBounds(0)));
    const int boxLow = Vertical() ? box.Top : box.Left, boxHigh = (Vertical() ? box.Bottom : box.Right) - 1;
    // Inside the bar, and against the end the location names.
    EXPECT_GE(boxLow, low);
    EXPECT_LE(boxHigh, high);
    const int valueEnd = a->ValuePos(0), mid = (valueEnd + a->GetOriginPos(0)) / 2;
    if (c.Location == mlCenter) {
      EXPECT_LE(std::abs((boxLow + boxHigh) / 2 - mid), 1);
    }
    const bool valueAtLow = valueEnd == low;
    if (c.Location == mlEnd) {
      EXPECT_LE(valueAtLow ? boxLow - low : high - boxHigh, 1);
    }
    if (c.Location == mlStart) {
      EXPECT_LE(valueAtLow ? high - boxHigh : boxLow - low, 2);
    }
    EXPECT_EQ(p->ArrowFrom, p->ArrowTo);  // no arrow
  }
  EXPECT_TRUE(a->Marks()->AutoPosition());  // suspended only while placing
}

TEST_P(BarSeriesTest, TheValueAxisLeavesRoomForTheMarksAtTheFarEndOnly) {
  TCustomBarSeries* a = NewBars({4, 6}, mbNone);
  // The sides as on an axis that is not inverted: top and bottom of a vertical value
  // axis, right and left of a horizontal one.
  int farEnd = 0, originEnd = 0;
  const auto margins = [&] {
    farEnd = originEnd = 0;
    if (Vertical())
      a->CalcVerticalMargins(farEnd, originEnd);
    else
      a->CalcHorizMargins(originEnd, farEnd);
  };
  margins();
  EXPECT_EQ(farEnd, 3);  // no marks: half the 1-pixel outline rounded, + 2, + 1
  EXPECT_EQ(originEnd, 0);
  a->Marks()->SetVisible(true);
  Paint();
  margins();
  EXPECT_EQ(farEnd, a->CalcMarkLength(0) + 1);
  EXPECT_GT(a->CalcMarkLength(0), 20);  // the arrow's length and the text
  // An inverted value axis has its far end on the other side.
  ValueAxis().SetInverted(true);
  margins();
  EXPECT_EQ(farEnd, 0);
  EXPECT_EQ(originEnd, a->CalcMarkLength(0) + 1);
  ValueAxis().SetInverted(false);
  // A value below the origin: the origin end needs room too.
  a->AddBar(-2);
  margins();
  EXPECT_EQ(originEnd, farEnd);
}

// ---- 3D --------------------------------------------------------------------------------------

TEST_P(BarSeriesTest, SideBySideSeriesShareOneDepthSlotIn3D) {
  Chart->SetView3D(true);
  TCustomBarSeries* a = NewBars({1, 2});
  TCustomBarSeries* b = NewBars({3, 4});
  Paint();
  EXPECT_EQ(a->ZOrder(), b->ZOrder());
  EXPECT_EQ(Chart->MaxZOrder(), 0);
  EXPECT_EQ(a->StartZ, 0);
  EXPECT_EQ(a->EndZ, Chart->SeriesWidth3D());
  // Without MultiBar each series takes a slot of its own.
  a->SetMultiBar(mbNone);
  Paint();
  EXPECT_NE(a->ZOrder(), b->ZOrder());
  EXPECT_EQ(Chart->MaxZOrder(), 1);
}

TEST_P(BarSeriesTest, DepthPercentNarrowsTheBarsWithinTheirSlot) {
  Chart->SetView3D(true);
  Chart->SetChart3DPercent(50);
  TCustomBarSeries* a = NewBars({1, 2});
  a->SetDepthPercent(50);
  Paint();
  const int depth = Chart->SeriesWidth3D();
  ASSERT_GT(depth, 8);
  const int inset = int(Round(50 * depth * 0.005));
  EXPECT_EQ(a->StartZ, inset);
  EXPECT_EQ(a->EndZ, depth - inset);
}

TEST_P(BarSeriesTest, In3DAClickOnTheBarsVisibleSideHitsIt) {
  Chart->SetView3D(true);
  TCustomBarSeries* a = NewBars({4}, mbNone);
  Paint();
  TCanvas3D& canvas = *Chart->Canvas();
  const int centre = a->CategoryPos(0) + a->BarSize() / 2;
  // The middle of the face at the value end (the top of a vertical bar, the right side
  // of a horizontal one), half way into the depth: beyond the front face.
  const TPoint onSide = canvas.Calculate3DPosition(At(centre, a->ValuePos(0)), (a->StartZ + a->EndZ) / 2);
  EXPECT_EQ(a->Clicked(onSide.X, onSide.Y), 0);
  const TPoint outside = canvas.Calculate3DPosition(At(centre, a->ValuePos(0)), a->EndZ + 20);
  EXPECT_EQ(a->Clicked(outside.X, outside.Y), -1);
}

TEST_P(BarSeriesTest, EachStyleDrawsItsSolidIn3D) {
  Chart->SetView3D(true);
  TCustomBarSeries* a = NewBars({4}, mbNone);
  struct TCase {
    TBarStyle Style;
    const char* Name;
    bool DrawsPolygons;
  };
  for (const TCase& c : {TCase{bsRectangle, "cube", true}, TCase{bsPyramid, "pyramid", true},
                         TCase{bsCilinder, "cylinder", true}, TCase{bsCone, "cone", true},
                         TCase{bsDiamond, "diamond", true}, TCase{bsSlantCube, "slanted cube", true},
                         TCase{bsArrow, "arrow", true}, TCase{bsCustom, "nothing", false}}) {
    SCOPED_TRACE(c.Name);
    a->SetBarStyle(c.Style);
    Paint();
    EXPECT_EQ(!Drawn(QStringLiteral("Polygon")).isEmpty(), c.DrawsPolygons);
  }
  // A slanted cube is a cylinder of four sides: its cover has four corners.
  a->SetBarStyle(bsSlantCube);
  Paint();
  const QStringList polygons = Drawn(QStringLiteral("Polygon"));
  ASSERT_FALSE(polygons.isEmpty());
  EXPECT_EQ(polygons.last().count(u',') + 1, 8);
}

TEST_P(BarSeriesTest, StackedSeriesIn3DDrawEachPointFromTheOriginOutwards) {
  Chart->SetView3D(true);
  TCustomBarSeries* a = NewBars({-2, 2}, mbStacked);
  TCustomBarSeries* b = NewBars({-3, 3}, mbStacked);
  a->SetTitle(QStringLiteral("A"));
  b->SetTitle(QStringLiteral("B"));
  QStringList order;
  Chart->OnDrawValue = [&](TChartSeries& s, int i) { order << s.Title() + QString::number(i); };
  Paint();
  // Below the origin the outer bar (b) first; above it the inner one (a) first.
  EXPECT_EQ(order, (QStringList{QStringLiteral("B0"), QStringLiteral("A0"), QStringLiteral("A1"), QStringLiteral("B1")}));
}

// ---- tick lines and shadows --------------------------------------------------------------------

TEST_P(BarSeriesTest, TickLinesCrossTheBarAtTheTicksInsideIt) {
  Chart->SetAxisVisible(true);
  TCustomBarSeries* a = NewBars({7}, mbNone);
  a->TickLines()->SetVisible(true);
  a->TickLines()->SetColor(clGreen);
  Paint();
  const TRect bar = Normalized(a->BarBounds());
  const auto [low, high] = Along(bar);
  QStringList expected;
  for (int tick : ValueAxis().Tick())
    if (tick > low && tick < high) {
      const TPoint from = At(a->CategoryPos(0), tick), to = At(a->CategoryPos(0) + a->BarSize() + 1, tick);
      expected << QStringLiteral("Line(%1,%2,%3,%4)").arg(from.X).arg(from.Y).arg(to.X).arg(to.Y);
    }
  ASSERT_GE(expected.size(), 3);
  EXPECT_EQ(Drawn(QStringLiteral("Line")), expected);
}

TEST_P(BarSeriesTest, TheShadowIsDrawnBeforeTheBarAtItsOffset) {
  TCustomBarSeries* a = NewBars({5}, mbNone);
  a->Shadow()->SetSize(6);
  a->Shadow()->SetSmooth(false);
  a->Shadow()->SetTransparency(0);
  Paint();
  const QStringList rectangles = Drawn(QStringLiteral("Rectangle"));
  ASSERT_EQ(rectangles.size(), 2) << Canvas->Log.join(u' ').toStdString();
  const TRect bar = Normalized(a->BarBounds());
  // The bar last, with the outline inset of a 1-pixel pen (none).
  EXPECT_EQ(rectangles.last(),
            QStringLiteral("Rectangle(%1,%2,%3,%4)").arg(bar.Left).arg(bar.Top).arg(bar.Right).arg(bar.Bottom));
  EXPECT_EQ(rectangles.first(), QStringLiteral("Rectangle(%1,%2,%3,%4)")
                                    .arg(bar.Left + 6)
                                    .arg(bar.Top + 6)
                                    .arg(bar.Right + 6)
                                    .arg(bar.Bottom + 6));
}

// ---- defaults --------------------------------------------------------------------------------

TEST_P(BarSeriesTest, ANewBarSeriesShowsItsMarksAboveTheBarsAndNamesItsValuesBar) {
  std::unique_ptr<TCustomBarSeries> s(GetParam().Create(nullptr));
  EXPECT_TRUE(s->Marks()->Visible());
  EXPECT_EQ(s->Marks()->Callout()->Length(), 20);
  EXPECT_TRUE(s->MarksOnTop());
  EXPECT_EQ(s->MandatoryValueList->Name(), QStringLiteral("Bar"));
  EXPECT_EQ(s->MandatoryValueList == s->YValues(), Vertical());
  EXPECT_EQ(s->NotMandatoryValueList->Order(), loAscending);
  EXPECT_EQ(s->MandatoryValueList->Order(), loNone);
  EXPECT_EQ(s->Gradient()->Direction(), Vertical() ? gdTopBottom : gdLeftRight);
  // Sample values: 6 alone, else as many as another bar series of the chart has.
  EXPECT_EQ(s->NumSampleValues(), 6);
  NewBars({1, 2, 3, 4});
  Chart->AddSeries(s.get());
  EXPECT_EQ(s->NumSampleValues(), 4);
  Chart->RemoveSeries(*s);
}

// ---- registration ----------------------------------------------------------------------------

TEST(BarSeriesTypes, AreRegisteredAsStandardSeriesTypes) {
  PloEnsureInitialized();
  EXPECT_EQ(PloSeriesTypesList().Find(QStringLiteral("TBarSeries")), &TBarSeries::StaticClass());
  const TPloSeriesType* horizontal = PloSeriesTypesList().Find(&THorizBarSeries::StaticClass(), 0);
  ASSERT_NE(horizontal, nullptr);
  EXPECT_EQ(horizontal->Caption(), QStringLiteral("Horizontal Bar"));
  EXPECT_EQ(GetClass(QStringLiteral("THorizBarSeries")), &THorizBarSeries::StaticClass());
}

}  // namespace
}  // namespace plo
