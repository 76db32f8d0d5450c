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

#include <array>
#include <utility>

namespace plo {

class TCustomChart;

namespace PaintStage {
// The chart's last stage: walls between the viewer and the series, painted over them.
inline const QString FrontWalls = QStringLiteral("FrontWalls");
}  // namespace PaintStage

// What lies under a point of the chart (CalcClickedPart).
PLO_ENUM(TChartClickedPartStyle, cpNone, cpLegend, cpAxis, cpSeries, cpTitle, cpFoot, cpChartRect, cpSeriesMarks,
         cpSeriesPointer, cpSubTitle, cpSubFoot, cpAxisTitle)

// The part, the point (a legend item, a series point or mark; -1 when none), the series
// and the axis it belongs to (null when none).
struct TChartClickedPart {
  TChartClickedPartStyle Part = cpNone;
  int PointIndex = -1;
  TChartSeries* ASeries = nullptr;
  TChartAxis* AAxis = nullptr;
};

// Keys that must be held for a mouse pan, for every chart; none by default.
TShiftState& PanningKeyState();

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
  // Frees the chart from the event loop, after the current event (nothing is done when it
  // was freed meanwhile), as a form's Release does. This is how the chart's own handlers
  // (OnClickBackground, OnAfterDraw, those of its series, axes and tools) free it: the
  // chart's code goes on after a handler returns, so a handler never deletes its chart,
  // nor the form that owns it. A handler may free series, custom axes and tools (the
  // walks over them re-read their lists: see engine/SeriesChart.h) and components outside
  // the chart.
  void Release();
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
  void PaintLegendSymbol(const TRect& rect, const TPloGradient* fill = nullptr) override;
  TLegendSymbolLook LegendSymbolLook() const override;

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
  // A freed series stops being the legend's series (the legend may show a series of
  // another chart, which this chart hears of only through free-notification).
  void Notification(TComponent* component, TOperation operation) override;

  // The names `valueList` can take its values from (for editors): each value list of the
  // series its series takes its data from, when that source is a series; none otherwise.
  void FillValueSourceItems(const TChartValueList& valueList, const std::function<void(const QString&)>& proc) const;
  // The series, then the tools, then the animation entries that are not DontSerialize,
  // whoever owns them (a reader makes them the root's).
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

  // ---- mouse (chart/ChartMouse.cpp)
  // The part under `pos` (client pixels), every active series considered. The first of
  // these wins: a custom-positioned legend's item; the series from the last to the first
  // (a mark, then a point, a pointer before the point); the shown axes in list order (the
  // axis, then its title); the legend in its place; the titles (Title, SubTitle, Foot,
  // SubFoot); the chart rectangle, edges included, when a series is active.
  TChartClickedPart CalcClickedPart(TPoint pos);
  // Zooms the axes to the rectangle's corners (client pixels, either order): the
  // horizontal axes to its left and right, the vertical ones to its bottom and top.
  void ZoomRect(const TRect& rect);
  // Zooms the left, right, top and bottom axes about their centres: above 100 in (110
  // narrows each end by 10 % of the range), below 100 out.
  void ZoomPercent(double percent);
  // One step back: the previous snapshot of the zoom history, else the axis scales saved
  // before the first zoom, pan or wheel scroll.
  void UndoZoom() override;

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

