#pragma once
// The controls layer: TControl (bounds, alignment, colour, font, cursor, hint, mouse
// handlers), TWinControl (a window: a QWidget created on demand that forwards Qt's paint,
// mouse, wheel, key, focus, enter/leave and resize events to the control's virtual
// handlers), TCustomControl (paints through a TCanvas) and TCustomPanel (bevels, border
// width, caption).
//
// Every call from Qt into a control runs under ProtectedCall: an exception raised by a
// handler is handed to Application's exception handler and never crosses Qt's event loop.
//
// Coordinates are client pixels of the control: X to the right, Y downwards, (0, 0) the
// top-left pixel of the client area.
#include "platform/Graphics.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class QCursor;
class QEvent;

namespace plo {

class TWinControl;
class TCustomForm;

// ---- input vocabulary ------------------------------------------------------------------

PLO_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
PLO_ENUM(TShiftStateFlag, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
using TShiftState = TSet<TShiftStateFlag>;

// Virtual key codes. Letters and digits are their upper-case character codes ('A', '0').
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_HELP = 0x2F;
constexpr int VK_NUMPAD0 = 0x60;  // VK_NUMPAD0 + n for keypad digit n
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SEPARATOR = 0x6C;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_F1 = 0x70;  // VK_F1 + n - 1 for Fn, up to F24
constexpr int VK_F2 = 0x71;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;

// The virtual key of a Qt key (with the keypad flag for keypad digits and operators);
// 0 for keys that have none.
int QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The shift state of Qt's modifiers and pressed buttons.
TShiftState QtToShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

// ---- cursors ---------------------------------------------------------------------------

// A cursor number: the negative ones are the platform's standard cursors, positive ones
// are registered with Screen->SetCursors (the library's own, e.g. its hand cursor 2020).
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = crSizeAll;

// Cursor identifiers ("crDefault", "crHandPoint", ...) for streaming.
const TIdentMap& CursorIdents();

// ---- layout and appearance -------------------------------------------------------------

// Where a drag over a control is: it came in, it left, or it moved inside.
PLO_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove)
PLO_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
PLO_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
using TPanelBevel = TBevelCut;
PLO_ENUM(TBorderStyle, bsNone, bsSingle)
PLO_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)

// What a control does by itself (the platform's control style flags).
PLO_ENUM(TControlStyleFlag, csAcceptsControls, csCaptureMouse, csClickEvents, csFramed, csSetCaption, csOpaque,
         csDoubleClicks, csParentBackground)
using TControlStyle = TSet<TControlStyleFlag>;

// Draws a 3D frame of `width` pixels inside `rect`: the top and left edges in topColor,
// the bottom and right edges in bottomColor. On return `rect` is the area inside it.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

// ---- events ----------------------------------------------------------------------------

using TNotifyEv = TEvent<TPersistent*>;
using TMouseEvent = TEvent<TPersistent*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TEvent<TPersistent*, TShiftState, int, int>;
// Sender, Shift, WheelDelta (120 per notch, positive away from the user), MousePos in
// client coordinates, Handled.
using TMouseWheelEvent = TEvent<TPersistent*, TShiftState, int, TPoint, bool&>;
// Sender, Key (a virtual key; set it to 0 to consume the key), Shift.
using TKeyEvent = TEvent<TPersistent*, int&, TShiftState>;
// Sender, Key (the character; set it to 0 to consume it).
using TKeyPressEvent = TEvent<TPersistent*, QChar&>;
// Sender, Source (the control the drag started from; null for a drag from elsewhere), X,
// Y, State, Accept (whether a drop here would be taken; starts true when the handler is
// assigned).
using TDragOverEvent = TEvent<TPersistent*, TPersistent*, int, int, TDragState, bool&>;
// Sender, Source, X, Y.
using TDragDropEvent = TEvent<TPersistent*, TPersistent*, int, int>;
// Sender, Target (the control that took the drop; null when none did), X, Y in the
// target's client coordinates (0 without a target).
using TEndDragEvent = TEvent<TPersistent*, TPersistent*, int, int>;

