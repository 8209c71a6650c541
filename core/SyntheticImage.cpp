#include "core/SyntheticImage.h"

#include <algorithm>
#include <cmath>

namespace tkv {

namespace {

// Means above this are sampled as a sum of parts no larger, so that the
// sequential search below stays short and exp(-part) far from underflow.
constexpr double PoissonPart = 10.0;

// One Poisson count of a mean up to PoissonPart, by inversion: walk up the
// cumulative distribution until it passes a uniform number.
int SmallPoisson(double mean, SplitMix64& random) {
  const double u = random.NextUnit();
  double probability = PortableExp(-mean);
  double cumulative = probability;
  int k = 0;
  // The cap only matters where rounding keeps the sum just below 1.
  while (u >= cumulative && k < 200) {
    ++k;
    probability *= mean / k;
    cumulative += probability;
  }
  return k;
}

struct Spot {
  double x, y, sigma, peak;
};

// A few round spots of light, placed and sized from the random numbers.
constexpr int SpotCount = 6;

Spot RandomSpot(SplitMix64& random) {
  Spot spot{};
  spot.x = 40 + random.NextUnit() * (PlaneWidth - 80);
  spot.y = 40 + random.NextUnit() * (PlaneHeight - 80);
  spot.sigma = 2.0 + random.NextUnit() * 6.0;
  spot.peak = 5.0 + random.NextUnit() * 45.0;
  return spot;
}

}  // namespace

std::uint64_t SplitMix64::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double PortableExp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.8) return HUGE_VAL;
  if (x < -745.2) return 0.0;
  // x = k ln 2 + r with |r| <= ln 2 / 2; ln 2 is split in two so that k times
  // its high part, which ends in 32 zero bits, is exact.
  constexpr double InvLn2 = 0x1.71547652b82fep0;
  constexpr double Ln2High = 0x1.62e42feep-1;
  constexpr double Ln2Low = 0x1.a39ef35793c76p-33;
  const double k = std::floor(x * InvLn2 + 0.5);
  const double r = (x - k * Ln2High) - k * Ln2Low;
  // e^r by its Taylor series to r^13 / 13!, whose remainder stays below
  // 2^-56; each coefficient 1 / n! is a correctly rounded quotient.
  constexpr double Factorials[] = {1.0,       1.0,        2.0,         6.0,         24.0,
                                   120.0,     720.0,      5040.0,      40320.0,     362880.0,
                                   3628800.0, 39916800.0, 479001600.0, 6227020800.0};
  double sum = 1.0 / Factorials[13];
  for (int n = 12; n >= 0; --n) sum = sum * r + 1.0 / Factorials[n];
  return std::ldexp(sum, static_cast<int>(k));
}

std::uint16_t PoissonCount(double mean, SplitMix64& random) {
  int count = 0;
  for (double left = mean; left > 0; left -= PoissonPart)
    count += SmallPoisson(std::min(left, PoissonPart), random);
  return static_cast<std::uint16_t>(std::min(count, 65535));
}

double DefaultSyntheticMean(SyntheticKind kind) {
  switch (kind) {
    case SyntheticKind::Dense:
      return 2.0;
    case SyntheticKind::Sparse:
      return 0.01;
    case SyntheticKind::Background:
    case SyntheticKind::Signal:
      break;
  }
  return 0.05;
}

CountPlane MakeSyntheticImage(SyntheticKind kind, double mean, std::uint64_t seed) {
  SplitMix64 random(seed);
  Spot spots[SpotCount]{};
  const int spotCount = kind == SyntheticKind::Signal ? SpotCount : 0;
  for (int i = 0; i < spotCount; ++i) spots[i] = RandomSpot(random);

  CountPlane plane;
  std::uint16_t* counts = plane.MutableData();
  for (int y = 1; y <= PlaneHeight; ++y) {
    for (int x = 1; x <= PlaneWidth; ++x) {
      double pixelMean = mean;
      for (int i = 0; i < spotCount; ++i) {
        const double dx = x - spots[i].x, dy = y - spots[i].y;
        const double r2 = (dx * dx + dy * dy) / (spots[i].sigma * spots[i].sigma);
        if (r2 < 50) pixelMean += spots[i].peak * PortableExp(-0.5 * r2);
      }
      counts[CountPlane::IndexOf(x, y)] = PoissonCount(pixelMean, random);
    }
  }
  return plane;
}

}  // namespace tkv
