#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tkv {

// Exact Poisson statistics for a few photons, where ±sqrt(N) misleads (an
// empty aperture is not "0 ± 0"). Plain functions of counts, shared by every
// front end and by anything that measures many bins.
//
// Confidence levels are fractions in (0, 1): 0.6827 is the "1 sigma" level.

// The level used when none is chosen, and those the window and tkvtool offer.
inline constexpr double DefaultConfidence = 0.6827;
inline constexpr std::array<double, 4> OfferedConfidences = {0.6827, 0.90, 0.95, 0.9973};

enum class ConfidenceProblem {
  None,
  NotANumber,  // text that is no number, or NaN
  OutOfRange,  // 0 or less, 1 or more, infinite
};

// Whether `level` can be used.
ConfidenceProblem CheckConfidence(double level);

// Reads a level as decimal text ("0.95", "9.5e-1"; StrToDecimal's rule) and
// checks it; on success `level` holds it.
ConfidenceProblem ReadConfidence(std::string_view text, double& level);

// One sentence saying what a valid level is; empty for None.
std::string ConfidenceProblemMessage(ConfidenceProblem problem);

// A closed interval of an expected count.
struct CountInterval {
  double Lower = 0;
  double Upper = 0;

  friend bool operator==(const CountInterval&, const CountInterval&) = default;
};

// Every function below throws std::invalid_argument, with the message of
// ConfidenceProblemMessage, for a level CheckConfidence refuses, and for a
// negative count or background.

// Garwood's central frequentist interval for the expected count mu of a
// Poisson variable observed as n, each tail holding a = (1 - level) / 2:
//   lower = chi2_quantile(a; 2n) / 2        (0 for n = 0)
//   upper = chi2_quantile(1 - a; 2n + 2) / 2
// At n = 0 and 0.6827 it is [0, 1.841]. astropy's poisson_conf_interval
// 'frequentist-confidence' with sigma = Phi^-1((1 + level) / 2).
CountInterval PoissonInterval(std::int64_t n, double level);

// The Kraft-Burrows-Nousek (1991) interval for the source counts S given n
// observed counts and a known expected background b. The posterior density
//   f(S) = C e^-(S+b) (S+b)^n / n!,  S >= 0,  C = 1 / P(X <= n; b)
// is integrated over the shortest interval holding `level` (its ends have
// equal density, or it starts at 0). The integral has a closed form, the
// regularised incomplete gamma function Q(n + 1, S + b); the ends are found
// with Boost's TOMS 748 root finder and, for the matching end of equal
// density, Lambert's W. astropy's poisson_conf_interval
// 'kraft-burrows-nousek' with background b and confidence_level.
CountInterval KbnInterval(std::int64_t n, double background, double level);

// The one-sided probability p = P(X >= n; b) of observing n or more counts
// from the background b alone, as the significance Phi^-1(1 - p) in sigma;
// 0 when p >= 0.5 (n = 0 included). Infinite where p is 0 (b = 0 with n > 0)
// or smaller than the smallest double (beyond about 37.5 sigma).
double PoissonSignificance(std::int64_t n, double background);

// The counts Li & Ma's formula needs on either side (on and off).
inline constexpr std::int64_t LiMaMinimumCounts = 10;

// Li & Ma (1983), eq. 17: the significance of nOn counts in the source region
// against nOff in the background, alpha = A_on / A_off (the ratio of the
// pixel counts):
//   S = sqrt(2) * sqrt(nOn ln[(1 + alpha) / alpha * nOn / (nOn + nOff)]
//                      + nOff ln[(1 + alpha) * nOff / (nOn + nOff)])
// signed as the excess nOn - alpha nOff (negative for a deficit). None when
// either count is below LiMaMinimumCounts, where the formula does not hold.
// Throws std::invalid_argument for an alpha that is not finite and positive.
std::optional<double> LiMaSignificance(std::int64_t nOn, std::int64_t nOff, double alpha);

}  // namespace tkv
