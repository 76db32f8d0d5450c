// The fast line series on the axis panel: the reduced default pass against the per-point
// picture (pixels), thinning, nulls and values that are not finite, stairs, the whole
// polyline, live points with AutoRepaint off, clicks, copies and the registry.
#include "series/FastLineSeries.h"

#include "Initialize.h"

#include "canvas/GDIPlusCanvas.h"
#include "chart/SeriesTypes.h"
#include "engine/AxisPanel.h"
#include "engine/SeriesMarks.h"
#include "series/BarSeries.h"
#include "platform/Forms.h"
#include "support/CanvasSupport.h"
#include "support/BareChart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace plo {
namespace {

using test::Render;
using test::TTestAxisPanel;

// A chart without axes or frame, so that the series' lines are all it draws, on the plain
// canvas.
std::unique_ptr<TTestAxisPanel> NewChart(int width, int height, bool smooth = false) {
  std::unique_ptr<TCanvas3D> canvas;
  if (smooth)
    canvas = std::make_unique<TGDIPlusCanvas>();
  else
    canvas = std::make_unique<TPloCanvas3D>();
  auto chart = test::NewBareChart(width, height, std::move(canvas));
  chart->SetAxisVisible(false);
  return chart;
}

// A red saw-tooth of 10 points (0, 1, 2, 0, ...) on axes of -1..5 and 0..20, leaving room to
// its right for points added live.
TFastLineSeries* AddLiveSeries(TCustomAxisPanel& chart, TComponent& owner) {
  auto* s = new TFastLineSeries(&owner);
  s->SetSeriesColor(clRed);
  for (int i = 0; i < 10; ++i) s->AddXY(i, i % 3);
  chart.LeftAxis()->SetMinMax(-1, 5);
  chart.BottomAxis()->SetMinMax(0, 20);
  chart.AddSeries(s);
  return s;
}

int DifferentPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// The largest difference of one colour channel between two pictures (0 … 255).
int LargestChannelDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

// ---- data ------------------------------------------------------------------------------------

std::vector<double> RandomWalk(int n) {
  std::mt19937 random(7);
  std::normal_distribution<double> step(0, 1);
  std::vector<double> v(static_cast<size_t>(n));
  double y = 0;
  for (double& e : v) e = y += step(random);
  return v;
}

std::vector<double> SineWithSpikes(int n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = std::sin(i * 12.0 / n);
  for (int i = n / 7; i < n; i += n / 5) v[size_t(i)] += (i % 2 ? 3 : -3);  // single-sample spikes
  return v;
}

std::vector<double> Flat(int n) { return std::vector<double>(size_t(n), 4.0); }

std::vector<double> Steps(int n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = double((i * 9 / n) % 4);
  return v;
}

struct TReductionCase {
  const char* name;
  std::vector<double> (*data)(int);
  int pointsPerColumn;
  int columns;
};

void PrintTo(const TReductionCase& c, std::ostream* os) { *os << c.name; }

class FastLineReductionTest : public ::testing::TestWithParam<TReductionCase> {};

// The reduced default pass lights exactly the pixels of drawing every point (the per-point
// pass, which tnDontPaint without nulls takes), on the plain canvas with a 1-pixel pen.
TEST_P(FastLineReductionTest, ReducedPictureIsThePerPointPicture) {
  const TReductionCase& c = GetParam();
  const int n = c.pointsPerColumn * c.columns;
  const std::vector<double> ys = c.data(n);
  auto render = [&](TTreatNullsStyle nulls, bool smooth) {
    TComponent owner(nullptr);
    auto chart = NewChart(c.columns + 22, 200, smooth);
    auto* s = new TFastLineSeries(&owner);
    s->SetSeriesColor(clBlack);
    std::vector<double> xs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) xs[size_t(i)] = i;
    s->AddArray(xs, ys);
    s->SetTreatNulls(nulls);
    chart->AddSeries(s);
    return Render(*chart);
  };
  const QImage reduced = render(tnIgnore, false);
  const QImage perPoint = render(tnDontPaint, false);
  EXPECT_EQ(DifferentPixels(reduced, perPoint), 0);
  // The line itself is there: at least one pixel per column apart from the background.
  int lit = 0;
  for (int y = 0; y < reduced.height(); ++y)
    for (int x = 0; x < reduced.width(); ++x) lit += reduced.pixel(x, y) != reduced.pixel(0, 0);
  EXPECT_GE(lit, c.columns);

