// The grid band tool: one band between each pair of neighbouring ticks of its axis, the
// first brush from the axis' minimum, drawn under the grid lines and the series whether the
// axes are drawn behind the series or in front of them.
#include "chart/GridBandTool.h"

#include "chart/Chart.h"
#include "chart/ChartWall.h"
#include "engine/ChartAxis.h"
#include "series/BarSeries.h"
#include "support/ShownChart.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace plo {
namespace {

class BandFixture {
public:
  BandFixture() {
    Form = std::make_unique<TForm>(nullptr);
    Chart = test::PlaceChart(*Form);
    Chart->SetColor(clWhite);
    Chart->BackWall()->SetColor(clWhite);
    for (TChartAxis* axis : {Chart->LeftAxis(), Chart->BottomAxis()}) {
      axis->SetMinMax(0, 100);
      axis->SetIncrement(20);
      axis->Grid()->SetStyle(psSolid);
      axis->Grid()->SetColor(clGreen);
    }
    Bar = new TBarSeries(Form.get());
    Bar->AddXY(70, 90, QString(), clYellow);
    Bar->SetBarWidthPercent(10);
    Chart->AddSeries(Bar);
    Bands = new TGridBandTool(Form.get());
    Bands->Band1()->SetColor(clRed);
    Bands->Band2()->SetColor(clBlue);
    Chart->Tools()->Add(Bands);
    test::ShowActive(*Form);
  }
  QColor Pixel(int x, int y) {
    Chart->Repaint();
    QApplication::processEvents();
    return Chart->Handle()->grab().toImage().pixelColor(x, y);
  }
  std::unique_ptr<TForm> Form;
  TChart* Chart = nullptr;
  TBarSeries* Bar = nullptr;
  TGridBandTool* Bands = nullptr;
};

TEST(GridBandTool, EachTickClosesABandAcrossTheChartRectangle) {
  BandFixture f;
  EXPECT_TRUE(f.Bands->Bands().empty()) << "no axis, no bands";
  f.Bands->SetAxis(f.Chart->LeftAxis());
  f.Pixel(0, 0);
  const TChartAxis& left = *f.Chart->LeftAxis();
  const TRect r = f.Chart->ChartRect();
  // Ticks at 0, 20, …, 100: five bands, top to bottom in pixels.
  const std::vector<TRect> bands = f.Bands->Bands();
  ASSERT_EQ(bands.size(), 5u);
  for (size_t i = 0; i < bands.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bands[i].Left, r.Left);
    EXPECT_EQ(bands[i].Right, r.Right);
    EXPECT_EQ(bands[i].Top, left.CalcYPosValue(100 - 20.0 * double(i)));
    EXPECT_EQ(bands[i].Bottom, left.CalcYPosValue(80 - 20.0 * double(i)));
  }
}

TEST(GridBandTool, BandsAlternateFromTheAxisMinimumUnderTheGridAndTheSeries) {
  struct TCase {
    const char* name;
    bool horizontal, inverted, axesBehind;
  };
  const TCase cases[] = {
      {"left axis, axes behind the series", false, false, true},
      {"left axis, axes in front of the series", false, false, false},
      {"left axis inverted: the minimum at the top", false, true, true},
      {"bottom axis: stripes across", true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    BandFixture f;
    TChartAxis& axis = c.horizontal ? *f.Chart->BottomAxis() : *f.Chart->LeftAxis();
    axis.SetInverted(c.inverted);
    f.Chart->SetAxisBehind(c.axesBehind);
    f.Bands->SetAxis(&axis);
    f.Pixel(0, 0);
    const TChartAxis& other = c.horizontal ? *f.Chart->LeftAxis() : *f.Chart->BottomAxis();
    // A point at `value` along the band axis, at 15 along the other one (off the bar).
    const auto at = [&](double value) {
      const int along = c.horizontal ? axis.CalcXPosValue(value) : axis.CalcYPosValue(value);
      const int across = c.horizontal ? other.CalcYPosValue(15) : other.CalcXPosValue(15);
      return c.horizontal ? QPoint(along, across) : QPoint(across, along);
    };
    const auto pixel = [&](QPoint p) { return f.Pixel(p.x(), p.y()); };
    EXPECT_EQ(pixel(at(10)), QColor(Qt::red)) << "the first band, from the minimum";
    EXPECT_EQ(pixel(at(30)), QColor(Qt::blue));
    EXPECT_EQ(pixel(at(50)), QColor(Qt::red));
    EXPECT_EQ(pixel(at(90)), QColor(Qt::red));
    EXPECT_EQ(pixel(at(40)), QColor(Qt::darkGreen)) << "the grid line over the bands";
    // The bar at x 70 rises to 90: its middle is over the bands.
    const int barX = f.Chart->BottomAxis()->CalcXPosValue(70), barY = f.Chart->LeftAxis()->CalcYPosValue(45);
    EXPECT_EQ(f.Pixel(barX, barY + 3), QColor(Qt::yellow)) << "the series over the bands";
  }
}

TEST(GridBandTool, AClearBrushLeavesItsBandsUndrawn) {
  BandFixture f;
  f.Bands->SetAxis(f.Chart->LeftAxis());
  f.Bands->Band2()->SetStyle(bsClear);
  const int x = f.Chart->BottomAxis()->CalcXPosValue(15);
  EXPECT_EQ(f.Pixel(x, f.Chart->LeftAxis()->CalcYPosValue(10)), QColor(Qt::red));
  EXPECT_EQ(f.Pixel(x, f.Chart->LeftAxis()->CalcYPosValue(30)), QColor(Qt::white)) << "the back wall";
}

}  // namespace
}  // namespace plo
