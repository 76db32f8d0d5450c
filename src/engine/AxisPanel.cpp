/*
 * Implements the chart panel that carries axes: it owns the series list, the tool and animation
 * lists, the axes, the paging settings and the series groups, and paints through stages registered
 * in its constructor (layout, walls, axes, series, marks). The layout stage z-orders the series,
 * sizes the 3D depth and lays out the axes, whose ranges come from the series extremes or from the
 * current page. Drawing and tool step events run user code that may free series, so every removal
 * bumps a counter that these walks compare before touching a series again. Stacking sums across
 * series of one class are cached in TSeriesCooperation objects, which are dropped on changes but
 * kept for the length of a paint. TChartPage splits points into pages, and TSeriesGroup stores its
 * members as series indexes that are resolved once loading ends.
 */
#include "engine/AxisPanel.h"

#include "canvas/Canvas3D.h"
#include "engine/TextShape.h"
#include "panel/PanelPrint.h"
#include "panel/PloConst.h"
#include "platform/PloCPU.h"
#include "platform/Streaming.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace plo {

// The hover object's change callback invalidates the panel, so a hover change leads to a repaint;
// the body registers the paint stages.
TCustomAxisPanel::TCustomAxisPanel(TComponent* owner)
    : TCustomPloPanelExtended(owner),
      FSeriesList(this),
      FTools(std::make_unique<TChartTools>(this)),
      FAnimations(std::make_unique<TChartAnimations>(this)),
      FAxes(this),
      FPage(std::make_unique<TChartPage>(this)),
      FSeriesGroups(std::make_unique<TSeriesGroups>(this)),
      FHover(std::make_unique<TPloHover>([this](TPersistent*) { Invalidate(); })) {
  TPaintStages& stages = PaintStages();
  stages.Add(QStringLiteral("Layout"), [this](const TRect&) {
    // Function series changed since the last paint are rebuilt once, before anything
    // measures them.
    for (TChartSeries* s : FSeriesList) s->RecalculateStaleFunction();
    const TView3DOptions& view = *View3DOptions();
    // In 3D, the rotation counts as inverted when an orthogonal view's angle exceeds 90 or a
    // perspective rotation is below 180 (for example, a rotation of 120 gives true). DrawSlot
    // reads this to reverse the series order at each point.
    InvertedRotation = View3D() && (view.Orthogonal() ? view.OrthoAngle() > 90 : view.Rotation() < 180);
    ChartStepEvent(stBeforeDraw);
    OnBeforeDrawChart(this);
    for (TChartSeries* s : ActiveSeries()) s->DoBeforeDrawChart();
    if (!Embedded) LayoutTitlesAndLegend();
    // Z-orders come first: FMaxZOrder fixes the slot count that CalcSize3DWalls divides the depth
    // by, and CalcDepthPositions receives the per-series depth width FSeriesWidth3D.
    CalcSeriesZOrder();
    AdjustChartRectFor3D();
    for (TChartSeries* s : ActiveSeries()) s->CalcDepthPositions(FSeriesWidth3D);
    LayoutAxes();
    // The axes' point labels come from each series' visible range over this layout.
    for (TChartSeries* s : ActiveSeries()) s->CalcFirstLastVisibleIndex();
    // Walls, axes and series are projected around the plot area the layout left.
    if (!Embedded && !Canvas()->SupportsFullRotation()) Canvas()->Projection(Width3D(), ChartBounds(), ChartRect());
  });
  stages.Add(PaintStage::Walls, [this](const TRect&) { DrawWalls(); });
  stages.Add(PaintStage::Axes, [this](const TRect&) {
    // With AxisBehind the axes are drawn here, before the series; otherwise the Marks stage draws
    // them after everything else.
    if (!FAxisBehind) return;
    ChartStepEvent(stBeforeAxes);
    DrawAxes();
  });
  stages.Add(PaintStage::Series, [this](const TRect&) {
    ChartStepEvent(stBeforeSeries);
    // Preparation runs before OnBeforeDrawSeries, so the handler sees series that are already
    // prepared.
    PrepareSeriesInParallel();
    OnBeforeDrawSeries(this);
    DrawSeries();
  });
  // Axes in front of the series come after everything the series draw.
  stages.Add(PaintStage::Marks, [this](const TRect&) {
    // Marks that are on top come before stAfterSeries, so tools react to that event after all
    // series output, marks included.
    DrawMarksOnTop();
    ChartStepEvent(stAfterSeries);
    if (FAxisBehind) return;
    ChartStepEvent(stBeforeAxes);
    DrawAxes();
  });
}

TCustomAxisPanel::~TCustomAxisPanel() {
  // Series are freed first and both tool lists are emptied before the members are destroyed, so
  // axis removal during member destruction finds no series or tools to update.
  FreeAllSeries();
  FAnimations->Clear();
  FTools->Clear();
}

void TCustomAxisPanel::ForEachActiveTool(const std::function<void(TPloCustomTool&)>& hook) const {
  // Active tools are visited before active animations; every chart and series step event goes
  // through this walk.
  FTools->ForEachActive(hook);
  FAnimations->ForEachActive(hook);
}

// Picks the theme chart's first series of exactly the same class, then its first series of any
// class. If the theme chart has none, it creates one of this series' class inside the theme chart
// and adds it, so later calls reuse it. Returns null without a theme chart, or when the class
// cannot be created.
TChartSeries* TCustomAxisPanel::ThemeModel(const TChartSeries& series) {
  if (!FThemeChart) return nullptr;
  const TChartSeriesList& themed = FThemeChart->SeriesList();
  TChartSeries* model = nullptr;
  for (TChartSeries* s : themed)
    if (&s->ClassType() == &series.ClassType()) {
      model = s;
      break;
    }
  if (!model && themed.Count() > 0) model = themed[0];
  if (!model) {
    model = dynamic_cast<TChartSeries*>(series.ClassType().CreateComponent(FThemeChart.get()));
    if (model) FThemeChart->AddSeries(model);
  }
  return model;
}

void TCustomAxisPanel::RestyleFromTheme(TChartSeries& series) {
  if (TChartSeries* model = ThemeModel(series)) series.AssignThemeFormat(*model);
}

// Only the first theme tool of exactly the same class is used; a tool with no match in the theme
// keeps its settings.
void TCustomAxisPanel::RestyleFromTheme(TPloCustomTool& tool) {
  if (!FThemeChart) return;
  const TChartTools& tools = *FThemeChart->Tools();
  for (int i = 0; i < tools.Count(); ++i) {
    if (&tools[i]->ClassType() != &tool.ClassType()) continue;
    // The theme's series and axes are not this chart's.
    CopyPublishedProperties(*tools[i], tool, [](const TPropInfo& p) {
      return p.Kind != TPropKind::Component && p.Kind != TPropKind::Event;
    });
    return;
  }
}

void TCustomAxisPanel::ChartStepEvent(TChartToolEvent event) {
  ForEachActiveTool([event](TPloCustomTool& tool) { tool.ChartStepEvent(event); });
}

void TCustomAxisPanel::SeriesStepEvent(TChartToolEvent event, TChartSeries& series) {
  // A tool may free the series: the later tools are not told about it.
  const int removals = FSeriesRemovals;
  // Example: a tool's handler frees the series and FSeriesRemovals goes from 4 to 5. Each later
  // tool sees that the counters differ, finds the series missing from the list, and is skipped.
  // The list is searched only after a removal has happened.
  ForEachActiveTool([&](TPloCustomTool& tool) {
    if (removals == FSeriesRemovals || FSeriesList.IndexOf(&series) >= 0) tool.SeriesStepEvent(event, series);
  });
}

void TCustomAxisPanel::Assign(const TPersistent& source) {
  TCustomPloPanelExtended::Assign(source);
  // Palette and custom depth are copied only from another axis panel; other sources get just the
  // base class's Assign.
  if (const auto* s = dynamic_cast<const TCustomAxisPanel*>(&source)) {
    ColorPalette = s->ColorPalette;
    CustomWidth3D = s->CustomWidth3D;
  }
}

// ---- series membership ----------------------------------------------------------------------

int TCustomAxisPanel::CountActiveSeries() const {
  int count = 0;
  for ([[maybe_unused]] TChartSeries* s : ActiveSeries()) ++count;
  return count;
}

TChartSeries* TCustomAxisPanel::AddSeries(TChartSeries* series) {
  // Membership is set from the series' side through SetParentChart; the same series is returned.
  series->SetParentChart(this);
  return series;
}

TChartSeries* TCustomAxisPanel::AddSeries(const TClassInfo& seriesClass) {
  PloAssert(seriesClass.InheritsFrom(TChartSeries::StaticClass()),
            QStringLiteral("%1 is not a series class").arg(seriesClass.Name()));
  // The new series is owned by the panel's owner, not by the panel. Both asserts run before
  // anything is attached.
  TComponent* component = seriesClass.CreateComponent(Owner());
  PloAssert(component != nullptr, QStringLiteral("%1 cannot be created").arg(seriesClass.Name()));
  return AddSeries(static_cast<TChartSeries*>(component));
}