  // The anti-aliased canvas draws each column's segments on the pixel centres, where a
  // 1-pixel line covers whole pixels, so the reduced picture is the per-point one there
  // too (measured on every case here); the largest channel difference is recorded.
  const QImage smoothReduced = render(tnIgnore, true);
  const QImage smoothPerPoint = render(tnDontPaint, true);
  RecordProperty("SmoothLargestChannelDifference", LargestChannelDifference(smoothReduced, smoothPerPoint));
  EXPECT_EQ(DifferentPixels(smoothReduced, smoothPerPoint), 0) << "anti-aliased";
}

INSTANTIATE_TEST_SUITE_P(
    Data, FastLineReductionTest,
    ::testing::Values(TReductionCase{"RandomWalkOnePerColumn", RandomWalk, 1, 500},
                      TReductionCase{"RandomWalkHundredPerColumn", RandomWalk, 100, 500},
                      TReductionCase{"RandomWalkTenThousandPerColumn", RandomWalk, 10000, 60},
                      TReductionCase{"SpikesOnePerColumn", SineWithSpikes, 1, 500},
                      TReductionCase{"SpikesHundredPerColumn", SineWithSpikes, 100, 500},
                      TReductionCase{"SpikesTenThousandPerColumn", SineWithSpikes, 10000, 60},
                      TReductionCase{"FlatHundredPerColumn", Flat, 100, 500},
                      TReductionCase{"StepsOnePerColumn", Steps, 1, 500},
                      TReductionCase{"StepsHundredPerColumn", Steps, 100, 500},
                      TReductionCase{"StepsTenThousandPerColumn", Steps, 10000, 60}),
    [](const ::testing::TestParamInfo<TReductionCase>& info) { return std::string(info.param.name); });

// Where a line ends (the last point, or the point before a value that is not finite) its
// last pixel is lit only when an earlier point of its column reached it; the column's
// points at X = 9 below end at a new or an old extreme, inside, or flat.
struct TLineEndCase {
  const char* name;
  std::vector<double> lastColumn;  // Y of the points at X = 9
  bool gapAfter;                   // a NaN point follows, then one more point
};

void PrintTo(const TLineEndCase& c, std::ostream* os) { *os << c.name; }

class FastLineEndTest : public ::testing::TestWithParam<TLineEndCase> {};

TEST_P(FastLineEndTest, ReducedLineEndIsThePerPointLineEnd) {
  const TLineEndCase& c = GetParam();
  auto render = [&](TTreatNullsStyle nulls) {
    TComponent owner(nullptr);
    auto chart = NewChart(120, 120);
    auto* s = new TFastLineSeries(&owner);
    s->SetSeriesColor(clBlack);
    for (int i = 0; i < 9; ++i) s->AddXY(i, (i * 37) % 11);
    for (double y : c.lastColumn) s->AddXY(9, y);
    if (c.gapAfter) {
      s->AddXY(10, std::numeric_limits<double>::quiet_NaN());
      s->AddXY(11, 3);
    }
    s->SetTreatNulls(nulls);
    chart->AddSeries(s);
    chart->LeftAxis()->SetMinMax(-2, 12);
    chart->BottomAxis()->SetMinMax(-1, 12);
    return Render(*chart);
  };
  EXPECT_EQ(DifferentPixels(render(tnIgnore), render(tnDontPaint)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, FastLineEndTest,
    ::testing::Values(TLineEndCase{"NewMaximum", {2, 5, 10}, false}, TLineEndCase{"MaximumReachedBefore", {2, 10, 5, 10}, false},
                      TLineEndCase{"NewMinimum", {8, 5, 0}, false}, TLineEndCase{"MinimumReachedBefore", {8, 0, 5, 0}, false},
                      TLineEndCase{"Inside", {0, 10, 5}, false}, TLineEndCase{"Flat", {4, 4, 4}, false},
                      TLineEndCase{"NewMaximumBeforeAGap", {2, 5, 10}, true},
                      TLineEndCase{"MaximumReachedBeforeAGap", {2, 10, 5, 10}, true}),
    [](const ::testing::TestParamInfo<TLineEndCase>& info) { return std::string(info.param.name); });

// ---- recorded calls ------------------------------------------------------------------------

class FastLineTest : public ::testing::Test {
protected:
  void SetUp() override {
    Chart = NewChart(520, 320);
    auto canvas = std::make_unique<test::TRecordingCanvas>();
    Canvas = canvas.get();
    Chart->SetCanvas(std::move(canvas));
    Series = new TFastLineSeries(&Owner);
    Series->SetSeriesColor(clBlack);
    Chart->AddSeries(Series);
  }
  void AddPoints(const std::vector<double>& ys) {
    for (size_t i = 0; i < ys.size(); ++i) Series->AddXY(double(i), ys[i]);
  }
  // The calls of one paint that draw lines.
  QStringList Lines() {
    Canvas->Log.clear();
    Render(*Chart);
    return Canvas->Log.filter(QRegularExpression(QStringLiteral("^(MoveTo|LineTo|LineToEach|Polyline|Line)\\(")));
  }
  QString At(int i, const char* call) const {
    return QStringLiteral("%1(%2,%3)").arg(QLatin1String(call)).arg(Series->CalcXPos(i)).arg(Series->CalcYPos(i));
  }

  TComponent Owner{nullptr};
  std::unique_ptr<TTestAxisPanel> Chart;
  test::TRecordingCanvas* Canvas = nullptr;
  TFastLineSeries* Series = nullptr;
};

TEST_F(FastLineTest, ManyPointsPerColumnAreOneCallOfAtMostFourPointsPerColumn) {
  AddPoints(RandomWalk(10000));
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], At(0, "MoveTo"));
  ASSERT_TRUE(lines[1].startsWith(QStringLiteral("LineToEach(")));
  const int points = (int(lines[1].count(QLatin1Char(','))) + 1) / 2;
  const int columns = Chart->ChartRect().Width() + 1;
  EXPECT_LE(points, 4 * columns);
  EXPECT_GT(points, columns / 2);
}

