#include "canvas/AttributeDrawing.h"

#include "canvas/Canvas3D.h"
#include "canvas/CanvasConst.h"
#include "platform/SysUtils.h"

#include <QPaintEngine>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace plo {

// ---- gradients -----------------------------------------------------------------------------

TColor GradientStepColor(TColor start, TColor end, int i, int m, int balance) {
  const int r0 = GetRValue(start), g0 = GetGValue(start), b0 = GetBValue(start);
  const int dr = GetRValue(end) - r0, dg = GetGValue(end) - g0, db = GetBValue(end) - b0;
  if (m < 1) m = 1;
  if (balance == 50) return RGB(r0 + i * dr / m, g0 + i * dg / m, b0 + i * db / m);
  const double f = std::pow(double(i + 1) / double(m + 1), balance / 100.0 + 0.5);
  return RGB(r0 + int(Round(dr * f)), g0 + int(Round(dg * f)), b0 + int(Round(db * f)));
}

namespace {

bool IsVertical(TGradientDirection d) { return d == gdTopBottom || d == gdBottomTop; }
bool IsHorizontal(TGradientDirection d) { return d == gdLeftRight || d == gdRightLeft; }

// Whether a fill with an image brush puts the image's pixels unchanged where a fill per
// colour would: an opaque raster painter moved by whole pixels at most. A scaled or vector
// painter (a picture, an SVG or PDF file) gets one fill per band instead.
bool CopiesStripsExactly(const QPainter& p) {
  if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster || p.opacity() != 1) return false;
  const QTransform& t = p.deviceTransform();  // with the device's pixel ratio
  return t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
}