void TCustomAxisPanel::AddSeries(const std::vector<TChartSeries*>& series) {
  for (TChartSeries* s : series) AddSeries(s);
}

void TCustomAxisPanel::InsertSeries(TChartSeries& series) {
  // A series already in the list is ignored, so adding twice neither duplicates it nor raises
  // events twice.
  if (FSeriesList.IndexOf(&series) >= 0) return;
  // A series read from a file keeps the look stored with it.
  if (!series.ComponentState().Contains(csLoading)) RestyleFromTheme(series);
  series.AddedToChart(*this);
  FSeriesList.Add(&series);
  // Stacking caches are dropped even during a paint, because a new member changes every sum of its
  // class.
  DropCooperations(true);
  BroadcastSeriesEvent(seAdd, series);
  OnAddSeries(this, &series);
  Invalidate();
}

void TCustomAxisPanel::RemoveSeries(TChartSeries& series) {
  // A series of another chart (or of none) is not removed from this one.
  if (const int index = FSeriesList.IndexOf(&series); index >= 0) RemoveSeries(index);
}

void TCustomAxisPanel::RemoveSeries(int index) {
  if (index < 0) return;  // RemoveSeries(IndexOf(s)) of a series not in this chart
  TChartSeries* series = FSeriesList[index];  // checked: raises before anything changes
  // seRemove goes out while the series is still in the list; OnRemoveSeries and seAfterRemove
  // follow once it has left the list and every group.
  BroadcastSeriesEvent(seRemove, *series);
  series->RemovedFromChart();
  FSeriesList.Delete(index);
  DropCooperations(true);
  // The walks that run user code compare this counter to notice a removal cheaply, and look the
  // series up again only when it changed.
  ++FSeriesRemovals;
  // A group holds only series of its chart.
  for (int g = 0; g < FSeriesGroups->Count(); ++g) FSeriesGroups->Group(g)->Series().Remove(series);
  OnRemoveSeries(this, series);
  BroadcastSeriesEvent(seAfterRemove, *series);
  Invalidate();
}

namespace {

// Learns through free-notification which of the components it watches were freed, for a
// walk whose event handlers may free what it is about to touch.
class TFreedWatch : public TComponent {
public:
  // Created with no owner as a local object; it lives only for one FreeAllSeries call.
  TFreedWatch() : TComponent(nullptr) {}
  void Watch(TComponent* component) { FreeNotification(component); }
  bool Freed(const TComponent* component) const { return FFreed.contains(component); }
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    // Any component reported with opRemove counts as freed, whether or not the watch asked about
    // it.
    if (operation == opRemove) FFreed.insert(component);
  }

private:
  // A set: freeing every series of a long list asks once per series.
  std::unordered_set<const TComponent*> FFreed;
};

}  // namespace

void TCustomAxisPanel::FreeAllSeries(const TClassInfo* seriesClass) {
  // Every series goes out of the chart before any is freed: freeing a master frees its
  // detail series, which may come later in the list. The removal events may free or take
  // out series themselves: a series that left the list is not taken out again, and one
  // that was freed is not freed again.
  std::vector<TChartSeries*> taken;
  // With seriesClass null every series is taken; otherwise only those that inherit from it.
  for (TChartSeries* s : FSeriesList)
    if (!seriesClass || s->InheritsFrom(*seriesClass)) taken.push_back(s);
  TFreedWatch watch;
  for (TChartSeries* s : taken) watch.Watch(s);
  std::vector<TChartSeries*> owned;
  for (TChartSeries* s : taken) {
    // A series freed or taken out by an earlier removal's event handlers is passed over.
    if (watch.Freed(s) || FSeriesList.IndexOf(s) < 0) continue;
    // A detail series belongs to its master's detail list, which frees it.
    const bool detail = s->ParentSeries != nullptr;
    RemoveSeries(*s);
    if (!detail) owned.push_back(s);
  }
  // The frees come last and skip any series that a removal or an earlier free already destroyed.
  for (TChartSeries* s : owned)
    if (!watch.Freed(s)) delete s;
}

void TCustomAxisPanel::ExchangeSeries(int a, int b) {
  // Moves an index forward to the next series that is not for internal use. If every series from
  // there on is internal, the index stays as given. Example: with [A, internal X, B, C],
  // ExchangeSeries(1, 3) swaps B and C.
  const auto skipInternal = [this](int index) {
    for (int i = index; i < SeriesCount(); ++i)
      if (!FSeriesList[i]->IInternalUse) return i;
    return index;
  };
  a = skipInternal(a);
  b = skipInternal(b);
  // Checked: an index outside the list raises before anything moves.
  TChartSeries* first = FSeriesList[a];
  TChartSeries* second = FSeriesList[b];
  FSeriesList.Exchange(a, b);
  // A group's order changes only when it holds both series; a group holding one of them keeps its
  // order.
  for (int g = 0; g < FSeriesGroups->Count(); ++g) {
    TCustomSeriesList& grouped = FSeriesGroups->Group(g)->Series();
    const int ga = grouped.IndexOf(first), gb = grouped.IndexOf(second);
    if (ga >= 0 && gb >= 0) grouped.Exchange(ga, gb);
  }
  // Stored in the new order: the series swap places among their owner's components too.
  if (first->Owner() && first->Owner() == second->Owner()) {
    const int firstPlace = first->ComponentIndex(), secondPlace = second->ComponentIndex();
    first->SetComponentIndex(secondPlace);
    second->SetComponentIndex(firstPlace);
  }
  // Only the first series is named in the seSwap event.
  BroadcastSeriesEvent(seSwap, *first);
  Invalidate();
}

void TCustomAxisPanel::ExchangeSeries(TChartSeries* a, TChartSeries* b) {
  // When both series are in this chart they swap places. Otherwise they swap charts: each is given
  // the other's parent chart, so a series of this chart and one of another chart trade charts.
  const int ia = FSeriesList.IndexOf(a), ib = FSeriesList.IndexOf(b);
  if (ia >= 0 && ib >= 0) {
    ExchangeSeries(ia, ib);
    return;
  }
  ISeriesChart* chartOfA = a->ParentChart();
  ISeriesChart* chartOfB = b->ParentChart();
  a->SetParentChart(chartOfB);
  b->SetParentChart(chartOfA);
}

TChartSeries* TCustomAxisPanel::GetAxisSeries(const TChartAxis& axis) const {
  // Prefers the first active series on the axis, then the first inactive one; null when no series
  // uses the axis.
  TChartSeries* any = nullptr;
  for (TChartSeries* s : FSeriesList) {
    if (!IsAxisSeries(axis, *s)) continue;
    if (s->Active()) return s;
    if (!any) any = s;
  }
  return any;
}

int TCustomAxisPanel::GetMaxValuesCount() const {
  int most = 0;
  // The largest point count among active series, 0 when none is active.
  for (TChartSeries* s : ActiveSeries()) most = std::max(most, s->Count());
  return most;
}

// itemIndex counts only series shown in the legend, and only active ones when onlyActive is set.
// Example: with [A shown, B hidden, C shown], item 1 is C.
TChartSeries* TCustomAxisPanel::SeriesLegend(int itemIndex, bool onlyActive) const {
  int shown = 0;
  for (TChartSeries* s : FSeriesList) {
    if (!s->ShowInLegend() || (onlyActive && !s->Active())) continue;
    if (shown++ == itemIndex) return s;
  }
  return nullptr;
}

QString TCustomAxisPanel::SeriesTitleLegend(int seriesIndex, bool onlyActive) const {
  const TChartSeries* s = SeriesLegend(seriesIndex, onlyActive);
  if (!s) return QString();
  // Falls back from the trimmed title to the component name, then to the numbered title with the
  // 1-based place in the whole list. Example: an untitled, unnamed third series gets number 3.
  const QString title = s->Title().trimmed();
  if (!title.isEmpty()) return title;
  if (!s->Name().isEmpty()) return s->Name();
  return Format(PloConst::PloMsgSeriesNumberedTitle, FSeriesList.IndexOf(s) + 1);
}

int TCustomAxisPanel::MaxTextWidth() const {
  const TCanvas3D& canvas = *Canvas();
  int widest = 0;
  for (TChartSeries* s : ActiveSeries())
    for (int i = 0; i < s->Labels().Count(); ++i)
      for (const QString& line : TextShapeLines(s->Labels()[i])) widest = std::max(widest, canvas.TextWidth(line));
  return widest;
}

int TCustomAxisPanel::MaxMarkWidth() const {
  int widest = 0;
  for (TChartSeries* s : ActiveSeries()) widest = std::max(widest, s->MaxMarkWidth());
  return widest;
}

