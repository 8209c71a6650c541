#include "core/PlaneStats.h"

#include <algorithm>

#include "core/TextConversion.h"

namespace tkv {

// Zeros are counted and counts summed in 32 bits per row (a row holds at most
// 640 x 65,535), which keeps the loop vectorisable; AVX2, where the processor
// has it, makes it about twice as fast. The integer total is exact, as the
// double it becomes.
[[gnu::target_clones("avx2", "default")]] PlaneStats StatsOfCounts(const std::uint16_t* counts,
                                                                   int n) {
  std::int32_t nonZero = 0;
  std::uint64_t total = 0;
  for (int rowStart = 0; rowStart < n; rowStart += PlaneWidth) {
    const int rowEnd = std::min(n, rowStart + PlaneWidth);
    std::uint32_t rowTotal = 0, rowZeros = 0;
    for (int i = rowStart; i < rowEnd; ++i) {
      rowZeros += counts[i] == 0;
      rowTotal += counts[i];
    }
    nonZero += static_cast<std::int32_t>(rowEnd - rowStart - rowZeros);
    total += rowTotal;
  }
  return {nonZero, static_cast<double>(total)};
}

PlaneStats ComputePlaneStats(const CountPlane& plane) {
  return StatsOfCounts(plane.Data(), PlaneSize);
}

PlaneStatsText FormatPlaneStats(const PlaneStats& stats) {
  return {"=" + IntToStr(stats.NonZeroCount), "=" + FloatToStr(stats.TotalPhotons)};
}

}  // namespace tkv
