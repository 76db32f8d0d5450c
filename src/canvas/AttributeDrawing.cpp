#include "canvas/AttributeDrawing.h"

#include "panel/PloConst.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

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

// Paints bands straight through the painter: one colour per band, no per-band objects.
struct TBandPainter {
  QPainter* P;
  TCanvas& Canvas;
  int Count = 0;
  void Fill(const QRect& r, TColor c) {
    if (r.isEmpty()) return;
    P->fillRect(r, Canvas.TColorToQColor(c));
    ++Count;
  }
};

bool IsVertical(TGradientDirection d) { return d == gdTopBottom || d == gdBottomTop; }
bool IsHorizontal(TGradientDirection d) { return d == gdLeftRight || d == gdRightLeft; }

int FillTwoColors(TCanvas& canvas, QPainter* p, const TRect& r, TColor start, TColor end, TGradientDirection dir,
                  int balance, int radialX, int radialY) {
  TBandPainter bands{p, canvas};
  const int w = r.Width(), h = r.Height();
  if (w <= 0 || h <= 0) return 0;

  if (dir == gdRadial) {
    int c = std::min(255, std::max(w, h));
    if ((w % 2) || (h % 2)) --c;
    if (c < 1) c = 1;
    // The area outside the largest ellipse carries the end colour.
    bands.Fill(r.ToQRect(), end);
    const double cx = r.Left + w / 2.0 + radialX + 1;
    const double cy = r.Top + h / 2.0 + radialY + 1;
    const bool aa = p->testRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::Antialiasing, false);
    p->save();
    p->setPen(Qt::NoPen);
    for (int k = c; k >= 0; --k) {
      TColor col;
      if (balance == 50) {
        const int dr = GetRValue(end) - GetRValue(start), dg = GetGValue(end) - GetGValue(start),
                  db = GetBValue(end) - GetBValue(start);
        col = RGB(GetRValue(start) + int(Round(double(k) * dr / c)), GetGValue(start) + int(Round(double(k) * dg / c)),
                  GetBValue(start) + int(Round(double(k) * db / c)));
      } else {
        col = GradientStepColor(start, end, k, c, balance);
      }
      const double ax = (w / 2.0) * k / c, ay = (h / 2.0) * k / c;
      p->setBrush(canvas.TColorToQColor(col));
      p->drawEllipse(QRectF(cx - ax, cy - ay, 2 * ax, 2 * ay));
      ++bands.Count;
    }
    p->restore();
    p->setRenderHint(QPainter::Antialiasing, aa);
    return bands.Count;
  }

  if (dir != gdTopBottom && dir != gdLeftRight && dir != gdDiagonalUp && dir != gdDiagonalDown) std::swap(start, end);

  if (IsVertical(dir) || IsHorizontal(dir)) {
    const int size = IsVertical(dir) ? h : w;
    const int n = std::min(size, 256);
    const int m = n - 1;
    if (m < 1) return 0;
    for (int i = 0; i < n; ++i) {
      const TColor c = GradientStepColor(start, end, i, m, balance);
      const int a = size * i / n, b = size * (i + 1) / n;  // band from the far edge
      if (IsVertical(dir))
        bands.Fill(QRect(r.Left, r.Bottom - b, w, b - a), c);
      else
        bands.Fill(QRect(r.Right - b, r.Top, b - a, h), c);
    }
    return bands.Count;
  }

  if (dir == gdFromCenter) {
    const int m = std::max(1, w / 2 + h / 2);
    const int rings = std::max(w / 2, h / 2);
    for (int k = 0; k <= rings; ++k) {
      const int kx = std::min(k, w / 2), ky = std::min(k, h / 2);
      const TColor c = GradientStepColor(start, end, kx + ky, m, balance);
      const int l = r.Left + kx, t = r.Top + ky, rr = r.Right - kx, b = r.Bottom - ky;
      if (rr <= l || b <= t) continue;
      const QRect ring(l, t, rr - l, b - t);
      bands.Fill(QRect(l, t, rr - l, 1), c);
      bands.Fill(QRect(l, b - 1, rr - l, 1), c);
      bands.Fill(QRect(l, t, 1, b - t), c);
      bands.Fill(QRect(rr - 1, t, 1, b - t), c);
      (void)ring;
    }
    return bands.Count;
  }

  if (dir == gdFromTopLeft || dir == gdFromBottomLeft) {
    const int m = std::max(1, w + h);
    const int strokes = std::max(w, h);
    for (int k = 0; k < strokes; ++k) {
      const int kx = int(int64_t(k) * w / strokes), ky = int(int64_t(k) * h / strokes);
      const TColor c = GradientStepColor(start, end, kx + ky, m, balance);
      if (dir == gdFromTopLeft) {
        bands.Fill(QRect(r.Left + kx, r.Top, 1, ky + 1), c);
        bands.Fill(QRect(r.Left, r.Top + ky, kx + 1, 1), c);
      } else {
        bands.Fill(QRect(r.Left + kx, r.Bottom - 1 - ky, 1, ky + 1), c);
        bands.Fill(QRect(r.Left, r.Bottom - 1 - ky, kx + 1, 1), c);
      }
    }
    return bands.Count;
  }

  // Diagonals: one-pixel 45-degree lines, drawn pixel-exact as short runs.
  if (int64_t(w) * int64_t(h) > 0x4000000) return 0;
  const int total = w + h;
  const int m = std::max(1, std::min(total - 1, 255));
  p->save();
  const bool aa = p->testRenderHint(QPainter::Antialiasing);
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (int j = 0; j < total - 1; ++j) {
    const TColor c = GradientStepColor(start, end, int(int64_t(j) * m / total), m, balance);
    const int x0 = std::max(0, j - (h - 1)), x1 = std::min(j, w - 1);
    if (x1 < x0) continue;
    QPen pen(canvas.TColorToQColor(c));
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::SquareCap);
    p->setPen(pen);
    if (x0 == x1) {  // a corner pixel: Qt draws no zero-length line
      const int y = dir == gdDiagonalDown ? r.Top + (j - x0) : r.Bottom - 1 - (j - x0);
      p->fillRect(QRect(r.Left + x0, y, 1, 1), canvas.TColorToQColor(c));
    } else if (dir == gdDiagonalDown)  // x + y = j from the top-left corner
      p->drawLine(r.Left + x0, r.Top + (j - x0), r.Left + x1, r.Top + (j - x1));
    else  // x - y' = const, y' counted up from the bottom-left corner
      p->drawLine(r.Left + x0, r.Bottom - 1 - (j - x0), r.Left + x1, r.Bottom - 1 - (j - x1));
    ++bands.Count;
  }
  p->setRenderHint(QPainter::Antialiasing, aa);
  p->restore();
  return bands.Count;
}

}  // namespace