void TCustomAxisPanel::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  TCustomPloPanelExtended::GetChildren(proc, root);
  // Every series of the chart, whoever owns it (a reader makes them the root's); a detail
  // series shown in its master's chart is stored inside its master only.
  for (TChartSeries* s : FSeriesList)
    if (!s->DontSerialize && !s->SavedWithMaster()) proc(s);
}

void TCustomAxisPanel::BroadcastSeriesEvent(TChartSeriesEvent event, TCustomChartSeries& series) {
  // With DoNotBroadcast set, no series event of any kind leaves the panel.
  if (DoNotBroadcast) return;
  TPloSeriesEvent e;
  e.Event = event;
  e.Series = &series;
  BroadcastPloEvent(e);
}

bool TCustomAxisPanel::ChartDrawValue(TChartSeries& series, int valueIndex) {
  // True tells the caller that the handler took the value over, so the caller does not draw it
  // itself (DrawSlot relies on this).
  if (!OnDrawValue) return false;
  OnDrawValue(series, valueIndex);
  return true;
}

// A series with a function never gets here: it marks itself stale instead and is computed
// when next read or painted (TChartSeries::CheckDataSource).
void TCustomAxisPanel::CheckDatasource(TChartSeries& series) {
  // Data sources are applied only after loading. A source series supplies its values, a source
  // component refreshes, and at design time a series with no source, no function and no manual
  // data gets sample values.
  if (series.ComponentState().Contains(csLoading)) return;
  TComponent* source = series.DataSource();
  if (auto* sourceSeries = dynamic_cast<TChartSeries*>(source)) {
    series.AssignValues(sourceSeries);
  } else if (auto* sourceComponent = dynamic_cast<TPloSeriesSource*>(source)) {
    sourceComponent->Refresh();
  } else if (!source && !series.FunctionType() && !series.ManualData && ComponentState().Contains(csDesigning)) {
    series.FillSampleValues(series.NumSampleValues());
  }
}

bool TCustomAxisPanel::IsValidDataSource(TChartSeries& series, TComponent* source) {
  // Any other source, null included, starts out invalid; OnValidDataSource is called with the
  // verdict in every case.
  bool valid = false;
  if (auto* sourceSeries = dynamic_cast<TChartSeries*>(source))
    valid = series.IsValidSourceOf(sourceSeries) && series.IsValidSeriesSource(sourceSeries);
  else if (auto* sourceComponent = dynamic_cast<TPloSeriesSource*>(source))
    valid = sourceComponent->Available(this);
  OnValidDataSource(this, &series, valid, source);
  return valid;
}

QString TCustomAxisPanel::FormattedValueLegend(const TChartSeries& series, int valueIndex) {
  return series.LegendString(valueIndex, ltsLeftValue);
}

// ---- palette ---------------------------------------------------------------------------------

TColor TCustomAxisPanel::GetDefaultColor(int index) const {
  // An empty ColorPalette falls back to the default palette.
  return PaletteColor(ColorPalette.empty() ? DefaultColorPalette() : ColorPalette, index);
}

bool TCustomAxisPanel::IsFreeSeriesColor(TColor color, bool checkBackground, const TChartSeries* series) const {
  // A colour is free unless it equals the back colour (when asked) or another series' colour;
  // `series` itself is left out of the comparison.
  if (checkBackground && color == GetBackColor()) return false;
  return std::none_of(FSeriesList.begin(), FSeriesList.end(),
                      [&](const TChartSeries* s) { return s != series && s->SeriesColor() == color; });
}

TColor TCustomAxisPanel::GetFreeSeriesColor(bool checkBackground, TChartSeries* series) {
  // Example: with 10 palette entries, entries 0 to 8 are tried; if all are taken, the colour for
  // index SeriesCount() is used.
  const int entries = ColorPalette.empty() ? int(DefaultColorPalette().size()) : int(ColorPalette.size());
  // The last entry is never tried: a chart whose earlier colours are taken continues with
  // the colour for its series count.
  for (int i = 0; i < entries - 1; ++i) {
    const TColor color = GetDefaultColor(i);
    if (IsFreeSeriesColor(color, checkBackground, series)) return color;
  }
  return GetDefaultColor(SeriesCount());
}

// ---- axes ------------------------------------------------------------------------------------

// A series set to a custom axis without one is drawn on the bottom (left) axis.
TChartAxis* TCustomAxisPanel::SeriesHorizAxis(const TChartSeries& series) const {
  if (series.HorizAxis() == aCustomHorizAxis && series.CustomHorizAxis()) return series.CustomHorizAxis();
  return series.HorizAxis() == aTopAxis ? TopAxis() : BottomAxis();
}

TChartAxis* TCustomAxisPanel::SeriesVertAxis(const TChartSeries& series) const {
  if (series.VertAxis() == aCustomVertAxis && series.CustomVertAxis()) return series.CustomVertAxis();
  return series.VertAxis() == aRightAxis ? RightAxis() : LeftAxis();
}

TChartAxis* TCustomAxisPanel::CustomAxis(int index) const {
  // Null for any index outside the custom axes.
  return index >= 0 && index < CustomAxes()->Count() ? CustomAxes()->Axis(index) : nullptr;
}

int TCustomAxisPanel::CustomAxisIndex(const TChartAxis& axis) const {
  // -1 for an axis that does not belong to this chart's custom axes.
  return axis.Collection() == CustomAxes() ? axis.Index() : -1;
}

bool TCustomAxisPanel::IsAxisSeries(const TChartAxis& axis, const TChartSeries& series) const {
  // Every series counts as on a depth axis; aBothHorizAxis and aBothVertAxis put a series on both
  // axes of that direction.
  if (axis.IsDepthAxis()) return true;
  if (axis.Horizontal())
    return series.HorizAxis() == aBothHorizAxis || SeriesHorizAxis(series) == &axis;
  return series.VertAxis() == aBothVertAxis || SeriesVertAxis(series) == &axis;
}

int TCustomAxisPanel::CalcXPosValue(const TChartSeries& series, double value) const {
  return SeriesHorizAxis(series)->CalcXPosValue(value);
}

int TCustomAxisPanel::CalcYPosValue(const TChartSeries& series, double value) const {
  return SeriesVertAxis(series)->CalcYPosValue(value);
}

double TCustomAxisPanel::XScreenToValue(const TChartSeries& series, int x) const {
  return SeriesHorizAxis(series)->CalcPosPoint(x);
}

double TCustomAxisPanel::YScreenToValue(const TChartSeries& series, int y) const {
  return SeriesVertAxis(series)->CalcPosPoint(y);
}

std::vector<TChartSeries*> TCustomAxisPanel::AxisSeries(const TChartAxis& axis) {
  std::vector<TChartSeries*> series;
  // Only active series; inactive ones on the axis are left out.
  for (TChartSeries* s : ActiveSeries())
    if (IsAxisSeries(axis, *s)) series.push_back(s);
  return series;
}

void TCustomAxisPanel::AxisChanged(TChartAxis&) { Invalidate(); }

namespace {

// Every axis of `axes` and, below each, its sub-axes.
void ForEachAxisAndSubAxis(const TChartCustomAxes& axes, const std::function<void(TChartAxis&)>& proc) {
  // Depth-first: each axis comes before its sub-axes, and those come before the next axis.
  for (int i = 0; i < axes.Count(); ++i) {
    proc(*axes.Axis(i));
    ForEachAxisAndSubAxis(*axes.Axis(i)->SubAxes(), proc);
  }
}

}  // namespace

// Also runs while the panel's axes are destroyed: the series list and the tool lists
// (declared before the axes) are still there, empty by then, and the axes free their custom axes and sub-axes
// before any axis goes. The shown axes are left for the next layout.
void TCustomAxisPanel::AxisRemoved(TChartAxis& axis) {
  for (int i = 0; i < SeriesCount(); ++i) {
    TChartSeries& series = *Series(i);
    if (series.CustomHorizAxis() == &axis) series.SetCustomHorizAxis(nullptr);
    if (series.CustomVertAxis() == &axis) series.SetCustomVertAxis(nullptr);
  }
  // Partners are cleared on every axis and on all sub-axes at any depth.
  const auto forgetPartner = [&axis](TChartAxis& other) {
    if (other.PartnerAxis() == &axis) other.SetPartnerAxis(nullptr);
  };
  for (TChartAxis* other : AxesList()) {
    forgetPartner(*other);
    ForEachAxisAndSubAxis(*other->SubAxes(), forgetPartner);
  }
  // Inactive tools too: they may be activated later.
  for (const TChartTools* list : {FTools.get(), static_cast<TChartTools*>(FAnimations.get())})
    for (int i = 0; i < list->Count(); ++i) {
      auto* axisTool = dynamic_cast<TPloCustomToolAxis*>((*list)[i]);
      if (axisTool && axisTool->Axis() == &axis) axisTool->SetAxis(nullptr);
    }
  // Broadcast last, after every reference this panel holds has been cleared.
  TPloAxisRemovedEvent e;
  e.Axis = &axis;
  BroadcastPloEvent(e);
}

