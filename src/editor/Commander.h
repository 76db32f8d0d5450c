#pragma once
// The commander toolbar: a panel of speed buttons bound to one chart panel. Its mode
// buttons (Normal, Rotate, Move, Zoom, Depth) turn mouse drags on the panel into changes of
// the 3D view; its other buttons switch 3D, open the chart editor and the print preview,
// copy the chart to the clipboard and save it. A label shows what a drag does and the
// values it changes.
//
// The commander listens to the bound panel's mouse events (TCustomPloPanel's listeners)
// and, while a mode button is down, sets the panel's CancelMouse so that the chart's own
// click, zoom and panning handling does not run for that press.
#include "canvas/Attributes.h"
#include "editor/CommanderSteps.h"
#include "panel/PloPanel.h"

#include <memory>
#include <vector>

namespace plo {

class TBevel;
class TChartEditor;
class TChartPreviewer;
class TCircledSeries;
class TCustomChart;
class TLabel;
class TSpeedButton;

// The panel part of a commander: its bound panel, orientation and background gradient.
class TCustomPloCommander : public TCustomPanelNoCaption, public IPloEventListener {
  PLO_CLASS(TCustomPloCommander)
public:
  explicit TCustomPloCommander(TComponent* owner);
  ~TCustomPloCommander() override;

  // The chart panel the toolbar works on; null unbinds it. Binding registers the
  // commander with the panel's listeners and free notification and enables the controls.
  TCustomPloPanel* Panel() const { return FPanel; }
  void SetPanel(TCustomPloPanel* panel);
  // Buttons one under the other along the left edge instead of side by side along the top.
  bool Vertical() const { return FVertical; }
  void SetVertical(bool value);
  // The background inside the bevels; created on first read, invisible.
  TPloGradient* Gradient();
  bool HasGradient() const { return FGradient != nullptr; }
  void SetGradient(const TPloGradient& value) { Gradient()->Assign(value); }
  // ShowHint follows the parent's while this is on; setting ShowHint turns it off.
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool value);

  // Without a Panel after loading: the parent when it is a chart panel, else the first
  // chart panel among the parent's components.
  void Loaded() override;
  void SetParent(TWinControl* parent) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void Paint() override;
  void HintChanged() override;
  // The panel changed (bound, unbound, or freed): enable the controls for it.
  virtual void PanelChanged() {}
  // The controls go along the new orientation.
  virtual void OrientationChanged() {}

  TMouseButton FMouseButton = mbLeft;  // the button of the current press
  bool FDragging = false;

private:
  void TakeParentShowHint();

  TCustomPloPanel* FPanel = nullptr;
  std::unique_ptr<TPloGradient> FGradient;
  bool FVertical = false;
  bool FParentShowHint = true;
  bool FTakingParentShowHint = false;
  bool FShownHint = false;  // ShowHint as last seen, to tell its changes from the hint's
};

// The commander toolbar with its buttons and label.
class TPloCommander : public TCustomPloCommander {
  PLO_CLASS(TPloCommander)
public:
  // The standard controls, the Normal button pressed.
  explicit TPloCommander(TComponent* owner);
  ~TPloCommander() override;

  // Frees the commander's controls and creates `controls` in order, placed from the
  // leading edge: 29 pixels per control, 6 per separator.
  void CreateControls(const std::vector<TCommanderControls>& controls);
  // A flat 25 × 25 speed button at `pos` along the toolbar with the hint, the group
  // (0: a plain button), all-up allowed, down, and the glyph of the SVG resource named
  // `resourceName` (":/plotwise/commander/<name>.svg").
  TSpeedButton* CreateButton(int pos, const QString& hint, int groupIndex, const QString& resourceName,
                             const TNotifyEv::THandler& onClick);
  // A separator line at `pos`, across the toolbar.
  TBevel* CreateBevel(int pos);
  // An empty label at `pos` in the library's default font and `color`.
  TLabel* CreateLabel(int pos, TColor color);
  // Places the visible controls again from the leading edge.
  void RepositionControls();
  // Writes the values of the pressed mode into the label (through OnSetLabel), or hides
  // the label when LabelValues is off or the toolbar is vertical.
  void ShowValues();

  // The pressed mode button (tcbNormal when none is down); setting a mode kind presses its
  // button, other kinds are ignored.
  TCommanderControls DefaultButton() const;
  void SetDefaultButton(TCommanderControls value);

  // ---- settings
  // Free rotation in every direction (elevation and rotation wrap, Shift tilts).
  bool FullRotation() const { return FAllowFull; }
  void SetFullRotation(bool value) { FAllowFull = value; }
  bool AllowRotationX() const { return FAllowRotationX; }
  void SetAllowRotationX(bool value) { FAllowRotationX = value; }
  bool AllowRotationY() const { return FAllowRotationY; }
  void SetAllowRotationY(bool value) { FAllowRotationY = value; }
  // An editor component used by the Edit button instead of the default editor.
  TChartEditor* ChartEditor() const { return FEditor; }
  void SetChartEditor(TChartEditor* value);
  // A previewer component used by the Print button instead of the default preview.
  TChartPreviewer* Previewer() const { return FPreviewer; }
  void SetPreviewer(TChartPreviewer* value);
  // In Normal mode, dragging a pie slice pulls it out.
  bool EnablePieExploding() const { return FEnablePieExp; }
  void SetEnablePieExploding(bool value) { FEnablePieExp = value; }
  // Show the values during a drag.
  bool LabelValues() const { return FLabelValues; }
  void SetLabelValues(bool value);
  // Above 0: the panel repaints after a drag.
  int RotateInertia() const { return FInertia; }
  void SetRotateInertia(int value) { FInertia = CheckedInteger("RotateInertia", value); }