// Band i of n = min(size, 256) covers the positions [size * i / n, size * (i + 1) / n)
// counted from the far edge (the bottom or the right), in step i of n - 1 from `start`.
QImage BandStrip(TColor start, TColor end, bool vertical, int size, int balance) {
  const int n = std::min(size, 256);
  QImage strip(vertical ? 1 : size, vertical ? size : 1, QImage::Format_RGB32);
  auto* px = reinterpret_cast<QRgb*>(strip.bits());
  for (int i = 0; i < n; ++i) {
    const TColor c = GradientStepColor(start, end, i, n - 1, balance);
    const int a = int(int64_t(size) * i / n), b = int(int64_t(size) * (i + 1) / n);
    std::fill(px + size - b, px + size - a, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
  }
  return strip;
}

// Paints the bands of one two-colour gradient straight through the painter: one colour
// per band and no per-band objects. The painter is aliased, source-over, and clipped by
// the caller's clip only.
int FillTwoColors(QPainter* p, const TRect& r, TColor start, TColor end, TGradientDirection dir, int balance,
                  int radialX, int radialY) {
  const int w = r.Width(), h = r.Height();
  if (w <= 0 || h <= 0) return 0;
  int count = 0;
  auto fill = [&](const QRect& band, TColor c) {
    if (band.isEmpty()) return;
    p->fillRect(band, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    ++count;
  };

  if (dir == gdRadial) {
    int c = std::min(255, std::max(w, h));
    if ((w % 2) || (h % 2)) --c;
    if (c < 1) c = 1;
    const int dr = GetRValue(end) - GetRValue(start), dg = GetGValue(end) - GetGValue(start),
              db = GetBValue(end) - GetBValue(start);
    auto stepColor = [&](int k) {
      if (balance != 50) return GradientStepColor(start, end, k, c, balance);
      return RGB(GetRValue(start) + int(Round(double(k) * dr / c)), GetGValue(start) + int(Round(double(k) * dg / c)),
                 GetBValue(start) + int(Round(double(k) * db / c)));
    };
    // A moved centre must not paint outside the rectangle.
    p->setClipRect(r.ToQRect(), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // The area outside the largest ellipse carries the end colour.
    fill(r.ToQRect(), stepColor(c));
    const double cx = r.Left + w / 2.0 + radialX + 1;
    const double cy = r.Top + h / 2.0 + radialY + 1;
    p->setPen(Qt::NoPen);
    for (int k = c; k >= 0; --k) {
      const TColor col = stepColor(k);
      const double ax = (w / 2.0) * k / c, ay = (h / 2.0) * k / c;
      p->setBrush(QColor(GetRValue(col), GetGValue(col), GetBValue(col)));
      p->drawEllipse(QRectF(cx - ax, cy - ay, 2 * ax, 2 * ay));
      ++count;
    }
    return count;
  }

  if (dir != gdTopBottom && dir != gdLeftRight && dir != gdDiagonalUp && dir != gdDiagonalDown) std::swap(start, end);

  if (IsVertical(dir) || IsHorizontal(dir)) {
    const bool vertical = IsVertical(dir);
    const int size = vertical ? h : w;
    const int n = std::min(size, 256);
    const int m = n - 1;
    if (m < 1) return 0;
    // Band i covers the positions [a, b) counted from the far edge (the bottom or the right).
    auto band = [&](int i) {
      return std::pair{int(int64_t(size) * i / n), int(int64_t(size) * (i + 1) / n)};
    };
    if (CopiesStripsExactly(*p)) {
      // The bands as a strip repeated across the rectangle in one fill: the pixels of a
      // fill per band, with a single pass over the clip instead of one per band.
      p->setBrushOrigin(r.Left, r.Top);
      p->fillRect(r.ToQRect(), QBrush(BandStrip(start, end, vertical, size, balance)));
      return n;
    }
    for (int i = 0; i < n; ++i) {
      const TColor c = GradientStepColor(start, end, i, m, balance);
      const auto [a, b] = band(i);
      if (vertical)
        fill(QRect(r.Left, r.Bottom - b, w, b - a), c);
      else
        fill(QRect(r.Right - b, r.Top, b - a, h), c);
    }
    return count;
  }

  if (dir == gdFromCenter) {
    // One-pixel rings from the outside in; each axis stops at its middle.
    const int m = std::max(1, w / 2 + h / 2);
    const int rings = std::max((w + 1) / 2, (h + 1) / 2);
    for (int k = 0; k < rings; ++k) {
      const int kx = std::min(k, (w - 1) / 2), ky = std::min(k, (h - 1) / 2);
      const TColor c = GradientStepColor(start, end, std::min(kx + ky, m), m, balance);
      const QRect ring(r.Left + kx, r.Top + ky, w - 2 * kx, h - 2 * ky);
      fill(QRect(ring.left(), ring.top(), ring.width(), 1), c);
      fill(QRect(ring.left(), ring.bottom(), ring.width(), 1), c);
      fill(QRect(ring.left(), ring.top(), 1, ring.height()), c);
      fill(QRect(ring.right(), ring.top(), 1, ring.height()), c);
    }
    return count;
  }

  if (dir == gdFromTopLeft || dir == gdFromBottomLeft) {
    // Stroke k has its corner at (kx, ky) on the diagonal and its two arms running back to
    // the top (bottom) and left edges; later strokes paint over earlier ones.
    const int m = std::max(1, w + h);
    const int strokes = std::max(w, h);
    for (int k = 0; k < strokes; ++k) {
      const int kx = int(int64_t(k) * w / strokes), ky = int(int64_t(k) * h / strokes);
      const TColor c = GradientStepColor(start, end, kx + ky, m, balance);
      if (dir == gdFromTopLeft) {
        fill(QRect(r.Left + kx, r.Top, 1, ky + 1), c);
        fill(QRect(r.Left, r.Top + ky, kx + 1, 1), c);
      } else {
        fill(QRect(r.Left + kx, r.Bottom - 1 - ky, 1, ky + 1), c);
        fill(QRect(r.Left, r.Bottom - 1 - ky, kx + 1, 1), c);
      }
    }
    return count;
  }

  // Diagonals: one-pixel 45-degree lines, line j through the pixels with x + y = j from the
  // top-left corner (down) or from the bottom-left corner (up). Along a row the line number
  // grows by one per pixel, so each row is a run of consecutive entries of the line colour
  // table: rows are copied from it into a strip image drawn in one call per strip, the
  // same cost in both directions.
  if (int64_t(w) * int64_t(h) > 0x4000000) return 0;
  const int total = w + h;
  const int m = std::max(1, std::min(total - 1, 255));
  std::vector<QRgb> lineColors(total - 1);
  for (int j = 0; j < total - 1; ++j) {
    const TColor c = GradientStepColor(start, end, int(int64_t(j) * m / total), m, balance);
    lineColors[j] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  }
  constexpr int StripPixels = 1 << 16;
  const int stripRows = std::clamp(StripPixels / w, 1, h);
  QImage strip(w, stripRows, QImage::Format_RGB32);
  if (strip.isNull()) return 0;
  for (int top = 0; top < h; top += stripRows) {
    const int rows = std::min(stripRows, h - top);
    for (int i = 0; i < rows; ++i) {
      const int y = top + i;
      const int firstLine = dir == gdDiagonalDown ? y : h - 1 - y;  // through the row's left pixel
      std::copy_n(lineColors.data() + firstLine, w, reinterpret_cast<QRgb*>(strip.scanLine(i)));
    }
    p->drawImage(QPoint(r.Left, r.Top + top), strip, QRect(0, 0, w, rows));
  }
  return total - 1;
}

}  // namespace

int GradientFill(TCanvas& canvas, const TRect& rect, TColor startColor, TColor endColor, TGradientDirection direction,
                 int balance, int radialX, int radialY, TColor midColor) {
  const TRect r = NormalizeRect(rect);
  if (r.IsEmpty()) return 0;
  QPainter* p = canvas.Painter();
  if (!p) return 0;
  const TColor start = ColorToRGB(startColor) & 0xFFFFFF, end = ColorToRGB(endColor) & 0xFFFFFF;
  const TColor mid = midColor == clNone ? clNone : ColorToRGB(midColor) & 0xFFFFFF;
  p->save();
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  int n = 0;
  if (mid != clNone && (IsVertical(direction) || IsHorizontal(direction))) {
    // Two halves meeting at the middle colour; the start and end keep their edges.
    const bool startFirst = direction == gdBottomTop || direction == gdRightLeft;  // start at top / left
    TRect first = r, second = r;  // `first` is the top or left half
    if (IsVertical(direction))
      first.Bottom = second.Top = r.Top + r.Height() / 2;
    else
      first.Right = second.Left = r.Left + r.Width() / 2;
    if (startFirst) {
      n += FillTwoColors(p, first, start, mid, direction, balance, radialX, radialY);
      n += FillTwoColors(p, second, mid, end, direction, balance, radialX, radialY);
    } else {
      n += FillTwoColors(p, first, mid, end, direction, balance, radialX, radialY);
      n += FillTwoColors(p, second, start, mid, direction, balance, radialX, radialY);
    }
  } else {
    n = FillTwoColors(p, r, start, end, direction, balance, radialX, radialY);
  }
  p->restore();
  return n;
}

bool GradientFillWithin(TCanvas& canvas, const TRegion& pixels, const TRect& rect, TColor startColor, TColor endColor,
                        TGradientDirection direction, int balance) {
  if (!IsVertical(direction) && !IsHorizontal(direction)) return false;
  QPainter* p = canvas.Painter();
  if (!p || !CopiesStripsExactly(*p)) return false;
  // The region's rectangles are filled without the canvas's transform, which may only
  // move them by whole pixels.
  const QTransform t = p->transform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy())) return false;
  const TRect r = NormalizeRect(rect);
  const bool vertical = IsVertical(direction);
  const int size = vertical ? r.Height() : r.Width();
  if (std::min(size, 256) < 2 || r.IsEmpty()) return true;  // GradientFill paints no band either
  TColor start = ColorToRGB(startColor) & 0xFFFFFF, end = ColorToRGB(endColor) & 0xFFFFFF;
  if (direction != gdTopBottom && direction != gdLeftRight) std::swap(start, end);
  // The pixels the canvas's clip leaves of the region (both in device pixels).
  const std::optional<TRegion> clip = canvas.ClipRegion();
  const TRegion part = clip && !clip->ContainsRect(pixels.Bounds()) ? clip->Combine(pixels, rgnAnd) : pixels;
  const QBrush strip(BandStrip(start, end, vertical, size, balance));
  p->save();
  p->setClipping(false);
  p->resetTransform();
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setBrushOrigin(t.map(QPoint(r.Left, r.Top)));
  const QRect reach = t.mapRect(r.ToQRect());
  for (const QRect& q : part.ToQRegion()) p->fillRect(q.intersected(reach), strip);
  p->restore();
  return true;
}

