/*
 * Builds count planes for tests: scattered photons, Poisson noise or a uniform block. The
 * overloads taking a standard engine draw one seed from it and hand over to the SplitMix64
 * versions.
 */
#include "tests/support/RandomImages.h"

namespace tkv::testing {

CountPlane ScatteredPhotons(std::int64_t photons, SplitMix64& random) {
  CountPlane plane;
  std::uint16_t* counts = plane.MutableData();
  // The remainder's bias, PlaneSize / 2^64, is far below anything a test sees.
  for (std::int64_t n = 0; n < photons; ++n) {
    std::uint16_t& count = counts[random.Next() % PlaneSize];
    // A full pixel stays at 65535 instead of wrapping to 0, so the plane can then hold fewer than
    // `photons`.
    if (count < 65535) ++count;
  }
  return plane;
}

CountPlane ScatteredPhotons(std::int64_t photons, std::mt19937_64& random) {
  SplitMix64 own(random());
  return ScatteredPhotons(photons, own);
}

CountPlane PoissonImage(double mean, SplitMix64& random) {
  CountPlane plane;
  std::uint16_t* counts = plane.MutableData();
  for (int i = 0; i < PlaneSize; ++i) counts[i] = PoissonCount(mean, random);
  return plane;
}

CountPlane PoissonImage(double mean, std::mt19937_64& random) {
  SplitMix64 own(random());
  return PoissonImage(mean, own);
}

CountPlane FilledBlock(int x0, int y0, int x1, int y1, std::uint16_t perPixel) {
  CountPlane plane;
  // Both ends are included: x0 = 3, x1 = 5 fills three columns.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) plane.Set(x, y, perPixel);
  return plane;
}

}  // namespace tkv::testing