// The base panel gives walls no room beside an axis.
int TCustomAxisPanel::AxisWallSize(const TChartAxis&) { return 0; }

void TCustomAxisPanel::GetAxisLabel(TChartAxis& axis, TChartSeries* series, int index, QString& text) {
  OnGetAxisLabel(&axis, series, index, text);
}

bool TCustomAxisPanel::GetNextAxisLabel(TChartAxis& axis, int index, double& value, bool& stop) {
  // False tells the caller that no handler stepped the labels.
  if (!OnGetNextAxisLabel) return false;
  OnGetNextAxisLabel(&axis, index, value, stop);
  return true;
}

// ---- settings --------------------------------------------------------------------------------

void TCustomAxisPanel::SetChart3DPercent(int value) {
  // Example: 0 becomes 1 and 250 becomes 100; a value equal to the current one causes no repaint.
  value = std::clamp(CheckedInteger("Chart3DPercent", value), 1, 100);
  if (F3DPercent == value) return;
  F3DPercent = value;
  Invalidate();
}

void TCustomAxisPanel::SetAxisBehind(bool value) {
  if (FAxisBehind == value) return;
  FAxisBehind = value;
  Invalidate();
}

void TCustomAxisPanel::SetAxisVisible(bool value) {
  if (FAxisVisible == value) return;
  FAxisVisible = value;
  Invalidate();
}

void TCustomAxisPanel::SetClipPoints(bool value) {
  if (FClipPoints == value) return;
  FClipPoints = value;
  Invalidate();
}

void TCustomAxisPanel::SetView3DWalls(bool value) {
  if (FView3DWalls == value) return;
  FView3DWalls = value;
  Invalidate();
}

// ---- extremes --------------------------------------------------------------------------------

TCustomAxisPanel::TSeriesView TCustomAxisPanel::ContributingSeries(const TChartAxis& axis) const {
  const auto onAxis = [&](const TChartSeries* s) { return IsAxisSeries(axis, *s); };
  const TSeriesView active = ActiveSeries();
  // The view's last argument records whether any active series is on the axis; callers still test
  // IsAxisSeries for each series.
  return TSeriesView(FSeriesList, true, std::any_of(active.begin(), active.end(), onAxis));
}

double TCustomAxisPanel::DepthExtreme(const TChartDepthAxis& axis, bool maximum) const {
  // With series titles as depth labels, the range gives one unit per z slot: FMaxZOrder 2 gives
  // -0.5 to 2.5. Otherwise the extreme Z of the active series, or 0 with none.
  if (axis.LabelStyle() != talValue && axis.LabelsAsSeriesTitles()) return maximum ? FMaxZOrder + 0.5 : -0.5;
  double result = 0;
  bool first = true;
  for (TChartSeries* s : ActiveSeries()) {
    const double v = maximum ? s->MaxZValue() : s->MinZValue();
    if (first || (maximum ? v > result : v < result)) result = v;
    first = false;
  }
  return result;
}

double TCustomAxisPanel::PageExtreme(const TChartAxis& axis, bool xValues, bool maximum) const {
  // Only the series on the axis with the most points sets the page range.
  TChartSeries* longest = nullptr;
  for (TChartSeries* s : ContributingSeries(axis))
    if (IsAxisSeries(axis, *s) && (!longest || s->Count() > longest->Count())) longest = s;
  if (!longest) return 0;  // no series on the axis
  const auto [firstIndex, lastIndex] = FPage->SeriesRange(*longest);
  if (firstIndex < 0) return 0;  // no points: nothing to show
  const TChartValueList& values = xValues ? *longest->XValues() : *longest->YValues();
  const double first = values[firstIndex], last = values[lastIndex];
  if (!maximum) return first;
  // Example: 10 points per page, a last page with 4 points whose values run from 40 to 43 gives 40
  // + 3*10/4 = 47.5, the span of a full page. A single point at 50 gives 50 + 10/1 = 60.
  const int points = FPage->MaxPointsPerPage(), onPage = lastIndex - firstIndex + 1;
  // A short last page keeps the scale of full pages.
  if (FPage->ScaleLastPage() || onPage >= points) return last;
  return first == last ? first + double(points) / onPage : first + (last - first) * points / onPage;
}

// The first contributing value replaces the starting 0; later ones only when beyond it.
// Series without points contribute nothing.
double TCustomAxisPanel::SeriesExtreme(const TChartAxis& axis, bool xValues, bool maximum) const {
  if (axis.IsDepthAxis()) return DepthExtreme(static_cast<const TChartDepthAxis&>(axis), maximum);
  // With no series on the axis, X extremes take the page path and Y extremes the normal one.
  if (FPage->Paged()) {
    const TChartSeries* s = GetAxisSeries(axis);
    // The axis shows the series' not-mandatory values: X of vertical series, Y of
    // horizontal ones.
    if (xValues == (!s || s->YMandatory)) return PageExtreme(axis, xValues, maximum);
  }
  // With AutoScale, only the points inside the current page's index range count toward the
  // extreme.
  const bool pageScaled = FPage->Paged() && FPage->AutoScale();
  double result = 0;
  bool first = true;
  const auto take = [&](double v) {
    if (first || (maximum ? v > result : v < result)) result = v;
    first = false;
  };
  for (TChartSeries* s : ContributingSeries(axis)) {
    if (!IsAxisSeries(axis, *s) || s->Count() == 0) continue;
    if (pageScaled) {
      const int64_t firstIndex = FPage->FirstValueIndex();
      // A series whose points end before the page starts is skipped.
      if (s->Count() < firstIndex) continue;
      const TChartValueList& values = xValues ? *s->XValues() : *s->YValues();
      const int64_t end = std::min<int64_t>(s->Count(), firstIndex + FPage->MaxPointsPerPage());
      for (int64_t i = firstIndex; i < end; ++i) take(values[int(i)]);
      continue;
    }
    // Unpaged, each series contributes its whole range.
    take(xValues ? (maximum ? s->MaxXValue() : s->MinXValue()) : (maximum ? s->MaxYValue() : s->MinYValue()));
  }
  return result;
}

double TCustomAxisPanel::MinXValue(const TChartAxis& axis) const { return SeriesExtreme(axis, true, false); }
double TCustomAxisPanel::MaxXValue(const TChartAxis& axis) const { return SeriesExtreme(axis, true, true); }
double TCustomAxisPanel::MinYValue(const TChartAxis& axis) const { return SeriesExtreme(axis, false, false); }
double TCustomAxisPanel::MaxYValue(const TChartAxis& axis) const { return SeriesExtreme(axis, false, true); }

double TCustomAxisPanel::AxisSeriesMinimum(const TChartAxis& axis) {
  // Horizontal axes read X values and vertical axes read Y values.
  return axis.Horizontal() ? MinXValue(axis) : MinYValue(axis);
}

double TCustomAxisPanel::AxisSeriesMaximum(const TChartAxis& axis) {
  return axis.Horizontal() ? MaxXValue(axis) : MaxYValue(axis);
}

// ---- layout ----------------------------------------------------------------------------------

// No active series shows every axis; otherwise the active series up to the first one on
// the axis must all use axes.
bool TCustomAxisPanel::AxisShownBySeries(const TChartAxis& axis) const {
  // Example: with [A that uses no axis, B on the left axis], A comes first and returns false, so
  // the left axis is hidden.
  auto active = ActiveSeries();
  if (active.empty()) return true;
  for (TChartSeries* s : active) {
    if (!s->UseAxis()) return false;
    if (IsAxisSeries(axis, *s)) return true;
  }
  return false;
}

bool TCustomAxisPanel::IsAxisShown(const TChartAxis& axis) const {
  return std::find(FShownAxes.begin(), FShownAxes.end(), &axis) != FShownAxes.end();
}

void TCustomAxisPanel::ShowAxes() {
  // Rebuilt on every layout; stays empty with AxisVisible off. Depth axes are shown only in 3D.
  FShownAxes.clear();
  if (!FAxisVisible) return;
  for (TChartAxis* axis : AxesList()) {
    if (!axis->Visible()) continue;
    if (axis->IsDepthAxis() ? View3D() : AxisShownBySeries(*axis)) FShownAxes.push_back(axis);
  }
}

