/*
 * Connects Qt widgets to a component-style control tree. Qt keys, modifiers and mouse buttons are
 * turned into the library's virtual keys and shift states, and each widget event goes through
 * TWindowEvents into TWinControl's Window* handlers under ProtectedCall, so exceptions from
 * handlers go to Application instead of Qt. TControl holds bounds, alignment, colour, font,
 * cursor, hint and caption, and reports changes through virtual *Changed hooks that TWinControl
 * overrides to update its widget. TWinControl owns the child and tab lists and creates its QWidget
 * lazily in Handle; DestroyHandle removes child widgets before its own, and Realign lays out
 * aligned children, waiting while alignment is disabled, loading or destroying. TCustomControl
 * paints through a canvas bound to the widget only during painting; TCustomPanel draws bevels,
 * border and caption, and shrinks its client area by that frame.
 */
#include "platform/Controls.h"

#include "platform/Forms.h"
#include "platform/PlatformConsts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <array>

namespace plo {

// ---- input vocabulary ------------------------------------------------------------------

int QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  // The keypad flag chooses between numeric-pad codes and the main-row or punctuation meaning of
  // the same Qt key.
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  // Main-row digits keep their Qt code, which equals '0'..'9'; keypad digits are offset from
  // VK_NUMPAD0, so keypad 7 gives VK_NUMPAD0 + 7.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : qtKey;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;  // same codes: 'A'..'Z'
  // Both sets number F1..F24 in one run, so F5 maps to VK_F1 + 4.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    // Backtab is what Qt reports for Shift+Tab; it becomes VK_TAB and the Shift travels in the
    // shift state.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // These operators become virtual keys only on the keypad; from the main keyboard they return 0
    // and reach the control only as characters through KeyPress.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Plus: return keypad ? VK_ADD : 0;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : 0;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0;
    // 0 means no virtual key: KeyDown skips straight to the characters and KeyUp reports the key
    // as not consumed.
    default: return 0;
  }
}

// Only Shift, Alt and Ctrl and the left, right and middle buttons are carried over; any other
// modifier or button is dropped.
TShiftState QtToShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s;
  if (modifiers.testFlag(Qt::ShiftModifier)) s.Include(ssShift);
  if (modifiers.testFlag(Qt::AltModifier)) s.Include(ssAlt);
  if (modifiers.testFlag(Qt::ControlModifier)) s.Include(ssCtrl);
  if (buttons.testFlag(Qt::LeftButton)) s.Include(ssLeft);
  if (buttons.testFlag(Qt::RightButton)) s.Include(ssRight);
  if (buttons.testFlag(Qt::MiddleButton)) s.Include(ssMiddle);
  return s;
}

namespace {

// Each cursor constant paired with its streamed name; CursorToIdent and IdentToCursor search this
// table in both directions.
const TIdentMapEntry CursorNames[] = {
    {crDefault, "crDefault"},   {crNone, "crNone"},         {crArrow, "crArrow"},         {crCross, "crCross"},
    {crIBeam, "crIBeam"},       {crSizeNESW, "crSizeNESW"}, {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},     {crUpArrow, "crUpArrow"},   {crHourGlass, "crHourGlass"}, {crDrag, "crDrag"},
    {crNoDrop, "crNoDrop"},     {crHSplit, "crHSplit"},     {crVSplit, "crVSplit"},       {crMultiDrag, "crMultiDrag"},
    {crSQLWait, "crSQLWait"},   {crNo, "crNo"},             {crAppStart, "crAppStart"},   {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"}, {crSize, "crSize"},
};

// Plain functions with the signatures that TIdentMap stores, so CursorIdents can be built from two
// function pointers.
bool CursorToIdent(int value, QString& ident) { return IntToIdent(value, ident, CursorNames); }
bool IdentToCursor(const QString& ident, int& value) { return IdentToInt(ident, value, CursorNames); }

// Any button other than these three gives nullopt, which lets the widget hand the press or release
// back to QWidget.
std::optional<TMouseButton> QtToMouseButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return std::nullopt;
  }
}

}  // namespace

// A function-local static, built on the first call and shared by every later caller.
const TIdentMap& CursorIdents() {
  static const TIdentMap map{&CursorToIdent, &IdentToCursor};
  return map;
}

// Draws width nested one-pixel rings, top and left edges in topColor and bottom and right in
// bottomColor, and leaves rect shrunk by width on every side so the caller can draw the next ring
// or fill inside it; the pen's colour, width and style are restored at the end.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  TPen* pen = canvas.Pen();
  const TColor oldColor = pen->Color();
  const int oldWidth = pen->Width();
  const TPenStyle oldStyle = pen->Style();
  pen->SetWidth(1);
  pen->SetStyle(psSolid);
  // The frame's lines run through the last column and row inside the rectangle.
  --rect.Right;
  --rect.Bottom;
  for (int i = 0; i < width; ++i) {
    const TPoint topLeft(rect.Left, rect.Top), topRight(rect.Right, rect.Top);
    const TPoint bottomLeft(rect.Left, rect.Bottom), bottomRight(rect.Right, rect.Bottom);
    pen->SetColor(topColor);
    const TPoint upper[] = {bottomLeft, topLeft, topRight};
    canvas.Polyline(upper);  // the end pixel (top right) is left to the lower line
    pen->SetColor(bottomColor);
    // The end point lies one column beyond bottomLeft, so the lower line runs along the whole
    // bottom row out to the left edge.
    const TPoint lower[] = {topRight, bottomRight, TPoint(bottomLeft.X - 1, bottomLeft.Y)};
    canvas.Polyline(lower);
    // Each ring moves one pixel inward on all four sides.
    rect = InflateRect(rect, -1, -1);
  }
  // Undoing the earlier decrement gives the exclusive right and bottom form again: (0,0,10,10)
  // with width 2 becomes (0,0,9,9), then (2,2,7,7) after two rings, and (2,2,8,8) here.
  ++rect.Right;
  ++rect.Bottom;
  pen->SetColor(oldColor);
  pen->SetWidth(oldWidth);
  pen->SetStyle(oldStyle);
}

// Runs fn and hands any exception to Application->HandleException with sender, so no exception
// from a handler propagates into Qt's event dispatch.
void ProtectedCall(TPersistent* sender, const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (...) {
    Application->HandleException(sender, std::current_exception());
  }
}

// ---- the window widget ---------------------------------------------------------------

