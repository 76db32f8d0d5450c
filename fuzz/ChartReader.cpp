// Fuzz target: arbitrary bytes loaded as a chart file into a chart that holds a series.
// Every outcome must be a loaded chart or a plo::Exception. A failed load must leave the
// chart as it was (its series, points and a setting); a loaded chart must paint on both
// canvases (settings read from a file cannot break a paint: no crash, no hang, no error),
// and save and load again.
#include "store/ChartStore.h"

#include "panel/PanelExport.h"
#include "series/BarSeries.h"

#include <QApplication>

namespace {

// Charts are widgets: they need the application object (offscreen, no display).
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "fuzz_ChartReader";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plo;
  EnsureApplication();
  TComponent form(nullptr);
  auto* chart = new TChart(&form);
  chart->SetName(QStringLiteral("Chart1"));
  auto* series = new TBarSeries(&form);
  series->SetName(QStringLiteral("Kept"));
  chart->AddSeries(series);
  series->Add(3, QStringLiteral("three"));
  chart->SetView3D(false);

  TMemoryStream input;
  input.WriteBuffer(data, int64_t(size));
  input.SetPosition(0);
  try {
    // Half the inputs go through a callback that skips every recoverable error.
    if (size % 2)
      ReadChartFromStream(chart, input, size % 4 == 1, [](const QString&) { return true; });
    else
      ReadChartFromStream(chart, input);
  } catch (const Exception&) {
    const bool unchanged = chart->SeriesCount() == 1 && chart->Series(0) == series && series->Count() == 1 &&
                           series->Labels()[0] == QStringLiteral("three") && !chart->View3D() &&
                           series->Name() == QStringLiteral("Kept") && chart->Name() == QStringLiteral("Chart1");
    if (!unchanged) __builtin_trap();
    return 0;
  }
  // A small picture, so that the painting costs the fuzzer little; what the stored
  // settings make of it is what is tested.
  const TRect picture(0, 0, 160, 120);
  for (const char* canvas : {"TPloCanvas3D", "TGDIPlusCanvas"}) {
    chart->SetCanvasName(QLatin1String(canvas));
    chart->SetBounds(picture.Left, picture.Top, picture.Width(), picture.Height());
    CreatePanelBitmap(*chart, clDefault, picture);
  }
  TMemoryStream again;
  WriteChartToStream(chart, again, true, false);
  again.SetPosition(0);
  TChart copy(nullptr);
  ReadChartFromStream(&copy, again);
  if (copy.SeriesCount() != chart->SeriesCount()) __builtin_trap();
  return 0;
}
