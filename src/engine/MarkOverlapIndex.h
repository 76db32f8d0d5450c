#pragma once
// The overlap bounds of the stored mark positions of a series, by point index, for the
// move against overlap: which is the highest index below a limit whose bounds overlap a
// rectangle. That is the next mark the plain downward scan over the earlier marks would
// act on; the index finds it without visiting the marks in between.

#include "platform/Graphics.h"

#include <optional>
#include <vector>

namespace plo {

// A binary tree over the indexes: each node keeps the rectangle enclosing the bounds
// stored in its range of indexes. A query walks the higher half of each range first and
// leaves every range whose enclosing rectangle misses the rectangle asked about, so that
// the first stored bounds it meets that overlap are those of the highest index. Marks
// follow their points along an axis, so a query enters only the ranges of the marks near
// the one that moves: about log n nodes per mark found, whatever the count. A moved mark
// is set again; the enclosing rectangles above it are recomputed, never left stale.
class TMarkOverlapIndex {
public:
  // Stores the bounds of index (growing the tree when the index is beyond it), replacing
  // those stored before.
  void Set(int index, const TRect& bounds);
  // Replaces the whole contents by the bounds of indexes [0, count), in one pass over
  // them: `boundsOf(j)` gives the bounds of index j, or nothing when j has none.
  template <class F>
  void Build(int count, F boundsOf) {
    Resize(count);
    for (int j = 0; j < count; ++j)
      if (const std::optional<TRect> b = boundsOf(j)) FBoxes[size_t(FLeaves + j)] = *b;
    for (int node = FLeaves - 1; node >= 1; --node) Enclose(node);
  }
  // The highest index in [first, below) whose bounds overlap r, with the right and bottom
  // edges outside (rectangles that only touch do not overlap); -1 when none does.
  int LastOverlapping(const TRect& r, int first, int below) const;

private:
  // Empties the tree and makes room for count leaves (a power of two, at least one).
  void Resize(int count);
  // A node's rectangle from its two children's.
  void Enclose(int node);
  int Find(int node, int low, int high, const TRect& r, int first, int below) const;

  int FLeaves = 0;            // leaves: node FLeaves + j holds index j
  std::vector<TRect> FBoxes;  // node 1 is the root, node n's children are 2n and 2n + 1
};

}  // namespace plo
