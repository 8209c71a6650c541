#pragma once

#include <cstdint>
#include <optional>

#include "core/PoissonStatistics.h"

namespace tkv {

// Photons counted on a number of whole pixels.
struct PixelCounts {
  std::int64_t Photons = 0;
  std::int64_t Pixels = 0;

  friend bool operator==(const PixelCounts&, const PixelCounts&) = default;
};

// What the Poisson statistics of PoissonStatistics.h say about a source's
// photons at one confidence level. A value that does not apply is empty:
// everything but the level for a source of no pixels, and everything that
// needs a background without one.
struct PoissonEstimates {
  double Confidence = DefaultConfidence;
  std::optional<CountInterval> Photons;      // Garwood's interval of the expected count
  std::optional<double> BackgroundExpected;  // b = N_bg * A_src / A_bg
  std::optional<CountInterval> Net;          // Kraft-Burrows-Nousek interval given b
  std::optional<double> UpperLimit;          // Net->Upper, only when Net starts at 0
  std::optional<double> Significance;        // sigma of P(X >= N_src; b)
  // Li & Ma's eq. 17 (alpha = A_src / A_bg); empty without a background and
  // where either count is below LiMaMinimumCounts (LiMaTooFewCounts).
  std::optional<double> LiMa;

  // Whether Li & Ma's formula was left out for too few counts (rather than
  // for want of a background).
  bool LiMaTooFewCounts() const { return BackgroundExpected.has_value() && !LiMa.has_value(); }

  friend bool operator==(const PoissonEstimates&, const PoissonEstimates&) = default;
};

// The expected background in the source, b = N_bg * A_src / A_bg: one
// division of an exact product (every product of counts and pixels here is
// below 2^53), so it is the double nearest the true ratio. Needs
// background.Pixels > 0.
double ExpectedBackground(const PixelCounts& source, const PixelCounts& background);

// Every estimate for `source`, against `background` when there is one (a
// background of no pixels is none). The one function every front end and
// every series of frames calls. Throws std::invalid_argument for a level that
// CheckConfidence refuses.
PoissonEstimates EstimatePoisson(const PixelCounts& source,
                                 const std::optional<PixelCounts>& background, double confidence);

}  // namespace tkv