TSize RotatedGradientSize(int width, int height, double angle) {
  const double a = angle * std::numbers::pi / 180.0;
  const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  return TSize(int(std::ceil(c * width + s * height - 1e-9)) + 2, int(std::ceil(s * width + c * height - 1e-9)) + 2);
}

// ---- transparency --------------------------------------------------------------------------

int CompoundTransparency(int outer, int inner) {
  return 100 - int(Round((100.0 - outer) * (100.0 - inner) / 100.0));
}

int TTransparencyStack::Push(int transparency) {
  FStack.push_back(FCurrent);
  FCurrent = CompoundTransparency(FCurrent, transparency);
  return FCurrent;
}

void TTransparencyStack::Pop() {
  PloAssert(!FStack.empty(), CanvasConst::PloMsgTransparencyStackCorrupt);
  FCurrent = FStack.back();
  FStack.pop_back();
}

TPloBlend::TPloBlend(TCanvas& device, const TRect& rect) : FDevice(&device) { SetRectangle(rect); }

void TPloBlend::SetRectangle(const TRect& rect) {
  TRect r = NormalizeRect(rect);
  r.Left = std::max(0, r.Left);
  r.Top = std::max(0, r.Top);
  if (r.Right <= r.Left) r.Right = r.Left + 1;
  if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
  r = IntersectRect(r, FDevice->DeviceRect());
  FRect = r;
  FValid = !r.IsEmpty();
  FSaved = FValid ? FDevice->Snapshot(r).convertToFormat(QImage::Format_RGB32) : QImage();
  FValid = FValid && !FSaved.isNull();
}