  // ---- window handlers: the chart's clicks, zoom, panning and wheel, after the panel's
  // own handling and the tools' (then the animation entries') turn
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  // Resets the hover marks, then the tools take the step stMouseLeave.
  void MouseLeave() override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void KeyDown(int& key, TShiftState shift) override;
  void KeyUp(int& key, TShiftState shift) override;
  void KeyPress(QChar& key) override;
  // Drag and drop: the platform's events, then every active tool.
  void DragOver(TPersistent* source, int x, int y, TDragState state, bool& accept) override;
  void DragDrop(TPersistent* source, int x, int y) override;
  void DoStartDrag() override;
  void DoEndDrag(TPersistent* target, int x, int y) override;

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
  // One axis' ends and automatic flags, as a zoom, pan or wheel scroll found them.
  struct TSavedScale {
    TChartAxis* Axis;
    bool Automatic, AutomaticMinimum, AutomaticMaximum;
    double Minimum, Maximum;
  };
  // A range an axis is zoomed to.
  struct TZoomTarget {
    TChartAxis* Axis;
    double Minimum, Maximum;
  };
  // CalcClickedPart; with interestedOnly (a mouse press), only series with OnClick or
  // OnDblClick unless the chart has OnClickSeries.
  TChartClickedPart ClickedPart(TPoint pos, bool interestedOnly);
  // The legend's item at `pos` when the legend is visible; -1 otherwise.
  int LegendItemAt(TPoint pos) const;
  // The titles in the order they are asked, each with its part (null: never created).
  std::array<std::pair<TChartTitle*, TChartClickedPartStyle>, 4> TitleParts() const;
  // The press on `part`: the events of the part, then the background's when none
  // handled it. True when handled (no drag starts).
  bool DispatchClick(const TChartClickedPart& part, TMouseButton button, TShiftState shift, int x, int y);
  // Calls the event with CancelMouse set; handled when the handler left it set.
  template <class Call>
  bool HandledBy(Call&& call);
  // A zoom or pan begins with the press when its button and keys are the ones held.
  void StartDrag(TMouseButton button, TShiftState shift, int x, int y);
  void MoveZoomCorner(int x, int y);
  void PanTo(int x, int y);
  void FinishZoomDrag(int x, int y);
  // The cursor over a legend item or a series point with a cursor of its own; the
  // default cursor elsewhere.
  void UpdateCursor(TPoint pos, int legendItem);
  // With the chart's Hover visible and some active series showing hover that draws it
  // (DrawsHover): each such series takes the point under `pos` as its hover index, and
  // the legend the item that goes with it. Otherwise nothing: no hit test, no repaint.
  void UpdateHover(TPoint pos, int legendItem);
  // The legend item of the last active series (shown in the legend) that has a hovered
  // point; -1 when none has.
  int HoveredSeriesLegendItem() const;
  // One wheel notch: pan, zoom or 3D zoom, whichever applies first.
  void WheelStep(bool up);
  // Scrolls the axis as a mouse move from pixel p0 to p1 drags it; false when the range
  // stays (a logarithmic end at or below zero, OnAllowScroll refusing).
  bool ScrollAxis(TChartAxis& axis, int p0, int p1);
  // Asks OnAllowScroll and applies the range it allows.
  bool AllowedScroll(TChartAxis& axis, double minimum, double maximum);
  // Every tool, then every animation entry, takes the call; stops after one that sets
  // CancelMouse, and then answers true.
  bool ToolsCancelMouse(const std::function<void(TPloCustomTool&)>& call);
  // The zoom's corners as axis ranges of the four standard axes.
  std::vector<TZoomTarget> ZoomRectangleTargets();
  // The axes move to their targets (through Zoom.AnimatedSteps - 1 steps when Animated),
  // in the zoomed directions; Zoomed is set and OnZoom fires.
  void ApplyZoom(const std::vector<TZoomTarget>& targets);
  void SaveAxisScales();
  void RestoreAxisScales();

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
  // Saved by the first zoom, pan or wheel scroll after an undo (RestoredAxisScales false).
  std::vector<TSavedScale> FSavedScales;
  // Wheel units not yet turned into notches (touchpads send fractions of 120).
  int FWheelDelta = 0;
};

// The chart placed on forms.
class TChart : public TCustomChart {
  PLO_CLASS(TChart)
public:
  explicit TChart(TComponent* owner) : TCustomChart(owner, StaticClass()) {}
};

void RegisterChart();

}  // namespace plo
