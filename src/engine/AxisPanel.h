#pragma once
// The engine half of a chart: a panel that owns the series list and the axes, scales each
// axis to the series attached to it, reserves the room the axes need, hands out palette
// colours and depth slots, and paints walls, axes, series and marks in that order.
//
// Series enter and leave through their SetParentChart (ISeriesChart::InsertSeries and
// RemoveSeries); the panel broadcasts each change to its listeners. The axes ask the panel
// what they need of the chart through IAxisChart.
//
// Paint stages added after the background: Layout (the tools' step before the drawing,
// OnBeforeDrawChart, the series' per-repaint call, depth slots, the 3D size, axis
// visibility, room and spans), Walls (a hook that draws nothing here), Axes, Series (the
// optional parallel preparation of the series, OnBeforeDrawSeries, the series), Marks
// (the marks on top). The Axes stage draws the axes with AxisBehind; otherwise the Marks
// stage draws them last, in front of the series and their marks. The tools (then the animation entries) take their paint steps
// inside these stages: before the drawing, before the axes, before and after the series
// (marks on top included), and after the whole frame.
//
// Also here: pages (TChartPage) and their printing, series groups, the legend's lookups of
// series and titles, which data sources a series of the chart may take, and the series'
// cooperation contexts (TSeriesCooperation, one per series class, made once per paint).
#include "engine/ChartAxis.h"
#include "engine/ChartTool.h"
#include "engine/Selected.h"
#include "engine/SeriesChart.h"
#include "engine/SeriesList.h"
#include "panel/ColorPalettes.h"

#include <vector>

namespace plo {

class TCustomAxisPanel;

// Pages: the chart shows MaxPointsPerPage points at a time (0: no pages), page Current
// (1-based) of Count.
//
// Whatever a file or a copy sets, Current stays at least 1 and MaxPointsPerPage at least
// 0: the setter, the reader and Assign keep these ends. The upper end of Current depends
// on the series, which a file may give their points after the chart is loaded and a copy
// may receive after it is assigned, so it is not forced there: a page beyond the points
// shows the last page that has any (SeriesRange), and the page arithmetic is 64-bit.
class TChartPage : public TPersistent {
  PLO_CLASS(TChartPage)
public:
  explicit TChartPage(TCustomAxisPanel* parent = nullptr) : IParent(parent) {}
  TCustomAxisPanel* Parent() const { return IParent; }

  bool AutoScale() const { return FAutoScale; }
  void SetAutoScale(bool value);
  int Current() const { return FCurrent; }
  // Clamped to 1 … Count (to 1 … while the chart is read, before its series are); a change
  // repaints and fires the chart's OnPageChange.
  void SetCurrent(int value);
  int MaxPointsPerPage() const { return FPointsPerPage; }
  // Raises ChartException (keeping the pages) when negative; pulls Current back to Count.
  void SetMaxPointsPerPage(int value);
  bool ScaleLastPage() const { return FScaleLastPage; }
  void SetScaleLastPage(bool value);

  // 1 without pages or series; else the pages the longest active series of the first
  // series' value axes needs.
  int Count() const;
  bool Paged() const { return FPointsPerPage >= 1; }
  // The index of the first point of the current page; 64-bit, as a page far beyond the
  // points times many points per page passes the range of int.
  int64_t FirstValueIndex() const { return (int64_t(FCurrent) - 1) * FPointsPerPage; }
  void NextPage();
  void PreviousPage();
  // The first and last point index of a series on the current page; (-1, -1) without
  // points, every point without pages.
  std::pair<int, int> SeriesRange(const TChartSeries& series) const;

  void Assign(const TPersistent& source) override;

private:
  void Changed();
  // Tells the chart's listeners (TPloPageChangeEvent).
  void BroadcastChange();
  int AxisPageCount(const TChartAxis& axis) const;

  TCustomAxisPanel* IParent;
  bool FAutoScale = false;
  int FCurrent = 1;
  int FPointsPerPage = 0;
  bool FScaleLastPage = true;
};

PLO_ENUM(TSeriesGroupActive, gaYes, gaNo, gaSome)

// A named set of the chart's series, shown or hidden together. Stored as the series'
// places in the chart's list, turned back into series when the chart is loaded.
class TSeriesGroup : public TCollectionItem {
  PLO_CLASS(TSeriesGroup)
public:
  // Named "Group" followed by the number of groups the collection held before.
  explicit TSeriesGroup(TCollection* collection);

