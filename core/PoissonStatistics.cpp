#include "core/PoissonStatistics.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/lambert_w.hpp>
#include <boost/math/tools/fraction.hpp>
#include <boost/math/tools/roots.hpp>
#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "core/DecimalText.h"

namespace tkv {

namespace {

namespace policies = boost::math::policies;

// Doubles throughout (Boost would otherwise work in long double, several
// times slower, for digits far below what is printed). An overflow on the way
// is not an error: Boost's gamma_q(a, x) passes through tgamma(a), which
// overflows for a > 171 although the result (1 for x << a) does not.
using Policy = policies::policy<policies::promote_double<false>,
                                policies::overflow_error<policies::ignore_error>>;

// Root finding to within a few units in the last place of a double.
constexpr int RootBits = std::numeric_limits<double>::digits - 3;
constexpr std::uintmax_t RootIterations = 200;

void CheckArguments(std::int64_t n, double background, double level) {
  if (const ConfidenceProblem problem = CheckConfidence(level); problem != ConfidenceProblem::None)
    throw std::invalid_argument(ConfidenceProblemMessage(problem));
  if (n < 0) throw std::invalid_argument("a count cannot be negative");
  if (!(background >= 0) || !std::isfinite(background))
    throw std::invalid_argument("an expected background must be finite and not negative");
}

// Q(n + 1, x) = P(X <= n) for X Poisson with mean x: the posterior's mass
// beyond S = x - b, up to the normalisation.
double UpperGamma(double a, double x) {
  return boost::math::gamma_q(a, x, Policy());
}

// Legendre's continued fraction of the upper incomplete gamma function,
//   Gamma(a, x) = e^-x x^a / (x + 1 - a - 1(1 - a) / (x + 3 - a - 2(2 - a) / ...)),
// as terms for Boost's evaluator; it converges quickly for x > a + 1, where
// the function itself can be too small for a double.
class UpperGammaFraction {
 public:
  using result_type = std::pair<double, double>;
  UpperGammaFraction(double a, double x) : a_(a), b_(x - a + 1) {}
  result_type operator()() {
    ++k_;
    b_ += 2;
    return {k_ * (a_ - k_), b_};
  }

