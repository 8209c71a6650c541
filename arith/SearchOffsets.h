#pragma once

#include <cstdint>
#include <memory>

#include "arith/OffsetTable.h"

namespace tkv {

// The offset table of a search distance laid out for the subtraction engine:
// each offset also as a step in a plane's memory, how far the offsets up to
// each entry reach, and where each distance begins. Read-only once built.
//
// The table of a distance is the start of the table of every larger one, so
// one table serves every distance up to its own (CountWithin).
class SearchOffsets {
 public:
  // Builds the table of `distance` (>= 0).
  explicit SearchOffsets(std::int32_t distance);

  // The table for `distance`, built at most once per process for each size:
  // the table of the largest distance asked for so far (up to
  // MaxSearchDistance) is kept and serves every smaller distance, shared
  // read-only between engines and threads; the memory kept is that of one
  // table. A larger distance than MaxSearchDistance gets a table of its own,
  // which is not kept. A negative distance gets the table of 0 (use
  // CountWithin for its count, 0). Safe to call from any thread.
  static std::shared_ptr<const SearchOffsets> Shared(std::int32_t distance);

  std::int32_t Distance() const { return distance_; }
  // The number of offsets within `distance` (at most Distance()); 0 for a
  // negative distance.
  std::int32_t CountWithin(std::int32_t distance) const {
    return distance < 0 ? 0 : firstOfSquare_[static_cast<std::size_t>(distance) * distance + 1];
  }

  // Per entry, in table order; each array has one entry more than the table,
  // a harmless 0, so that an index one past the end may be read.
  const std::int16_t* Dx() const { return dx_.get(); }
  const std::int16_t* Dy() const { return dy_.get(); }
  // Dy * PlaneWidth + Dx: the offset as a step between indices of a plane.
  const std::int32_t* Steps() const { return steps_.get(); }

 private:
  std::int32_t distance_;
  std::unique_ptr<std::int16_t[]> dx_, dy_;
  std::unique_ptr<std::int32_t[]> steps_;
  // For each squared distance s = 0..Distance()^2 + 1, the first entry at a
  // squared distance of s or more.
  std::unique_ptr<std::int32_t[]> firstOfSquare_;
};

}  // namespace tkv
