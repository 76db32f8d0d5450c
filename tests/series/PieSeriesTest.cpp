// The pie series: slice angles, the angle/position conversions, the circle's layout (round
// on the device, several pies in a grid or as rings, exploded slices), the other slice
// (grouped without touching the points), clicks on slices and holes, the 3D drawing
// order, the chart's view while a pie is in it, and what a drawing shows.
#include "series/PieSeries.h"

#include "Initialize.h"

#include "canvas/GDIPlusCanvas.h"
#include "canvas/PloCanvas3D.h"
#include "canvas/View3DOptions.h"
#include "chart/SeriesTypes.h"
#include "engine/AxisPanel.h"
#include "engine/SeriesMarks.h"
#include "platform/Forms.h"
#include "support/BareChart.h"
#include "support/TextForm.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <functional>
#include <numbers>

namespace plo {
namespace {

constexpr double Pi = std::numbers::pi;

using test::Render;
using test::TTestAxisPanel;

// A flat chart whose chart rectangle is the panel less 10 pixels on each side.
std::unique_ptr<TTestAxisPanel> NewChart(int width, int height) {
  auto chart = test::NewBareChart(width, height, std::make_unique<TPloCanvas3D>());
  chart->SetColor(clWhite);
  return chart;
}

// A pie without marks, its slices red, green, blue, ... from `values`.
TPieSeries* AddPie(TCustomAxisPanel& chart, TComponent& owner, std::initializer_list<double> values) {
  static const TColor colors[] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua};
  auto* pie = new TPieSeries(&owner);
  pie->Marks()->SetVisible(false);
  int i = 0;
  for (double v : values) pie->AddPie(v, QString(), colors[i++ % 6]);
  chart.AddSeries(pie);
  return pie;
}

double Degrees(double radians) { return radians * 180 / Pi; }

TEST(PieAngles, SlicesShareTheAngleByMagnitude) {
  struct Row {
    const char* name;
    std::vector<double> values;
    int angleSize;
    std::vector<double> endDegrees;
  };
  const Row rows[] = {
      {"one one two", {1, 1, 2}, 360, {90, 180, 360}},
      {"negative counts by magnitude", {-1, 1, 2}, 360, {90, 180, 360}},
      {"half pie", {1, 1, 2}, 180, {45, 90, 180}},
      {"zero slice between others", {1, 0, 1}, 360, {180, 180, 360}},
      {"value not finite is empty", {1, std::nan(""), 1}, 360, {180, 180, 360}},
      // Nothing to share: each slice spans the whole angle and drawing leaves them out.
      {"zero total", {0, 0}, 360, {360, 360}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TComponent owner(nullptr);
    auto* pie = new TPieSeries(&owner);
    pie->SetAngleSize(row.angleSize);
    for (double v : row.values) pie->AddPie(v);
    double start = 0;
    for (size_t i = 0; i < row.values.size(); ++i) {
      const TPieSeries::TPieAngle& a = pie->Angle(int(i));
      if (row.values.size() == 2 && row.endDegrees[0] == 360) start = 360 * double(i);
      EXPECT_NEAR(Degrees(a.StartAngle), start, 1e-9) << i;
      EXPECT_NEAR(Degrees(a.EndAngle), row.endDegrees[i], 1e-9) << i;
      EXPECT_NEAR(a.MidAngle, (a.StartAngle + a.EndAngle) / 2, 1e-12) << i;
      start = row.endDegrees[i];
    }
  }
}

TEST(PieAngles, AngleToPosAndPointToAngleAreInverse) {
  TComponent owner(nullptr);
  auto* pie = new TPieSeries(&owner);
  pie->Marks()->SetVisible(false);
  for (int rotation : {0, 30, 200}) {
    pie->SetRotationAngle(rotation);
    pie->CalcCircleRect(TRect(0, 0, 400, 300));
    ASSERT_EQ(pie->XRadius(), 200);
    ASSERT_EQ(pie->YRadius(), 150);
    for (double degrees : {0.0, 10.0, 89.0, 135.0, 181.0, 270.0, 300.0, 359.0}) {
      SCOPED_TRACE(testing::Message() << "rotation " << rotation << " angle " << degrees);
      const double angle = degrees * Pi / 180;
      const TPoint p = pie->AngleToPos(angle, pie->XRadius(), pie->YRadius());
      double back = pie->PointToAngle(p.X, p.Y);
      // Rounding to pixels moves the angle by at most about one pixel over the radius.
      double diff = std::fabs(back - angle);
      diff = std::min(diff, 2 * Pi - diff);
      EXPECT_LT(diff, 1.5 / 150);
    }
  }
  // 0 at the right, counter-clockwise on screen (up is smaller y).
  pie->SetRotationAngle(0);
  EXPECT_EQ(pie->AngleToPos(0, 100, 100), TPoint(pie->CircleXCenter() + 100, pie->CircleYCenter()));
  EXPECT_EQ(pie->AngleToPos(Pi / 2, 100, 100), TPoint(pie->CircleXCenter(), pie->CircleYCenter() - 100));
  EXPECT_DOUBLE_EQ(pie->PointToAngle(pie->CircleXCenter(), pie->CircleYCenter() + 5), 3 * Pi / 2);
}

TEST(PieLayout, CircleIsRoundOnSquarePixels) {
  TComponent owner(nullptr);
  auto* pie = new TPieSeries(&owner);
  pie->Marks()->SetVisible(false);
  pie->SetCircled(true);
  pie->CalcCircleRect(TRect(0, 0, 401, 300));
  // Even sizes; the wider side moves in to the radius of the narrower one.
  EXPECT_EQ(pie->XRadius(), 150);
  EXPECT_EQ(pie->YRadius(), 150);
  EXPECT_EQ(pie->CircleRect(), TRect(50, 0, 350, 300));

  QImage square(10, 10, QImage::Format_RGB32);
  EXPECT_DOUBLE_EQ(TCircledSeries::DeviceAspect(&square), 1);
  EXPECT_DOUBLE_EQ(TCircledSeries::DeviceAspect(nullptr), 1);
  QImage tall(10, 10, QImage::Format_RGB32);
  tall.setDotsPerMeterX(2000);
  tall.setDotsPerMeterY(4000);
  EXPECT_NEAR(TCircledSeries::DeviceAspect(&tall), 0.5, 0.02);

  struct Row {
    const char* name;
    double aspect;
    int xRadius, yRadius;
    TRect expected;
  };
  const Row rows[] = {
      {"square pixels, wide", 1, 200, 100, TRect(100, 0, 300, 200)},
      {"square pixels, tall", 1, 100, 150, TRect(100, 0, 300, 200)},
      {"twice the pixels across: already round", 2, 200, 100, TRect(0, 0, 400, 200)},
      {"half the pixels across", 0.5, 200, 100, TRect(150, 0, 250, 200)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TRect r(200 - row.xRadius, 100 - row.yRadius, 200 + row.xRadius, 100 + row.yRadius);
    TCircledSeries::AdjustScreenRatio(row.aspect, row.xRadius, row.yRadius, r);
    EXPECT_EQ(r, row.expected);
  }
}

TEST(PieLayout, SeveralPiesShareTheChartInAGrid) {
  // Three and four pies both take two columns and two rows, in index order; each pie
  // starts at its cell's top left corner and takes 90 % of the cell.
  for (int n : {3, 4}) {
    SCOPED_TRACE(n);
    auto chart = NewChart(420, 320);
    TComponent owner(nullptr);
    std::vector<TPieSeries*> pies;
    for (int k = 0; k < n; ++k) pies.push_back(AddPie(*chart, owner, {1, 2}));
    Render(*chart);
    const TRect chartRect = chart->ChartRect();
    const int cellWidth = (chartRect.Right - chartRect.Left) / 2, cellHeight = (chartRect.Bottom - chartRect.Top) / 2;
    ASSERT_GT(cellWidth, 150);
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(k);
      const TPieSeries& pie = *pies[size_t(k)];
      EXPECT_EQ(pie.CircleRect().Left, chartRect.Left + (k % 2) * cellWidth);
      EXPECT_EQ(pie.CircleRect().Top, chartRect.Top + (k / 2) * cellHeight);
      EXPECT_NEAR(pie.XRadius(), 0.45 * cellWidth, 1);
      EXPECT_NEAR(pie.YRadius(), 0.45 * cellHeight, 1);
    }
  }
  // mpDisabled: every pie takes the whole chart rectangle.
  auto chart = NewChart(420, 320);
  TComponent owner(nullptr);
  auto* a = AddPie(*chart, owner, {1});
  auto* b = AddPie(*chart, owner, {1});
  a->SetMultiPie(mpDisabled);
  b->SetMultiPie(mpDisabled);
  Render(*chart);
  EXPECT_EQ(a->CircleRect(), TRect(10, 10, 410, 310));
  EXPECT_EQ(b->CircleRect(), a->CircleRect());
}

TEST(PieLayout, ConcentricPiesAreRings) {
  auto chart = NewChart(420, 420);
  TComponent owner(nullptr);
  auto* inner = AddPie(*chart, owner, {1, 1});
  auto* outer = AddPie(*chart, owner, {1, 3});
  inner->SetMultiPie(mpConcentric);
  outer->SetMultiPie(mpConcentric);
  Render(*chart);
  // The first of two rings is half the size, without a hole; the second is the whole
  // circle with a hole the first fills.
  ASSERT_GT(outer->XRadius(), 180);
  EXPECT_NEAR(inner->XRadius() * 2, outer->XRadius(), 1);
  EXPECT_EQ(inner->LayoutDonutPercent(), 0);
  EXPECT_NEAR(outer->LayoutDonutPercent(), 50, 1);
  // The user's setting stays.
  EXPECT_EQ(outer->DonutPercent(), 0);
  const int cx = outer->CircleXCenter(), cy = outer->CircleYCenter();
  // Inside the inner pie the outer ring has its hole.
  EXPECT_EQ(outer->Clicked(cx + 50, cy - 5), -1);
  EXPECT_EQ(inner->Clicked(cx + 50, cy - 5), 0);
  EXPECT_EQ(outer->Clicked(cx + 150, cy - 5), 0);
  EXPECT_EQ(outer->Clicked(cx - 150, cy + 5), 1);
}

TEST(PieLayout, ExplodedSliceMovesOutAndThePieShrinks) {
  auto chart = NewChart(420, 420);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 1, 2});
  Render(*chart);
  const int r0 = pie->XRadius();
  ASSERT_EQ(pie->YRadius(), r0);
  ASSERT_GT(r0, 180);
  pie->SetExplodedSlice(0, 20);
  Render(*chart);
  // Slice 0 spans 0..90 degrees: its middle is 45 degrees. Its offset of 20 % of the
  // radius there is `full` on each axis; the pie shrinks by half of it per side.
  const int full = int(std::lround(r0 * 0.2 * std::cos(Pi / 4)));
  const int r1 = r0 - full / 2;
  EXPECT_EQ(pie->XRadius(), r1);
  EXPECT_EQ(pie->YRadius(), r1);
  const int moved = int(std::lround(r1 * 0.2 * std::cos(Pi / 4)));
  EXPECT_EQ(pie->SliceOffset(0), TPoint(moved, moved));
  EXPECT_EQ(pie->SliceOffset(1), TPoint(0, 0));
  // A click just beyond the radius along 45 degrees hits the moved slice.
  const int cx = pie->CircleXCenter(), cy = pie->CircleYCenter();
  const int r = int(r1 * 1.1);
  EXPECT_EQ(pie->Clicked(cx + int(r * std::cos(Pi / 4)), cy - int(r * std::sin(Pi / 4))), 0);

