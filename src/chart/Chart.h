#pragma once
// The chart component: the axis panel framed by titles, a legend and walls, painted in one
// fixed order.
//
// One paint, by the panel's stages: Background; Layout (the series' preparation, then the
// titles and legend take their room from ChartRect — vertical legends before the titles,
// horizontal ones after — and those drawn behind the series are drawn; then the 3D depth
// and the axes take theirs); Walls; Axes; Series; Marks; Legend (unless drawn behind);
// Titles (those with a custom position); FrontWalls (walls that face the viewer, painted
// over the series).
//
// TChart publishes TCustomChart's properties; it adds no behaviour.
#include "chart/ChartLegend.h"
#include "engine/AxisPanel.h"

namespace plo {

class TCustomChart;
class TChartTitle;

// Sender axis, the range about to be shown (may be changed), whether to scroll.
using TAllowScrollEvent = TEvent<TChartAxis*, double&, double&, bool&>;
using TChartClickAxisEvent = TEvent<TCustomChart*, TChartAxis*, TMouseButton, TShiftState, int, int>;
using TChartClickEvent = TEvent<TCustomChart*, TMouseButton, TShiftState, int, int>;
// Sender, series, point index, button, shift, x, y.
using TChartClickSeriesEvent = TEvent<TCustomChart*, TChartSeries*, int, TMouseButton, TShiftState, int, int>;
using TChartClickTitleEvent = TEvent<TCustomChart*, TChartTitle*, TMouseButton, TShiftState, int, int>;
// Sender, item index, text x, y and symbol x to change.
using TChartGetLegendPosEvent = TEvent<TCustomChart*, int, int&, int&, int&>;
using TChartGetLegendRectEvent = TEvent<TCustomChart*, TRect&>;
// Sender, the style the legend lists by, item index, the text to change.
using TChartGetLegendTextEvent = TEvent<TCustomAxisPanel*, TLegendStyle, int, QString&>;

class TCustomChart : public TCustomAxisPanel {
  PLO_CLASS(TCustomChart)
public:
  // The palette is the per-user setting "DefaultPalette" of the editor key, 13 without one.
  explicit TCustomChart(TComponent* owner);
  // Frees the legend after everything else the chart owns.
  ~TCustomChart() override;
  // From another chart: the palette index, then the axis panel's settings.
  void Assign(const TPersistent& source) override;
  // "ColorPaletteIndex" and, for a custom palette, its colours ("ColorPalette"); an old
  // stream's "BackColor" is read into the back colour.
  void DefineProperties(TFiler& filer) override;

  // ---- palette
  // -1 none, -2 the custom colours in ColorPalette, else the number of a named palette
  // (ColorPalettes()). Selecting a palette recolours the series in list order; selecting
  // -2 keeps the colours in use as the custom ones.
  int ColorPaletteIndex() const { return FColorPaletteIndex; }
  void SetColorPaletteIndex(int value);

  // ---- legend
  TChartLegend* Legend() const { return FLegend.get(); }
  void SetLegend(const TChartLegend& value) { FLegend->Assign(value); }
  // The legend's text of item `index`, as OnGetLegendText leaves it.
  QString FormattedLegend(int index);
  // The text of the point in the chart legend's text style; empty for a null series.
  QString FormattedValueLegend(const TChartSeries* series, int valueIndex) const;
  QString FormattedValueLegend(const TChartSeries& series, int valueIndex) override {
    return FormattedValueLegend(&series, valueIndex);
  }

  // ---- series
  // Takes every series out of the chart, without freeing it.
  void RemoveAllSeries();
  // Exchanges the series with the one before (after) it; nothing for the first (last).
  void SeriesUp(TChartSeries* series);
  void SeriesDown(TChartSeries* series);
  // The first active series, or null.
  TChartSeries* GetASeries() const;
  using TCustomAxisPanel::RemoveSeries;
  // A series that leaves stops being the legend's series.
  void RemoveSeries(TChartSeries& series) override;

  // ---- axes
  // The axis title's caption, or when it is empty the axis' name by its place.
  QString AxisTitleOrName(const TChartAxis& axis) const;

  // ---- pages (forwarded to Pages)
  void NextPage() { Pages()->NextPage(); }
  void PreviousPage() { Pages()->PreviousPage(); }

  // Back to a new chart of this class: series freed (their data sources cleared first),
  // axes' custom labels cleared and the axes automatic again, then every setting copied
  // from a fresh chart.
  void ClearChart();

  // ---- events (the click events come with the mouse handling, the legend events with
  // the legend's layout)
  TAllowScrollEvent OnAllowScroll;
  TChartClickAxisEvent OnClickAxis;
  TChartClickEvent OnClickBackground;
  TChartClickEvent OnClickLegend;
  TChartClickSeriesEvent OnClickSeries;
  TChartClickTitleEvent OnClickTitle;
  TChartGetLegendPosEvent OnGetLegendPos;
  TChartGetLegendRectEvent OnGetLegendRect;
  TChartGetLegendTextEvent OnGetLegendText;

  // No zoom has saved axis scales since the last undo.
  bool RestoredAxisScales = true;

protected:
  void LayoutTitlesAndLegend() override;

private:
  std::unique_ptr<TChartLegend> FLegend;
  int FColorPaletteIndex = DefaultPaletteIndex;
};

// The chart placed on forms.
class TChart : public TCustomChart {
  PLO_CLASS(TChart)
public:
  explicit TChart(TComponent* owner) : TCustomChart(owner) {}
};

void RegisterChart();

}  // namespace plo
