// The hover highlight of bars, fast lines, the line, area and point series and pie slices on
// a shown chart: moving the mouse from one point to another paints only the old and the new
// frame (a slice's outline) over the kept picture, and it shows in the hover pen's colour.
#include "series/AreaSeries.h"
#include "series/BarSeries.h"
#include "series/FastLineSeries.h"
#include "series/LineSeries.h"
#include "series/PieSeries.h"
#include "series/PointSeries.h"

#include "canvas/PloCanvas3D.h"
#include "platform/Forms.h"
#include "support/ShownChart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <functional>
#include <numbers>

namespace plo {
namespace {

// Collects the regions the window is asked to paint.
class TPaintRegions : public QObject {
public:
  QRegion Painted;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(event)->region();
    return QObject::eventFilter(watched, event);
  }
};

struct THoverCase {
  const char* name;
  std::function<TChartSeries*(TComponent&)> make;
};

class HoverTest : public ::testing::TestWithParam<THoverCase> {};

QPoint Centre(const TRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

TEST_P(HoverTest, MovingToAnotherPointRepaintsOnlyTheTwoFrames) {
  TForm form(nullptr);
  TChart* chart = test::PlaceChart(form);
  chart->SetColor(clWhite);
  TChartSeries* s = GetParam().make(form);
  for (int i = 0; i < 5; ++i) s->AddXY(i, 2 + i % 2);
  s->Selected()->Hover()->SetVisible(true);
  s->Selected()->Hover()->Pen()->SetColor(clRed);
  chart->AddSeries(s);
  chart->LeftAxis()->SetMinMax(0, 4);
  test::ShowActive(form);
  chart->Repaint();
  QApplication::processEvents();

  TRect first, last;
  ASSERT_TRUE(s->HoverBounds(0, first));
  ASSERT_TRUE(s->HoverBounds(4, last));
  QWidget* window = chart->Handle();
  QTest::mouseMove(window, Centre(first));
  QApplication::processEvents();
  ASSERT_EQ(s->Selected()->HoverIndex(), 0);
  int fullDraws = 0;
  chart->OnAfterDraw = [&](TPersistent*) { ++fullDraws; };
  TPaintRegions regions;
  window->installEventFilter(&regions);
  QTest::mouseMove(window, Centre(last));
  QApplication::processEvents();
  window->removeEventFilter(&regions);
  EXPECT_EQ(s->Selected()->HoverIndex(), 4);
  EXPECT_EQ(fullDraws, 0) << "the picture is kept; only the frames are painted over it";
  // The edges of both frames were painted, nothing between them or inside a frame.
  EXPECT_TRUE(regions.Painted.contains(QPoint(first.Left, Centre(first).y())));
  EXPECT_TRUE(regions.Painted.contains(QPoint(last.Right - 1, Centre(last).y())));
  const QPoint middle = (Centre(first) + Centre(last)) / 2;
  EXPECT_FALSE(regions.Painted.contains(middle));
  int area = 0;
  for (const QRect& r : regions.Painted) area += r.width() * r.height();
  const int frames = 2 * 2 * (first.Width() + first.Height() + last.Width() + last.Height()) * 3;
  EXPECT_LE(area, frames);
  // The new frame shows in the hover pen's colour; the old one is gone.
  const QImage shown = window->grab().toImage();
  EXPECT_EQ(shown.pixelColor(last.Left, Centre(last).y()), QColor(Qt::red));
  EXPECT_NE(shown.pixelColor(first.Left, Centre(first).y()), QColor(Qt::red));
  // Leaving the chart takes the frame away.
  QTest::mouseMove(window, QPoint(chart->Width() - 2, chart->Height() - 2));
  QApplication::processEvents();
  EXPECT_EQ(s->Selected()->HoverIndex(), -1);
  EXPECT_NE(window->grab().toImage().pixelColor(last.Left, Centre(last).y()), QColor(Qt::red));
}

INSTANTIATE_TEST_SUITE_P(
    SeriesTypes, HoverTest,
    ::testing::Values(THoverCase{"Bar", [](TComponent& o) -> TChartSeries* { return new TBarSeries(&o); }},
                      THoverCase{"FastLine", [](TComponent& o) -> TChartSeries* { return new TFastLineSeries(&o); }},
                      THoverCase{"Line", [](TComponent& o) -> TChartSeries* { return new TLineSeries(&o); }},
                      THoverCase{"Point", [](TComponent& o) -> TChartSeries* { return new TPointSeries(&o); }},
                      THoverCase{"Area", [](TComponent& o) -> TChartSeries* { return new TAreaSeries(&o); }}),
    [](const ::testing::TestParamInfo<THoverCase>& info) { return std::string(info.param.name); });

TEST(PieHover, MovingToAnotherSliceRepaintsOnlyTheOutlines) {
  TForm form(nullptr);
  TChart* chart = test::PlaceChart(form);
  chart->SetColor(clWhite);
  auto* pie = new TPieSeries(&form);
  pie->Marks()->SetVisible(false);
  pie->AddPie(1, QString(), clLime);
  pie->AddPie(1, QString(), clBlue);
  pie->AddPie(2, QString(), clYellow);
  pie->Pen()->SetColor(clBlack);
  pie->Selected()->Hover()->SetVisible(true);
  pie->Selected()->Hover()->Pen()->SetColor(clRed);
  chart->AddSeries(pie);
  test::ShowActive(form);
  chart->Repaint();
  QApplication::processEvents();

  // Slices 0 and 1 are the upper quarters, slice 2 the lower half.
  auto at = [&](double degrees, double part) {
    const TPoint p = pie->AngleToPos(degrees * std::numbers::pi / 180, pie->XRadius() * part, pie->YRadius() * part);
    return QPoint(p.X, p.Y);
  };
  QWidget* window = chart->Handle();
  QTest::mouseMove(window, at(45, 0.5));
  QApplication::processEvents();
  ASSERT_EQ(pie->Selected()->HoverIndex(), 0);
  EXPECT_EQ(window->grab().toImage().pixelColor(at(90, 0.5)), QColor(Qt::red));
  int fullDraws = 0;
  chart->OnAfterDraw = [&](TPersistent*) { ++fullDraws; };
  TPaintRegions regions;
  window->installEventFilter(&regions);
  QTest::mouseMove(window, at(270, 0.5));
  QApplication::processEvents();
  window->removeEventFilter(&regions);
  EXPECT_EQ(pie->Selected()->HoverIndex(), 2);
  EXPECT_EQ(fullDraws, 0) << "the picture is kept; only the outlines are painted over it";
  // Slice 0's outline (its upright edge) and slice 2's (its edges along the centre line
  // and its rim) were painted; no slice's inside was.
  for (QPoint p : {at(90, 0.5), at(0, 0.5), at(180, 0.5), at(270, 1), at(30, 1)})
    EXPECT_TRUE(regions.Painted.contains(p)) << p.x() << ", " << p.y();
  for (QPoint p : {at(135, 0.6), at(270, 0.5), at(45, 0.5)})
    EXPECT_FALSE(regions.Painted.contains(p)) << p.x() << ", " << p.y();
  int area = 0;
  for (const QRect& r : regions.Painted) area += r.width() * r.height();
  const int halfBoxes = (2 * pie->XRadius() * pie->YRadius() + pie->XRadius() * pie->YRadius()) / 2;
  EXPECT_LT(area, halfBoxes);
  // The new outline shows in the hover pen's colour, the old one is gone.
  QImage shown = window->grab().toImage();
  EXPECT_EQ(shown.pixelColor(at(180, 0.5)), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(at(0, 0.5)), QColor(Qt::red));
  EXPECT_NE(shown.pixelColor(at(90, 0.5)), QColor(Qt::red));
  // Leaving the chart takes the outline away.
  QTest::mouseMove(window, QPoint(chart->Width() - 2, chart->Height() - 2));
  QApplication::processEvents();
  EXPECT_EQ(pie->Selected()->HoverIndex(), -1);
  shown = window->grab().toImage();
  EXPECT_NE(shown.pixelColor(at(180, 0.5)), QColor(Qt::red));
}

}  // namespace
}  // namespace plo