// Qt's events translated to the control's window handlers, each under ProtectedCall: the
// one translation that the library's own window widget and the wrapped standard widgets
// share.
struct TWindowEvents {
  // False when the button is none of the three the library knows.
  static bool MouseDown(TWinControl* c, const QMouseEvent* e, bool doubleClick) {
    // A Qt button outside left, right and middle makes MouseDown return false, so the caller can
    // leave the event to QWidget.
    const auto b = QtToMouseButton(e->button());
    if (!b) return false;
    // toPoint rounds Qt's fractional position to whole pixels in the widget's coordinates.
    const QPoint p = e->position().toPoint();
    // During a press, e->buttons() already includes the button being pressed, so the shift state
    // shows it as held.
    const TShiftState s = QtToShiftState(e->modifiers(), e->buttons());
    ProtectedCall(c, [&] { c->WindowMouseDown(*b, s, p.x(), p.y(), doubleClick); });
    return true;
  }
  static bool MouseUp(TWinControl* c, const QMouseEvent* e) {
    const auto b = QtToMouseButton(e->button());
    if (!b) return false;
    const QPoint p = e->position().toPoint();
    const TShiftState s = QtToShiftState(e->modifiers(), e->buttons());
    ProtectedCall(c, [&] { c->WindowMouseUp(*b, s, p.x(), p.y()); });
    return true;
  }
  static void MouseMove(TWinControl* c, const QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const TShiftState s = QtToShiftState(e->modifiers(), e->buttons());
    ProtectedCall(c, [&] { c->WindowMouseMove(s, p.x(), p.y()); });
  }
  // True when the control or one of its parents handled the wheel (WindowMouseWheel walks
  // up the parents).
  static bool Wheel(TWinControl* c, const QWheelEvent* e) {
    const QPoint angle = e->angleDelta();
    // The vertical delta wins; a purely horizontal scroll with angleDelta (120, 0) reports 120.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const QPoint p = e->position().toPoint();
    const TShiftState s = QtToShiftState(e->modifiers(), e->buttons());
    bool handled = false;
    ProtectedCall(c, [&] { handled = c->WindowMouseWheel(s, delta, TPoint(p.x(), p.y())); });
    return handled;
  }
  // The key as a virtual key, then its characters; true when the control consumed either.
  static bool KeyDown(TWinControl* c, const QKeyEvent* e) {
    // Not const because WindowKeyDown takes it by reference and a handler may set it to 0.
    int key = QtKeyToVirtualKey(e->key(), e->modifiers());
    const TShiftState s = QtToShiftState(e->modifiers());
    const QString text = e->text();
    bool consumed = false;
    ProtectedCall(c, [&] {
      // WindowKeyDown returns false when a handler zeroed the key; the key then counts as consumed
      // and its text is not delivered as characters.
      if (key != 0 && !c->WindowKeyDown(key, s)) {
        consumed = true;
        return;
      }
      // Each character of the text goes through WindowKeyPress on its own, null characters
      // skipped; consumed becomes true if any one of them was cleared by a handler.
      for (QChar ch : text) {
        if (ch.isNull()) continue;
        if (!c->WindowKeyPress(ch)) consumed = true;
      }
    });
    return consumed;
  }
  static bool KeyUp(TWinControl* c, const QKeyEvent* e) {
    int key = QtKeyToVirtualKey(e->key(), e->modifiers());
    const TShiftState s = QtToShiftState(e->modifiers());
    // A key with no virtual key sends no key-up to the control and counts as not consumed.
    if (key == 0) return false;
    bool consumed = false;
    ProtectedCall(c, [&] { consumed = !c->WindowKeyUp(key, s); });
    return consumed;
  }
  // Enter and move: the control decides whether a drop at the position is taken.
  static void DragOver(TWinControl* c, QDragMoveEvent* e, TDragState state) {
    const QPoint p = e->position().toPoint();
    bool accept = false;
    // The source is null when the drag comes from another program; accept stays false if the
    // handler throws.
    ProtectedCall(c, [&] { accept = c->WindowDragOver(DragSource(e), p.x(), p.y(), state); });
    // Accepting the proposed action tells Qt a drop is allowed here; ignoring tells it a drop is
    // not taken at this position.
    if (accept)
      e->acceptProposedAction();
    else
      e->ignore();
  }
  // Qt tells no position when a drag leaves; the cursor's is the last one.
  static void DragLeave(TWinControl* c) {
    // Handle() returns the control's widget, which sent the leave event; the global cursor is
    // mapped into its client coordinates.
    const QPoint p = c->Handle()->mapFromGlobal(QCursor::pos());
    // A leave has no source and its accept result is not used.
    ProtectedCall(c, [&] { c->WindowDragOver(nullptr, p.x(), p.y(), dsDragLeave); });
  }
  static void Drop(TWinControl* c, QDropEvent* e) {
    const QPoint p = e->position().toPoint();
    ProtectedCall(c, [&] { c->DragDrop(DragSource(e), p.x(), p.y()); });
    // The drop is always accepted after DragDrop, whatever OnDragDrop did.
    e->acceptProposedAction();
  }
  // The control whose window the drag came from; null for a drag from another program.
  static TWinControl* DragSource(const QDropEvent* e) { return FindControl(qobject_cast<QWidget*>(e->source())); }
  static void Enter(TWinControl* c) { ProtectedCall(c, [&] { c->DoEnter(); }); }
  static void Exit(TWinControl* c) { ProtectedCall(c, [&] { c->DoExit(); }); }
  static void MouseEnter(TWinControl* c) { ProtectedCall(c, [&] { c->MouseEnter(); }); }
  static void MouseLeave(TWinControl* c) { ProtectedCall(c, [&] { c->MouseLeave(); }); }
  static void Resized(TWinControl* c, QSize size) {
    ProtectedCall(c, [&] { c->WindowResized(size.width(), size.height()); });
  }
  static void Moved(TWinControl* c, QPoint pos) { ProtectedCall(c, [&] { c->WindowMoved(pos.x(), pos.y()); }); }
  // The program put the window in a Qt parent (or layout) of its own.
  static void ParentChanged(TWinControl* c) { ProtectedCall(c, [&] { c->UpdateWidgetVisibility(); }); }
  // Qt's dirty rectangle becomes a TRect in client coordinates for PaintWindow.
  static void Paint(TWinControl* c, const QRect& rect) {
    const TRect r = TRect::FromQRect(rect);
    ProtectedCall(c, [&] { c->PaintWindow(r); });
  }
  // close starts true, so if WindowCloseQuery throws (and ProtectedCall reports it) the window
  // still closes.
  static bool CloseQuery(TWinControl* c) {
    bool close = true;
    ProtectedCall(c, [&] { close = c->WindowCloseQuery(); });
    return close;
  }
};

