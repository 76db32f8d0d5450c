/*
 * Implements the filters that move pixels and the resampler they share. Flip and reverse swap rows
 * or pixels in place in the row array that PrepareWork fills. Mirror, rotate and resize build a
 * new bitmap, check its size before the source is touched, give its image to the bitmap and clear
 * Lines, whose addresses pointed into the old pixels. Crop, zoom and tile cut a 24-bit part with
 * CopyPart, scale it with ScaleOnto or Resample, and write it back onto the bitmap. Resample turns
 * each axis into tap lists with ResampleTaps and runs two row-parallel passes through ForEachRow.
 */
#include "filters/GeometryFilters.h"

#include "canvas/CanvasConst.h"
#include "platform/PlatformConsts.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

namespace plo {

namespace {

constexpr int Pixel24 = 3;  // bytes of a 24-bit pixel: blue, green, red

// Raises the library's bitmap size error unless a bitmap of width × height can exist.
void CheckBitmapSize(double width, double height) {
  // The test runs on doubles, so callers can pass 2.0 * w or a rounded rotated size without int
  // overflow; the negated form also rejects NaN, since every comparison with NaN is false.
  if (!(width >= 0 && height >= 0 && width <= INT_MAX && height <= INT_MAX && width * height <= TBitmap::MaxPixels))
    throw EInvalidGraphic(PlatformConsts::SInvalidBitmapSize.arg(width, 0, 'f', 0).arg(height, 0, 'f', 0));
}

// Makes `b` a white 24-bit bitmap of width × height.
void MakeBitmap24(TBitmap& b, int width, int height) {
  // Checked before the format or size changes, so an impossible size throws and leaves `b`
  // untouched.
  CheckBitmapSize(width, height);
  b.SetPixelFormat(pf24bit);
  b.SetSize(width, height);
}

// `source` at 24 bits: itself when it already is, else a converted copy kept in `copy`.
const TBitmap& As24Bit(const TBitmap& source, TBitmap& copy) {
  // No copy is made for a 24-bit source; the returned reference may point into `copy`, which must
  // outlive its use.
  if (source.PixelFormat() == pf24bit) return source;
  copy.Assign(source);
  copy.SetPixelFormat(pf24bit);
  return copy;
}

// The part (left, top, width × height) of a 24-bit bitmap into `part`; what lies outside
// the source is white.
void CopyPart(const TBitmap& source, int left, int top, int width, int height, TBitmap& part) {
  MakeBitmap24(part, width, height);
  // Only the overlap of the requested part and the source is copied; the int64 sums keep left +
  // width from overflowing. Example: left −10, width 30, source width 15 gives x0 0, x1 15, so 15
  // pixels land at column 10 of `part` and columns 0..9 stay white.
  const int x0 = std::max(0, left), x1 = std::min(source.Width(), int(std::min<int64_t>(INT_MAX, int64_t(left) + width)));
  const int y0 = std::max(0, top), y1 = std::min(source.Height(), int(std::min<int64_t>(INT_MAX, int64_t(top) + height)));
  for (int y = y0; y < y1; ++y)
    std::memcpy(part.ScanLine(y - top) + size_t(x0 - left) * Pixel24, source.ScanLine(y) + size_t(x0) * Pixel24,
                size_t(x1 - x0) * Pixel24);
}

// Writes a 24-bit part into a 24-bit bitmap at (left, top); it must fit.
void PastePart(const TBitmap& part, TBitmap& target, int left, int top) {
  // No clipping here: callers pass parts that were sized to fit inside the target.
  for (int y = 0; y < part.Height(); ++y)
    std::memcpy(target.ScanLine(top + y) + size_t(left) * Pixel24, part.ScanLine(y), size_t(part.Width()) * Pixel24);
}

// Every target pixel takes the source pixel at the same relative place (24 bits both).
void StretchNearest(const TBitmap& source, TBitmap& target) {
  const int sw = source.Width(), sh = source.Height(), tw = target.Width(), th = target.Height();
  std::vector<int> columns(static_cast<size_t>(tw));
  // The source column of each target column is computed once and reused for every row; the int64
  // product keeps x · sw from overflowing. Example: sw 3, tw 5 gives columns 0, 0, 1, 1, 2.
  for (int x = 0; x < tw; ++x) columns[size_t(x)] = int(int64_t(x) * sw / tw);
  for (int y = 0; y < th; ++y) {
    const uint8_t* from = source.ScanLine(int(int64_t(y) * sh / th));
    uint8_t* to = target.ScanLine(y);
    for (int x = 0; x < tw; ++x) std::memcpy(to + size_t(x) * Pixel24, from + size_t(columns[size_t(x)]) * Pixel24, Pixel24);
  }
}

// Scales a 24-bit part onto the whole of a 24-bit target.
void ScaleOnto(const TBitmap& part, TBitmap& target, bool smooth) {
  if (smooth)
    Resample(part, target, rkLanczos3);
  else
    StretchNearest(part, target);
}

// ---- resampling ----------------------------------------------------------------------------

double Lanczos3(double x) {
  // The zero case avoids 0/0; elsewhere this is sinc(x)·sinc(x/3), cut to zero at three pixels.
  if (x == 0) return 1;
  x = std::abs(x);
  if (x >= 3) return 0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px * std::sin(px / 3) / (px / 3);
}

double Triangle(double x) { return std::max(0.0, 1 - std::abs(x)); }

// The source indices and 10-bit weights that make one target pixel.
struct TTap {
  int Index;
  int Weight;
};
struct TTaps {
  std::vector<TTap> Taps;
};

std::vector<TTaps> ResampleTaps(int sourceSize, int targetSize, TResampleKernel kernel) {
  // The kernel reaches three source pixels each side for Lanczos3 and one for the triangle.
  const double radius = kernel == rkLanczos3 ? 3 : 1;
  const auto k = [kernel](double x) { return kernel == rkLanczos3 ? Lanczos3(x) : Triangle(x); };
  // Mapping by (target − 1)/(source − 1) puts the first and last target pixels exactly on the
  // first and last source pixels; callers must pass sizes of at least 2, or this divides by zero.
  // Example: source 4, target 7 gives scale 2, so target pixel 3 centres on source 1.5.
  const double scale = double(targetSize - 1) / double(sourceSize - 1);
  // Shrinking widens the kernel by 1/scale; enlarging keeps its own width, so that the
  // weights of every target pixel add up to one.
  const double support = radius / std::min(scale, 1.0);
  std::vector<TTaps> all(static_cast<size_t>(targetSize));
  for (int i = 0; i < targetSize; ++i) {
    const double centre = i / scale;
    const int first = int(std::floor(centre - support)), last = int(std::ceil(centre + support));
    for (int j = first; j <= last; ++j) {
      // Weights are in units of 1/1024. When shrinking, the kernel is evaluated at scale ·
      // distance and scaled by `scale`, which spreads it over 1/scale source pixels while keeping
      // the total near 1024.
      const double weight = scale >= 1 ? 1024 * k(centre - j) : 1024 * scale * k(scale * (centre - j));
      const int w = int(std::nearbyint(weight));
      // A tap that rounds to zero adds nothing to the sum and is left out.
      if (w == 0) continue;
      // Indices beyond an edge reflect back: −1 becomes 1, sourceSize becomes sourceSize − 1, and
      // sourceSize + 1 becomes sourceSize − 2.
      int index = j < 0 ? -j : j >= sourceSize ? 2 * sourceSize - 1 - j : j;
      index = std::clamp(index, 0, sourceSize - 1);  // a kernel wider than the whole source
      all[size_t(i)].Taps.push_back({index, w});
    }
    // Rounding each weight leaves their sum a few units off 1024, which would darken a
    // flat colour (255 → 253): the heaviest tap takes the difference.
    std::vector<TTap>& taps = all[size_t(i)].Taps;
    if (taps.empty()) continue;
    int sum = 0;
    for (const TTap& t : taps) sum += t.Weight;
    std::max_element(taps.begin(), taps.end(), [](const TTap& a, const TTap& b) { return a.Weight < b.Weight; })
        ->Weight += 1024 - sum;
  }
  return all;
}

// The shift divides by the 1024 weight unit. The clamp is needed because Lanczos3's negative lobes
// can push a sum below 0 or above 255 next to sharp edges.
inline uint8_t FixedToByte(int64_t sum) { return uint8_t(std::clamp<int64_t>(sum >> 10, 0, 255)); }

}  // namespace

void Resample(const TBitmap& sourceAny, TBitmap& target, TResampleKernel kernel) {
  TBitmap converted;
  const TBitmap& source = As24Bit(sourceAny, converted);
  // The target keeps its size; only its format is forced, so the passes can write three bytes per
  // pixel.
  if (target.PixelFormat() != pf24bit) target.SetPixelFormat(pf24bit);
  const int sw = source.Width(), sh = source.Height(), tw = target.Width(), th = target.Height();
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
  // A side below 2 pixels would make ResampleTaps divide by zero, so such sizes use nearest-pixel
  // copying.
  if (sw < 2 || sh < 2 || tw < 2 || th < 2) {
    StretchNearest(source, target);
    return;
  }
  // Horizontal pass into target width × source height, then the vertical pass.
  const std::vector<TTaps> across = ResampleTaps(sw, tw, kernel), down = ResampleTaps(sh, th, kernel);
  const size_t midRow = size_t(tw) * Pixel24;
  // The intermediate image is target width by source height, three bytes per pixel, so the
  // vertical pass reads whole rows.
  std::vector<uint8_t> middle(midRow * size_t(sh));
  std::vector<const uint8_t*> sourceRows(static_cast<size_t>(sh));
  std::vector<uint8_t*> targetRows(static_cast<size_t>(th));
  // Row addresses are collected up front on the calling thread; the parallel passes only index
  // these arrays.
  for (int y = 0; y < sh; ++y) sourceRows[size_t(y)] = source.ScanLine(y);
  for (int y = 0; y < th; ++y) targetRows[size_t(y)] = target.ScanLine(y);
  // Each call writes only its own row of `middle`, as ForEachRow requires.
  TPloFilter::ForEachRow(0, sh - 1, tw, [&](int y) {
    const uint8_t* from = sourceRows[size_t(y)];
    uint8_t* to = middle.data() + size_t(y) * midRow;
    for (int x = 0; x < tw; ++x) {
      int64_t sum[3] = {0, 0, 0};
      for (const TTap& t : across[size_t(x)].Taps)
        for (int c = 0; c < 3; ++c) sum[c] += int64_t(t.Weight) * from[size_t(t.Index) * Pixel24 + size_t(c)];
      for (int c = 0; c < 3; ++c) to[size_t(x) * Pixel24 + size_t(c)] = FixedToByte(sum[c]);
    }
  });
  TPloFilter::ForEachRow(0, th - 1, tw, [&](int y) {
    // Each target row gets its own accumulator, so rows can run on separate threads without
    // sharing sums.
    std::vector<int64_t> sum(midRow, 0);
    for (const TTap& t : down[size_t(y)].Taps) {
      const uint8_t* from = middle.data() + size_t(t.Index) * midRow;
      for (size_t i = 0; i < midRow; ++i) sum[i] += int64_t(t.Weight) * from[i];
    }
    uint8_t* to = targetRows[size_t(y)];
    for (size_t i = 0; i < midRow; ++i) to[i] = FixedToByte(sum[i]);
  });
}

// ---- flip, reverse ---------------------------------------------------------------------------

void TFlipFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  const int bpp = PixelBytes();
  const size_t bytes = size_t(work.Right - work.Left + 1) * size_t(bpp);
  std::vector<uint8_t> swap(bytes);
  // This runs on one thread because each step writes two rows, while ForEachRow's perRow may write
  // only its own. The loop meets in the middle; with an odd row count the middle row stays put.
  for (int top = work.Top, bottom = work.Bottom; top < bottom; ++top, --bottom) {
    uint8_t* a = Lines[size_t(top)] + size_t(work.Left) * size_t(bpp);
    uint8_t* b = Lines[size_t(bottom)] + size_t(work.Left) * size_t(bpp);
    std::memcpy(swap.data(), a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, swap.data(), bytes);
  }
}