  const QString& Name() const { return FName; }
  void SetName(const QString& value) { FName = value; }
  TCustomSeriesList& Series() { return FSeries; }
  const TCustomSeriesList& Series() const { return FSeries; }
  void Add(TChartSeries* series) { FSeries.Add(series); }
  // gaYes when every series of the group is active (also when it has none), gaNo when
  // none is, gaSome otherwise. gaYes activates every series, gaNo deactivates every
  // series; gaSome changes nothing.
  TSeriesGroupActive Active() const;
  void SetActive(TSeriesGroupActive value);
  void Show() { SetActive(gaYes); }
  void Hide() { SetActive(gaNo); }
  QString DisplayName() const override { return FName; }

  // The name and the series list.
  void Assign(const TPersistent& source) override;
  void DefineProperties(TFiler& filer) override;
  // The stored places, as series of `chart` (places outside its list are dropped).
  void ResolveStoredSeries(const TCustomAxisPanel& chart);

private:
  QString FName;
  TCustomSeriesList FSeries;
  // The places read from a stored chart until the chart is loaded.
  QStringList FTempSeries;
};

class TSeriesGroups : public TCollection {
  PLO_CLASS(TSeriesGroups)
public:
  explicit TSeriesGroups(TCustomAxisPanel* chart = nullptr);
  TCustomAxisPanel* Chart() const { return FChart; }
  TSeriesGroup* Group(int index) const { return ItemAs<TSeriesGroup>(index); }
  TSeriesGroup* AddGroup() { return static_cast<TSeriesGroup*>(Add()); }
  // The index of the first group holding the series, -1 when none.
  int Contains(const TChartSeries* series) const;
  // The first group named `name` (ignoring ASCII case unless caseSensitive); null when none.
  TSeriesGroup* FindByName(const QString& name, bool caseSensitive) const;

private:
  TCustomAxisPanel* FChart;
};

// Told to the chart's listeners when the current page or the page size changed.
class TPloPageChangeEvent : public TPloEvent {};

// Told to the chart's listeners when one of its custom axes (or sub-axes) is being freed:
// whoever holds it forgets it. The chart itself has cleared it from its series and from
// the other axes' PartnerAxis by then.
class TPloAxisRemovedEvent : public TPloEvent {
public:
  TChartAxis* Axis = nullptr;
};

// Sender, series: after a series joined or left the chart.
using TChartSeriesNotifyEvent = TEvent<TCustomAxisPanel*, TChartSeries*>;
// Sender axis, series (null for value labels), point index (-1), the text to change.
using TAxisGetLabelEvent = TEvent<TChartAxis*, TChartSeries*, int, QString&>;
// Sender axis, label number, the label's value, stop.
using TAxisGetNextLabelEvent = TEvent<TChartAxis*, int, double&, bool&>;

class TCustomAxisPanel : public TCustomPloPanelExtended, public ISeriesChart, public IAxisChart {
  PLO_CLASS(TCustomAxisPanel)
public:
  explicit TCustomAxisPanel(TComponent* owner);
  // Frees every series first (detail series are only taken out).
  ~TCustomAxisPanel() override;
  // The published settings (axes, pages, 3D percent …) and the palette and custom 3D
  // width; not the series.
  void Assign(const TPersistent& source) override;