namespace {

// Tab and Shift+Tab move the focus before any window sees them as keys.
bool IsFocusKey(const QEvent* event) {
  // Only called for KeyPress and KeyRelease, so the cast is valid.
  const auto* k = static_cast<const QKeyEvent*>(event);
  return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
         !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

// Sends a raw Qt event to the control's handlers for widgets that are not TControlWidget. Only
// wheel and key events can return true (when the control consumed them), so the caller can stop Qt
// handling those; mouse, focus, enter, leave, resize and move events always return false and keep
// the widget's own behaviour.
bool ForwardWindowEvent(TWinControl* control, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: TWindowEvents::MouseDown(control, static_cast<QMouseEvent*>(event), false); break;
    case QEvent::MouseButtonDblClick: TWindowEvents::MouseDown(control, static_cast<QMouseEvent*>(event), true); break;
    case QEvent::MouseButtonRelease: TWindowEvents::MouseUp(control, static_cast<QMouseEvent*>(event)); break;
    case QEvent::MouseMove: TWindowEvents::MouseMove(control, static_cast<QMouseEvent*>(event)); break;
    case QEvent::Wheel: return TWindowEvents::Wheel(control, static_cast<QWheelEvent*>(event));
    case QEvent::KeyPress:
      // Tab and Shift+Tab without Ctrl or Alt return false before the control sees them, leaving
      // them to Qt's focus chain.
      return !IsFocusKey(event) && TWindowEvents::KeyDown(control, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
      return !IsFocusKey(event) && TWindowEvents::KeyUp(control, static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn: TWindowEvents::Enter(control); break;
    case QEvent::FocusOut: TWindowEvents::Exit(control); break;
    case QEvent::Enter: TWindowEvents::MouseEnter(control); break;
    case QEvent::Leave: TWindowEvents::MouseLeave(control); break;
    case QEvent::Resize: TWindowEvents::Resized(control, static_cast<QResizeEvent*>(event)->size()); break;
    case QEvent::Move: TWindowEvents::Moved(control, static_cast<QMoveEvent*>(event)->pos()); break;
    default: break;
  }
  return false;
}

// The QWidget of a TWinControl: forwards Qt's events to the control. It never outlives
// the control (the control deletes it), and the control holds it through a QPointer in
// case Qt deletes it first (with a parent widget).
class TControlWidget : public QWidget, public TControlWindow {
public:
  // Mouse tracking delivers move events with no button held, so OnMouseMove fires on hover; with
  // input methods off, keys arrive as key events with their text; setAcceptDrops lets the drag and
  // drop events reach the control.
  TControlWidget(TWinControl* control, QWidget* parent) : QWidget(parent), TControlWindow(control) {
    setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(true);
  }

protected:
  bool event(QEvent* e) override {
    // Control() is null once DestroyHandle has detached the widget; such events are then reported
    // to Qt as not handled.
    if (!Control()) return false;
    if (e->type() == QEvent::ParentChange) TWindowEvents::ParentChanged(Control());
    // On another screen the window may have another device pixel ratio: a control that
    // keeps a picture of itself draws it again at the new one.
    if (e->type() == QEvent::ScreenChangeInternal) update();
    // After these two side effects every event goes on to QWidget::event, which calls the
    // overrides below.
    return QWidget::event(e);
  }
  // Every paint goes to the control's PaintWindow with the dirty rectangle; the widget draws
  // nothing of its own beyond any auto-filled background.
  void paintEvent(QPaintEvent* e) override { TWindowEvents::Paint(Control(), e->rect()); }
  void mousePressEvent(QMouseEvent* e) override {
    // Unknown buttons fall back to QWidget's default handling.
    if (!TWindowEvents::MouseDown(Control(), e, false)) QWidget::mousePressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!TWindowEvents::MouseDown(Control(), e, true)) QWidget::mouseDoubleClickEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!TWindowEvents::MouseUp(Control(), e)) QWidget::mouseReleaseEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override { TWindowEvents::MouseMove(Control(), e); }
  void wheelEvent(QWheelEvent* e) override {
    // The control and, while unhandled, its parents see the wheel; Qt must not pass it
    // on a second time.
    TWindowEvents::Wheel(Control(), e);
    e->accept();
  }
  // The consumed result is not used here: the key event stays accepted either way, so Qt does not
  // pass it on to the parent widget.
  void keyPressEvent(QKeyEvent* e) override { TWindowEvents::KeyDown(Control(), e); }
  void keyReleaseEvent(QKeyEvent* e) override { TWindowEvents::KeyUp(Control(), e); }
  void focusInEvent(QFocusEvent* e) override {
    // Qt's own focus handling runs before the control's OnEnter, and likewise before OnExit below.
    QWidget::focusInEvent(e);
    TWindowEvents::Enter(Control());
  }
  void focusOutEvent(QFocusEvent* e) override {
    QWidget::focusOutEvent(e);
    TWindowEvents::Exit(Control());
  }
  void dragEnterEvent(QDragEnterEvent* e) override { TWindowEvents::DragOver(Control(), e, dsDragEnter); }
  void dragMoveEvent(QDragMoveEvent* e) override { TWindowEvents::DragOver(Control(), e, dsDragMove); }
  void dragLeaveEvent(QDragLeaveEvent*) override { TWindowEvents::DragLeave(Control()); }
  void dropEvent(QDropEvent* e) override { TWindowEvents::Drop(Control(), e); }
  void enterEvent(QEnterEvent*) override { TWindowEvents::MouseEnter(Control()); }
  void leaveEvent(QEvent*) override { TWindowEvents::MouseLeave(Control()); }
  void resizeEvent(QResizeEvent* e) override { TWindowEvents::Resized(Control(), e->size()); }
  // The position is read from pos() after the move, not from the event.
  void moveEvent(QMoveEvent*) override { TWindowEvents::Moved(Control(), pos()); }
  // WindowCloseQuery returning false rejects the close event and keeps the window open.
  void closeEvent(QCloseEvent* e) override { e->setAccepted(TWindowEvents::CloseQuery(Control())); }
  // Both hints come from the control's WindowSizing; a size with a negative part means the control
  // has no preference.
  QSize sizeHint() const override { return SizeOr(&TWinControl::TWindowSizing::Preferred, QWidget::sizeHint()); }
  QSize minimumSizeHint() const override {
    return SizeOr(&TWinControl::TWindowSizing::Minimum, QWidget::minimumSizeHint());
  }

private:
  // The control's answer for one of its sizes, or Qt's when it gives none.
  QSize SizeOr(TSize TWinControl::TWindowSizing::*size, QSize qtSize) const {
    const TWinControl* control = Control();
    if (!control) return qtSize;
    const TSize s = control->WindowSizing().*size;
    // A size with either part negative, such as (-1, 20), falls back to Qt's whole hint, not only
    // its width.
    return s.cx >= 0 && s.cy >= 0 ? QSize(s.cx, s.cy) : qtSize;
  }
};

// Works for any widget that also implements TControlWindow; a null widget or one without that
// interface gives null.
TWinControl* FindControl(const QWidget* widget) {
  auto* w = dynamic_cast<const TControlWindow*>(widget);
  return w ? w->Control() : nullptr;
}

// Binds the canvas to the window only for the duration of paint, first clearing any clip region
// and world transform left by an earlier paint; the scope's destructor unbinds it even when paint
// throws.
void PaintOnWindow(TCanvas& canvas, QWidget* window, const std::function<void()>& paint) {
  struct TDeviceScope {
    TCanvas& C;
    TDeviceScope(TCanvas& c, QWidget* w) : C(c) {
      C.SetDevice(w);
      C.SelectClipRegion(std::nullopt);
      C.SetWorldTransform(QTransform());
    }
    ~TDeviceScope() { C.SetDevice(nullptr); }
  } scope(canvas, window);
  paint();
}

// ---- TControl --------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // Any change to the font, whether from code or from a stream, turns ParentFont off, except while
  // ParentFontChanged is copying the parent's font.
  FFont.OnChange = [this](TPersistent*) {
    if (!FSettingParentFont) FParentFont = false;
    FontChanged();
  };
}

TControl::~TControl() {
  Destroying();
  // Leaving the parent removes this control from its child list, so the parent keeps no pointer to
  // a destroyed control.
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  // Walking up from the new parent rejects any descendant of this control, which would make the
  // tree a cycle.
  if (parent == this) throw EComponentError(PlatformConsts::SControlParentSelf);
  for (TWinControl* p = parent; p; p = p->Parent())
    if (p == this) throw EComponentError(PlatformConsts::SControlParentSelf);
  // RemoveControl and InsertControl set FParent themselves; this method never assigns it directly.
  if (FParent) FParent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* parent) {
  // A component that is not a window control cannot hold children, so it is ignored rather than
  // refused.
  if (auto* w = dynamic_cast<TWinControl*>(parent)) SetParent(w);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes become 0 before the comparison below.
  width = std::max(0, width);
  height = std::max(0, height);
  // If nothing changed after clamping, neither BoundsChanged nor alignment runs.
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  const bool resized = width != FWidth || height != FHeight;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  BoundsChanged();
  // Resize fires only for a change of size, not a move, and not while loading; BoundsChanged and
  // RequestAlign run in every case.
  if (resized && !ComponentState().Contains(csLoading)) Resize();
  RequestAlign();
}

// FAligning marks bounds set by the parent's AlignControls, so RequestAlign does not start another
// Realign from inside one; the flag is also reset when SetBounds throws.
void TControl::SetAlignedBounds(const TRect& r) {
  FAligning = true;
  try {
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
  } catch (...) {
    FAligning = false;
    throw;
  }
  FAligning = false;
}

void TControl::RequestAlign() {
  // A control with alNone is placed by hand and never makes its parent realign.
  if (FAligning || !FParent || FAlign == alNone) return;
  FParent->Realign();
}

// Adds Left and Top of this control and of every ancestor except the topmost, giving the position
// in the top window's client coordinates: a button at (5,5) in a panel at (10,20) on a form gives
// (15,25).
TPoint TControl::ClientOrigin() const {
  TPoint p(0, 0);
  for (const TControl* c = this; c->FParent; c = c->FParent) {
    p.X += c->FLeft;
    p.Y += c->FTop;
  }
  return p;
}

// The top window's screen position comes from its widget when it has one, otherwise from its own
// Left and Top.
TPoint TControl::ClientToScreen(TPoint p) const {
  const TControl* top = this;
  while (top->FParent) top = top->FParent;
  const TPoint o = ClientOrigin();
  TPoint screen(top->FLeft, top->FTop);
  if (auto* w = dynamic_cast<const TWinControl*>(top); w && w->HandleAllocated()) {
    const QPoint g = const_cast<TWinControl*>(w)->Handle()->mapToGlobal(QPoint(0, 0));
    screen = TPoint(g.x(), g.y());
  }
  return TPoint(p.X + o.X + screen.X, p.Y + o.Y + screen.Y);
}

TPoint TControl::ScreenToClient(TPoint p) const {
  // The inverse of ClientToScreen: subtracts the screen position of this control's client origin.
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  return TPoint(p.X - origin.X, p.Y - origin.Y);
}

void TControl::SetAlign(TAlign value) {
  if (value == FAlign) return;
  const TAlign old = FAlign;
  FAlign = value;
  // Realigns when either alignment takes part, so changing alTop to alNone still lets the
  // remaining aligned siblings close the gap.
  if (FParent && (old != alNone || value != alNone)) FParent->Realign();
}

// A control shows only if it is visible and its whole parent chain is showing; one with no parent
// never shows.
bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  VisibleChanged();
  // Only an aligned control changes the layout when shown or hidden, because AlignControls skips
  // invisible controls.
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  EnabledChanged();
}

