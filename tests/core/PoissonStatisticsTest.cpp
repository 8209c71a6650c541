// The Poisson statistics against their definitions, worked out here by plain
// sums of Poisson terms in long double (astropy and scipy check them in
// tests/python/test_poisson.py), and their refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/PoissonEstimates.h"
#include "core/PoissonStatistics.h"

namespace tkv {
namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// P(X <= n) for X Poisson of mean mu, as the plain sum of its terms.
long double PoissonCdf(std::int64_t n, long double mu) {
  long double term = std::exp(-mu), sum = term;
  for (std::int64_t k = 1; k <= n; ++k) {
    term *= mu / static_cast<long double>(k);
    sum += term;
  }
  return sum;
}

// log of the KBN density (S + b)^n e^-(S + b), up to a constant.
long double LogDensity(std::int64_t n, double b, double s) {
  const long double u = static_cast<long double>(s) + b;
  return static_cast<long double>(n) * std::log(u) - u;
}

// ---- Confidence levels ------------------------------------------------------

struct LevelCase {
  const char* text;
  ConfidenceProblem problem;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ConfidenceLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ConfidenceLevels, AreReadAndRefusedByOneRule) {
  double level = -1;
  EXPECT_EQ(ReadConfidence(GetParam().text, level), GetParam().problem);
  if (GetParam().problem == ConfidenceProblem::None) {
    EXPECT_GT(level, 0);
    EXPECT_LT(level, 1);
  } else {
    EXPECT_EQ(level, -1) << "a refused level is not stored";
    EXPECT_FALSE(ConfidenceProblemMessage(GetParam().problem).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfidenceLevels,
                         ::testing::Values(LevelCase{"0.6827", ConfidenceProblem::None},
                                           LevelCase{"0.9973", ConfidenceProblem::None},
                                           LevelCase{"9.5e-1", ConfidenceProblem::None},
                                           LevelCase{" .5", ConfidenceProblem::None},
                                           LevelCase{"1e-300", ConfidenceProblem::None},
                                           LevelCase{"0", ConfidenceProblem::OutOfRange},
                                           LevelCase{"1", ConfidenceProblem::OutOfRange},
                                           LevelCase{"1.0", ConfidenceProblem::OutOfRange},
                                           LevelCase{"-0.5", ConfidenceProblem::OutOfRange},
                                           LevelCase{"1.5", ConfidenceProblem::OutOfRange},
                                           LevelCase{"95", ConfidenceProblem::OutOfRange},
                                           LevelCase{"nan", ConfidenceProblem::NotANumber},
                                           LevelCase{"inf", ConfidenceProblem::NotANumber},
                                           LevelCase{"abc", ConfidenceProblem::NotANumber},
                                           LevelCase{"", ConfidenceProblem::NotANumber},
                                           LevelCase{"95%", ConfidenceProblem::NotANumber},
                                           LevelCase{"0.95 ", ConfidenceProblem::NotANumber}));

TEST(ConfidenceLevels, EveryFunctionRefusesABadLevel) {
  for (double level : {0.0, 1.0, -0.5, 1.5, Nan, Inf, -Inf}) {
    SCOPED_TRACE(level);
    const std::string message = ConfidenceProblemMessage(CheckConfidence(level));
    ASSERT_FALSE(message.empty());
    auto expectRefusal = [&](auto call) {
      try {
        call();
        ADD_FAILURE() << "accepted";
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(e.what(), message);
      }
    };
    expectRefusal([&] { PoissonInterval(3, level); });
    expectRefusal([&] { KbnInterval(3, 1.5, level); });
    expectRefusal([&] { EstimatePoisson({3, 10}, std::nullopt, level); });
  }
  EXPECT_EQ(ConfidenceProblemMessage(ConfidenceProblem::OutOfRange),
            "a confidence level must be above 0 and below 1, such as 0.6827 or 0.95");
  EXPECT_EQ(ConfidenceProblemMessage(ConfidenceProblem::NotANumber),
            "a confidence level must be a number above 0 and below 1, such as 0.6827 or 0.95");
}

TEST(PoissonStatistics, RefuseNegativeCountsAndBackgrounds) {
  EXPECT_THROW(PoissonInterval(-1, 0.9), std::invalid_argument);
  EXPECT_THROW(KbnInterval(-1, 1, 0.9), std::invalid_argument);
  EXPECT_THROW(KbnInterval(1, -0.5, 0.9), std::invalid_argument);
  EXPECT_THROW(KbnInterval(1, Nan, 0.9), std::invalid_argument);
  EXPECT_THROW(KbnInterval(1, Inf, 0.9), std::invalid_argument);
  EXPECT_THROW(PoissonSignificance(1, -1), std::invalid_argument);
  EXPECT_THROW(LiMaSignificance(20, 20, 0), std::invalid_argument);
  EXPECT_THROW(LiMaSignificance(20, 20, Nan), std::invalid_argument);
}

// ---- Garwood ----------------------------------------------------------------

class Garwood : public ::testing::TestWithParam<double> {};

TEST_P(Garwood, EachTailHoldsItsShare) {
  const double level = GetParam();
  const long double tail = (1 - static_cast<long double>(level)) / 2;
  for (std::int64_t n : {0, 1, 2, 3, 5, 10, 30, 100, 400}) {
    SCOPED_TRACE(n);
    const CountInterval interval = PoissonInterval(n, level);
    // At the upper end, observing n or fewer is as likely as the tail; at the
    // lower end, observing n or more.
    EXPECT_NEAR(PoissonCdf(n, interval.Upper) / tail, 1, 1e-9);
    if (n == 0) {
      EXPECT_EQ(interval.Lower, 0);
    } else {
      EXPECT_NEAR((1 - PoissonCdf(n - 1, interval.Lower)) / tail, 1, 1e-9);
    }
    EXPECT_LT(interval.Lower, static_cast<double>(n) + 1e-12);
    EXPECT_GT(interval.Upper, static_cast<double>(n));
  }
  // At n = 0 the upper end is -ln(tail): 1.841 at 68.27 %.
  EXPECT_NEAR(PoissonInterval(0, level).Upper, -std::log((1 - level) / 2), 1e-13);
}

INSTANTIATE_TEST_SUITE_P(OfferedAndOthers, Garwood,
                         ::testing::Values(0.6827, 0.9, 0.95, 0.9973, 0.01, 0.999999));

TEST(Garwood, EmptyApertureAtOneSigma) {
  const CountInterval interval = PoissonInterval(0, DefaultConfidence);
  EXPECT_EQ(interval.Lower, 0);
  EXPECT_NEAR(interval.Upper, 1.841, 5e-4);
}

TEST(Garwood, HugeCountsAreNearNormal) {
  // Beyond the sums above: for n = 10^9 the ends are n - z sqrt(n) and
  // n + 1 + z sqrt(n) to within 0.01 (the Gamma distribution's next terms,
  // (z^2 - 1) / 3, vanish at this z).
  const double n = 1e9, z = 1.0000217133229992;  // Phi^-1(1 - 0.31730 / 2)
  const CountInterval interval = PoissonInterval(1'000'000'000, DefaultConfidence);
  EXPECT_NEAR(interval.Lower, n - z * std::sqrt(n), 0.01);
  EXPECT_NEAR(interval.Upper, n + 1 + z * std::sqrt(n), 0.01);
}

// ---- Kraft, Burrows and Nousek ---------------------------------------------

struct KbnCase {
  std::int64_t n;
  double b;
  double level;
};

void PrintTo(const KbnCase& c, std::ostream* os) {
  *os << "n=" << c.n << " b=" << c.b << " level=" << c.level;
}

class Kbn : public ::testing::TestWithParam<KbnCase> {};

TEST_P(Kbn, IsTheShortestIntervalHoldingTheLevel) {
  const auto [n, b, level] = GetParam();
  const CountInterval interval = KbnInterval(n, b, level);
  ASSERT_GE(interval.Lower, 0);
  ASSERT_GT(interval.Upper, interval.Lower);
  // Its mass under the posterior, from the closed form by plain sums.
  const long double whole = PoissonCdf(n, b);
  const long double mass =
      (PoissonCdf(n, b + interval.Lower) - PoissonCdf(n, b + interval.Upper)) / whole;
  EXPECT_NEAR(mass, level, 1e-10);
  // Shortest: its ends have equal density, or it starts at 0 where the
  // density is at least that of its upper end.
  const long double atUpper = LogDensity(n, b, interval.Upper);
  if (interval.Lower > 0) {
    EXPECT_NEAR(LogDensity(n, b, interval.Lower) - atUpper, 0, 1e-9);
  } else if (n > 0 && b > 0) {
    EXPECT_GE(LogDensity(n, b, 0) - atUpper, -1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Grid, Kbn,
                         ::testing::Values(KbnCase{0, 0, 0.6827}, KbnCase{0, 3, 0.9},
                                           KbnCase{1, 0, 0.6827}, KbnCase{1, 0.5, 0.95},
                                           KbnCase{3, 0.5, 0.6827}, KbnCase{5, 3, 0.6827},
                                           KbnCase{5, 3, 0.9973}, KbnCase{10, 10, 0.9},
                                           KbnCase{10, 2.5, 0.6827}, KbnCase{12, 50, 0.6827},
                                           KbnCase{50, 10, 0.95}, KbnCase{100, 20, 0.9973},
                                           KbnCase{300, 250.5, 0.6827}, KbnCase{700, 10, 0.9}));

TEST(Kbn, NoCountsGiveTheSameUpperLimitOverAnyBackground) {
  // For n = 0 the posterior is e^-S whatever b: the upper limit is
  // -ln(1 - level), 2.303 at 90 % as Kraft, Burrows and Nousek tabulate.
  for (double b : {0.0, 0.5, 3.0, 50.0, 800.0, 1e6}) {
    SCOPED_TRACE(b);
    const CountInterval interval = KbnInterval(0, b, 0.9);
    EXPECT_EQ(interval.Lower, 0);
    EXPECT_NEAR(interval.Upper, -std::log(0.1), 1e-9);
  }
}

TEST(Kbn, FarBelowALargeBackgroundStaysFinite) {
  // P(X <= n; b) is below the smallest double here: the tail is followed in
  // logarithms. The posterior is (1 + S / b)^n e^-S, whose upper limit lies
  // between that of e^-S and of e^-S (1 - n / b).
  const double limit = -std::log(0.1);
  for (auto [n, b] : {std::pair<std::int64_t, double>{0, 2000}, {5, 1000}, {600, 5000}}) {
    SCOPED_TRACE(b);
    const CountInterval interval = KbnInterval(n, b, 0.9);
    EXPECT_EQ(interval.Lower, 0);
    EXPECT_GE(interval.Upper, limit - 1e-9);
    EXPECT_LE(interval.Upper, limit / (1 - static_cast<double>(n) / b) + 1e-9);
  }
}

TEST(Kbn, TinyLevelsGiveEmptyIntervalsNotNegativeOnes) {
  // The mass 1e-300 sits at S = 0 below the peak, and just around it above.
  const CountInterval below = KbnInterval(99, 147.27, 1e-300);
  EXPECT_EQ(below.Lower, 0);
  EXPECT_GE(below.Upper, 0);
  EXPECT_LT(below.Upper, 1e-9);
  const CountInterval around = KbnInterval(99, 3.5, 1e-300);
  EXPECT_LE(around.Lower, around.Upper);
  EXPECT_NEAR(around.Lower, 99 - 3.5, 1e-6);
}

// ---- Significances ----------------------------------------------------------

TEST(PoissonSignificance, IsTheNormalQuantileOfTheOneSidedProbability) {
  EXPECT_EQ(PoissonSignificance(0, 3), 0) << "nothing observed is no excess";
  EXPECT_EQ(PoissonSignificance(0, 0), 0);
  EXPECT_EQ(PoissonSignificance(3, 0), Inf) << "no background can make a photon";
  EXPECT_EQ(PoissonSignificance(3, 5), 0) << "p >= 0.5";
  for (auto [n, b] : {std::pair<std::int64_t, double>{1, 0.1}, {5, 0.5}, {10, 3}, {40, 20}}) {
    SCOPED_TRACE(n);
    const long double p = 1 - PoissonCdf(n - 1, b);
    const double sigma = PoissonSignificance(n, b);
    ASSERT_GT(sigma, 0);
    // 1 - Phi(sigma) = p.
    EXPECT_NEAR(0.5 * std::erfc(sigma / std::sqrt(2.0)) / p, 1, 1e-9);
  }
}

TEST(LiMaSignificance, FollowsEquation17) {
  EXPECT_FALSE(LiMaSignificance(9, 100, 0.5).has_value());
  EXPECT_FALSE(LiMaSignificance(100, 9, 0.5).has_value());
  EXPECT_EQ(LiMaSignificance(30, 30, 1.0), 0.0) << "no excess";
  // Worked by hand: n_on = 40, n_off = 90, alpha = 1/3, excess 10.
  const double on = 40, off = 90, alpha = 1.0 / 3.0;
  const double expected = std::sqrt(2 * (on * std::log((1 + alpha) / alpha * on / (on + off)) +
                                         off * std::log((1 + alpha) * off / (on + off))));
  EXPECT_NEAR(*LiMaSignificance(40, 90, alpha), expected, 1e-12);
  EXPECT_NEAR(expected, 1.4844, 1e-4);
  // A deficit: n_on = 20 against 30 expected, the same formula, negative.
  const double deficit = std::sqrt(2 * (20 * std::log((1 + alpha) / alpha * 20 / 110) +
                                        off * std::log((1 + alpha) * off / 110)));
  EXPECT_NEAR(*LiMaSignificance(20, 90, alpha), -deficit, 1e-12);
}

// ---- Estimates of a region --------------------------------------------------

TEST(PoissonEstimates, EachAppliesOnlyWhereItMeansSomething) {
  // No pixels: only the level.
  PoissonEstimates levelOnly;
  levelOnly.Confidence = 0.9;
  EXPECT_EQ(EstimatePoisson({0, 0}, PixelCounts{100, 50}, 0.9), levelOnly);

  // No background: Garwood's interval alone.
  const PoissonEstimates alone = EstimatePoisson({0, 20}, std::nullopt, DefaultConfidence);
  EXPECT_EQ(alone.Photons, PoissonInterval(0, DefaultConfidence));
  EXPECT_FALSE(alone.BackgroundExpected || alone.Net || alone.UpperLimit || alone.Significance ||
               alone.LiMa || alone.LiMaTooFewCounts());
  EXPECT_EQ(EstimatePoisson({5, 20}, PixelCounts{7, 0}, 0.9).BackgroundExpected, std::nullopt)
      << "a background of no pixels is none";

  // b = 5 * 20 / 40 = 2.5 against 12 photons: an interval clear of 0.
  const PoissonEstimates bright = EstimatePoisson({12, 20}, PixelCounts{5, 40}, 0.95);
  EXPECT_EQ(bright.BackgroundExpected, 2.5);
  EXPECT_EQ(bright.Net, KbnInterval(12, 2.5, 0.95));
  EXPECT_GT(bright.Net->Lower, 0);
  EXPECT_FALSE(bright.UpperLimit.has_value());
  EXPECT_EQ(bright.Significance, PoissonSignificance(12, 2.5));
  EXPECT_TRUE(bright.LiMaTooFewCounts()) << "5 background photons";

  // An empty source over a background: an upper limit, no significance, and
  // Li & Ma with both sides at 10 or more.
  const PoissonEstimates empty = EstimatePoisson({10, 100}, PixelCounts{600, 400}, 0.9);
  EXPECT_EQ(empty.BackgroundExpected, 150.0);
  EXPECT_EQ(empty.Net->Lower, 0);
  EXPECT_EQ(empty.UpperLimit, empty.Net->Upper);
  EXPECT_EQ(empty.Significance, 0);
  EXPECT_EQ(empty.LiMa, LiMaSignificance(10, 600, 0.25));
  EXPECT_LT(*empty.LiMa, 0);

  // A background region with no photons: b = 0, every photon significant.
  const PoissonEstimates clean = EstimatePoisson({3, 10}, PixelCounts{0, 100}, 0.9);
  EXPECT_EQ(clean.BackgroundExpected, 0.0);
  EXPECT_EQ(clean.Net, KbnInterval(3, 0, 0.9));
  EXPECT_EQ(clean.Significance, Inf);
}

TEST(PoissonEstimates, ExpectedBackgroundIsOneDivisionOfExactProducts) {
  // 2567 * 23 / 400 = 147.6025, which 2567 * (23 / 400) misses.
  EXPECT_EQ(ExpectedBackground({0, 23}, {2567, 400}), 59041.0 / 400.0);
  EXPECT_NE(2567 * (23.0 / 400.0), 59041.0 / 400.0);
  // The largest image: every product below 2^53.
  const std::int64_t most = 307200LL * 65535;
  EXPECT_EQ(ExpectedBackground({0, 307200}, {most, 1}), static_cast<double>(most * 307200));
}

}  // namespace
}  // namespace tkv
