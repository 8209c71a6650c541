#include "core/Histogram.h"

#include <algorithm>
#include <array>

#include "core/Rendering.h"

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

std::vector<std::int64_t> SpanHistogram(const CountPlane& plane, std::span<const PixelSpan> spans) {
  std::vector<std::int64_t> histogram(1, 0);
  for (const PixelSpan& span : spans) {
    const std::uint16_t* row = plane.Data() + CountPlane::IndexOf(1, span.Y);
    for (std::int32_t x = span.X0; x <= span.X1; ++x) {
      const std::uint16_t count = row[x - 1];
      if (count >= histogram.size()) histogram.resize(std::size_t{count} + 1, 0);
      ++histogram[count];
    }
  }
  return histogram;
}

std::uint16_t SaturationCount(int shifter) {
  // The intensity never falls as the count grows: find where it first
  // reaches 255 by halving.
  std::uint32_t low = 0, high = 65535;  // CountToIntensity(65535, s) is 255 for every shifter
  while (low < high) {
    const std::uint32_t middle = (low + high) / 2;
    if (CountToIntensity(static_cast<std::uint16_t>(middle), shifter) == 255)
      high = middle;
    else
      low = middle + 1;
  }
  return static_cast<std::uint16_t>(low);
}

}  // namespace tkv
