/*
 * Implements the zoom and panning settings that a chart drives during mouse interaction.
 * TZoomPanning keeps the two drag corners: Activate starts a drag and Check puts the corners in
 * order. TPloZoom adds the tests that decide whether a finished drag counts and whether it zooms
 * in. It also keeps a history of axis snapshots that RecordSnapshot appends to and UndoStep walks
 * back. The zoom's pen, brush and history are created only when first read. Each PLO_PUBLISH block
 * lists the published properties with their defaults, and RegisterZoomClasses makes the classes
 * known.
 */
#include "panel/Zoom.h"

#include "panel/PloConst.h"
#include "platform/PlatformConsts.h"

#include <cstdlib>
#include <utility>

namespace plo {

// ---- TZoomPanning ------------------------------------------------------------------------

void TZoomPanning::Activate(int x, int y) {
  X0 = X1 = x;
  Y0 = Y1 = y;
  // Both corners start at the press point, so a click without movement has zero extent, which
  // ExceedsMinimum rejects for any MinimumPixels of zero or more.
  FActive = true;
}

void TZoomPanning::Check() {
  // A drag to the left or upwards leaves the start corner larger; for example X0 = 120, X1 = 40
  // becomes X0 = 40, X1 = 120. ZoomsIn reads the drag direction from the unordered corners, so it
  // only tells the direction before Check has run.
  if (X0 > X1) std::swap(X0, X1);
  if (Y0 > Y1) std::swap(Y0, Y1);
}

PLO_PUBLISH(TZoomPanning, TPersistent, table) { (void)table; }

// ---- TPloPanning -------------------------------------------------------------------------

void TPloPanning::SetInsideBounds(bool value) {
  // OnChange is tested inside the callback, so a panning created without a handler can still
  // change its settings.
  SetAndNotify(FInsideBounds, value, [this] { if (OnChange) OnChange(this); });
}

void TPloPanning::SetMouseWheel(TMouseWheelStyle value) {
  SetAndNotify(FMouseWheel, value, [this] { if (OnChange) OnChange(this); });
}

PLO_PUBLISH(TPloPanning, TZoomPanning, table) {
  table.Bool("InsideBounds", &TPloPanning::InsideBounds, &TPloPanning::SetInsideBounds, false);
  table.Enum("MouseWheel", &TPloPanning::MouseWheel, &TPloPanning::SetMouseWheel, pmwNormal);
}

// ---- pen and brush -----------------------------------------------------------------------

TPloZoomPen::TPloZoomPen(TNotifyEvent onChange) : TPloPen(std::move(onChange)) {
  FColor = clSilver;
  SetDefaultWidth(3);
  SetDefaultEndStyle(esFlat);
}

PLO_PUBLISH(TPloZoomPen, TPloPen, table) {
  table.Color("Color", &TPen::Color, &TPen::SetColor, clSilver).InstanceDefault(&TPloZoomPen::DefaultColor);
  table.Integer("Width", &TPloPen::Width, &TPloPen::SetWidth, 3);
}

TPloZoomBrush::TPloZoomBrush(TNotifyEvent onChange) : TPloBrush(std::move(onChange)) {
  SetDefaultColor(clWhite);
  SetColor(clWhite);
  SetStyle(bsClear);
}

PLO_PUBLISH(TPloZoomBrush, TPloBrush, table) {
  table.Color("Color", &TBrush::Color, &TBrush::SetColor, clWhite);
  table.Enum("Style", &TBrush::Style, &TBrush::SetStyle, bsClear);
}

// ---- snapshots ---------------------------------------------------------------------------

TZoomSnapshot* TZoomSnapshots::Item(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(PlatformConsts::SListIndexError.arg(index));
  return FItems[size_t(index)].get();
}

TZoomSnapshot* TZoomSnapshots::Add(std::unique_ptr<TZoomSnapshot> snapshot) {
  FItems.push_back(std::move(snapshot));
  return FItems.back().get();
}

TZoomSnapshot* TZoomSnapshots::Add() { return Add(std::make_unique<TZoomSnapshot>()); }

void TZoomSnapshots::Delete(int index) {
  (void)Item(index);
  FItems.erase(FItems.begin() + index);
}

// ---- TPloZoom ----------------------------------------------------------------------------

TPloZoom::TPloZoom(TNotifyEvent onChange) : OnChange(std::move(onChange)) {}
TPloZoom::~TPloZoom() = default;

TPloZoomBrush* TPloZoom::Brush() {
  // The brush is created with the zoom's OnChange, so changes to it are reported through the
  // zoom's handler.
  if (!FBrush) FBrush = std::make_unique<TPloZoomBrush>(OnChange);
  return FBrush.get();
}

void TPloZoom::SetBrush(const TPloZoomBrush* value) {
  if (!value) {
    // Null frees the brush, so HasBrush is false again until the next read of Brush.
    FBrush.reset();
    return;
  }
  // A non-null value is only copied into the zoom's own brush, which is created first if needed;
  // the zoom never takes ownership of `value`.
  Brush()->Assign(*value);
}

TPloZoomPen* TPloZoom::Pen() {
  if (!FPen) FPen = std::make_unique<TPloZoomPen>(OnChange);
  return FPen.get();
}

void TPloZoom::SetPen(const TPloZoomPen* value) {
  if (!value) {
    FPen.reset();
    return;
  }
  Pen()->Assign(*value);
}

TZoomSnapshots* TPloZoom::AxesHistory() {
  if (!FAxesHistory) FAxesHistory = std::make_unique<TZoomSnapshots>();
  return FAxesHistory.get();
}

void TPloZoom::SetHistory(bool value) {
  FHistory = value;
  // The snapshot list is emptied but kept, so HasAxesHistory stays true once the history has been
  // read.
  if (!value && FAxesHistory) FAxesHistory->Clear();
}

bool TPloZoom::ExceedsMinimum() const {
  // h and v say which extents count: tzdHorizontal tests only X, tzdVertical only Y, and tzdBoth
  // tests both. For example, horizontal with X0 = 10, X1 = 30 and MinimumPixels 16 gives |20| >
  // 16, so the result is true whatever Y did.
  const bool h = FDirection != tzdVertical, v = FDirection != tzdHorizontal;
  if (h && std::abs(X1 - X0) <= FMinimumPixels) return false;
  if (v && std::abs(Y1 - Y0) <= FMinimumPixels) return false;
  return true;
}

bool TPloZoom::ZoomsIn() const {
  if (FUpLeftZooms) return true;
  // Vertical zooming compares Y: a drag from Y0 = 50 down to Y1 = 90 zooms in, while one up to Y1
  // = 20 undoes.
  if (FDirection == tzdVertical) return Y1 > Y0;
  return X1 > X0;
}

void TPloZoom::Finish(int x, int y) {
  SetActive(false);
  // With KeepAspectRatio the corner stays where the drag left it, and the mouse-up position is
  // ignored.
  if (FKeepAspectRatio) return;
  if (FDirection != tzdVertical) X1 = x;
  if (FDirection != tzdHorizontal) Y1 = y;
}

void TPloZoom::RecordSnapshot(const TZoomSnapshot& snapshot) {
  // A copy of the snapshot is stored; with History off nothing is recorded and the list is not
  // created.
  if (FHistory) AxesHistory()->Add(std::make_unique<TZoomSnapshot>(snapshot));
}

bool TPloZoom::UndoStep(TZoomSnapshot& restore) {
  if (FHistory && FAxesHistory && FAxesHistory->Count() > 1) {
    // With history [A, B, C], `restore` becomes B and C is removed, leaving [A, B]; the last
    // snapshot is the scale currently shown, so undo goes back to the one before it.
    restore = *FAxesHistory->Item(FAxesHistory->Count() - 2);
    FAxesHistory->Delete(FAxesHistory->Count() - 1);
    return true;
  }
  if (FHistory && FAxesHistory && FAxesHistory->Count() == 1) FAxesHistory->Clear();
  return false;
}

PLO_PUBLISH(TPloZoom, TZoomPanning, table) {
  table.Bool("Allow", &TPloZoom::Allow, &TPloZoom::SetAllow, true);
  table.Bool("Animated", &TPloZoom::Animated, &TPloZoom::SetAnimated, false);
  table.Integer("AnimatedSteps", &TPloZoom::AnimatedSteps, &TPloZoom::SetAnimatedSteps, 8);
  // Releasing frees the brush through SetBrush's null case; HasBrush reports whether one exists
  // without the creation that Brush() performs.
  table.Object("Brush", &TPloZoom::Brush, &TPloZoom::HasBrush).Release([](TPloZoom& z) { z.SetBrush(nullptr); });
  table.Enum("Direction", &TPloZoom::Direction, &TPloZoom::SetDirection, tzdBoth);
  table.Bool("FullRepaint", &TPloZoom::FullRepaint, &TPloZoom::SetFullRepaint, false);
  table.Bool("History", &TPloZoom::History, &TPloZoom::SetHistory, false);
  table.Bool("KeepAspectRatio", &TPloZoom::KeepAspectRatio, &TPloZoom::SetKeepAspectRatio, false);
  table.Set("KeyShift", &TPloZoom::KeyShift, &TPloZoom::SetKeyShift, TShiftState{});
  // Assign copies the zoom's look and gestures, not the drag threshold, the wheel's role or
  // up-left zooming.
  table.Integer("MinimumPixels", &TPloZoom::MinimumPixels, &TPloZoom::SetMinimumPixels, 16).NotCopied();
  table.Enum("MouseButton", &TPloZoom::MouseButton, &TPloZoom::SetMouseButton, mbLeft);
  table.Enum("MouseWheel", &TPloZoom::MouseWheel, &TPloZoom::SetMouseWheel, pmwNone).NotCopied();
  table.Object("Pen", &TPloZoom::Pen, &TPloZoom::HasPen).Release([](TPloZoom& z) { z.SetPen(nullptr); });
  table.Bool("UpLeftZooms", &TPloZoom::UpLeftZooms, &TPloZoom::SetUpLeftZooms, false).NotCopied();
}

void RegisterZoomClasses() {
  RegisterClasses({&TPloPanning::StaticClass(), &TPloZoom::StaticClass(), &TPloZoomPen::StaticClass(),
                   &TPloZoomBrush::StaticClass()});
}

}  // namespace plo