  // ---- the controls (null when not created or freed)
  TSpeedButton* ButtonCopy() const { return FButtonCopy; }
  TSpeedButton* ButtonDepth() const { return FButtonDepth; }
  TSpeedButton* ButtonEdit() const { return FButtonEdit; }
  TSpeedButton* ButtonMove() const { return FButtonMove; }
  TSpeedButton* ButtonNormal() const { return FButtonNormal; }
  TSpeedButton* ButtonPrint() const { return FButtonPrint; }
  TSpeedButton* ButtonRotate() const { return FButtonRotate; }
  TSpeedButton* ButtonSave() const { return FButtonSave; }
  TSpeedButton* ButtonZoom() const { return FButtonZoom; }
  TSpeedButton* Button3D() const { return FButton3D; }
  TLabel* LabelText() const { return FLabel; }

  // ---- what the buttons do (also callable from code)
  void DoNormal();
  void DoRotate() { ModeClicked(tcbRotate); }
  void DoMove() { ModeClicked(tcbMove); }
  void DoZoom() { ModeClicked(tcbZoom); }
  void DoDepth() { ModeClicked(tcbDepth); }
  void Do3D();
  void DoEdit();
  void DoPrint();
  void DoCopy();
  // Asks for a file through the dialog provider and writes the chart there: the native
  // format with its data for the first filter entry, else the picture format that owns
  // the chosen entry. False when the user cancels.
  bool DoSave();

  // Sender, the chart edited.
  TEvent<TPersistent*, TCustomChart*> OnEditedChart;
  // Sender, the label text about to be shown (may be changed).
  TEvent<TPersistent*, QString&> OnSetLabel;

  void PloEvent(TPloEvent& event) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void PanelChanged() override;
  void OrientationChanged() override;
  void Resize() override;
  void HintChanged() override;

private:
  struct TControlSlot {
    TCommanderControls Kind;
    TControl* Control;
  };
  void FreeControls();
  TControl* CreateControl(TCommanderControls kind, int pos);
  TSpeedButton* ModeButton(TCommanderControls kind) const;
  void PlaceControl(TControl& control, TCommanderControls kind, int pos);
  void EnableControls();
  void ModeClicked(TCommanderControls mode);
  void SetLabel(QString text);
  bool AxisPanel() const;
  TCustomChart* Chart() const;
  // The pie-like series a press at (x, y) concerns: the one under it, else the first
  // active one (none when pie exploding is off or the panel is not a chart).
  TCircledSeries* CircledSeriesAt(int x, int y) const;
  TCircledSeries* FirstActiveCircledSeries() const;
  bool ModeButtonDown() const;
  bool FullRotationCanvas() const;
  // Turns the panel's 3D view on and presses the 3D button.
  void Turn3DOn();
  void Sync3DButton();

  // ---- the mouse
  void PanelMouseDown(TPloMouseEvent& e);
  void PanelMouseMove(TPloMouseEvent& e);
  void PanelMouseUp();
  void DragRotate(int x, int y);
  void DragMove(int x, int y);
  void DragZoom(int y);
  void DragDepth(int x, int y);
  void DragExplode(int x, int y);

  std::vector<TControlSlot> FControls;
  bool FAllowFull = false;
  TSpeedButton* FButtonCopy = nullptr;
  TSpeedButton* FButtonDepth = nullptr;
  TSpeedButton* FButtonEdit = nullptr;
  TSpeedButton* FButtonMove = nullptr;
  TSpeedButton* FButtonNormal = nullptr;
  TSpeedButton* FButtonPrint = nullptr;
  TSpeedButton* FButtonRotate = nullptr;
  TSpeedButton* FButtonSave = nullptr;
  TSpeedButton* FButtonZoom = nullptr;
  TSpeedButton* FButton3D = nullptr;
  TChartEditor* FEditor = nullptr;
  TChartPreviewer* FPreviewer = nullptr;
  bool FEnablePieExp = true;
  TLabel* FLabel = nullptr;
  bool FLabelValues = true;
  int FDraggingIndex = -1;
  int FInertia = 3;
  TPoint FStart;  // where the drag began (depth and explode measure from it)
  int FOldX = 0, FOldY = 0;
  TShiftState IShift;
  TCircledSeries* ICircledSeries = nullptr;
  bool IRotating = false;
  bool FAllowRotationX = true, FAllowRotationY = true;
};

void RegisterCommander();

}  // namespace plo
