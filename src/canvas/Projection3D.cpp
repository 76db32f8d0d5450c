/*
 * Projects chart points (x and y in pixels, z as depth) onto device pixels in three modes: oblique
 * orthogonal, rotated 3D with optional perspective and tilt, and flat pass-through. It can also
 * invert the projection at a known depth. Init caches the mode and the sines and cosines from the
 * view options. SetBounds must follow it to fix the centres, zoom and perspective factor that
 * every position method reads. The integer path rounds before adding the centre offset, the float
 * path keeps single-precision intermediates, and both clamp to ±MaxPixelPos.
 */
#include "canvas/Projection3D.h"

#include "canvas/View3DOptions.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace plo {

namespace {

// Keeps a perspective denominator away from zero, preserving its sign.
template <class T>
T SafeDenominator(T d) {
  // A NaN denominator becomes 1, so k falls back to the plain zoom.
  if (std::isnan(d)) return T(1);
  // For example, -3e-7 becomes -1e-6, which gives k = -1e6 × zoom; Place or ClampPixel then bounds
  // the coordinate.
  if (std::fabs(d) < T(MinPerspectiveDenominator)) return d < 0 ? T(-MinPerspectiveDenominator) : T(MinPerspectiveDenominator);
  return d;
}

// Round(v) + offset, clamped. Rounding happens before the offset is added: with halves
// going to the even neighbour, Round(v + n) is not always Round(v) + n.
int Place(double v, int offset) {
  // NaN lands on the centre offset.
  if (std::isnan(v)) v = 0;
  // Capping at 1e9 keeps the int64 sum of Round(v) and offset from overflowing before the pixel
  // clamp.
  v = std::clamp(v, -1e9, 1e9);  // far beyond any device, well inside Round's range
  return int(std::clamp<int64_t>(Round(v) + offset, -MaxPixelPos, MaxPixelPos));
}

}  // namespace

double ClampPixel(double value) {
  if (std::isnan(value)) return 0;
  return std::clamp(value, double(-MaxPixelPos), double(MaxPixelPos));
}

int RoundPixel(double value) { return int(Round(ClampPixel(value))); }

void TProjection3D::Init(const TView3DOptions* options, bool is3D) {
  FOptions = options;
  FIs3D = is3D;
  // These resets give an identity projection (zoom 1, no perspective) when the view is flat or has
  // no options.
  FIsOrthogonal = false;
  FZoom = 1;
  FHasPerspective = false;
  FPerspFactor = 0;
  if (!(is3D && options)) return;
  FIsOrthogonal = options->Orthogonal();
  if (FIsOrthogonal) {
    // Past 90 degrees the depth goes to the left, at the supplementary angle's slope.
    FOrthoX = options->OrthoAngle() > 90 ? -1 : 1;
    FOrthoY = options->CalcOrthoRatio();
    return;
  }
  // Elevation and rotation are negated here, but tilt is not.
  const double elev = -options->ElevationFloat() * DegToRad;
  const double rot = -options->RotationFloat() * DegToRad;
  const double tilt = options->TiltFloat() * DegToRad;
  s1 = std::sin(elev);
  c1 = std::cos(elev);
  s2 = std::sin(rot);
  c2 = std::cos(rot);
  s3 = std::sin(tilt);
  c3 = std::cos(tilt);
  FHasTilt = options->TiltFloat() != 0;
  c2s3 = c2 * s3;
  // Both are floored at 1e-5 because Calculate2DPosition divides by c2c3 and tempXX.
  c2c3 = std::max(1e-5, c2 * c3);
  tempXX = std::max(1e-5, s3 * s1 * s2 + c3 * c1);
  tempYX = s2 * c3 * s1 - s3 * c1;
  tempXZ = s3 * s2 * c1 - c3 * s1;
  tempYZ = s2 * c3 * c1 + s3 * s1;
}

void TProjection3D::SetBounds(int maxDepth, int left, int top, int right, int bottom) {
  // The centre is the rectangle's midpoint plus the rotation centre; for example, left 0, right
  // 400 and RotationCenterX 0 give XCenter 200.
  XCenter = int(Div(left + right, 2) + Round(RotationCenterX));
  YCenter = int(Div(top + bottom, 2) + Round(RotationCenterY));
  ZCenter = int(Round(maxDepth * 0.5 + RotationCenterZ));
  XCenterOffset = XCenter + (FOptions ? FOptions->HorizOffset() : 0);
  YCenterOffset = YCenter + (FOptions ? FOptions->VertOffset() : 0);
  if (FIs3D && FOptions) FZoom = FOptions->ZoomFloat() * 0.01;
  const int perspective = FOptions ? FOptions->Perspective() : 0;
  FHasPerspective = perspective > 0;
  // The factor grows with zoom and shrinks with width; for example, perspective 15, zoom 1 and
  // width 400 give 15/120/400 = 0.0003125. max(1, …) keeps an empty or inverted width from
  // dividing by zero or flipping the sign.
  FPerspFactor = perspective * FZoom / 120.0 / std::max(1, right - left);
}

