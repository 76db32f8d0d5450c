// A first chart: three bars in a Qt main window.
#include <Plotwise.h>

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  plo::TChart chart(nullptr);
  chart.Title()->Text()->SetText(QStringLiteral("Sales"));
  auto* bars = new plo::TBarSeries(&chart);
  chart.AddSeries(bars);
  bars->Add(30, QStringLiteral("Cars"));
  bars->Add(80, QStringLiteral("Lamps"));
  bars->Add(55, QStringLiteral("Tables"));
  QMainWindow window;  // declared after the chart: it goes first, the chart lives on
  window.setCentralWidget(chart.Handle());
  window.show();
  return app.exec();
}
