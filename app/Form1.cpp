#include "Form1.h"

#include "engine/SeriesDetail.h"
#include "platform/Streams.h"
#include "series/BarSeries.h"
#include "store/ChartStore.h"

#include <algorithm>

// The form's description is compiled into the program as a Qt resource; a resource of a
// static library must be initialised by name, outside any namespace.
static void InitFormResources() { Q_INIT_RESOURCE(Form1); }

using namespace plo;

namespace {

// The component `name` of the form's description, which must be of class T.
template <class T>
T* DescribedComponent(const TComponent& form, const QString& name) {
  auto* component = dynamic_cast<T*>(form.FindComponent(name));
  PloAssert(component != nullptr,
            QStringLiteral("The form description has no %1 of class %2").arg(name, T::StaticClass().Name()));
  return component;
}

// The bar series that `series` must be (the master and its details are bar series).
TCustomBarSeries& AsBarSeries(TChartSeries* series) {
  auto* bar = dynamic_cast<TCustomBarSeries*>(series);
  PloAssert(bar != nullptr, QStringLiteral("%1 is not a bar series").arg(series->ClassName()));
  return *bar;
}

// Shows either `series` itself or all its detail series in the series' chart. A detail
// series leaves whatever chart it was in when the master is shown.
void ShowMasterOrDetails(TChartSeries* series, bool showMaster) {
  series->SetActive(showMaster);
  for (TChartSeries* detail : series->Detail()->Items())
    if (detail) detail->SetParentChart(showMaster ? nullptr : series->ParentChart());  // null: a point without one
}

// The grids' first two rows are headings: grid row = point index + 2.
constexpr int FirstPointRow = 2;

// The master series' name, by which it is found again after a load.
const QString MasterName = QStringLiteral("Sample");

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner) {
  InitFormResources();
  RegisterMethod<TPersistent*>(QStringLiteral("FormCreate"), [this](TPersistent* sender) { FormCreate(sender); });
  RegisterMethod<TCustomChart*, TChartSeries*, int, TMouseButton, TShiftState, int, int>(
      QStringLiteral("Chart1ClickSeries"),
      [this](TCustomChart* sender, TChartSeries* series, int valueIndex, TMouseButton button, TShiftState shift,
             int x, int y) { Chart1ClickSeries(sender, series, valueIndex, button, shift, x, y); });
  RegisterMethod<TCustomChart*, TChartSeries*, int, TMouseButton, TShiftState, int, int>(
      QStringLiteral("Chart2ClickSeries"),
      [this](TCustomChart* sender, TChartSeries* series, int valueIndex, TMouseButton button, TShiftState shift,
             int x, int y) { Chart2ClickSeries(sender, series, valueIndex, button, shift, x, y); });
  RegisterMethod<TPersistent*>(QStringLiteral("ChartGrid1Click"),
                               [this](TPersistent* sender) { ChartGrid1Click(sender); });
  RegisterMethod<TPersistent*>(QStringLiteral("Button1Click"), [this](TPersistent* sender) { Button1Click(sender); });
  RegisterMethod<TPersistent*>(QStringLiteral("Button2Click"), [this](TPersistent* sender) { Button2Click(sender); });
  RegisterMethod<TPersistent*>(QStringLiteral("ComboFlat1Change"),
                               [this](TPersistent* sender) { ComboFlat1Change(sender); });
  RegisterMethod<TPersistent*>(QStringLiteral("RadioGroup1Click"),
                               [this](TPersistent* sender) { RadioGroup1Click(sender); });

  ReadDescription(QStringLiteral(":/forms/TFORM1"));
  Chart1 = DescribedComponent<TChart>(*this, QStringLiteral("Chart1"));
  Chart2 = DescribedComponent<TChart>(*this, QStringLiteral("Chart2"));
  Button1 = DescribedComponent<TButton>(*this, QStringLiteral("Button1"));
  ChartGrid1 = DescribedComponent<TChartGrid>(*this, QStringLiteral("ChartGrid1"));
  ChartGrid2 = DescribedComponent<TChartGrid>(*this, QStringLiteral("ChartGrid2"));
  ComboFlat1 = DescribedComponent<TComboFlat>(*this, QStringLiteral("ComboFlat1"));
  Button2 = DescribedComponent<TButton>(*this, QStringLiteral("Button2"));
  RadioGroup1 = DescribedComponent<TRadioGroup>(*this, QStringLiteral("RadioGroup1"));
  PloCommander1 = DescribedComponent<TPloCommander>(*this, QStringLiteral("PloCommander1"));
  DoCreate();
}