TEST_F(FastLineTest, MinMaxThinningDrawsOneStrokePerColumnPlusTheConnectingLine) {
  AddPoints(RandomWalk(10000));
  Series->SetDrawAllPoints(false);
  Series->SetDrawAllPointsStyle(daMinMax);
  const QStringList lines = Lines();
  std::map<int, int> callsPerColumn;
  static const QRegularExpression call(QStringLiteral("^LineTo\\((-?\\d+),(-?\\d+)\\)$"));
  for (const QString& l : lines) {
    const auto m = call.match(l);
    if (m.hasMatch()) ++callsPerColumn[m.captured(1).toInt()];
  }
  ASSERT_GT(callsPerColumn.size(), 400u);
  for (const auto& [x, calls] : callsPerColumn) EXPECT_LE(calls, 3) << "column " << x;
  // No line ever reaches the column sentinels.
  for (const QString& l : lines) EXPECT_FALSE(l.contains(QString::number(INT_MAX))) << l.toStdString();
}

TEST_F(FastLineTest, FirstStyleThinningDrawsOnePointPerColumn) {
  AddPoints(RandomWalk(10000));
  Series->SetDrawAllPoints(false);
  const QStringList lines = Lines().filter(QStringLiteral("LineTo("));
  std::set<QString> columns;
  for (const QString& l : lines) columns.insert(l.section(QLatin1Char(','), 0, 0));
  EXPECT_EQ(columns.size(), size_t(lines.size()));
}

// Point 5 is a null point with a finite value; each TreatNulls as recorded.
TEST_F(FastLineTest, NullPointsFollowTreatNulls) {
  AddPoints({1, 3, 2, 5, 4, 6, 2, 3, 1, 4});
  Series->SetNull(5);
  Series->SetTreatNulls(tnDontPaint);
  QStringList lines = Lines();
  EXPECT_TRUE(lines.contains(At(4, "LineTo")));
  EXPECT_FALSE(lines.contains(At(5, "LineTo")));
  EXPECT_FALSE(lines.contains(At(6, "LineTo")));  // a gap: the pen moves to point 6
  EXPECT_TRUE(lines.contains(At(6, "MoveTo")));
  EXPECT_TRUE(lines.contains(At(7, "LineTo")));

  Series->SetTreatNulls(tnSkip);
  lines = Lines();
  EXPECT_FALSE(lines.contains(At(5, "LineTo")));
  EXPECT_TRUE(lines.contains(At(6, "LineTo")));  // joined from point 4
  EXPECT_EQ(lines.indexOf(At(6, "LineTo")), lines.indexOf(At(4, "LineTo")) + 1);

  Series->SetTreatNulls(tnIgnore);
  lines = Lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].contains(QStringLiteral("%1,%2").arg(Series->CalcXPos(5)).arg(Series->CalcYPos(5))));
}

// A value that is not finite leaves a gap whatever TreatNulls says, in the reduced and in
// the per-point pass.
TEST_F(FastLineTest, ValuesThatAreNotFiniteLeaveAGap) {
  AddPoints({1, 3, 2, 5, 4, 6, 2, 3, 1, 4});
  Series->YValues()->SetValue(5, std::numeric_limits<double>::quiet_NaN());
  QStringList lines = Lines();
  // tnIgnore: two lines, one each side of point 5.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], At(0, "MoveTo"));
  EXPECT_EQ(lines[2], At(6, "MoveTo"));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("%1,%2)").arg(Series->CalcXPos(4)).arg(Series->CalcYPos(4))));
  for (TTreatNullsStyle nulls : {tnDontPaint, tnSkip}) {
    Series->SetTreatNulls(nulls);
    lines = Lines();
    EXPECT_TRUE(lines.contains(At(6, "MoveTo"))) << int(nulls);
    EXPECT_FALSE(lines.contains(At(6, "LineTo"))) << int(nulls);
  }
}

