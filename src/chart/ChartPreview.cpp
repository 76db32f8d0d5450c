/*
 * Builds the print preview dialog in code and keeps its controls in step with the previewed
 * panel's print settings and the printer. The constructor creates three areas: a top bar with the
 * printer list and buttons, a left column with orientation, a collapsible margins area, a detail
 * slider and check boxes, and the preview panel. It then lays them out and restores the stored
 * window place. DoShow loads the printer, margins, proportional flag and resolution into the
 * controls while FChangingMargins and FChangingProportional are set, so the handlers do not treat
 * this loading as a user change. Each handler writes its change to the panel or the printer and
 * repaints the preview. ShowChartPreview creates the dialog, shows it modally and frees it.
 */
#include "chart/ChartPreview.h"

#include "platform/Dialogs.h"
#include "platform/Printers.h"
#include "platform/Settings.h"


#include <algorithm>

// The margins area's triangles are compiled into the library; a static library must load
// them by name (outside any namespace).
static void InitChartPreviewResources() { Q_INIT_RESOURCE(ChartPreview); }

namespace plo {

namespace {

// ---- layout, in pixels ----------------------------------------------------------------------

constexpr int DefaultClientWidth = 640;
constexpr int DefaultClientHeight = 480;
// A stored size below this is not taken.
constexpr int MinimumStoredSize = 100;
constexpr int Gap = 6;
constexpr int TopBarHeight = 37;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int LeftColumnWidth = 170;
// 170 - 2 * 6 = 158, so every group is inset by Gap on both sides of the column.
constexpr int GroupWidth = LeftColumnWidth - 2 * Gap;
constexpr int OrientationHeight = 64;
constexpr int EditWidth = 34;
constexpr int EditHeight = 22;
constexpr int UpDownWidth = 16;
constexpr int GlyphSize = 16;
constexpr int DetailHeight = 66;
constexpr int CheckHeight = 20;
constexpr int MarginStep = 5;
// Upper bound of each margin, and the offset between the detail bar's position (0..100) and the
// panel's print resolution (-100..0).
constexpr int PercentMax = 100;

// The preview panel's look: a white sheet on white fading to grey, with a soft shadow.
constexpr TColor PreviewShadowColor = 8487297;
constexpr int PreviewShadowSize = 4;

const QString PdfFilter = QStringLiteral("PDF files (*.pdf)|*.pdf");

// Reads the TRect field of one side; the trailing return covers a value outside the four
// enumerators.
int MarginOf(const TRect& m, TPreviewMarginSide side) {
  switch (side) {
    case pmsTop: return m.Top;
    case pmsLeft: return m.Left;
    case pmsBottom: return m.Bottom;
    case pmsRight: return m.Right;
  }
  return 0;
}

// Writes one side's field; a value outside the four enumerators leaves the rect unchanged.
void SetMarginOf(TRect& m, TPreviewMarginSide side, int value) {
  switch (side) {
    case pmsTop: m.Top = value; break;
    case pmsLeft: m.Left = value; break;
    case pmsBottom: m.Bottom = value; break;
    case pmsRight: m.Right = value; break;
  }
}

// MarginEdited uses this pairing to keep top+bottom and left+right within MaxOppositeMargins.
TPreviewMarginSide OppositeOf(TPreviewMarginSide side) {
  switch (side) {
    case pmsTop: return pmsBottom;
    case pmsLeft: return pmsRight;
    case pmsBottom: return pmsTop;
    case pmsRight: return pmsLeft;
  }
  return side;
}

// The screen's cursor for a scope, the default one again afterwards (also after an error).
class TScreenCursor {
public:
  // The destructor sets crDefault, not whatever cursor was showing before.
  explicit TScreenCursor(TCursor cursor) { GetScreen().SetCursor(cursor); }
  ~TScreenCursor() { GetScreen().SetCursor(crDefault); }
  // Copying is deleted so that exactly one object resets the cursor.
  TScreenCursor(const TScreenCursor&) = delete;
  TScreenCursor& operator=(const TScreenCursor&) = delete;
};

}  // namespace

// A function-local static, created on first call and shared by every dialog; DoShow reads
// Landscape from it.
TChartPreviewOptions& ChartPreviewOptions() {
  static TChartPreviewOptions options;
  return options;
}

// Appended after all printers, so PrinterChanged and SelectCurrentPrinter find it as the last list
// item.
const QString TChartPreview::PdfFileItem = QStringLiteral("PDF file");
const QString TChartPreview::SettingsKey = QStringLiteral("PrintPreview");

// ---- creation ------------------------------------------------------------------------------

TChartPreview::TChartPreview(TComponent* owner) : TForm(owner) {
  SetCaption(QStringLiteral("Plotwise Print Preview"));
  SetPosition(poScreenCenter);
  SetColor(clWhite);
  SetKeyPreview(true);
  SetBounds(Left(), Top(), DefaultClientWidth, DefaultClientHeight);
  CreateTopBar();
  CreateLeftColumn();
  CreatePreviewPanel();
  // Needs the margins area and FVisibleCheck from CreateLeftColumn; it also runs
  // ArrangeLeftColumn, which stacks the left column's controls.
  SetMarginsExpanded(false);
  // Called explicitly because the bar's OnResize may have run before the buttons existed, when
  // ArrangeTopBar returns at once.
  ArrangeTopBar();
  // Last, so that stored bounds replace the default 640 x 480.
  RestorePlacement();
}

TChartPreview::~TChartPreview() { Destroying(); }

void TChartPreview::CreateTopBar() {
  FTopBar = new TCustomPanel(this);
  FTopBar->SetParent(this);
  FTopBar->SetBevelOuter(bvNone);
  FTopBar->SetParentColor(true);
  FTopBar->SetHeight(TopBarHeight);
  FTopBar->SetAlign(alTop);
  // Every resize of the bar moves the buttons back to its right edge and re-stretches the printer
  // list.
  FTopBar->OnResize = [this](TPersistent*) { ArrangeTopBar(); };

  FPrinterLabel = new TLabel(this);
  FPrinterLabel->SetParent(FTopBar);
  FPrinterLabel->SetCaption(QStringLiteral("P&rinter:"));
  FPrinterLabel->SetBounds(Gap + 2, 11, 50, 16);

  FPrinterCombo = new TComboFlat(this);
  FPrinterCombo->SetParent(FTopBar);
  FPrinterCombo->SetStyle(csDropDownList);
  FPrinterCombo->SetBounds(60, 7, 200, EditHeight);
  FPrinterCombo->OnChange = [this](TPersistent*) { PrinterChanged(); };
  // Lets the label's R accelerator move focus to the combo.
  FPrinterLabel->SetFocusControl(FPrinterCombo);

  const auto button = [this](const QString& caption) {
    auto* b = new TButton(this);
    b->SetParent(FTopBar);
    b->SetCaption(caption);
    // Vertically centred at (37 - 25) / 2 = 6; x stays 0 until ArrangeTopBar places each button.
    b->SetBounds(0, (TopBarHeight - ButtonHeight) / 2, ButtonWidth, ButtonHeight);
    return b;
  };
  FSetupButton = button(QStringLiteral("&Setup..."));
  FSetupButton->OnClick = [this](TPersistent*) { SetupClicked(); };
  FPrintButton = button(QStringLiteral("&Print"));
  FPrintButton->OnClick = [this](TPersistent*) { PrintClicked(); };
  FCloseButton = button(QStringLiteral("Close"));
  // ModalResult mrCancel ends ShowModal as cancelled; Escape and Enter end it the same way through
  // KeyDown.
  FCloseButton->SetModalResult(mrCancel);
  FCloseButton->OnClick = [this](TPersistent*) { Close(); };
}

void TChartPreview::CreateLeftColumn() {
  FLeftColumn = new TCustomPanel(this);
  FLeftColumn->SetParent(this);
  FLeftColumn->SetBevelOuter(bvNone);
  FLeftColumn->SetParentColor(true);
  FLeftColumn->SetWidth(LeftColumnWidth);
  FLeftColumn->SetAlign(alLeft);

  FOrientationGroup = new TRadioGroup(this);
  FOrientationGroup->SetParent(FLeftColumn);
  FOrientationGroup->SetCaption(QStringLiteral("Orien&tation:"));
  FOrientationGroup->Items()->Add(QStringLiteral("P&ortrait"));
  FOrientationGroup->Items()->Add(QStringLiteral("&Landscape"));
  FOrientationGroup->SetBounds(Gap, Gap, GroupWidth, OrientationHeight);
  FOrientationGroup->OnClick = [this](TPersistent*) { OrientationClicked(); };

  CreateMarginsArea(FLeftColumn);

  FDetailGroup = new TGroupBox(this);
  FDetailGroup->SetParent(FLeftColumn);
  FDetailGroup->SetCaption(QStringLiteral("Detail:"));
  // Top 0 is temporary; ArrangeLeftColumn sets the vertical position of this group, the check
  // boxes and the Panel button.
  FDetailGroup->SetBounds(Gap, 0, GroupWidth, DetailHeight);
  FMoreLabel = new TLabel(this);
  FMoreLabel->SetParent(FDetailGroup);
  FMoreLabel->SetCaption(QStringLiteral("More"));
  FMoreLabel->SetBounds(Gap, 22, 30, 16);
  FNormalLabel = new TLabel(this);
  FNormalLabel->SetParent(FDetailGroup);
  FNormalLabel->SetCaption(QStringLiteral("Normal"));
  FNormalLabel->SetAutoSize(false);
  FNormalLabel->SetAlignment(taRightJustify);
  // Right-justified in a 44-wide box at x = 158 - 6 - 44 = 108, so the word ends near the bar's
  // right end.
  FNormalLabel->SetBounds(GroupWidth - Gap - 44, 22, 44, 16);
  FDetailBar = new TTrackBar(this);
  FDetailBar->SetParent(FDetailGroup);
  FDetailBar->SetMin(0);
  FDetailBar->SetMax(PercentMax);
  FDetailBar->SetFrequency(10);
  FDetailBar->SetLineSize(2);
  // A starting value only; DoShow replaces it with the panel's resolution + 100.
  FDetailBar->SetPosition(99);
  FDetailBar->SetBounds(Gap, 38, GroupWidth - 2 * Gap, 24);
  FDetailBar->OnChange = [this](TPersistent*) { DetailChanged(); };

  const auto check = [this](const QString& caption, bool checked) {
    auto* c = new TCheckBox(this);
    c->SetParent(FLeftColumn);
    c->SetParentColor(true);
    c->SetCaption(caption);
    c->SetChecked(checked);
    c->SetBounds(Gap + 2, 0, GroupWidth - 2, CheckHeight);
    return c;
  };
  FProportionalCheck = check(QStringLiteral("Proport&ional"), true);
  FProportionalCheck->OnClick = [this](TPersistent*) { ProportionalClicked(); };
  FSmoothCheck = check(QStringLiteral("S&mooth"), false);
  FSmoothCheck->OnClick = [this](TPersistent*) { FPreview->SetAsBitmap(FSmoothCheck->Checked()); };
  FBackgroundCheck = check(QStringLiteral("&Background"), true);
  FBackgroundCheck->OnClick = [this](TPersistent*) {
    // The value goes into the options from PloPanelOptions, not into the previewed panel, and the
    // preview is then repainted to show it.
    PloPanelOptions().PrintPanelBackground = FBackgroundCheck->Checked();
    FPreview->Invalidate();
  };
  FPanelButton = new TButton(this);
  FPanelButton->SetParent(FLeftColumn);
  FPanelButton->SetCaption(QStringLiteral("&Panel..."));
  FPanelButton->SetBounds(Gap, 0, ButtonWidth, ButtonHeight);
  // The preview panel's property editor does not exist yet.
  FPanelButton->SetEnabled(false);
}

void TChartPreview::CreateMarginsArea(TWinControl* column) {
  FMarginsArea = new TCustomPanel(this);
  FMarginsArea->SetParent(column);
  FMarginsArea->SetBevelOuter(bvNone);
  FMarginsArea->SetParentColor(true);
  // Starts at the expanded height; SetMarginsExpanded sets the real one.
  FMarginsArea->SetBounds(0, 0, LeftColumnWidth, MarginsExpandedHeight);

  // One handler is shared by the label and both triangles, so a click on any of them flips the
  // state.
  const auto toggle = [this](TPersistent*) { SetMarginsExpanded(!FMarginsExpanded); };
  FMarginsLabel = new TLabel(this);
  FMarginsLabel->SetParent(FMarginsArea);
  FMarginsLabel->SetCaption(QStringLiteral("Margins"));
  FMarginsLabel->Font()->SetStyle(TFontStyles{fsBold});
  FMarginsLabel->SetBounds(Gap + 2, 8, 50, 16);
  FMarginsLabel->SetCursor(crHandPoint);
  FMarginsLabel->OnClick = toggle;
  // A triangle pointing down opens the area, one pointing up closes it.
  const auto glyph = [&](const QString& path) {
    auto* b = new TSpeedButton(this);
    b->SetParent(FMarginsArea);
    b->SetFlat(true);
    b->SetGlyphPath(path);
    b->SetBounds(62, 8, GlyphSize, GlyphSize);
    b->OnClick = toggle;
    return b;
  };
  // The resources must be loaded before the ":/plotwise/..." paths below are used.
  InitChartPreviewResources();
  // Both triangles sit at (62, 8); SetMarginsExpanded shows only one of them.
  FExpandGlyph = glyph(QStringLiteral(":/plotwise/PreviewExpand.svg"));
  FCollapseGlyph = glyph(QStringLiteral(":/plotwise/PreviewCollapse.svg"));

  FResetButton = new TButton(this);
  FResetButton->SetParent(FMarginsArea);
  FResetButton->SetCaption(QStringLiteral("&Reset"));
  FResetButton->SetBounds(LeftColumnWidth - Gap - ButtonWidth, 4, ButtonWidth, ButtonHeight);
  // Stays off until the margins differ from FOldMargins (UpdateResetButton) or proportional is
  // switched off.
  FResetButton->SetEnabled(false);
  FResetButton->OnClick = [this](TPersistent*) { ResetClicked(); };

  FVisibleCheck = new TCheckBox(this);
  FVisibleCheck->SetParent(FMarginsArea);
  FVisibleCheck->SetParentColor(true);
  FVisibleCheck->SetCaption(QStringLiteral("&Visible"));
  FVisibleCheck->SetChecked(true);
  FVisibleCheck->SetBounds(Gap + 2, 36, GroupWidth - 2, CheckHeight);
  FVisibleCheck->OnClick = [this](TPersistent*) { FPreview->Margins()->SetVisible(FVisibleCheck->Checked()); };

  FMarginsGroup = new TGroupBox(this);
  FMarginsGroup->SetParent(FMarginsArea);
  FMarginsGroup->SetCaption(QStringLiteral("Margins (%)"));
  // Height 168 - 60 - 6 = 102, which holds the cross of three rows at y 20, 48 and 76.
  FMarginsGroup->SetBounds(Gap, 60, GroupWidth, MarginsExpandedHeight - 60 - Gap);
  // A cross: top above, left and right beside each other, bottom below.
  const int pair = EditWidth + UpDownWidth;
  // pair = 34 + 16 = 50 and centre = (158 - 50) / 2 = 54; the right pair starts at 158 - 6 - 50 =
  // 102.
  const int centre = (GroupWidth - pair) / 2;
  const TPoint places[] = {TPoint(centre, 20), TPoint(Gap, 48), TPoint(centre, 76),
                           TPoint(GroupWidth - Gap - pair, 48)};
  // i is cast to TPreviewMarginSide, so places must follow the enum order: top, left, bottom,
  // right.
  for (int i = 0; i < 4; ++i) {
    const auto side = TPreviewMarginSide(i);
    auto* edit = new TEdit(this);
    edit->SetParent(FMarginsGroup);
    edit->SetBounds(places[i].X, places[i].Y, EditWidth, EditHeight);
    edit->SetAlignment(taRightJustify);
    edit->SetMaxLength(4);
    auto* upDown = new TUpDown(this);
    upDown->SetParent(FMarginsGroup);
    upDown->SetBounds(places[i].X + EditWidth, places[i].Y, UpDownWidth, EditHeight);
    upDown->SetMin(0);
    upDown->SetMax(PercentMax);
    upDown->SetIncrement(MarginStep);
    // The up/down writes its position into the associated edit, and that edit's OnChange sends
    // each step through MarginEdited's checks.
    upDown->SetAssociate(edit);
    // side is captured by value, so each edit reports its own side.
    edit->OnChange = [this, side](TPersistent*) { MarginEdited(side); };
    FMarginEdits[size_t(i)] = edit;
    FMarginUpDowns[size_t(i)] = upDown;
  }
}

void TChartPreview::CreatePreviewPanel() {
  FPreview = new TPloPreviewPanel(this);
  FPreview->SetName(QStringLiteral("PloPreviewPanel1"));
  FPreview->SetParent(this);
  FPreview->SetAlign(alClient);
  FPreview->SetCanvasName(QStringLiteral("TGDIPlusCanvas"));
  FPreview->SetBevelOuter(bvNone);
  FPreview->SetColor(clWhite);
  TPloGradient& gradient = *FPreview->Gradient();
  gradient.SetDirection(gdFromTopLeft);
  // The start colour lies at the far end of the direction.
  gradient.SetStartColor(clGray);
  gradient.SetEndColor(clWhite);
  gradient.SetVisible(true);
  TPloShadow& shadow = *FPreview->Shadow();
  shadow.SetColor(PreviewShadowColor);
  shadow.SetHorizSize(PreviewShadowSize);
  shadow.SetVertSize(PreviewShadowSize);
  // Only the notification is used: MarginsDragged reads the margins back from the panel.
  FPreview->OnChangeMargins = [this](TPersistent*, bool, const TRect& margins) { MarginsDragged(margins); };
}

// ---- layout --------------------------------------------------------------------------------

void TChartPreview::SetHideCloseButton(bool value) {
  FHideCloseButton = value;
  // A hidden Close leaves room that ArrangeTopBar gives to Print, Setup and the printer list.
  FCloseButton->SetVisible(!value);
  ArrangeTopBar();
}

void TChartPreview::ArrangeTopBar() {
  // FCloseButton is created last, so a null one means the buttons do not exist yet.
  if (!FCloseButton) return;
  // From the right: Close (unless hidden), Print, Setup; the printer list stretches up to them.
  int x = FTopBar->Width() - Gap;
  for (TButton* b : {FCloseButton, FPrintButton, FSetupButton}) {
    if (!b->Visible()) continue;
    x -= ButtonWidth;
    b->SetLeft(x);
    x -= Gap;
  }
  // The max keeps the list at least a button wide even when the bar is too narrow.
  FPrinterCombo->SetWidth(std::max(ButtonWidth, x - FPrinterCombo->Left()));
}

void TChartPreview::SetMarginsExpanded(bool value) {
  FMarginsExpanded = value;
  // Collapsed, the height is 36 - 2 = 34, which leaves only the label, a triangle and Reset above
  // the Visible box.
  FMarginsArea->SetHeight(value ? MarginsExpandedHeight : FVisibleCheck->Top() - 2);
  FExpandGlyph->SetVisible(!value);
  FCollapseGlyph->SetVisible(value);
  ArrangeLeftColumn();
}

void TChartPreview::ArrangeLeftColumn() {
  // Collapsed: the margins area starts at 6 + 64 + 6 = 76 and the detail group at 76 + 34 + 6 =
  // 116; the checks follow at 188, 210 and 232, and the Panel button at 260.
  int y = FOrientationGroup->Top() + FOrientationGroup->Height() + Gap;
  FMarginsArea->SetTop(y);
  y += FMarginsArea->Height() + Gap;
  FDetailGroup->SetTop(y);
  y += FDetailGroup->Height() + Gap;
  for (TControl* c : std::initializer_list<TControl*>{FProportionalCheck, FSmoothCheck, FBackgroundCheck}) {
    c->SetTop(y);
    y += CheckHeight + 2;
  }
  FPanelButton->SetTop(y + Gap);
}

// ---- the stored place ------------------------------------------------------------------------

void TChartPreview::RestorePlacement() {
  const TRegistrySettings settings(SettingsKey);
  const TScreen& screen = GetScreen();
  // The current size is the default for a missing key; a stored 50 becomes 100.
  const int width = std::max(MinimumStoredSize, settings.ReadInteger(QStringLiteral("Width"), Width()));
  const int height = std::max(MinimumStoredSize, settings.ReadInteger(QStringLiteral("Height"), Height()));
  // Negative stored positions are clamped to 0.
  int left = std::max(0, settings.ReadInteger(QStringLiteral("Left"), Left()));
  int top = std::max(0, settings.ReadInteger(QStringLiteral("Top"), Top()));
  // Beyond the screen: pulled back so that the dialog ends at its edge.
  if (left + width > screen.Width()) left = std::max(0, screen.Width() - width);
  if (top + height > screen.Height()) top = std::max(0, screen.Height() - height);
  // A stored position switches off centring on the screen, so the SetBounds position below is
  // kept.
  if (settings.ValueExists(QStringLiteral("Left")) || settings.ValueExists(QStringLiteral("Top")))
    SetPosition(poDesigned);
  SetBounds(left, top, width, height);
  // Maximized is applied after the bounds, so the restored bounds are the size it returns to.
  if (settings.ReadBool(QStringLiteral("Maximized"), false)) SetWindowState(wsMaximized);
}

void TChartPreview::SavePlacement() {
  TRegistrySettings settings(SettingsKey);
  // While maximized the normal bounds are not written, so the last stored normal place is kept.
  const bool maximized = WindowState() == wsMaximized;
  if (!maximized) {
    settings.WriteInteger(QStringLiteral("Left"), Left());
    settings.WriteInteger(QStringLiteral("Top"), Top());
    settings.WriteInteger(QStringLiteral("Width"), Width());
    settings.WriteInteger(QStringLiteral("Height"), Height());
  }
  settings.WriteBool(QStringLiteral("Maximized"), maximized);
}

// ---- showing -------------------------------------------------------------------------------

void TChartPreview::DoShow() {
  // Setting the controls below fires their handlers; these flags make the handlers skip the
  // user-change reactions.
  FChangingMargins = FChangingProportional = true;
  // Created only on the first show; a class that does not yield a TCustomPloNavigator is deleted
  // again.
  if (FPageNavigatorClass && !FPageNavigator) {
    TComponent* made = FPageNavigatorClass->CreateComponent(this);
    FPageNavigator = dynamic_cast<TCustomPloNavigator*>(made);
    if (!FPageNavigator) {
      delete made;
    } else {
      FPageNavigator->SetParent(FLeftColumn);
      FPageNavigator->SetHeight(ButtonHeight);
      FPageNavigator->SetAlign(alBottom);
      // Only a chart page navigator gets a hook that repaints the preview after navigating.
      if (auto* pages = dynamic_cast<TChartPageNavigator*>(FPageNavigator))
        pages->OnNavigate = [this](TPersistent*) { FPreview->Invalidate(); };
    }
  }
  GetScreen().SetCursor(crDefault);
  // With no printer and no chosen file, this opens the PDF save dialog.
  FillPrinters();
  // The Landscape option is applied only with real printers, not for a PDF file alone.
  if (Printer()->HasPrinters() && ChartPreviewOptions().Landscape) Printer()->SetOrientation(poLandscape);
  ShowPrinterOrientation();
  if (TCustomPloPanel* panel = Panel()) {
    FProportionalCheck->SetChecked(panel->PrintProportional());
    // E.g. a resolution of -30 puts the bar at 70.
    FDetailBar->SetPosition(panel->PrintResolution() + PercentMax);
    // Taken before the proportional recalculation, so Reset returns to the margins the panel had
    // before the dialog showed.
    FOldMargins = panel->PrintMargins();
    if (panel->PrintProportional()) ApplyProportionalMargins();
    ShowMargins();
    FPreview->Invalidate();
    if (auto* pages = dynamic_cast<TChartPageNavigator*>(FPageNavigator))
      pages->SetChart(dynamic_cast<TCustomChart*>(panel));
  }
  FResetButton->SetEnabled(false);
  FSmoothCheck->SetChecked(FPreview->AsBitmap());
  FBackgroundCheck->SetChecked(PloPanelOptions().PrintPanelBackground);
  EnableControls();
  FChangingMargins = FChangingProportional = false;
  // FShowing is set after loading, so MarginEdited ignores every edit change made during DoShow.
  FShowing = true;
  TForm::DoShow();
}

void TChartPreview::DoHide() {
  // Cleared first, so edit changes made while hidden are ignored; the place is saved on every
  // hide.
  FShowing = false;
  SavePlacement();
  TForm::DoHide();
}

// A chosen output file counts as a target even with no printer installed.
bool TChartPreview::HasPrintTarget() { return Printer()->HasPrinters() || !Printer()->OutputFileName().isEmpty(); }

void TChartPreview::FillPrinters() {
  TStrings& items = *FPrinterCombo->Items();
  items.Clear();
  for (const QString& name : Printer()->Printers()) items.Add(name);
  // The printers come first in their own order, so a printer's item index equals its PrinterIndex.
  items.Add(PdfFileItem);
  // If the save dialog is refused, there is still no target and the target-dependent controls stay
  // disabled.
  if (!HasPrintTarget()) ChoosePdfFile();
  SelectCurrentPrinter();
}

void TChartPreview::SelectCurrentPrinter() {
  if (!Printer()->OutputFileName().isEmpty())
    FPrinterCombo->SetItemIndex(FPrinterCombo->Items()->Count() - 1);
  else
    FPrinterCombo->SetItemIndex(Printer()->PrinterIndex());
}

bool TChartPreview::ChoosePdfFile() {
  TSaveFileRequest request;
  request.Title = Caption();
  request.Filter = PdfFilter;
  request.DefaultExtension = QStringLiteral("pdf");
  const QString name = Panel() ? Panel()->Name() : QString();
  // E.g. a panel named Sales suggests Sales.pdf; an unnamed panel or no panel suggests Chart.pdf.
  request.FileName = (name.isEmpty() ? QStringLiteral("Chart") : name) + QStringLiteral(".pdf");
  const std::optional<TSaveFileAnswer> answer = DialogProvider().SaveFileName(request);
  // Cancelled: the printer's output file name stays as it was.
  if (!answer) return false;
  Printer()->SetOutputFileName(answer->FileName);
  return true;
}

void TChartPreview::EnableControls() {
  const bool target = HasPrintTarget();
  const bool panel = Panel() != nullptr;
  FSetupButton->SetEnabled(target);
  FOrientationGroup->SetEnabled(target);
  // Printing needs both a target and a panel; the margin and detail controls need only a panel.
  FPrintButton->SetEnabled(target && panel);
  FProportionalCheck->SetEnabled(panel);
  FDetailBar->SetEnabled(panel);
  FMarginsGroup->SetEnabled(panel);
}

void TChartPreview::ShowPrinterOrientation() {
  // -1 clears the selection without a target; otherwise the orientation's enum value is used as
  // the item index (0 Portrait, 1 Landscape).
  FOrientationGroup->SetItemIndex(HasPrintTarget() ? int(Printer()->Orientation()) : -1);
}

void TChartPreview::ShowMargins() {
  // Without a panel, every edit shows 0.
  const TRect margins = Panel() ? Panel()->PrintMargins() : TRect();
  // The flag is restored rather than cleared, so a caller that already set it keeps it set.
  const bool was = FChangingMargins;
  FChangingMargins = true;
  for (int i = 0; i < 4; ++i) {
    const int value = MarginOf(margins, TPreviewMarginSide(i));
    // Each new text re-enters MarginEdited with the flag set; it then writes back the same margins
    // but neither repaints nor clears proportional.
    FMarginUpDowns[size_t(i)]->SetPosition(value);
    FMarginEdits[size_t(i)]->SetText(QString::number(value));
  }
  FChangingMargins = was;
}

void TChartPreview::ApplyProportionalMargins() {
  // Recalculated only with a print target, and only when the panel's proportional flag is set.
  if (Panel() && Panel()->PrintProportional() && HasPrintTarget()) Panel()->CalcProportionalMargins();
}

void TChartPreview::UpdateResetButton() {
  FResetButton->SetEnabled(Panel() && Panel()->PrintMargins() != FOldMargins);
}

// ---- the user's changes --------------------------------------------------------------------

void TChartPreview::PrinterChanged() {
  const int index = FPrinterCombo->ItemIndex();
  // No selection (-1) changes nothing.
  if (index < 0) return;
  // The PDF entry must match both the text and the last position, so a printer with the same name
  // earlier in the list counts as a printer.
  if (FPrinterCombo->Items()->Strings(index) == PdfFileItem && index == FPrinterCombo->Items()->Count() - 1) {
    // A file already chosen is kept; refused, the list shows the target as it was.
    if (Printer()->OutputFileName().isEmpty() && !ChoosePdfFile()) {
      SelectCurrentPrinter();
      return;
    }
  } else {
    // Choosing a printer drops any chosen file, so HasPrintTarget and SelectCurrentPrinter follow
    // the printer again.
    Printer()->SetOutputFileName(QString());
    Printer()->SetPrinterIndex(index);
  }
  EnableControls();
  ShowPrinterOrientation();
  // Re-applies the orientation shown in the group to the new target and recalculates proportional
  // margins for it.
  OrientationClicked();
}

void TChartPreview::OrientationClicked() {
  if (!HasPrintTarget()) return;
  // With no selected item (-1), the printer keeps its orientation.
  if (const int index = FOrientationGroup->ItemIndex(); index >= 0)
    Printer()->SetOrientation(index == int(poLandscape) ? poLandscape : poPortrait);
  ApplyProportionalMargins();
  ShowMargins();
  FPreview->Invalidate();
}

void TChartPreview::SetupClicked() {
  // The setup dialog may change the printer or its orientation, so the list and the group are
  // refilled from the printer.
  DialogProvider().PrinterSetup(*Printer());
  FillPrinters();
  ShowPrinterOrientation();
  FPreview->Invalidate();
}

void TChartPreview::PrintClicked() {
  // The hourglass shows until the function returns, also when printing throws.
  const TScreenCursor hourGlass(crHourGlass);
  auto* pages = dynamic_cast<TChartPageNavigator*>(FPageNavigator);
  // The navigator prints only for a chart with more than one page; otherwise the preview panel
  // prints.
  if (pages && pages->Chart() && pages->PageCount() > 1)
    pages->Print();
  else
    FPreview->Print();
}

void TChartPreview::MarginEdited(TPreviewMarginSide side) {
  TCustomPloPanel* panel = Panel();
  // Ignored until DoShow has finished, while hidden, and without a panel.
  if (!FShowing || !panel) return;
  TEdit& edit = *FMarginEdits[size_t(side)];
  bool isNumber = false;
  // toInt fails on an empty text or a lone sign; the text is trimmed first.
  const int typed = edit.Text().trimmed().toInt(&isNumber);
  if (!isNumber) return;  // nothing yet, or a sign on its own: wait for a number
  // E.g. 150 becomes 100, and -5 becomes 0.
  const int value = std::clamp(typed, 0, PercentMax);
  TRect margins = panel->PrintMargins();
  const bool was = FChangingMargins;
  // E.g. bottom 40 and a typed top of 70: 110 > 99, so the edit goes back to the current top.
  if (value + MarginOf(margins, OppositeOf(side)) > MaxOppositeMargins) {
    // The picture would have no room: the margin stays, and so does the edit.
    FChangingMargins = true;
    edit.SetText(QString::number(MarginOf(margins, side)));
    FChangingMargins = was;
    return;
  }
  // The clamped value is written back into the edit; this re-enters MarginEdited with the flag
  // set.
  if (value != typed) {
    FChangingMargins = true;
    edit.SetText(QString::number(value));
    FChangingMargins = was;
  }
  SetMarginOf(margins, side, value);
  panel->SetPrintMargins(margins);
  // Only a user's edit repaints and switches proportional off; the dialog's own updates skip this.
  if (!FChangingMargins) {
    FPreview->Invalidate();
    // Unchecking runs ProportionalClicked, which enables Reset; UpdateResetButton below then sets
    // Reset from the real comparison.
    FProportionalCheck->SetChecked(false);
    panel->SetPrintProportional(false);
  }
  UpdateResetButton();
}

void TChartPreview::MarginsDragged(const TRect& margins) {
  (void)margins;  // the panel's own, shown by ShowMargins
  ShowMargins();
  // Dragged margins are manual ones, so the panel's proportional flag goes off.
  if (TCustomPloPanel* panel = Panel()) panel->SetPrintProportional(false);
  // This runs ProportionalClicked, and UpdateResetButton comes after it so that the comparison
  // with FOldMargins decides Reset.
  FProportionalCheck->SetChecked(false);
  UpdateResetButton();
}

void TChartPreview::ProportionalClicked() {
  TCustomPloPanel* panel = Panel();
  // DoShow's own SetChecked is skipped through FChangingProportional.
  if (FChangingProportional || !panel) return;
  const bool on = FProportionalCheck->Checked();
  panel->SetPrintProportional(on);
  // Switching on recalculates and shows the margins (only with a target); switching off keeps the
  // current margins.
  if (on && HasPrintTarget()) {
    panel->CalcProportionalMargins();
    ShowMargins();
    FPreview->Invalidate();
  }
  // Reset is enabled on every switch off, even when the margins still equal FOldMargins.
  FResetButton->SetEnabled(!on);
}

void TChartPreview::ResetClicked() {
  // The proportional flag is left as it is; ShowMargins sets its own guard, so the edits do not
  // uncheck proportional.
  if (TCustomPloPanel* panel = Panel()) panel->SetPrintMargins(FOldMargins);
  ShowMargins();
  FPreview->Invalidate();
  FResetButton->SetEnabled(false);
}

void TChartPreview::DetailChanged() {
  // E.g. position 70 gives resolution -30.
  if (TCustomPloPanel* panel = Panel()) panel->SetPrintResolution(FDetailBar->Position() - PercentMax);
  FPreview->Invalidate();
}

void TChartPreview::KeyDown(int& key, TShiftState shift) {
  TForm::KeyDown(key, shift);
  // Other keys pass on; setting key to 0 keeps Escape and Enter from being handled further.
  if (key != VK_ESCAPE && key != VK_RETURN) return;
  key = 0;
  Close();
}

PLO_PUBLISH(TChartPreview, TForm, table) {
  // Publishes HideCloseButton with false as its default.
  table.Bool("HideCloseButton", &TChartPreview::HideCloseButton, &TChartPreview::SetHideCloseButton, false);
}

// ---- opening it ----------------------------------------------------------------------------

void ShowChartPreview(TComponent* owner, TCustomPloPanel* panel) {
  // The unique_ptr frees the dialog even if ShowModal throws.
  std::unique_ptr<TChartPreview> dialog = std::make_unique<TChartPreview>(owner);
  // Set before ShowModal, because DoShow creates the navigator from this class on the first show.
  dialog->SetPageNavigatorClass(&TChartPageNavigator::StaticClass());
  dialog->PreviewPanel()->SetPanel(panel);
  dialog->ShowModal();
  dialog.reset();
  // The dialog is destroyed first; the panel is then repainted, which happens also when no panel
  // was previewed only if one was given.
  if (panel) panel->Invalidate();
}

}  // namespace plo
