#pragma once
// A chart on a form that is shown and active (offscreen platform), as the mouse and tool
// tests need it: Qt's own events reach its window, and its layout is a window's.
#include "chart/Chart.h"
#include "chart/ChartLegend.h"
#include "platform/Forms.h"

#include <QApplication>

namespace plo::test {

// A 400 x 300 chart, flat and without legend, on `form` (sized 460 x 360), drawn on the
// canvas class `canvasClass` when one is given. The form owns it; it is not shown yet.
inline TChart* PlaceChart(TForm& form, const QString& canvasClass = {}) {
  form.SetBounds(0, 0, 460, 360);
  auto* chart = new TChart(&form);
  if (!canvasClass.isEmpty()) chart->SetCanvasName(canvasClass);
  chart->SetParent(&form);
  chart->SetBounds(0, 0, 400, 300);
  chart->SetView3D(false);
  chart->Legend()->SetVisible(false);
  return chart;
}

// Shows `form` as the active window and lets it paint.
inline void ShowActive(TForm& form) {
  form.Show();
  QApplication::setActiveWindow(form.Handle());
  QApplication::processEvents();
}

}  // namespace plo::test