void TProjection3D::Calculate3DPosition(int x, int y, int z, int& outX, int& outY) const {
  if (FIsOrthogonal) {
    if (z == 0) {
      outX = Place((x - XCenter) * FZoom, XCenterOffset);
      outY = Place((y - YCenter) * FZoom, YCenterOffset);
    } else {
      outX = Place((x - XCenter + z * FOrthoX) * FZoom, XCenterOffset);
      outY = Place((y - YCenter - z * FOrthoY) * FZoom, YCenterOffset);
    }
    return;
  }
  if (FIs3D) {
    const double xp = x - XCenter, yp = y - YCenter, zp = z - ZCenter;
    // The point is rotated about the vertical axis (e is depth, h is across), then g tilts y by
    // elevation.
    const double e = zp * c2 - xp * s2;
    const double h = xp * c2 + zp * s2;
    const double g = yp * c1 - e * s1;
    double k = FZoom;
    // Perspective scales by 1 / (1 + depth × factor), where the depth is e·c1 + yp·s1 after both
    // rotations.
    if (FHasPerspective) k = FZoom / SafeDenominator((e * c1 + yp * s1) * FPerspFactor + 1);
    if (FHasTilt) {
      outX = Place(k * (h * c3 - g * s3), XCenterOffset);
      outY = Place(k * (g * c3 + h * s3), YCenterOffset);
    } else {
      outX = Place(k * h, XCenterOffset);
      outY = Place(k * g, YCenterOffset);
    }
    return;
  }
  // Unlike the flat branch of Calculate3DPositionF, this ignores zoom and z.
  outX = std::clamp(x, -MaxPixelPos, MaxPixelPos);
  outY = std::clamp(y, -MaxPixelPos, MaxPixelPos);
}

TProjectedPointF TProjection3D::Calculate3DPositionF(double x, double y, double z) const {
  const float zoom = float(FZoom);
  if (FIsOrthogonal) {
    float fx = float(x) - float(XCenter), fy = float(y) - float(YCenter);
    if (z != 0) {
      fx += float(z) * float(FOrthoX);
      fy -= float(z) * float(FOrthoY);
    }
    return {ClampPixel(double(fx * zoom) + XCenterOffset), ClampPixel(double(fy * zoom) + YCenterOffset)};
  }
  if (FIs3D) {
    const float xp = float(x) - float(XCenter), yp = float(y) - float(YCenter), zp = float(z) - float(ZCenter);
    const float fc1 = float(c1), fs1 = float(s1), fc2 = float(c2), fs2 = float(s2), fc3 = float(c3), fs3 = float(s3);
    const float e = zp * fc2 - xp * fs2;
    const float h = xp * fc2 + zp * fs2;
    const float g = yp * fc1 - e * fs1;
    float k = zoom;
    if (FHasPerspective) k = zoom / SafeDenominator((e * fc1 + yp * fs1) * float(FPerspFactor) + 1.0f);
    if (FHasTilt)
      return {ClampPixel(double(k * (h * fc3 - g * fs3)) + XCenterOffset),
              ClampPixel(double(k * (g * fc3 + h * fs3)) + YCenterOffset)};
    return {ClampPixel(double(k * h) + XCenterOffset), ClampPixel(double(k * g) + YCenterOffset)};
  }
  return {ClampPixel((x - XCenter) * FZoom + XCenterOffset), ClampPixel((y - YCenter) * FZoom + YCenterOffset)};
}

void TProjection3D::Calculate2DPosition(int& x, int& y, int z) const {
  if (FZoom == 0) return;
  const double f = 1.0 / FZoom;
  if (FIsOrthogonal) {
    // This undoes the zoom, then the oblique depth shift applied in Calculate3DPosition.
    x = RoundPixel(f * (x - XCenterOffset) - z * FOrthoX) + XCenter;
    y = RoundPixel(f * (y - YCenterOffset) + z * FOrthoY) + YCenter;
    return;
  }
  if (FIs3D) {
    if (tempXX == 0 || c2c3 == 0) return;
    const double d = z - ZCenter;
    // Both use the incoming screen coordinates.
    const int sx = x, sy = y;
    // This solves the rotation's linear terms only; perspective is not undone.
    x = RoundPixel((f * (sx - XCenterOffset) - d * tempXZ - (sy - YCenter) * c2s3) / tempXX) + XCenter;
    y = RoundPixel((f * (sy - YCenterOffset) - d * tempYZ - (sx - XCenter) * tempYX) / c2c3) + YCenter;
  }
}

}  // namespace plo
