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

// Fills a rectangle with a two- or three-colour gradient in bands on the device:
//  - gdTopBottom puts the start colour at the bottom edge and the end colour at the top
//    (gdBottomTop the other way); at most 256 bands; a rectangle 1 pixel high paints nothing.
//  - gdLeftRight puts the start colour at the right edge (gdRightLeft at the left).
//  - gdFromCenter: one-pixel rings; the ring inset by k (kx = min(k, w div 2),
//    ky = min(k, h div 2)) takes step kx + ky of m = w div 2 + h div 2: the start colour
//    is at the centre, the end colour on the border.
//  - gdFromTopLeft / gdFromBottomLeft: L-shaped one-pixel strokes growing from that
//    corner; the stroke whose corner is at (kx, ky) takes step kx + ky of m = w + h: the
//    end colour at the corner, the start colour at the opposite corner.
//  - gdDiagonalDown: lines x + y = j (from the top-left); gdDiagonalUp: lines
//    x - y = const from the bottom-left; line j takes step j * m div (w + h) with
//    m = min(w + h - 1, 255); nothing above 67108864 pixels.
//  - gdRadial: ellipses around the centre moved by (radialX + 1, radialY + 1), the end
//    colour outside and on the largest, the start colour at the centre.
//  - midColor (not clNone) splits vertical and horizontal gradients into two halves.
// `monochrome` turns the colours grey first. Returns the number of bands painted.
int GradientFill(TCanvas& canvas, const TRect& rect, TColor startColor, TColor endColor, TGradientDirection direction,
                 int balance = 50, int radialX = 0, int radialY = 0, TColor midColor = clNone, bool monochrome = false);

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

private:
  int FCurrent = 0;
  std::vector<int> FStack;
};

// The pixels under a rectangle saved before drawing, blended back over what was drawn.
class TPloBlend {
public:
  // `rect` is clamped to the image (negative coordinates raised to 0, empty sizes widened
  // to 1); an empty result makes the blend invalid.
  TPloBlend(const QImage& buffer, const TRect& rect);
  bool Valid() const { return FValid; }
  const TRect& Rect() const { return FRect; }
  // Each channel becomes d + ((256 - Round((100 - T) * 2.56)) * (s - d)) shr 8, d drawn,
  // s saved: T 0 keeps the drawing, 100 restores the saved pixels.
  void BlendBack(QImage& buffer, int transparency) const;

private:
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
void DrawSmoothShadow(QImage& buffer, const QPainterPath& shape, TColor color, int radius, int smoothBlur,
                      const std::optional<TRegion>& clip = std::nullopt, const QPainterPath* hole = nullptr);

// Draws a shadow of `shape` (already offset by the caller with TPloShadow::ShadowRect or
// the points shifted by the sizes) on a plain device canvas with a back buffer: smooth
// when the shadow is and a buffer is given, flat otherwise; blended with the shadow's
// transparency (compounded with `stack`), as the shadow rules say. Restores the pen and
// brush. Nothing when the colour is clNone or both sizes are 0.
void DrawShadow(TCanvas& canvas, QImage* buffer, const TPloShadow& shadow, const QPainterPath& shape,
                TTransparencyStack& stack);

}  // namespace plo
