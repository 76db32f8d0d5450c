/*
 * Describes the chart widget to Qt Designer. Fixed strings give its class name, widget box group,
 * tooltip and header. createWidget builds a live chart with sample bars for the form preview, and
 * domXml gives the starting XML for a newly dropped widget.
 */
#include "ChartPlugin.h"

#include "Initialize.h"
#include "qt/ChartWidget.h"
#include "series/BarSeries.h"

#include <QIcon>

// Must match the class attribute written by domXml, or Designer cannot pair the two.
QString TPloChartDesignerPlugin::name() const { return QStringLiteral("plo::TPloChartWidget"); }

QString TPloChartDesignerPlugin::group() const { return QStringLiteral("Plotwise"); }

QString TPloChartDesignerPlugin::toolTip() const { return QStringLiteral("Plotwise chart"); }

QString TPloChartDesignerPlugin::whatsThis() const {
  return QStringLiteral("A chart: add series and points from code through Chart(), or load a chart file.");
}

QString TPloChartDesignerPlugin::includeFile() const { return QStringLiteral("qt/ChartWidget.h"); }

QIcon TPloChartDesignerPlugin::icon() const { return {}; }

// Class registration runs first, before the widget and its series are built.
QWidget* TPloChartDesignerPlugin::createWidget(QWidget* parent) {
  plo::PloEnsureInitialized();
  auto* widget = new plo::TPloChartWidget(parent);
  // On the form being designed the chart shows sample bars, so its look can be judged.
  auto* sample = new plo::TBarSeries(widget->Chart());
  widget->Chart()->AddSeries(sample);
  // Six sample points give the preview bars something to draw.
  sample->FillSampleValues(6);
  return widget;
}

QString TPloChartDesignerPlugin::domXml() const {
  return QStringLiteral(
      "<ui language=\"c++\">\n"
      " <widget class=\"plo::TPloChartWidget\" name=\"chart\">\n"
      "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>400</width><height>250</height></rect></property>\n"
      "  <property name=\"title\"><string>Chart</string></property>\n"
      " </widget>\n"
      "</ui>\n");
}