QString TFlipFilter::Description() const { return CanvasConst::PloMsgFilterFlip; }

PLO_PUBLISH(TFlipFilter, TPloFilter, table) {}

void TReverseFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  const int bpp = PixelBytes();
  // Rows are independent, so they are split across threads; within a row the outermost pixel pair
  // is swapped first, moving inward.
  ForEachRow(work.Top, work.Bottom, work.Right - work.Left + 1, [&](int y) {
    uint8_t* row = Lines[size_t(y)];
    for (int left = work.Left, right = work.Right; left < right; ++left, --right)
      std::swap_ranges(row + size_t(left) * size_t(bpp), row + size_t(left) * size_t(bpp) + 3,
                       row + size_t(right) * size_t(bpp));
  });
}

QString TReverseFilter::Description() const { return CanvasConst::PloMsgFilterReverse; }

PLO_PUBLISH(TReverseFilter, TPloFilter, table) {}

// ---- mirror ----------------------------------------------------------------------------------

TMirrorFilter::TMirrorFilter(TCollection* collection) : TPloFilter(collection) { FAllowRegion = false; }

void TMirrorFilter::Apply(TBitmap& bitmap, const TRect&) {
  const int w = bitmap.Width(), h = bitmap.Height();
  const bool vertical = FDirection == mdDown || FDirection == mdUp;
  // The doubled size is checked in doubles before PrepareWork converts the bitmap, so a mirror too
  // large to exist throws with the bitmap unchanged.
  CheckBitmapSize(vertical ? w : 2.0 * w, vertical ? 2.0 * h : h);
  TRect work;
  // The whole bitmap is used whatever rectangle was passed, so a region has no effect.
  if (!PrepareWork(bitmap, TRect(0, 0, w - 1, h - 1), work)) return;
  TBitmap result;
  MakeBitmap24(result, vertical ? w : 2 * w, vertical ? 2 * h : h);
  const bool originalFirst = FDirection == mdDown || FDirection == mdRight;
  // Example: mdUp with h 100 puts the original at rows 100..199 and the copy at rows 0..99. Source
  // row 0 goes to copy row 99, so the two halves meet at a mirrored seam.
  const int originalAt = originalFirst ? 0 : (vertical ? h : w), copyAt = originalFirst ? (vertical ? h : w) : 0;
  const size_t rowBytes = size_t(w) * Pixel24;
  for (int y = 0; y < h; ++y) {
    const uint8_t* from = Lines[size_t(y)];
    if (vertical) {
      std::memcpy(result.ScanLine(originalAt + y), from, rowBytes);
      std::memcpy(result.ScanLine(copyAt + h - 1 - y), from, rowBytes);
    } else {
      uint8_t* to = result.ScanLine(y);
      std::memcpy(to + size_t(originalAt) * Pixel24, from, rowBytes);
      for (int x = 0; x < w; ++x)
        std::memcpy(to + size_t(copyAt + w - 1 - x) * Pixel24, from + size_t(x) * Pixel24, Pixel24);
    }
  }
  Lines.clear();
  // The bitmap takes the finished result in one step; until then it was only read.
  bitmap.SetImage(result.Image());
}

