#include "OffsetTable.h"

#include <algorithm>

namespace tkv {

namespace {

struct Pair {
  std::int32_t c;
  std::int32_t d;
  std::int64_t squaredDistance;
};

}  // namespace

OffsetTable BuildOffsetTable(std::int32_t distance) {
  OffsetTable table;
  if (distance < 0) return table;

  // Pairs in the order found (ascending c); a stable sort by squared distance
  // then orders them by distance with ties by ascending c. Comparing integer
  // squares is exact, where comparing square roots would need care.
  std::vector<Pair> pairs;
  const std::int64_t limit = std::int64_t{distance} * distance;
  for (std::int32_t c = 0; c <= distance; ++c)
    for (std::int32_t d = 0; d <= c; ++d)
      if (std::int64_t{c} * c + std::int64_t{d} * d <= limit)
        pairs.push_back({c, d, std::int64_t{c} * c + std::int64_t{d} * d});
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

}  // namespace tkv