namespace {

// Room at the ends of `axis`: `low` pixels at its left (bottom) side, `high` at its right
// (top) side. The left (bottom) side is the minimum's end unless the axis is inverted.
// Room asked at a fixed end is dropped: the end stays where it was set.
void KeepAutomaticEnds(const TChartAxis& axis, int& low, int& high) {
  const bool autoMin = axis.Automatic() || axis.AutomaticMinimum();
  const bool autoMax = axis.Automatic() || axis.AutomaticMaximum();
  // Example: on an inverted axis with only its maximum automatic, the left (bottom) side is the
  // maximum's end, so low is kept and high is zeroed.
  if (!(axis.Inverted() ? autoMax : autoMin)) low = 0;
  if (!(axis.Inverted() ? autoMin : autoMax)) high = 0;
}

// Moves the axis' ends inward by that room.
void MoveAxisEnds(TChartAxis& axis, int low, int high) {
  if (low == 0 && high == 0) return;
  axis.AdjustMaxMinRect(axis.Horizontal() ? TRect(low, 0, high, 0) : TRect(0, high, 0, low));
}

bool HasAutomaticEnd(const TChartAxis& axis) {
  return axis.Automatic() || axis.AutomaticMinimum() || axis.AutomaticMaximum();
}

// Takes `room` pixels from the side of `r` the axis stands on.
void TakeAxisSide(TRect& r, const TChartAxis& axis, int room) {
  // A horizontal axis takes room from the bottom, or from the top with OtherSide; a vertical one
  // from the left, or from the right with OtherSide.
  if (axis.Horizontal() && axis.OtherSide())
    r.Top += room;
  else if (axis.Horizontal())
    r.Bottom -= room;
  else if (axis.OtherSide())
    r.Right -= room;
  else
    r.Left += room;
}

}  // namespace

void TCustomAxisPanel::LayoutAxes() {
  ShowAxes();
  const TAxesView axes = AxesList();
  // Ranges and positions are computed against the full chart rectangle before any room is taken,
  // and computed again after PlaceChartRect.
  for (TChartAxis* axis : axes) axis->AdjustMaxMin();
  for (TChartAxis* axis : axes) axis->InternalCalcPositions();
  // Only the bottom, top, left, right and depth axes take room; the others are placed
  // inside what remains.
  constexpr int AxesTakingRoom = 5;
  TRect r = ChartRect();
  for (int i = 0; i < axes.size(); ++i) {
    const bool takesRoom = i < AxesTakingRoom;
    if (!IsAxisShown(*axes[i])) {
      // A hidden axis among the first five still takes, from its side, whatever CalcPosLabels
      // reports for 0.
      if (takesRoom) TakeAxisSide(r, *axes[i], CalcPosLabels(*axes[i], 0));
      continue;
    }
    TRect room = r;
    axes[i]->CalcAxisRect(room, takesRoom);
    const TRect overlap = IntersectRect(room, r);
    // An axis whose rectangle would leave nothing of r keeps the earlier r.
    if (!overlap.IsEmpty()) r = overlap;
  }
  PlaceChartRect(r);
  for (TChartAxis* axis : axes) axis->InternalCalcPositions();
  // Pixels the series attached to an axis need beyond their first and last points, and
  // the axis' own offsets.
  for (TChartAxis* axis : axes) {
    if (axis->IsDepthAxis() && !View3D()) continue;
    // An axis fixed at both ends is skipped, its offsets included.
    if (!HasAutomaticEnd(*axis)) continue;
    int low = 0, high = 0;
    if (!axis->IsDepthAxis())
      for (TChartSeries* s : ActiveSeries()) {
        if (!IsAxisSeries(*axis, *s)) continue;
        if (axis->Horizontal())
          s->CalcHorizMargins(low, high);
        else
          s->CalcVerticalMargins(high, low);
      }
    KeepAutomaticEnds(*axis, low, high);
    // Offsets are added after KeepAutomaticEnds, so the axis' own offsets apply even at a fixed
    // end. On an inverted axis the low side takes MaximumOffset.
    low += axis->Inverted() ? axis->MaximumOffset() : axis->MinimumOffset();
    high += axis->Inverted() ? axis->MinimumOffset() : axis->MaximumOffset();
    MoveAxisEnds(*axis, low, high);
  }
  // Then the further room any active series asks at the ends of any axis.
  for (TChartAxis* axis : axes) {
    if (!HasAutomaticEnd(*axis)) continue;
    int low = 0, high = 0;
    // Unlike the pass above, every active series is asked about every axis, depth axes included,
    // without the IsAxisSeries filter.
    for (TChartSeries* s : ActiveSeries()) s->CalcAxisRoom(*axis, low, high);
    KeepAutomaticEnds(*axis, low, high);
    MoveAxisEnds(*axis, low, high);
  }
}

// ---- depth -----------------------------------------------------------------------------------

void TCustomAxisPanel::CalcSeriesZOrder() {
  // FMaxZOrder stays 0 in 2D or without z-ordering; otherwise it starts at -1 and goes through
  // each non-internal active series' CalcZOrder.
  FMaxZOrder = 0;
  if (!ApplyZOrder() || !View3D()) return;
  FMaxZOrder = -1;
  std::vector<TChartSeries*> slotted;
  for (TChartSeries* s : ActiveSeries()) {
    if (s->IInternalUse) continue;
    slotted.push_back(s);
    s->CalcZOrder(FMaxZOrder);
  }
  // The first series lies at the back, unless the depth axis is inverted.
  if (DepthAxis()->Inverted()) return;
  // Example: with FMaxZOrder 2 and z-orders 0, 1, 2, IZOrder becomes 2, 1, 0, so the first series
  // is drawn at the back.
  for (TChartSeries* s : slotted) s->IZOrder = FMaxZOrder - s->ZOrder();
}

void TCustomAxisPanel::CalcSize3DWalls() {
  if (!View3D()) {
    FSeriesWidth3D = FSeriesHeight3D = 0;
    SetWidth3D(0);
    SetHeight3D(0);
    return;
  }
  // At least one slot, even when no series got one.
  const int slotCount = ApplyZOrder() ? std::max(1, FMaxZOrder + 1) : 1;
  TView3DOptions& view = *View3DOptions();
  // Example: 15 percent, orthogonal at angle 45 (ratio 1), chart width 400 gives 6 pixels per
  // series, and with 3 slots Width3D is 18. A perspective view doubles f, giving 12. At an ortho
  // angle of 120 the angle becomes 60 and the ratio 1.73, so the width is 6/1.73, about 3, and the
  // height 3*1.73, about 5.
  double f = F3DPercent / 1000.0;
  if (!view.Orthogonal()) f *= 2;
  double ratio = 1;
  if (view.Orthogonal()) {
    const int angle = view.OrthoAngle() > 90 ? 180 - view.OrthoAngle() : view.OrthoAngle();
    ratio = std::tan(angle * M_PI / 180);
  }
  // With CustomWidth3D, the set Width3D is shared among the slots and the height comes from f
  // alone, without the ortho ratio.
  if (CustomWidth3D) {
    FSeriesWidth3D = int(Round(double(Width3D()) / slotCount));
    FSeriesHeight3D = int(Round(FSeriesWidth3D / f));
    SetHeight3D(int(Round(double(FSeriesHeight3D) / slotCount)));
    return;
  }
  FSeriesWidth3D = int(Round(ChartWidth() * f));
  if (ratio > 1) FSeriesWidth3D = int(Round(FSeriesWidth3D / ratio));
  FSeriesHeight3D = int(Round(FSeriesWidth3D * ratio));
  SetHeight3D(slotCount * FSeriesHeight3D);
  SetWidth3D(slotCount * FSeriesWidth3D);
}

// ---- paint -----------------------------------------------------------------------------------

void TCustomAxisPanel::DrawAxes() {
  if (!FAxisVisible) return;
  OnBeforeDrawAxes(this);
  TCanvas3D& canvas = *Canvas();
  canvas.BeginGroup(PaintStage::Axes, nullptr, nullptr);
  for (TChartAxis* axis : AxesList())
    if (IsAxisShown(*axis) && !AxisDrawnWithWalls(*axis)) axis->Draw(true);
  canvas.EndGroup();
}

void TCustomAxisPanel::PrepareSeriesInParallel() {
  FPreparedInParallel = false;
  // With one thread or fewer the flag stays false, so PrepareSeries prepares each series as it is
  // drawn.
  if (ParallelThreads <= 1) return;
  std::vector<TChartSeries*> series;
  for (TChartSeries* s : ActiveSeries())
    if (s->PreparesInParallel()) series.push_back(s);
  if (series.empty()) return;
  // Each worker touches only the series of its index; all have finished on return.
  TPloCPU::ParallelFor(0, int(series.size()) - 1, tpNormal, [&series](int i) { series[size_t(i)]->PrepareDrawing(); },
                       ParallelThreads);
  FPreparedInParallel = true;
}

void TCustomAxisPanel::PrepareSeries(TChartSeries& series) {
  // A series prepared by the parallel pass is not prepared a second time.
  if (!(FPreparedInParallel && series.PreparesInParallel())) series.PrepareDrawing();
}

bool TCustomAxisPanel::SeenFromBehind() const {
  const int rotation = View3DOptions()->Rotation();
  // Seen from behind means 3D with a rotation from 90 to 269.
  return View3D() && rotation > 89 && rotation < 270;
}

bool TCustomAxisPanel::SeriesDrawnForward() const {
  return Canvas()->SupportsFullRotation() || DepthAxis()->Inverted() == SeenFromBehind();
}

