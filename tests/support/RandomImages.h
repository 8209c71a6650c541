#pragma once

#include <cstdint>
#include <random>

#include "core/CountPlane.h"
#include "core/SyntheticImage.h"

namespace tkv::testing {

// Images for tests and benchmarks, the same from the same seed on every
// system: the pixels and counts come from the project's own generator and
// Poisson sampler (core/SyntheticImage.h), never from the standard library's
// distributions, whose output differs between libraries. A std::mt19937_64
// (whose output the standard fixes) only gives each image its seed, so that
// successive images from one engine differ.

// `photons` photons dropped on uniformly random pixels.
CountPlane ScatteredPhotons(std::int64_t photons, SplitMix64& random);
CountPlane ScatteredPhotons(std::int64_t photons, std::mt19937_64& random);

// Every pixel an independent Poisson count of the given mean (0..1000).
CountPlane PoissonImage(double mean, SplitMix64& random);
CountPlane PoissonImage(double mean, std::mt19937_64& random);

// Photons only inside the rectangle [x0, x1] x [y0, y1], `perPixel` each.
CountPlane FilledBlock(int x0, int y0, int x1, int y1, std::uint16_t perPixel);

}  // namespace tkv::testing