void TPloBlend::DoBlend(int transparency) {
  if (!FValid) return;
  const int k = 256 - int(Round((100 - transparency) * 2.56));
  QImage drawn = FDevice->Snapshot(FRect).convertToFormat(QImage::Format_RGB32);
  const int w = std::min(drawn.width(), FSaved.width()), h = std::min(drawn.height(), FSaved.height());
  for (int y = 0; y < h; ++y) {
    auto* d = reinterpret_cast<QRgb*>(drawn.scanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(FSaved.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      auto mix = [k](int dv, int sv) { return dv + ((k * (sv - dv)) >> 8); };
      d[x] = qRgb(mix(qRed(d[x]), qRed(s[x])), mix(qGreen(d[x]), qGreen(s[x])), mix(qBlue(d[x]), qBlue(s[x])));
    }
  }
  TCanvas& c = *FDevice;
  c.SaveState();
  c.SelectClipRegion(std::nullopt);
  c.SetWorldTransform(QTransform());
  c.SetCopyMode(cmSrcCopy);
  c.DrawImage(FRect, drawn);
  c.RestoreState();
}

// ---- shadows -------------------------------------------------------------------------------

std::vector<int> ShadowBlurWeights(int radius, int smoothBlur) {
  radius = std::max(1, radius);
  // The weights fall off from the centre only for a base above 1: a negative smooth blur
  // (set by a call) counts as none.
  const double b = 1.8 + std::max(0, smoothBlur) / 100.0;
  std::vector<int> w(size_t(2 * radius + 1));
  for (int i = 0; i <= 2 * radius; ++i)
    w[size_t(i)] = int(Round(100000.0 * std::pow(b, -double((i - radius) * (i - radius)) / radius)));
  return w;
}

void BlurShadowImage(QImage& image, int radius, int smoothBlur) {
  if (image.isNull()) return;
  image = image.convertToFormat(QImage::Format_RGB32);
  const std::vector<int> w = ShadowBlurWeights(radius, smoothBlur);
  const int r = int(w.size() / 2);
  const int taps = int(w.size());
  int64_t total = 0;
  for (int v : w) total += v;
  const int W = image.width(), H = image.height();
  constexpr int White = 255;
  // One plane per channel (red, green, blue). Rows first: each row is copied between
  // margins of white so the taps need no bounds checks.
  const size_t plane = size_t(W) * size_t(H);
  std::vector<uint8_t> rows(3 * plane);
  std::vector<int> padded(size_t(W + 2 * r));
  for (int c = 0; c < 3; ++c) {
    const int shift = 16 - 8 * c;
    for (int y = 0; y < H; ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      std::fill(padded.begin(), padded.end(), White);
      for (int x = 0; x < W; ++x) padded[size_t(x + r)] = int((in[x] >> shift) & 0xFF);
      uint8_t* out = rows.data() + c * plane + size_t(y) * W;
      for (int x = 0; x < W; ++x) {
        int64_t sum = 0;
        for (int i = 0; i < taps; ++i) sum += int64_t(w[size_t(i)]) * padded[size_t(x + i)];
        out[x] = uint8_t(sum / total);
      }
    }
  }
  // Columns: each output row sums whole rows of the first pass (white above and below).
  std::vector<int64_t> sums(3 * size_t(W));
  for (int y = 0; y < H; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int i = 0; i < taps; ++i) {
      const int yy = y + i - r;
      const int64_t wi = w[size_t(i)];
      for (int c = 0; c < 3; ++c) {
        int64_t* s = sums.data() + size_t(c) * W;
        if (yy < 0 || yy >= H) {
          for (int x = 0; x < W; ++x) s[x] += wi * White;
        } else {
          const uint8_t* src = rows.data() + c * plane + size_t(yy) * W;
          for (int x = 0; x < W; ++x) s[x] += wi * src[x];
        }
      }
    }
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < W; ++x)
      out[x] = qRgb(int(sums[size_t(x)] / total), int(sums[size_t(W + x)] / total), int(sums[size_t(2 * W + x)] / total));
  }
}

