#include "engine/ChartTool.h"

#include "engine/AxisPanel.h"

#include <algorithm>
#include <memory>

namespace plo {

// ---- TPloCustomTool --------------------------------------------------------------------------

TPloCustomTool::TPloCustomTool(TComponent* owner) : TCustomChartElement(owner) {}

TPloCustomTool::~TPloCustomTool() {
  if (FList) FList->Remove(this);
}

TChartTools& TPloCustomTool::ChartList(TCustomAxisPanel& chart) const { return *chart.Tools(); }

void TPloCustomTool::SetParentChart(TCustomAxisPanel* chart) {
  if (FParentChart) {
    FList->Remove(this);
    if (!chart) FParentChart->Invalidate();
  }
  FParentChart = chart;
  FParent = chart;
  FList = chart ? &ChartList(*chart) : nullptr;
  if (FList) {
    FList->Append(this);
    Repaint();
  }
}

TComponent* TPloCustomTool::GetParentComponent() const { return FParentChart; }

void TPloCustomTool::SetParentComponent(TComponent* parent) {
  if (auto* chart = dynamic_cast<TCustomAxisPanel*>(parent)) SetParentChart(chart);
}

PLO_PUBLISH(TPloCustomTool, TCustomChartElement, table) {}

// ---- TChartTools -----------------------------------------------------------------------------

TChartTools::~TChartTools() { Clear(); }

int TChartTools::IndexOf(const TPloCustomTool* tool) const {
  const auto it = std::find(FItems.begin(), FItems.end(), tool);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

TPloCustomTool* TChartTools::Add(TPloCustomTool* tool) {
  if (FOwner)
    tool->SetParentChart(FOwner);
  else
    Append(tool);
  return tool;
}

TPloCustomTool* TChartTools::Add(const TClassInfo& toolClass) {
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
