#include "core/Histogram.h"

#include <algorithm>
#include <array>

namespace tkv {

std::vector<std::int64_t> CountHistogram(const CountPlane& plane) {
  const std::uint16_t* counts = plane.Data();
  const std::uint16_t largest = *std::max_element(counts, counts + PlaneSize);
  const std::size_t bins = static_cast<std::size_t>(largest) + 1;

  // Four tallies taken in turn: runs of equal counts (most pixels of a
  // photon-counting image are 0) would otherwise make each increment wait for
  // the one before it in the same memory word.
  constexpr int Lanes = 4;
  std::vector<std::uint32_t> tallies(bins * Lanes, 0);
  std::array<std::uint32_t*, Lanes> lane{};
  for (int k = 0; k < Lanes; ++k) lane[k] = tallies.data() + k * bins;
  int i = 0;
  for (; i + Lanes <= PlaneSize; i += Lanes)
    for (int k = 0; k < Lanes; ++k) ++lane[k][counts[i + k]];
  for (; i < PlaneSize; ++i) ++lane[0][counts[i]];

  std::vector<std::int64_t> histogram(bins, 0);
  for (std::size_t c = 0; c < bins; ++c)
    for (int k = 0; k < Lanes; ++k) histogram[c] += lane[k][c];
  return histogram;
}

}  // namespace tkv
