// The example window's charts at the screen's device pixel ratio. The suite runs twice:
// in the ordinary run (ratio 1) and once more with QT_SCALE_FACTOR=2, where a chart drawn
// at the window's ratio must show text and edges at device resolution, not an enlarged
// picture of its logical size.
#include "Form1.h"

#include "chart/Chart.h"
#include "chart/ChartLegend.h"
#include "engine/SeriesMarks.h"
#include "support/ImageCompare.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace plo {
namespace {

class HighDensity : public ::testing::Test {
protected:
  void SetUp() override {
    Form = std::make_unique<TForm1>(nullptr);
    // A blurred shadow needs a back buffer, which the scaled reference drawing has not:
    // the shadows are the plain ones on both sides.
    for (TChart* chart : {Form->Chart1, Form->Chart2}) {
      chart->Legend()->Shadow()->SetSmooth(false);
      for (int i = 0; i < chart->SeriesCount(); ++i) chart->Series(i)->Marks()->Shadow()->SetSmooth(false);
    }
    Form->Show();
    QApplication::processEvents();
  }
  void TearDown() override { Form.reset(); }

  // The chart as its window shows it, in device pixels.
  static QImage OnScreen(TChart& chart) {
    QImage shown = chart.Handle()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    return shown;
  }
  // The same chart drawn without a back buffer straight into a bitmap of ratio × its size
  // whose painter is scaled by the ratio.
  static QImage Scaled(TChart& chart, double ratio) {
    const int w = chart.Width(), h = chart.Height();
    QImage image(int(std::ceil(w * ratio)), int(std::ceil(h * ratio)), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDevicePixelRatio(ratio);
    {
      TCanvas canvas(&image);
      chart.SetBufferedDisplay(false);
      chart.Draw(&canvas, TRect(0, 0, w, h));
      chart.SetBufferedDisplay(true);
    }
    image.setDevicePixelRatio(1);
    return image;
  }

  std::unique_ptr<TForm1> Form;
};

TEST_F(HighDensity, ChartsAreDrawnAtTheWindowsPixelRatio) {
  for (TChart* chart : {Form->Chart1, Form->Chart2}) {
    SCOPED_TRACE(chart->Name().toStdString());
    const double ratio = chart->Handle()->devicePixelRatioF();
    const QImage shown = OnScreen(*chart);
    ASSERT_EQ(shown.width(), int(std::ceil(chart->Width() * ratio)));
    EXPECT_TRUE(test::ImagesMatch(shown, Scaled(*chart, ratio), QStringLiteral("high-density-") + chart->Name()));
  }
}

}  // namespace
}  // namespace plo