namespace {

// Whether two paths have the same fill rule and exactly the same elements.
bool SamePath(const QPainterPath& a, const QPainterPath& b) {
  if (a.fillRule() != b.fillRule() || a.elementCount() != b.elementCount()) return false;
  for (int i = 0; i < a.elementCount(); ++i) {
    const QPainterPath::Element ea = a.elementAt(i), eb = b.elementAt(i);
    if (ea.type != eb.type || ea.x != eb.x || ea.y != eb.y) return false;
  }
  return true;
}

// The blurred masks of recent smooth shadows. Marks and legends paint the same shadows on
// every repaint, often many of one size, and the blur is the costly step. An entry is found
// by everything the mask is made of (the shape and hole relative to the mask's corner,
// the colour, the blur), so a changed shadow simply misses and nothing is invalidated.
// Oldest entries go first once the masks together exceed MaxPixels.
class TShadowMaskCache {
public:
  struct TKey {
    QSize Size;
    QPainterPath Shape;  // relative to the mask's top-left corner
    std::optional<QPainterPath> Hole;
    QRgb Color = 0;
    int Radius = 0;
    int SmoothBlur = 0;

    bool operator==(const TKey& o) const {
      return Size == o.Size && Color == o.Color && Radius == o.Radius && SmoothBlur == o.SmoothBlur &&
             Hole.has_value() == o.Hole.has_value() && SamePath(Shape, o.Shape) &&
             (!Hole || SamePath(*Hole, *o.Hole));
    }
  };

  const QImage* Find(const TKey& key) const {
    for (const auto& [k, mask] : FEntries)
      if (k == key) return &mask;
    return nullptr;
  }

  const QImage& Add(TKey key, QImage mask) {
    const int64_t pixels = int64_t(mask.width()) * mask.height();
    while (!FEntries.empty() && FPixels + pixels > MaxPixels) {
      FPixels -= int64_t(FEntries.front().second.width()) * FEntries.front().second.height();
      FEntries.pop_front();
    }
    FPixels += pixels;
    FEntries.emplace_back(std::move(key), std::move(mask));
    return FEntries.back().second;
  }

private:
  static constexpr int64_t MaxPixels = 4 << 20;  // 16 MB of 32-bit pixels
  std::deque<std::pair<TKey, QImage>> FEntries;
  int64_t FPixels = 0;
};

// The shape painted in its colour on white and blurred, from the cache when it is there.
const QImage& BlurredShadowMask(const QRect& bounds, const QPainterPath& shape, TColor color, int radius,
                                int smoothBlur, const QPainterPath* hole) {
  thread_local TShadowMaskCache cache;
  const TColor rgb = ColorToRGB(color);
  const QPointF corner = -QPointF(bounds.topLeft());
  TShadowMaskCache::TKey key{bounds.size(),
                             shape.translated(corner),
                             hole ? std::optional<QPainterPath>(hole->translated(corner)) : std::nullopt,
                             qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)),
                             radius,
                             smoothBlur};
  if (const QImage* found = cache.Find(key)) return *found;
  QImage mask(bounds.size(), QImage::Format_RGB32);
  mask.fill(Qt::white);
  {
    QPainter p(&mask);
    p.translate(-bounds.left(), -bounds.top());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    p.drawPath(shape);
    if (hole) {
      p.setBrush(Qt::white);
      p.drawPath(*hole);
    }
  }
  BlurShadowImage(mask, radius, smoothBlur);
  return cache.Add(std::move(key), std::move(mask));
}