  // ExplodeBiggest explodes the largest value.
  pie->SetExplodedSlice(0, 0);
  pie->SetExplodeBiggest(15);
  EXPECT_EQ(pie->ExplodedSlice(2), 15);
  EXPECT_EQ(pie->ExplodedSlice(0), 0);
}

TEST(PieOtherSlice, SmallValuesAreGroupedWithoutTouchingThePoints) {
  TComponent owner(nullptr);
  auto* pie = new TPieSeries(&owner);
  for (double v : {50.0, 45.0, 3.0, 2.0}) pie->AddPie(v);
  pie->OtherSlice()->SetStyle(poBelowPercent);
  pie->OtherSlice()->SetValue(10);
  EXPECT_FALSE(pie->BelongsToOtherSlice(0));
  EXPECT_FALSE(pie->BelongsToOtherSlice(1));
  EXPECT_TRUE(pie->BelongsToOtherSlice(2));
  EXPECT_TRUE(pie->BelongsToOtherSlice(3));
  ASSERT_TRUE(pie->HasOtherSlice());
  EXPECT_DOUBLE_EQ(pie->OtherSliceValue(), 5);
  EXPECT_EQ(pie->OtherSliceText(), "Other");
  EXPECT_EQ(pie->CountLegendItems(), 3);
  EXPECT_EQ(pie->LegendToValueIndex(0), 0);
  EXPECT_EQ(pie->LegendToValueIndex(1), 1);
  EXPECT_EQ(pie->LegendToValueIndex(2), pie->OtherSliceIndex());
  EXPECT_EQ(pie->LegendString(2, ltsPlain), "Other");
  // The points stay as they were.
  ASSERT_EQ(pie->Count(), 4);
  EXPECT_DOUBLE_EQ(pie->YValues()->Value[2], 3);
  EXPECT_DOUBLE_EQ(pie->YValues()->TotalABS(), 100);
  // Angles: the grouped points are empty; the other slice closes the pie.
  EXPECT_NEAR(Degrees(pie->Angle(1).EndAngle), 342, 1e-9);
  EXPECT_DOUBLE_EQ(pie->Angle(2).StartAngle, pie->Angle(2).EndAngle);
  EXPECT_NEAR(Degrees(pie->Angle(pie->OtherSliceIndex()).StartAngle), 342, 1e-9);
  EXPECT_NEAR(Degrees(pie->Angle(pie->OtherSliceIndex()).EndAngle), 360, 1e-9);

  struct Row {
    const char* name;
    TPieOtherStyle style;
    double value;
    int legendItems;
    double other;
  };
  const Row rows[] = {
      {"below value", poBelowValue, 4, 3, 5},
      {"below a small value", poBelowValue, 2.5, 4, 2},
      {"nothing below", poBelowPercent, 1, 4, 0},
      {"no grouping", poNone, 50, 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pie->OtherSlice()->SetStyle(row.style);
    pie->OtherSlice()->SetValue(row.value);
    EXPECT_EQ(pie->CountLegendItems(), row.legendItems);
    EXPECT_DOUBLE_EQ(pie->OtherSliceValue(), row.other);
  }
  EXPECT_THROW(pie->OtherSlice()->SetValue(std::nan("")), ChartException);
  EXPECT_DOUBLE_EQ(pie->OtherSlice()->Value(), 50);
}

TEST(PieOtherSlice, DrawingGroupsWithoutReportingChanges) {
  auto chart = NewChart(220, 220);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {50, 45, 3, 2});
  pie->OtherSlice()->SetStyle(poBelowPercent);
  pie->OtherSlice()->SetValue(10);
  pie->OtherSlice()->SetColor(clBlack);
  int added = 0;
  pie->OnAfterAdd = [&](TChartSeries*, int) { ++added; };
  Render(*chart);
  Render(*chart);
  EXPECT_EQ(added, 0);
  EXPECT_EQ(pie->Count(), 4);
  // The other slice (the last 5 %, just below the right edge) is drawn in its colour.
  const QImage image = Render(*chart);
  const double mid = (342 + 360) / 2.0 * Pi / 180;
  const int x = pie->CircleXCenter() + int(80 * std::cos(mid)), y = pie->CircleYCenter() - int(80 * std::sin(mid));
  EXPECT_EQ(QColor(image.pixel(x, y)), QColor(Qt::black));
  EXPECT_EQ(pie->Clicked(x, y), pie->OtherSliceIndex());
}

