#pragma once

#include <cstdint>
#include <random>

#include "core/CountPlane.h"

namespace tkv::testing {

// Images for tests and benchmarks, reproducible from their seed.

// `photons` photons dropped on uniformly random pixels.
CountPlane ScatteredPhotons(std::int64_t photons, std::mt19937_64& random);

// Every pixel an independent Poisson count of the given mean.
CountPlane PoissonImage(double mean, std::mt19937_64& random);

// Photons only inside the rectangle [x0, x1] x [y0, y1], `perPixel` each.
CountPlane FilledBlock(int x0, int y0, int x1, int y1, std::uint16_t perPixel);

}  // namespace tkv::testing
