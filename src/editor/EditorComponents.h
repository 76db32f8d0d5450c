#pragma once
// The chart editor and the print previewer as components: a program drops one on its form,
// sets its chart and settings, and calls Execute to open the dialog modally. A commander
// toolbar uses an assigned one instead of its default dialog.
#include "platform/Component.h"
#include "platform/Controls.h"

#include <functional>

namespace plo {

class TChartSeries;
class TCustomChart;
class TCustomPloPanel;
class TChartEditor;

// What the chart editor lets the user do.
PLO_ENUM(TChartEditorOption, ceAdd, ceDelete, ceChange, ceClone, ceTitle)
using TChartEditorOptions = TSet<TChartEditorOption>;
// The editor's pages.
PLO_ENUM(TChartEditorTab, cetChart, cetSeries, cetData, cetTools, cetExport, cetPrint, cetThemes)
using TChartEditorTabs = TSet<TChartEditorTab>;

// The dialog that edits `editor.Chart()` modally as the editor's settings say, returning
// when the user closes it. None is in place until a unit that provides the dialog sets one.
using TChartEditorDialog = std::function<void(TChartEditor& editor)>;
void SetChartEditorDialog(TChartEditorDialog dialog);
bool HasChartEditorDialog();

class TChartEditor : public TComponent {
  PLO_CLASS(TChartEditor)
public:
  explicit TChartEditor(TComponent* owner);
  ~TChartEditor() override;

  // The chart edited; freeing it clears the reference.
  TCustomChart* Chart() const { return FChart; }
  void SetChart(TCustomChart* value);
  // A series the editor opens at; freeing it clears the reference.
  TChartSeries* Series() const { return FSeries; }
  void SetSeries(TChartSeries* value);
  // The dialog's caption (empty: the dialog's own).
  QString Title() const { return FTitle; }
  void SetTitle(const QString& value) { FTitle = value; }
  TChartEditorOptions Options() const { return FOptions; }
  void SetOptions(TChartEditorOptions value) { FOptions = value; }
  TChartEditorTab DefaultTab() const { return FDefaultTab; }
  void SetDefaultTab(TChartEditorTab value) { FDefaultTab = value; }
  TChartEditorTabs HideTabs() const { return FHideTabs; }
  void SetHideTabs(TChartEditorTabs value) { FHideTabs = value; }
  bool HighLightTabs() const { return FHighLightTabs; }
  void SetHighLightTabs(bool value) { FHighLightTabs = value; }
  // The dialog opens where the user last left it.
  bool RememberPosition() const { return FRememberPosition; }
  void SetRememberPosition(bool value) { FRememberPosition = value; }
  // The chart's parts as a tree instead of pages.
  bool TreeView() const { return FTreeView; }
  void SetTreeView(bool value) { FTreeView = value; }
  // Off: the chart does not repaint while the dialog is open, only once it closes.
  bool AutoRepaint() const { return FAutoRepaint; }
  void SetAutoRepaint(bool value) { FAutoRepaint = value; }
  // The resolution the sizes below are given at.
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int value) { FPixelsPerInch = CheckedInteger("PixelsPerInch", value); }
  // The dialog's and the series gallery's sizes in pixels; 0 is the dialog's own.
  int Width() const { return FWidth; }
  void SetWidth(int value) { FWidth = CheckedInteger("Width", value); }
  int Height() const { return FHeight; }
  void SetHeight(int value) { FHeight = CheckedInteger("Height", value); }
  int GalleryWidth() const { return FGalleryWidth; }
  void SetGalleryWidth(int value) { FGalleryWidth = CheckedInteger("GalleryWidth", value); }
  int GalleryHeight() const { return FGalleryHeight; }
  void SetGalleryHeight(int value) { FGalleryHeight = CheckedInteger("GalleryHeight", value); }

  TNotifyEv OnShow;
  TNotifyEv OnClose;
  // Sender, the series moved, the series it swapped places with.
  TEvent<TPersistent*, TChartSeries*, TChartSeries*> OnChangeSeriesOrder;

  // Opens the editor dialog for Chart; false without a chart or without a dialog. Once it
  // closes, the chart's CancelMouse is set (the closing click must not reach the chart)
  // and, with AutoRepaint off, the chart's own auto-repaint is back on and it repaints.
  bool Execute();

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  TCustomChart* FChart = nullptr;
  TChartSeries* FSeries = nullptr;
  QString FTitle;
  TChartEditorOptions FOptions{ceAdd, ceDelete, ceChange, ceClone, ceTitle};
  TChartEditorTab FDefaultTab = cetChart;
  TChartEditorTabs FHideTabs;
  bool FHighLightTabs = false;
  bool FRememberPosition = false;
  bool FTreeView = false;
  bool FAutoRepaint = true;
  int FPixelsPerInch = 96;
  int FWidth = 0, FHeight = 0, FGalleryWidth = 0, FGalleryHeight = 0;
};

class TChartPreviewer : public TComponent {
  PLO_CLASS(TChartPreviewer)
public:
  explicit TChartPreviewer(TComponent* owner);
  ~TChartPreviewer() override;

  // The panel previewed; freeing it clears the reference.
  TCustomPloPanel* Chart() const { return FChart; }
  void SetChart(TCustomPloPanel* value);

  TNotifyEv OnShow;
  TNotifyEv OnClose;

  // Opens the print preview dialog for Chart modally (OnShow before, OnClose after); false
  // without a chart.
  bool Execute();

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  TCustomPloPanel* FChart = nullptr;
};

void RegisterEditorComponents();

}  // namespace plo