TEST(PieClick, SlicesAndHoles) {
  auto chart = NewChart(420, 420);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 1, 2});
  Render(*chart);
  const int cx = pie->CircleXCenter(), cy = pie->CircleYCenter();
  struct Row {
    const char* name;
    int dx, dy;  // from the centre, y up
    int donut;
    int expected;
  };
  const Row rows[] = {
      {"first quarter", 100, 100, 0, 0},
      {"second quarter", -100, 100, 0, 1},
      {"lower half is slice 2", 10, -150, 0, 2},
      {"near the centre", -3, -3, 0, 2},
      {"outside the circle", 190, 190, 0, -1},
      {"donut ring", 10, -150, 50, 2},
      {"donut hole", 10, -50, 50, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pie->SetDonutPercent(row.donut);
    Render(*chart);
    EXPECT_EQ(pie->Clicked(cx + row.dx, cy - row.dy), row.expected);
  }
  pie->Clear();
  EXPECT_EQ(pie->Clicked(cx, cy), -1);
}

TEST(PieDrawing, SlicesShowTheirColours) {
  auto chart = NewChart(220, 220);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 1, 2});
  struct Row {
    const char* name;
    int angleSize, donut;
    double degrees;  // where to look, at 80 % of the radius
    QColor expected;
  };
  const Row rows[] = {
      {"first slice", 360, 0, 45, Qt::red},
      {"second slice", 360, 0, 135, QColor(0, 255, 0)},
      {"third slice", 360, 0, 270, Qt::blue},
      {"half pie leaves the lower half", 180, 0, 270, Qt::white},
      {"half pie's third slice", 180, 0, 135, Qt::blue},
      {"donut ring", 360, 50, 45, Qt::red},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pie->SetAngleSize(row.angleSize);
    pie->SetDonutPercent(row.donut);
    const QImage image = Render(*chart);
    const double a = row.degrees * Pi / 180;
    const int x = pie->CircleXCenter() + int(0.8 * pie->XRadius() * std::cos(a));
    const int y = pie->CircleYCenter() - int(0.8 * pie->YRadius() * std::sin(a));
    EXPECT_EQ(QColor(image.pixel(x, y)), row.expected);
  }
  // The hole shows the background.
  const QImage image = Render(*chart);
  EXPECT_EQ(QColor(image.pixel(pie->CircleXCenter() + 10, pie->CircleYCenter() - 10)), QColor(Qt::white));
}

TEST(PieDrawing, ZeroSliceIn3DDrawsNothing) {
  auto chart = NewChart(220, 220);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 0, 1});
  chart->SetView3D(true);
  const QImage before = Render(*chart);
  pie->SetPointColor(1, clBlack);
  const QImage after = Render(*chart);
  EXPECT_EQ(before, after);
}

TEST(PieDrawing, ZeroTotalDrawsAndAnswersNothing) {
  auto chart = NewChart(220, 220);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {0, 0});
  const QImage zeros = Render(*chart);
  pie->Clear();
  const QImage empty = Render(*chart);
  EXPECT_EQ(zeros, empty);
  pie->AddPie(0);
  pie->AddPie(0);
  Render(*chart);
  EXPECT_EQ(pie->Clicked(pie->CircleXCenter() + 20, pie->CircleYCenter() - 20), -1);
}

TEST(PieDrawing, HoveredSliceTakesTheHoverPen) {
  auto chart = NewChart(220, 220);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 1, 2});
  pie->Pen()->SetColor(clGray);
  pie->Selected()->Hover()->Pen()->SetColor(clBlack);
  pie->Selected()->Hover()->Pen()->SetWidth(3);
  ASSERT_TRUE(pie->DrawsHover());
  const QImage plain = Render(*chart);
  pie->Selected()->SetHoverIndex(2);
  const QImage hovered = Render(*chart);
  // The outline of slice 2 (the lower half) is black; slice 0's edge is not.
  const int cx = pie->CircleXCenter(), cy = pie->CircleYCenter();
  EXPECT_EQ(QColor(hovered.pixel(cx, cy + pie->YRadius() - 1)), QColor(Qt::black));
  EXPECT_NE(QColor(plain.pixel(cx, cy + pie->YRadius() - 1)), QColor(Qt::black));
  EXPECT_NE(QColor(hovered.pixel(cx, cy - pie->YRadius() + 1)), QColor(Qt::black));
}