void TControl::SetColor(TColor value) {
  // Setting a colour always turns ParentColor off, even when it equals the current colour; only
  // then does an unchanged value return without ColorChanged.
  if (value == FColor && !FParentColor) return;
  FParentColor = false;
  if (value == FColor) return;
  FColor = value;
  ColorChanged();
}

void TControl::SetParentColor(bool value) {
  if (value == FParentColor) return;
  FParentColor = value;
  if (value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  // The parent's colour is followed only while ParentColor is on, and an equal colour makes no
  // ColorChanged call.
  if (!FParentColor || !FParent || FParent->Color() == FColor) return;
  FColor = FParent->Color();
  ColorChanged();
}

void TControl::SetParentFont(bool value) {
  if (value == FParentFont) return;
  FParentFont = value;
  // Turning ParentFont off keeps whatever font the control has now.
  if (value) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  // FSettingParentFont stops the font's OnChange from turning ParentFont off while the parent's
  // font is copied in; it is reset when Assign throws.
  FSettingParentFont = true;
  try {
    FFont.Assign(*FParent->Font());
  } catch (...) {
    FSettingParentFont = false;
    throw;
  }
  FSettingParentFont = false;
  FontChanged();  // also when Assign found nothing to change: children follow
}

void TControl::SetCursor(TCursor value) {
  if (value == FCursor) return;
  FCursor = value;
  CursorChanged();
}

void TControl::SetHint(const QString& value) {
  if (value == FHint) return;
  FHint = value;
  HintChanged();
}

void TControl::SetShowHint(bool value) {
  if (value == FShowHint) return;
  FShowHint = value;
  HintChanged();
}

void TControl::SetCaption(const QString& value) {
  if (value == FCaption) return;
  FCaption = value;
  CaptionChanged();
}

// A TControl has no window of its own, so repainting is asked of the parent's window.
void TControl::Invalidate() {
  if (FParent) FParent->Invalidate();
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// Only a window control with a widget can hold the capture; it holds it when that widget is Qt's
// current mouse grabber.
bool TControl::MouseCapture() const {
  auto* self = dynamic_cast<const TWinControl*>(this);
  return self && self->HandleAllocated() && QWidget::mouseGrabber() == const_cast<TWinControl*>(self)->Handle();
}

void TControl::SetMouseCapture(bool value) {
  auto* self = dynamic_cast<TWinControl*>(this);
  if (!self) return;
  // Grabbing goes through Handle() and so creates the widget if needed; releasing happens only
  // when this widget holds the grab.
  if (value)
    self->Handle()->grabMouse();
  else if (MouseCapture())
    self->Handle()->releaseMouse();
}

// After streaming, parent colour and font are applied again, since ParentColor and ParentFont may
// have been read after the control's own Color or Font, and the parent is asked to realign with
// the final bounds and Align.
void TControl::Loaded() {
  TComponent::Loaded();
  if (FParentColor) ParentColorChanged();
  if (FParentFont) ParentFontChanged();
  RequestAlign();
}

void TControl::ColorChanged() { Invalidate(); }
void TControl::FontChanged() { Invalidate(); }
void TControl::VisibleChanged() { Invalidate(); }
void TControl::EnabledChanged() { Invalidate(); }
// Cursor and hint have no visible effect without a window; TWinControl overrides both to update
// its widget.
void TControl::CursorChanged() {}
void TControl::HintChanged() {}
void TControl::CaptionChanged() { Invalidate(); }
void TControl::BoundsChanged() { Invalidate(); }

// Each of these only raises its event; descendants override them to act before or instead of it.
void TControl::Click() { OnClick(this); }
void TControl::DblClick() { OnDblClick(this); }
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) { OnMouseDown(this, button, shift, x, y); }
void TControl::MouseMove(TShiftState shift, int x, int y) { OnMouseMove(this, shift, x, y); }
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) { OnMouseUp(this, button, shift, x, y); }
// handled starts false, so with no handler, or one that leaves it, WindowMouseWheel passes the
// wheel on to the parent.
bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}
void TControl::MouseEnter() { OnMouseEnter(this); }
void TControl::MouseLeave() { OnMouseLeave(this); }
void TControl::Resize() { OnResize(this); }