TEST_F(FastLineTest, InvertedStairsDrawTheVerticalLegFirst) {
  AddPoints({1, 3, 2});
  Series->SetStairs(true);
  QStringList lines = Lines();
  const int x1 = Series->CalcXPos(1), y0 = Series->CalcYPos(0), y1 = Series->CalcYPos(1);
  EXPECT_EQ(lines.indexOf(QStringLiteral("LineTo(%1,%2)").arg(x1).arg(y0)) + 1, lines.indexOf(At(1, "LineTo")));
  Series->SetInvertedStairs(true);
  lines = Lines();
  const int x0 = Series->CalcXPos(0);
  EXPECT_EQ(lines.indexOf(QStringLiteral("LineTo(%1,%2)").arg(x0).arg(y1)) + 1, lines.indexOf(At(1, "LineTo")));
}

TEST_F(FastLineTest, WholePolylineModeIsOneCallOnlyInTwoD) {
  AddPoints({1, 3, 2, 5, 4});
  Series->SetDrawStyle(flAll);
  Series->SetDrawAllPoints(true);
  Series->SetStairs(true);
  EXPECT_FALSE(Series->WholePolyline());
  Series->SetStairs(false);
  QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0], QStringLiteral("Polyline(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10)")
                          .arg(Series->CalcXPos(0)).arg(Series->CalcYPos(0)).arg(Series->CalcXPos(1))
                          .arg(Series->CalcYPos(1)).arg(Series->CalcXPos(2)).arg(Series->CalcYPos(2))
                          .arg(Series->CalcXPos(3)).arg(Series->CalcYPos(3)).arg(Series->CalcXPos(4))
                          .arg(Series->CalcYPos(4)));
  Chart->SetView3D(true);  // the chart's default
  EXPECT_FALSE(Series->WholePolyline());
}

// The whole-polyline pass keeps the previous pass' X or Y screen positions when asked to and
// the point array kept its length; a new length recomputes both.
TEST_F(FastLineTest, WholePolylineReusesTheScreenPositionsItIsToldToWhileTheLengthStays) {
  AddPoints({1, 3, 2, 5, 4});
  Series->SetDrawStyle(flAll);
  Chart->SetView3D(false);
  // The polyline through the given screen positions.
  auto polyline = [](const std::vector<TPoint>& points) {
    QStringList coordinates;
    for (const TPoint& p : points) coordinates << QString::number(p.X) << QString::number(p.Y);
    return QStringLiteral("Polyline(%1)").arg(coordinates.join(QLatin1Char(',')));
  };
  auto current = [this] {
    std::vector<TPoint> points;
    for (int i = 0; i < Series->Count(); ++i) points.emplace_back(Series->CalcXPos(i), Series->CalcYPos(i));
    return points;
  };
  const QStringList first = Lines();  // lays the axes out first
  ASSERT_EQ(first, QStringList{polyline(current())});
  std::vector<TPoint> before = current();

  Series->ReuseXValues = true;
  Series->XValues()->SetValue(2, 2.5);  // the axes keep their ranges
  Series->YValues()->SetValue(2, 4);
  std::vector<TPoint> expected = current();
  ASSERT_NE(expected[2].X, before[2].X);
  expected[2].X = before[2].X;
  EXPECT_EQ(Lines(), QStringList{polyline(expected)}) << "old X, new Y";

  Series->ReuseXValues = false;
  Series->ReuseYValues = true;
  before = current();
  Series->YValues()->SetValue(2, 3);
  expected = current();
  ASSERT_NE(expected[2].Y, before[2].Y);
  expected[2].Y = before[2].Y;
  EXPECT_EQ(Lines(), QStringList{polyline(expected)}) << "new X, old Y";

  Series->ReuseXValues = true;
  Series->AddXY(5, 2);  // one more point: nothing is reused
  const QStringList longer = Lines();
  EXPECT_EQ(longer, QStringList{polyline(current())});
}

