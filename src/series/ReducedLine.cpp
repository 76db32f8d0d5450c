#include "series/ReducedLine.h"

#include "engine/ChartValueList.h"

#include <algorithm>
#include <cmath>

namespace plo {

// The per-point lines light, in one screen column x entered at y1 and left at yLast, every
// pixel between the column's lowest and highest y, except yLast itself when it lies beyond
// every earlier y of the column (a line leaves out its end pixel; the next column's line
// starts there and lights it anyway, so only the very last point of a line can show the
// difference). Lines of zero length light nothing. So the column is drawn as y1, then
// (when yLast is lit) the extreme away from yLast, the other extreme and yLast, or (when it
// is not) the extreme opposite yLast and yLast: the same pixels with at most four points.
// The lines between columns keep their end points and so their pixels.
void TReducedLine::AddColumn(const TColumn& c) {
  auto push = [this](int px, int py) {
    const TPoint p(px, py);
    if (FPoints.empty() || !(FPoints.back() == p)) FPoints.push_back(p);
  };
  push(c.X, c.First);
  if (c.Low == c.High) return;
  if (c.LastLit) {
    if (c.Last == c.High) {
      push(c.X, c.High);
      push(c.X, c.Low);
    } else {
      push(c.X, c.Low);
      push(c.X, c.High);
    }
  } else {
    push(c.X, c.Last == c.High ? c.Low : c.High);
  }
  push(c.X, c.Last);
}

void TReducedLine::DrawLine(TCanvas3D& canvas) {
  if (FPoints.size() >= 2) {
    canvas.MoveTo(FPoints[0].X, FPoints[0].Y);
    canvas.LineToEach(std::span<const TPoint>(FPoints).subspan(1));
  }
  if (!FPoints.empty()) {
    FEnd = FPoints.back();
    FDrawn = true;
  }
  FPoints.clear();
}

bool TReducedLine::Draw(TCanvas3D& canvas, const TAxisPixelMapping& xMap, const TAxisPixelMapping& yMap,
                        const TChartValueList& x, const TChartValueList& y, int first, int last, TPoint& end) {
  FX = &xMap;
  FY = &yMap;
  FDrawn = false;
  FPoints.clear();
  const double* xs = x.Value.data();
  const double* ys = y.Value.data();
  // Ascending X with every value finite (the usual long series): each column's points are
  // found by searching X, and its extremes come from the values. The X list keeps that
  // check cached between passes; the Y values of the range are checked here.
  bool ordered = x.FiniteAscending();
  if (ordered) {
    bool finite = true;  // without a branch per value
    for (int i = first; i <= last; ++i) finite &= bool(std::isfinite(ys[i]));
    ordered = finite;
  }
  if (ordered)
    DrawOrdered(xs, ys, first, last);
  else
    DrawUnordered(xs, ys, first, last, canvas);
  DrawLine(canvas);
  if (FDrawn) end = FEnd;
  return FDrawn;
}

// Point by point, in any X order; a value that is not finite ends the line.
void TReducedLine::DrawUnordered(const double* xs, const double* ys, int first, int last, TCanvas3D& canvas) {
  TColumn c;
  bool open = false;  // a column (and a line) is in progress
  for (int i = first; i <= last; ++i) {
    const double xv = xs[i], yv = ys[i];
    if (!std::isfinite(xv) || !std::isfinite(yv)) {
      if (open) {
        AddColumn(c);
        DrawLine(canvas);
        open = false;
      }
      continue;
    }
    const int px = XPos(xv), py = YPos(yv);
    if (open && px == c.X) {
      // Without branches on y: in a dense column their outcome is random.
      const bool moved = py != c.Last;
      const bool inside = (py >= c.Low) & (py <= c.High);
      c.LastLit = (c.LastLit & !moved) | (inside & moved);
      c.Low = std::min(c.Low, py);
      c.High = std::max(c.High, py);
      c.Last = py;
      continue;
    }
    if (open) AddColumn(c);
    c = TColumn{px, py, py, py, py, false};
    open = true;
  }
  if (open) AddColumn(c);
}

// Ascending, finite X and finite Y: the columns' ends by a galloping search of X through the
// monotone mapping, the extremes from the values (the mapping keeps their order), and
// only the points needed to decide whether the last one is lit are placed.
void TReducedLine::DrawOrdered(const double* xs, const double* ys, int first, int last) {
  auto yRange = [this, ys](int from, int to, int& low, int& high) {  // pixels of [from, to)
    double mn = ys[from], mx = ys[from];
    for (int k = from + 1; k < to; ++k) {
      mn = std::min(mn, ys[k]);
      mx = std::max(mx, ys[k]);
    }
    const int a = YPos(mn), b = YPos(mx);
    low = std::min(a, b);
    high = std::max(a, b);
  };
  int i = first;
  while (i <= last) {
    const int px = XPos(xs[i]);
    // The first index past the column: gallop, then halve.
    int inside = i, past = i + 1;
    for (int step = 1; past <= last && XPos(xs[past]) == px; step *= 2) {
      inside = past;
      past = std::min(last + 1, inside + step);
    }
    while (past - inside > 1) {
      const int mid = inside + (past - inside) / 2;
      if (XPos(xs[mid]) == px)
        inside = mid;
      else
        past = mid;
    }
    const int end = past - 1;  // the column is [i, end]
    TColumn c{px, YPos(ys[i]), YPos(ys[end]), 0, 0, false};
    if (end > i) {
      int low, high;
      yRange(i, end, low, high);  // the points before the last
      c.Low = std::min(low, c.Last);
      c.High = std::max(high, c.Last);
      if (c.Last > low && c.Last < high) {
        c.LastLit = true;
      } else if (c.Last == low || c.Last == high) {
        // Lit when a point before the trailing run of points on the last one's pixel
        // reaches that pixel.
        int run = end;
        while (run > i && YPos(ys[run - 1]) == c.Last) --run;
        if (run > i) {
          yRange(i, run, low, high);
          c.LastLit = c.Last >= low && c.Last <= high;
        }
      }
    } else {
      c.Low = c.High = c.Last;
    }
    AddColumn(c);
    i = past;
  }
}

}  // namespace plo
