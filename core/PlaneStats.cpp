#include "PlaneStats.h"

#include "TextConversion.h"

namespace tkv {

PlaneStats ComputePlaneStats(const CountPlane& plane) {
  // Integer sums in the loop keep it fast; the result is the same exact total.
  std::int32_t nonZero = 0;
  std::uint64_t total = 0;
  const std::uint16_t* counts = plane.Data();
  for (int i = 0; i < PlaneSize; ++i) {
    nonZero += counts[i] != 0;
    total += counts[i];
  }
  return {nonZero, static_cast<double>(total)};
}

PlaneStatsText FormatPlaneStats(const PlaneStats& stats) {
  return {"=" + IntToStr(stats.NonZeroCount), "=" + FloatToStr(stats.TotalPhotons)};
}

}  // namespace tkv
