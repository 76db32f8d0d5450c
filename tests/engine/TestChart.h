#pragma once
// A series type and a chart host for tests of the series-chart seam.
//
// TRectSeries is the smallest real series type: each point a filled square around its
// position, a click test over the squares, margins for half a square. TTestChart is a
// panel that implements the chart's side simply: linear axes over ChartRect less the
// series' margins, a three-colour palette, broadcasts to the panel's listeners, and the
// stages Layout, Walls, Axes, Series, Marks, Legend, Titles after the background.
#include "engine/ChartSeries.h"
#include "panel/ColorPalettes.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace plo::test {

// Series events heard by a listener of a chart's panel, as "event title".
class TSeriesEventLog : public IPloEventListener {
public:
  QStringList Log;
  void PloEvent(TPloEvent& event) override {
    if (auto* e = dynamic_cast<TPloSeriesEvent*>(&event))
      Log << EnumInfo(e->Event).Name(e->Event) + QLatin1Char(' ') + e->Series->Title();
  }
};

class TRectSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  static constexpr int HalfSize = 2;
  int Preparations = 0;

  // The square of point i in client pixels (right and bottom edges outside).
  TRect Box(int i) const {
    const int x = CalcXPos(i), y = CalcYPos(i);
    return TRect(x - HalfSize, y - HalfSize, x + HalfSize + 1, y + HalfSize + 1);
  }
  void DoBeforeDrawChart() override { ++Preparations; }
  void DrawValue(int i) override {
    if (IsNull(i)) return;
    TCanvas3D& c = *ParentChart()->ChartPanel().Canvas();
    c.Pen()->SetVisible(false);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(PointColor(i));
    c.Rectangle(Box(i));
  }
  // The last point whose square holds (x, y): it was drawn on top.
  int Clicked(int x, int y) override {
    for (int i = Count() - 1; i >= 0; --i)
      if (!IsNull(i) && Box(i).Contains(TPoint(x, y))) return i;
    return -1;
  }
  void CalcHorizMargins(int& leftMargin, int& rightMargin) const override {
    leftMargin = std::max(leftMargin, HalfSize + 1);
    rightMargin = std::max(rightMargin, HalfSize + 1);
  }
  void CalcVerticalMargins(int& topMargin, int& bottomMargin) const override {
    topMargin = std::max(topMargin, HalfSize + 1);
    bottomMargin = std::max(bottomMargin, HalfSize + 1);
  }
};

class TTestChart : public TCustomPloPanelExtended, public ISeriesChart {
public:
  explicit TTestChart(TComponent* owner) : TCustomPloPanelExtended(owner), SeriesList(this) {
    TPaintStages& stages = PaintStages();
    stages.Add(QStringLiteral("Layout"), [this](const TRect&) { Layout(); });
    stages.Add(PaintStage::Walls, [this](const TRect&) { Canvas()->Rectangle(ChartRect()); });
    stages.Add(PaintStage::Axes, [this](const TRect&) {
      const TRect r = ChartRect();
      Canvas()->Line(r.Left, r.Top, r.Left, r.Bottom);
      Canvas()->Line(r.Left, r.Bottom, r.Right, r.Bottom);
    });
    stages.Add(PaintStage::Series, [this](const TRect&) {
      for (TChartSeries* s : Active()) {
        s->CalcFirstLastVisibleIndex();
        if (s->FirstValueIndex() < 0) continue;
        s->DoBeforeDrawValues();
        s->PrepareDrawing();
        s->DrawAllValues();
        if (!s->MarksOnTop()) s->DrawMarks();
        s->DoAfterDrawValues();
      }
    });
    stages.Add(PaintStage::Marks, [this](const TRect&) {
      for (TChartSeries* s : Active())
        if (s->MarksOnTop()) s->DrawMarks();
    });
    // A 5-pixel box per legend item, in the item's colour, down the right margin.
    stages.Add(PaintStage::Legend, [this](const TRect&) {
      int top = ChartRect().Top;
      for (TChartSeries* s : Active())
        for (int i = 0; i < s->CountLegendItems(); ++i, top += 6) {
          Canvas()->Brush()->SetColor(s->LegendItemColor(i));
          Canvas()->FillRect(TRect(ChartRect().Right + 2, top, ChartRect().Right + 7, top + 5));
        }
    });
    stages.Add(PaintStage::Titles, [this](const TRect& bounds) { Canvas()->TextOut(ChartRect().Left, bounds.Top, Title); });
  }
  ~TTestChart() override {
    for (TChartSeries* s : SeriesList.Items()) RemoveSeries(*s);
  }

  TChartSeriesList SeriesList;
  TColorArray Palette{clRed, clGreen, clBlue};
  QString Title = QStringLiteral("Test");
  std::function<void(TChartSeries&, int)> OnDrawValue;
  int DatasourceChecks = 0;
  std::optional<TSeriesCooperation> LastCooperation;
  // The plot area of the last layout: ChartRect less the series' margins; the axes' ends.
  TRect PlotRect;
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;