void TCustomAxisPanel::DrawSeries() {
  TCanvas3D& canvas = *Canvas();
  canvas.BeginGroup(PaintStage::Series, nullptr, nullptr);
  // The series of the slots drawn: one may share no slot any more once user code freed
  // the others, and is not drawn again on its own.
  std::vector<const TChartSeries*> drawnInSlots;
  for (TChartSeries* s : SeriesInDrawOrder()) {
    // A slot is drawn once, when its first member comes up in draw order; its other members are
    // then skipped, and a member met before the leader draws nothing.
    if (!s->Active() || std::find(drawnInSlots.begin(), drawnInSlots.end(), s) != drawnInSlots.end()) continue;
    const std::vector<TChartSeries*> slot = SlotSeries(*s);
    if (slot.empty()) {
      DrawOneSeries(*s);
    } else if (slot.front() == s) {
      drawnInSlots.insert(drawnInSlots.end(), slot.begin(), slot.end());
      DrawSlot(slot);
    }
  }
  canvas.EndGroup();
}

std::vector<TChartSeries*> TCustomAxisPanel::SlotSeries(const TChartSeries& series) const {
  // Slots exist only in 3D with z-ordering, without full rotation, and when the series reports
  // that others share its z-order; fewer than two active series on a z gives no slot.
  if (!View3D() || !ApplyZOrder() || Canvas()->SupportsFullRotation() || !series.MoreSameZOrder()) return {};
  std::vector<TChartSeries*> slot;
  for (TChartSeries* s : ActiveSeries())
    if (s->ZOrder() == series.ZOrder()) slot.push_back(s);
  if (slot.size() < 2) return {};
  return slot;
}

bool TCustomAxisPanel::ClipSeries(const TChartSeries& series) {
  // False when clipping is off or the series uses no axes, so the caller knows not to unclip.
  if (!FClipPoints || !series.UseAxis()) return false;
  TRect r = ChartRect();
  // The clip is the chart rectangle grown by one pixel at the top and bottom, through the full
  // depth.
  --r.Top;
  ++r.Bottom;
  Canvas()->ClipCube(r, 0, Width3D());
  return true;
}

// Each step that runs user code may free the series: the steps after it are left out.
void TCustomAxisPanel::DrawOneSeries(TChartSeries& series) {
  series.CalcFirstLastVisibleIndex();
  // No visible points: no drawing, no group and no step events.
  if (series.FirstValueIndex() < 0) return;
  TCanvas3D& canvas = *Canvas();
  const bool clipped = ClipSeries(series);
  canvas.BeginGroup(series.Name(), nullptr, nullptr);
  const int removals = FSeriesRemovals;
  const auto inChart = [&] { return removals == FSeriesRemovals || FSeriesList.IndexOf(&series) >= 0; };
  SeriesStepEvent(stBeforeSeries, series);
  if (inChart()) series.DoBeforeDrawValues();
  if (inChart()) {
    PrepareSeries(series);
    series.DrawAllValues();
  }
  // Unclipped before the marks, so marks are not cut at the plot area.
  if (clipped) canvas.UnClipRectangle();
  if (inChart() && !series.MarksOnTop()) series.DrawMarks();
  if (inChart()) SeriesStepEvent(stAfterSeries, series);
  if (inChart()) series.DoAfterDrawValues();
  canvas.EndGroup();
}

// Bars of series sharing a slot stand side by side at each point: the points are drawn
// index by index across the series, so that nearer bars cover farther ones. User code
// runs at every step and may free series of the slot: each step goes on with those still
// in the chart (looked up again only after a removal), led by the first of them.
void TCustomAxisPanel::DrawSlot(const std::vector<TChartSeries*>& slot) {
  int first = -1, last = -1;
  for (TChartSeries* s : slot) {
    s->CalcFirstLastVisibleIndex();
    if (s->FirstValueIndex() < 0) continue;
    // The point range is the union of the members' visible ranges; members without visible points
    // add nothing to it but still get their events.
    first = first < 0 ? s->FirstValueIndex() : std::min(first, s->FirstValueIndex());
    last = std::max(last, s->LastValueIndex());
  }
  std::vector<TChartSeries*> live = slot;
  int removals = FSeriesRemovals;
  const auto leftChart = [this](const TChartSeries* s) { return FSeriesList.IndexOf(s) < 0; };
  const auto dropLeft = [&] {
    if (removals == FSeriesRemovals) return;
    std::erase_if(live, leftChart);
    removals = FSeriesRemovals;
  };
  const auto isLive = [&](const TChartSeries* s) { return std::find(live.begin(), live.end(), s) != live.end(); };
  for (TChartSeries* s : slot) {
    dropLeft();
    if (isLive(s)) SeriesStepEvent(stBeforeSeries, *s);
    dropLeft();
    if (isLive(s)) s->DoBeforeDrawValues();
  }
  dropLeft();
  for (TChartSeries* s : live) PrepareSeries(*s);
  if (live.empty()) return;
  const bool clipped = ClipSeries(*live.front());
  if (first >= 0) {
    const bool forward = live.front()->DrawValuesForward();
    std::vector<TChartSeries*> pointOrder;
    for (int n = first; n <= last && !live.empty(); ++n) {
      // Drawn backward, the indexes run from last to first: with first 2 and last 5, the order is
      // 5, 4, 3, 2.
      const int i = forward ? n : first + last - n;
      pointOrder = live;
      // The member order at each point is reversed under InvertedRotation, then handed to the
      // leader's OrderSlotSeries.
      if (InvertedRotation) std::reverse(pointOrder.begin(), pointOrder.end());
      live.front()->OrderSlotSeries(i, pointOrder);
      for (TChartSeries* s : pointOrder) {
        // The list is searched only after a removal during this slot.
        if (removals != FSeriesRemovals && leftChart(s)) continue;
        // Members have different lengths, hence the index test. Series with Z values are not drawn
        // point by point here, and a value handled by OnDrawValue is not drawn again.
        if (i < s->Count() && !s->HasZValues && !ChartDrawValue(*s, i)) s->DrawValue(i);
      }
      dropLeft();
    }
  }
  if (clipped) Canvas()->UnClipRectangle();
  for (TChartSeries* s : slot) {
    dropLeft();
    // Marks and the closing events go only to members that had visible points.
    if (!isLive(s) || s->FirstValueIndex() < 0) continue;
    if (!s->MarksOnTop()) s->DrawMarks();
    dropLeft();
    if (isLive(s)) SeriesStepEvent(stAfterSeries, *s);
    dropLeft();
    if (isLive(s)) s->DoAfterDrawValues();
  }
}

void TCustomAxisPanel::DrawMarksOnTop() {
  TCanvas3D& canvas = *Canvas();
  for (TChartSeries* s : SeriesInDrawOrder()) {
    if (!s->Active() || !s->MarksOnTop()) continue;
    // Each series' top marks go in their own element group, named after the series plus "_Top".
    const TElementGroup group(canvas, s->Name() + QStringLiteral("_Top"));
    s->DrawMarks();
  }
}

// ---- cooperation -----------------------------------------------------------------------------

TSeriesCooperation::TSeriesCooperation(std::vector<TChartSeries*> members)
    : FMembers(std::move(members)), FMemberData(FMembers.size()) {
  // Example: members A then B of one group at point 0, A = 3 and B = -2. A's Before is 0 and
  // Positive becomes 3; B reads the negative side, gets Before 0, and Negative becomes -2;
  // Absolute is 5. A later member C = 4 gets Before 3. Zero reads the positive side and adds to
  // neither sum.
  for (size_t k = 0; k < FMembers.size(); ++k) {
    const TChartSeries& s = *FMembers[k];
    TMember& m = FMemberData[k];
    FSlots.emplace(&s, int(k));
    const auto group =
        std::find_if(FGroups.begin(), FGroups.end(), [&](const TGroup& g) { return g.Key == s.StackGroup(); });
    // Taken before any push_back, so a new group's index is the one it is about to get.
    m.Group = int(group - FGroups.begin());
    if (group == FGroups.end()) FGroups.push_back(TGroup{s.StackGroup(), {}, {}, {}});
    TGroup& g = FGroups[size_t(m.Group)];
    const int count = s.Count();
    // Example: A with 5 points, then B with 3, gives B a PointsBefore of 5 and FPointsOfAll of 8.
    m.PointsBefore = FPointsOfAll;
    FPointsOfAll += count;
    FMostPoints = std::max(FMostPoints, count);
    // Group arrays grow to the longest member and never shrink.
    if (int(g.Absolute.size()) < count) {
      g.Positive.resize(size_t(count), 0.0);
      g.Negative.resize(size_t(count), 0.0);
      g.Absolute.resize(size_t(count), 0.0);
    }
    // What the group holds so far is what the members before this one stack up.
    m.Before.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
      const double v = s.GetOriginValue(i);
      m.Before[size_t(i)] = v >= 0 ? g.Positive[size_t(i)] : g.Negative[size_t(i)];
      if (v > 0)
        g.Positive[size_t(i)] += v;
      else if (v < 0)
        g.Negative[size_t(i)] += v;
      g.Absolute[size_t(i)] += std::abs(v);
    }
  }
}