int GradientFill(TCanvas& canvas, const TRect& rect, TColor startColor, TColor endColor, TGradientDirection direction,
                 int balance, int radialX, int radialY, TColor midColor, bool monochrome) {
  const TRect r = NormalizeRect(rect);
  QPainter* p = canvas.Painter();
  if (!p || r.IsEmpty()) return 0;
  TColor start = ColorToRGB(startColor), end = ColorToRGB(endColor);
  TColor mid = midColor == clNone ? clNone : ColorToRGB(midColor);
  if (monochrome) {
    start = GrayColor(start);
    end = GrayColor(end);
    if (mid != clNone) mid = GrayColor(mid);
  }
  if (mid != clNone && (IsVertical(direction) || IsHorizontal(direction))) {
    // Two halves meeting at the middle colour; the start and end keep their edges.
    const bool startFirst = direction == gdBottomTop || direction == gdRightLeft;  // start at top / left
    TRect first = r, second = r;
    if (IsVertical(direction)) {
      first.Bottom = second.Top = r.Top + r.Height() / 2;
    } else {
      first.Right = second.Left = r.Left + r.Width() / 2;
    }
    // `first` is the top or left half.
    int n = 0;
    if (startFirst) {
      n += FillTwoColors(canvas, p, first, start, mid, direction, balance, radialX, radialY);
      n += FillTwoColors(canvas, p, second, mid, end, direction, balance, radialX, radialY);
    } else {
      n += FillTwoColors(canvas, p, first, mid, end, direction, balance, radialX, radialY);
      n += FillTwoColors(canvas, p, second, start, mid, direction, balance, radialX, radialY);
    }
    return n;
  }
  return FillTwoColors(canvas, p, r, start, end, direction, balance, radialX, radialY);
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
  PloAssert(!FStack.empty(), PloConst::PloMsgTransparencyStackCorrupt);
  FCurrent = FStack.back();
  FStack.pop_back();
}

TPloBlend::TPloBlend(const QImage& buffer, const TRect& rect) {
  TRect r = NormalizeRect(rect);
  r.Left = std::max(0, r.Left);
  r.Top = std::max(0, r.Top);
  if (r.Right <= r.Left) r.Right = r.Left + 1;
  if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
  r = IntersectRect(r, TRect(0, 0, buffer.width(), buffer.height()));
  FRect = r;
  FValid = !r.IsEmpty();
  if (FValid) FSaved = buffer.copy(r.ToQRect()).convertToFormat(QImage::Format_RGB32);
}