// Runs `fn`; any exception it raises is handed to Application's handler. Every place where
// Qt calls into the library goes through it.
void ProtectedCall(TPersistent* sender, const std::function<void()>& fn) noexcept;

// The link from a window widget back to its control. Every widget a TWinControl creates
// (its own, or a standard Qt widget it wraps) carries one: FindControl follows it, and the
// control cuts it before deleting the widget, so late events go nowhere.
class TControlWindow {
public:
  explicit TControlWindow(TWinControl* control) : FControl(control) {}
  virtual ~TControlWindow() = default;
  TControlWindow(const TControlWindow&) = delete;
  TControlWindow& operator=(const TControlWindow&) = delete;
  TWinControl* Control() const { return FControl; }
  void Detach() { FControl = nullptr; }

private:
  TWinControl* FControl;
};

// For a wrapped standard Qt widget: hands one of its Qt events to the control's handlers
// (mouse, wheel, keys, focus, enter and leave, size and position), each under
// ProtectedCall, before the widget itself sees it. True when the control consumed it (a
// key it set to 0, a wheel it handled): the widget must not see it then. Clicks are the
// widget's own (its signal calls Click), so such controls leave csClickEvents out.
bool ForwardWindowEvent(TWinControl* control, QEvent* event);

// Inside a paint event of `window`: runs `paint` with `canvas` drawing on the window from a
// fresh device state (no clip, no transform left by a paint that failed half-way). The
// canvas has no device afterwards, also when `paint` raises.
void PaintOnWindow(TCanvas& canvas, QWidget* window, const std::function<void()>& paint);

// ---- TControl --------------------------------------------------------------------------

class TControl : public TComponent {
  PLO_CLASS(TControl)
public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // The window that contains this control (not its owner, which frees it).
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* parent) override;

  // ---- bounds (in the parent's client coordinates)
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int v) { SetBounds(CheckedInteger("Left", v), FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, CheckedInteger("Top", v), FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, CheckedInteger("Width", v), FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, CheckedInteger("Height", v)); }
  // Negative sizes become 0. A size change calls Resize (not while loading).
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return TRect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect() const { return TRect(0, 0, FWidth, FHeight); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  // Client coordinates to screen coordinates and back (through the parents' positions
  // and the top-level window's position on the screen).
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  // The control's position inside the top-level window's client area.
  TPoint ClientOrigin() const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign value);

  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and every parent visible, up to a shown top-level window.
  virtual bool Showing() const;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);

  TColor Color() const { return FColor; }
  // Sets ParentColor to false.
  void SetColor(TColor value);
  bool ParentColor() const { return FParentColor; }
  // True takes the parent's colour now and whenever it changes.
  void SetParentColor(bool value);

  // The control's font (owned). Changing it sets ParentFont to false.
  TFont* Font() { return &FFont; }
  const TFont* Font() const { return &FFont; }
  void SetFont(const TFont& font) { FFont.Assign(font); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);

  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);
  QString Hint() const { return FHint; }
  void SetHint(const QString& value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& value);

  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle value) { FControlStyle = value; }

  // Repainting: Invalidate asks for a paint later; Update paints what was invalidated
  // now; Repaint does both. Refresh is Repaint.
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }

  // The mouse stays with this control while a button is held.
  bool MouseCapture() const;
  void SetMouseCapture(bool value);

  void Loaded() override;

  // ---- events
  TNotifyEv OnClick;
  TNotifyEv OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TNotifyEv OnMouseEnter;
  TNotifyEv OnMouseLeave;
  TNotifyEv OnResize;

  // ---- handlers (called by the window with client coordinates; descendants override
  // them and call the inherited one to fire the events)
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // True when the wheel was handled (then the parent does not see it).
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void Resize();

