#pragma once
// A chart as an ordinary QWidget, for forms made in Qt Designer and for code that wants a
// widget class rather than the chart's window: it owns a TChart whose window fills it.
// Its Qt properties are the chart's main settings, so Designer's property editor and
// uic-generated code set them; everything else is reached through Chart().
//
// The widget's size hints and policy are the chart's (it prefers its default size and
// expands).
#include "chart/Chart.h"

#include <QColor>
#include <QWidget>

#include <memory>

namespace plo {

class TPloChartWidget : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString title READ title WRITE setTitle)
  Q_PROPERTY(bool view3D READ view3D WRITE setView3D)
  Q_PROPERTY(bool legendVisible READ legendVisible WRITE setLegendVisible)
  Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
public:
  explicit TPloChartWidget(QWidget* parent = nullptr);
  ~TPloChartWidget() override;

  TChart* Chart() const { return FChart.get(); }

  // The title's text, its lines joined by line breaks.
  QString title() const;
  void setTitle(const QString& text);
  bool view3D() const;
  void setView3D(bool value);
  bool legendVisible() const;
  void setLegendVisible(bool value);
  // The panel's colour behind the chart.
  QColor backgroundColor() const;
  void setBackgroundColor(const QColor& color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

private:
  std::unique_ptr<TChart> FChart;
};

}  // namespace plo
