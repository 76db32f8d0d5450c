#pragma once
// The projection of chart coordinates (pixels on x and y, pixels of depth on z) onto the
// device, and its inverse. Held by the 3D canvas; kept apart so that the arithmetic can be
// used and tested without a device.
#include <cstdint>
#include <numbers>

namespace plo {

class TView3DOptions;

// Every projected coordinate is clamped to ±MaxPixelPos so that devices (whose
// coordinates are 16-bit on some targets, and whose rasterisers misbehave far outside the
// drawing) never see absurd values, however extreme the view.
constexpr int MaxPixelPos = 32767;

// A perspective denominator closer to zero than this is replaced by ±this value: the point
// is at (or behind) the eye, and the clamp above then bounds the result.
constexpr double MinPerspectiveDenominator = 1e-6;

// View angles (rotation, elevation, tilt) and solid angles are stored in degrees.
constexpr double DegToRad = std::numbers::pi / 180.0;

struct TProjectedPointF {
  double X = 0;
  double Y = 0;
};

class TProjection3D {
public:
  // The first half of a paint's set-up: the view's mode and its trigonometric cache.
  // `options` may be null (a flat canvas).
  void Init(const TView3DOptions* options, bool is3D);
  // The second half, once the chart rectangle is known: centres, zoom and perspective.
  // The rectangle is given by its edges (right and bottom exclusive).
  void SetBounds(int maxDepth, int left, int top, int right, int bottom);

  // Chart to screen, rounded with the library's rounding and clamped to ±MaxPixelPos.
  void Calculate3DPosition(int x, int y, int z, int& outX, int& outY) const;
  // The same without rounding, in single-precision intermediates as the library does.
  TProjectedPointF Calculate3DPositionF(double x, double y, double z) const;
  // Screen to chart, in place, at a given depth. Nothing happens for a zoom of 0.
  void Calculate2DPosition(int& x, int& y, int z) const;

  bool Is3D() const { return FIs3D; }
  void SetIs3D(bool value) { FIs3D = value; }
  bool IsOrthogonal() const { return FIsOrthogonal; }
  bool HasPerspective() const { return FHasPerspective; }
  bool HasTilt() const { return FHasTilt; }
  double OrthoX() const { return FOrthoX; }
  double OrthoY() const { return FOrthoY; }
  double ZoomFactor() const { return FZoom; }
  void SetZoomFactor(double value) { FZoom = value; }
  double PerspectiveFactor() const { return FPerspFactor; }

  int XCenter = 0, YCenter = 0, ZCenter = 0;
  int XCenterOffset = 0, YCenterOffset = 0;
  // Added to the centre (pixels); lets a caller rotate about another point.
  double RotationCenterX = 0, RotationCenterY = 0, RotationCenterZ = 0;

  // The cached sines and cosines (non-orthogonal 3D only) and the derived coefficients.
  double s1 = 0, s2 = 0, s3 = 0, c1 = 1, c2 = 1, c3 = 1;
  double c2s3 = 0, c2c3 = 1, tempXX = 1, tempYX = 0, tempXZ = 0, tempYZ = 0;

private:
  const TView3DOptions* FOptions = nullptr;
  bool FIs3D = false;
  bool FIsOrthogonal = false;
  bool FHasPerspective = false;
  bool FHasTilt = false;
  double FOrthoX = 1, FOrthoY = 1;
  double FZoom = 1;
  double FPerspFactor = 0;
};

// Clamps a device coordinate to ±MaxPixelPos; NaN becomes 0.
double ClampPixel(double value);
// Clamps, then rounds with the library's rounding.
int RoundPixel(double value);

}  // namespace plo