  // ---- series membership
  const TChartSeriesList& SeriesList() const { return FSeriesList; }
  int SeriesCount() const override { return FSeriesList.Count(); }
  // Raises EListError for an index outside the list.
  TChartSeries* Series(int index) const override { return FSeriesList[index]; }
  int CountActiveSeries() const;
  // Puts the series into this chart (through its SetParentChart) and returns it.
  TChartSeries* AddSeries(TChartSeries* series);
  // Creates a series of `seriesClass` (a registered series class) owned by this chart's
  // owner, puts it into the chart and returns it.
  TChartSeries* AddSeries(const TClassInfo& seriesClass);
  void AddSeries(const std::vector<TChartSeries*>& series);
  // Takes the series at `index` out of the chart. A negative index does nothing (so that
  // RemoveSeries(IndexOf(s)) is safe for a series not in the chart); an index at or past the
  // count raises EListError ("List index out of bounds").
  void RemoveSeries(int index);
  // Takes out every series of `seriesClass` (every series when null) and frees it, except
  // detail series, which their master owns: those are only taken out.
  void FreeAllSeries(const TClassInfo* seriesClass = nullptr);
  // Exchanges two places of the series list; a place holding a series for internal use
  // moves forward to the next one that is not (staying when there is none). An index
  // outside the list raises EListError and nothing moves.
  void ExchangeSeries(int a, int b);
  // Two series of this chart exchange places; a series of another chart swaps charts.
  void ExchangeSeries(TChartSeries* a, TChartSeries* b);
  // The first active series on the axis, else the first series on it; null when none.
  TChartSeries* GetAxisSeries(const TChartAxis& axis) const;
  // The largest point count among the active series (0 when none).
  int GetMaxValuesCount() const;
  TSeriesGroups* SeriesGroups() const { return FSeriesGroups.get(); }
  // The itemIndex-th series shown in the legend (ShowInLegend), counting only active
  // series when onlyActive; null when there is none.
  TChartSeries* SeriesLegend(int itemIndex, bool onlyActive) const;
  TChartSeries* ActiveSeriesLegend(int itemIndex) const { return SeriesLegend(itemIndex, true); }
  // The legend's title of SeriesLegend(seriesIndex, onlyActive): its title trimmed, else
  // its name, else "Series" and its place (1-based); empty when there is no such series.
  QString SeriesTitleLegend(int seriesIndex, bool onlyActive) const;
  // The widest point label and the widest mark of the active series, measured on the
  // canvas with the font it holds (callers select the font first): room for axis labels.
  int MaxTextWidth() const;
  int MaxMarkWidth() const;
  // Streams every series of the chart that is not DontSerialize, whoever owns it.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

  // ---- palette
  // Empty: the library's default palette.
  TColorArray ColorPalette;
  // Whether no other series of the chart shows `color` (and, with checkBackground, the
  // panel's back colour is another one).
  virtual bool IsFreeSeriesColor(TColor color, bool checkBackground, const TChartSeries* series) const;

  // ---- axes
  TChartAxes& Axes() { return FAxes; }
  TChartAxis* LeftAxis() const { return FAxes.Left(); }
  TChartAxis* RightAxis() const { return FAxes.Right(); }
  TChartAxis* TopAxis() const { return FAxes.Top(); }
  TChartAxis* BottomAxis() const { return FAxes.Bottom(); }
  TChartDepthAxis* DepthAxis() const { return FAxes.Depth(); }
  TChartDepthAxis* DepthTopAxis() const { return FAxes.DepthTop(); }
  TChartCustomAxes* CustomAxes() const { return FAxes.CustomAxes(); }
  // Bottom, top, left, right, depth, depth-top, then the custom axes.
  TAxesView AxesList() const {
    return TAxesView({BottomAxis(), TopAxis(), LeftAxis(), RightAxis(), DepthAxis(), DepthTopAxis()}, *CustomAxes());
  }
  // The horizontal (vertical) axis a series is drawn on.
  TChartAxis* SeriesHorizAxis(const TChartSeries& series) const override;
  TChartAxis* SeriesVertAxis(const TChartSeries& series) const override;
  TChartAxis* CustomAxis(int index) const override;
  int CustomAxisIndex(const TChartAxis& axis) const override;
  // The series is attached to the axis: its horizontal (vertical) axis, or both sides.
  bool IsAxisSeries(const TChartAxis& axis, const TChartSeries& series) const;
  // Whether the axis is shown, as the last layout found (ShowAxes computes it).
  bool IsAxisShown(const TChartAxis& axis) const;

  // ---- tools and animation entries (owned: freed with the chart)
  TChartTools* Tools() const { return FTools.get(); }
  TChartAnimations* Animations() const { return FAnimations.get(); }
  // Calls `hook` on every active tool, then on every active animation entry, in list order.
  void ForEachActiveTool(const std::function<void(TPloCustomTool&)>& hook) const;
  // Every active tool, then every active animation entry, takes the paint step.
  void ChartStepEvent(TChartToolEvent event);