 private:
  double a_;
  double b_;
  int k_ = 0;
};

// log Q(a, x), also where Q(a, x) is below the smallest double.
double LogUpperGamma(double a, double x) {
  const double q = UpperGamma(a, x);
  if (q > 1e-280) return std::log(q);
  UpperGammaFraction fraction(a, x);
  const double denominator =
      x - a + 1 +
      boost::math::tools::continued_fraction_a(fraction, std::numeric_limits<double>::epsilon());
  return -x + a * std::log(x) - boost::math::lgamma(a, Policy()) - std::log(denominator);
}

// The end u_hi = S_max + b of a KBN interval that starts at S = 0: the mass
// beyond it is (1 - level) of the whole, Q(n + 1, u_hi) = (1 - level) Q(n + 1, b).
double UpperEndFromZero(double a, double b, double level) {
  const double whole = UpperGamma(a, b);
  if (whole > 1e-280) return boost::math::gamma_q_inv(a, whole * (1 - level), Policy());
  // Far below the background (n << b), where Q(n + 1, b) is too small for a
  // double: the same condition on logarithms, log Q(a, b + S) - log Q(a, b) =
  // log(1 - level), which falls as S grows.
  const double logWhole = LogUpperGamma(a, b);
  const double target = std::log1p(-level);
  auto excess = [&](double s) { return LogUpperGamma(a, b + s) - logWhole - target; };
  // The tail falls at least as e^-S (1 - (a - 1) / b); start from there.
  const double guess = -target / std::max(1 - (a - 1) / b, 1e-3);
  std::uintmax_t iterations = RootIterations;
  const auto [lo, hi] = boost::math::tools::bracket_and_solve_root(
      excess, guess, 2.0, false, boost::math::tools::eps_tolerance<double>(RootBits), iterations,
      Policy());
  return b + (lo + hi) / 2;
}

// The point u_hi > n of equal posterior density to u_lo < n:
// u^n e^-u is the same at both, so u_hi = -n W_-1(-(u_lo / n) e^(-u_lo / n)).
double EqualDensityAbove(double n, double uLo) {
  if (uLo <= 0) return std::numeric_limits<double>::infinity();  // density 0 at 0
  const double t = uLo / n;
  const double z = -t * std::exp(-t);
  // At the peak both points meet; rounding may take z just past W's branch
  // point -1/e.
  if (z <= -boost::math::constants::exp_minus_one<double>()) return n;
  return -n * boost::math::lambert_wm1(z, Policy());
}

}  // namespace

ConfidenceProblem CheckConfidence(double level) {
  if (std::isnan(level)) return ConfidenceProblem::NotANumber;
  if (!(level > 0 && level < 1)) return ConfidenceProblem::OutOfRange;
  return ConfidenceProblem::None;
}

ConfidenceProblem ReadConfidence(std::string_view text, double& level) {
  const std::optional<double> value = StrToDecimal(text);
  if (!value) return ConfidenceProblem::NotANumber;
  const ConfidenceProblem problem = CheckConfidence(*value);
  if (problem == ConfidenceProblem::None) level = *value;
  return problem;
}

std::string ConfidenceProblemMessage(ConfidenceProblem problem) {
  switch (problem) {
    case ConfidenceProblem::None:
      return {};
    case ConfidenceProblem::NotANumber:
      return "a confidence level must be a number above 0 and below 1, such as 0.6827 or 0.95";
    case ConfidenceProblem::OutOfRange:
      return "a confidence level must be above 0 and below 1, such as 0.6827 or 0.95";
  }
  return {};
}

CountInterval PoissonInterval(std::int64_t n, double level) {
  CheckArguments(n, 0, level);
  const double tail = (1 - level) / 2;
  const auto k = static_cast<double>(n);
  CountInterval interval;
  if (n > 0)
    interval.Lower =
        boost::math::quantile(boost::math::chi_squared_distribution<double, Policy>(2 * k), tail) /
        2;
  interval.Upper = boost::math::quantile(boost::math::complement(
                       boost::math::chi_squared_distribution<double, Policy>(2 * k + 2), tail)) /
                   2;
  return interval;
}

CountInterval KbnInterval(std::int64_t n, double background, double level) {
  CheckArguments(n, background, level);
  const auto k = static_cast<double>(n);
  const double a = k + 1;  // Q(n + 1, .) measures the posterior
  const double b = background;
  // The density (S + b)^n e^-(S + b) peaks at S = n - b. With that at or
  // below 0 it falls from S = 0 on, and the interval starts there.
  if (n == 0 || k <= b) return {0, std::max(UpperEndFromZero(a, b, level) - b, 0.0)};

  // The shortest interval with S_min = 0 reaches the point of S = 0's
  // density; when that holds no more than `level`, the interval starts at 0.
  const double whole = UpperGamma(a, b);
  auto mass = [&](double uLo) {
    return (UpperGamma(a, uLo) - UpperGamma(a, EqualDensityAbove(k, uLo))) / whole;
  };
  if (mass(b) <= level) return {0, std::max(UpperEndFromZero(a, b, level) - b, 0.0)};

  // Otherwise both ends have equal density. The lower end lies a distance d
  // below the peak n, 0 < d < n - b, and the mass between the ends grows
  // with d from 0 to above `level`. The interval is about z sqrt(n) wide on
  // either side: the root is bracketed from there, doubling, so that huge
  // counts need no more steps than small ones.
  const double widest = k - b;
  // At the widest, the lower end is b itself (not k - (k - b), which may round).
  auto excess = [&](double d) { return (d >= widest ? mass(b) : mass(k - d)) - level; };
  const double z = boost::math::quantile(
      boost::math::complement(boost::math::normal_distribution<double, Policy>(), (1 - level) / 2));
  double dLo = 0, fLo = -level;
  double dHi = std::min(widest, std::max(z, 0.5) * std::sqrt(k + 1));
  double fHi = excess(dHi);
  while (fHi < 0 && dHi < widest) {
    dLo = dHi, fLo = fHi;
    dHi = std::min(widest, 2 * dHi);
    fHi = excess(dHi);
  }
  std::uintmax_t iterations = RootIterations;
  const auto [lo, hi] = boost::math::tools::toms748_solve(
      excess, dLo, dHi, fLo, fHi, boost::math::tools::eps_tolerance<double>(RootBits), iterations,
      Policy());
  const double uLo = k - (lo + hi) / 2;
  return {std::max(uLo - b, 0.0), EqualDensityAbove(k, uLo) - b};
}

double PoissonSignificance(std::int64_t n, double background) {
  CheckArguments(n, background, DefaultConfidence);
  if (n == 0) return 0;
  if (background == 0) return std::numeric_limits<double>::infinity();
  // P(X >= n; b) is the regularised lower incomplete gamma function P(n, b).
  const double p = boost::math::gamma_p(static_cast<double>(n), background, Policy());
  if (p >= 0.5) return 0;
  if (p <= 0) return std::numeric_limits<double>::infinity();
  return boost::math::quantile(
      boost::math::complement(boost::math::normal_distribution<double, Policy>(), p));
}

std::optional<double> LiMaSignificance(std::int64_t nOn, std::int64_t nOff, double alpha) {
  if (!(alpha > 0) || !std::isfinite(alpha))
    throw std::invalid_argument("the ratio of the areas must be finite and above 0");
  if (nOn < LiMaMinimumCounts || nOff < LiMaMinimumCounts) return std::nullopt;
  const auto on = static_cast<double>(nOn);
  const auto off = static_cast<double>(nOff);
  const double total = on + off;
  const double sum = on * std::log((1 + alpha) / alpha * (on / total)) +
                     off * std::log((1 + alpha) * (off / total));
  // The sum is never negative; rounding can take a balanced one just below 0.
  const double s = std::sqrt(2 * std::max(sum, 0.0));
  return on - alpha * off < 0 ? -s : s;
}

}  // namespace tkv