// Multiplies each pixel of `area` in `buffer` by the factor of the mask pixel over it (the
// mask's top left corner lies at `origin`).
template <class Factor>
void DarkenUnderMask(QImage& buffer, const QImage& mask, QPoint origin, const QRect& area, Factor factor) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(buffer.scanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(mask.constScanLine(y - origin.y()));
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb m = s[x - origin.x()];
      const QRgb o = d[x];
      if (qRed(m) == qGreen(m) && qGreen(m) == qBlue(m) && qRed(o) == qGreen(o) && qGreen(o) == qBlue(o)) {
        const int v = qRed(o) * factor(qRed(m)) / 255;  // grey over grey: one factor
        d[x] = qRgba(v, v, v, qAlpha(o));
      } else {
        d[x] = qRgba(qRed(o) * factor(qRed(m)) / 255, qGreen(o) * factor(qGreen(m)) / 255,
                     qBlue(o) * factor(qBlue(m)) / 255, qAlpha(o));
      }
    }
  }
}

}  // namespace

void DrawSmoothShadow(QImage& buffer, const QPainterPath& shape, TColor color, int radius, int smoothBlur,
                      const std::optional<TRegion>& clip, const QPainterPath* hole, double opacity) {
  const int margin = std::max(1, radius / 2);
  // Only the part over the buffer is seen, and the blur reaches `radius` pixels: the mask
  // stops that far beyond the buffer, however large the shape.
  const int reach = std::max(1, radius) + 1;
  const QRect bounds = shape.boundingRect()
                           .toAlignedRect()
                           .adjusted(-margin, -margin, margin, margin)
                           .intersected(buffer.rect().adjusted(-reach, -reach, reach, reach));
  if (bounds.isEmpty()) return;
  const QImage& mask = BlurredShadowMask(bounds, shape, color, radius, smoothBlur, hole);
  if (mask.isNull()) return;  // no memory for it: no shadow rather than no paint
  if (buffer.format() != QImage::Format_RGB32 && buffer.format() != QImage::Format_ARGB32 &&
      buffer.format() != QImage::Format_ARGB32_Premultiplied)
    buffer = buffer.convertToFormat(QImage::Format_RGB32);
  const QRect target = bounds.intersected(buffer.rect());
  // A factor of 255 leaves the pixel; below full opacity the factor moves towards 255.
  const int keep = std::clamp(int(Round((1.0 - opacity) * 255)), 0, 255);
  auto factor = [keep](int m) { return m + ((255 - m) * keep + 127) / 255; };
  // The clip's rectangles do not overlap: each pixel inside it is darkened once.
  if (!clip) {
    DarkenUnderMask(buffer, mask, bounds.topLeft(), target, factor);
    return;
  }
  for (const QRect& part : clip->ToQRegion().intersected(target))
    DarkenUnderMask(buffer, mask, bounds.topLeft(), part, factor);
}

// ---- drawing attributes through a canvas ----------------------------------------------------

namespace {

// Copies a gradient into the canvas brush for one fill and puts the brush back after.
class TBrushGradientScope {
public:
  TBrushGradientScope(TPloCanvas& canvas, const TCustomPloGradient& gradient) : FBrush(*canvas.Brush()) {
    FHad = FBrush.HasGradient();
    if (FHad) FSaved.Assign(*FBrush.Gradient());
    FStyle = FBrush.Style();
    FBrush.SetStyle(bsSolid);
    FBrush.Gradient()->Assign(gradient);
    FBrush.Gradient()->SetVisible(true);
  }
  ~TBrushGradientScope() {
    if (FHad)
      FBrush.Gradient()->Assign(FSaved);
    else
      FBrush.SetGradient(nullptr);
    FBrush.SetStyle(FStyle);
  }
  TBrushGradientScope(const TBrushGradientScope&) = delete;
  TBrushGradientScope& operator=(const TBrushGradientScope&) = delete;

private:
  TPloBrush& FBrush;
  bool FHad = false;
  TPloGradient FSaved;
  TBrushStyle FStyle = bsSolid;
};

std::vector<TPoint> Projected(TPloCanvas& canvas, std::span<const TPoint> points, bool is3D, int z) {
  std::vector<TPoint> out(points.begin(), points.end());
  if (auto* c3 = dynamic_cast<TCanvas3D*>(&canvas); c3 && is3D)
    for (TPoint& p : out) p = c3->Calculate3DPosition(p.X, p.Y, z);
  return out;
}

}  // namespace

