#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/LightCurve.h"

namespace tkv {

// The two-sided p-value of the exact conditional test that two Poisson
// counts come from the same rate: given n = k1 + k2, k2 is binomial with
// p = exposure2 / (exposure1 + exposure2) when they do, and the p-value sums
// the probabilities of every outcome no more likely than k2 (within a
// relative 1e-7), as scipy.stats.binomtest does. 1 when n is 0. Exposures
// must be positive.
double TwoPoissonPValue(std::int64_t k1, double exposure1, std::int64_t k2, double exposure2);

// The change point of region `region`: the baseline is the first
// `baselineRows` rows that share no frame, and the candidates are the rows
// after it that share no frame with it or with each other, taken in order
// (for bins every row; for a moving sum of w frames every w-th window, which
// are the bins of w frames). The first candidate whose photons differ from
// the baseline's by TwoPoissonPValue < 1 - confidence (exposures: the
// frames read) is the change point. Nothing when none differs, or when there
// are not baselineRows rows to start from, and for an exclusion region.
std::optional<ChangePoint> FindChangePoint(const SeriesPhotons& photons, std::size_t region,
                                           std::size_t baselineRows, double confidence);

}  // namespace tkv