protected:
  friend class TWinControl;
  virtual void ColorChanged();
  virtual void FontChanged();
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  virtual void CursorChanged();
  virtual void HintChanged();
  virtual void CaptionChanged();
  // The bounds changed (the window follows in TWinControl).
  virtual void BoundsChanged();
  // The parent's colour or font changed.
  void ParentColorChanged();
  void ParentFontChanged();
  // Asks the parent to lay its aligned children out again.
  void RequestAlign();
  // The bounds set by alignment, without asking for another alignment.
  void SetAlignedBounds(const TRect& r);
  bool FClicked = false;  // left button went down on this control: the next up clicks

private:
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  TColor FColor = clWindow;
  bool FParentColor = true;
  TFont FFont;
  bool FParentFont = true;
  bool FSettingParentFont = false;
  TCursor FCursor = crDefault;
  QString FHint;
  bool FShowHint = false;
  QString FCaption;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  bool FAligning = false;
};

// ---- TWinControl -----------------------------------------------------------------------

class TWinControl : public TControl {
  PLO_CLASS(TWinControl)
public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The child controls, in insertion order.
  int ControlCount() const { return int(FControls.size()); }
  TControl* Controls(int index) const;
  bool ContainsControl(const TControl* control) const;
  // The children a stream stores inside this control's record: those it owns.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

  // ---- the window
  bool HandleAllocated() const { return !FHandle.isNull(); }
  // The window, created (with its parents' windows and its children's) when first asked.
  QWidget* Handle();
  void HandleNeeded() { (void)Handle(); }
  void DestroyHandle();
  // A region outside which the window is not drawn and takes no input (rounded corners);
  // nullopt removes it. Kept while the window does not exist and applied when it does.
  void SetWindowRegion(const std::optional<TRegion>& region);
  const std::optional<TRegion>& WindowRegion() const { return FWindowRegion; }
  // What a Qt layout holding the window is told (pixels): the size it prefers, the
  // smallest it can use, and whether it takes the room left over in both directions.
  // A negative width or height leaves Qt's own answer.
  struct TWindowSizing {
    TSize Preferred{-1, -1};
    TSize Minimum{-1, -1};
    bool Expanding = false;
  };
  virtual TWindowSizing WindowSizing() const { return {}; }

  // ---- focus and keyboard
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value);
  // Position in the parent's tab order, 0-based; -1 for a control without parent.
  int TabOrder() const;
  void SetTabOrder(int value);
  bool Focused() const;
  // Visible, enabled and every parent too.
  virtual bool CanFocus() const;
  virtual void SetFocus();

  TNotifyEv OnEnter;
  TNotifyEv OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  virtual void KeyDown(int& key, TShiftState shift);
  virtual void KeyUp(int& key, TShiftState shift);
  virtual void KeyPress(QChar& key);

  // ---- drag and drop
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TNotifyEv OnStartDrag;
  TEndDragEvent OnEndDrag;

  // Drags this control: OnStartDrag, Qt's drag until the mouse is released or the drag
  // cancelled, then OnEndDrag with the control that took the drop.
  void BeginDrag();
  // A drag from `source` is over the window at (x, y); `accept` says whether a drop here
  // would be taken.
  virtual void DragOver(TPersistent* source, int x, int y, TDragState state, bool& accept);
  virtual void DragDrop(TPersistent* source, int x, int y);
  virtual void DoStartDrag();
  virtual void DoEndDrag(TPersistent* target, int x, int y);
  virtual void DoEnter();
  virtual void DoExit();

  // ---- alignment
  // Lays the aligned children out inside the client rectangle: top, bottom, left and
  // right ones in that order take strips off its edges, client ones fill what is left.
  virtual void AlignControls(TRect& rect);
  // The part of the client rectangle that aligned children share (the whole of it here).
  virtual void AdjustClientRect(TRect& rect) const { (void)rect; }
  void Realign();
  void DisableAlign() { ++FAlignDisabled; }
  void EnableAlign();

  void Invalidate() override;
  // Asks the window to paint only `rect` (client pixels) again.
  void InvalidateRect(const TRect& rect);
  void Update() override;
  void Repaint() override;
  bool Showing() const override;