  // ---- theme
  // The template chart of the theme last applied, kept by the chart (null: none). Series and
  // tools that join the chart later take their look from it.
  TCustomAxisPanel* ThemeChart() const { return FThemeChart.get(); }
  void SetThemeChart(std::unique_ptr<TCustomAxisPanel> value) { FThemeChart = std::move(value); }
  // The series of the theme chart that `series` takes its look from: its first series of
  // the same class, else its first series, else a plain series of that class made in it.
  // Null without a theme chart.
  TChartSeries* ThemeModel(const TChartSeries& series);
  // `series` takes the look of its ThemeModel (TChartSeries::AssignThemeFormat).
  void RestyleFromTheme(TChartSeries& series);
  // `tool` takes the settings of the theme chart's first tool of its class, except its
  // references to series and axes and its events; a class the theme has no tool of keeps
  // its settings.
  void RestyleFromTheme(TPloCustomTool& tool);
  // ... or the step of one series' drawing (stBeforeSeries, stAfterSeries).
  void SeriesStepEvent(TChartToolEvent event, TChartSeries& series);

  // ---- settings
  int Chart3DPercent() const { return F3DPercent; }
  // Clamped to 1 … 100.
  void SetChart3DPercent(int value);
  bool AxisBehind() override { return FAxisBehind; }
  void SetAxisBehind(bool value) override;
  bool AxisVisible() const override { return FAxisVisible; }
  void SetAxisVisible(bool value) override;
  bool ClipPoints() const { return FClipPoints; }
  void SetClipPoints(bool value);
  // Clips the canvas to the plot area (one pixel more above and below, the whole depth)
  // for the series' drawing, when ClipPoints is on and the series uses axes; true when it
  // did, and the caller then ends the clip with UnClipRectangle.
  bool ClipSeries(const TChartSeries& series) override;
  bool View3DWalls() const { return FView3DWalls; }
  void SetView3DWalls(bool value);
  // The chart-wide hover highlighting: its switch and how hovered items look.
  TPloHover* Hover() const { return FHover.get(); }
  bool HoverVisible() const override { return FHover->Visible(); }
  bool CustomWidth3D = false;
  // Highest depth slot in use, and the depth (height) of one slot in pixels.
  int MaxZOrder() const { return FMaxZOrder; }
  int SeriesWidth3D() const { return FSeriesWidth3D; }
  int SeriesHeight3D() const { return FSeriesHeight3D; }
  TSize SeriesSlot3D() const override { return {FSeriesWidth3D, FSeriesHeight3D}; }
  TChartPage* Pages() const { return FPage.get(); }
  // The older names of the Pages settings (and of Pages.Count); a stored chart of the old
  // form is read into Pages.
  int MaxPointsPerPage() const override { return FPage->MaxPointsPerPage(); }
  void SetMaxPointsPerPage(int value) { FPage->SetMaxPointsPerPage(value); }
  int Page() const override { return FPage->Current(); }
  void SetPage(int value) { FPage->SetCurrent(value); }
  bool ScaleLastPage() const { return FPage->ScaleLastPage(); }
  void SetScaleLastPage(bool value) { FPage->SetScaleLastPage(value); }
  int NumPages() const { return FPage->Count(); }
  // One printed document (titled with the chart's name) of pages fromPage … toPage (0:
  // the first and the last page), each made current in turn and drawn into the chart's
  // print rectangle on a printer page of its own. The current page is restored after;
  // on an error the document is aborted and the error passed on.
  void PrintPages(int fromPage = 0, int toPage = 0);
  void DefineProperties(TFiler& filer) override;
  // The series groups find their stored series.
  void Loaded() override;
  // Also drops the series' cooperation contexts (kept while a paint runs).
  void Invalidate() override;
  // Keeps the series' cooperation contexts built during the paint until it ends.
  void Draw(TCanvas* userCanvas, const TRect& userRect) override;
  using TCustomPloPanelExtended::Draw;