// The marks hook lifts each mark by the callout's arrow length and distance before the base
// draws it.
TEST_F(FastLineTest, MarksStandAboveTheirPointsByTheArrowLength) {
  AddPoints({1, 3, 2, 5, 4});
  Series->Marks()->SetVisible(true);
  Series->Marks()->Callout()->SetDistance(3);
  for (int length : {20, 7}) {
    SCOPED_TRACE(length);
    Series->Marks()->Callout()->SetLength(length);
    Render(*Chart);
    for (int i = 0; i < Series->Count(); ++i) {
      SCOPED_TRACE(i);
      const TSeriesMarkPosition* p = Series->Marks()->Positions().Position(i);
      ASSERT_NE(p, nullptr);
      const int x = Series->CalcXPos(i), y = Series->CalcYPos(i);
      EXPECT_EQ(p->ArrowFrom, TPoint(x, y - 3));
      EXPECT_EQ(p->ArrowTo, TPoint(x, y - 3 - length));
      EXPECT_EQ(p->Bounds().Bottom - 1, y - 3 - length) << "the box sits on the arrow's end";
    }
  }
}

TEST_F(FastLineTest, LegendSymbolIsAHorizontalLineAcrossTheMiddleInTheSeriesColour) {
  Series->SetSeriesColor(clRed);
  Canvas->Log.clear();
  Series->DrawLegendSymbol(*Canvas, TRect(10, 20, 30, 31));
  EXPECT_EQ(Canvas->Log.filter(QRegularExpression(QStringLiteral("^Line"))), QStringList{QStringLiteral("Line(10,25,30,25)")});
  EXPECT_EQ(Canvas->Pen()->Color(), clRed);
  EXPECT_EQ(Canvas->Brush()->Style(), bsClear);
}

TEST_F(FastLineTest, AClickBetweenTwoPointsAnswersTheFirst) {
  AddPoints({1, 3, 2, 5, 4, 6, 2, 3, 1, 4});
  Lines();
  const int x = (Series->CalcXPos(5) + Series->CalcXPos(6)) / 2;
  const int y = (Series->CalcYPos(5) + Series->CalcYPos(6)) / 2;
  EXPECT_EQ(Series->Clicked(x, y), 5);
  EXPECT_EQ(Series->Clicked(Series->CalcXPos(6), Series->CalcYPos(6)), 6);
  EXPECT_EQ(Series->Clicked(x, y - 40), -1);
  Series->SetClickTolerance(50);
  EXPECT_NE(Series->Clicked(x, y - 40), -1);
}

// With AutoRepaint off a new point is one more segment in the back buffer: only pixels near
// it change, and the chart does not paint (no OnAfterDraw).
TEST(FastLineLiveTest, AddedPointDrawsOnlyItsSegment) {
  TComponent owner(nullptr);
  auto chart = NewChart(300, 200);
  auto* s = AddLiveSeries(*chart, owner);
  Render(*chart);
  auto* plain = dynamic_cast<TPloCanvas3D*>(chart->Canvas());
  ASSERT_TRUE(plain && plain->Bitmap());
  const QImage before = plain->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);
  int afterDraws = 0;
  chart->OnAfterDraw = [&](TPersistent*) { ++afterDraws; };
  s->SetAutoRepaint(false);
  s->AddXY(10, 4);
  EXPECT_FALSE(plain->Dirty());
  const QImage after = plain->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);
  const TRect near(s->CalcXPos(9) - 2, s->CalcYPos(10) - 2, s->CalcXPos(10) + 3, s->CalcYPos(9) + 3);
  int changed = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (after.pixel(x, y) != before.pixel(x, y)) {
        ++changed;
        EXPECT_TRUE(near.Contains(TPoint(x, y))) << x << "," << y;
      }
  EXPECT_GT(changed, 5);
  EXPECT_EQ(afterDraws, 0);
}

// A panel in a window that notes the part of the window each paint covers.
class TPaintNotingPanel : public TTestAxisPanel {
public:
  using TTestAxisPanel::TTestAxisPanel;
  std::vector<TRect> Painted;

protected:
  void PaintWindow(const TRect& updateRect) override {
    Painted.push_back(updateRect);
    TTestAxisPanel::PaintWindow(updateRect);
  }
};

