#include "engine/MarkOverlapIndex.h"

#include <algorithm>
#include <climits>

namespace plo {

namespace {

// Encloses nothing: every comparison with a rectangle fails, so nothing overlaps it.
constexpr TRect Nothing(INT_MAX, INT_MAX, INT_MIN, INT_MIN);

// Whether some rectangle inside `box` can overlap r: for a single rectangle (a leaf),
// exactly whether it overlaps r.
bool MayOverlap(const TRect& box, const TRect& r) {
  return r.Left < box.Right && box.Left < r.Right && r.Top < box.Bottom && box.Top < r.Bottom;
}

}  // namespace

void TMarkOverlapIndex::Resize(int count) {
  FLeaves = 1;
  while (FLeaves < count) FLeaves *= 2;
  FBoxes.assign(size_t(FLeaves) * 2, Nothing);
}

void TMarkOverlapIndex::Enclose(int node) {
  const TRect& a = FBoxes[size_t(2 * node)];
  const TRect& b = FBoxes[size_t(2 * node + 1)];
  FBoxes[size_t(node)] = TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                               std::max(a.Bottom, b.Bottom));
}

void TMarkOverlapIndex::Set(int index, const TRect& bounds) {
  if (index >= FLeaves) {
    // Doubling keeps the growth amortised; the stored leaves move to the larger tree.
    std::vector<TRect> leaves(FBoxes.begin() + FLeaves, FBoxes.end());
    Build(std::max(index + 1, 2 * FLeaves), [&](int j) -> std::optional<TRect> {
      if (j < int(leaves.size())) return leaves[size_t(j)];
      return std::nullopt;
    });
  }
  int node = FLeaves + index;
  FBoxes[size_t(node)] = bounds;
  for (node /= 2; node >= 1; node /= 2) Enclose(node);
}

int TMarkOverlapIndex::LastOverlapping(const TRect& r, int first, int below) const {
  below = std::min(below, FLeaves);
  first = std::max(first, 0);
  if (first >= below) return -1;
  return Find(1, 0, FLeaves, r, first, below);
}

int TMarkOverlapIndex::Find(int node, int low, int high, const TRect& r, int first, int below) const {
  if (high <= first || low >= below || !MayOverlap(FBoxes[size_t(node)], r)) return -1;
  if (node >= FLeaves) return low;
  const int middle = low + (high - low) / 2;
  const int upper = Find(2 * node + 1, middle, high, r, first, below);
  return upper >= 0 ? upper : Find(2 * node, low, middle, r, first, below);
}

}  // namespace plo
