/*
 * Holds a panel's 3D view settings, publishes them as integer properties with their defaults, and
 * repaints the owner through the stored invalidate callback when a setter changes a value. Angles,
 * zoom and the offsets are stored as doubles. The integer properties round them on read, and on
 * write they pass through CheckedInteger into the float setters. The zoom and offset setters also
 * raise OnChangedZoom and OnScrolled. Assign copies all stored values and then repaints once.
 */
#include "canvas/View3DOptions.h"

#include "platform/SysUtils.h"

#include <cmath>
#include <numbers>

namespace plo {

// The defaults here match the field initialisers in the header, so a fresh object has every
// published value at its default.
PLO_PUBLISH(TView3DOptions, TPersistent, table) {
  table.Integer("Elevation", &TView3DOptions::Elevation, &TView3DOptions::SetElevation, 345);
  table.Integer("Rotation", &TView3DOptions::Rotation, &TView3DOptions::SetRotation, 345);
  table.Integer("Tilt", &TView3DOptions::Tilt, &TView3DOptions::SetTilt, 0);
  table.Integer("Perspective", &TView3DOptions::Perspective, &TView3DOptions::SetPerspective, 15);
  table.Integer("Zoom", &TView3DOptions::Zoom, &TView3DOptions::SetZoom, 100);
  table.Integer("HorizOffset", &TView3DOptions::HorizOffset, &TView3DOptions::SetHorizOffset, 0);
  table.Integer("VertOffset", &TView3DOptions::VertOffset, &TView3DOptions::SetVertOffset, 0);
  table.Bool("Orthogonal", &TView3DOptions::Orthogonal, &TView3DOptions::SetOrthogonal, true);
  table.Integer("OrthoAngle", &TView3DOptions::OrthoAngle, &TView3DOptions::SetOrthoAngle, 45);
  table.Integer("FontZoom", &TView3DOptions::FontZoom, &TView3DOptions::SetFontZoom, 100);
  table.Enum("ZoomText", &TView3DOptions::ZoomText, &TView3DOptions::SetZoomText, ztManual);
}

void TView3DOptions::Assign(const TPersistent& source) {
  if (const auto* s = dynamic_cast<const TView3DOptions*>(&source)) {
    // Values, not the parent or the events.
    FElevation = s->FElevation;
    FFontZoom = s->FFontZoom;
    FHorizOffset = s->FHorizOffset;
    FOrthoAngle = s->FOrthoAngle;
    FOrthogonal = s->FOrthogonal;
    FPerspective = s->FPerspective;
    FRotation = s->FRotation;
    FTilt = s->FTilt;
    FVertOffset = s->FVertOffset;
    FZOffset = s->FZOffset;
    FZoom = s->FZoom;
    FZoomText = s->FZoomText;
    // A single repaint for the whole copy. Going through the setters could repaint up to twelve
    // times and would also raise the zoom and scroll events.
    Repaint();
    return;
  }
  TPersistent::Assign(source);
}

// Rounding of the stored double, e.g. a rotation of 344.6 reads as 345. The same holds for the
// five getters below.
int TView3DOptions::Elevation() const { return int(Round(FElevation)); }
int TView3DOptions::Rotation() const { return int(Round(FRotation)); }
int TView3DOptions::Tilt() const { return int(Round(FTilt)); }
int TView3DOptions::Zoom() const { return int(Round(FZoom)); }
int TView3DOptions::HorizOffset() const { return int(Round(FHorizOffset)); }
int TView3DOptions::VertOffset() const { return int(Round(FVertOffset)); }

void TView3DOptions::Repaint() {
  if (FInvalidate) FInvalidate();
}

void TView3DOptions::SetElevationFloat(double value) { SetAndNotify(FElevation, value, [this] { Repaint(); }); }

void TView3DOptions::SetRotationFloat(double value) { SetAndNotify(FRotation, value, [this] { Repaint(); }); }

void TView3DOptions::SetTiltFloat(double value) { SetAndNotify(FTilt, value, [this] { Repaint(); }); }

void TView3DOptions::SetPerspective(int value) {
  // The upper bound is applied after the check, so 150 is stored as 100. Nothing here sets a lower
  // bound.
  value = std::min(CheckedInteger("Perspective", value), 100);
  if (FPerspective == value) return;
  FPerspective = value;
  Repaint();
}

void TView3DOptions::SetZoomFloat(double value) {
  // The comparison is exact, so any non-identical double counts as a change, repaints and fires
  // the event.
  if (FZoom == value) return;
  // Fires before the field is updated: handlers still read the old ZoomFloat and receive the new
  // value rounded, e.g. 150.4 gives 150.
  OnChangedZoom(this, int(Round(value)));
  FZoom = value;
  Repaint();
}

void TView3DOptions::SetHorizOffsetFloat(double value) {
  if (FHorizOffset == value) return;
  FHorizOffset = value;
  Repaint();
  // Raised after the repaint request, so handlers read the new offset. true marks the horizontal
  // axis.
  OnScrolled(this, true);
}

void TView3DOptions::SetVertOffsetFloat(double value) {
  if (FVertOffset == value) return;
  FVertOffset = value;
  Repaint();
  OnScrolled(this, false);
}

void TView3DOptions::SetZOffset(double value) {
  if (FZOffset == value) return;
  FZOffset = value;
  Repaint();
  // Reports the depth offset with false, the same flag the vertical offset uses.
  OnScrolled(this, false);
}

void TView3DOptions::SetOrthogonal(bool value) { SetAndNotify(FOrthogonal, value, [this] { Repaint(); }); }

void TView3DOptions::SetOrthoAngle(int value) {
  SetAndNotify(FOrthoAngle, CheckedInteger("OrthoAngle", value), [this] { Repaint(); });
}

void TView3DOptions::SetFontZoom(int value) {
  SetAndNotify(FFontZoom, CheckedInteger("FontZoom", value), [this] { Repaint(); });
}

void TView3DOptions::SetZoomText(TCanvasZoomText value) {
  // 255 is the "no value" marker of older stored charts.
  if (int(value) == 255 || FZoomText == value) return;
  FZoomText = value;
  Repaint();
}

bool TView3DOptions::BackFaced() const {
  const int r = Rotation();
  // Uses the rounded rotation, e.g. 180 gives true, and the default 345 gives false. Orthogonal
  // views never count as back-faced.
  return !FOrthogonal && r >= 91 && r <= 269;
}

double TView3DOptions::CalcOrthoRatio() const {
  if (!FOrthogonal) return 1;
  int a = FOrthoAngle;
  // Mirrors obtuse angles about 90, e.g. 135 becomes 45 and gives a ratio of 1.
  if (a > 90) a = 180 - a;
  const double rad = a * std::numbers::pi / 180.0;
  // Close to 90 degrees the tangent grows without limit, so 1 is returned once the cosine drops
  // below 0.01.
  if (std::cos(rad) < 0.01) return 1;
  // E.g. 45 gives 1, and 60 gives about 1.732.
  return std::tan(rad);
}

}  // namespace plo