const TSeriesCooperation::TMember* TSeriesCooperation::Member(const TChartSeries& series) const {
  const auto found = FSlots.find(&series);
  // Null for a series that was not a member when this was built.
  return found == FSlots.end() ? nullptr : &FMemberData[size_t(found->second)];
}

const TSeriesCooperation::TGroup* TSeriesCooperation::GroupOf(const TChartSeries& series) const {
  if (const TMember* m = Member(series)) return &FGroups[size_t(m->Group)];
  // A non-member falls back to the group with the same stack key.
  const auto group =
      std::find_if(FGroups.begin(), FGroups.end(), [&](const TGroup& g) { return g.Key == series.StackGroup(); });
  return group == FGroups.end() ? nullptr : &*group;
}

bool TSeriesCooperation::HoldsPointsOf(const TChartSeries& series) const {
  const TMember* m = Member(series);
  // True for non-members, so they never cause a rebuild; false for a member whose point count
  // changed since.
  return !m || int(m->Before.size()) == series.Count();
}

int TSeriesCooperation::Slot(const TChartSeries& series) const {
  const auto found = FSlots.find(&series);
  return found == FSlots.end() ? -1 : found->second;
}

int TSeriesCooperation::GroupSlot(const TChartSeries& series) const {
  const TGroup* g = GroupOf(series);
  // An unknown group gets GroupCount(), one past the last group.
  return g ? int(g - FGroups.data()) : GroupCount();
}

int TSeriesCooperation::PointsBefore(const TChartSeries& series) const {
  const TMember* m = Member(series);
  // A non-member counts as placed after all members.
  return m ? m->PointsBefore : FPointsOfAll;
}

// Points past what the members held when this was built (added since to another member,
// during the paint that keeps it) read as nothing stacked.
double TSeriesCooperation::StackedBefore(const TChartSeries& series, int valueIndex) const {
  if (valueIndex < 0) return 0;
  const size_t i = size_t(valueIndex);
  if (const TMember* m = Member(series)) return i < m->Before.size() ? m->Before[i] : 0;
  // A non-member reads the group's full sums at that point, on the side its own value falls.
  const TGroup* g = GroupOf(series);
  if (!g || i >= g->Absolute.size()) return 0;
  return series.GetOriginValue(valueIndex) >= 0 ? g->Positive[i] : g->Negative[i];
}

double TSeriesCooperation::StackTotal(const TChartSeries& series, int valueIndex) const {
  const TGroup* g = GroupOf(series);
  // 0 outside the group's points or with no group.
  return g && valueIndex >= 0 && size_t(valueIndex) < g->Absolute.size() ? g->Absolute[size_t(valueIndex)] : 0;
}

double TSeriesCooperation::SelfStackedBefore(const TChartSeries& series, int valueIndex, double level) const {
  const int count = series.Count();
  if (valueIndex < 0 || valueIndex >= count) return 0;
  // Cached per series; reused only while the level and point count are the same.
  const auto found = FSelfStacks.find(&series);
  if (found != FSelfStacks.end() && found->second.Level == level && int(found->second.Before.size()) == count)
    return found->second.Before[size_t(valueIndex)];
  // One running sum per side of the level, each in point order.
  TSelfStack& stack = FSelfStacks[&series];
  stack.Level = level;
  stack.Before.resize(size_t(count));
  const TChartValueList& values = *series.MandatoryValueList;
  double above = 0, below = 0;
  // Example: values [2, -1, 3] at level 0 give Before [0, 0, 2].
  for (int i = 0; i < count; ++i) {
    const double v = values[i];
    double& sum = v >= level ? above : below;
    stack.Before[size_t(i)] = sum;
    sum += v;
  }
  return stack.Before[size_t(valueIndex)];
}

const TSeriesCooperation& TCustomAxisPanel::Cooperation(const TChartSeries& series) {
  // One cooperation per series class; its members are the active series of exactly that class.
  std::unique_ptr<TSeriesCooperation>& cooperation = FCooperations[&series.ClassType()];
  // The asking series' own points added inside an update bracket are read now; another
  // member's, when its bracket ends.
  if (!cooperation || !cooperation->HoldsPointsOf(series)) {
    std::vector<TChartSeries*> members;
    for (TChartSeries* s : ActiveSeries())
      if (&s->ClassType() == &series.ClassType()) members.push_back(s);
    cooperation = std::make_unique<TSeriesCooperation>(std::move(members));
  }
  return *cooperation;
}

void TCustomAxisPanel::DropCooperations(bool evenWhilePainting) {
  // During a paint a change only sets a flag, keeping the sums steady for every series drawn; the
  // forced drop clears them at once.
  if (FPaintsKeepingCooperations > 0 && !evenWhilePainting) {
    FCooperationsChanged = true;
    return;
  }
  FCooperations.clear();
  FCooperationsChanged = false;
}

void TCustomAxisPanel::SeriesValuesChanged(const TChartSeries&) { DropCooperations(false); }

void TCustomAxisPanel::Invalidate() {
  DropCooperations(false);
  TCustomPloPanelExtended::Invalidate();
}

void TCustomAxisPanel::Draw(TCanvas* userCanvas, const TRect& userRect) {
  // Only the outermost paint starts from fresh caches; nested paints keep them.
  if (FPaintsKeepingCooperations == 0) DropCooperations(true);
  ++FPaintsKeepingCooperations;
  // What changed during the paint is read again after it, however the paint ends.
  const auto release = qScopeGuard([this] {
    if (--FPaintsKeepingCooperations == 0 && FCooperationsChanged) DropCooperations(true);
  });
  TCustomPloPanelExtended::Draw(userCanvas, userRect);
}

// ---- pages -----------------------------------------------------------------------------------

void TCustomAxisPanel::PrintPages(int fromPage, int toPage) {
  // 0 means the first page, or the last one for toPage.
  if (fromPage == 0) fromPage = 1;
  if (toPage == 0) toPage = NumPages();
  const int current = Page();
  const TRect printRect = PanelPrintRect(*this);
  TPrinter& printer = *Printer();
  if (!Name().isEmpty()) printer.SetTitle(Name());
  try {
    printer.BeginDoc();
    for (int page = fromPage; page <= toPage; ++page) {
      if (page > fromPage) printer.NewPage();
      SetPage(page);
      PrintPanelPartial(*this, printer.Canvas(), printRect);
    }
    printer.EndDoc();
  } catch (...) {
    // The page shown before printing is restored both after an error and after success.
    if (printer.Printing()) printer.Abort();
    SetPage(current);
    throw;
  }
  SetPage(current);
}

void TChartPage::Changed() {
  if (IParent) IParent->Invalidate();
}

void TChartPage::SetAutoScale(bool value) {
  if (FAutoScale == value) return;
  FAutoScale = value;
  Changed();
}

void TChartPage::SetScaleLastPage(bool value) {
  if (FScaleLastPage == value) return;
  FScaleLastPage = value;
  Changed();
}

void TChartPage::SetCurrent(int value) {
  // A stored chart reads its pages before its series: only the lower end is kept then.
  const TComponentState state = IParent ? IParent->ComponentState() : TComponentState();
  value = std::max(value, 1);
  if (!state.Contains(csReading) && !state.Contains(csLoading)) value = std::min(value, Count());
  if (FCurrent == value) return;
  FCurrent = value;
  Changed();
  // A change invalidates, then broadcasts, then fires OnPageChange.
  BroadcastChange();
  if (IParent) IParent->OnPageChange(IParent);
}

void TChartPage::BroadcastChange() {
  if (!IParent) return;
  TPloPageChangeEvent e;
  IParent->BroadcastPloEvent(e);
}

void TChartPage::SetMaxPointsPerPage(int value) {
  if (value < 0) throw ChartException(PloConst::PloMsgMaxPointsPerPage);
  if (FPointsPerPage == value) return;
  FPointsPerPage = value;
  Changed();
  // A shorter page count pulls the current page down to the last one.
  if (FCurrent > Count()) SetCurrent(Count());
  BroadcastChange();
}

int TChartPage::AxisPageCount(const TChartAxis& axis) const {
  int most = 0;
  for (TChartSeries* s : IParent->AxisSeries(const_cast<TChartAxis&>(axis))) most = std::max(most, s->Count());
  // Ceiling division, done in 64 bits: 25 points at 10 per page give 3 pages; no points give 1.
  return most == 0 ? 1 : int((int64_t(most) + FPointsPerPage - 1) / FPointsPerPage);
}

int TChartPage::Count() const {
  if (!Paged() || !IParent || IParent->SeriesCount() == 0) return 1;
  // The first series' orientation picks the axes that are paged: X axes for vertical series, Y
  // axes otherwise.
  const bool vertical = IParent->Series(0)->YMandatory;
  const TChartAxis& a = vertical ? *IParent->TopAxis() : *IParent->LeftAxis();
  const TChartAxis& b = vertical ? *IParent->BottomAxis() : *IParent->RightAxis();
  return std::max(AxisPageCount(a), AxisPageCount(b));
}