PLO_PUBLISH(TControl, TComponent, table) {
  // A control's place, visibility, font and tab order belong to its form: Assign copies
  // none of them (panels copy their own colour and bevels, published again below).
  table.DefaultCopied(false);
  // Left and Top default to 0; Width and Height are published without a default value.
  table.Integer("Left", &TControl::Left, &TControl::SetLeft, 0);
  table.Integer("Top", &TControl::Top, &TControl::SetTop, 0);
  table.Integer("Width", &TControl::Width, &TControl::SetWidth, std::nullopt);
  table.Integer("Height", &TControl::Height, &TControl::SetHeight, std::nullopt);
  table.Enum("Align", &TControl::Align, &TControl::SetAlign, alNone);
  table.String("Caption", &TControl::Caption, &TControl::SetCaption);
  // The colour is stored only while it is not inherited; Font below follows the same rule with
  // ParentFont.
  table.Color("Color", &TControl::Color, &TControl::SetColor, clWindow).Stored([](const TControl& c) {
    return !c.ParentColor();
  });
  // Cursor values are streamed through the names in CursorIdents.
  table.Integer("Cursor", &TControl::Cursor, &TControl::SetCursor, crDefault).Idents(CursorIdents()).AnyInteger();
  table.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled, true);
  table.Object("Font", [](TControl& c) { return c.Font(); }).Stored([](const TControl& c) { return !c.ParentFont(); });
  table.String("Hint", &TControl::Hint, &TControl::SetHint);
  table.Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, true);
  table.Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont, true);
  table.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint, false);
  table.Bool("Visible", &TControl::Visible, &TControl::SetVisible, true);
  table.Event("OnClick", &TControl::OnClick);
  table.Event("OnDblClick", &TControl::OnDblClick);
  table.Event("OnMouseDown", &TControl::OnMouseDown);
  table.Event("OnMouseEnter", &TControl::OnMouseEnter);
  table.Event("OnMouseLeave", &TControl::OnMouseLeave);
  table.Event("OnMouseMove", &TControl::OnMouseMove);
  table.Event("OnMouseUp", &TControl::OnMouseUp);
  table.Event("OnMouseWheel", &TControl::OnMouseWheel);
  table.Event("OnResize", &TControl::OnResize);
}

// ---- TWinControl -----------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  Destroying();
  // Leave the parent while this is still a window control (its tab list holds it).
  if (Parent()) Parent()->RemoveControl(this);
  // Children this control does not own stay alive but lose their parent.
  while (!FControls.empty()) {
    // Taking the last child each time works because SetParent(nullptr) calls RemoveControl, which
    // erases it from FControls; the loop ends when the list is empty.
    TControl* c = FControls.back();
    c->SetParent(nullptr);
  }
  // DestroyHandle also destroys the child widgets before this control's own.
  DestroyHandle();
}

// An index outside 0..ControlCount()-1 throws EListError naming the index.
TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount())
    throw EListError(PlatformConsts::SListIndexError.arg(index));
  return FControls[size_t(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
  // The walk starts at control itself, so a control counts as containing itself as well as every
  // descendant.
  for (const TControl* c = control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  // Only children owned by root are reported, in child-list order.
  for (TControl* c : FControls)
    if (c->Owner() == root) proc(c);
}

void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  control->FParent = this;
  auto* win = dynamic_cast<TWinControl*>(control);
  if (win) {
    const int pending = win->FPendingTabOrder;
    // A TabOrder set before the control had a parent is applied here; -1 or a value past the end
    // appends, and 1 with two windows already listed puts it between them.
    if (pending >= 0 && pending < int(FTabList.size()))
      FTabList.insert(FTabList.begin() + pending, win);
    else
      FTabList.push_back(win);
    win->FPendingTabOrder = -1;
    // A child joining a parent that already has a widget gets one too: an existing widget is moved
    // under the parent, otherwise a new one is created inside it.
    if (HandleAllocated()) {
      if (win->HandleAllocated()) {
        win->FHandle->setParent(FHandle);
        win->FHandle->setGeometry(win->BoundsRect().ToQRect());
        win->UpdateWidgetVisibility();
      } else {
        win->HandleNeeded();
      }
      // The Qt tab chain is rebuilt so the new window takes its place in it.
      UpdateTabOrder();
    } else if (win->HandleAllocated()) {
      // A window with no parent window cannot live under one that does not exist yet.
      win->DestroyHandle();
    }
  }
  // Each returns at once unless the child's ParentColor or ParentFont is on.
  control->ParentColorChanged();
  control->ParentFontChanged();
  if (control->Align() != alNone) Realign();
  Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(FControls.begin(), FControls.end(), control);
  if (it == FControls.end()) return;
  FControls.erase(it);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    // The child leaves the tab list and loses its widget; Handle creates a new one later when it
    // is needed again.
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), win), FTabList.end());
    win->DestroyHandle();
  }
  control->FParent = nullptr;
  // No realign while this control is itself being destroyed.
  if (control->Align() != alNone && !ComponentState().Contains(csDestroying)) Realign();
  Invalidate();
}

TWinControl* TWinControl::TopParent() {
  TWinControl* w = this;
  while (w->Parent()) w = w->Parent();
  return w;
}

// Creates the widget on the first call: the parent's widget first, so this one can be created
// inside it.
QWidget* TWinControl::Handle() {
  if (FHandle) return FHandle.data();
  QWidget* parentWidget = Parent() ? Parent()->Handle() : nullptr;
  if (FHandle) return FHandle.data();  // the parent created ours with its children
  FHandle = CreateWidget(parentWidget);
  InitializeHandle();
  // Child windows get their widgets after InitializeHandle has set this one up, each created
  // inside it.
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
  UpdateTabOrder();
  return FHandle.data();
}

QWidget* TWinControl::CreateWidget(QWidget* parentWidget) { return new TControlWidget(this, parentWidget); }

void TWinControl::InitializeHandle() {
  QWidget* w = FHandle.data();
  // The flag marks the geometry change as coming from the window side, so any bounds update it
  // causes does not push geometry back onto the widget.
  FSyncingFromWindow = true;
  w->setGeometry(BoundsRect().ToQRect());
  FSyncingFromWindow = false;
  w->setEnabled(Enabled());
  w->setCursor(Screen->CursorOf(Cursor()));
  w->setToolTip(ShowHint() ? Hint() : QString());
  w->setFocusPolicy(FTabStop ? Qt::StrongFocus : Qt::ClickFocus);
  if (IsTopLevelWindow()) w->setWindowTitle(Caption());
  // Custom controls paint their whole background themselves; other controls get their colour
  // through the palette with auto-fill.
  if (!dynamic_cast<TCustomControl*>(this)) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ColorToQColor(Color()));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
  }
  // csOpaque tells Qt the control paints every pixel, so Qt does not erase the area before
  // painting.
  if (ControlStyle().Contains(csOpaque)) w->setAttribute(Qt::WA_OpaquePaintEvent, true);
  if (WindowSizing().Expanding) w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  if (FWindowRegion) w->setMask(FWindowRegion->ToQRegion());
  UpdateWidgetVisibility();
}

