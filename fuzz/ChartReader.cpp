// Fuzz target: arbitrary bytes loaded as a chart file into a chart that holds series and
// has been painted (its left axis has shown a negative value, which a logarithmic axis
// read from a file must not meet). Every outcome must be a loaded chart or a
// plo::Exception. A failed load must leave the chart as it was (the same series objects,
// and every setting and point as a save writes them) and the form's other chart untouched;
// a loaded chart must paint on both canvases (settings read from a file cannot break a
// paint: no crash, no hang, no error), and save and load again.
#include "store/ChartStore.h"

#include "panel/PanelExport.h"
#include "series/BarSeries.h"

#include <QApplication>

namespace {

// Charts are widgets: they need the application object (offscreen, no display). The
// corpus replay makes its own; a fuzzing run gets this one.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "fuzz_ChartReader";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
  }
}

QByteArray Saved(plo::TCustomChart* chart) {
  plo::TMemoryStream m;
  plo::WriteChartToStream(chart, m, true, false);
  return m.Data();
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
  series->Add(-2, QStringLiteral("below zero"));
  chart->SetView3D(false);
  // Another chart of the form, which no file loaded into Chart1 may reach.
  auto* other = new TChart(&form);
  other->SetName(QStringLiteral("Chart2"));
  auto* otherSeries = new TBarSeries(&form);
  otherSeries->SetName(QStringLiteral("Series1"));
  other->AddSeries(otherSeries);
  otherSeries->Add(7);
  // A small picture, so that the painting costs the fuzzer little; what the stored
  // settings make of it is what is tested.
  const TRect picture(0, 0, 160, 120);
  const auto paint = [&picture](TCustomChart* c) {
    c->SetBounds(picture.Left, picture.Top, picture.Width(), picture.Height());
    CreatePanelBitmap(*c, clDefault, picture);
  };
  paint(chart);
  const QByteArray before = Saved(chart);
  const QByteArray otherBefore = Saved(other);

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
    const bool unchanged = chart->SeriesCount() == 1 && chart->Series(0) == series &&
                           series->Name() == QStringLiteral("Kept") && chart->Name() == QStringLiteral("Chart1") &&
                           Saved(chart) == before;
    if (!unchanged) __builtin_trap();
    if (Saved(other) != otherBefore) __builtin_trap();
    return 0;
  }
  if (Saved(other) != otherBefore) __builtin_trap();
  for (const char* canvas : {"TPloCanvas3D", "TGDIPlusCanvas"}) {
    chart->SetCanvasName(QLatin1String(canvas));
    paint(chart);
  }
  TMemoryStream again;
  WriteChartToStream(chart, again, true, false);
  again.SetPosition(0);
  TChart copy(nullptr);
  ReadChartFromStream(&copy, again);
  if (copy.SeriesCount() != chart->SeriesCount()) __builtin_trap();
  return 0;
}
