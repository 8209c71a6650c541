/*
 * Adds two planes in one pass over the pixels, then takes the statistics from the stored counts.
 */
#include "arith/SumImages.h"

#include <algorithm>

namespace tkv {

PlaneStats SumImages(const CountPlane& image1, const CountPlane& image2, CountPlane& result) {
  const std::uint16_t* a = image1.Data();
  const std::uint16_t* b = image2.Data();
  std::uint16_t* out = result.MutableData();
  // Both counts widen to int before the addition, so 65,535 + 65,535 = 131,070 reaches the clamp
  // unwrapped.
  for (int i = 0; i < PlaneSize; ++i)
    out[i] = static_cast<std::uint16_t>(std::min<std::uint32_t>(a[i] + b[i], 65535));
  return StatsOfCounts(out, PlaneSize);
}

}  // namespace tkv