  // ---- extremes over the series attached to an axis (0 when none contributes)
  double MinXValue(const TChartAxis& axis) const;
  double MaxXValue(const TChartAxis& axis) const;
  double MinYValue(const TChartAxis& axis) const;
  double MaxYValue(const TChartAxis& axis) const;

  // ---- layout
  // Axis visibility (AxisVisible, the axis' Visible, depth axes only in 3D, series that
  // use axes), then each shown axis takes its room from the chart rectangle.
  void ShowAxes();
  void LayoutAxes();
  // Depth slots of the active series, highest in MaxZOrder.
  void CalcSeriesZOrder();
  // Width3D, Height3D and the slot sizes from the depth slots and Chart3DPercent.
  void CalcSize3DWalls();

  // ---- events
  TChartSeriesNotifyEvent OnAddSeries;
  TChartSeriesNotifyEvent OnRemoveSeries;
  // At the start of each paint, before the series prepare and the axes are laid out.
  TNotifyEv OnBeforeDrawChart;
  TNotifyEv OnBeforeDrawAxes;
  TNotifyEv OnPageChange;
  TNotifyEv OnBeforeDrawSeries;
  TAxisGetLabelEvent OnGetAxisLabel;
  TAxisGetNextLabelEvent OnGetNextAxisLabel;
  std::function<void(TChartSeries&, int)> OnDrawValue;
  // Sender, series, valid (to change), source: the last word on a data source.
  TEvent<TCustomAxisPanel*, TChartSeries*, bool&, TComponent*> OnValidDataSource;
  // Suppresses the series events to listeners.
  bool DoNotBroadcast = false;
  // More than 1: before the series are drawn, the active series that prepare in parallel
  // (IChartSeries::PreparesInParallel) are prepared on up to this many worker threads.
  int ParallelThreads = 1;
  // The 3D view is turned round: in 3D, an orthogonal angle above 90 degrees (the depth
  // runs to the left) or a free rotation below 180. Set at the start of each paint.
  bool InvertedRotation = false;
  // Drawn inside another panel, which lays out and projects: the chart's titles and legend
  // take no room and the projection is left as the host set it.
  bool Embedded = false;

  // ---- ISeriesChart
  TCustomPloPanel& ChartPanel() override { return *this; }
  void BroadcastSeriesEvent(TChartSeriesEvent event, TCustomChartSeries& series) override;
  // Palette entry `index`, repeating past the palette's end.
  TColor GetDefaultColor(int index) const override;
  // The first palette entry the chart reports free, never trying the last; when none is,
  // GetDefaultColor(SeriesCount).
  TColor GetFreeSeriesColor(bool checkBackground, TChartSeries* series) override;
  int CalcXPosValue(const TChartSeries& series, double value) const override;
  int CalcYPosValue(const TChartSeries& series, double value) const override;
  double XScreenToValue(const TChartSeries& series, int x) const override;
  double YScreenToValue(const TChartSeries& series, int y) const override;
  void InsertSeries(TChartSeries& series) override;
  void RemoveSeries(TChartSeries& series) override;
  int SeriesIndexOf(const TChartSeries& series) const override { return FSeriesList.IndexOf(&series); }
  // Kept from the start of a paint (Draw) to its end, whatever changes during it (made
  // again after it when anything changed); outside a paint, from its first use to the next
  // Invalidate or SeriesValuesChanged. A series entering or leaving the chart drops it at
  // once.
  const TSeriesCooperation& Cooperation(const TChartSeries& series) override;
  void SeriesValuesChanged(const TChartSeries& series) override;
  bool ChartDrawValue(TChartSeries& series, int valueIndex) override;
  // Skipped while the series loads: a series source reloads the series, a series source
  // component refreshes; a series without sources that is not ManualData gets sample
  // values while the chart is designed.
  void CheckDatasource(TChartSeries& series) override;
  // Another series that the series accepts, or a series source component available to this
  // chart; then OnValidDataSource decides.
  bool IsValidDataSource(TChartSeries& series, TComponent* source) override;
  // Without a legend of its own: the series' legend text with the value on the left.
  QString FormattedValueLegend(const TChartSeries& series, int valueIndex) override;