QString TMirrorFilter::Description() const { return CanvasConst::PloMsgFilterMirror; }

void TMirrorFilter::AddEditorControls(IFilterEditorCreator& creator) { creator.AddCombo(QStringLiteral("Direction")); }

PLO_PUBLISH(TMirrorFilter, TPloFilter, table) {
  table.Enum("Direction", &TMirrorFilter::Direction, &TMirrorFilter::SetDirection, mdDown);
}

// ---- rotate ----------------------------------------------------------------------------------

void TRotateFilter::Apply(TBitmap& bitmap, const TRect&) {
  double angle = FAngle;
  // NaN or infinite angles leave the bitmap as it is.
  if (!std::isfinite(angle)) return;
  if (angle > 360) {
    // Negative angles are not reduced; cos and sin handle them as they stand. A multiple of 360,
    // such as 720, becomes 360 and goes through the general path as a plain copy.
    angle = std::fmod(angle, 360);  // reduced by whole turns while above 360
    if (angle == 0) angle = 360;
  }
  const int w = bitmap.Width(), h = bitmap.Height();
  if (angle == 0 || w < 2 || h < 2) return;
  if (angle == 180) {
    // Two temporaries without regions work on the whole bitmap; flipping then reversing gives the
    // half turn, and the size is kept.
    TFlipFilter().Apply(bitmap);
    TReverseFilter().Apply(bitmap);
    return;
  }
  const bool quarter = angle == 90 || angle == 270;
  const double theta = (360 - angle) * std::numbers::pi / 180;
  const double cosT = std::cos(theta), sinT = std::sin(theta);
  double newW = w, newH = h;
  if (quarter) {
    newW = h;
    newH = w;
  } else if (FAutoSize) {
    // The sign picks the bounding box of the turned rectangle in every quadrant. Example: angle 45
    // gives θ 315°, cos 0.7071, sin −0.7071, sign −1; for 100 × 50 both sides become |±106.07| →
    // 106.
    const double sign = sinT * cosT > 0 ? 1 : -1;
    newW = std::abs(std::nearbyint(cosT * w + sign * sinT * h));
    newH = std::abs(std::nearbyint(sinT * w + sign * cosT * h));
  }
  // Checked before PrepareWork changes the bitmap, so an oversized result throws with the source
  // untouched.
  CheckBitmapSize(newW, newH);
  TRect work;
  if (!PrepareWork(bitmap, TRect(0, 0, w - 1, h - 1), work)) return;
  const int tw = std::max(1, int(newW)), th = std::max(1, int(newH));
  // Transparency needs an alpha channel, so a clNone background makes the result 32 bits per
  // pixel. Quarter turns cover every target pixel and need no background.
  const bool transparent = !quarter && FBackColor == clNone;
  TBitmap result;
  result.SetPixelFormat(transparent ? pf32bit : pf24bit);
  result.SetSize(tw, th);
  const int bpp = transparent ? 4 : Pixel24;
  if (transparent)
    result.Image().fill(Qt::transparent);
  else if (!quarter && FBackColor != clWhite)
    result.Image().fill(QColor(GetRValue(FBackColor), GetGValue(FBackColor), GetBValue(FBackColor)));
  std::vector<uint8_t*> rows(static_cast<size_t>(th));
  for (int y = 0; y < th; ++y) rows[size_t(y)] = result.ScanLine(y);
  const auto put = [&](uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, Pixel24);
    // Copied pixels become fully opaque over the transparent background.
    if (transparent) to[3] = 255;
  };
  if (angle == 90) {
    // Source (x, y) goes to row x, column h − 1 − y.
    ForEachRow(0, th - 1, tw, [&](int x) {
      for (int y = 0; y < h; ++y) put(rows[size_t(x)] + size_t(h - 1 - y) * Pixel24, Lines[size_t(y)] + size_t(x) * Pixel24);
    });
  } else if (angle == 270) {
    // Source (x, y) goes to row w − 1 − x, column y.
    ForEachRow(0, th - 1, tw, [&](int row) {
      const int x = w - 1 - row;
      for (int y = 0; y < h; ++y) put(rows[size_t(row)] + size_t(y) * Pixel24, Lines[size_t(y)] + size_t(x) * Pixel24);
    });
  } else {
    // Each target pixel's offset from the target centre, turned by θ about the source
    // centre, finds its source pixel.
    const double sourceX = (w - 1) / 2.0, sourceY = (h - 1) / 2.0, targetX = (tw - 1) / 2.0,
                 targetY = (th - 1) / 2.0;
    ForEachRow(0, th - 1, tw, [&](int ty) {
      const double dy = ty - targetY;
      for (int tx = 0; tx < tw; ++tx) {
        const double dx = tx - targetX;
        const double sx = std::nearbyint(sourceX + cosT * dx - sinT * dy);
        const double sy = std::nearbyint(sourceY + sinT * dx + cosT * dy);
        // Target pixels whose source falls outside the bitmap keep the background fill.
        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
        put(rows[size_t(ty)] + size_t(tx) * size_t(bpp), Lines[size_t(sy)] + size_t(sx) * Pixel24);
      }
    });
  }
  Lines.clear();
  bitmap.SetImage(result.Image());
}