TEST(Pie3D, SlicesAreDrawnBackToFront) {
  TComponent owner(nullptr);
  auto* pie = new TPieSeries(&owner);
  // Four quarters: 0..90 and 90..180 touch the top (back), 180..270 and 270..360 the
  // bottom (front).
  for (int i = 0; i < 4; ++i) pie->AddPie(1);
  const std::vector<int> order = pie->SortedSlices();
  ASSERT_EQ(order.size(), 4u);
  // The back slices come first, the front ones last.
  EXPECT_TRUE((order[0] == 0 || order[0] == 1) && (order[1] == 0 || order[1] == 1));
  EXPECT_TRUE((order[2] == 2 || order[2] == 3) && (order[3] == 2 || order[3] == 3));
  // Rotated by 180 degrees the front and back exchange.
  pie->SetRotationAngle(180);
  const std::vector<int> turned = pie->SortedSlices();
  EXPECT_TRUE(turned[0] == 2 || turned[0] == 3);
  EXPECT_TRUE(turned[3] == 0 || turned[3] == 1);
}

TEST(PieView, ChartViewIsForcedWhileThePieIsActive) {
  auto chart = NewChart(220, 220);
  TView3DOptions& view = *chart->View3DOptions();
  view.SetOrthogonal(true);
  view.SetElevation(345);
  view.SetRotation(345);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 2});
  EXPECT_FALSE(view.Orthogonal());
  EXPECT_EQ(view.Elevation(), 315);
  EXPECT_EQ(view.Rotation(), 360);
  pie->SetActive(false);
  EXPECT_TRUE(view.Orthogonal());
  EXPECT_EQ(view.Elevation(), 345);
  pie->SetActive(true);
  EXPECT_EQ(view.Elevation(), 315);
  chart->RemoveSeries(chart->SeriesIndexOf(*pie));
  EXPECT_TRUE(view.Orthogonal());
  EXPECT_EQ(view.Elevation(), 345);
  EXPECT_EQ(view.Rotation(), 345);
  chart->AddSeries(pie);
  EXPECT_EQ(view.Elevation(), 315);
  delete pie;
  EXPECT_EQ(view.Elevation(), 345);
}

TEST(PieSettings, ListsPaddedAndKeptWithThePoints) {
  TComponent owner(nullptr);
  auto* pie = new TPieSeries(&owner);
  for (double v : {1.0, 2.0, 3.0}) pie->AddPie(v);
  EXPECT_EQ(pie->ExplodedSlice(7), 0);
  pie->SetExplodedSlice(2, 30);
  pie->SetSliceHeight(1, 50);
  pie->Delete(0);
  EXPECT_EQ(pie->ExplodedSlice(1), 30);
  EXPECT_EQ(pie->SliceHeight(0), 50);
  EXPECT_THROW(pie->SetExplodedSlice(-1, 5), ChartException);
  EXPECT_EQ(pie->NumSampleValues(), 8);
  EXPECT_FALSE(pie->UseAxis());
  pie->SetRotationAngle(-30);
  EXPECT_EQ(pie->RotationAngle(), 330);
  pie->Rotate(40);
  EXPECT_EQ(pie->RotationAngle(), 10);
  EXPECT_EQ(GetClass("TPieSeries"), &TPieSeries::StaticClass());
}

TEST(PieOtherSlice, LegendRowsAndMarkTextsShowTheGroup) {
  TComponent owner(nullptr);
  auto* pie = new TPieSeries(&owner);
  // A grouped point before the kept ones: legend rows and points differ from the start.
  const std::pair<double, const char*> points[] = {{3, "a"}, {50, "b"}, {45, "c"}, {2, "d"}};
  for (const auto& [value, label] : points) pie->AddPie(value, label);
  pie->OtherSlice()->SetStyle(poBelowPercent);
  pie->OtherSlice()->SetValue(10);
  ASSERT_EQ(pie->CountLegendItems(), 3);
  const QString sep(ColumnSeparator);
  const QString fivePercent = FormatFloat(pie->PercentFormat(), 5.0);
  struct LegendRow {
    const char* name;
    int item;
    TLegendTextStyle style;
    QString expected;
  };
  const LegendRow legendRows[] = {
      {"first row is the first kept point", 0, ltsPlain, "b"},
      {"second row", 1, ltsRightValue, "c" + sep + "45"},
      {"other slice, plain", 2, ltsPlain, "Other"},
      {"other slice, value on the left", 2, ltsLeftValue, "5" + sep + "Other"},
      {"other slice, percent on the right", 2, ltsRightPercent, "Other" + sep + fivePercent},
      {"other slice, value alone", 2, ltsValue, "5"},
  };
  for (const LegendRow& row : legendRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pie->LegendString(row.item, row.style), row.expected);
  }
  EXPECT_THROW(pie->LegendString(3, ltsPlain), ChartException);

  struct MarkRow {
    const char* name;
    TSeriesMarksStyle style;
    QString expected;
  };
  const MarkRow markRows[] = {
      {"label", smsLabel, "Other"},
      {"value", smsValue, "5"},
      {"label and value", smsLabelValue, "Other 5"},
      {"percent of the whole", smsPercent, fivePercent},
  };
  ASSERT_EQ(pie->MarkIndexCount(), 5);
  for (const MarkRow& row : markRows) {
    SCOPED_TRACE(row.name);
    pie->Marks()->SetStyle(row.style);
    EXPECT_EQ(pie->GetMarkText(pie->OtherSliceIndex()), row.expected);
  }
  EXPECT_THROW(pie->MarkTextForStyle(false, 5, smsValue), ChartException);
  pie->OtherSlice()->SetStyle(poNone);
  EXPECT_EQ(pie->MarkIndexCount(), 4);
  EXPECT_THROW(pie->GetMarkText(4), ChartException);
}