void TWinControl::DestroyHandle() {
  // Child widgets go first; the QPointer is cleared and the widget detached from the control
  // before it is deleted, so events during deletion find no control.
  if (!FHandle) return;
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  QWidget* w = FHandle.data();
  FHandle.clear();
  if (auto* own = dynamic_cast<TControlWindow*>(w)) own->Detach();
  delete w;
}

void TWinControl::SetWindowRegion(const std::optional<TRegion>& region) {
  // The region is kept so that InitializeHandle can apply it to a widget created later.
  FWindowRegion = region;
  if (!FHandle) return;
  if (region)
    FHandle->setMask(region->ToQRegion());
  else
    FHandle->clearMask();
}

void TWinControl::UpdateWidgetVisibility() {
  if (!FHandle) return;
  // A window without a parent control that is not a form belongs where the program puts
  // it: until it has a Qt parent it is left alone (hiding it would keep a layout from
  // showing it); in one it shows with its parent, as any widget does, unless not Visible.
  if (!Parent() && !IsTopLevelWindow() && !FHandle->parentWidget()) return;
  // setVisible is called only when the widget disagrees with Visible, either in its visibility to
  // the parent or in its hidden flag.
  const bool show = Visible();
  if (FHandle->isVisibleTo(FHandle->parentWidget()) != show || FHandle->isHidden() == show) FHandle->setVisible(show);
}

// Showing means the widget is really shown, its Qt ancestors included; no widget means not
// showing.
bool TWinControl::Showing() const { return FHandle && FHandle->isVisible(); }

void TWinControl::SetTabStop(bool value) {
  if (value == FTabStop) return;
  FTabStop = value;
  // Tab stops take focus from the keyboard and by clicking; other controls only by clicking.
  if (FHandle) FHandle->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

int TWinControl::TabOrder() const {
  // Without a parent the pending value is reported, -1 when none was set.
  if (!Parent()) return FPendingTabOrder;
  const auto& list = Parent()->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  // -1 when this control is not in the parent's tab list.
  return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
  CheckedInteger("TabOrder", value);
  if (!Parent()) {
    FPendingTabOrder = value;
    return;
  }
  auto& list = Parent()->FTabList;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The value is clamped into the list after this control's removal: 99 among three siblings puts
  // it last at index 2, and a negative value puts it first.
  const int at = std::clamp(value, 0, int(list.size()));
  list.insert(list.begin() + at, this);
  Parent()->UpdateTabOrder();
}

void TWinControl::UpdateTabOrder() {
  // Widgets are chained in tab-list order; windows without a widget are skipped, so their
  // neighbours are linked directly.
  QWidget* previous = nullptr;
  for (TWinControl* c : FTabList) {
    if (!c->HandleAllocated()) continue;
    if (previous) QWidget::setTabOrder(previous, c->FHandle.data());
    previous = c->FHandle.data();
  }
}

bool TWinControl::Focused() const { return FHandle && FHandle->hasFocus(); }

bool TWinControl::CanFocus() const {
  // Every control up the parent chain must be visible and enabled; a widget is not required.
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EComponentError(PlatformConsts::SCannotFocus);
  QWidget* w = Handle();
  // The top-level window is activated first so the focus lands in an active window.
  if (QWidget* window = w->window(); window && !window->isActiveWindow()) window->activateWindow();
  w->setFocus(Qt::OtherFocusReason);
}

void TWinControl::KeyDown(int& key, TShiftState shift) { OnKeyDown(this, key, shift); }
void TWinControl::KeyUp(int& key, TShiftState shift) { OnKeyUp(this, key, shift); }
void TWinControl::KeyPress(QChar& key) { OnKeyPress(this, key); }
void TWinControl::DoEnter() { OnEnter(this); }

void TWinControl::DragOver(TPersistent* source, int x, int y, TDragState state, bool& accept) {
  OnDragOver(this, source, x, y, state, accept);
}
void TWinControl::DragDrop(TPersistent* source, int x, int y) { OnDragDrop(this, source, x, y); }
void TWinControl::DoStartDrag() { OnStartDrag(this); }
void TWinControl::DoEndDrag(TPersistent* target, int x, int y) { OnEndDrag(this, target, x, y); }

bool TWinControl::WindowDragOver(TPersistent* source, int x, int y, TDragState state) {
  // accept starts true only when OnDragOver is assigned: with no handler nothing is accepted, and
  // a handler can turn it off.
  bool accept = bool(OnDragOver);
  DragOver(source, x, y, state, accept);
  return accept;
}

// QDrag::exec blocks in its own event loop until the drop or cancel; the payload is the control's
// name in UTF-8, and the end position is the cursor in the target's coordinates, or (0,0) when
// there is no target.
void TWinControl::BeginDrag() {
  DoStartDrag();
  auto* drag = new QDrag(Handle());
  auto* data = new QMimeData;
  data->setData(QStringLiteral("application/x-plotwise-control"), Name().toUtf8());
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction | Qt::MoveAction);
  TWinControl* target = FindControl(qobject_cast<QWidget*>(drag->target()));
  const QPoint p = target ? target->Handle()->mapFromGlobal(QCursor::pos()) : QPoint();
  DoEndDrag(target, p.x(), p.y());
}
void TWinControl::DoExit() { OnExit(this); }

void TWinControl::AlignControls(TRect& rect) {
  // One list per alignment value, indexed by it; alNone, alCustom and invisible controls are not
  // laid out here.
  std::vector<TControl*> byAlign[alCustom];
  for (TControl* c : FControls)
    if (c->Visible() && c->Align() != alNone && c->Align() != alCustom) byAlign[c->Align()].push_back(c);
  // Controls with the same alignment keep their order from the edge they stick to.
  auto sortBy = [](std::vector<TControl*>& v, auto key) {
    // A stable sort keeps FControls order among controls with the same key.
    std::stable_sort(v.begin(), v.end(), [&](TControl* a, TControl* b) { return key(a) < key(b); });
  };
  sortBy(byAlign[alTop], [](TControl* c) { return c->Top(); });
  // Negated edges sort bottom and right controls from the outer edge inward, so the one nearest
  // the edge is placed first.
  sortBy(byAlign[alBottom], [](TControl* c) { return -(c->Top() + c->Height()); });
  sortBy(byAlign[alLeft], [](TControl* c) { return c->Left(); });
  sortBy(byAlign[alRight], [](TControl* c) { return -(c->Left() + c->Width()); });
  // Passes go top, bottom, left, right, then client: in a 100x100 area, a 20-high top control gets
  // (0,0,100,20), a 30-wide left control (0,20,30,100) and a client control (30,20,100,100).
  for (TControl* c : byAlign[alTop]) {
    // h never exceeds what is left, so rect.Top never passes rect.Bottom when controls are taller
    // than the space.
    const int h = std::min(c->Height(), std::max(0, rect.Height()));
    c->SetAlignedBounds(TRect(rect.Left, rect.Top, rect.Right, rect.Top + c->Height()));
    rect.Top += h;
  }
  for (TControl* c : byAlign[alBottom]) {
    const int h = std::min(c->Height(), std::max(0, rect.Height()));
    c->SetAlignedBounds(TRect(rect.Left, rect.Bottom - c->Height(), rect.Right, rect.Bottom));
    rect.Bottom -= h;
  }
  for (TControl* c : byAlign[alLeft]) {
    const int w = std::min(c->Width(), std::max(0, rect.Width()));
    c->SetAlignedBounds(TRect(rect.Left, rect.Top, rect.Left + c->Width(), rect.Bottom));
    rect.Left += w;
  }
  for (TControl* c : byAlign[alRight]) {
    const int w = std::min(c->Width(), std::max(0, rect.Width()));
    c->SetAlignedBounds(TRect(rect.Right - c->Width(), rect.Top, rect.Right, rect.Bottom));
    rect.Right -= w;
  }
  // Client controls share what is left, squeezed to zero size when it is empty; several such
  // controls overlap.
  for (TControl* c : byAlign[alClient])
    c->SetAlignedBounds(TRect(rect.Left, rect.Top, std::max(rect.Left, rect.Right), std::max(rect.Top, rect.Bottom)));
}

