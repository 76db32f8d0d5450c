/*
 * Shows a TChart as an ordinary QWidget. The chart's window is placed in a margin-free vertical
 * layout so that it fills the widget. Each Qt property getter and setter passes straight through
 * to the chart, and the size hints come from the chart's window sizing. The only conversion is in
 * the title getter, which turns the chart's CR LF lines into one Qt string.
 */
#include "qt/ChartWidget.h"

#include "chart/ChartLegend.h"
#include "chart/ChartTitle.h"
#include "platform/Colors.h"

#include <QVBoxLayout>

namespace plo {

// The chart gets no owner here, so the unique_ptr alone decides when it is destroyed.
TPloChartWidget::TPloChartWidget(QWidget* parent) : QWidget(parent), FChart(std::make_unique<TChart>(nullptr)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FChart->Handle());
  const TWinControl::TWindowSizing sizing = FChart->WindowSizing();
  // Without the Expanding flag, the widget keeps QWidget's default size policy.
  if (sizing.Expanding) setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The chart goes first: it deletes its window, which leaves this widget's layout.
TPloChartWidget::~TPloChartWidget() { FChart.reset(); }

QString TPloChartWidget::title() const {
  QString text = FChart->Title()->Text()->Text();  // each line ends in CR LF
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // For example, "Sales\r\n2024\r\n" becomes "Sales\n2024\n" after the replace, then "Sales\n2024"
  // after the chop.
  if (text.endsWith(u'\n')) text.chop(1);
  return text;
}

void TPloChartWidget::setTitle(const QString& text) { FChart->Title()->Text()->SetText(text); }

bool TPloChartWidget::view3D() const { return FChart->View3D(); }

void TPloChartWidget::setView3D(bool value) { FChart->SetView3D(value); }

bool TPloChartWidget::legendVisible() const { return FChart->Legend()->Visible(); }

void TPloChartWidget::setLegendVisible(bool value) { FChart->Legend()->SetVisible(value); }

QColor TPloChartWidget::backgroundColor() const { return ColorToQColor(ColorToRGB(FChart->Color())); }

void TPloChartWidget::setBackgroundColor(const QColor& color) { FChart->SetColor(QColorToColor(color)); }

QSize TPloChartWidget::sizeHint() const {
  const TSize s = FChart->WindowSizing().Preferred;
  return {s.cx, s.cy};
}

QSize TPloChartWidget::minimumSizeHint() const {
  const TSize s = FChart->WindowSizing().Minimum;
  return {s.cx, s.cy};
}

}  // namespace plo
