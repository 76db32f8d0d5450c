#pragma once
// Small 24-bit bitmaps written and read as tables of pixels, for the filter tests.
#include "filters/Filters.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace plo::test {

struct TRGB {
  int R = 0, G = 0, B = 0;
  bool operator==(const TRGB&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TRGB& c) {
  return os << "(" << c.R << "," << c.G << "," << c.B << ")";
}

// A grey level as a pixel.
constexpr TRGB Grey(int v) { return {v, v, v}; }

// Rows of pixels, top to bottom.
using TPixelRows = std::vector<std::vector<TRGB>>;

inline void SetPixels(TBitmap& b, const TPixelRows& rows) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(int(rows.empty() ? 0 : rows[0].size()), int(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    uint8_t* line = b.ScanLine(int(y));
    for (size_t x = 0; x < rows[y].size(); ++x) {
      line[3 * x] = uint8_t(rows[y][x].B);
      line[3 * x + 1] = uint8_t(rows[y][x].G);
      line[3 * x + 2] = uint8_t(rows[y][x].R);
    }
  }
}

inline TPixelRows PixelsOf(const TBitmap& source) {
  TBitmap b;
  b.Assign(source);
  b.SetPixelFormat(pf24bit);
  TPixelRows rows(size_t(b.Height()), std::vector<TRGB>(size_t(b.Width())));
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* line = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) rows[size_t(y)][size_t(x)] = {line[3 * x + 2], line[3 * x + 1], line[3 * x]};
  }
  return rows;
}

// A bitmap of random pixels (channels low..high), the same for the same seed.
inline void SetRandomPixels(TBitmap& b, int width, int height, unsigned seed, int low = 0, int high = 255) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(low, high);
  TPixelRows rows(static_cast<size_t>(height), std::vector<TRGB>(static_cast<size_t>(width)));
  for (auto& row : rows)
    for (auto& p : row) p = {byte(random), byte(random), byte(random)};
  SetPixels(b, rows);
}

// A grid of grey levels.
inline TPixelRows GreyRows(const std::vector<std::vector<int>>& levels) {
  TPixelRows rows;
  for (const auto& line : levels) {
    rows.emplace_back();
    for (int v : line) rows.back().push_back(Grey(v));
  }
  return rows;
}

}  // namespace plo::test
