#pragma once
// The flat chart panel the series tests draw on: no bevel, 10-pixel margins and no 3D, so that
// the chart rectangle is the panel less 10 pixels on each side and the tests can compute where
// a point lands.
#include "canvas/Canvas3D.h"
#include "engine/AxisPanel.h"
#include "platform/Graphics.h"

#include <QImage>

#include <memory>

namespace plo::test {

class TTestAxisPanel : public TCustomAxisPanel {
public:
  using TCustomAxisPanel::TCustomAxisPanel;
};

inline std::unique_ptr<TTestAxisPanel> NewBareChart(int width, int height, std::unique_ptr<TCanvas3D> canvas) {
  auto chart = std::make_unique<TTestAxisPanel>(nullptr);
  chart->SetCanvas(std::move(canvas));
  chart->SetBounds(0, 0, width, height);
  chart->SetBevelOuter(bvNone);
  chart->SetMarginUnits(muPixels);
  for (int i = 0; i < 4; ++i) chart->SetMargin(i, 10);
  chart->SetView3D(false);
  return chart;
}

// The whole panel drawn into a bitmap of its size.
inline QImage Render(TTestAxisPanel& chart) {
  TBitmap target(chart.Width(), chart.Height());
  chart.Draw(&target.Canvas(), chart.GetRectangle());
  return target.Image().convertToFormat(QImage::Format_RGB32);
}

}  // namespace plo::test