void TWinControl::Realign() {
  // While alignment is disabled, loading or destroying, only the request is kept; EnableAlign, or
  // a later Realign, carries it out.
  if (FAlignDisabled > 0 || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) {
    FAlignPending = true;
    return;
  }
  FAlignPending = false;
  TRect r = ClientRect();
  // AdjustClientRect lets descendants keep a frame out of the area that children are laid out in.
  AdjustClientRect(r);
  AlignControls(r);
}

void TWinControl::EnableAlign() {
  // Each call undoes one disable; when the count reaches zero a realign runs if one was asked for
  // meanwhile.
  if (FAlignDisabled > 0 && --FAlignDisabled == 0 && FAlignPending) Realign();
}

void TWinControl::Invalidate() {
  // FInvalidated records the pending repaint even without a widget; Update repaints only while it
  // is set, and PaintWindow clears it.
  FInvalidated = true;
  if (FHandle) FHandle->update();
}

void TWinControl::InvalidateRect(const TRect& rect) {
  FInvalidated = true;
  // The rectangle is in client coordinates and becomes a QRect of its width and height.
  if (FHandle) FHandle->update(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void TWinControl::Update() {
  // Paints at once, but only when something was invalidated and the widget is visible.
  if (FHandle && FInvalidated && FHandle->isVisible()) FHandle->repaint();
}

void TWinControl::Repaint() {
  FInvalidated = true;
  if (!FHandle) return;
  // A visible widget repaints now; a hidden one only gets a scheduled update.
  if (FHandle->isVisible())
    FHandle->repaint();
  else
    FHandle->update();
}

// The base paint only clears the pending flag; TCustomControl does the drawing.
void TWinControl::PaintWindow(const TRect&) { FInvalidated = false; }

void TWinControl::WindowMouseDown(TMouseButton button, TShiftState shift, int x, int y, bool doubleClick) {
  // Qt sends press, release, double-click, release: clearing FClicked keeps the second release
  // from firing another Click, DblClick fires only for the left button with csDoubleClicks, and
  // MouseDown still runs with ssDouble.
  if (doubleClick) {
    shift.Include(ssDouble);
    FClicked = false;
    if (button == mbLeft && ControlStyle().Contains(csDoubleClicks)) DblClick();
  } else {
    // A left press arms Click only for controls with csClickEvents.
    FClicked = button == mbLeft && ControlStyle().Contains(csClickEvents);
  }
  MouseDown(button, shift, x, y);
}

void TWinControl::WindowMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && FClicked) {
    FClicked = false;
    // Click fires only if the release is inside the client area: pressing, dragging off the
    // control and releasing cancels it.
    if (ClientRect().Contains(TPoint(x, y))) Click();
  }
  MouseUp(button, shift, x, y);
}

void TWinControl::WindowMouseMove(TShiftState shift, int x, int y) { MouseMove(shift, x, y); }

bool TWinControl::WindowMouseWheel(TShiftState shift, int delta, TPoint pos) {
  // Unhandled, the wheel goes on to the parent, in the parent's client coordinates.
  for (TWinControl* c = this; c; c = c->Parent()) {
    // A disabled control anywhere on the way stops the wheel as not handled.
    if (!c->Enabled()) return false;
    if (c->DoMouseWheel(shift, delta, pos)) return true;
    // The position moves into the parent's client coordinates: (5,5) in a child at (10,20) becomes
    // (15,25).
    pos = TPoint(pos.X + c->Left(), pos.Y + c->Top());
    // The wheel goes no further than a top-level window, even if it has a parent control.
    if (c->IsTopLevelWindow()) break;
  }
  return false;
}

bool TWinControl::WindowKeyDown(int& key, TShiftState shift) {
  TWinControl* top = TopParent();
  // A top parent whose PreviewsKeys is true sees the key first and can swallow it by setting it to
  // 0.
  if (top != this && top->PreviewsKeys()) {
    top->KeyDown(key, shift);
    if (key == 0) return false;
  }
  KeyDown(key, shift);
  // True when the key survived every handler; false tells the caller it was consumed.
  return key != 0;
}

bool TWinControl::WindowKeyUp(int& key, TShiftState shift) {
  TWinControl* top = TopParent();
  if (top != this && top->PreviewsKeys()) {
    top->KeyUp(key, shift);
    if (key == 0) return false;
  }
  KeyUp(key, shift);
  return key != 0;
}

bool TWinControl::WindowKeyPress(QChar& key) {
  TWinControl* top = TopParent();
  if (top != this && top->PreviewsKeys()) {
    top->KeyPress(key);
    if (key.isNull()) return false;
  }
  KeyPress(key);
  return !key.isNull();
}

void TWinControl::WindowResized(int width, int height) {
  // A size equal to the current one, such as the echo of this control's own setGeometry, needs
  // nothing.
  if (width == Width() && height == Height()) return;
  // The window was resized from outside (the user, a window manager, a test): follow it.
  FSyncingFromWindow = true;
  // The flag stops BoundsChanged from setting the widget's geometry back while following it; it is
  // reset when SetBounds throws.
  try {
    SetBounds(Left(), Top(), width, height);
  } catch (...) {
    FSyncingFromWindow = false;
    throw;
  }
  FSyncingFromWindow = false;
}

void TWinControl::WindowMoved(int left, int top) {
  // The same for moves: nothing when unchanged, and no geometry pushed back to the widget.
  if (left == Left() && top == Top()) return;
  FSyncingFromWindow = true;
  try {
    SetBounds(left, top, Width(), Height());
  } catch (...) {
    FSyncingFromWindow = false;
    throw;
  }
  FSyncingFromWindow = false;
}

void TWinControl::BoundsChanged() {
  // Bounds go to the widget unless they came from it; children are laid out again for the new
  // client size, and the parent repaints where the control was.
  if (FHandle && !FSyncingFromWindow) FHandle->setGeometry(BoundsRect().ToQRect());
  Realign();
  if (Parent()) Parent()->Invalidate();
}

void TWinControl::ColorChanged() {
  // The palette is updated only for non-custom controls, as in InitializeHandle; children with
  // ParentColor then follow.
  if (FHandle && !dynamic_cast<TCustomControl*>(this)) {
    QPalette pal = FHandle->palette();
    pal.setColor(QPalette::Window, ColorToQColor(Color()));
    FHandle->setPalette(pal);
  }
  TControl::ColorChanged();
  for (TControl* c : FControls) c->ParentColorChanged();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // Children follow the new font; each one's ParentFontChanged returns at once unless its
  // ParentFont is on.
  for (TControl* c : FControls) c->ParentFontChanged();
}

