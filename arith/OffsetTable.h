#pragma once

#include <cstdint>
#include <vector>

namespace tkv {

// The displacements (dx, dy) with dx^2 + dy^2 <= a^2, each once, nearest
// first. Offsets of equal distance keep a fixed order (see BuildOffsetTable),
// which decides which photon a subtraction takes, so the order is part of the
// result.
struct OffsetTable {
  std::int32_t Count = 0;
  std::vector<std::int32_t> Dx;  // entries 0..Count-1
  std::vector<std::int32_t> Dy;
};

// The table for search distance `distance` (empty for a negative one).
//
// Pairs (c, d) with 0 <= d <= c are ordered by distance, ties by ascending c;
// each pair then expands to its mirror images in the order
//   (c, 0):     (c, 0), (-c, 0), (0, c), (0, -c)
//   (c, c):     (c, c), (-c, c), (c, -c), (-c, -c)
//   (c, d):     (c, d), (-c, d), (c, -d), (-c, -d), (d, c), (-d, c), (d, -c), (-d, -c)
OffsetTable BuildOffsetTable(std::int32_t distance);

// How many offsets the table for `distance` holds, counted without building
// it (0 for a negative distance).
std::int32_t OffsetCountWithin(std::int32_t distance);

// The pairs (c, d), 0 <= d <= c, of the table for `distance` in table order.
struct OffsetPair {
  std::int32_t c, d;
};
std::vector<OffsetPair> OffsetPairsInOrder(std::int32_t distance);

// Calls visit(dx, dy) for each mirror image of a pair, in table order.
template <typename Visit>
void ForEachMirror(OffsetPair pair, Visit&& visit) {
  const std::int32_t c = pair.c, d = pair.d;
  if (c == 0) {
    visit(0, 0);
  } else if (d == 0) {
    visit(c, 0), visit(-c, 0), visit(0, c), visit(0, -c);
  } else if (c == d) {
    visit(c, c), visit(-c, c), visit(c, -c), visit(-c, -c);
  } else {
    visit(c, d), visit(-c, d), visit(c, -d), visit(-c, -d);
    visit(d, c), visit(-d, c), visit(d, -c), visit(-d, -c);
  }
}

// A number that orders offsets exactly as every offset table does: a smaller
// key comes earlier. For |dx|, |dy| up to 10,000.
std::int64_t OffsetOrderKey(std::int32_t dx, std::int32_t dy);

}  // namespace tkv
