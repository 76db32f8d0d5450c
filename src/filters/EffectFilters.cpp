/*
 * Applies neighbourhood effects to a bitmap in place. Sharpen, emboss and soften only set the nine
 * Weights, and TConvolveFilter's Apply does the work. Sobel, mosaic and bevel each override Apply.
 * Each first calls PrepareWork to fill Lines and clip the rectangle, then reads and writes rows
 * through Lines, touching the first three bytes of each pixel. Sobel and mosaic hand rows or bands
 * to ForEachRow, while bevel loops on the calling thread.
 */
#include "filters/EffectFilters.h"

#include "canvas/CanvasConst.h"

#include <cmath>

namespace plo {

// ---- fixed kernels ---------------------------------------------------------------------------

TSharpenFilter::TSharpenFilter(TCollection* collection) : TConvolveFilter(collection) {
  // The weights sum to 1, so the convolution divides by 1: a flat area of 100 gives 2·100 − 8·12.5
  // = 100 and stays put, while a pixel brighter than its neighbours gets brighter.
  const float e = -0.125f;
  Weights = {e, e, e, e, 2, e, e, e, e};
}

QString TSharpenFilter::Description() const { return CanvasConst::PloMsgFilterSharpen; }

PLO_PUBLISH(TSharpenFilter, TConvolveFilter, table) {}

TEmbossFilter::TEmbossFilter(TCollection* collection) : TConvolveFilter(collection) {
  // The weights sum to −1, so the convolution divides by −1, giving up + left + down − centre −
  // right. A flat area of 100 gives −100 / −1 = 100.
  Weights = {0, -1, 0, -1, 1, 1, 0, -1, 0};
}

QString TEmbossFilter::Description() const { return CanvasConst::PloMsgFilterEmboss; }

PLO_PUBLISH(TEmbossFilter, TConvolveFilter, table) {}

TSoftenFilter::TSoftenFilter(TCollection* collection) : TConvolveFilter(collection) {
  // The weights sum to 4, so each result is the mean of four pixels rounded half to even: 10, 11,
  // 11, 12 give 44 / 4 = 11.
  Weights = {0, 0, 0, 0, 1, 1, 0, 1, 1};
}

QString TSoftenFilter::Description() const { return CanvasConst::PloMsgFilterSoften; }

PLO_PUBLISH(TSoftenFilter, TConvolveFilter, table) {}

// ---- Sobel -----------------------------------------------------------------------------------

void TSobelFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  const int w = work.Right - work.Left + 1, h = work.Bottom - work.Top + 1;
  if (w < 3 || h < 3) return;  // no interior
  const int bpp = PixelBytes();
  // Grey values indexed from the rectangle's top-left corner; its outer ring stays 0.
  std::vector<int> grey(size_t(w) * size_t(h), 0);
  const auto at = [&](int x, int y) { return grey[size_t(y) * size_t(w) + size_t(x)]; };
  // The edge pass reads only grey, which this pass fills first, so writing Lines there never feeds
  // the grey of a later row.
  ForEachRow(1, h - 2, w, [&](int y) {
    const uint8_t* p = Lines[size_t(work.Top + y)] + size_t(work.Left + 1) * size_t(bpp);
    int* out = grey.data() + size_t(y) * size_t(w);
    for (int x = 1; x < w - 1; ++x, p += bpp) out[x] = (p[0] + p[1] + p[2]) / 3;
  });
  ForEachRow(1, h - 2, w, [&](int y) {
    uint8_t* p = Lines[size_t(work.Top + y)] + size_t(work.Left + 1) * size_t(bpp);
    for (int x = 1; x < w - 1; ++x, p += bpp) {
      // gx is the left column minus the right, gy the top row minus the bottom, each weighted 1,
      // 2, 1. With left greys 0 and right greys 90, |gx| = 360, which the min below caps at 255.
      const int gx = at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1) - at(x + 1, y - 1) - 2 * at(x + 1, y) -
                     at(x + 1, y + 1);
      const int gy = at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1) - at(x - 1, y + 1) - 2 * at(x, y + 1) -
                     at(x + 1, y + 1);
      p[0] = p[1] = p[2] = uint8_t(std::min(255, std::abs(gx) + std::abs(gy)));
    }
  });
}

QString TSobelFilter::Description() const { return CanvasConst::PloMsgFilterSobel; }

PLO_PUBLISH(TSobelFilter, TPloFilter, table) {}

// ---- mosaic ----------------------------------------------------------------------------------

void TMosaicFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work) || Amount() < 1) return;
  // With Percent set, side is Amount % of the smaller of Right − Left and Bottom − Top, rounded. A
  // work rectangle 0..199 by 0..99 with Amount 8 gives 99 · 0.08 = 7.92, so 8. It never falls
  // below 1.
  const int side = std::max(1, Percent() ? int(std::nearbyint(std::min(work.Right - work.Left, work.Bottom - work.Top) *
                                                              Amount() * 0.01))
                                         : Amount());
  // The first pixel of every block band; a band starting at or beyond far − side takes the
  // rest through the far edge.
  const auto bandStarts = [side](int nearEdge, int farEdge) {
    std::vector<int> starts;
    // With edges 0 and 24 and side 8 the starts are 0, 8 and 16, and the loop stops at 16 because
    // 16 ≥ 24 − 8. The last band is then 16..24, nine pixels, up to one wider than side.
    for (int at = nearEdge; at <= farEdge;) {
      starts.push_back(at);
      if (at >= farEdge - side) break;
      at += side;
    }
    return starts;
  };
  const std::vector<int> columns = bandStarts(work.Left, work.Right), rows = bandStarts(work.Top, work.Bottom);
  const auto bandEnd = [](const std::vector<int>& starts, size_t i, int farEdge) {
    return i + 1 < starts.size() ? starts[i + 1] - 1 : farEdge;
  };
  const int bpp = PixelBytes();
  // Each task averages one band of rows across all columns, so bands running at once write
  // disjoint rows. Side times the width is the pixel count given for the threading threshold.
  ForEachRow(0, int(rows.size()) - 1, side * (work.Right - work.Left + 1), [&](int band) {
    const int top = rows[size_t(band)], bottom = bandEnd(rows, size_t(band), work.Bottom);
    for (size_t c = 0; c < columns.size(); ++c) {
      const int left = columns[c], right = bandEnd(columns, c, work.Right);
      int64_t sum[3] = {0, 0, 0};
      for (int y = top; y <= bottom; ++y) {
        const uint8_t* p = Lines[size_t(y)] + size_t(left) * size_t(bpp);
        for (int x = left; x <= right; ++x, p += bpp)
          for (int k = 0; k < 3; ++k) sum[k] += p[k];
      }
      const double count = double(right - left + 1) * double(bottom - top + 1);
      uint8_t mean[3];
      for (int k = 0; k < 3; ++k) mean[k] = uint8_t(std::nearbyint(double(sum[k]) / count));
      for (int y = top; y <= bottom; ++y) {
        uint8_t* p = Lines[size_t(y)] + size_t(left) * size_t(bpp);
        for (int x = left; x <= right; ++x, p += bpp)
          for (int k = 0; k < 3; ++k) p[k] = mean[k];
      }
    }
  });
}

QString TMosaicFilter::Description() const { return CanvasConst::PloMsgFilterMosaic; }

PLO_PUBLISH(TMosaicFilter, TAmountFilter, table) {}

// ---- bevel -----------------------------------------------------------------------------------

void TBevelFilter::Apply(TBitmap& bitmap, const TRect& r) {
  TRect work;
  if (!PrepareWork(bitmap, r, work)) return;
  const int bpp = PixelBytes();
  const int halfWidth = (work.Right - work.Left + 1) / 2, halfHeight = (work.Bottom - work.Top + 1) / 2;
  const auto shade = [&](int x, int y, int delta) {
    uint8_t* p = Lines[size_t(y)] + size_t(x) * size_t(bpp);
    // p[k] + delta is an int, so the clamp catches results outside 0..255 before narrowing: 230 +
    // 64 becomes 255.
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(p[k] + delta, 0, 255));
  };
  // Ring k: its top and bottom rows span its full width; its left and right columns the
  // rows between them, so every pixel of a ring is shaded once.
  const int rings = std::min(FSize, std::max(halfWidth, halfHeight));
  for (int k = 0; k < rings; ++k) {
    const int left = work.Left + k, right = work.Right - k, top = work.Top + k, bottom = work.Bottom - k;
    // Once k reaches halfHeight the top row would meet or pass the bottom, so rows stop: a height
    // of 5 gives halfHeight 2, shading rows 0/4 and 1/3 but never row 2 as a ring row.
    if (k < halfHeight)
      for (int x = left; x <= right; ++x) {
        shade(x, top, FBright);
        shade(x, bottom, -FBright);
      }
    // Columns likewise stop before left meets right. They run only on rows strictly between top
    // and bottom, so a ring's corners are shaded once, by its rows.
    if (k < halfWidth)
      for (int y = top + 1; y < bottom; ++y) {
        shade(left, y, FBright);
        shade(right, y, -FBright);
      }
  }
}

QString TBevelFilter::Description() const { return CanvasConst::PloMsgFilterBevel; }

void TBevelFilter::AddEditorControls(IFilterEditorCreator& creator) {
  creator.AddInteger(QStringLiteral("Bright"), 1, 255);
  creator.AddInteger(QStringLiteral("Size"), 1, 1000);
}

PLO_PUBLISH(TBevelFilter, TPloFilter, table) {
  table.Integer("Bright", &TBevelFilter::Bright, &TBevelFilter::SetBright, 64);
  table.Integer("Size", &TBevelFilter::Size, &TBevelFilter::SetSize, 15);
}

}  // namespace plo