QString TRotateFilter::Description() const { return CanvasConst::PloMsgFilterRotate; }

void TRotateFilter::AddEditorControls(IFilterEditorCreator& creator) {
  // Angle is a float property, so this slider moves it in whole degrees.
  creator.AddScroll(QStringLiteral("Angle"), 0, 360);
  creator.AddCheckBox(QStringLiteral("AutoSize"));
  creator.AddColor(QStringLiteral("BackColor"));
}

PLO_PUBLISH(TRotateFilter, TPloFilter, table) {
  table.Float("Angle", &TRotateFilter::Angle, &TRotateFilter::SetAngle, 0.0);
  table.Bool("AutoSize", &TRotateFilter::AutoSize, &TRotateFilter::SetAutoSize, true);
  table.Color("BackColor", &TRotateFilter::BackColor, &TRotateFilter::SetBackColor, 0xFFFFFF);
}

// ---- resize, crop, zoom, tile ----------------------------------------------------------------

void TResizeFilter::Apply(TBitmap& bitmap, const TRect&) {
  // A zero size or an empty bitmap leaves the bitmap as it is; MakeBitmap24 throws on an
  // impossible size before anything changes.
  if (FWidth < 1 || FHeight < 1 || bitmap.Empty()) return;
  TBitmap result;
  MakeBitmap24(result, FWidth, FHeight);
  Resample(bitmap, result, rkLanczos3);
  Lines.clear();
  bitmap.SetImage(result.Image());
}