void TForm1::FormCreate(TPersistent*) {
  FMaster = Chart1->AddSeries(TBarSeries::StaticClass());
  FMaster->SetName(MasterName);
  // Every bar takes its own colour from the chart's palette.
  FMaster->SetColorEachPoint(true);
  TSeriesDetail* details = FMaster->Detail();
  details->SetAggregate(daSum);
  FMaster->BeginUpdate();
  // Each call makes a detail series titled with the label, and a bar of its sum.
  FMaster->Add({21, 14, 59, 8}, QStringLiteral("Cars"));
  FMaster->Add({5, 10, 20, 7}, QStringLiteral("Lamps"));
  FMaster->Add({17, 20, 6, 12}, QStringLiteral("Tables"));
  (*details)[0]->Labels().SetLabels(1, QStringLiteral("Ford"));
  (*details)[2]->Labels().SetLabels(2, QStringLiteral("Wood"));
  FMaster->EndUpdate();
  // The detail chart's grid shows values only.
  ChartGrid2->SetShowLabels(false);
}

void TForm1::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation == opRemove && component == FMaster) FMaster = nullptr;
}

TChartSeries* TForm1::FindMaster() const {
  for (TChartSeries* series : Chart1->SeriesList())
    if (series->Name() == MasterName) {
      AsBarSeries(series);
      return series;
    }
  PloAssertFail(QStringLiteral("Chart1 has no series named %1.").arg(MasterName), __FILE__, __LINE__);
}

void TForm1::ShowDetail(int index) {
  Chart2->RemoveAllSeries();
  if (!FMaster) return;
  TSeriesDetail* details = FMaster->Detail();
  if (index < 0 || index >= details->Count()) return;
  TChartSeries* detail = (*details)[index];
  if (!detail) return;  // a bar without a detail
  // The detail chart uses the bar's colour.
  detail->SetSeriesColor(FMaster->PointColor(index));
  detail->SetParentChart(Chart2);
  Chart2->Title()->SetCaption(detail->Title());
}

// The clicked series is not examined: in the "Details" view the index of a detail point
// is taken as a master index.
void TForm1::Chart1ClickSeries(TCustomChart*, TChartSeries*, int valueIndex, TMouseButton, TShiftState, int, int) {
  ShowDetail(valueIndex);
  ChartGrid1->SetRow(valueIndex + FirstPointRow);
}

void TForm1::Chart2ClickSeries(TCustomChart*, TChartSeries*, int valueIndex, TMouseButton, TShiftState, int, int) {
  ChartGrid2->SetRow(valueIndex + FirstPointRow);
}

// A heading row (or a row past the bars) shows nothing new.
void TForm1::ChartGrid1Click(TPersistent*) {
  if (!FMaster) return;
  const int index = ChartGrid1->Row() - FirstPointRow;
  if (index >= 0 && index < FMaster->Count()) ShowDetail(index);
}

// Removes the bar at index 1 with its detail series; with fewer than two bars the series'
// index error reaches the application's handler and nothing changes.
void TForm1::Button1Click(TPersistent*) {
  if (FMaster) FMaster->Delete(1);
}

// Saves Chart1 with its points in the binary form and loads it back. Freeing the master
// frees its detail series too; the load brings them back through the master's stored
// detail block. The series read back becomes the master, the chosen aggregate and view
// apply to it, and the detail that Chart2 showed is shown again. An error (the load's, or
// no master in what was read) reaches the application's handler; the stream is freed
// whichever way the handler is left.
void TForm1::Button2Click(TPersistent*) {
  const int shownDetail = FMaster && Chart2->SeriesCount() == 1 ? FMaster->Detail()->IndexOf(Chart2->Series(0)) : -1;
  TMemoryStream stream;
  WriteChartToStream(Chart1, stream, true, false);
  stream.SetPosition(0);
  Chart1->FreeAllSeries(nullptr);
  ReadChartFromStream(Chart1, stream);
  FMaster = FindMaster();
  ApplyAggregate();
  ApplyView();
  if (shownDetail >= 0) ShowDetail(shownDetail);
}

void TForm1::ComboFlat1Change(TPersistent*) { ApplyAggregate(); }

// The combo box lists the aggregates in the order of TDetailAggregate.
void TForm1::ApplyAggregate() {
  const int index = ComboFlat1->ItemIndex();
  if (!FMaster || index < int(daSum) || index > int(daMax)) return;  // nothing chosen: the aggregate stays
  FMaster->Detail()->SetAggregate(TDetailAggregate(index));
}

void TForm1::RadioGroup1Click(TPersistent*) { ApplyView(); }

void TForm1::ApplyView() {
  if (!FMaster) return;
  ShowMasterOrDetails(FMaster, RadioGroup1->ItemIndex() == 0);
  TSeriesDetail* details = FMaster->Detail();
  if (FMaster->Active())
    AsBarSeries(FMaster).SetMultiBar(mbSide);
  else if (const auto first = std::find_if(details->begin(), details->end(), [](TChartSeries* d) { return d; });
           first != details->end())
    AsBarSeries(*first).SetMultiBar(mbSelfStack);
  for (TChartSeries* detail : *details)
    if (detail) detail->SetColorEachPoint(true);
}

PLO_PUBLISH(TForm1, TForm, table) {}