TEST(PieMarks, OtherSliceIsMarkedAtItsMiddle) {
  auto chart = NewChart(320, 320);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {50, 45, 3, 2});
  pie->OtherSlice()->SetStyle(poBelowPercent);
  pie->OtherSlice()->SetValue(10);
  pie->Marks()->SetVisible(true);
  pie->Marks()->SetColor(clYellow);
  const QImage image = Render(*chart);
  const int other = pie->OtherSliceIndex();
  const TSeriesMarksPositions& positions = pie->Marks()->Positions();
  ASSERT_TRUE(positions.DrawnInLastPass(other));
  EXPECT_FALSE(positions.DrawnInLastPass(2));
  EXPECT_FALSE(positions.DrawnInLastPass(3));
  EXPECT_TRUE(positions.DrawnInLastPass(0));
  // The arrow leaves the circle at the other slice's middle, 351 degrees.
  const TSeriesMarkPosition& p = *positions.Position(other);
  const double mid = pie->Angle(other).MidAngle;
  EXPECT_NEAR(Degrees(mid), 351, 1e-9);
  const int distance = pie->Marks()->Callout()->Distance();
  EXPECT_EQ(p.ArrowFrom, pie->AngleToPos(mid, pie->XRadius() + distance, pie->YRadius() + distance));
  EXPECT_EQ(TPoint(pie->CalcXPos(other), pie->CalcYPos(other)), pie->AngleToPos(mid, pie->XRadius(), pie->YRadius()));
  // Right of the centre and below it: the box hangs right of and below the arrow's end.
  EXPECT_EQ(p.LeftTop, p.ArrowTo);
  EXPECT_EQ(QColor(image.pixel(p.LeftTop.X + 2, p.LeftTop.Y + 2)), QColor(Qt::yellow));
  const TPoint inBox(p.LeftTop.X + p.Width / 2, p.LeftTop.Y + p.Height / 2);
  EXPECT_EQ(pie->Marks()->Clicked(inBox), other);
}

TEST(PieMarks, AutomaticMarksDoNotOverlap) {
  auto chart = NewChart(420, 420);
  TComponent owner(nullptr);
  // Six thin slices side by side: their marks would pile up at the right of the pie.
  auto* pie = AddPie(*chart, owner, {100, 1, 1, 1, 1, 1, 1});
  pie->Marks()->SetVisible(true);
  pie->Marks()->SetStyle(smsValue);
  ASSERT_TRUE(pie->Marks()->AutoPosition());
  Render(*chart);
  const TSeriesMarksPositions& positions = pie->Marks()->Positions();
  for (int i = 1; i < pie->Count(); ++i) {
    ASSERT_TRUE(positions.DrawnInLastPass(i)) << i;
    const TSeriesMarkPosition& p = *positions.Position(i);
    for (int j = 0; j < i; ++j) {
      const TRect a = p.Bounds(), b = positions.Position(j)->Bounds();
      const bool overlap = a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
      EXPECT_FALSE(overlap) << "marks " << j << " and " << i;
    }
    // A moved mark moves vertically only; its arrow still starts at its slice.
    const double mid = pie->Angle(i).MidAngle;
    const int distance = pie->Marks()->Callout()->Distance();
    EXPECT_EQ(p.ArrowFrom, pie->AngleToPos(mid, pie->XRadius() + distance, pie->YRadius() + distance));
    EXPECT_EQ(p.LeftTop.X, p.ArrowTo.X) << i;
  }
}

TEST(PieLayout, CustomBoundsTakeThePlaceOfTheChartRectangle) {
  auto chart = NewChart(320, 320);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1});
  pie->SetCustomBounds(TRect(20, 30, 120, 110));
  const QImage image = Render(*chart);
  EXPECT_EQ(pie->CircleRect(), TRect(20, 30, 120, 110));
  EXPECT_EQ(pie->XRadius(), 50);
  EXPECT_EQ(pie->YRadius(), 40);
  EXPECT_EQ(QColor(image.pixel(70, 70)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(200, 200)), QColor(Qt::white));
  EXPECT_EQ(pie->Clicked(200, 200), -1);
  pie->SetCustomBounds(TRect());
  Render(*chart);
  EXPECT_EQ(pie->CircleRect(), TRect(10, 10, 310, 310));
}

TEST(PieDrawing, FrameRingsSurroundAShrunkPie) {
  // The chart rectangle is 200 x 200: a frame of 10 % is 20 pixels, its rings 4, 2 and
  // 14 pixels from the outside in; the pie keeps a radius of 80.
  auto chart = NewChart(220, 220);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1});
  pie->Frame()->SetVisible(true);
  pie->Frame()->Pen()->SetVisible(false);
  pie->Frame()->Shadow()->SetVisible(false);
  pie->Frame()->OuterBrush()->SetColor(clBlack);
  pie->Frame()->MiddleBrush()->SetColor(clWhite);
  pie->Frame()->InnerBrush()->SetColor(clBlue);
  const QImage image = Render(*chart);
  EXPECT_EQ(pie->XRadius(), 80);
  EXPECT_EQ(pie->YRadius(), 80);
  const int cx = pie->CircleXCenter(), cy = pie->CircleYCenter();
  struct Row {
    const char* name;
    int dx;  // right of the centre
    QColor expected;
  };
  const Row rows[] = {
      {"outer ring", 98, Qt::black}, {"middle ring", 95, Qt::white}, {"inner ring", 85, Qt::blue},
      {"the pie", 75, Qt::red},      {"outside", 105, Qt::white},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QColor(image.pixel(cx + row.dx, cy)), row.expected);
    EXPECT_EQ(QColor(image.pixel(cx, cy - row.dx)), row.expected);
  }
  // In 3D the frame is not drawn and takes no room.
  chart->SetView3D(true);
  Render(*chart);
  EXPECT_GT(pie->XRadius(), 80);
}

TEST(PieDrawing, BevelAndGradientFollowTheSliceColour) {
  auto chart = NewChart(220, 220);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1});
  pie->Pen()->SetVisible(false);
  pie->Bevel()->SetPercent(20);
  pie->Bevel()->SetBright(64);
  QImage image = Render(*chart);
  const int cx = pie->CircleXCenter(), cy = pie->CircleYCenter();
  ASSERT_EQ(pie->XRadius(), 100);
  // The band is the outer 20 pixels, in red brightened by 64.
  EXPECT_EQ(QColor(image.pixel(cx + 90, cy)), QColor(255, 64, 64));
  EXPECT_EQ(QColor(image.pixel(cx, cy + 90)), QColor(255, 64, 64));
  EXPECT_EQ(QColor(image.pixel(cx + 70, cy)), QColor(Qt::red));
  pie->Bevel()->SetPercent(0);

  // A radial gradient from its start colour in the middle to the slice colour at the rim.
  pie->Gradient()->SetVisible(true);
  struct Row {
    const char* name;
    int bright;
    QColor middle;
  };
  const Row rows[] = {
      {"the gradient's own start colour", 0, Qt::white},
      {"brightened", 100, QColor(255, 100, 100)},
      {"darkened", -100, QColor(155, 0, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pie->SetGradientBright(row.bright);
    image = Render(*chart);
    const QColor middle(image.pixel(cx, cy)), rim(image.pixel(cx + 97, cy));
    for (auto [got, want] : {std::pair{middle.red(), row.middle.red()}, std::pair{middle.green(), row.middle.green()},
                             std::pair{middle.blue(), row.middle.blue()}})
      EXPECT_NEAR(got, want, 12);
    EXPECT_GT(rim.red(), 240);
    EXPECT_LT(rim.green(), 40);
  }
}

TEST(PieDrawing, ExplodedSlicesCastTheirOwnShadows) {
  auto chart = NewChart(320, 320);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 1});
  pie->Shadow()->SetVisible(true);
  pie->Shadow()->SetSmooth(false);
  pie->Shadow()->SetTransparency(0);
  pie->Shadow()->SetColor(clGray);
  pie->SetExplodedSlice(0, 20);
  const QImage image = Render(*chart);
  // Slice 0 (the upper half) moved up by dy; its shadow is its half disc 3 pixels right
  // and down, grown by the pen. Just right of its rim, above the centre line, only that
  // shadow lies: the shadow of a whole circle would not reach there.
  const TPoint up = pie->SliceOffset(0);
  ASSERT_EQ(up.X, 0);
  ASSERT_GT(up.Y, 10);
  const int cx = pie->CircleXCenter(), cy = pie->CircleYCenter() - up.Y;
  const QColor gray(128, 128, 128);
  EXPECT_EQ(QColor(image.pixel(cx + pie->XRadius() + 3, cy + 1)), gray);
  // Below the centre line the lower slice's shadow follows its own rim.
  const int lowY = pie->CircleYCenter() + 5;
  EXPECT_EQ(QColor(image.pixel(cx + pie->XRadius() + 3, lowY)), gray);
  EXPECT_EQ(QColor(image.pixel(cx + pie->XRadius() + 8, lowY)), QColor(Qt::white));
}