  TCustomPloPanel& ChartPanel() override { return *this; }
  void BroadcastSeriesEvent(TChartSeriesEvent event, TCustomChartSeries& series) override {
    TPloSeriesEvent e;
    e.Event = event;
    e.Series = &series;
    BroadcastPloEvent(e);
  }
  TColor GetDefaultColor(int index) const override { return Palette[size_t(index) % Palette.size()]; }
  TColor GetFreeSeriesColor(bool, TChartSeries* series) override {
    for (TColor c : Palette) {
      const auto used = [&](TChartSeries* s) { return s != series && s->SeriesColor() == c; };
      if (std::none_of(SeriesList.begin(), SeriesList.end(), used)) return c;
    }
    return GetDefaultColor(SeriesList.Count());
  }
  // Linear axes without axis objects: a series draws its whole range.
  TChartAxis* SeriesHorizAxis(const TChartSeries&) const override { return nullptr; }
  TChartAxis* SeriesVertAxis(const TChartSeries&) const override { return nullptr; }
  TChartAxis* CustomAxis(int) const override { return nullptr; }
  int CustomAxisIndex(const TChartAxis&) const override { return -1; }
  int CalcXPosValue(const TChartSeries&, double value) const override {
    return PlotRect.Left + Scaled(value - XMin, PlotRect.Width(), XMax - XMin);
  }
  int CalcYPosValue(const TChartSeries&, double value) const override {
    return PlotRect.Bottom - Scaled(value - YMin, PlotRect.Height(), YMax - YMin);
  }
  double XScreenToValue(const TChartSeries&, int x) const override {
    return XMin + (x - PlotRect.Left) * (XMax - XMin) / std::max(1, PlotRect.Width());
  }
  double YScreenToValue(const TChartSeries&, int y) const override {
    return YMin + (PlotRect.Bottom - y) * (YMax - YMin) / std::max(1, PlotRect.Height());
  }
  void InsertSeries(TChartSeries& series) override {
    if (SeriesList.IndexOf(&series) >= 0) return;
    series.AddedToChart(*this);
    SeriesList.Add(&series);
    BroadcastSeriesEvent(seAdd, series);
    Invalidate();
  }
  void RemoveSeries(TChartSeries& series) override {
    const int i = SeriesList.IndexOf(&series);
    if (i < 0) return;
    BroadcastSeriesEvent(seRemove, series);
    series.RemovedFromChart();
    SeriesList.Delete(i);
    BroadcastSeriesEvent(seAfterRemove, series);
    Invalidate();
  }
  int SeriesIndexOf(const TChartSeries& series) const override {
    return SeriesList.IndexOf(const_cast<TChartSeries*>(&series));
  }
  int SeriesCount() const override { return SeriesList.Count(); }
  TChartSeries* Series(int index) const override { return SeriesList[index]; }
  // Made again at every call, from the active series of the class.
  const TSeriesCooperation& Cooperation(const TChartSeries& series) override {
    std::vector<TChartSeries*> members;
    for (TChartSeries* s : Active())
      if (&s->ClassType() == &series.ClassType()) members.push_back(s);
    return LastCooperation.emplace(std::move(members));
  }
  bool ChartDrawValue(TChartSeries& series, int valueIndex) override {
    if (!OnDrawValue) return false;
    OnDrawValue(series, valueIndex);
    return true;
  }
  void CheckDatasource(TChartSeries&) override { ++DatasourceChecks; }
  // Every source the series itself accepts.
  bool IsValidDataSource(TChartSeries& series, TComponent* source) override {
    auto* s = dynamic_cast<TChartSeries*>(source);
    return !s || (series.IsValidSourceOf(s) && series.IsValidSeriesSource(s));
  }
  QString FormattedValueLegend(const TChartSeries& series, int valueIndex) override {
    return series.LegendString(valueIndex, ltsLeftValue);
  }

private:
  std::vector<TChartSeries*> Active() const {
    std::vector<TChartSeries*> active;
    for (TChartSeries* s : SeriesList)
      if (s->Active()) active.push_back(s);
    return active;
  }
  static int Scaled(double offset, int pixels, double range) {
    return range == 0 ? 0 : int(Round(offset * pixels / range));
  }
  // Each active series prepares; the axes span every active series' values; the plot area
  // leaves the largest margin any series asked for.
  void Layout() {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool first = true;
    for (TChartSeries* s : Active()) {
      s->DoBeforeDrawChart();
      if (s->Count() > 0) {
        XMin = first ? s->MinXValue() : std::min(XMin, s->MinXValue());
        XMax = first ? s->MaxXValue() : std::max(XMax, s->MaxXValue());
        YMin = first ? s->MinYValue() : std::min(YMin, s->MinYValue());
        YMax = first ? s->MaxYValue() : std::max(YMax, s->MaxYValue());
        first = false;
      }
      s->CalcHorizMargins(left, right);
      s->CalcVerticalMargins(top, bottom);
    }
    const TRect r = ChartRect();
    PlotRect = TRect(r.Left + left, r.Top + top, r.Right - right, r.Bottom - bottom);
  }
};

}  // namespace plo::test
