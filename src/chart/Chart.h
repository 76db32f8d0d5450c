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
#include "chart/ChartTitle.h"
#include "chart/ChartWall.h"
#include "engine/AxisPanel.h"

namespace plo {

class TCustomChart;

namespace PaintStage {
// The chart's last stage: walls between the viewer and the series, painted over them.
inline const QString FrontWalls = QStringLiteral("FrontWalls");
}  // namespace PaintStage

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
  // On a form being designed the title's one line is the chart's class name.
  explicit TCustomChart(TComponent* owner);
  // Frees the sub-title, title, sub-foot, foot, walls and then the legend.
  ~TCustomChart() override;
  // From another chart: the palette index, then the published settings (titles, legend,
  // walls among them).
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

  // ---- titles: created on first read; setting null frees one (the next read creates a
  // fresh default title), setting another copies it
  TChartTitle* Title();
  void SetTitle(const TChartTitle* value) { SetTitle(FTitle, value, false); }
  bool HasTitle() const { return FTitle != nullptr; }
  TChartTitle* SubTitle();
  void SetSubTitle(const TChartTitle* value) { SetTitle(FSubTitle, value, false); }
  bool HasSubTitle() const { return FSubTitle != nullptr; }
  TChartTitle* Foot();
  void SetFoot(const TChartTitle* value) { SetTitle(FFoot, value, true); }
  bool HasFoot() const { return FFoot != nullptr; }
  TChartTitle* SubFoot();
  void SetSubFoot(const TChartTitle* value) { SetTitle(FSubFoot, value, true); }
  bool HasSubFoot() const { return FSubFoot != nullptr; }

  // ---- walls: created with the chart (the right wall on first read)
  TChartWalls* Walls() const { return FWalls.get(); }
  void SetWalls(const TChartWalls& value) { FWalls->Assign(value); }
  TChartBackWall* BackWall() const { return FWalls->Back(); }
  void SetBackWall(const TChartWall& value) { BackWall()->Assign(value); }
  TChartBottomWall* BottomWall() const { return FWalls->Bottom(); }
  void SetBottomWall(const TChartWall& value) { BottomWall()->Assign(value); }
  TChartLeftWall* LeftWall() const { return FWalls->Left(); }
  void SetLeftWall(const TChartWall& value) { LeftWall()->Assign(value); }
  TChartRightWall* RightWall() const { return FWalls->Right(); }
  void SetRightWall(const TChartWall& value) { RightWall()->Assign(value); }
  // The back wall's pen.
  TPloPen* Frame() const { return BackWall()->Frame(); }

  // ---- back colour
  // The back wall's colour (its gradient's start colour when the gradient shows) while the
  // walls are shown and the back wall is visible and opaque; else the panel's.
  TColor GetBackColor() const override;
  TColor BackColor() const { return GetBackColor(); }
  // Colours the back wall; on a chart in a window, outside loading, its brush turns solid.
  void SetBackColor(TColor value);
  // Also refuses, with checkBackground, the panel's colour and the back wall's.
  bool IsFreeSeriesColor(TColor color, bool checkBackground, const TChartSeries* series) const override;

  // ---- 3D orientation (as projected by the last layout)
  // Whether the plane of ChartRect at depth z is seen from behind: its top-left, top-right
  // and bottom-right corners turn the other way on screen. Never on full-rotation canvases.
  bool IsPlaneReversed(int z) const;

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
  // The legend's symbol settings draw it (TLegendSymbol::Draw).
  void PaintLegendSymbol(const TRect& rect) override;

  // ---- series
  // Takes every series out of the chart, without freeing it.
  void RemoveAllSeries();
  // Exchanges the series with the one before (after) it; nothing for the first (last).
  void SeriesUp(TChartSeries* series);
  void SeriesDown(TChartSeries* series);
  // The first active series, or null.
  TChartSeries* GetASeries() const;
  // A series that leaves the chart stops being the legend's series.
  void BroadcastSeriesEvent(TChartSeriesEvent event, TCustomChartSeries& series) override;

  // The names `valueList` can take its values from (for editors): each value list of the
  // series its series takes its data from, when that source is a series; none otherwise.
  void FillValueSourceItems(const TChartValueList& valueList, const std::function<void(const QString&)>& proc) const;
  // The series, then the tools, then the animation entries that `root` owns and that are
  // not DontSerialize.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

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
  // `chartClass` is the class being constructed (its name titles a chart being designed).
  TCustomChart(TComponent* owner, const TClassInfo& chartClass);
  void LayoutTitlesAndLegend() override;
  // Width3D and Height3D, then in an orthogonal 3D view the depth (with the back wall's
  // and the side wall's thickness) taken from the right (angle up to 90) or the left side
  // of ChartRect and from its top.
  void AdjustChartRectFor3D() override;
  // The size of the wall along the axis (TChartWalls::SizeForAxis).
  int AxisWallSize(const TChartAxis& axis) override { return FWalls->SizeForAxis(axis); }
  // The walls behind the series, in the group "Walls": right, back, left, bottom; seen
  // from behind, the top and bottom axes too. None when only series without axes are active.
  void DrawWalls() override;
  bool AxisDrawnWithWalls(const TChartAxis& axis) const override;

private:
  static TChartTitle* CreateTitle(std::unique_ptr<TChartTitle>& title, TCustomChart* chart, bool foot);
  void SetTitle(std::unique_ptr<TChartTitle>& title, const TChartTitle* value, bool foot);
  // Titles in the order Title, SubTitle, Foot, SubFoot whose CustomPosition is
  // `customPosition`, each in its group inside the group "Titles".
  void DrawTitles(bool customPosition);
  // The walls that face the viewer, painted over the series (canvases without full
  // rotation, 3D, with series on axes), each side wall followed by its axis drawn again,
  // the back wall preceded by the horizontal axes' back grid. A wall with AutoHide is not
  // painted there.
  void DrawFrontWalls();
  // No active series, or an active series drawn on axes.
  bool AnySeriesUsesAxis() const;

  int FColorPaletteIndex = DefaultPaletteIndex;
  std::unique_ptr<TChartTitle> FFoot;
  std::unique_ptr<TChartLegend> FLegend;
  std::unique_ptr<TChartTitle> FSubFoot;
  std::unique_ptr<TChartTitle> FSubTitle;
  std::unique_ptr<TChartTitle> FTitle;
  std::unique_ptr<TChartWalls> FWalls;
  // The last walls' turn drew the top and bottom axes (the chart seen from behind).
  bool FAxesDrawnWithWalls = false;
};

// The chart placed on forms.
class TChart : public TCustomChart {
  PLO_CLASS(TChart)
public:
  explicit TChart(TComponent* owner) : TCustomChart(owner, StaticClass()) {}
};

void RegisterChart();

}  // namespace plo
