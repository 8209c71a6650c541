#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/CountPlane.h"
#include "core/Region.h"

namespace tkv::polygonrule {

// The pixel rule for polygons (see RegionPixels.h), inline so that callers
// working out hundreds of small polygons (the steps of a profile) can visit
// the spans without storing them. RegionPixels.cpp and Profile.cpp use it;
// nothing else should.

// The smallest whole number >= v, held within [lo, hi] (lo >= 0); NaN gives
// lo. Truncation, then up one unless whole, is the ceiling of a positive
// number without a call to the maths library.
inline std::int32_t CeilWithin(double v, std::int32_t lo, std::int32_t hi) {
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  const auto whole = static_cast<std::int32_t>(v);
  return whole + (whole < v);
}

// An edge that is not horizontal, held from its lower end (the smaller y)
// whichever way round the polygon runs, so that two polygons sharing an edge
// work out the same x at every height, to the bit.
struct Edge {
  double LowX, LowY, HighY, Dx, Dy;
};

// Writes the polygon's edges that are not horizontal into `edges` (room for
// one per vertex) and gives their number.
inline std::size_t EdgesOf(std::span<const ImagePoint> vertices, Edge* edges) {
  std::size_t count = 0;
  const std::size_t n = vertices.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ImagePoint& p = vertices[i];
    const ImagePoint& q = vertices[i + 1 < n ? i + 1 : 0];
    if (p.Y == q.Y) continue;  // crossed at no height
    const ImagePoint& low = p.Y < q.Y ? p : q;
    const ImagePoint& high = p.Y < q.Y ? q : p;
    edges[count++] = {low.X, low.Y, high.Y, high.X - low.X, high.Y - low.Y};
  }
  return count;
}

// Writes the crossings of the edges with the line at height y into
// `crossings` (room for one per edge), ascending, and gives their number: an
// edge from (x1, y1) to (x2, y2) is crossed when y1 <= y < y2 or
// y2 <= y < y1, at the edge's x at height y. Between the first and the
// second, the third and the fourth, ... the points lie inside by the even-odd
// rule (the count is even, since the test on each edge uses only its
// vertices' own y): (x, y) is inside when crossing[2i] <= x < crossing[2i+1].
inline std::size_t Crossings(const Edge* edges, std::size_t n, double y, double* crossings) {
  // Every edge's x is worked out and kept only where the edge is crossed:
  // without a branch per edge, whose outcome changes from row to row.
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Edge& e = edges[i];
    crossings[count] = e.LowX + (y - e.LowY) * e.Dx / e.Dy;
    count += (e.LowY <= y) & (y < e.HighY);
  }
  if (count == 2) {
    // The usual case for a convex shape, in order without a branch.
    const double a = crossings[0], b = crossings[1];
    crossings[0] = b < a ? b : a;
    crossings[1] = b < a ? a : b;
    return count;
  }
  for (std::size_t i = 1; i < count; ++i)
    for (std::size_t j = i; j > 0 && crossings[j] < crossings[j - 1]; --j)
      std::swap(crossings[j], crossings[j - 1]);
  return count;
}

// Calls visit(y, x0, x1) for the pixels [x0..x1] of each row y of the image
// whose centres a <= x < b lie between a pair of crossings.
template <typename Visit>
void VisitRows(const Edge* edges, std::size_t n, double top, double bottom, double* crossings,
               Visit&& visit) {
  const std::int32_t end = CeilWithin(bottom, 1, PlaneHeight + 1);
  for (std::int32_t y = CeilWithin(top, 1, PlaneHeight + 1); y < end; ++y) {
    const std::size_t count = Crossings(edges, n, y, crossings);
    for (std::size_t i = 0; i + 1 < count; i += 2) {
      const std::int32_t x0 = CeilWithin(crossings[i], 1, PlaneWidth + 1);
      const std::int32_t x1 = CeilWithin(crossings[i + 1], 1, PlaneWidth + 1) - 1;
      if (x1 >= x0) visit(y, x0, x1);
    }
  }
}

// Calls visit(y, x0, x1) for every span of pixels the polygon holds, in order.
template <typename Visit>
void ForEachSpan(std::span<const ImagePoint> vertices, Visit&& visit) {
  const std::size_t n = vertices.size();
  if (n < 3) return;
  double top = vertices[0].Y, bottom = vertices[0].Y;
  for (const ImagePoint& v : vertices) {
    top = v.Y < top ? v.Y : top;
    bottom = v.Y > bottom ? v.Y : bottom;
  }
  // Boxes, lines and the steps of a profile work on the stack; larger
  // polygons on memory kept by the thread.
  constexpr std::size_t Small = 8;
  if (n <= Small) {
    std::array<Edge, Small> edges;
    std::array<double, Small> crossings;
    VisitRows(edges.data(), EdgesOf(vertices, edges.data()), top, bottom, crossings.data(), visit);
    return;
  }
  thread_local std::vector<Edge> edges;
  thread_local std::vector<double> crossings;
  edges.resize(n);
  crossings.resize(n);
  VisitRows(edges.data(), EdgesOf(vertices, edges.data()), top, bottom, crossings.data(), visit);
}

}  // namespace tkv::polygonrule
