#pragma once

#include <cstdint>
#include <string>

#include "core/CountPlane.h"

namespace tkv {

// Statistics of a plane: pixels that hold at least one photon, and the sum of
// all counts. The largest total, 307,200 x 65,535, is far below 2^53, so the
// double sum is exact whatever the order of addition.
struct PlaneStats {
  std::int32_t NonZeroCount = 0;
  double TotalPhotons = 0.0;

  friend bool operator==(const PlaneStats&, const PlaneStats&) = default;
};

inline void AccumulateCount(PlaneStats& stats, std::uint16_t count) {
  stats.NonZeroCount += count != 0;
  stats.TotalPhotons += count;
}

// The statistics of `n` consecutive counts: AccumulateCount over each of
// them, done in one fast pass.
PlaneStats StatsOfCounts(const std::uint16_t* counts, int n);

PlaneStats ComputePlaneStats(const CountPlane& plane);

// The two label texts of a view: "=" + non-zero count, "=" + total.
struct PlaneStatsText {
  std::string Count;
  std::string Total;
};

PlaneStatsText FormatPlaneStats(const PlaneStats& stats);

}  // namespace tkv