TEST(PieMarks, LegsCentresAndRotation) {
  auto chart = NewChart(420, 420);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 1, 2});
  pie->Marks()->SetVisible(true);
  const int callout = pie->Marks()->ArrowLength();
  const int distance = pie->Marks()->Callout()->Distance();
  ASSERT_EQ(callout, 8);
  // Slice 0's mark: its middle at 45 degrees, right of and above the centre.
  auto mark = [&] {
    Render(*chart);
    return *pie->Marks()->Positions().Position(0);
  };
  TSeriesMarkPosition p = mark();
  const double mid = Pi / 4;
  const TPoint from = pie->AngleToPos(mid, pie->XRadius() + distance, pie->YRadius() + distance);
  const TPoint to = pie->AngleToPos(mid, pie->XRadius() + callout + distance, pie->YRadius() + callout + distance);
  EXPECT_FALSE(p.HasMid);
  EXPECT_EQ(p.ArrowTo, to);
  EXPECT_EQ(p.LeftTop.Y + p.Height, to.Y) << "above the centre the mark ends at the callout";

  pie->PieMarks()->SetVertCenter(true);
  p = mark();
  EXPECT_EQ(p.ArrowTo.Y, to.Y - p.Height / 2);
  EXPECT_EQ(p.LeftTop.Y + p.Height, to.Y) << "the mark stays; the callout ends at its middle";
  pie->PieMarks()->SetVertCenter(false);

  struct LegRow {
    const char* name;
    int leg;
    int midX, toX;
  };
  // The callout spans about 6 pixels across at 45 degrees.
  ASSERT_LT(to.X - from.X, 10);
  ASSERT_GT(to.X - from.X, 3);
  const LegRow legRows[] = {
      {"a short leg fits the callout", 3, to.X - 3, to.X},
      {"a long leg bends at once and pushes the mark out", 10, from.X, to.X + 10},
  };
  for (const LegRow& row : legRows) {
    SCOPED_TRACE(row.name);
    pie->PieMarks()->SetLegSize(row.leg);
    p = mark();
    ASSERT_TRUE(p.HasMid);
    EXPECT_EQ(p.MidPoint, TPoint(row.midX, p.ArrowTo.Y));
    EXPECT_EQ(p.ArrowTo.X, row.toX);
    EXPECT_EQ(p.LeftTop.X, row.toX);
  }
  pie->PieMarks()->SetLegSize(0);

  struct AngleRow {
    const char* name;
    int rotation;
    double midDegrees;
    int expected;
  };
  const AngleRow angleRows[] = {
      {"right half reads as it is", 0, 45, 45},
      {"upper left turns half round", 0, 135, 315},
      {"lower left turns back", 0, 225, 45},
      {"straight down", 0, 270, 270},
      {"with the series' rotation, past a turn", 300, 100, 40},
  };
  for (const AngleRow& row : angleRows) {
    SCOPED_TRACE(row.name);
    pie->SetRotationAngle(row.rotation);
    EXPECT_EQ(pie->RotatedMarkAngle(row.midDegrees * Pi / 180), row.expected);
  }
  pie->SetRotationAngle(0);
  pie->PieMarks()->SetRotated(true);
  Render(*chart);
  // The marks' own angle and automatic placement come back after the pass.
  EXPECT_EQ(pie->Marks()->Angle(), 0);
  EXPECT_TRUE(pie->Marks()->AutoPosition());
}

// Pixels of `color` inside `r`.
int CountColor(const QImage& image, const TRect& r, QColor color) {
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(image.height(), r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(image.width(), r.Right); ++x)
      if (QColor(image.pixel(x, y)) == color) ++n;
  return n;
}

TEST(PieOtherSlice, OwnLegendListsTheGroupedPoints) {
  auto chart = NewChart(420, 320);
  TComponent owner(nullptr);
  // Red and green are kept; blue and yellow are grouped into the other slice.
  auto* pie = AddPie(*chart, owner, {50, 45, 3, 2});
  pie->OtherSlice()->SetStyle(poBelowPercent);
  pie->OtherSlice()->SetValue(10);
  pie->OtherSlice()->SetColor(clGray);
  const QImage without = Render(*chart);
  const TRect chartRect = chart->ChartRect();
  EXPECT_FALSE(pie->OtherSlice()->HasLegend());

  TChartLegend& legend = *pie->OtherSlice()->Legend();
  EXPECT_FALSE(legend.Visible()) << "hidden until asked for";
  EXPECT_EQ(Render(*chart), without);
  legend.SetVisible(true);
  const QImage image = Render(*chart);
  EXPECT_EQ(legend.TotalLegendItems(), 2);
  EXPECT_EQ(legend.LastValue(), 1);
  const TRect r = legend.RectLegend();
  ASSERT_FALSE(r.IsEmpty());
  // Its symbols are the grouped points' colours; nothing of the kept slices shows through.
  EXPECT_GT(CountColor(image, r, Qt::blue), 20);
  EXPECT_GT(CountColor(image, r, Qt::yellow), 20);
  EXPECT_EQ(CountColor(image, r, Qt::red), 0);
  EXPECT_EQ(CountColor(image, r, Qt::green), 0);
  EXPECT_EQ(CountColor(image, r, QColor(128, 128, 128)), 0);
  // Drawn over the series: the chart rectangle and the main legend's items stay.
  EXPECT_EQ(chart->ChartRect(), chartRect);
  EXPECT_EQ(pie->CountLegendItems(), 3);
  EXPECT_EQ(pie->LegendToValueIndex(2), pie->OtherSliceIndex());

  // Without grouped points there is nothing to list.
  pie->OtherSlice()->SetStyle(poNone);
  const QImage ungrouped = Render(*chart);
  legend.SetVisible(false);
  EXPECT_EQ(Render(*chart), ungrouped);
}