  // ---- IAxisChart
  TCustomPloPanel& AxisPanel() override { return *this; }
  double AxisSeriesMinimum(const TChartAxis& axis) override;
  double AxisSeriesMaximum(const TChartAxis& axis) override;
  std::vector<TChartSeries*> AxisSeries(const TChartAxis& axis) override;
  void AxisChanged(TChartAxis& axis) override;
  void AxisRemoved(TChartAxis& axis) override;
  // No walls here: the chart gives its walls' size.
  int AxisWallSize(const TChartAxis& axis) override;
  // The labels keep their room here; the chart may change it.
  int CalcPosLabels(const TChartAxis&, int room) override { return room; }
  void GetAxisLabel(TChartAxis& axis, TChartSeries* series, int index, QString& text) override;
  bool GetNextAxisLabel(TChartAxis& axis, int index, double& value, bool& stop) override;

protected:
  // Hooks the chart fills in; nothing (or only the axis panel's part) in this class.
  // After the series' preparation, before the axes take their room: titles and legend
  // take theirs from ChartRect (and those drawn behind the series are drawn now).
  virtual void LayoutTitlesAndLegend() {}
  // The 3D depth (Width3D, Height3D) and the room it takes from ChartRect.
  virtual void AdjustChartRectFor3D() { CalcSize3DWalls(); }
  virtual void DrawWalls() {}
  // An axis the walls' turn has drawn already (seen from behind): the axes' turn skips it.
  virtual bool AxisDrawnWithWalls(const TChartAxis&) const { return false; }
  void DrawAxes();
  // The preparation of every active series that allows it, on ParallelThreads threads;
  // nothing with one thread or when no series allows it.
  void PrepareSeriesInParallel();
  void DrawSeries();
  void DrawMarksOnTop();
  // The tools' last step, once the frame is complete.
  void FrameComplete() override { ChartStepEvent(stAfterDraw); }

private:
  // The series of the list, in list order or in reverse, every one or only the active
  // ones: a view of the list, nothing copied (a paint walks it many times). Each step
  // reads the list as it is then, so a walk survives event handlers that add or free
  // series: it goes on after the series it yielded last (found again when others moved
  // it), or, when that one left the list, from the series that followed it; a series that
  // left is never yielded. Hand-written rather than a standard view adaptor, whose concept checks
  // older clang releases reject with this standard library.
  class TSeriesView {
  public:
    TSeriesView(const TChartSeriesList& list, bool forward, bool activeOnly)
        : FList(list), FForward(forward), FActiveOnly(activeOnly) {}
    class iterator {
    public:
      using iterator_category = std::input_iterator_tag;
      using value_type = TChartSeries*;
      using difference_type = std::ptrdiff_t;
      using pointer = void;
      using reference = TChartSeries*;
      // At the first series of the view; `atEnd` makes the end sentinel.
      iterator(const TSeriesView& view, bool atEnd) : FView(&view) {
        if (atEnd) return;
        FIndex = view.FForward ? 0 : view.FList.Count() - 1;
        Settle();
      }
      TChartSeries* operator*() const { return FYielded; }
      iterator& operator++() {
        const TChartSeriesList& list = FView->FList;
        const int step = FView->FForward ? 1 : -1;
        const bool inPlace = FIndex >= 0 && FIndex < list.Count() && list[FIndex] == FYielded;
        const int at = inPlace ? FIndex : list.IndexOf(FYielded);
        const int follower = at < 0 && FFollower ? list.IndexOf(FFollower) : -1;
        if (at >= 0)
          FIndex = at + step;
        else if (follower >= 0)
          FIndex = follower;  // the yielded series left: on from the one after it
        else if (!FView->FForward)
          FIndex = std::min(FIndex, list.Count()) - 1;  // both left: the likeliest place
        Settle();
        return *this;
      }
      bool operator==(const iterator& other) const { return FYielded == other.FYielded; }

