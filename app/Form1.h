#pragma once
// The master-detail example window. A bar series in Chart1 holds one bar per category;
// each bar's value is the aggregate (sum, count, average, min or max, chosen in
// ComboFlat1) of a small detail series that belongs to it. Clicking a bar shows its detail
// series in Chart2; Button1 removes the bar at index 1; RadioGroup1 shows either the
// bars or every detail series at once in Chart1.
//
// The window and its components are read from the form's stored description (the text
// form of the component stream, the program resource ":/forms/TFORM1"); its handlers are
// bound by name through the form's method table, and FormCreate adds the data.
#include "canvas/FlatControls.h"
#include "chart/Chart.h"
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
  plo::TComboFlat* ComboFlat1 = nullptr;
  plo::TRadioGroup* RadioGroup1 = nullptr;

  // The handlers the description binds by these names.
  void FormCreate(plo::TPersistent* sender);
  void Chart1ClickSeries(plo::TCustomChart* sender, plo::TChartSeries* series, int valueIndex,
                         plo::TMouseButton button, plo::TShiftState shift, int x, int y);
  void Button1Click(plo::TPersistent* sender);
  void ComboFlat1Change(plo::TPersistent* sender);
  void RadioGroup1Click(plo::TPersistent* sender);

  // The master bar series (owned by the form, shown in Chart1).
  plo::TChartSeries* Master() const { return FMaster; }

private:
  // Shows the detail series of master point `index` in Chart2 (Chart2 stays empty when
  // the point has none).
  void ShowDetail(int index);

  plo::TChartSeries* FMaster = nullptr;
};
