#include "arith/SearchOffsets.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "core/CountPlane.h"
#include "core/SearchDistance.h"

namespace tkv {

SearchOffsets::SearchOffsets(std::int32_t distance) : distance_(std::max(distance, 0)) {
  // Straight from the pairs in table order into arrays of just the size
  // needed: in a short-lived program this table is most of what a first
  // subtraction costs beyond the work itself.
  const std::vector<OffsetPair> pairs = OffsetPairsInOrder(distance_);
  std::size_t count = 0;
  for (const OffsetPair pair : pairs) ForEachMirror(pair, [&count](int, int) { ++count; });
  dx_ = std::make_unique_for_overwrite<std::int16_t[]>(count + 1);
  dy_ = std::make_unique_for_overwrite<std::int16_t[]>(count + 1);
  steps_ = std::make_unique_for_overwrite<std::int32_t[]>(count + 1);
  const std::size_t squares = static_cast<std::size_t>(distance_) * distance_ + 2;
  firstOfSquare_ = std::make_unique_for_overwrite<std::int32_t[]>(squares);

  std::size_t k = 0, square = 0;  // squares up to `square` have their first entry
  firstOfSquare_[0] = 0;
  for (const OffsetPair pair : pairs) {
    const std::size_t s =
        static_cast<std::size_t>(pair.c) * pair.c + static_cast<std::size_t>(pair.d) * pair.d;
    while (square < s) firstOfSquare_[++square] = static_cast<std::int32_t>(k);
    ForEachMirror(pair, [&](std::int32_t dx, std::int32_t dy) {
      dx_[k] = static_cast<std::int16_t>(dx);
      dy_[k] = static_cast<std::int16_t>(dy);
      steps_[k] = dy * PlaneWidth + dx;
      ++k;
    });
  }
  while (square + 1 < squares) firstOfSquare_[++square] = static_cast<std::int32_t>(count);
  dx_[count] = dy_[count] = 0;
  steps_[count] = 0;
}

std::shared_ptr<const SearchOffsets> SearchOffsets::Shared(std::int32_t distance) {
  distance = std::max(distance, 0);
  if (distance > MaxSearchDistance) return std::make_shared<const SearchOffsets>(distance);
  static std::mutex mutex;
  static std::shared_ptr<const SearchOffsets> largest;
  const std::lock_guard<std::mutex> lock(mutex);
  if (!largest || largest->Distance() < distance)
    largest = std::make_shared<const SearchOffsets>(distance);
  return largest;
}

}  // namespace tkv
