#pragma once
// Mouse zoom and panning settings of a panel: the drag state shared by both, the zoom's
// rubber-band pen and brush, and the history of axis ranges that undoes zooms step by step.
//
// The chart drives the interaction (activates on mouse-down, moves the corners on
// mouse-move, applies the rectangle to its axes on mouse-up); these objects hold the
// settings, the corners in panel pixels and the history.
#include "canvas/Attributes.h"
#include "platform/Controls.h"

#include <array>
#include <memory>
#include <vector>

namespace plo {

PLO_ENUM(TMouseWheelStyle, pmwNormal, pmwInverted, pmwNone)
PLO_ENUM(TPanningMode, pmNone, pmHorizontal, pmVertical, pmBoth)
PLO_ENUM(TPloZoomDirection, tzdHorizontal, tzdVertical, tzdBoth)

// The drag state: Active while a button is held, the start corner (X0, Y0) and the
// current corner (X1, Y1), panel pixels.
class TZoomPanning : public TPersistent {
  PLO_CLASS(TZoomPanning)
public:
  TZoomPanning() = default;

  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value; }
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;

  // Starts a drag at (x, y): both corners there.
  void Activate(int x, int y);
  // Orders the corners so that X0 <= X1 and Y0 <= Y1.
  void Check();

private:
  bool FActive = false;
};

class TPloPanning : public TZoomPanning {
  PLO_CLASS(TPloPanning)
public:
  explicit TPloPanning(TNotifyEvent onChange = {}) : OnChange(std::move(onChange)) {}

  // Panning stops when the mouse leaves the panel, and mouse capture is kept on mouse-up.
  bool InsideBounds() const { return FInsideBounds; }
  void SetInsideBounds(bool value);
  TMouseWheelStyle MouseWheel() const { return FMouseWheel; }
  void SetMouseWheel(TMouseWheelStyle value);

  TNotifyEvent OnChange;

private:
  bool FInsideBounds = false;
  TMouseWheelStyle FMouseWheel = pmwNormal;
};

// The rubber band's outline: silver, 3 pixels, flat ends (remembered as its defaults).
class TPloZoomPen : public TPloPen {
  PLO_CLASS(TPloZoomPen)
public:
  explicit TPloZoomPen(TNotifyEvent onChange = {});
  // The colour the pen starts with; Color is stored only when it differs.
  TColor DefaultColor() const { return FDefaultColor; }
  void SetDefaultColor(TColor value) { FDefaultColor = value; }

private:
  TColor FDefaultColor = clSilver;
};

// The rubber band's fill: white, clear.
class TPloZoomBrush : public TPloBrush {
  PLO_CLASS(TPloZoomBrush)
public:
  explicit TPloZoomBrush(TNotifyEvent onChange = {});
};

// One entry of the zoom history: the left, top, right and bottom axes' minimum and
// maximum in that order, then a (minimum, maximum) pair per custom axis.
class TZoomSnapshot {
public:
  std::array<double, 8> AxesMinMax{};
  int CustomCount() const { return int(CustomMinMax.size()); }
  std::vector<std::array<double, 2>> CustomMinMax;
};

// The zoom history, oldest first; owns its snapshots.
class TZoomSnapshots {
public:
  int Count() const { return int(FItems.size()); }
  TZoomSnapshot* Item(int index) const;
  TZoomSnapshot* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  TZoomSnapshot* Add(std::unique_ptr<TZoomSnapshot> snapshot);
  TZoomSnapshot* Add();
  // Removes and frees the snapshot at `index`.
  void Delete(int index);
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TZoomSnapshot>> FItems;
};

class TPloZoom : public TZoomPanning {
  PLO_CLASS(TPloZoom)
public:
  explicit TPloZoom(TNotifyEvent onChange = {});
  ~TPloZoom() override;

  bool Allow() const { return FAllow; }
  void SetAllow(bool value) { FAllow = value; }
  bool Animated() const { return FAnimated; }
  void SetAnimated(bool value) { FAnimated = value; }
  int AnimatedSteps() const { return FAnimatedSteps; }
  void SetAnimatedSteps(int value) { FAnimatedSteps = CheckedInteger("AnimatedSteps", value); }
  // Created on first read.
  TPloZoomBrush* Brush();
  bool HasBrush() const { return FBrush != nullptr; }
  void SetBrush(const TPloZoomBrush* value);
  TPloZoomDirection Direction() const { return FDirection; }
  void SetDirection(TPloZoomDirection value) { FDirection = value; }
  // Draw the rubber band by repainting the whole panel (instead of not-xor drawing).
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool value) { FFullRepaint = value; }
  bool History() const { return FHistory; }
  // False discards the snapshots.
  void SetHistory(bool value);
  bool KeepAspectRatio() const { return FKeepAspectRatio; }
  void SetKeepAspectRatio(bool value) { FKeepAspectRatio = value; }
  TShiftState KeyShift() const { return FKeyShift; }
  void SetKeyShift(TShiftState value) { FKeyShift = value; }
  int MinimumPixels() const { return FMinimumPixels; }
  void SetMinimumPixels(int value) { FMinimumPixels = CheckedInteger("MinimumPixels", value); }
  TMouseButton MouseButton() const { return FMouseButton; }
  void SetMouseButton(TMouseButton value) { FMouseButton = value; }
  TMouseWheelStyle MouseWheel() const { return FMouseWheel; }
  void SetMouseWheel(TMouseWheelStyle value) { FMouseWheel = value; }
  // Created on first read.
  TPloZoomPen* Pen();
  bool HasPen() const { return FPen != nullptr; }
  void SetPen(const TPloZoomPen* value);
  bool UpLeftZooms() const { return FUpLeftZooms; }
  void SetUpLeftZooms(bool value) { FUpLeftZooms = value; }
  // Created on first read.
  TZoomSnapshots* AxesHistory();
  bool HasAxesHistory() const { return FAxesHistory != nullptr; }

  // The drag's extent exceeds MinimumPixels (strictly) in every zoomed direction.
  bool ExceedsMinimum() const;
  // Whether a finished drag zooms in (a drag to the right for horizontal or both
  // directions, downwards for vertical, any drag with UpLeftZooms) or undoes the zoom.
  bool ZoomsIn() const;
  // Ends a drag at the mouse position: inactive, and unless KeepAspectRatio the current
  // corner follows the mouse in the zoomed directions.
  void Finish(int x, int y);

  // The history of a zoom applied to the axes: appends `snapshot` when History is set.
  void RecordSnapshot(const TZoomSnapshot& snapshot);
  // One undo step: with History and more than one snapshot, `restore` becomes the
  // second-to-last one, the last is removed and the result is true. Otherwise a last
  // remaining snapshot is removed and the result is false: the caller restores the
  // scales saved before the first zoom.
  bool UndoStep(TZoomSnapshot& restore);

  TNotifyEvent OnChange;

private:
  bool FAllow = true;
  bool FAnimated = false;
  int FAnimatedSteps = 8;
  std::unique_ptr<TPloZoomBrush> FBrush;
  TPloZoomDirection FDirection = tzdBoth;
  bool FFullRepaint = false;
  bool FHistory = false;
  bool FKeepAspectRatio = false;
  TShiftState FKeyShift;
  int FMinimumPixels = 16;
  TMouseButton FMouseButton = mbLeft;
  TMouseWheelStyle FMouseWheel = pmwNone;
  std::unique_ptr<TPloZoomPen> FPen;
  bool FUpLeftZooms = false;
  std::unique_ptr<TZoomSnapshots> FAxesHistory;
};

void RegisterZoomClasses();

}  // namespace plo
