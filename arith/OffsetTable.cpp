#include "arith/OffsetTable.h"

#include <algorithm>
#include <cstdlib>

namespace tkv {

std::int32_t OffsetCountWithin(std::int32_t distance) {
  if (distance < 0) return 0;
  // Row by row: the points (dx, dy) with dx^2 <= distance^2 - dy^2.
  const std::int64_t limit = std::int64_t{distance} * distance;
  std::int64_t count = 0;
  for (std::int64_t dy = -distance, dx = 0; dy <= distance; ++dy) {
    while ((dx + 1) * (dx + 1) + dy * dy <= limit) ++dx;
    while (dx > 0 && dx * dx + dy * dy > limit) --dx;
    count += 2 * dx + 1;
  }
  return static_cast<std::int32_t>(count);
}

std::vector<OffsetPair> OffsetPairsInOrder(std::int32_t distance) {
  if (distance < 0) return {};
  // A counting sort of the pairs by squared distance: first how many pairs
  // each squared distance s holds, then where they begin. Comparing integer
  // squares is exact, where comparing square roots would need care. Pairs
  // are visited by ascending c, so pairs of equal distance take their places
  // by ascending c, as a stable sort of the pairs in that order would.
  const std::int64_t limit = std::int64_t{distance} * distance;
  auto forEachPair = [distance, limit](auto&& visit) {
    for (std::int32_t c = 0; c <= distance; ++c) {
      for (std::int32_t d = 0; d <= c; ++d) {
        const std::int64_t s = std::int64_t{c} * c + std::int64_t{d} * d;
        if (s > limit) break;
        visit(c, d, static_cast<std::size_t>(s));
      }
    }
  };
  std::vector<std::int32_t> firstOf(static_cast<std::size_t>(limit) + 2, 0);
  forEachPair([&](std::int32_t, std::int32_t, std::size_t s) { ++firstOf[s + 1]; });
  for (std::size_t s = 1; s < firstOf.size(); ++s) firstOf[s] += firstOf[s - 1];
  std::vector<OffsetPair> pairs(static_cast<std::size_t>(firstOf.back()));
  forEachPair([&](std::int32_t c, std::int32_t d, std::size_t s) { pairs[firstOf[s]++] = {c, d}; });
  return pairs;
}

OffsetTable BuildOffsetTable(std::int32_t distance) {
  OffsetTable table;
  const std::vector<OffsetPair> pairs = OffsetPairsInOrder(distance);
  table.Dx.reserve(pairs.size() * 8);
  table.Dy.reserve(pairs.size() * 8);
  for (const OffsetPair pair : pairs) {
    ForEachMirror(pair, [&table](std::int32_t dx, std::int32_t dy) {
      table.Dx.push_back(dx);
      table.Dy.push_back(dy);
    });
  }
  table.Count = static_cast<std::int32_t>(table.Dx.size());
  return table;
}

std::int64_t OffsetOrderKey(std::int32_t dx, std::int32_t dy) {
  // Distance first, then the pair's larger part c, then the place of the
  // offset among its pair's mirror images (see BuildOffsetTable).
  const std::int64_t ax = std::abs(dx), ay = std::abs(dy);
  const std::int64_t c = std::max(ax, ay), d = std::min(ax, ay);
  int place;
  if (c == 0) {
    place = 0;
  } else if (d == 0) {
    place = dx > 0 ? 0 : dx < 0 ? 1 : dy > 0 ? 2 : 3;
  } else {
    place = (dx > 0 ? 0 : 1) + (dy > 0 ? 0 : 2) + (c != d && ax != c ? 4 : 0);
  }
  return ((c * c + d * d) * 16384 + c) * 8 + place;
}

}  // namespace tkv
