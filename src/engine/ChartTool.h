#pragma once
// Tools and animation entries: objects attached to a chart that draw and react to the
// mouse, keys, drags and the wheel without the chart knowing their kind. The chart keeps
// them in two ordered lists (Tools, then Animations) and calls every active one at fixed
// steps of its paint and at each input event; the base classes here do nothing at any of
// them.
#include "engine/ChartSeries.h"
#include "platform/Controls.h"

#include <vector>

namespace plo {

class TCustomAxisPanel;
class TChartTools;
class TChartAxis;

// A step of the chart's paint (ChartStepEvent), or of one series' drawing
// (SeriesStepEvent: stBeforeSeries and stAfterSeries only).
PLO_ENUM(TChartToolEvent, stAfterDraw, stBeforeSeries, stBeforeDraw, stBeforeAxes, stAfterSeries, stMouseLeave)
PLO_ENUM(TChartMouseEvent, cmeDown, cmeMove, cmeUp)
// A drag over the chart, a drop on it, a drag starting from it, a drag from it ending.
PLO_ENUM(TChartDragEvent, cdeOver, cdeDrop, cdeStart, cdeEnd)
// A key down, a key up, a character typed.
PLO_ENUM(TChartKeyEvent, ckeDown, ckeUp, ckePress)
// cweWheel: every wheel message, with its delta; cweDown and cweUp: after the chart's own
// wheel action, its direction.
PLO_ENUM(TChartWheelEvent, cweDown, cweWheel, cweUp)

class TPloCustomTool : public TCustomChartElement {
  PLO_CLASS(TPloCustomTool)
public:
  explicit TPloCustomTool(TComponent* owner);
  // Leaves its chart's list.
  ~TPloCustomTool() override;

  // The chart whose list holds the tool; null when none.
  TCustomAxisPanel* ParentChart() const { return FParentChart; }
  // Leaves the old chart's list (repainting that chart when the new one is null), then
  // joins the end of the new chart's list.
  void SetParentChart(TCustomAxisPanel* chart);
  TComponent* GetParentComponent() const override;
  // A tool read from a stream joins the chart it was stored in.
  void SetParentComponent(TComponent* parent) override;

  // The hooks the chart calls; the base does nothing.
  virtual void ChartStepEvent(TChartToolEvent event) { (void)event; }
  virtual void ChartMouseAction(TChartMouseEvent event, TMouseButton button, TShiftState shift, int x, int y) {
    (void)event, (void)button, (void)shift, (void)x, (void)y;
  }
  // `source` is null when a drag starts; x and y are 0 then.
  virtual void ChartDragAction(TChartDragEvent event, TPersistent* source, bool& accept, int x, int y) {
    (void)event, (void)source, (void)accept, (void)x, (void)y;
  }
  virtual void ChartKeyAction(TChartKeyEvent event, uint16_t& key, TShiftState shift) {
    (void)event, (void)key, (void)shift;
  }
  virtual void SeriesStepEvent(TChartToolEvent event, TChartSeries& series) { (void)event, (void)series; }
  virtual void ChartWheelAction(TChartWheelEvent event, int delta, int x, int y) {
    (void)event, (void)delta, (void)x, (void)y;
  }
  // The texts of the tool gallery; empty here.
  virtual QString Description() const { return QString(); }
  virtual QString LongDescription() const { return QString(); }

protected:
  // The list of `chart` this kind of entry lives in.
  virtual TChartTools& ChartList(TCustomAxisPanel& chart) const;
  // After the tool left its chart and joined the new one (null: none); the parts a tool
  // draws with follow the chart here.
  virtual void ParentChartChanged() {}

private:
  TCustomAxisPanel* FParentChart = nullptr;
  // The list of FParentChart the tool is in (ChartList's answer when it joined).
  TChartTools* FList = nullptr;
  // This tool as an overlay of FParentChart, when it is one (kept: the destructor can no
  // longer find it by its class).
  IPanelOverlay* FOverlay = nullptr;
};

// A tool that works on one series (none by default) and on its axes.
class TPloCustomToolSeries : public TPloCustomTool {
  PLO_CLASS(TPloCustomToolSeries)
public:
  using TPloCustomTool::TPloCustomTool;
  ~TPloCustomToolSeries() override;

  TChartSeries* Series() const { return FSeries; }
  // The tool is told when the series is freed and then holds none.
  virtual void SetSeries(TChartSeries* value);
  // The series' axes; without a series the bottom axis (the top one when no active series
  // uses the bottom axis but one uses the top axis) and the left axis (likewise the right
  // one). Null without a chart.
  TChartAxis* GetHorizAxis() const;
  TChartAxis* GetVertAxis() const;

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  TChartSeries* FSeries = nullptr;
};

// A tool that works on one axis of its chart (none by default). Stored as "AxisID", the
// axis' index in the chart's axes list (AxesList).
class TPloCustomToolAxis : public TPloCustomTool {
  PLO_CLASS(TPloCustomToolAxis)
public:
  using TPloCustomTool::TPloCustomTool;

  TChartAxis* Axis() const { return FAxis; }
  // Another axis (or the same one of another chart) moves the tool to the axis' chart.
  // The chart clears it when the axis is freed.
  void SetAxis(TChartAxis* value);
  void DefineProperties(TFiler& filer) override;
  void Loaded() override;

private:
  TChartAxis* FAxis = nullptr;
  int FStoredAxisIndex = -1;  // read, resolved once the chart is known and loaded
};

// An ordered list of a chart's tools (or animation entries). The tools are the chart's:
// Clear frees them.
class TChartTools : public TPersistent {
  PLO_CLASS(TChartTools)
public:
  explicit TChartTools(TCustomAxisPanel* owner = nullptr) : FOwner(owner) {}
  ~TChartTools() override;
  TChartTools(const TChartTools&) = delete;
  TChartTools& operator=(const TChartTools&) = delete;

  TCustomAxisPanel* Owner() const { return FOwner; }
  int Count() const { return int(FItems.size()); }
  TPloCustomTool* operator[](int index) const { return FItems[size_t(index)]; }
  int IndexOf(const TPloCustomTool* tool) const;
  // Joins the tool to the owner chart (which appends it), or appends it without an owner.
  TPloCustomTool* Add(TPloCustomTool* tool);
  // A new tool of that class, owned by the owner chart, added.
  TPloCustomTool* Add(const TClassInfo& toolClass);
  // Frees every tool.
  void Clear();
  // Activates or deactivates every tool.
  void SetActive(bool value);

  // Calls `hook` on every active tool in list order; stops after a tool for which `stop`
  // (when given) answers true, and then answers true itself.
  bool ForEachActive(const std::function<void(TPloCustomTool&)>& hook, const std::function<bool()>& stop = {}) const;

private:
  friend class TPloCustomTool;
  void Append(TPloCustomTool* tool) { FItems.push_back(tool); }
  void Remove(const TPloCustomTool* tool);

  TCustomAxisPanel* FOwner;
  std::vector<TPloCustomTool*> FItems;
};

// An animation entry of a chart: a tool that lives in the chart's Animations list, which
// receives every hook after the tools.
class TPloCustomAnimation : public TPloCustomTool {
  PLO_CLASS(TPloCustomAnimation)
public:
  using TPloCustomTool::TPloCustomTool;
  virtual void Play() = 0;
  // The name, else the description, else the class name.
  QString Title() const;

protected:
  TChartTools& ChartList(TCustomAxisPanel& chart) const override;
};

class TChartAnimations : public TChartTools {
  PLO_CLASS(TChartAnimations)
public:
  using TChartTools::TChartTools;
};

}  // namespace plo