void TResizeFilter::PrepareForGallery() {
  SetWidth(50);
  SetHeight(50);
}

QString TResizeFilter::Description() const { return CanvasConst::PloMsgFilterResize; }

void TResizeFilter::AddEditorControls(IFilterEditorCreator& creator) {
  creator.AddInteger(QStringLiteral("Width"), 0, IntegerPropertyLimit);
  creator.AddInteger(QStringLiteral("Height"), 0, IntegerPropertyLimit);
}

PLO_PUBLISH(TResizeFilter, TPloFilter, table) {
  table.Integer("Width", &TResizeFilter::Width, &TResizeFilter::SetWidth, 0);
  table.Integer("Height", &TResizeFilter::Height, &TResizeFilter::SetHeight, 0);
}

void TCropFilter::Apply(TBitmap& bitmap, const TRect& r) {
  if (Width() < 1 || Height() < 1) return;
  // The part's size is checked before PrepareWork converts the bitmap; the work rectangle only
  // decides whether anything is done, since the part is taken from Left and Top.
  CheckBitmapSize(Width(), Height());
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  TBitmap part;
  CopyPart(bitmap, FLeft, FTop, Width(), Height(), part);
  // The bitmap keeps its size, and the part is stretched over all of it.
  ScaleOnto(part, bitmap, FSmooth);
  Lines.clear();
}