TEST(PieOtherSlice, OwnLegendIsStoredCopiedAndFollowsTheChart) {
  TComponent owner(nullptr);
  auto* pie = new TPieSeries(&owner);
  pie->OtherSlice()->Legend()->SetVisible(true);
  pie->OtherSlice()->Legend()->SetAlignment(laLeft);
  pie->CircleBrush()->SetColor(clNavy);
  pie->CircleBrush()->SetStyle(bsCross);
  const QByteArray text = test::WriteText(*pie);
  EXPECT_FALSE(text.contains("CircleBackColor")) << "stored with the brush";
  auto* loaded = new TPieSeries(&owner);
  test::ReadText(*loaded, text);
  ASSERT_TRUE(loaded->OtherSlice()->HasLegend());
  EXPECT_TRUE(loaded->OtherSlice()->Legend()->Visible());
  EXPECT_EQ(loaded->OtherSlice()->Legend()->Alignment(), laLeft);
  EXPECT_EQ(loaded->CircleBackColor(), clNavy);
  EXPECT_EQ(loaded->CircleBrush()->Style(), bsCross);
  // A default pie stores neither.
  auto* plain = new TPieSeries(&owner);
  const QByteArray plainText = test::WriteText(*plain);
  EXPECT_FALSE(plainText.contains("CircleBrush"));
  EXPECT_FALSE(plainText.contains("Legend"));
  EXPECT_FALSE(plain->OtherSlice()->HasLegend());

  // The legend belongs to the chart the pie is in, with the settings it had.
  auto chart = NewChart(200, 200);
  chart->AddSeries(loaded);
  EXPECT_EQ(loaded->OtherSlice()->Legend()->Chart(), chart.get());
  EXPECT_EQ(loaded->OtherSlice()->Legend()->Alignment(), laLeft);
  EXPECT_EQ(loaded->OtherSlice()->Legend()->Series(), loaded);
  chart->RemoveSeries(chart->SeriesIndexOf(*loaded));
  EXPECT_EQ(loaded->OtherSlice()->Legend()->Chart(), nullptr);
  EXPECT_TRUE(loaded->OtherSlice()->Legend()->Visible());
}

TEST(PieMarks, LegendStyleShowsThePointsOwnRow) {
  auto chart = NewChart(320, 320);
  TComponent owner(nullptr);
  auto* pie = new TPieSeries(&owner);
  // The grouped points come first and last: legend rows and point indices differ.
  const std::pair<double, const char*> points[] = {{3, "a"}, {50, "b"}, {45, "c"}, {2, "d"}};
  for (const auto& [value, label] : points) pie->AddPie(value, label);
  pie->OtherSlice()->SetStyle(poBelowPercent);
  pie->OtherSlice()->SetValue(10);
  pie->Marks()->SetStyle(smsLegend);
  struct Row {
    const char* name;
    int valueIndex;
    QString expected;
  };
  const Row rows[] = {
      {"the first kept point is the first row", 1, "50 b"},
      {"the second kept point", 2, "45 c"},
      {"the other slice is the last row", 4, "5 Other"},
      {"a grouped point has no row", 0, ""},
  };
  for (bool inChart : {false, true}) {
    if (inChart) chart->AddSeries(pie);
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.name << (inChart ? " in a chart" : " alone"));
      EXPECT_EQ(pie->GetMarkText(row.valueIndex), row.expected);
    }
  }
  // Without grouping, rows and points are one.
  pie->OtherSlice()->SetStyle(poNone);
  EXPECT_EQ(pie->GetMarkText(0), "3 a");
  EXPECT_EQ(pie->GetMarkText(3), "2 d");
}

TEST(PieMarks, HandPlacedOtherSliceMarkStaysWithTheOtherSlice) {
  auto chart = NewChart(420, 420);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {50, 45, 3, 2});
  pie->OtherSlice()->SetStyle(poBelowPercent);
  pie->OtherSlice()->SetValue(10);
  pie->Marks()->SetVisible(true);
  Render(*chart);
  TSeriesMarksPositions& positions = pie->Marks()->Positions();
  ASSERT_TRUE(positions.DrawnInLastPass(4));
  TSeriesMarkPosition placed = *positions.Position(4);
  placed.LeftTop = TPoint(20, 30);
  positions.SetPosition(4, placed);
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  // The points grow and shrink; the other slice stays index Count() all along.
  const Step steps[] = {
      {"a point added", [&] { pie->AddPie(40); }},
      {"another added", [&] { pie->AddPie(30); }},
      {"a point deleted", [&] { pie->Delete(0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    ASSERT_TRUE(pie->HasOtherSlice());
    Render(*chart);
    const int other = pie->OtherSliceIndex();
    ASSERT_TRUE(positions.Position(other));
    EXPECT_TRUE(positions.Position(other)->Custom);
    EXPECT_EQ(positions.Position(other)->LeftTop, TPoint(20, 30));
    // The point before it is placed by the marks, at its own slice.
    const int last = other - 1;
    ASSERT_TRUE(positions.Position(last));
    EXPECT_FALSE(positions.Position(last)->Custom);
    const int distance = pie->Marks()->Callout()->Distance();
    const double mid = pie->Angle(last).MidAngle;
    EXPECT_EQ(positions.Position(last)->ArrowFrom,
              pie->AngleToPos(mid, pie->XRadius() + distance, pie->YRadius() + distance));
  }
}

TEST(PiePages, TheChartsPageIsThePie) {
  auto chart = NewChart(320, 320);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 9, 2, 3, 1, 5});
  chart->SetMaxPointsPerPage(3);
  chart->SetPage(2);
  // Set on the second page: its biggest slice, not the biggest of all.
  pie->SetExplodeBiggest(20);
  EXPECT_EQ(pie->ExplodedSlice(5), 20);
  EXPECT_EQ(pie->ExplodedSlice(1), 0);
  const QImage image = Render(*chart);
  EXPECT_EQ(pie->FirstValueIndex(), 3);
  // Slices 3 to 5 share the circle: 3, 1 and 5 of 9.
  const double ends[] = {120, 160, 360};
  for (int i = 3; i <= 5; ++i) EXPECT_NEAR(Degrees(pie->Angle(i).EndAngle), ends[i - 3], 1e-9) << i;
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(pie->Angle(i).EndAngle, pie->Angle(i).StartAngle) << i;
    EXPECT_TRUE(pie->SlicePolygon(i).empty()) << i;
  }
  // The pie shrinks for the exploded slice of this page, which moves out along its middle.
  EXPECT_NE(pie->SliceOffset(5), TPoint(0, 0));
  const TPoint at = pie->AngleToPos(Pi / 3, pie->XRadius() / 2, pie->YRadius() / 2);
  EXPECT_EQ(pie->Clicked(at.X, at.Y), 3);
  EXPECT_EQ(QColor(image.pixel(at.X, at.Y)), QColor(Qt::yellow));

  // The next page's biggest is exploded in its turn; the layout of page 1 is the three first.
  chart->SetPage(1);
  Render(*chart);
  EXPECT_EQ(pie->ExplodedSlice(1), 20);
  EXPECT_NEAR(Degrees(pie->Angle(1).EndAngle), 360.0 / 12 * 10, 1e-9);
  EXPECT_TRUE(pie->SlicePolygon(4).empty());
  // With the other slice in use the pages do not apply: every point is in the pie.
  pie->OtherSlice()->SetStyle(poBelowValue);
  pie->OtherSlice()->SetValue(0.5);
  Render(*chart);
  EXPECT_EQ(pie->FirstValueIndex(), 0);
  EXPECT_NEAR(Degrees(pie->Angle(5).EndAngle), 360, 1e-9);
  EXPECT_NEAR(Degrees(pie->Angle(0).EndAngle), 360.0 / 21, 1e-9);
}

