#pragma once
// The 3D view settings a panel owns and publishes: angles, perspective, zoom and scroll
// offsets. Every change repaints the owner.
#include "platform/Component.h"

#include <functional>

namespace plo {

PLO_ENUM(TCanvasZoomText, ztManual, ztNo, ztAuto)

class TView3DOptions : public TPersistent {
  PLO_CLASS(TView3DOptions)
public:
  TView3DOptions() = default;
  // `parent` is the owning control, kept for callers; `invalidate` repaints it.
  explicit TView3DOptions(TPersistent* parent, std::function<void()> invalidate = {})
      : FParent(parent), FInvalidate(std::move(invalidate)) {}

  void Assign(const TPersistent& source) override;

  // Angles in degrees; the integer forms read the rounded float values.
  int Elevation() const;
  void SetElevation(int value) { SetElevationFloat(CheckedInteger("Elevation", value)); }
  int Rotation() const;
  void SetRotation(int value) { SetRotationFloat(CheckedInteger("Rotation", value)); }
  int Tilt() const;
  void SetTilt(int value) { SetTiltFloat(CheckedInteger("Tilt", value)); }
  // Percent; values above 100 are kept as 100.
  int Perspective() const { return FPerspective; }
  void SetPerspective(int value);
  // Percent.
  int Zoom() const;
  void SetZoom(int value) { SetZoomFloat(CheckedInteger("Zoom", value)); }
  // Pixels.
  int HorizOffset() const;
  void SetHorizOffset(int value) { SetHorizOffsetFloat(CheckedInteger("HorizOffset", value)); }
  int VertOffset() const;
  void SetVertOffset(int value) { SetVertOffsetFloat(CheckedInteger("VertOffset", value)); }
  bool Orthogonal() const { return FOrthogonal; }
  void SetOrthogonal(bool value);
  int OrthoAngle() const { return FOrthoAngle; }
  void SetOrthoAngle(int value);
  // Percent scale of fonts in 3D.
  int FontZoom() const { return FFontZoom; }
  void SetFontZoom(int value);
  TCanvasZoomText ZoomText() const { return FZoomText; }
  void SetZoomText(TCanvasZoomText value);

  double ElevationFloat() const { return FElevation; }
  void SetElevationFloat(double value);
  double RotationFloat() const { return FRotation; }
  void SetRotationFloat(double value);
  double TiltFloat() const { return FTilt; }
  void SetTiltFloat(double value);
  double ZoomFloat() const { return FZoom; }
  void SetZoomFloat(double value);
  double HorizOffsetFloat() const { return FHorizOffset; }
  void SetHorizOffsetFloat(double value);
  double VertOffsetFloat() const { return FVertOffset; }
  void SetVertOffsetFloat(double value);
  double ZOffset() const { return FZOffset; }
  void SetZOffset(double value);

  TPersistent* Parent() const { return FParent; }
  void SetParent(TPersistent* parent, std::function<void()> invalidate) {
    FParent = parent;
    FInvalidate = std::move(invalidate);
  }

  // Not orthogonal and rotated so that the back faces the viewer (91..269 degrees).
  bool BackFaced() const;
  // The slope of depth on the orthogonal view: tan(OrthoAngle), 1 when not orthogonal.
  double CalcOrthoRatio() const;

  // After HorizOffsetFloat (true), VertOffsetFloat or ZOffset (false) changed.
  TEvent<TView3DOptions*, bool> OnScrolled;
  // Before ZoomFloat changes, with the rounded new zoom.
  TEvent<TView3DOptions*, int> OnChangedZoom;

private:
  void Repaint();

  TPersistent* FParent = nullptr;
  std::function<void()> FInvalidate;
  double FElevation = 345;
  double FRotation = 345;
  double FTilt = 0;
  int FPerspective = 15;
  double FZoom = 100;
  double FHorizOffset = 0;
  double FVertOffset = 0;
  double FZOffset = 0;
  bool FOrthogonal = true;
  int FOrthoAngle = 45;
  int FFontZoom = 100;
  TCanvasZoomText FZoomText = ztManual;
};

}  // namespace plo
