#pragma once
// The Qt Designer plugin: offers the chart widget (TPloChartWidget) in Designer's widget
// box, so that a chart is placed on a .ui form and its main settings are edited in the
// property editor; uic writes code that creates and sets it.
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class TPloChartDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
  Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
  explicit TPloChartDesignerPlugin(QObject* parent = nullptr) : QObject(parent) {}

  QString name() const override;
  QString group() const override;
  QString toolTip() const override;
  QString whatsThis() const override;
  QString includeFile() const override;
  QIcon icon() const override;
  bool isContainer() const override { return false; }
  QWidget* createWidget(QWidget* parent) override;
  bool isInitialized() const override { return FInitialized; }
  void initialize(QDesignerFormEditorInterface*) override { FInitialized = true; }
  QString domXml() const override;

private:
  bool FInitialized = false;
};
