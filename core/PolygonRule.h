#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/CountPlane.h"
#include "core/Region.h"
#include "core/WorkInterruption.h"

namespace tkv::polygonrule {

// The pixel rule for polygons (see RegionPixels.h), worked out on plane rows
// (row 1 the top). RegionPixels.cpp uses it; nothing else should.
//
// The cost is O(V log V + crossings + rows): an edge table sorted once by the
// first row each edge crosses, an active edge list carried from row to row,
// and, in a row of many crossings, pixels found by the parity of the
// crossings left of them instead of by sorting the crossings.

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

// The edge is crossed at height y when LowY <= y < HighY, at this x: the one
// formula every test of the rule uses.
inline bool Crosses(const Edge& e, double y) {
  return e.LowY <= y && y < e.HighY;
}
inline double CrossingX(const Edge& e, double y) {
  return e.LowX + (y - e.LowY) * e.Dx / e.Dy;
}

// The edge from p to q, unless it is horizontal (crossed at no height).
inline bool EdgeOf(const ImagePoint& p, const ImagePoint& q, Edge& edge) {
  if (p.Y == q.Y) return false;
  const ImagePoint& low = p.Y < q.Y ? p : q;
  const ImagePoint& high = p.Y < q.Y ? q : p;
  edge = {low.X, low.Y, high.Y, high.X - low.X, high.Y - low.Y};
  return true;
}

// Writes the polygon's edges that are not horizontal into `edges` (room for
// one per vertex) and gives their number.
inline std::size_t EdgesOf(std::span<const ImagePoint> vertices, Edge* edges) {
  std::size_t count = 0;
  const std::size_t n = vertices.size();
  for (std::size_t i = 0; i < n; ++i)
    count += EdgeOf(vertices[i], vertices[i + 1 < n ? i + 1 : 0], edges[count]);
  return count;
}

// Whether (x, y) lies inside by the even-odd rule: an odd number of the
// edges crossed at height y cross it at or left of x. In a row this is
// exactly what the spans give: the crossings, ascending, pair up, and x lies
// inside when crossing[2i] <= x < crossing[2i+1]. `vertex(i)` gives vertex i
// of n in plane rows, so that a caller need not store them.
template <typename Vertex>
bool ContainsPoint(std::size_t n, Vertex vertex, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0; i < n; ++i) {
    Edge e;
    if (EdgeOf(vertex(i), vertex(i + 1 < n ? i + 1 : 0), e) && Crosses(e, y) &&
        CrossingX(e, y) <= x)
      inside = !inside;
  }
  return inside;
}

// Rows with up to this many crossings sort them; rows with more mark them.
inline constexpr std::size_t SortedCrossingsLimit = 32;

// Calls visit(y, x0, x1) for the runs of pixels [x0..x1] of row y whose
// centres lie between the first and the second of the `count` crossings, the
// third and the fourth, ... once sorted; each run as long as it goes.
// Sorts the crossings.
template <typename Visit>
void SortedRowSpans(std::int32_t y, double* crossings, std::size_t count, Visit& visit) {
  for (std::size_t i = 1; i < count; ++i)
    for (std::size_t j = i; j > 0 && crossings[j] < crossings[j - 1]; --j)
      std::swap(crossings[j], crossings[j - 1]);
  std::int32_t runStart = 0, runEnd = -1;  // the run waiting to be given
  for (std::size_t i = 0; i + 1 < count; i += 2) {
    const std::int32_t x0 = CeilWithin(crossings[i], 1, PlaneWidth + 1);
    const std::int32_t x1 = CeilWithin(crossings[i + 1], 1, PlaneWidth + 1) - 1;
    if (x1 < x0) continue;
    if (runEnd >= runStart && x0 == runEnd + 1) {
      runEnd = x1;
      continue;
    }
    if (runEnd >= runStart) visit(y, runStart, runEnd);
    runStart = x0, runEnd = x1;
  }
  if (runEnd >= runStart) visit(y, runStart, runEnd);
}

// The same pixels found without sorting, for rows of many crossings: pixel x
// lies inside when the crossings at or left of it are odd in number, and a
// crossing at c is at or left of every pixel from ceil(c) on. Each crossing
// flips flips[ceil(c)] (held within 1..641); this reads the runs off.
template <typename Visit>
void FlippedRowSpans(std::int32_t y, const std::array<std::uint8_t, PlaneWidth + 2>& flips,
                     Visit& visit) {
  bool inside = false;
  std::int32_t runStart = 0;
  for (std::int32_t x = 1; x <= PlaneWidth; ++x) {
    if (!flips[x]) continue;
    inside = !inside;
    if (inside)
      runStart = x;
    else
      visit(y, runStart, x - 1);
  }
  if (inside) visit(y, runStart, PlaneWidth);
}

// The rows [first, end) of the image an edge is crossed in.
struct EdgeRows {
  std::int32_t First, End;
};
inline EdgeRows RowsOf(const Edge& e) {
  return {CeilWithin(e.LowY, 1, PlaneHeight + 1), CeilWithin(e.HighY, 1, PlaneHeight + 1)};
}

