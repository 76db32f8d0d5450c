#pragma once
// The algorithms the canvases run for the drawing attributes: gradient bands on the plain
// device, transparency blending over a back buffer, and flat and smooth shadows.
#include "canvas/Attributes.h"
#include "platform/Graphics.h"

#include <QImage>
#include <QPainterPath>

#include <optional>
#include <vector>

namespace plo {

// ---- gradients -----------------------------------------------------------------------------

// The colour of step i of a gradient with m + 1 steps from start to end (RGB colours):
// Balance 50 is linear in integer arithmetic, any other balance follows the curve
// ((i + 1) / (m + 1)) ^ (Balance / 100 + 0.5).
TColor GradientStepColor(TColor start, TColor end, int i, int m, int balance);

// Fills a rectangle with a two- or three-colour gradient in bands on the device (the
// colours as the device takes them: the canvas resolves system colours and monochrome):
//  - gdTopBottom puts the start colour at the bottom edge and the end colour at the top
//    (gdBottomTop the other way); at most 256 bands; a rectangle 1 pixel high paints nothing.
//  - gdLeftRight puts the start colour at the right edge (gdRightLeft at the left).
//  - gdFromCenter: one-pixel rings; the ring inset by k (kx = min(k, (w - 1) div 2),
//    ky likewise) takes step kx + ky of m = w div 2 + h div 2: the start colour at the
//    centre, the end colour on the border.
//  - gdFromTopLeft / gdFromBottomLeft: L-shaped one-pixel strokes whose corner walks from
//    that corner to the opposite one along the diagonal, corner (kx, ky) taking step
//    kx + ky of m = w + h, so the whole range is used whatever the aspect: the end colour
//    at the corner, the start colour at the opposite corner.
//  - gdDiagonalDown: lines x + y = j (from the top-left); gdDiagonalUp: lines
//    x - y = const from the bottom-left; line j takes step j * m div (w + h) with
//    m = min(w + h - 1, 255); nothing above 67108864 pixels.
//  - gdRadial: ellipses around the centre moved by (radialX + 1, radialY + 1), clipped to
//    the rectangle, the end colour outside and on the largest, the start colour at the
//    centre.
//  - midColor (not clNone) splits vertical and horizontal gradients into two halves.
// Returns the number of bands painted.
int GradientFill(TCanvas& canvas, const TRect& rect, TColor startColor, TColor endColor, TGradientDirection direction,
                 int balance = 50, int radialX = 0, int radialY = 0, TColor midColor = clNone);

// The pixels GradientFill puts under a clip to `pixels` (device pixels, cut by the
// canvas's clip), for a two-colour gradient across or down (no middle colour) on a painter
// that copies its bands as one strip: the strip is laid over the region's rectangles with
// the painter's clip off, so that no clip of many rectangles (a 3D box side's) is built.
// False, with nothing painted, for another gradient or painter.
bool GradientFillWithin(TCanvas& canvas, const TRegion& pixels, const TRect& rect, TColor startColor, TColor endColor,
                        TGradientDirection direction, int balance = 50);

// The size of the off-screen image an angled gradient is painted in before it is turned
// by `angle` degrees: the bounding box of the rectangle turned the other way, plus 2.
TSize RotatedGradientSize(int width, int height, double angle);

// ---- transparency --------------------------------------------------------------------------

// The transparency inside an outer one: 100 - Round((100 - outer) * (100 - inner) / 100).
int CompoundTransparency(int outer, int inner);

// The current transparency and the stack of outer ones (one per canvas).
class TTransparencyStack {
public:
  int Current() const { return FCurrent; }
  // Pushes the current value and makes the compound one current; returns it.
  int Push(int transparency);
  // Restores the outer value; an empty stack raises EAssertionFailed with the library's
  // "Canvas Transparency Stack might be corrupt".
  void Pop();
  bool Empty() const { return FStack.empty(); }
  void Clear() {
    FStack.clear();
    FCurrent = 0;
  }

private:
  int FCurrent = 0;
  std::vector<int> FStack;
};

// The pixels under a rectangle of a device saved before drawing, blended back over what
// was drawn. Canvases without saved pixels (alpha canvases) hand out no blend at all.
class TPloBlend {
public:
  // Saves the pixels of `rect` on `device` (see SetRectangle).
  TPloBlend(TCanvas& device, const TRect& rect);
  // Clamps `rect` to the device (negative coordinates raised to 0, empty sizes widened to
  // 1) and saves its pixels; an empty result makes the blend invalid.
  void SetRectangle(const TRect& rect);
  bool Valid() const { return FValid; }
  const TRect& Rect() const { return FRect; }
  // Each channel becomes d + ((256 - Round((100 - T) * 2.56)) * (s - d)) shr 8, d drawn,
  // s saved: T 0 keeps the drawing, 100 restores the saved pixels. Ignores the clip.
  void DoBlend(int transparency);

private:
  TCanvas* FDevice;
  QImage FSaved;
  TRect FRect;
  bool FValid = false;
};

// ---- shadows -------------------------------------------------------------------------------

// The 2r + 1 Gaussian taps of the smooth shadow: Round(100000 * b ^ (-(i - r)^2 / r)),
// b = 1.8 + smoothBlur / 100; the centre is 100000.
std::vector<int> ShadowBlurWeights(int radius, int smoothBlur);

// Blurs a 32-bit image separably (rows into a work buffer, then columns); outside the
// image counts as white.
void BlurShadowImage(QImage& image, int radius, int smoothBlur);

// A smooth shadow: `shape` (device pixels) painted in `color` on white with a margin of
// radius / 2, blurred, and multiplied into `buffer` per channel (d * blurred / 255),
// only where `clip` (when given) holds. `hole`, when given, is painted white (a donut).
// `opacity` below 1 weakens the darkening (an alpha canvas's current transparency).
void DrawSmoothShadow(QImage& buffer, const QPainterPath& shape, TColor color, int radius, int smoothBlur,
                      const std::optional<TRegion>& clip = std::nullopt, const QPainterPath* hole = nullptr,
                      double opacity = 1.0);

}  // namespace plo