protected:
  friend class TControl;
  friend struct TWindowEvents;
  // Creates the window widget; descendants that wrap a Qt widget override it.
  virtual QWidget* CreateWidget(QWidget* parentWidget);
  // The window exists: copy the control's state into it.
  virtual void InitializeHandle();
  // True for windows without a parent window that show on screen (forms).
  virtual bool IsTopLevelWindow() const { return false; }
  // A top-level window that sees its children's keys first (a form's KeyPreview).
  virtual bool PreviewsKeys() const { return false; }
  // The top-most parent (this control when it has none).
  TWinControl* TopParent();
  virtual void InsertControl(TControl* control);
  virtual void RemoveControl(TControl* control);

  // Qt events, already translated; each runs under ProtectedCall.
  virtual void PaintWindow(const TRect& updateRect);
  void WindowMouseDown(TMouseButton button, TShiftState shift, int x, int y, bool doubleClick);
  void WindowMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void WindowMouseMove(TShiftState shift, int x, int y);
  // True when the control or one of its parents handled it.
  bool WindowMouseWheel(TShiftState shift, int delta, TPoint pos);
  // False when the key was consumed.
  bool WindowKeyDown(int& key, TShiftState shift);
  bool WindowKeyUp(int& key, TShiftState shift);
  bool WindowKeyPress(QChar& key);
  // DragOver with Accept starting true when OnDragOver is assigned; true when accepted.
  bool WindowDragOver(TPersistent* source, int x, int y, TDragState state);
  void WindowResized(int width, int height);
  void WindowMoved(int left, int top);
  // The window closes (top-level windows); false keeps it open.
  virtual bool WindowCloseQuery() { return true; }

  void ColorChanged() override;
  void FontChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void CursorChanged() override;
  void HintChanged() override;
  void CaptionChanged() override;
  void BoundsChanged() override;
  void UpdateWidgetVisibility();
  void UpdateTabOrder();

  bool FInvalidated = false;

private:
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;  // window children in tab order
  QPointer<QWidget> FHandle;
  std::optional<TRegion> FWindowRegion;
  bool FTabStop = false;
  int FPendingTabOrder = -1;  // asked for before the control had a parent
  int FAlignDisabled = 0;
  bool FAlignPending = false;
  bool FSyncingFromWindow = false;
};

// ---- TCustomControl ----------------------------------------------------------------------

// A window that paints itself: during Qt's paint event Canvas draws on the window and
// Paint is called. Outside a paint the canvas has no device (drawing does nothing; text
// measurement works).
class TCustomControl : public TWinControl {
  PLO_CLASS(TCustomControl)
public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;

  TCanvas* Canvas() { return FCanvas.get(); }
  // True while Paint runs.
  bool Painting() const { return FPainting; }

protected:
  virtual void Paint();
  void PaintWindow(const TRect& updateRect) override;

private:
  std::unique_ptr<TCanvas> FCanvas;
  bool FPainting = false;
};

// ---- TCustomPanel ------------------------------------------------------------------------

// A container with an outer and an inner bevel, a border of BorderWidth pixels in the panel
// colour between them and a caption.
class TCustomPanel : public TCustomControl {
  PLO_CLASS(TCustomPanel)
public:
  explicit TCustomPanel(TComponent* owner);

  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int value);  // at least 1
  int BorderWidth() const { return FBorderWidth; }
  // 0 … BorderWidthLimit pixels, more than any screen shows.
  static constexpr int BorderWidthLimit = 10000;
  void SetBorderWidth(int value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool value) { FFullRepaint = value; }

  // Children align inside the bevels and the border.
  void AdjustClientRect(TRect& rect) const override;
  TNotifyEv OnPaint;

protected:
  void Paint() override;
  // Repaints and lays the children out again after a change of a frame property.
  void FrameChanged();

private:
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  TAlignment FAlignment = taCenter;
  bool FFullRepaint = true;
};

// The control (or form) whose window is `widget`, or null.
TWinControl* FindControl(const QWidget* widget);

// Registers the controls' classes.
void RegisterControls();

}  // namespace plo
