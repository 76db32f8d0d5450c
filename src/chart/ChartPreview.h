#pragma once
// The print preview dialog: a preview panel showing the chart on a sheet of paper, with the
// printer, its setup and orientation, the print margins in percent (typed, stepped by 5 or
// dragged in the preview), the detail of the printed picture and the page navigator of a
// chart with pages. ShowChartPreview opens it modally for a panel.
//
// Margins are whole percents of the paper's width (left, right) or height (top, bottom);
// two opposite margins together stay below 100 so that the picture keeps a size.
#include "canvas/FlatControls.h"
#include "chart/PageNavigator.h"
#include "panel/PreviewPanel.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

#include <array>

namespace plo {

// Process-wide: whether showing the dialog with a printer turns the printer to landscape.
struct TChartPreviewOptions {
  bool Landscape = true;
};
TChartPreviewOptions& ChartPreviewOptions();

// The margin edits, in the order the dialog lays them out.
PLO_ENUM(TPreviewMarginSide, pmsTop, pmsLeft, pmsBottom, pmsRight)

// A dialog built in code: its controls are its own making, so it is not a registered
// (streamed) class.
class TChartPreview : public TForm {
  PLO_CLASS(TChartPreview)
public:
  // The entry of the printer list that prints into a PDF file.
  static const QString PdfFileItem;
  // The settings key (under the user's own) that keeps the dialog's place and size.
  static const QString SettingsKey;
  // The margins area's height when expanded; collapsed it ends above "&Visible".
  static constexpr int MarginsExpandedHeight = 168;
  // Two opposite margins together stay at or below this many percent.
  static constexpr int MaxOppositeMargins = 99;

  explicit TChartPreview(TComponent* owner);
  ~TChartPreview() override;

  TPloPreviewPanel* PreviewPanel() const { return FPreview; }
  // Hides the close button; the other buttons take its place.
  bool HideCloseButton() const { return FHideCloseButton; }
  void SetHideCloseButton(bool value);
  // The class of the page navigator created when the dialog shows (null: none), and it.
  const TClassInfo* PageNavigatorClass() const { return FPageNavigatorClass; }
  void SetPageNavigatorClass(const TClassInfo* value) { FPageNavigatorClass = value; }
  TCustomPloNavigator* PageNavigator() const { return FPageNavigator; }
  // The previewed panel's print margins when the dialog showed ("&Reset" goes back to them).
  TRect OldMargins() const { return FOldMargins; }

  bool MarginsExpanded() const { return FMarginsExpanded; }
  void SetMarginsExpanded(bool value);

  // The controls, for programs that adjust the dialog and for tests.
  TComboFlat* PrinterCombo() const { return FPrinterCombo; }
  TButton* SetupButton() const { return FSetupButton; }
  TButton* PrintButton() const { return FPrintButton; }
  TButton* CloseButton() const { return FCloseButton; }
  TRadioGroup* OrientationGroup() const { return FOrientationGroup; }
  TLabel* MarginsLabel() const { return FMarginsLabel; }
  // The triangles that open and close the margins area (one shows at a time).
  TSpeedButton* ExpandButton() const { return FExpandGlyph; }
  TSpeedButton* CollapseButton() const { return FCollapseGlyph; }
  TButton* ResetButton() const { return FResetButton; }
  TCheckBox* VisibleCheck() const { return FVisibleCheck; }
  TGroupBox* MarginsGroup() const { return FMarginsGroup; }
  TEdit* MarginEdit(TPreviewMarginSide side) const { return FMarginEdits[size_t(side)]; }
  TUpDown* MarginUpDown(TPreviewMarginSide side) const { return FMarginUpDowns[size_t(side)]; }
  TTrackBar* DetailBar() const { return FDetailBar; }
  TCheckBox* ProportionalCheck() const { return FProportionalCheck; }
  TCheckBox* SmoothCheck() const { return FSmoothCheck; }
  TCheckBox* BackgroundCheck() const { return FBackgroundCheck; }
  TButton* PanelButton() const { return FPanelButton; }

  // Escape and Enter close the dialog, as its cancel and default button does.
  void KeyDown(int& key, TShiftState shift) override;

protected:
  void DoShow() override;
  void DoHide() override;

private:
  void CreateTopBar();
  void CreateLeftColumn();
  void CreateMarginsArea(TWinControl* column);
  void CreatePreviewPanel();
  void ArrangeTopBar();
  void ArrangeLeftColumn();
  void RestorePlacement();
  void SavePlacement();

  TCustomPloPanel* Panel() const { return FPreview->Panel(); }
  // Printers, or a PDF file chosen: something to print on.
  static bool HasPrintTarget();
  // Fills the printer list and selects the current target; with no printer and no file,
  // asks for a PDF file (refused: the no-printer mode).
  void FillPrinters();
  void SelectCurrentPrinter();
  bool ChoosePdfFile();
  // Enables what needs a print target or a panel.
  void EnableControls();
  void ShowPrinterOrientation();
  // The panel's margins in the four edits, as the dialog's own change.
  void ShowMargins();
  void ApplyProportionalMargins();
  void UpdateResetButton();

  void PrinterChanged();
  void OrientationClicked();
  void SetupClicked();
  void PrintClicked();
  void MarginEdited(TPreviewMarginSide side);
  void MarginsDragged(const TRect& margins);
  void ProportionalClicked();
  void ResetClicked();
  void DetailChanged();

  TPloPreviewPanel* FPreview = nullptr;
  TCustomPanel* FTopBar = nullptr;
  TLabel* FPrinterLabel = nullptr;
  TComboFlat* FPrinterCombo = nullptr;
  TButton* FSetupButton = nullptr;
  TButton* FPrintButton = nullptr;
  TButton* FCloseButton = nullptr;
  TCustomPanel* FLeftColumn = nullptr;
  TRadioGroup* FOrientationGroup = nullptr;
  TCustomPanel* FMarginsArea = nullptr;
  TLabel* FMarginsLabel = nullptr;
  TSpeedButton* FExpandGlyph = nullptr;
  TSpeedButton* FCollapseGlyph = nullptr;
  TButton* FResetButton = nullptr;
  TCheckBox* FVisibleCheck = nullptr;
  TGroupBox* FMarginsGroup = nullptr;
  std::array<TEdit*, 4> FMarginEdits{};
  std::array<TUpDown*, 4> FMarginUpDowns{};
  TGroupBox* FDetailGroup = nullptr;
  TLabel* FMoreLabel = nullptr;
  TLabel* FNormalLabel = nullptr;
  TTrackBar* FDetailBar = nullptr;
  TCheckBox* FProportionalCheck = nullptr;
  TCheckBox* FSmoothCheck = nullptr;
  TCheckBox* FBackgroundCheck = nullptr;
  TButton* FPanelButton = nullptr;

  const TClassInfo* FPageNavigatorClass = nullptr;
  TCustomPloNavigator* FPageNavigator = nullptr;
  TRect FOldMargins;
  bool FHideCloseButton = false;
  bool FMarginsExpanded = false;
  bool FShowing = false;
  // The dialog itself is setting the edits or the proportional box: no user change.
  bool FChangingMargins = true;
  bool FChangingProportional = true;
};

// Opens the print preview of `panel` modally (a page navigator for a chart with pages),
// then repaints the panel. The dialog is freed also when showing it fails.
void ShowChartPreview(TComponent* owner, TCustomPloPanel* panel);

}  // namespace plo
