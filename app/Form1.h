#pragma once
// The master-detail example window. A bar series in Chart1 holds one bar per category;
// each bar's value is the aggregate (sum, count, average, min or max, chosen in
// ComboFlat1) of a small detail series that belongs to it. Clicking a bar shows its detail
// series in Chart2; Button1 removes the bar at index 1; RadioGroup1 shows either the
// bars or every detail series at once in Chart1. ChartGrid1 and ChartGrid2 show and edit
// the points of the two charts (grid row = point index + 2) and follow the clicked bar;
// picking a row of ChartGrid1 shows that bar's details. Button2 saves Chart1 in the native
// chart format and loads it back. PloCommander1, the toolbar across the top, turns drags on
// Chart1 into rotation, moves, zoom and depth of its 3D view, switches its 3D, and copies
// and saves it.
//
// The window and its components are read from the form's stored description (the text
// form of the component stream, the program resource ":/forms/TFORM1"); its handlers are
// bound by name through the form's method table, and FormCreate adds the data.
#include "canvas/FlatControls.h"
#include "chart/Chart.h"
#include "chart/ChartGrid.h"
#include "editor/Commander.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

class TForm1 : public plo::TForm {
  PLO_CLASS(TForm1)
public:
  // Reads the description (which runs FormCreate through OnCreate).
  explicit TForm1(plo::TComponent* owner);

  // The components of the description, owned by the form.
  plo::TChart* Chart1 = nullptr;
  plo::TChart* Chart2 = nullptr;
  plo::TButton* Button1 = nullptr;
  plo::TChartGrid* ChartGrid1 = nullptr;
  plo::TChartGrid* ChartGrid2 = nullptr;
  plo::TComboFlat* ComboFlat1 = nullptr;
  plo::TButton* Button2 = nullptr;
  plo::TRadioGroup* RadioGroup1 = nullptr;
  plo::TPloCommander* PloCommander1 = nullptr;

  // The handlers the description binds by these names.
  void FormCreate(plo::TPersistent* sender);
  void Chart1ClickSeries(plo::TCustomChart* sender, plo::TChartSeries* series, int valueIndex,
                         plo::TMouseButton button, plo::TShiftState shift, int x, int y);
  void Chart2ClickSeries(plo::TCustomChart* sender, plo::TChartSeries* series, int valueIndex,
                         plo::TMouseButton button, plo::TShiftState shift, int x, int y);
  void ChartGrid1Click(plo::TPersistent* sender);
  void Button1Click(plo::TPersistent* sender);
  void Button2Click(plo::TPersistent* sender);
  void ComboFlat1Change(plo::TPersistent* sender);
  void RadioGroup1Click(plo::TPersistent* sender);

  // The master bar series (owned by the form, shown in Chart1); null once it is freed
  // and until a load brings one back.
  plo::TChartSeries* Master() const { return FMaster; }

  void Notification(plo::TComponent* component, plo::TOperation operation) override;

private:
  // Shows the detail series of master point `index` in Chart2 (Chart2 stays empty when
  // the point has none).
  void ShowDetail(int index);
  // The master's aggregate from the combo box's item, and the view from the radio group.
  void ApplyAggregate();
  void ApplyView();
  // The bar series named "Sample" in Chart1 (the master read back by a load).
  plo::TChartSeries* FindMaster() const;

  plo::TChartSeries* FMaster = nullptr;
};
