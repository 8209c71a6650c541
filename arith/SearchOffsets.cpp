#include "arith/SearchOffsets.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "core/CountPlane.h"
#include "core/SearchDistance.h"

namespace tkv {

SearchOffsets::SearchOffsets(std::int32_t distance) : distance_(std::max(distance, 0)) {
  OffsetTable table = BuildOffsetTable(distance_);
  const std::size_t count = static_cast<std::size_t>(table.Count);
  dx_ = std::move(table.Dx);
  dy_ = std::move(table.Dy);
  dx_.push_back(0);
  dy_.push_back(0);

  steps_.resize(count + 1);
  reach_.resize(count + 1);
  firstOfSquare_.assign(static_cast<std::size_t>(distance_) * distance_ + 2, 0);
  std::int32_t reach = 0;
  std::size_t square = 0;  // squares up to this one have their first entry
  for (std::size_t k = 0; k < count; ++k) {
    steps_[k] = dy_[k] * PlaneWidth + dx_[k];
    // Anything past the plane's width is as good as infinite, which keeps the
    // numbers small.
    reach = std::min(std::max({reach, std::abs(dx_[k]), std::abs(dy_[k])}), PlaneWidth);
    reach_[k] = static_cast<std::uint16_t>(reach);
    const std::size_t s = static_cast<std::size_t>(dx_[k] * dx_[k] + dy_[k] * dy_[k]);
    while (square < s) firstOfSquare_[++square] = static_cast<std::int32_t>(k);
  }
  while (square + 1 < firstOfSquare_.size())
    firstOfSquare_[++square] = static_cast<std::int32_t>(count);
  steps_[count] = 0;
  reach_[count] = reach_[count == 0 ? 0 : count - 1];
}

std::int32_t SearchOffsets::IndexOf(std::int32_t dx, std::int32_t dy) const {
  // Offsets at one squared distance are few: look through them.
  const std::size_t s = static_cast<std::size_t>(dx * dx + dy * dy);
  std::int32_t k = firstOfSquare_[s];
  const std::int32_t end = firstOfSquare_[s + 1];
  while (k < end && (dx_[k] != dx || dy_[k] != dy)) ++k;
  return k;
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