void TWinControl::VisibleChanged() {
  // The widget's own show or hide repaints this control; the parent still repaints the area.
  UpdateWidgetVisibility();
  if (Parent()) Parent()->Invalidate();
}

void TWinControl::EnabledChanged() {
  if (FHandle) FHandle->setEnabled(Enabled());
  TControl::EnabledChanged();
}

void TWinControl::CursorChanged() {
  // Screen->CursorOf gives the QCursor for the library's cursor value.
  if (FHandle) FHandle->setCursor(Screen->CursorOf(Cursor()));
}

void TWinControl::HintChanged() {
  if (FHandle) FHandle->setToolTip(ShowHint() ? Hint() : QString());
}

void TWinControl::CaptionChanged() {
  // Only a top-level window shows the caption as its title; the inherited call still repaints.
  if (FHandle && IsTopLevelWindow()) FHandle->setWindowTitle(Caption());
  TControl::CaptionChanged();
}

PLO_PUBLISH(TWinControl, TControl, table) {
  table.DefaultCopied(false);
  table.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop, false);
  // -1 as default means no tab position was asked for, so InsertControl appends.
  table.Integer("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder, -1);
  table.Event("OnEnter", &TWinControl::OnEnter);
  table.Event("OnExit", &TWinControl::OnExit);
  table.Event("OnKeyDown", &TWinControl::OnKeyDown);
  table.Event("OnKeyPress", &TWinControl::OnKeyPress);
  table.Event("OnKeyUp", &TWinControl::OnKeyUp);
}

// ---- TCustomControl ----------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), FCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() {
  // The canvas lets go of the widget before it is deleted, so it holds no pointer to a deleted
  // widget.
  FCanvas->SetDevice(nullptr);
  DestroyHandle();
}

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(const TRect& updateRect) {
  // The base call clears FInvalidated; FPainting is true during Paint and reset by the guard's
  // destructor, even when Paint throws.
  TWinControl::PaintWindow(updateRect);
  struct TPaintingFlag {
    bool& Flag;
    explicit TPaintingFlag(bool& flag) : Flag(flag) { Flag = true; }
    ~TPaintingFlag() { Flag = false; }
  } painting(FPainting);
  // Handle() returns the widget that asked for this paint.
  PaintOnWindow(*FCanvas, Handle(), [this] { Paint(); });
}

PLO_PUBLISH(TCustomControl, TWinControl, table) {}

// ---- TCustomPanel ------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                   csParentBackground});
  SetBounds(0, 0, 185, 41);
  // SetColor also turns ParentColor off, which matches the panel's published default of false.
  SetColor(clBtnFace);
}

void TCustomPanel::FrameChanged() {
  // A frame change changes the client area, so children are laid out again and the panel repaints.
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
  if (value == FBevelInner) return;
  FBevelInner = value;
  FrameChanged();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
  if (value == FBevelOuter) return;
  FBevelOuter = value;
  FrameChanged();
}

void TCustomPanel::SetBevelWidth(int value) {
  // Values below 1 become 1.
  value = std::max(1, CheckedInteger("BevelWidth", value));
  if (value == FBevelWidth) return;
  FBevelWidth = value;
  FrameChanged();
}

void TCustomPanel::SetBorderWidth(int value) {
  // Out-of-range border widths are clamped into 0..BorderWidthLimit instead of failing.
  value = std::clamp(value, 0, BorderWidthLimit);
  if (value == FBorderWidth) return;
  FBorderWidth = value;
  FrameChanged();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  FrameChanged();
}

void TCustomPanel::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Invalidate();
}

// Reserves the same rings Paint draws: border width 2, raised outer and lowered inner bevels of
// width 1 and a single border give b = 2+1+1+1 = 5, so a 100x50 client rect becomes 90x40.
void TCustomPanel::AdjustClientRect(TRect& rect) const {
  int b = FBorderWidth;
  if (FBevelOuter != bvNone) b += FBevelWidth;
  if (FBevelInner != bvNone) b += FBevelWidth;
  if (FBorderStyle == bsSingle) b += 1;
  rect = InflateRect(rect, -b, -b);
}

// Rings are drawn from the outside in, in the same order AdjustClientRect counts them; each
// Frame3D shrinks r, so fill and caption use the area inside.
void TCustomPanel::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    // A lowered cut swaps the colours, putting the light edges at bottom and right.
    const TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    const TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    // bvSpace takes up its width but is drawn in the panel colour.
    if (cut == bvSpace)
      Frame3D(c, r, Color(), Color(), FBevelWidth);
    else
      Frame3D(c, r, top, bottom, FBevelWidth);
  };
  if (FBorderStyle == bsSingle) Frame3D(c, r, clWindowFrame, clWindowFrame, 1);
  bevel(FBevelOuter);
  if (FBorderWidth > 0) Frame3D(c, r, Color(), Color(), FBorderWidth);
  bevel(FBevelInner);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Color());
  c.FillRect(r);
  if (!Caption().isEmpty()) {
    c.SetFont(*Font());
    c.Brush()->SetStyle(bsClear);
    // Centres the text vertically: with r.Top 5, r.Bottom 45 and text height 14, y = (50 - 14) / 2
    // = 18.
    const int y = (r.Top + r.Bottom - c.TextHeight(Caption())) / 2;
    switch (FAlignment) {
      case taLeftJustify:
        c.SetTextAlign(TA_LEFT | TA_TOP);
        // The caption keeps one pixel from the left edge here, and from the right edge below.
        c.TextRect(r, r.Left + 1, y, Caption());
        break;
      case taRightJustify:
        c.SetTextAlign(TA_RIGHT | TA_TOP);
        c.TextRect(r, r.Right - 1, y, Caption());
        break;
      case taCenter:
        c.SetTextAlign(TA_CENTER | TA_TOP);
        c.TextRect(r, (r.Left + r.Right) / 2, y, Caption());
        break;
    }
    // The default alignment is restored so later drawing on the canvas is not affected.
    c.SetTextAlign(TA_LEFT | TA_TOP);
  }
  // OnPaint runs after the panel's own drawing, so a handler draws on top of it.
  OnPaint(this);
}

PLO_PUBLISH(TCustomPanel, TCustomControl, table) {
  table.Enum("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner, bvNone);
  table.Enum("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, bvRaised);
  table.Integer("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth, 1);
  table.Integer("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth, 0).AnyInteger();  // clamped
  table.Enum("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle, bsNone).NotCopied();
  table.Enum("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment, taCenter).NotCopied();
  // Panels publish Color again with clBtnFace as default and copied by Assign; ParentColor
  // defaults to false because the constructor's SetColor turned it off.
  table.Color("Color", &TControl::Color, &TControl::SetColor, clBtnFace)
      .Stored([](const TCustomPanel& c) { return !c.ParentColor(); })
      .Copied();
  table.Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor, false).NotCopied();
  table.Event("OnPaint", &TCustomPanel::OnPaint);
}

// Registers the four control classes of this file in one call.
void RegisterControls() {
  RegisterClasses({&TControl::StaticClass(), &TWinControl::StaticClass(), &TCustomControl::StaticClass(),
                   &TCustomPanel::StaticClass()});
}

}  // namespace plo
