/*
 * Attaches tools and animation entries to a chart and keeps the chart's lists of them.
 * SetParentChart moves a tool between the per-kind lists that ChartList picks (Tools for tools,
 * Animations for animation entries). It also registers tools that implement IPanelOverlay with the
 * chart, and caches both the list and the overlay for leaving later. Series tools follow one
 * series through free notification and derive their axes from it or from the chart. Axis tools
 * store their axis as an index that Loaded resolves. TChartTools holds raw pointers, frees the
 * tools in Clear and walks a copy in ForEachActive.
 */
#include "engine/ChartTool.h"

#include "engine/AxisPanel.h"
#include "platform/Streaming.h"

#include <algorithm>
#include <utility>
#include <memory>

namespace plo {

// ---- TPloCustomTool --------------------------------------------------------------------------

TPloCustomTool::TPloCustomTool(TComponent* owner) : TCustomChartElement(owner) {}

// In a base destructor virtual calls resolve to the base class, so ChartList here would give the
// Tools list even for an animation entry; the list cached at join time is used instead.
TPloCustomTool::~TPloCustomTool() {
  if (FList) FList->Remove(this);
  if (FParentChart && FOverlay) FParentChart->RemoveOverlay(FOverlay);
}

// The default kind of entry lives in the chart's Tools list; TPloCustomAnimation overrides this to
// pick Animations.
TChartTools& TPloCustomTool::ChartList(TCustomAxisPanel& chart) const { return *chart.Tools(); }

void TPloCustomTool::SetParentChart(TCustomAxisPanel* chart) {
  if (FParentChart) {
    // The cached FList is the list the tool actually joined, which is not necessarily the one
    // ChartList would name now.
    FList->Remove(this);
    if (FOverlay) FParentChart->RemoveOverlay(FOverlay);
    // Only a tool leaving for no chart repaints the old one here; joining a new chart repaints at
    // the end instead.
    if (!chart) FParentChart->Invalidate();
  }
  // A tool joining a themed chart first takes the theme's settings for its class.
  if (chart && !ComponentState().Contains(csLoading)) chart->RestyleFromTheme(*this);
  FParentChart = chart;
  FParent = chart;
  // ChartList is virtual and is resolved here, while the object is complete, so derived kinds
  // reach their own list.
  FList = chart ? &ChartList(*chart) : nullptr;
  // Called with the new chart and list already set, before the tool is appended.
  ParentChartChanged();
  if (FList) {
    FList->Append(this);
    // A tool that draws what follows the mouse draws it over the chart's kept picture.
    FOverlay = dynamic_cast<IPanelOverlay*>(this);
    if (FOverlay) chart->AddOverlay(FOverlay);
    Repaint();
  }
}

TComponent* TPloCustomTool::GetParentComponent() const { return FParentChart; }

void TPloCustomTool::SetParentComponent(TComponent* parent) {
  // A parent that is not an axis panel is ignored and the tool keeps its chart.
  if (auto* chart = dynamic_cast<TCustomAxisPanel*>(parent)) SetParentChart(chart);
}

PLO_PUBLISH(TPloCustomTool, TCustomChartElement, table) {}

// ---- TPloCustomToolSeries --------------------------------------------------------------------

TPloCustomToolSeries::~TPloCustomToolSeries() {
  if (FSeries) RemoveFreeNotification(FSeries);
}

void TPloCustomToolSeries::SetSeries(TChartSeries* value) {
  // Setting the same series again neither drops nor re-adds the free notification.
  if (FSeries == value) return;
  if (FSeries) RemoveFreeNotification(FSeries);
  FSeries = value;
  if (FSeries) FreeNotification(FSeries);
}

void TPloCustomToolSeries::Notification(TComponent* component, TOperation operation) {
  TPloCustomTool::Notification(component, operation);
  // After the base handling, a freed series leaves the tool with none, so GetHorizAxis and
  // GetVertAxis fall back to the chart's axes.
  if (operation == opRemove && component == FSeries) FSeries = nullptr;
}

namespace {

// `main`, unless no active series uses it and one uses `other`.
TChartAxis* AxisInUse(const TCustomAxisPanel& chart, TChartAxis* main, TChartAxis* other) {
  // Only active series count. Example: no active series uses the bottom axis and one uses the top
  // axis, so the top axis is returned; when neither is used, the main axis is returned.
  bool mainUsed = false, otherUsed = false;
  for (TChartSeries* s : chart.SeriesList()) {
    if (!s->Active()) continue;
    mainUsed = mainUsed || chart.IsAxisSeries(*main, *s);
    otherUsed = otherUsed || chart.IsAxisSeries(*other, *s);
  }
  return !mainUsed && otherUsed ? other : main;
}

}  // namespace

TChartAxis* TPloCustomToolSeries::GetHorizAxis() const {
  // A series placed on a chart decides the axis, even when that chart is not the tool's.
  if (FSeries && FSeries->ParentChart()) return FSeries->ParentChart()->SeriesHorizAxis(*FSeries);
  const TCustomAxisPanel* chart = ParentChart();
  return chart ? AxisInUse(*chart, chart->BottomAxis(), chart->TopAxis()) : nullptr;
}

TChartAxis* TPloCustomToolSeries::GetVertAxis() const {
  if (FSeries && FSeries->ParentChart()) return FSeries->ParentChart()->SeriesVertAxis(*FSeries);
  const TCustomAxisPanel* chart = ParentChart();
  return chart ? AxisInUse(*chart, chart->LeftAxis(), chart->RightAxis()) : nullptr;
}

PLO_PUBLISH(TPloCustomToolSeries, TPloCustomTool, table) {
  table.Component("Series", &TPloCustomToolSeries::Series, &TPloCustomToolSeries::SetSeries);
}

// ---- TPloCustomToolAxis ----------------------------------------------------------------------

void TPloCustomToolAxis::SetAxis(TChartAxis* value) {
  // A null axis gives a null chart, so the tool stays where it is.
  auto* axisChart = value ? dynamic_cast<TCustomAxisPanel*>(&value->ParentChart()->AxisPanel()) : nullptr;
  if (value == FAxis && axisChart == ParentChart()) return;
  FAxis = value;
  // An axis of another chart moves the tool there; this only happens after FAxis is set.
  if (axisChart && axisChart != ParentChart()) SetParentChart(axisChart);
  Repaint();
}

void TPloCustomToolAxis::DefineProperties(TFiler& filer) {
  TPloCustomTool::DefineProperties(filer);
  // This stays -1 when there is no axis or chart, or the axis is not in AxesList; the final
  // argument then tells the filer not to write "AxisID".
  int index = -1;
  if (FAxis && ParentChart()) {
    const TAxesView axes = ParentChart()->AxesList();
    for (int i = 0; i < axes.size() && index < 0; ++i)
      if (axes[i] == FAxis) index = i;
  }
  // Reading only keeps the index, because the chart's axes may not exist yet; Loaded resolves it.
  filer.DefineProperty(
      QStringLiteral("AxisID"), [this](TReader& r) { FStoredAxisIndex = r.ReadInteger(); },
      [index](TWriter& w) { w.WriteInteger(index); }, index >= 0);
}

void TPloCustomToolAxis::Loaded() {
  TPloCustomTool::Loaded();
  // std::exchange clears the stored index, so a later Loaded without a read does not apply it
  // again.
  const int index = std::exchange(FStoredAxisIndex, -1);
  // An index the chart has no axis for (a file from another chart) leaves none.
  if (index >= 0 && ParentChart() && index < ParentChart()->AxesList().size())
    FAxis = ParentChart()->AxesList()[index];
}

PLO_PUBLISH(TPloCustomToolAxis, TPloCustomTool, table) {}

// ---- TChartTools -----------------------------------------------------------------------------

TChartTools::~TChartTools() { Clear(); }

int TChartTools::IndexOf(const TPloCustomTool* tool) const {
  const auto it = std::find(FItems.begin(), FItems.end(), tool);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

TPloCustomTool* TChartTools::Add(TPloCustomTool* tool) {
  // SetParentChart appends to the list ChartList names for the owner, which is not necessarily
  // this list (an animation added here lands in Animations).
  if (FOwner)
    tool->SetParentChart(FOwner);
  else
    Append(tool);
  return tool;
}

TPloCustomTool* TChartTools::Add(const TClassInfo& toolClass) {
  // Held by unique_ptr until the type check passes, so an assertion that throws does not leak the
  // created component.
  std::unique_ptr<TComponent> created(toolClass.CreateComponent(FOwner));
  auto* tool = dynamic_cast<TPloCustomTool*>(created.get());
  PloAssert(tool != nullptr, QStringLiteral("TChartTools::Add: not a tool class"));
  created.release();
  return Add(tool);
}

void TChartTools::Remove(const TPloCustomTool* tool) {
  const auto it = std::find(FItems.begin(), FItems.end(), tool);
  if (it != FItems.end()) FItems.erase(it);
}

void TChartTools::Clear() {
  // Each tool leaves the list as it goes; one that was appended without a chart is only
  // forgotten, as nothing else holds it.
  while (!FItems.empty()) {
    // A tool with a chart removes itself in its destructor; one without a chart is popped here, so
    // each pass shortens the list.
    TPloCustomTool* tool = FItems.back();
    if (tool->ParentChart() == nullptr) FItems.pop_back();
    delete tool;
  }
}

void TChartTools::SetActive(bool value) {
  for (TPloCustomTool* tool : FItems) tool->SetActive(value);
}

bool TChartTools::ForEachActive(const std::function<void(TPloCustomTool&)>& hook,
                                const std::function<bool()>& stop) const {
  // A copy: a hook may add or free tools (a freed one is not called).
  const std::vector<TPloCustomTool*> tools = FItems;
  for (TPloCustomTool* tool : tools) {
    // A tool freed by an earlier hook is no longer in the list and is skipped before it is
    // touched.
    if (IndexOf(tool) < 0 || !tool->Active()) continue;
    hook(*tool);
    if (stop && stop()) return true;
  }
  return false;
}

PLO_PUBLISH(TChartTools, TPersistent, table) {}

// ---- TPloCustomAnimation ---------------------------------------------------------------------

TChartTools& TPloCustomAnimation::ChartList(TCustomAxisPanel& chart) const { return *chart.Animations(); }

QString TPloCustomAnimation::Title() const {
  if (!Name().isEmpty()) return Name();
  const QString description = Description();
  return description.isEmpty() ? ClassType().Name() : description;
}

PLO_PUBLISH(TPloCustomAnimation, TPloCustomTool, table) {}
PLO_PUBLISH(TChartAnimations, TChartTools, table) {}

}  // namespace plo