TEST(PieDrawing, CircleBrushFillsBehindAndUnderPatterns) {
  auto chart = NewChart(220, 220);
  TComponent owner(nullptr);
  auto* pie = AddPie(*chart, owner, {1, 1});
  pie->Pen()->SetVisible(false);
  pie->SetAngleSize(180);
  QImage image = Render(*chart);
  const int cx = pie->CircleXCenter(), cy = pie->CircleYCenter();
  const TPoint below(cx, cy + 50), inside(cx + 40, cy - 40);
  EXPECT_EQ(QColor(image.pixel(below.X, below.Y)), QColor(Qt::white)) << "no fill of its own by default";
  // A colour of its own: the half the slices leave shows it.
  pie->CircleBrush()->SetColor(clGray);
  image = Render(*chart);
  EXPECT_EQ(QColor(image.pixel(below.X, below.Y)), QColor(128, 128, 128));
  EXPECT_EQ(QColor(image.pixel(inside.X, inside.Y)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(cx + pie->XRadius() + 3, cy + 3)), QColor(Qt::white)) << "only the circle";
  pie->CircleBrush()->SetStyle(bsClear);
  image = Render(*chart);
  EXPECT_EQ(QColor(image.pixel(below.X, below.Y)), QColor(Qt::white));

  // Patterned slices: their lines in the slice colour over the circle's colour, or over
  // the chart's background while it is clDefault, on both canvases (the anti-aliased one
  // blends the lines' edges, so only the plain one is all lines and background).
  pie->SetUsePatterns(true);
  struct Row {
    const char* name;
    TColor back;
    QColor expected, absent;
  };
  const Row rows[] = {{"the circle's colour", clYellow, Qt::yellow, Qt::white},
                      {"the chart's background", clDefault, Qt::white, Qt::yellow}};
  for (bool antiAliased : {false, true}) {
    if (antiAliased) chart->SetCanvas(std::make_unique<TGDIPlusCanvas>());
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.name << (antiAliased ? ", anti-aliased" : ", plain"));
      pie->SetCircleBackColor(row.back);
      image = Render(*chart);
      const TRect area(inside.X - 8, inside.Y - 8, inside.X + 8, inside.Y + 8);
      EXPECT_GT(CountColor(image, area, Qt::red), 10);
      EXPECT_GT(CountColor(image, area, row.expected), 10);
      EXPECT_EQ(CountColor(image, area, row.absent), 0);
      if (!antiAliased) {
        EXPECT_EQ(CountColor(image, area, Qt::red) + CountColor(image, area, row.expected), 16 * 16);
      }
    }
  }
}

TEST(PieSettings, AssignCopiesThroughThePropertyTable) {
  TComponent owner(nullptr);
  auto* source = new TPieSeries(&owner);
  for (double v : {1.0, 2.0, 3.0}) source->AddPie(v);
  source->SetRotationAngle(90);
  source->SetDonutPercent(30);
  source->SetExplodedSlice(1, 25);
  source->SetCustomBounds(TRect(1, 2, 30, 40));
  source->OtherSlice()->SetStyle(poBelowValue);
  source->OtherSlice()->SetValue(1.5);
  source->OtherSlice()->Legend()->SetAlignment(laBottom);
  source->CircleBrush()->SetColor(clTeal);
  source->PieMarks()->SetLegSize(4);
  source->Bevel()->SetPercent(12);

  auto* copy = new TPieSeries(&owner);
  copy->Frame()->SetVisible(true);
  copy->Assign(*source);
  EXPECT_FALSE(copy->HasFrame()) << "the source has none";
  EXPECT_EQ(copy->RotationAngle(), 90);
  copy->CalcCircleRect(TRect(0, 0, 200, 200));
  source->CalcCircleRect(TRect(0, 0, 200, 200));
  EXPECT_EQ(copy->AngleToPos(0, 100, 100), source->AngleToPos(0, 100, 100));
  EXPECT_EQ(copy->AngleToPos(0, 100, 100), TPoint(100, 0)) << "turned a quarter";
  EXPECT_EQ(copy->LayoutDonutPercent(), 30);
  EXPECT_EQ(copy->ExplodedSlice(1), 25);
  EXPECT_EQ(copy->CustomBounds(), TRect(1, 2, 30, 40));
  EXPECT_EQ(copy->CircleBackColor(), clTeal);
  EXPECT_EQ(copy->PieMarks()->LegSize(), 4);
  EXPECT_EQ(copy->Bevel()->Percent(), 12);
  ASSERT_TRUE(copy->OtherSlice()->HasLegend());
  EXPECT_EQ(copy->OtherSlice()->Legend()->Alignment(), laBottom);
  // The copy groups its points by the copied settings.
  EXPECT_TRUE(copy->BelongsToOtherSlice(0));
  EXPECT_FALSE(copy->BelongsToOtherSlice(1));

  // And back: a frame copies, a source without the other slice's legend drops ours.
  source->Frame()->SetWidth(20);
  auto* plain = new TPieSeries(&owner);
  plain->Frame()->SetWidth(20);
  source->Assign(*plain);
  EXPECT_FALSE(source->OtherSlice()->HasLegend());
  ASSERT_TRUE(source->HasFrame());
  EXPECT_EQ(source->Frame()->Width(), 20);
  EXPECT_EQ(source->RotationAngle(), 0);
  EXPECT_EQ(source->AngleToPos(0, 100, 100), TPoint(200, 100));
}

}  // namespace
}  // namespace plo
