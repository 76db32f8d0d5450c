/*
 * Implements the two non-visual components the commander's Edit and Print buttons can use: one
 * opens the chart editor dialog for a linked chart and series, and the other shows the print
 * preview for a linked panel. The editor dialog is one process-wide function installed through
 * SetChartEditorDialog; without it, the editor's Execute does nothing. Both components hold their
 * links through free notification, so freeing a linked component clears the field. Execute checks
 * the field again after user events that may free it. The publish tables list the streamed
 * properties with their defaults.
 */
#include "editor/EditorComponents.h"

#include "chart/Chart.h"
#include "chart/ChartPreview.h"
#include "engine/ChartSeries.h"

namespace plo {

namespace {

// A function-local static holds the installed dialog for the whole process. It starts empty, which
// HasChartEditorDialog reports as false.
TChartEditorDialog& ChartEditorDialog() {
  static TChartEditorDialog dialog;
  return dialog;
}

// Holds a reference to a component and forgets it when the component is freed.
template <class T>
void Relink(TComponent& holder, T*& field, T* value) {
  // Relinking the same value returns early, so it never registers twice. The old target's
  // notification is removed first, so freeing a component no longer held cannot clear the new
  // link.
  if (field == value) return;
  if (field) holder.RemoveFreeNotification(field);
  field = value;
  if (field) holder.FreeNotification(field);
}

}  // namespace

void SetChartEditorDialog(TChartEditorDialog dialog) { ChartEditorDialog() = std::move(dialog); }

bool HasChartEditorDialog() { return bool(ChartEditorDialog()); }

// ---- TChartEditor ----------------------------------------------------------------------------

TChartEditor::TChartEditor(TComponent* owner) : TComponent(owner) {}

// Unlinking both removes this editor from the notification lists of its chart and series.
TChartEditor::~TChartEditor() {
  SetChart(nullptr);
  SetSeries(nullptr);
}

void TChartEditor::SetChart(TCustomChart* value) { Relink<TCustomChart>(*this, FChart, value); }

void TChartEditor::SetSeries(TChartSeries* value) { Relink<TChartSeries>(*this, FSeries, value); }

// Each field is checked separately, so only the link to the removed component is cleared.
void TChartEditor::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FChart) FChart = nullptr;
  if (component == FSeries) FSeries = nullptr;
}

// The editor returns false, before any event fires, when there is no chart or no dialog. With
// AutoRepaint off, the chart stops repainting during the dialog. Afterwards it gets its own
// setting back and one repaint.
bool TChartEditor::Execute() {
  const TChartEditorDialog dialog = ChartEditorDialog();
  if (!FChart || !dialog) return false;
  TCustomChart* chart = FChart;
  const bool chartRepaints = chart->AutoRepaint();
  if (!FAutoRepaint) chart->SetAutoRepaint(false);
  OnShow(this);
  dialog(*this);
  OnClose(this);
  // The dialog or the events may have freed the chart.
  if (FChart != chart) return true;
  // CancelMouse is set so the chart skips its own handling of the current mouse press.
  chart->SetCancelMouse(true);
  if (!FAutoRepaint) {
    chart->SetAutoRepaint(chartRepaints);
    chart->Invalidate();
  }
  return true;
}

// ---- TChartPreviewer ---------------------------------------------------------------------------

TChartPreviewer::TChartPreviewer(TComponent* owner) : TComponent(owner) {}

TChartPreviewer::~TChartPreviewer() { SetChart(nullptr); }

void TChartPreviewer::SetChart(TCustomPloPanel* value) { Relink<TCustomPloPanel>(*this, FChart, value); }

void TChartPreviewer::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FChart) FChart = nullptr;
}

// The previewer returns false when no panel is linked or OnShow freed it. Otherwise it shows the
// preview, fires OnClose and returns true. Unlike the editor's events, these are checked for a
// handler before they fire.
bool TChartPreviewer::Execute() {
  TCustomPloPanel* chart = FChart;
  if (!chart) return false;
  if (OnShow) OnShow(this);
  // A handler that freed the chart leaves nothing to preview.
  if (FChart != chart) return false;
  ShowChartPreview(this, chart);
  if (OnClose) OnClose(this);
  return true;
}

// ---- streaming ---------------------------------------------------------------------------------

PLO_PUBLISH(TChartEditor, TComponent, table) {
  using E = TChartEditor;
  table.Component("Chart", &E::Chart, &E::SetChart);
  table.Component("Series", &E::Series, &E::SetSeries);
  table.String("Title", &E::Title, &E::SetTitle);
  // The last argument is the default that streaming compares against; the editor options default
  // to add, delete, change, clone and title.
  table.Set("Options", &E::Options, &E::SetOptions, TChartEditorOptions{ceAdd, ceDelete, ceChange, ceClone, ceTitle});
  table.Enum("DefaultTab", &E::DefaultTab, &E::SetDefaultTab, cetChart);
  table.Set("HideTabs", &E::HideTabs, &E::SetHideTabs, TChartEditorTabs{});
  table.Bool("HighLightTabs", &E::HighLightTabs, &E::SetHighLightTabs, false);
  table.Bool("RememberPosition", &E::RememberPosition, &E::SetRememberPosition, false);
  table.Bool("TreeView", &E::TreeView, &E::SetTreeView, false);
  table.Bool("AutoRepaint", &E::AutoRepaint, &E::SetAutoRepaint, true);
  table.Integer("PixelsPerInch", &E::PixelsPerInch, &E::SetPixelsPerInch, 96);
  table.Integer("Width", &E::Width, &E::SetWidth, 0);
  table.Integer("Height", &E::Height, &E::SetHeight, 0);
  table.Integer("GalleryWidth", &E::GalleryWidth, &E::SetGalleryWidth, 0);
  table.Integer("GalleryHeight", &E::GalleryHeight, &E::SetGalleryHeight, 0);
  table.Event("OnShow", &E::OnShow);
  table.Event("OnClose", &E::OnClose);
  table.Event("OnChangeSeriesOrder", &E::OnChangeSeriesOrder);
}

PLO_PUBLISH(TChartPreviewer, TComponent, table) {
  using P = TChartPreviewer;
  table.Component("Chart", &P::Chart, &P::SetChart);
  table.Event("OnShow", &P::OnShow);
  table.Event("OnClose", &P::OnClose);
}

// Registers the editor and previewer classes together; RegisterCommander registers the commander
// separately.
void RegisterEditorComponents() {
  RegisterClasses({&TChartEditor::StaticClass(), &TChartPreviewer::StaticClass()});
}

}  // namespace plo