// In 3D the new segment is drawn at the series' middle depth, and the window updates only
// the box of its projected ends, not the whole chart.
TEST(FastLineLiveTest, AddedPointIn3DUpdatesOnlyItsProjectedSegment) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 360, 260);
  auto* chart = new TPaintNotingPanel(&form);
  chart->SetParent(&form);
  chart->SetBounds(0, 0, 340, 240);
  chart->SetBevelOuter(bvNone);
  chart->SetAxisVisible(false);
  ASSERT_TRUE(chart->View3D());
  TComponent owner(nullptr);
  auto* s = AddLiveSeries(*chart, owner);
  form.Show();
  QApplication::processEvents();
  auto* plain = dynamic_cast<TPloCanvas3D*>(chart->Canvas());
  ASSERT_TRUE(plain && plain->Bitmap() && !plain->Dirty());
  const QImage before = plain->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);

  chart->Painted.clear();
  s->SetAutoRepaint(false);
  s->AddXY(10, 4);
  QApplication::processEvents();
  const TPoint from = chart->Canvas()->Calculate3DPosition(TPoint(s->CalcXPos(9), s->CalcYPos(9)), s->MiddleZ);
  const TPoint to = chart->Canvas()->Calculate3DPosition(TPoint(s->CalcXPos(10), s->CalcYPos(10)), s->MiddleZ);
  const TRect near(std::min(from.X, to.X) - 3, std::min(from.Y, to.Y) - 3, std::max(from.X, to.X) + 4,
                   std::max(from.Y, to.Y) + 4);
  ASSERT_FALSE(chart->Painted.empty());
  for (const TRect& r : chart->Painted) {
    EXPECT_GE(r.Left, near.Left);
    EXPECT_GE(r.Top, near.Top);
    EXPECT_LE(r.Right, near.Right);
    EXPECT_LE(r.Bottom, near.Bottom);
  }
  const QImage after = plain->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);
  int changed = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (after.pixel(x, y) != before.pixel(x, y)) {
        ++changed;
        EXPECT_TRUE(near.Contains(TPoint(x, y))) << x << "," << y;
      }
  EXPECT_GT(changed, 5);
}

// A recording canvas that notes the pen colour of every line drawn.
class TPenNotingCanvas : public test::TRecordingCanvas {
public:
  void LineTo(int x, int y) override {
    Log << QStringLiteral("LineTo(%1,%2) pen %3").arg(x).arg(y).arg(Pen()->Color());
    TPloCanvas3D::LineTo(x, y);
  }
  using TRecordingCanvas::LineTo;
};

// A line that shares its slot with a bar series (its ZOrder set to the bars' one) is drawn
// point by point among the bars: each segment starts again from the point before it, in
// the line's pen, whatever the bars drew in between.
TEST(FastLineSlotTest, LineSharingTheBarsSlotDrawsEverySegmentInItsPen) {
  auto chart = NewChart(420, 300);
  chart->SetView3D(true);
  auto canvas = std::make_unique<TPenNotingCanvas>();
  TPenNotingCanvas& log = *canvas;
  chart->SetCanvas(std::move(canvas));
  TComponent owner(nullptr);
  auto* bars = new TBarSeries(&owner);
  bars->SetSeriesColor(clBlue);
  auto* line = new TFastLineSeries(&owner);
  line->SetSeriesColor(clRed);
  const std::vector<double> ys{3, 5, 2, 4, 1};
  for (size_t i = 0; i < ys.size(); ++i) {
    bars->AddXY(double(i), ys[i] + 1);
    line->AddXY(double(i), ys[i]);
  }
  chart->AddSeries(bars);
  chart->AddSeries(line);
  line->SetZOrder(0);
  Render(*chart);
  ASSERT_EQ(bars->ZOrder(), line->ZOrder());

  const auto at = [&](int i) {
    return chart->Canvas()->Calculate3DPosition(TPoint(line->CalcXPos(i), line->CalcYPos(i)), line->MiddleZ);
  };
  for (int i = 1; i < int(ys.size()); ++i) {
    const TPoint from = at(i - 1), to = at(i);
    const QString move = QStringLiteral("MoveTo(%1,%2)").arg(from.X).arg(from.Y);
    const QString segment = QStringLiteral("LineTo(%1,%2) pen %3").arg(to.X).arg(to.Y).arg(clRed);
    const qsizetype k = log.Log.indexOf(segment);
    ASSERT_GT(k, 0) << "segment to point " << i;
    EXPECT_EQ(log.Log[k - 1], move) << "segment to point " << i;
  }
}

// A new point beyond the vertical axis' maximum: its segment is cut at the plot area as
// the paint cuts the series, and reaches past it when the chart does not clip points.
struct TLiveClipCase {
  const char* name;
  bool clipPoints;
};

void PrintTo(const TLiveClipCase& c, std::ostream* os) { *os << c.name; }

class FastLineLiveClipTest : public ::testing::TestWithParam<TLiveClipCase> {};

