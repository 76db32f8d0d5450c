#pragma once
// Polygon helpers of the canvas: the convexity test and the convex hull used for 3D
// clipping (CubeHull). Generic over any point type with X and Y members.
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace plo {

// True when every turn of the closed polygon goes the same way; fewer than three points,
// or all points on one line, give false. Zero cross products count as neither way.
template <class P>
bool IsConvexPolygonOf(const P* points, int count) {
  if (count < 3) return false;
  bool negative = false, positive = false;
  for (int i = 0; i < count; ++i) {
    const P& pi = points[i];
    const P& pj = points[(i + 1) % count];
    const P& pk = points[(i + 2) % count];
    const double cross = double(pk.Y - pj.Y) * double(pj.X - pi.X) - double(pk.X - pj.X) * double(pj.Y - pi.Y);
    if (cross < 0) negative = true;
    else if (cross > 0) positive = true;
    if (negative && positive) return false;
  }
  return negative || positive;
}

namespace detail {

template <class P>
void HullSort(std::vector<P>& pts, std::vector<float>& keys, int lo, int hi) {
  // Quicksort with the middle element as the partition value; points and keys move
  // together, so the sweep order is the library's even among equal keys.
  int i = lo, j = hi;
  const float mid = keys[(lo + hi) / 2];
  do {
    while (keys[i] < mid) ++i;
    while (mid < keys[j]) --j;
    if (i <= j) {
      std::swap(keys[i], keys[j]);
      std::swap(pts[i], pts[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) HullSort(pts, keys, lo, j);
  if (i < hi) HullSort(pts, keys, i, hi);
}

}  // namespace detail

// Replaces `pts` by its convex hull in sweep order, the pivot (the lowest point, ties to
// the larger X) last, without repeating the first vertex. Three points are left as they
// are (true); fewer than three give false and are left as they are.
template <class P>
bool ConvexHullOf(std::vector<P>& pts) {
  const int n = int(pts.size());
  if (n < 3) return false;
  if (n == 3) return true;
  // (1) The pivot; only points with Y below 10,000,000 qualify.
  int pivotIndex = -1;
  for (int i = 0; i < n; ++i) {
    if (!(pts[i].Y < 10000000)) continue;
    if (pivotIndex < 0 || pts[i].Y < pts[pivotIndex].Y ||
        (pts[i].Y == pts[pivotIndex].Y && pts[i].X > pts[pivotIndex].X))
      pivotIndex = i;
  }
  if (pivotIndex < 0) return false;
  const P pivot = pts[pivotIndex];
  pts[pivotIndex] = pts[n - 1];
  pts.pop_back();
  // (2) Sort key: the cosine of the angle to the pivot, measured from the left.
  std::vector<float> keys(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    const float dx = float(pivot.X - pts[i].X);
    const float dy = float(pivot.Y - pts[i].Y);
    const float d = std::sqrt(dx * dx + dy * dy);
    keys[i] = d == 0 ? 0.0f : dx / d;
  }
  // (3)
  if (pts.size() > 1) detail::HullSort(pts, keys, 0, int(pts.size()) - 1);
  // (4) Graham-style scan: keep only left turns.
  int i = 1;
  while (i < int(pts.size()) - 0 && i > 0) {
    const int last = int(pts.size()) - 1;
    if (i > last) break;
    const P& prev = pts[i - 1];
    const P& cur = pts[i];
    const P& next = i < last ? pts[i + 1] : pivot;
    const double cross = double(prev.X - cur.X) * double(next.Y - cur.Y) - double(next.X - cur.X) * double(prev.Y - cur.Y);
    if (cross < 0) {
      if (i == last) break;
      ++i;
    } else {
      pts.erase(pts.begin() + i);
      --i;
      if (i < 1) i = 1;
    }
  }
  // (5)
  pts.push_back(pivot);
  return true;
}

}  // namespace plo