void TChartPage::NextPage() {
  if (Paged() && FCurrent < Count()) SetCurrent(FCurrent + 1);
}

void TChartPage::PreviousPage() {
  if (Paged() && FCurrent > 1) SetCurrent(FCurrent - 1);
}

std::pair<int, int> TChartPage::SeriesRange(const TChartSeries& series) const {
  const int count = series.Count();
  if (count == 0) return {-1, -1};
  if (!Paged()) return {0, count - 1};
  int64_t first = FirstValueIndex();
  // Beyond the points: the last page that has any.
  if (first >= count) first = (count - 1) / FPointsPerPage * FPointsPerPage;
  int64_t last = first + FPointsPerPage - 1;
  if (last >= count) last = first + count % FPointsPerPage - 1;
  return {int(first), int(last)};
}

void TChartPage::Assign(const TPersistent& source) {
  if (const auto* p = dynamic_cast<const TChartPage*>(&source)) {
    // Fields are set directly, bypassing the setters' page clamping and broadcasts; only Changed
    // is called.
    FAutoScale = p->FAutoScale;
    // The lower ends, which need no series to judge (see SetCurrent).
    FCurrent = std::max(p->FCurrent, 1);
    FPointsPerPage = std::max(p->FPointsPerPage, 0);
    FScaleLastPage = p->FScaleLastPage;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

PLO_PUBLISH(TChartPage, TPersistent, table) {
  using P = TChartPage;
  table.Bool("AutoScale", &P::AutoScale, &P::SetAutoScale, false);
  table.Integer("Current", &P::Current, &P::SetCurrent, 1).AnyInteger();  // pulled to the pages there are
  table.Integer("MaxPointsPerPage", &P::MaxPointsPerPage, &P::SetMaxPointsPerPage, 0)
      .AnyInteger();  // page arithmetic is 64-bit
  table.Bool("ScaleLastPage", &P::ScaleLastPage, &P::SetScaleLastPage, true);
}

PLO_PUBLISH(TCustomAxisPanel, TCustomPloPanelExtended, table) {
  using P = TCustomAxisPanel;
  table.Integer("Chart3DPercent", &P::Chart3DPercent, &P::SetChart3DPercent, 15);
  // The AxisBehind getter is not const, hence the wrapping lambda.
  table.Bool("AxisBehind", [](const P& p) { return const_cast<P&>(p).AxisBehind(); }, &P::SetAxisBehind, true);
  table.Bool("AxisVisible", &P::AxisVisible, &P::SetAxisVisible, true);
  table.Bool("ClipPoints", &P::ClipPoints, &P::SetClipPoints, true);
  table.Bool("View3DWalls", &P::View3DWalls, &P::SetView3DWalls, true);
  table.Object("LeftAxis", &P::LeftAxis);
  table.Object("RightAxis", &P::RightAxis);
  table.Object("TopAxis", &P::TopAxis);
  table.Object("BottomAxis", &P::BottomAxis);
  table.Object("DepthAxis", &P::DepthAxis);
  table.Object("DepthTopAxis", &P::DepthTopAxis);
  // Written only when there is at least one custom axis.
  table.Collection("CustomAxes", &P::CustomAxes).Stored([](const P& p) { return p.CustomAxes()->Count() > 0; });
  table.Object("Pages", &P::Pages);
  table.Object("Hover", &P::Hover);
  table.Collection("SeriesGroups", &P::SeriesGroups).Stored([](const P& p) { return p.SeriesGroups()->Count() > 0; });
}

void TCustomAxisPanel::DefineProperties(TFiler& filer) {
  TCustomPloPanelExtended::DefineProperties(filer);
  // Read only: the settings are written inside Pages.
  filer.DefineProperty(QStringLiteral("MaxPointsPerPage"), [this](TReader& r) { SetMaxPointsPerPage(r.ReadInteger()); },
                       nullptr, false);
  filer.DefineProperty(QStringLiteral("Page"), [this](TReader& r) { SetPage(r.ReadInteger()); }, nullptr, false);
  filer.DefineProperty(QStringLiteral("ScaleLastPage"), [this](TReader& r) { SetScaleLastPage(r.ReadBoolean()); },
                       nullptr, false);
}

void TCustomAxisPanel::Loaded() {
  TCustomPloPanelExtended::Loaded();
  // Group members are stored as series indexes and resolved here, once the series list is
  // complete.
  for (int g = 0; g < FSeriesGroups->Count(); ++g) FSeriesGroups->Group(g)->ResolveStoredSeries(*this);
}

// ---- series groups ---------------------------------------------------------------------------

TSeriesGroup::TSeriesGroup(TCollection* collection) : TCollectionItem(nullptr) {
  // The name counts the groups before this one joins.
  FName = QStringLiteral("Group") + QString::number(collection ? collection->Count() : 0);
  SetCollection(collection);
}

TSeriesGroupActive TSeriesGroup::Active() const {
  int active = 0;
  for (TChartSeries* s : FSeries)
    if (s->Active()) ++active;
  // An empty group counts as gaYes, since zero active equals zero members.
  if (active == FSeries.Count()) return gaYes;
  return active == 0 ? gaNo : gaSome;
}

void TSeriesGroup::SetActive(TSeriesGroupActive value) {
  // gaSome is ignored, and so is a value the group already has.
  if (value == gaSome || value == Active()) return;
  for (TChartSeries* s : FSeries.Items()) s->SetActive(value == gaYes);
}

void TSeriesGroup::Assign(const TPersistent& source) {
  if (const auto* g = dynamic_cast<const TSeriesGroup*>(&source)) {
    // Series references are copied, not the series themselves.
    FName = g->FName;
    FSeries.Clear();
    for (TChartSeries* s : g->FSeries) FSeries.Add(s);
    return;
  }
  TCollectionItem::Assign(source);
}

void TSeriesGroup::DefineProperties(TFiler& filer) {
  TCollectionItem::DefineProperties(filer);
  const auto* groups = dynamic_cast<const TSeriesGroups*>(Collection());
  const TCustomAxisPanel* chart = groups ? groups->Chart() : nullptr;
  // Members are stored as their indexes in the chart's series list, written as strings; they are
  // read into FTempSeries and resolved in Loaded. They are written only when the group belongs to
  // a chart and has members.
  filer.DefineProperty(
      QStringLiteral("Series"),
      [this](TReader& r) {
        FTempSeries.clear();
        r.ReadListBegin();
        while (!r.EndOfList()) FTempSeries << r.ReadString();
        r.ReadListEnd();
      },
      [this, chart](TWriter& w) {
        w.WriteListBegin();
        for (TChartSeries* s : FSeries) w.WriteString(QString::number(chart->SeriesIndexOf(*s)));
        w.WriteListEnd();
      },
      chart && FSeries.Count() > 0);
}

void TSeriesGroup::ResolveStoredSeries(const TCustomAxisPanel& chart) {
  for (const QString& place : FTempSeries) {
    bool ok = false;
    const int index = place.toInt(&ok);
    // Entries that are not numbers or are out of range are dropped.
    if (ok && index >= 0 && index < chart.SeriesCount()) FSeries.Add(chart.Series(index));
  }
  FTempSeries.clear();
}

TSeriesGroups::TSeriesGroups(TCustomAxisPanel* chart) : TCollection(TSeriesGroup::StaticClass(), chart), FChart(chart) {}

int TSeriesGroups::Contains(const TChartSeries* series) const {
  // Returns the index of the first group holding the series, or -1.
  for (int g = 0; g < Count(); ++g)
    if (Group(g)->Series().IndexOf(series) >= 0) return g;
  return -1;
}

TSeriesGroup* TSeriesGroups::FindByName(const QString& name, bool caseSensitive) const {
  // Case-insensitive matching compares ASCII upper case; the first match wins.
  const QString wanted = caseSensitive ? name : AsciiUpperCase(name);
  for (int g = 0; g < Count(); ++g)
    if ((caseSensitive ? Group(g)->Name() : AsciiUpperCase(Group(g)->Name())) == wanted) return Group(g);
  return nullptr;
}

PLO_PUBLISH(TSeriesGroup, TCollectionItem, table) {
  table.String("Name", &TSeriesGroup::Name, &TSeriesGroup::SetName);
  table.Enum("Active", &TSeriesGroup::Active, &TSeriesGroup::SetActive, gaYes);
}

PLO_PUBLISH(TSeriesGroups, TCollection, table) {}

void RegisterAxisPanel() {
  RegisterClasses({&TCustomAxisPanel::StaticClass(), &TChartPage::StaticClass(), &TSeriesGroup::StaticClass(),
                   &TSeriesGroups::StaticClass()});
}

}  // namespace plo