TEST_P(FastLineLiveClipTest, AddedPointFollowsClipPoints) {
  TComponent owner(nullptr);
  auto chart = NewChart(300, 200);
  chart->SetClipPoints(GetParam().clipPoints);
  auto* s = AddLiveSeries(*chart, owner);
  Render(*chart);
  auto* plain = dynamic_cast<TPloCanvas3D*>(chart->Canvas());
  ASSERT_TRUE(plain && plain->Bitmap());
  const QImage before = plain->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);
  s->SetAutoRepaint(false);
  s->AddXY(10, 8);  // above the axis' maximum of 5
  ASSERT_LT(s->CalcYPos(10), chart->ChartRect().Top - 5);
  const QImage after = plain->Bitmap()->Image().convertToFormat(QImage::Format_RGB32);
  // The plot area as the paint clips it: one pixel more above and below.
  TRect plot = chart->ChartRect();
  --plot.Top;
  ++plot.Bottom;
  int inside = 0, outside = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (after.pixel(x, y) != before.pixel(x, y)) ++(plot.Contains(TPoint(x, y)) ? inside : outside);
  EXPECT_GT(inside, 0);
  if (GetParam().clipPoints) {
    EXPECT_EQ(outside, 0);
  } else {
    EXPECT_GT(outside, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Clip, FastLineLiveClipTest,
                         ::testing::Values(TLiveClipCase{"Clipped", true}, TLiveClipCase{"NotClipped", false}),
                         [](const ::testing::TestParamInfo<TLiveClipCase>& info) { return std::string(info.param.name); });

// ---- thinning's visible range ------------------------------------------------------------

// The bottom axis shows 4 .. 6. When one point is in view and points are thinned, the range
// starts at the earliest point of the screen column of the point before it, so that the
// column is drawn whole; otherwise it is the base's range.
struct TThinnedRangeCase {
  const char* name;
  std::vector<double> xs;
  bool drawAll;
  int first, last;      // the expected range
  int columnStart = -1;  // premise: points columnStart .. first share one screen column,
                         // and the point before columnStart (if any) lies in another
};

void PrintTo(const TThinnedRangeCase& c, std::ostream* os) { *os << c.name; }

class FastLineThinnedRangeTest : public ::testing::TestWithParam<TThinnedRangeCase> {};

TEST_P(FastLineThinnedRangeTest, OnePointInViewTakesTheWholeColumnBeforeIt) {
  const TThinnedRangeCase& c = GetParam();
  TComponent owner(nullptr);
  auto chart = NewChart(520, 200);
  auto* s = new TFastLineSeries(&owner);
  for (size_t i = 0; i < c.xs.size(); ++i) s->AddXY(c.xs[i], double(i % 3));
  s->SetDrawAllPoints(c.drawAll);
  chart->AddSeries(s);
  chart->BottomAxis()->SetMinMax(4, 6);
  Render(*chart);
  if (c.columnStart >= 0) {
    for (int i = c.columnStart; i < c.first; ++i) ASSERT_EQ(s->CalcXPos(i), s->CalcXPos(c.first)) << i;
    if (c.columnStart > 0) {
      ASSERT_NE(s->CalcXPos(c.columnStart - 1), s->CalcXPos(c.first));
    }
  }
  s->CalcFirstLastVisibleIndex();
  EXPECT_EQ(s->FirstValueIndex(), c.first);
  EXPECT_EQ(s->LastValueIndex(), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, FastLineThinnedRangeTest,
    ::testing::Values(
        TThinnedRangeCase{"ThreePointColumnBefore", {0, 3.999, 3.9995, 3.9998, 7, 10}, false, 1, 4, 1},
        TThinnedRangeCase{"LonePointColumnBefore", {0, 2, 3.9998, 7, 10}, false, 2, 3, 2},
        TThinnedRangeCase{"EveryPointDrawn", {0, 3.999, 3.9995, 3.9998, 7, 10}, true, 4, 4},
        TThinnedRangeCase{"TwoPointsInView", {0, 3.999, 3.9995, 3.9998, 4.5, 5.5, 10}, false, 4, 6},
        TThinnedRangeCase{"RangeStartsAtTheFirstPoint", {7, 10}, false, 0, 0}),
    [](const ::testing::TestParamInfo<TThinnedRangeCase>& info) { return std::string(info.param.name); });

// ---- the gradient pen of the whole polyline --------------------------------------------------

// In the whole-polyline mode a gradient pen runs across the series' own extent: the line's
// two ends show the gradient's two end colours, though the series covers only a fifth of
// the chart's height.
TEST(FastLineGradientPenTest, WholePolylineGradientSpansTheSeriesExtent) {
  TComponent owner(nullptr);
  auto chart = NewChart(300, 320, true);
  auto* s = new TFastLineSeries(&owner);
  s->AddXY(0, 0);
  s->AddXY(1, 10);
  s->SetDrawStyle(flAll);
  s->LinePen()->SetWidth(3);
  TCustomPloGradient& gradient = *s->LinePen()->Fill()->Gradient();
  gradient.SetDirection(gdTopBottom);
  gradient.SetStartColor(clRed);
  gradient.SetEndColor(clBlue);
  gradient.SetVisible(true);
  chart->AddSeries(s);
  chart->LeftAxis()->SetMinMax(-20, 30);
  chart->BottomAxis()->SetMinMax(-1, 2);
  ASSERT_TRUE(s->WholePolyline());
  const QImage image = Render(*chart);
  const QRgb low = image.pixel(s->CalcXPos(0), s->CalcYPos(0));
  const QRgb high = image.pixel(s->CalcXPos(1), s->CalcYPos(1));
  EXPECT_GT(std::abs(qRed(low) - qRed(high)), 180) << std::hex << low << " " << high;
  EXPECT_GT(std::abs(qBlue(low) - qBlue(high)), 180) << std::hex << low << " " << high;
}

// ---- settings ------------------------------------------------------------------------------

TEST(FastLineSettingsTest, DefaultsCopiesAndPenColour) {
  TComponent owner(nullptr);
  TFastLineSeries a(&owner), b(&owner);
  EXPECT_EQ(a.TreatNulls(), tnIgnore);
  EXPECT_FALSE(a.AllowSinglePoint);
  EXPECT_TRUE(a.DrawBetweenPoints);
  EXPECT_EQ(a.LinePen()->Color(), clDefault);
  EXPECT_FALSE(a.Selected()->Hover()->Visible());
  EXPECT_FALSE(a.Selected()->Hover()->DefaultVisible()) << "hidden is this type's default";
  EXPECT_FALSE(a.ShowsHover());
  a.SetSeriesColor(clGreen);
  EXPECT_EQ(a.LinePen()->Color(), clGreen);
  TPloPen pen;
  pen.SetColor(clBlue);
  a.SetLinePen(&pen);
  EXPECT_EQ(a.SeriesColor(), clBlue);
  a.SetAutoRepaint(false);
  a.SetClickTolerance(3);
  a.SetDrawAllPointsStyle(daMinMax);
  a.SetDrawAllPoints(false);
  a.SetDrawStyle(flAll);
  a.SetFastPen(true);
  a.SetIgnoreNulls(false);
  a.SetInvertedStairs(true);
  a.SetStairs(true);
  b.Assign(a);
  EXPECT_FALSE(b.AutoRepaint());
  EXPECT_EQ(b.ClickTolerance(), 3);
  EXPECT_EQ(b.DrawAllPointsStyle(), daMinMax);
  EXPECT_FALSE(b.DrawAllPoints());
  EXPECT_EQ(b.DrawStyle(), flAll);
  EXPECT_TRUE(b.FastPen());
  EXPECT_FALSE(b.IgnoreNulls());
  EXPECT_TRUE(b.InvertedStairs());
  EXPECT_TRUE(b.Stairs());
  EXPECT_EQ(b.SeriesColor(), clBlue);
  EXPECT_EQ(b.LinePen()->Color(), clBlue);
  // Copying another kind of series shows the pen in the series colour.
  TChartSeries other(&owner);
  other.SetSeriesColor(clRed);
  b.LinePen()->Hide();
  b.Assign(other);
  EXPECT_TRUE(b.LinePen()->Visible());
  EXPECT_EQ(b.LinePen()->Color(), clDefault);
  EXPECT_EQ(b.LineColor(), clRed);
}

TEST(FastLineSettingsTest, RegisteredAsASeriesType) {
  PloEnsureInitialized();
  EXPECT_EQ(PloSeriesTypesList().Find(QStringLiteral("TFastLineSeries")), &TFastLineSeries::StaticClass());
}

TEST(FastLineSettingsTest, MarginsGrowByHalfThePenOnlyWhereTheLineTouchesTheAxisEnd) {
  TComponent owner(nullptr);
  auto chart = NewChart(300, 200);
  auto* s = new TFastLineSeries(&owner);
  s->AddXY(0, 0);
  s->AddXY(1, 10);
  chart->AddSeries(s);
  chart->LeftAxis()->SetMinMax(-5, 10);
  Render(*chart);
  s->LinePen()->SetWidth(5);  // h = 5 - (5 - 2) div 2 = 4
  int left = 0, right = 0, top = 0, bottom = 0;
  s->CalcHorizMargins(left, right);
  s->CalcVerticalMargins(top, bottom);
  EXPECT_EQ(left, 4);
  EXPECT_EQ(right, 4);
  EXPECT_EQ(top, 4);     // the largest Y is at the axis maximum
  EXPECT_EQ(bottom, 0);  // the smallest Y is above the axis minimum
}

}  // namespace
}  // namespace plo
