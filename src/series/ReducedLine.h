#pragma once
// A line through many points drawn with a 1-pixel solid pen, reduced to at most four
// points per screen column with exactly the pixels the per-point lines light (see
// AddColumn): the fast line's default pass and the long lines of the line series.
// Positions come from the axes' frozen pixel mappings; a value that is not finite ends the
// line, which starts again at the next finite point.
#include "canvas/Canvas3D.h"
#include "engine/ChartAxis.h"

#include <vector>

namespace plo {

class TChartValueList;

class TReducedLine {
public:
  // Draws points first … last of `x` and `y` on `canvas` with its current pen; `end`
  // becomes the last point drawn (where the pen stops). False when nothing was drawn.
  bool Draw(TCanvas3D& canvas, const TAxisPixelMapping& xMap, const TAxisPixelMapping& yMap, const TChartValueList& x,
            const TChartValueList& y, int first, int last, TPoint& end);

private:
  // One screen column: its pixel X, the Y of its first and last point, its lowest and
  // highest Y, and whether the per-point lines light the last point's pixel.
  struct TColumn {
    int X, First, Last, Low, High;
    bool LastLit;
  };
  void AddColumn(const TColumn& column);
  // Draws the line gathered so far.
  void DrawLine(TCanvas3D& canvas);
  void DrawOrdered(const double* xs, const double* ys, int first, int last);
  void DrawUnordered(const double* xs, const double* ys, int first, int last, TCanvas3D& canvas);
  int XPos(double value) const { return FX->Pos(value); }
  int YPos(double value) const { return FY->Pos(value); }

  const TAxisPixelMapping* FX = nullptr;
  const TAxisPixelMapping* FY = nullptr;
  bool FDrawn = false;
  TPoint FEnd;
  // The points of one pass, kept between passes so repaints allocate nothing.
  std::vector<TPoint> FPoints;
};

}  // namespace plo