void TCustomPloGradient::Draw(TPloCanvas& canvas, const TRect& rect, int roundRectSize) const {
  TBrushGradientScope scope(canvas, *this);
  if (roundRectSize > 0)
    canvas.RoundRect(rect.Left, rect.Top, rect.Right, rect.Bottom, roundRectSize, roundRectSize);
  else
    canvas.FillRect(rect);
}

void TCustomPloGradient::Draw(TPloCanvas& canvas, std::span<const TPoint> points, bool is3D, int z) const {
  if (points.empty()) return;
  const std::vector<TPoint> p = Projected(canvas, points, is3D, z);
  TBrushGradientScope scope(canvas, *this);
  canvas.Polygon(p);
}

void TCustomPloGradient::DrawTriangle(TPloCanvas& canvas, TPoint p0, TPoint p1, TPoint p2, bool is3D, int z) const {
  const TPoint pts[3] = {p0, p1, p2};
  const std::vector<TPoint> p = Projected(canvas, pts, is3D, z);
  TPloPen saved;
  saved.Assign(*canvas.Pen());
  canvas.Pen()->SetVisible(false);
  {
    TBrushGradientScope scope(canvas, *this);
    canvas.Polygon(p);
  }
  canvas.Pen()->Assign(saved);
}

namespace {

// The steps every shadow shares: nothing for clNone or zero sizes; a blending pair when
// the shadow or the canvas is transparent; the smooth painter when it applies, else the
// flat fill in the shadow colour with the canvas's pen and brush put back afterwards.
void DrawShadowShape(const TPloShadow& s, TPloCanvas& canvas, const TRect& shapeRect, const TRect& shadowRect,
                     const QPainterPath& path, const QPainterPath* hole,
                     const std::function<void(TPloCanvas&, bool smoothFlat)>& flat) {
  if (s.Color() == clNone || (s.HorizSize() == 0 && s.VertSize() == 0)) return;
  const bool blend = s.Transparency() > 0 || canvas.CurrentTransparency() > 0;
  // The blended area: the shadow, or for a smooth one the shape grown by twice the sizes;
  // alpha canvases blend everything they draw.
  TRect area = shadowRect;
  if (canvas.SupportsAlpha())
    area = canvas.Bounds();
  else if (s.Smooth()) {
    area = InflateRect(shapeRect, 2 * std::abs(s.HorizSize()), 2 * std::abs(s.VertSize()));
    // A turned shape may reach further; the blur adds its radius.
    const TRect blurred = InflateRect(TRect::FromQRect(path.boundingRect().toAlignedRect()), s.BlurRadius() + 1,
                                      s.BlurRadius() + 1);
    area = UnionRect(area, blurred);
  }
  std::unique_ptr<TPloBlend> blending;
  if (blend) blending = canvas.BeginBlending(area, s.Transparency());
  const bool smooth = s.Smooth() && !canvas.Metafiling() && canvas.PaintShadowShape(path, hole, s);
  if (!smooth) {
    TPloPen pen;
    pen.Assign(*canvas.Pen());
    TPloBrush brush;
    brush.Assign(*canvas.Brush());
    canvas.Pen()->SetColor(s.Color());
    canvas.Brush()->Clear();
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(s.Color());
    flat(canvas, s.Smooth());
    canvas.Pen()->Assign(pen);
    canvas.Brush()->Assign(brush);
  }
  if (blend) canvas.EndBlending(std::move(blending));
}

TRect BoundsOf(std::span<const TPoint> points) {
  TRect r(points[0].X, points[0].Y, points[0].X, points[0].Y);
  for (const TPoint& p : points) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

}  // namespace

void TPloShadow::Draw(TPloCanvas& canvas, std::span<const TPoint> points) const {
  if (points.size() < 3) return;
  std::vector<TPoint> shifted(points.begin(), points.end());
  for (TPoint& p : shifted) p = TPoint(p.X + FHorizSize, p.Y + FVertSize);
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  QPolygonF poly;
  for (const TPoint& p : shifted) poly << QPointF(p.X, p.Y);
  path.addPolygon(poly);
  path.closeSubpath();
  DrawShadowShape(*this, canvas, BoundsOf(points), BoundsOf(shifted), path, nullptr,
                  [&](TPloCanvas& c, bool) { c.Polygon(shifted); });
}

void TPloShadow::Draw(TPloCanvas& canvas, const TRect& rect, double angle, int roundSize) const {
  const TRect shape = NormalizeRect(rect);
  const TRect r = ShadowRect(shape);
  QPainterPath path;
  std::vector<TPoint> turned;
  if (angle != 0) {
    // The shadow rectangle's corners turned about its centre (counter-clockwise on screen).
    const double a = angle * std::numbers::pi / 180.0, cs = std::cos(a), sn = std::sin(a);
    const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
    for (const TPoint& p : {r.TopLeft(), TPoint(r.Right, r.Top), r.BottomRight(), TPoint(r.Left, r.Bottom)}) {
      const double dx = p.X - cx, dy = p.Y - cy;
      turned.emplace_back(int(Round(cx + dx * cs + dy * sn)), int(Round(cy - dx * sn + dy * cs)));
    }
    QPolygonF poly;
    for (const TPoint& p : turned) poly << QPointF(p.X, p.Y);
    path.addPolygon(poly);
    path.closeSubpath();
  } else if (roundSize > 0) {
    path.addRoundedRect(QRectF(r.Left, r.Top, r.Width(), r.Height()), roundSize / 2.0, roundSize / 2.0);
  } else {
    path.addRect(QRectF(r.Left, r.Top, r.Width(), r.Height()));
  }
  DrawShadowShape(*this, canvas, shape, r, path, nullptr, [&](TPloCanvas& c, bool) {
    if (!turned.empty())
      c.Polygon(turned);
    else if (roundSize > 0)
      c.RoundRect(r.Left, r.Top, r.Right, r.Bottom, roundSize, roundSize);
    else
      c.Rectangle(r);
  });
}

void TPloShadow::DrawEllipse(TPloCanvas& canvas, const TRect& rect, double startAngle, double endAngle,
                             int donutPercent) const {
  const TRect shape = NormalizeRect(rect);
  const TRect r = ShadowRect(shape);
  const bool whole = std::fabs(endAngle - startAngle) >= 360;
  const QRectF box(r.Left, r.Top, r.Width(), r.Height());
  QPainterPath path;
  if (whole) {
    path.addEllipse(box);
  } else {
    path.moveTo(box.center());
    path.arcTo(box, startAngle, endAngle - startAngle);
    path.closeSubpath();
  }
  // The hole: the inner ellipse, inset by (100 - p) * size * 0.005 on each side.
  QPainterPath hole;
  const bool donut = donutPercent > 0;
  if (donut) {
    const double ix = (100 - donutPercent) * r.Width() * 0.005, iy = (100 - donutPercent) * r.Height() * 0.005;
    hole.addEllipse(box.adjusted(ix, iy, -ix, -iy));
  }
  DrawShadowShape(*this, canvas, shape, r, path, donut ? &hole : nullptr, [&](TPloCanvas& c, bool smooth) {
    if (donut) {
      const double pi = std::numbers::pi;
      const double a0 = whole ? 0 : startAngle * pi / 180, a1 = whole ? 2 * pi : endAngle * pi / 180;
      c.Donut((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, r.Width() / 2, r.Height() / 2, a0, a1, donutPercent);
    } else if (!whole) {
      c.Pie(r, startAngle, endAngle);
    } else if (smooth) {
      // Without a back buffer a smooth ellipse shadow is a radial gradient from the shadow
      // colour darkened at the centre to it brightened at the rim.
      const TColor col = ColorToRGB(FColor) & 0xFFFFFF;
      TPloGradient g;
      g.SetDirection(gdRadial);
      g.SetStartColor(ApplyDark(col, 128));
      g.SetEndColor(col == 0 ? clSilver : ApplyBright(col, 32));
      TPloPen pen;
      pen.Assign(*c.Pen());
      c.Pen()->SetVisible(false);
      {
        TBrushGradientScope scope(c, g);
        c.Ellipse(r);
      }
      c.Pen()->Assign(pen);
    } else {
      c.Ellipse(r);
    }
  });
}

}  // namespace plo