QString TCropFilter::Description() const { return CanvasConst::PloMsgFilterCrop; }

void TCropFilter::AddEditorControls(IFilterEditorCreator& creator) {
  creator.AddInteger(QStringLiteral("Left"), 0, IntegerPropertyLimit);
  creator.AddInteger(QStringLiteral("Top"), 0, IntegerPropertyLimit);
  TResizeFilter::AddEditorControls(creator);
  creator.AddCheckBox(QStringLiteral("Smooth"));
}

PLO_PUBLISH(TCropFilter, TResizeFilter, table) {
  table.Integer("Left", &TCropFilter::Left, &TCropFilter::SetLeft, 0);
  table.Integer("Top", &TCropFilter::Top, &TCropFilter::SetTop, 0);
  table.Bool("Smooth", &TCropFilter::Smooth, &TCropFilter::SetSmooth, false);
}

void TZoomFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work) || !std::isfinite(FPercent)) return;
  const int w = work.Right - work.Left + 1, h = work.Bottom - work.Top + 1;
  // The margin is Percent/200 of the side: width 200 at 10% gives 10 pixels per side and a part
  // 180 wide. At 100% the margin is 100 and the part width falls to max(1, 0) = 1. A negative
  // Percent widens the part, and what lies beyond the bitmap comes in white.
  const int marginX = int(std::clamp(std::nearbyint(w * FPercent * 0.005), -double(w), double(w)));
  const int marginY = int(std::clamp(std::nearbyint(h * FPercent * 0.005), -double(h), double(h)));
  TBitmap part, zoomed;
  CopyPart(bitmap, work.Left + marginX, work.Top + marginY, std::max(1, w - 2 * marginX), std::max(1, h - 2 * marginY),
           part);
  // Zoomed aside at the rectangle's size, then pasted, so the part is read before any pixel of the
  // rectangle is overwritten.
  MakeBitmap24(zoomed, w, h);
  ScaleOnto(part, zoomed, FSmooth);
  PastePart(zoomed, bitmap, work.Left, work.Top);
  Lines.clear();
}

