/*
 * Implements a toolbar bound to a chart panel. TCustomPloCommander handles the binding, the
 * orientation, inheriting ShowHint from the parent and the gradient background. TPloCommander
 * builds buttons, a label and separators from a list of kinds, and turns the panel's mouse events
 * into changes of the view. SetPanel registers the toolbar as a listener, so PloEvent receives
 * mouse events and 3D-view events. A mouse down can start a drag; each move then picks a step from
 * the mode button that is down, the mouse button and the shift keys; mouse up ends it. Controls
 * are tracked both in FControls and in named fields, and Notification clears these when a control
 * is freed.
 */
#include "editor/Commander.h"

#include "canvas/PloCanvas3D.h"
#include "chart/Chart.h"
#include "chart/ChartPreview.h"
#include "editor/EditorComponents.h"
#include "editor/EditorConst.h"
#include "engine/AxisPanel.h"
#include "export/ExportFormats.h"
#include "panel/PloConst.h"
#include "platform/Buttons.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "series/PieSeries.h"
#include "store/ChartStore.h"

#include <algorithm>

// The glyphs are a Qt resource of this static library: initialised by name, outside any
// namespace.
static void InitCommanderResources() { Q_INIT_RESOURCE(Commander); }

namespace plo {

namespace {

using C = TPloCommander;

// A new commander's size: a row of 25-pixel buttons with 4 pixels above and below.
constexpr int DefaultWidth = 400;
constexpr int DefaultHeight = 33;

QString GlyphPath(const QString& resourceName) {
  // Example: "PloZoom" gives ":/plotwise/commander/PloZoom.svg".
  return QStringLiteral(":/plotwise/commander/%1.svg").arg(resourceName);
}

}  // namespace

// ---- TCustomPloCommander -------------------------------------------------------------------

TCustomPloCommander::TCustomPloCommander(TComponent* owner) : TCustomPanelNoCaption(owner) {
  // The position is kept; only the size is set to the default.
  SetBounds(Left(), Top(), DefaultWidth, DefaultHeight);
  SetShowHint(true);
}

TCustomPloCommander::~TCustomPloCommander() {
  // Not SetPanel: the derived part that PanelChanged would reach is gone already.
  if (FPanel) {
    FPanel->RemoveListener(this);
    RemoveFreeNotification(FPanel);
    FPanel = nullptr;
  }
}

void TCustomPloCommander::SetPanel(TCustomPloPanel* panel) {
  // Binding the same panel again neither re-registers nor calls PanelChanged.
  if (FPanel == panel) return;
  if (FPanel) {
    FPanel->RemoveListener(this);
    RemoveFreeNotification(FPanel);
  }
  FPanel = panel;
  if (FPanel) {
    FPanel->AddListener(this);
    FreeNotification(FPanel);
  }
  // Also runs when unbinding, so the controls are re-evaluated for having no panel.
  PanelChanged();
}

void TCustomPloCommander::SetVertical(bool value) {
  if (FVertical == value) return;
  // Example: a horizontal toolbar of 400×33 becomes 33×400 when it turns vertical.
  FVertical = value;
  // The toolbar turns: its length becomes its height (a stream holds the turned size).
  if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
  // Only an aligned toolbar is re-docked: on the left edge when vertical, at the top when
  // horizontal. With alNone it keeps its place.
  if (Align() != alNone) SetAlign(value ? alLeft : alTop);
  OrientationChanged();
}

TPloGradient* TCustomPloCommander::Gradient() {
  // Created on first access, with a change callback that repaints. Until then Paint draws no
  // gradient and HasGradient decides streaming.
  if (!FGradient) FGradient = std::make_unique<TPloGradient>([this](TPersistent*) { Invalidate(); });
  return FGradient.get();
}

void TCustomPloCommander::SetParentShowHint(bool value) {
  // Turning this off keeps the current ShowHint. Turning it on copies the parent's value at once.
  FParentShowHint = value;
  if (value) TakeParentShowHint();
}

void TCustomPloCommander::TakeParentShowHint() {
  if (!Parent()) return;
  // The flag marks the coming change as the parent's, so HintChanged leaves FParentShowHint set.
  FTakingParentShowHint = true;
  SetShowHint(Parent()->ShowHint());
  FTakingParentShowHint = false;
}

void TCustomPloCommander::HintChanged() {
  TCustomPanelNoCaption::HintChanged();
  // A change of ShowHint itself (not of the hint's text) that the parent did not make.
  if (ShowHint() != FShownHint && !FTakingParentShowHint) FParentShowHint = false;
  // Stores the value last seen, so a hint-text change that leaves ShowHint alone is not taken for
  // a user's change. Example: setting ShowHint to false under a parent showing hints clears
  // FParentShowHint.
  FShownHint = ShowHint();
}

void TCustomPloCommander::SetParent(TWinControl* parent) {
  TCustomPanelNoCaption::SetParent(parent);
  // After reparenting, the new parent's value is copied when inheriting is on.
  if (FParentShowHint) TakeParentShowHint();
}

void TCustomPloCommander::Loaded() {
  TCustomPanelNoCaption::Loaded();
  // The toolbar binds itself only when it was loaded without a panel and has a parent.
  if (FPanel || !Parent()) return;
  if (auto* panel = dynamic_cast<TCustomPloPanel*>(Parent())) {
    SetPanel(panel);
    return;
  }
  // The parent itself is checked first. Otherwise the first of the parent's components that is a
  // panel is bound.
  for (int i = 0; i < Parent()->ComponentCount(); ++i) {
    if (auto* panel = dynamic_cast<TCustomPloPanel*>(Parent()->Components(i))) {
      SetPanel(panel);
      return;
    }
  }
}

void TCustomPloCommander::Notification(TComponent* component, TOperation operation) {
  TCustomPanelNoCaption::Notification(component, operation);
  // The panel is being freed: its listener list is gone, nothing to unregister from.
  if (operation == opRemove && component == FPanel) {
    // Once freed, the panel is gone, so PanelChanged re-evaluates the controls for having no
    // panel.
    FPanel = nullptr;
    PanelChanged();
  }
}

void TCustomPloCommander::Paint() {
  TCustomPanelNoCaption::Paint();
  // When no gradient was ever created, or it is hidden, only the panel's own painting is drawn.
  if (!FGradient || !FGradient->Visible()) return;
  TRect inside = ClientRect();
  // The gradient fills only the area inside the borders, while the canvas window spans the whole
  // client rect.
  AdjustClientRect(inside);
  TPloCanvas3D canvas;
  // Draws straight onto the control's canvas rather than through a buffer.
  canvas.SetUseBuffer(false);
  canvas.InitWindow(Canvas(), nullptr, Color(), false, ClientRect());
  FGradient->Draw(canvas, inside);
}

// ---- TPloCommander: controls ---------------------------------------------------------------

TPloCommander::TPloCommander(TComponent* owner) : TCustomPloCommander(owner) {
  // The resources are initialised before CreateControls asks for glyphs by path.
  InitCommanderResources();
  CreateControls(StandardCommanderControls());
  // CreateButton sets every button down, so this makes Normal the down button of the mode group.
  if (FButtonNormal) FButtonNormal->SetDown(true);
}

TPloCommander::~TPloCommander() {
  // Controls are freed before unbinding. The EnableControls that SetPanel(nullptr) reaches then
  // finds FControls empty and the named fields cleared.
  FreeControls();
  SetPanel(nullptr);
}

void TPloCommander::FreeControls() {
  // Loops until the list is empty, freeing the last-added control first.
  while (!FControls.empty()) {
    TControl* control = FControls.back().Control;
    // The slot is popped before the delete, so the erase_if in Notification finds nothing to
    // change in the vector this loop is walking.
    FControls.pop_back();
    delete control;  // Notification clears its field
  }
}

void TPloCommander::CreateControls(const std::vector<TCommanderControls>& controls) {
  // Recreating the controls discards every previous one.
  FreeControls();
  // CommanderPositions returns one position per kind, in the same order as the kinds.
  const std::vector<int> positions = CommanderPositions(controls);
  for (size_t i = 0; i < controls.size(); ++i) {
    TControl* control = CreateControl(controls[i], positions[i]);
    FControls.push_back({controls[i], control});
  }
  EnableControls();
}

TControl* TPloCommander::CreateControl(TCommanderControls kind, int pos) {
  using namespace EditorConst;
  // Wraps a member action into a click handler that captures this.
  const auto run = [this](void (TPloCommander::*action)()) {
    return [this, action](TPersistent*) { (this->*action)(); };
  };
  switch (kind) {
    case tcbSeparator: return CreateBevel(pos);
    case tcbLabel: return FLabel = CreateLabel(pos, clNavy);
    // Group 1 holds the five exclusive mode buttons, group 2 the 3D toggle alone, and group 0 the
    // one-shot action buttons.
    case tcbNormal: return FButtonNormal = CreateButton(pos, PloMsgNormal, 1, "PloNormal", run(&C::DoNormal));
    case tcbRotate: return FButtonRotate = CreateButton(pos, PloMsgRotate, 1, "PloRotate", run(&C::DoRotate));
    case tcbMove: return FButtonMove = CreateButton(pos, PloMsgMove, 1, "PloMove", run(&C::DoMove));
    case tcbZoom: return FButtonZoom = CreateButton(pos, PloMsgZoom, 1, "PloZoom", run(&C::DoZoom));
    case tcbDepth: return FButtonDepth = CreateButton(pos, PloMsgDepth, 1, "PloDepth", run(&C::DoDepth));
    case tcb3D: return FButton3D = CreateButton(pos, PloMsg3D, 2, "PloView3D", run(&C::Do3D));
    case tcbEdit: return FButtonEdit = CreateButton(pos, PloMsgEdit, 0, "PloEdit", run(&C::DoEdit));
    case tcbPrintPreview: return FButtonPrint = CreateButton(pos, PloMsgPrint, 0, "PloPrint", run(&C::DoPrint));
    case tcbCopy: return FButtonCopy = CreateButton(pos, PloMsgCopy, 0, "PloCopy", run(&C::DoCopy));
    // DoSave returns bool, so it cannot go through run; the lambda discards its result.
    case tcbSave: return FButtonSave = CreateButton(pos, PloMsgSave, 0, "PloSave", [this](TPersistent*) { DoSave(); });
  }
  // Returns null for a kind that has no case.
  return nullptr;
}

TSpeedButton* TPloCommander::CreateButton(int pos, const QString& hint, int groupIndex, const QString& resourceName,
                                          const TNotifyEv::THandler& onClick) {
  auto* button = new TSpeedButton(this);
  button->SetFlat(true);
  button->SetHint(hint);
  button->SetShowHint(ShowHint());
  button->SetGroupIndex(groupIndex);
  button->SetGlyphPath(GlyphPath(resourceName));
  button->OnClick = onClick;
  // Every button is placed with the tcbNormal kind, so it gets the square ButtonSize layout.
  PlaceControl(*button, tcbNormal, pos);
  // In its parent first: a group's rules (one down, all up allowed) hold among siblings.
  button->SetParent(this);
  // All-up is allowed, so mode buttons can all be up; DefaultButton then reports tcbNormal.
  button->SetAllowAllUp(true);
  button->SetDown(true);
  return button;
}

TBevel* TPloCommander::CreateBevel(int pos) {
  auto* bevel = new TBevel(this);
  PlaceControl(*bevel, tcbSeparator, pos);
  bevel->SetParent(this);
  return bevel;
}

TLabel* TPloCommander::CreateLabel(int pos, TColor color) {
  auto* label = new TLabel(this);
  label->Font()->SetName(PloDefaultFontName());
  label->Font()->SetSize(PloDefaultFontSize());
  label->Font()->SetColor(color);
  label->SetCaption(QString());
  PlaceControl(*label, tcbLabel, pos);
  // The label shows only with LabelValues on and a horizontal toolbar, the same rule used in
  // OrientationChanged, SetLabelValues and SetLabel.
  label->SetVisible(FLabelValues && !Vertical());
  label->SetParent(this);
  return label;
}

void TPloCommander::PlaceControl(TControl& control, TCommanderControls kind, int pos) {
  using namespace CommanderLayout;
  const bool vertical = Vertical();
  switch (kind) {
    case tcbSeparator: {
      auto& bevel = static_cast<TBevel&>(control);
      bevel.SetShape(vertical ? bsTopLine : bsLeftLine);
      // Example: when vertical, the bevel is a line at y = pos, as wide as the toolbar minus twice
      // SeparatorOffset, and 0 when the toolbar is narrower.
      if (vertical)
        bevel.SetBounds(SeparatorOffset, pos, std::max(Width() - 2 * SeparatorOffset, 0), SeparatorThickness);
      else
        bevel.SetBounds(pos, SeparatorOffset, SeparatorThickness, std::max(Height() - 2 * SeparatorOffset, 0));
      break;
    }
    case tcbLabel:
      // A label keeps its own size and is only moved.
      if (vertical)
        control.SetBounds(ButtonOffset, pos, control.Width(), control.Height());
      else
        control.SetBounds(pos, LabelTop, control.Width(), control.Height());
      break;
    default:
      if (vertical)
        control.SetBounds(ButtonOffset, pos, ButtonSize, ButtonSize);
      else
        control.SetBounds(pos, ButtonOffset, ButtonSize, ButtonSize);
      break;
  }
}

void TPloCommander::RepositionControls() {
  // Hidden controls take no slot, so the visible ones close up; positions are computed from the
  // visible kinds only.
  std::vector<TControlSlot> shown;
  for (const TControlSlot& slot : FControls)
    if (slot.Control->Visible()) shown.push_back(slot);
  std::vector<TCommanderControls> kinds;
  for (const TControlSlot& slot : shown) kinds.push_back(slot.Kind);
  // Positions are recomputed from the visible controls' kinds only.
  const std::vector<int> positions = CommanderPositions(kinds);
  for (size_t i = 0; i < shown.size(); ++i) PlaceControl(*shown[i].Control, shown[i].Kind, positions[i]);
}

void TPloCommander::Resize() {
  // The separators span the toolbar's thickness.
  RepositionControls();
  TCustomPloCommander::Resize();
}

void TPloCommander::OrientationChanged() {
  RepositionControls();
  if (FLabel) FLabel->SetVisible(FLabelValues && !Vertical());
}

void TPloCommander::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {
  // The controls are the commander's own making: a stream holds the commander alone.
}

void TPloCommander::Notification(TComponent* component, TOperation operation) {
  TCustomPloCommander::Notification(component, operation);
  if (operation != opRemove) return;
  // Losing the editor can disable Edit, so the controls are re-evaluated.
  if (component == FEditor) {
    FEditor = nullptr;
    EnableControls();
  }
  if (component == FPreviewer) FPreviewer = nullptr;
  // Each named field that points at the freed control is cleared.
  for (TSpeedButton** field : {&FButtonNormal, &FButtonRotate, &FButtonMove, &FButtonZoom, &FButtonDepth, &FButton3D,
                               &FButtonEdit, &FButtonPrint, &FButtonCopy, &FButtonSave})
    if (*field == component) *field = nullptr;
  if (component == FLabel) FLabel = nullptr;
  // The slot is dropped as well, so later loops over FControls never reach a freed control.
  std::erase_if(FControls, [component](const TControlSlot& s) { return s.Control == component; });
}

void TPloCommander::SetChartEditor(TChartEditor* value) {
  if (FEditor == value) return;
  // The old editor's free notification is removed before the editor is replaced.
  if (FEditor) RemoveFreeNotification(FEditor);
  FEditor = value;
  if (FEditor) FreeNotification(FEditor);
  EnableControls();
}

void TPloCommander::SetPreviewer(TChartPreviewer* value) {
  if (FPreviewer == value) return;
  if (FPreviewer) RemoveFreeNotification(FPreviewer);
  FPreviewer = value;
  if (FPreviewer) FreeNotification(FPreviewer);
}

void TPloCommander::HintChanged() {
  TCustomPloCommander::HintChanged();
  // Only speed buttons follow ShowHint; the label and separators are left alone.
  for (const TControlSlot& slot : FControls)
    if (dynamic_cast<TSpeedButton*>(slot.Control)) slot.Control->SetShowHint(ShowHint());
}

void TPloCommander::SetLabelValues(bool value) {
  FLabelValues = value;
  if (FLabel) FLabel->SetVisible(FLabelValues && !Vertical());
}

// ---- state of the panel and the buttons ----------------------------------------------------

bool TPloCommander::AxisPanel() const { return dynamic_cast<TCustomAxisPanel*>(Panel()) != nullptr; }

TCustomChart* TPloCommander::Chart() const { return dynamic_cast<TCustomChart*>(Panel()); }

void TPloCommander::PanelChanged() { EnableControls(); }

void TPloCommander::EnableControls() {
  // Whether a panel is bound and whether it is an axis panel are read once, for all controls.
  const bool bound = Panel() != nullptr, axis = AxisPanel();
  for (const TControlSlot& slot : FControls) {
    // Example for Edit: with a chart bound, no FEditor and no editor dialog, Edit is disabled. A
    // bound panel that is not a chart needs FEditor.
    bool enabled = CommanderControlEnabled(slot.Kind, bound, axis);
    // Edit needs a dialog to open.
    if (slot.Kind == tcbEdit) enabled = enabled && (FEditor || (Chart() && HasChartEditorDialog()));
    slot.Control->SetEnabled(enabled);
  }
  Sync3DButton();
}

void TPloCommander::Sync3DButton() {
  // Does nothing when unbound or when there is no 3D button.
  if (FButton3D && Panel()) FButton3D->SetDown(Panel()->View3D());
}

void TPloCommander::Turn3DOn() {
  // Needs a bound panel. The drag steps run only from PloEvent, which checks for one.
  Panel()->SetView3D(true);
  if (FButton3D) FButton3D->SetDown(true);
}

TSpeedButton* TPloCommander::ModeButton(TCommanderControls kind) const {
  switch (kind) {
    case tcbNormal: return FButtonNormal;
    case tcbRotate: return FButtonRotate;
    case tcbMove: return FButtonMove;
    case tcbZoom: return FButtonZoom;
    case tcbDepth: return FButtonDepth;
    default: return nullptr;
  }
}

TCommanderControls TPloCommander::DefaultButton() const {
  // The non-normal modes are checked first, so any of them that is down wins. With Normal down, or
  // all buttons up, the result is tcbNormal.
  for (TCommanderControls kind : {tcbRotate, tcbMove, tcbZoom, tcbDepth, tcbNormal})
    if (const TSpeedButton* button = ModeButton(kind); button && button->Down()) return kind;
  return tcbNormal;
}

void TPloCommander::SetDefaultButton(TCommanderControls value) {
  if (TSpeedButton* button = ModeButton(value)) button->SetDown(true);
}

// True while rotate, move, zoom or depth is down.
bool TPloCommander::ModeButtonDown() const { return DefaultButton() != tcbNormal; }

bool TPloCommander::FullRotationCanvas() const { return Panel() && Panel()->Canvas()->SupportsFullRotation(); }

TCircledSeries* TPloCommander::FirstActiveCircledSeries() const {
  const TCustomChart* chart = Chart();
  if (!chart) return nullptr;
  for (int i = 0; i < chart->SeriesCount(); ++i)
    if (auto* circled = dynamic_cast<TCircledSeries*>(chart->Series(i)); circled && circled->Active()) return circled;
  return nullptr;
}

TCircledSeries* TPloCommander::CircledSeriesAt(int x, int y) const {
  TCustomChart* chart = Chart();
  // With pie exploding off, no circled series is ever picked, so drags never turn or explode a
  // pie.
  if (!FEnablePieExp || !chart) return nullptr;
  const TChartClickedPart part = chart->CalcClickedPart(TPoint(x, y));
  // The clicked series is used only when it is a circled series.
  if (part.Part == cpSeries)
    if (auto* circled = dynamic_cast<TCircledSeries*>(part.ASeries)) return circled;
  // Any other click falls back to the first active circled series, or null.
  return FirstActiveCircledSeries();
}

// ---- the buttons' actions ------------------------------------------------------------------

void TPloCommander::SetLabel(QString text) {
  // OnSetLabel gets the text even when the label is hidden or absent.
  OnSetLabel(this, text);
  if (!FLabel) return;
  if (!FLabelValues || Vertical()) {
    FLabel->SetVisible(false);
    return;
  }
  FLabel->SetCaption(text);
  FLabel->SetVisible(true);
  FLabel->Repaint();
}

void TPloCommander::DoNormal() {
  // Counts as pie-active when a circled series is being dragged or any active one is in the chart.
  const bool pieActive = ICircledSeries != nullptr || FirstActiveCircledSeries() != nullptr;
  SetLabel(CommanderModeText(tcbNormal, AxisPanel(), pieActive));
}

void TPloCommander::ModeClicked(TCommanderControls mode) { SetLabel(CommanderModeText(mode, AxisPanel(), false)); }

void TPloCommander::Do3D() {
  // Once clicked, the panel's 3D setting follows the toggle's down state.
  if (Panel() && FButton3D) Panel()->SetView3D(FButton3D->Down());
}

void TPloCommander::DoEdit() {
  TCustomPloPanel* panel = Panel();
  if (!panel) return;
  TCustomChart* chart = Chart();
  // An assigned editor is preferred. Otherwise a temporary editor is made on the stack for a chart
  // and destroyed when this branch ends.
  if (FEditor) {
    FEditor->Execute();
  } else if (chart && HasChartEditorDialog()) {
    TChartEditor editor(nullptr);
    editor.SetChart(chart);
    editor.Execute();
  }
  // The dialog may have changed any setting, freed the panel included.
  if (Panel() != panel) return;
  // The OnEditedChart handler may free or swap the panel too, hence the second check.
  if (chart) OnEditedChart(this, chart);
  if (Panel() != panel) return;
  Sync3DButton();
  // Uses the saved panel, now known to be still bound.
  panel->Invalidate();
}

void TPloCommander::DoPrint() {
  if (FPreviewer)
    FPreviewer->Execute();
  else if (TCustomPloPanel* panel = Panel())
    ShowChartPreview(this, panel);  // repaints the panel when it closes
}

void TPloCommander::DoCopy() {
  if (Panel()) Panel()->CopyToClipboardBitmap();
}

bool TPloCommander::DoSave() {
  TCustomChart* chart = Chart();
  if (!chart) return false;
  // One exporter per registered format class, owned here and freed on return.
  std::vector<std::unique_ptr<TPloExportFormat>> owned;
  std::vector<TPloExportFormat*> formats;
  for (const TClassInfo* formatClass : TPloExportFormats::Classes()) {
    owned.push_back(TPloExportFormats::Create(*formatClass));
    owned.back()->SetPanel(chart);
    formats.push_back(owned.back().get());
  }
  // The native entry comes first: the formats' entries are numbered after it.
  constexpr int NativeFilterIndex = 1;
  const QString ext = PloConst::NativeFileExtension;
  TSaveFileRequest request;
  request.Filter = QStringLiteral("%1 (*.%2)|*.%2").arg(EditorConst::PloMsgNativeFiles, ext);
  // Example: the native entry "Files (*.ext)|*.ext", then '|' and the formats' joined filters.
  if (!formats.empty()) request.Filter += QLatin1Char('|') + JoinFilters(formats);
  // The dialog opens on the native entry.
  request.FilterIndex = NativeFilterIndex;
  request.DefaultExtension = ext;
  const std::optional<TSaveFileAnswer> answer = DialogProvider().SaveFileName(request);
  if (!answer) return false;
  // The native entry writes the chart in the library's own format.
  if (answer->FilterIndex == NativeFilterIndex) {
    WriteChartToFile(chart, answer->FileName, true, false);
    return true;
  }
  // Example: dialog entry 3 gives format index 2. The first exporter that wants index 2 selects it
  // and saves.
  const int formatIndex = answer->FilterIndex - NativeFilterIndex;
  const auto format = std::find_if(formats.begin(), formats.end(),
                                   [formatIndex](const TPloExportFormat* f) { return f->WantsFilterIndex(formatIndex); });
  // No exporter claims the index, so nothing is saved.
  if (format == formats.end()) return false;
  (*format)->ChooseFilterIndex(formatIndex);
  (*format)->SaveToFile(answer->FileName);
  return true;
}

// ---- the label -----------------------------------------------------------------------------

void TPloCommander::ShowValues() {
  TCustomPloPanel* panel = Panel();
  if (!panel) return;
  const TView3DOptions& view = *panel->View3DOptions();
  TCommanderValues values;
  values.Rotation = view.Rotation();
  values.Elevation = view.Elevation();
  values.HorizOffset = view.HorizOffset();
  values.VertOffset = view.VertOffset();
  values.Zoom = view.Zoom();
  if (const auto* axisPanel = dynamic_cast<const TCustomAxisPanel*>(panel)) values.Depth3D = axisPanel->Chart3DPercent();
  // A slice is shown only while dragging a valid slice of a pie series.
  if (auto* pie = dynamic_cast<TPieSeries*>(ICircledSeries); pie && FDraggingIndex >= 0 && FDraggingIndex < pie->Count()) {
    values.Slice = FDraggingIndex;
    values.Exploded = pie->ExplodedSlice(FDraggingIndex);
  }
  // The text depends on which mode button is down.
  SetLabel(CommanderValuesText(DefaultButton(), values));
}

// ---- the mouse -----------------------------------------------------------------------------

void TPloCommander::PloEvent(TPloEvent& event) {
  // A 3D-view change made elsewhere keeps the 3D button in step.
  if (dynamic_cast<TPloView3DEvent*>(&event)) {
    Sync3DButton();
    return;
  }
  auto* mouse = dynamic_cast<TPloMouseEvent*>(&event);
  if (!mouse || !Panel()) return;
  // Drag state lives between these handlers: down starts it, move steps it, up clears it.
  switch (mouse->Event) {
    case meDown: PanelMouseDown(*mouse); break;
    case meMove: PanelMouseMove(*mouse); break;
    case meUp: PanelMouseUp(); break;
  }
  // While a mode button is down the chart neither clicks, zooms nor pans.
  if (TCustomPloPanel* panel = Panel(); panel && !panel->CancelMouse()) panel->SetCancelMouse(ModeButtonDown());
}

void TPloCommander::PanelMouseDown(TPloMouseEvent& e) {
  FMouseButton = e.Button;
  IShift = e.Shift;
  const bool modeDown = ModeButtonDown();
  // With a mode down on a fully rotating canvas no series is picked, so the drag acts on the view.
  if (!(modeDown && FullRotationCanvas())) ICircledSeries = CircledSeriesAt(e.X, e.Y);
  auto* pie = dynamic_cast<TPieSeries*>(ICircledSeries);
  // With neither a pie nor a mode button down, no drag starts and the chart handles the mouse
  // itself.
  if (!pie && !modeDown) return;
  FDragging = true;
  FStart = TPoint(e.X, e.Y);
  FOldX = e.X;
  FOldY = e.Y;
  // The clicked slice's index, or -1 when not on a slice or not a pie.
  FDraggingIndex = pie ? pie->Clicked(e.X, e.Y) : -1;
  // Capture and cancel are taken only for a slice hit or with a mode down. A pie hit off its
  // slices drags without them.
  if (FDraggingIndex != -1 || modeDown) {
    Panel()->SetCancelMouse(true);
    Panel()->SetMouseCapture(true);
  }
}

void TPloCommander::PanelMouseMove(TPloMouseEvent& e) {
  if (!FDragging) return;
  // A series freed during the drag (by an event handler) is no longer touched.
  if (ICircledSeries && (!Chart() || Chart()->SeriesList().IndexOf(ICircledSeries) < 0)) {
    // Clearing the index stops DragExplode from touching the freed series.
    ICircledSeries = nullptr;
    FDraggingIndex = -1;
  }
  IShift = e.Shift;
  // While the step runs FDragging is false, so a move event raised by the step returns at once.
  FDragging = false;
  // The step is chosen from the down mode, the mouse button pressed at mouse down and the current
  // shift keys.
  switch (CommanderStep(DefaultButton(), FMouseButton, e.Shift)) {
    case TCommanderStep::Explode: DragExplode(e.X, e.Y); break;
    case TCommanderStep::Rotate: DragRotate(e.X, e.Y); break;
    case TCommanderStep::Move: DragMove(e.X, e.Y); break;
    case TCommanderStep::Zoom: DragZoom(e.Y); break;
    case TCommanderStep::Depth: DragDepth(e.X, e.Y); break;
  }
  // Re-armed for the next move.
  FDragging = true;
  // The label shows the values live during the drag.
  if (FLabelValues && !Vertical()) ShowValues();
}

void TPloCommander::PanelMouseUp() {
  TCustomPloPanel* panel = Panel();
  // Capture is released when a drag or a rotation was in progress.
  if (FDragging || IRotating) panel->SetMouseCapture(false);
  // With inertia above 0 the panel repaints once the drag ends.
  if (FDragging && FInertia > 0) panel->Invalidate();
  // All drag state is cleared, so the next mouse down starts fresh.
  ICircledSeries = nullptr;
  IRotating = false;
  FDragging = false;
  FDraggingIndex = -1;
}

void TPloCommander::DragRotate(int x, int y) {
  using namespace CommanderDrag;
  TCustomPloPanel& panel = *Panel();
  TView3DOptions& view = *panel.View3DOptions();
  // The view turns when 3D is on or no circled series is picked. A circled series in 2D turns
  // itself about its centre instead.
  if (panel.View3D() || !ICircledSeries) {
    Turn3DOn();
    view.SetOrthogonal(false);
    // A disallowed axis contributes a step of 0.
    const double dRot = FAllowRotationX ? RotationStep(FOldX, x, panel.Width()) : 0.0;
    const double dElev = FAllowRotationY ? ElevationStep(FOldY, y, panel.Height()) : 0.0;
    if (FAllowFull || FullRotationCanvas()) {
      // Shift on a fully rotating view tilts it, instead of rotating and elevating.
      if (IShift.Contains(ssShift)) {
        view.SetTiltFloat(WrapFullTurn(view.TiltFloat() + dElev));
      } else {
        view.SetRotationFloat(WrapFullTurn(view.RotationFloat() + dRot));
        view.SetElevationFloat(WrapFullTurn(view.ElevationFloat() + dElev));
      }
    } else {
      if (ICircledSeries) {
        // A 3D pie turns about its own centre: the view looks straight on.
        view.SetRotationFloat(360);
        // Perspective 0 keeps the pie undistorted while its own angle changes.
        view.SetPerspective(0);
        // The pie's angle is wrapped to a full turn and rounded to a whole degree.
        if (dRot != 0) ICircledSeries->SetRotationAngle(int(Round(WrapFullTurn(ICircledSeries->RotationAngle() + dRot))));
      } else {
        // Limited canvases step rotation and elevation through StepRotation and StepElevation.
        view.SetRotationFloat(StepRotation(view.RotationFloat(), dRot));
      }
      view.SetElevationFloat(StepElevation(view.ElevationFloat(), dElev));
    }
    IRotating = true;
  } else {
    // The pie turns by the angle swept about its centre from the previous mouse point to the new
    // one.
    const TPoint centre(ICircledSeries->CircleXCenter(), ICircledSeries->CircleYCenter());
    ICircledSeries->Rotate(SweptAngle(centre, TPoint(FOldX, FOldY), TPoint(x, y)));
  }
  // The point is stored so the next step measures from here.
  FOldX = x;
  FOldY = y;
}

void TPloCommander::DragMove(int x, int y) {
  // A fully rotating canvas moves without forcing 3D on.
  if (!FullRotationCanvas()) Turn3DOn();
  TView3DOptions& view = *Panel()->View3DOptions();
  // Example: x going from 100 to 110 moves the horizontal offset by +10 pixels.
  view.SetHorizOffsetFloat(view.HorizOffsetFloat() + (x - FOldX));
  view.SetVertOffsetFloat(view.VertOffsetFloat() + (y - FOldY));
  FOldX = x;
  FOldY = y;
}

void TPloCommander::DragZoom(int y) {
  if (!FullRotationCanvas()) Turn3DOn();
  TCustomPloPanel& panel = *Panel();
  TView3DOptions& view = *panel.View3DOptions();
  // The zoom step depends on the vertical movement and the chart's size.
  view.SetZoomFloat(CommanderDrag::StepZoom(view.ZoomFloat(), FOldY, y, panel.ChartWidth(), panel.ChartHeight()));
  FOldY = y;
}

void TPloCommander::DragDepth(int x, int y) {
  auto* axisPanel = dynamic_cast<TCustomAxisPanel*>(Panel());
  if (!axisPanel) return;
  Turn3DOn();
  // The depth is measured from the drag's start point, not from the previous point. An empty
  // result leaves the depth unchanged.
  if (const std::optional<int> percent =
          CommanderDrag::DepthPercent(FStart, TPoint(x, y), axisPanel->ChartWidth(), axisPanel->ChartHeight()))
    axisPanel->SetChart3DPercent(*percent);
}

void TPloCommander::DragExplode(int x, int y) {
  auto* pie = dynamic_cast<TPieSeries*>(ICircledSeries);
  if (!pie || FDraggingIndex < 0 || FDraggingIndex >= pie->Count()) return;
  // The explode percent is also measured from the drag's start, relative to the pie's circle size.
  pie->SetExplodedSlice(FDraggingIndex, CommanderDrag::ExplodePercent(FStart, TPoint(x, y), pie->CircleWidth(),
                                                                      pie->CircleHeight()));
}

// ---- streaming -----------------------------------------------------------------------------

PLO_PUBLISH(TCustomPloCommander, TCustomPanelNoCaption, table) {
  using C = TCustomPloCommander;
  // These defaults equal the constructor's size, so an unchanged toolbar leaves its size out of
  // the stream.
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, DefaultWidth);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, DefaultHeight);
  table.Component("Panel", &C::Panel, &C::SetPanel);
  table.Bool("Vertical", &C::Vertical, &C::SetVertical, false);
  // The gradient is streamed only when HasGradient says so. Reading it calls Gradient, which
  // creates it.
  table.Object("Gradient", [](C& c) -> TPersistent* { return c.Gradient(); }, &C::HasGradient);
  table.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, true);
  table.Bool("ParentShowHint", &C::ParentShowHint, &C::SetParentShowHint, false);
}

PLO_PUBLISH(TPloCommander, TCustomPloCommander, table) {
  using C = TPloCommander;
  table.Component("ChartEditor", &C::ChartEditor, &C::SetChartEditor);
  table.Component("Previewer", &C::Previewer, &C::SetPreviewer);
  table.Bool("EnablePieExploding", &C::EnablePieExploding, &C::SetEnablePieExploding, true);
  table.Bool("LabelValues", &C::LabelValues, &C::SetLabelValues, true);
  table.Integer("RotateInertia", &C::RotateInertia, &C::SetRotateInertia, 3);
  table.Event("OnEditedChart", &C::OnEditedChart);
  table.Event("OnSetLabel", &C::OnSetLabel);
}

void RegisterCommander() { RegisterClasses({&TPloCommander::StaticClass()}); }

}  // namespace plo