    private:
      // Moves to the first series from FIndex on (in the view's direction) that the view
      // shows; the end (no series) when there is none.
      void Settle() {
        const TChartSeriesList& list = FView->FList;
        const int step = FView->FForward ? 1 : -1;
        for (; FIndex >= 0 && FIndex < list.Count(); FIndex += step)
          if (!FView->FActiveOnly || list[FIndex]->Active()) {
            FYielded = list[FIndex];
            const int next = FIndex + step;
            FFollower = next >= 0 && next < list.Count() ? list[next] : nullptr;
            return;
          }
        FYielded = FFollower = nullptr;
      }
      const TSeriesView* FView;
      int FIndex = -1;
      // The series yielded last, and the one after it in the list (null at the end).
      TChartSeries* FYielded = nullptr;
      TChartSeries* FFollower = nullptr;
    };
    iterator begin() const { return iterator(*this, false); }
    iterator end() const { return iterator(*this, true); }
    bool empty() const { return begin() == end(); }

  private:
    const TChartSeriesList& FList;
    bool FForward;
    bool FActiveOnly;
  };
  // The active series in list order, and every series in drawing order.
  TSeriesView ActiveSeries() const { return TSeriesView(FSeriesList, true, true); }
  TSeriesView SeriesInDrawOrder() const { return TSeriesView(FSeriesList, SeriesDrawnForward(), false); }
  // The series that count for the axis: the active ones attached to it, or every one
  // attached to it when none of those is active. The view holds every (active) series: a
  // walk keeps those for which IsAxisSeries answers true.
  TSeriesView ContributingSeries(const TChartAxis& axis) const;
  double DepthExtreme(const TChartDepthAxis& axis, bool maximum) const;
  double SeriesExtreme(const TChartAxis& axis, bool xValues, bool maximum) const;
  // The extreme from the page of the attached series with the most points, for the
  // axis showing the series' not-mandatory values.
  double PageExtreme(const TChartAxis& axis, bool xValues, bool maximum) const;
  bool AxisShownBySeries(const TChartAxis& axis) const;
  // The free rotation turns the view round (strictly between 89 and 270 degrees): in 3D,
  // the series' order depends on it.
  bool SeenFromBehind() const;
  // The series are drawn first to last, unless the depth axis runs the other way than the
  // view: then the last series, in front, is drawn first.
  bool SeriesDrawnForward() const;
  void DrawOneSeries(TChartSeries& series);
  // The active series in the series' depth slot, in list order, when it shares its slot
  // with others and they are drawn together (3D, z ordering, no full rotation); else empty.
  std::vector<TChartSeries*> SlotSeries(const TChartSeries& series) const;
  // The series of one slot, point index by point index, drawn by the first of them.
  void DrawSlot(const std::vector<TChartSeries*>& slot);
  // The series' preparation, unless this paint prepared it in parallel already.
  void PrepareSeries(TChartSeries& series);
  // Forgets the cooperation contexts; while a paint keeps them, only notes that they are
  // out of date, unless evenWhilePainting (the series list changed: they point at it).
  void DropCooperations(bool evenWhilePainting);

  TChartSeriesList FSeriesList;
  // Declared before the axes, so that the lists (emptied by the destructor) are still there
  // when the axes, destroyed after them, announce their removal to the axis tools.
  std::unique_ptr<TChartTools> FTools;
  std::unique_ptr<TChartAnimations> FAnimations;
  TChartAxes FAxes;
  std::unique_ptr<TChartPage> FPage;
  std::unique_ptr<TSeriesGroups> FSeriesGroups;
  std::unique_ptr<TPloHover> FHover;
  std::unique_ptr<TCustomAxisPanel> FThemeChart;
  std::vector<const TChartAxis*> FShownAxes;
  int F3DPercent = 15;
  bool FAxisBehind = true;
  bool FAxisVisible = true;
  bool FClipPoints = true;
  bool FView3DWalls = true;
  // This paint's parallel preparation ran (PrepareSeriesInParallel).
  bool FPreparedInParallel = false;
  // Removals from the series list so far: a walk that runs user code compares it before
  // and after, and looks its series up again only when it changed.
  int FSeriesRemovals = 0;
  int FMaxZOrder = 0;
  int FSeriesWidth3D = 0, FSeriesHeight3D = 0;
  // The cooperation contexts by series class (Cooperation), the paints under way that keep
  // them, and whether anything changed while they were kept.
  std::unordered_map<const TClassInfo*, std::unique_ptr<TSeriesCooperation>> FCooperations;
  int FPaintsKeepingCooperations = 0;
  bool FCooperationsChanged = false;
};

void RegisterAxisPanel();

}  // namespace plo