void TPloBlend::BlendBack(QImage& buffer, int transparency) const {
  if (!FValid) return;
  const int k = 256 - int(Round((100 - transparency) * 2.56));
  QImage drawn = buffer.copy(FRect.ToQRect()).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < drawn.height(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(drawn.scanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(FSaved.constScanLine(y));
    for (int x = 0; x < drawn.width(); ++x) {
      auto mix = [k](int dv, int sv) { return dv + ((k * (sv - dv)) >> 8); };
      d[x] = qRgb(mix(qRed(d[x]), qRed(s[x])), mix(qGreen(d[x]), qGreen(s[x])), mix(qBlue(d[x]), qBlue(s[x])));
    }
  }
  QPainter p(&buffer);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(FRect.Left, FRect.Top, drawn);
}

// ---- shadows -------------------------------------------------------------------------------

std::vector<int> ShadowBlurWeights(int radius, int smoothBlur) {
  radius = std::max(1, radius);
  const double b = 1.8 + smoothBlur / 100.0;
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
  int64_t total = 0;
  for (int v : w) total += v;
  const int W = image.width(), H = image.height();
  std::vector<QRgb> work(size_t(W) * size_t(H));
  auto at = [&](int x, int y) -> QRgb {
    if (x < 0 || y < 0 || x >= W || y >= H) return qRgb(255, 255, 255);
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int64_t sr = 0, sg = 0, sb = 0;
      for (int i = -r; i <= r; ++i) {
        const QRgb c = at(x + i, y);
        const int wi = w[size_t(i + r)];
        sr += int64_t(wi) * qRed(c);
        sg += int64_t(wi) * qGreen(c);
        sb += int64_t(wi) * qBlue(c);
      }
      work[size_t(y) * W + x] = qRgb(int(sr / total), int(sg / total), int(sb / total));
    }
  for (int y = 0; y < H; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < W; ++x) {
      int64_t sr = 0, sg = 0, sb = 0;
      for (int i = -r; i <= r; ++i) {
        const int yy = y + i;
        const QRgb c = (yy < 0 || yy >= H) ? qRgb(255, 255, 255) : work[size_t(yy) * W + x];
        const int wi = w[size_t(i + r)];
        sr += int64_t(wi) * qRed(c);
        sg += int64_t(wi) * qGreen(c);
        sb += int64_t(wi) * qBlue(c);
      }
      out[x] = qRgb(int(sr / total), int(sg / total), int(sb / total));
    }
  }
}

void DrawSmoothShadow(QImage& buffer, const QPainterPath& shape, TColor color, int radius, int smoothBlur,
                      const std::optional<TRegion>& clip, const QPainterPath* hole) {
  const int margin = std::max(1, radius / 2);
  const QRect bounds = shape.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
  if (bounds.isEmpty()) return;
  QImage mask(bounds.size(), QImage::Format_RGB32);
  mask.fill(Qt::white);
  {
    QPainter p(&mask);
    p.translate(-bounds.left(), -bounds.top());
    p.setPen(Qt::NoPen);
    const TColor rgb = ColorToRGB(color);
    p.setBrush(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    p.drawPath(shape);
    if (hole) {
      p.setBrush(Qt::white);
      p.drawPath(*hole);
    }
  }
  BlurShadowImage(mask, radius, smoothBlur);
  if (buffer.format() != QImage::Format_RGB32 && buffer.format() != QImage::Format_ARGB32 &&
      buffer.format() != QImage::Format_ARGB32_Premultiplied)
    buffer = buffer.convertToFormat(QImage::Format_RGB32);
  const QRect target = bounds.intersected(buffer.rect());
  for (int y = target.top(); y <= target.bottom(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(buffer.scanLine(y));
    const auto* s = reinterpret_cast<const QRgb*>(mask.constScanLine(y - bounds.top()));
    for (int x = target.left(); x <= target.right(); ++x) {
      if (clip && !clip->Contains(x, y)) continue;
      const QRgb m = s[x - bounds.left()];
      const QRgb o = d[x];
      if (qRed(m) == qGreen(m) && qGreen(m) == qBlue(m) && qRed(o) == qGreen(o) && qGreen(o) == qBlue(o)) {
        const int v = qRed(o) * qRed(m) / 255;  // grey over grey: one factor
        d[x] = qRgba(v, v, v, qAlpha(o));
      } else {
        d[x] = qRgba(qRed(o) * qRed(m) / 255, qGreen(o) * qGreen(m) / 255, qBlue(o) * qBlue(m) / 255, qAlpha(o));
      }
    }
  }
}

void DrawShadow(TCanvas& canvas, QImage* buffer, const TPloShadow& shadow, const QPainterPath& shape,
                TTransparencyStack& stack) {
  if (shadow.Color() == clNone || (shadow.HorizSize() == 0 && shadow.VertSize() == 0)) return;
  const bool blend = shadow.Transparency() > 0 || stack.Current() > 0;
  std::optional<TPloBlend> saved;
  const int h = std::abs(shadow.HorizSize()), v = std::abs(shadow.VertSize());
  const QRect box = shape.boundingRect().toAlignedRect();
  TRect area = TRect::FromQRect(box);
  if (shadow.Smooth()) area = InflateRect(area, 2 * h, 2 * v);
  if (blend && buffer) {
    stack.Push(shadow.Transparency());
    canvas.Release();
    saved.emplace(*buffer, area);
  }
  if (shadow.Smooth() && buffer) {
    canvas.Release();
    DrawSmoothShadow(*buffer, shape, shadow.Color(), shadow.BlurRadius(), shadow.SmoothBlur(), canvas.ClipRegion());
  } else {
    QPainter* p = canvas.Painter();
    if (p) {
      p->save();
      p->setPen(Qt::NoPen);
      p->setBrush(canvas.TColorToQColor(shadow.Color()));
      p->drawPath(shape);
      p->restore();
    }
  }
  if (saved) {
    canvas.Release();
    saved->BlendBack(*buffer, stack.Current());
    stack.Pop();
  }
}

}  // namespace plo