QString TZoomFilter::Description() const { return CanvasConst::PloMsgFilterZoom; }

void TZoomFilter::AddEditorControls(IFilterEditorCreator& creator) {
  creator.AddScroll(QStringLiteral("Percent"), 0, 100);
  creator.AddCheckBox(QStringLiteral("Smooth"));
}

PLO_PUBLISH(TZoomFilter, TPloFilter, table) {
  table.Float("Percent", &TZoomFilter::Percent, &TZoomFilter::SetPercent, 10.0);
  table.Bool("Smooth", &TZoomFilter::Smooth, &TZoomFilter::SetSmooth, false);
}

void TTileFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  const int cols = std::max(1, FNumCols), rows = std::max(1, FNumRows);
  const int tileW = (work.Right - work.Left) / cols, tileH = (work.Bottom - work.Top) / rows;
  // Counts larger than the rectangle's span leave a tile under one pixel, and then nothing is
  // done.
  if (tileW < 1 || tileH < 1) return;
  TBitmap tile;
  MakeBitmap24(tile, tileW, tileH);
  // The whole bitmap is shrunk into the tile before any paste overwrites it.
  Resample(bitmap, tile, rkLanczos3);
  // A tile's width and height are at most the bitmap's over the counts: every tile fits.
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) PastePart(tile, bitmap, col * tileW, row * tileH);
  Lines.clear();
}

QString TTileFilter::Description() const { return CanvasConst::PloMsgFilterTile; }

void TTileFilter::AddEditorControls(IFilterEditorCreator& creator) {
  // These bounds match the range the header gives; Apply also raises any count below 1 to 1.
  creator.AddInteger(QStringLiteral("NumCols"), 1, 1000);
  creator.AddInteger(QStringLiteral("NumRows"), 1, 1000);
}

PLO_PUBLISH(TTileFilter, TPloFilter, table) {
  table.Integer("NumCols", &TTileFilter::NumCols, &TTileFilter::SetNumCols, 3);
  table.Integer("NumRows", &TTileFilter::NumRows, &TTileFilter::SetNumRows, 3);
}

}  // namespace plo
