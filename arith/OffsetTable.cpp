#include "arith/OffsetTable.h"

#include <algorithm>
#include <cstdlib>

namespace tkv {

namespace {

struct Pair {
  std::int64_t squaredDistance;
  std::int32_t c;
  std::int32_t d;
};

}  // namespace

OffsetTable BuildOffsetTable(std::int32_t distance) {
  OffsetTable table;
  if (distance < 0) return table;

  // Pairs in the order found (ascending c); a stable sort by squared distance
  // then orders them by distance with ties by ascending c. Comparing integer
  // squares is exact, where comparing square roots would need care.
  std::vector<Pair> pairs;
  pairs.reserve(static_cast<std::size_t>(distance + 1) * (distance + 2) / 2);
  const std::int64_t limit = std::int64_t{distance} * distance;
  for (std::int32_t c = 0; c <= distance; ++c)
    for (std::int32_t d = 0; d <= c; ++d)
      if (std::int64_t{c} * c + std::int64_t{d} * d <= limit)
        pairs.push_back({std::int64_t{c} * c + std::int64_t{d} * d, c, d});
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    return a.squaredDistance < b.squaredDistance;
  });

  table.Dx.reserve(pairs.size() * 8);
  table.Dy.reserve(pairs.size() * 8);
  auto add = [&table](std::int32_t dx, std::int32_t dy) {
    table.Dx.push_back(dx);
    table.Dy.push_back(dy);
  };
  for (const Pair& p : pairs) {
    const std::int32_t c = p.c, d = p.d;
    if (c == 0) {
      add(0, 0);
    } else if (d == 0) {
      add(c, 0), add(-c, 0), add(0, c), add(0, -c);
    } else if (c == d) {
      add(c, c), add(-c, c), add(c, -c), add(-c, -c);
    } else {
      add(c, d), add(-c, d), add(c, -d), add(-c, -d);
      add(d, c), add(-d, c), add(d, -c), add(-d, -c);
    }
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
