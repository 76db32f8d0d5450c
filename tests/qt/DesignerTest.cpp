// Charts on Qt Designer forms: code that uic wrote from a form holding the chart widget
// creates it with the form's settings and shows it in the form's layout; the Designer
// plugin offers the same widget class, with the header uic must include.
#include "qt/ChartWidget.h"

#include "Initialize.h"
#include "chart/ChartLegend.h"
#include "platform/Colors.h"
#include "ui_ChartForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#ifdef PLOTWISE_DESIGNER_PLUGIN
#include <QPluginLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#endif

namespace plo {
namespace {

TEST(DesignerForm, TheGeneratedCodeCreatesTheChartWithTheFormsSettings) {
  PloEnsureInitialized();
  QWidget window;
  Ui::ChartForm form;
  form.setupUi(&window);
  TPloChartWidget* chart = form.salesChart;
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->title(), QStringLiteral("Sales by month"));
  EXPECT_EQ(chart->Chart()->Title()->Text()->Count(), 1);
  EXPECT_FALSE(chart->Chart()->View3D());
  EXPECT_FALSE(chart->Chart()->Legend()->Visible());
  EXPECT_EQ(chart->Chart()->Color(), QColorToColor(QColor(255, 255, 224)));

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* chartWindow = chart->Chart()->Handle();
  EXPECT_TRUE(chartWindow->isVisible());
  // The chart takes the room the label leaves, and its control knows its window's size.
  EXPECT_GT(chart->width(), form.note->width());
  EXPECT_EQ(chart->Chart()->Width(), chart->width());
  EXPECT_EQ(chart->Chart()->Height(), chart->height());
  // What the window shows is the chart: its background colour fills the corner.
  const QImage picture = chartWindow->grab().toImage();
  EXPECT_EQ(picture.pixelColor(picture.width() / 2, 3), QColor(255, 255, 224));
}

#ifdef PLOTWISE_DESIGNER_PLUGIN
TEST(DesignerPlugin, OffersTheChartWidgetWithItsHeader) {
  QPluginLoader loader(QStringLiteral(PLOTWISE_DESIGNER_PLUGIN));
  QObject* instance = loader.instance();
  ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
  auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(instance);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->name(), QStringLiteral("plo::TPloChartWidget"));
  EXPECT_EQ(plugin->includeFile(), QStringLiteral("qt/ChartWidget.h"));
  EXPECT_TRUE(plugin->domXml().contains(QStringLiteral("class=\"plo::TPloChartWidget\"")));
  QWidget parent;
  QWidget* widget = plugin->createWidget(&parent);
  ASSERT_NE(widget, nullptr);
  // The widget's class as Designer's property editor sees it: the chart's settings.
  EXPECT_STREQ(widget->metaObject()->className(), "plo::TPloChartWidget");
  for (const char* property : {"title", "view3D", "legendVisible", "backgroundColor"})
    EXPECT_GE(widget->metaObject()->indexOfProperty(property), 0) << property;
  EXPECT_TRUE(widget->setProperty("title", QStringLiteral("Set in Designer")));
  EXPECT_EQ(widget->property("title").toString(), QStringLiteral("Set in Designer"));
}
#endif

}  // namespace
}  // namespace plo
