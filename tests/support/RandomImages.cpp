#include "tests/support/RandomImages.h"

#include <algorithm>

namespace tkv::testing {

CountPlane ScatteredPhotons(std::int64_t photons, std::mt19937_64& random) {
  CountPlane plane;
  std::uint16_t* counts = plane.MutableData();
  std::uniform_int_distribution<int> pixel(0, PlaneSize - 1);
  for (std::int64_t n = 0; n < photons; ++n) {
    std::uint16_t& count = counts[pixel(random)];
    if (count < 65535) ++count;
  }
  return plane;
}

CountPlane PoissonImage(double mean, std::mt19937_64& random) {
  CountPlane plane;
  std::uint16_t* counts = plane.MutableData();
  std::poisson_distribution<int> photons(mean);
  for (int i = 0; i < PlaneSize; ++i)
    counts[i] = static_cast<std::uint16_t>(std::min(photons(random), 65535));
  return plane;
}

CountPlane FilledBlock(int x0, int y0, int x1, int y1, std::uint16_t perPixel) {
  CountPlane plane;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) plane.Set(x, y, perPixel);
  return plane;
}

}  // namespace tkv::testing