// Small polygons (boxes): every edge looked at in every row.
template <typename Visit>
void SmallPolygonSpans(const Edge* edges, std::size_t n, Visit& visit) {
  std::int32_t first = PlaneHeight + 1, end = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const EdgeRows rows = RowsOf(edges[i]);
    first = std::min(first, rows.First);
    end = std::max(end, rows.End);
  }
  std::array<double, SortedCrossingsLimit> crossings;
  for (std::int32_t y = first; y < end; ++y) {
    // Every edge's x is worked out and kept only where the edge is crossed:
    // without a branch per edge, whose outcome changes from row to row.
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
      crossings[count] = CrossingX(edges[i], y);
      count += Crosses(edges[i], y);
    }
    SortedRowSpans(y, crossings.data(), count, visit);
  }
}

// Large polygons: the edge table and the active edge list. The active
// edges' numbers are kept column by column, so that the pass over them in
// every row runs through memory in order and the compiler can work out
// several crossings at once.
template <typename Visit>
void LargePolygonSpans(const Edge* edges, std::size_t n, Visit& visit) {
  // The edge table: edges by their first row, sorted by counting.
  std::array<std::uint32_t, PlaneHeight + 2> starts{};
  for (std::size_t i = 0; i < n; ++i) {
    const EdgeRows rows = RowsOf(edges[i]);
    if (rows.First < rows.End) ++starts[rows.First + 1];
  }
  for (std::int32_t y = 1; y <= PlaneHeight + 1; ++y) starts[y] += starts[y - 1];
  std::vector<std::uint32_t> table(starts[PlaneHeight + 1]);
  {
    std::array<std::uint32_t, PlaneHeight + 2> next = starts;
    for (std::size_t i = 0; i < n; ++i) {
      const EdgeRows rows = RowsOf(edges[i]);
      if (rows.First < rows.End) table[next[rows.First]++] = static_cast<std::uint32_t>(i);
    }
  }
  NoteWork(static_cast<std::int64_t>(n));
  std::vector<double> lowX, lowY, dx, dy, crossings;
  std::vector<std::int32_t> ends;
  std::array<std::uint8_t, PlaneWidth + 2> flips;
  for (std::int32_t y = 1; y <= PlaneHeight; ++y) {
    // Out with the edges no longer crossed (the last one takes the place of
    // each), in with those first crossed.
    std::size_t kept = ends.size();
    for (std::size_t i = 0; i < kept;) {
      if (ends[i] > y) {
        ++i;
        continue;
      }
      --kept;
      lowX[i] = lowX[kept], lowY[i] = lowY[kept], dx[i] = dx[kept], dy[i] = dy[kept];
      ends[i] = ends[kept];
    }
    const std::size_t added = starts[y + 1] - starts[y];
    lowX.resize(kept + added), lowY.resize(kept + added), dx.resize(kept + added);
    dy.resize(kept + added), ends.resize(kept + added);
    for (std::uint32_t t = starts[y]; t < starts[y + 1]; ++t, ++kept) {
      const Edge& e = edges[table[t]];
      lowX[kept] = e.LowX, lowY[kept] = e.LowY, dx[kept] = e.Dx, dy[kept] = e.Dy;
      ends[kept] = RowsOf(e).End;
    }
    if (kept == 0) continue;
    // CrossingX, column by column.
    crossings.resize(kept);
    const double row = y;
    for (std::size_t i = 0; i < kept; ++i) crossings[i] = lowX[i] + (row - lowY[i]) * dx[i] / dy[i];
    if (kept <= SortedCrossingsLimit) {
      SortedRowSpans(y, crossings.data(), kept, visit);
    } else {
      flips.fill(0);
      // CeilWithin(c, 1, 641) without a branch (NaN gives 1, as there).
      for (const double c : crossings) {
        const double v = c > 1.0 ? (c < PlaneWidth + 1 ? c : PlaneWidth + 1) : 1.0;
        const auto whole = static_cast<std::int32_t>(v);
        flips[whole + (whole < v)] ^= 1;
      }
      FlippedRowSpans(y, flips, visit);
    }
    NoteWork(static_cast<std::int64_t>(kept) + PlaneWidth / 8);
  }
}

// Calls visit(y, x0, x1) for every span of pixels the polygon through
// `vertices` (x, plane row) holds, in order, each as long as it goes.
template <typename Visit>
void ForEachSpan(std::span<const ImagePoint> vertices, Visit&& visit) {
  const std::size_t n = vertices.size();
  if (n < 3) return;
  constexpr std::size_t Small = 8;
  if (n <= Small) {
    std::array<Edge, Small> edges;
    SmallPolygonSpans(edges.data(), EdgesOf(vertices, edges.data()), visit);
    return;
  }
  std::vector<Edge> edges(n);
  const std::size_t count = EdgesOf(vertices, edges.data());
  NoteWork(static_cast<std::int64_t>(n));
  LargePolygonSpans(edges.data(), count, visit);
}

}  // namespace tkv::polygonrule
