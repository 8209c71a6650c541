// The change point: the two-Poisson test against a plain sum over the
// binomial outcomes, and the first departing row found in bins and in
// moving sums.

#include <gtest/gtest.h>

#include <cmath>

#include "arith/ChangePoint.h"

namespace tkv {
namespace {

// The p-value written out: the sum of the binomial probabilities of every
// outcome no more likely than the one seen, each from log-gamma functions.
double LiteralPValue(std::int64_t k1, double e1, std::int64_t k2, double e2) {
  const std::int64_t n = k1 + k2;
  if (n == 0) return 1;
  const double p = e2 / (e1 + e2);
  const auto pmf = [&](std::int64_t i) {
    return std::exp(std::lgamma(n + 1.0) - std::lgamma(i + 1.0) - std::lgamma(n - i + 1.0) +
                    i * std::log(p) + (n - i) * std::log1p(-p));
  };
  const double seen = pmf(k2) * (1 + 1e-7);
  double sum = 0;
  for (std::int64_t i = 0; i <= n; ++i)
    if (pmf(i) <= seen) sum += pmf(i);
  return std::min(1.0, sum);
}

struct PValueCase {
  std::int64_t K1;
  double E1;
  std::int64_t K2;
  double E2;
};

TEST(TwoPoissonPValue, SumsTheOutcomesNoMoreLikelyThanTheOneSeen) {
  const PValueCase cases[] = {
      {10, 5, 2, 1},    {10, 5, 9, 1}, {50, 5, 3, 1},     {0, 5, 4, 1},  {7, 5, 0, 1},
      {100, 10, 30, 2}, {3, 1, 3, 1},  {1000, 5, 260, 1}, {12, 3, 1, 2}, {0, 1, 1, 1},
  };
  for (const PValueCase& c : cases) {
    const double expected = LiteralPValue(c.K1, c.E1, c.K2, c.E2);
    EXPECT_NEAR(TwoPoissonPValue(c.K1, c.E1, c.K2, c.E2), expected, 1e-9 + 1e-7 * expected)
        << c.K1 << "/" << c.E1 << " vs " << c.K2 << "/" << c.E2;
  }
  EXPECT_EQ(TwoPoissonPValue(0, 5, 0, 1), 1.0);
  EXPECT_EQ(TwoPoissonPValue(10, 5, 2, 1), 1.0) << "exactly the expected share";
}

// Rows of one frame each: `counts` per row for one region.
SeriesPhotons RowsOf(const std::vector<std::int64_t>& counts, std::size_t width, BinKind kind) {
  SeriesPhotons photons;
  photons.Regions = 1;
  photons.Pixels = {10};
  const std::size_t frames =
      kind == BinKind::Bins ? counts.size() * width : counts.size() + width - 1;
  photons.Bins = BinRows({1, frames}, {kind, width});
  photons.Photons = counts;
  photons.FramesRead.assign(counts.size(), width);
  return photons;
}

TEST(FindChangePoint, TheFirstRowAfterTheBaselineThatDiffers) {
  // Five quiet bins, then one that is only a little brighter, then a jump.
  const SeriesPhotons photons = RowsOf({4, 6, 5, 5, 4, 7, 30, 31}, 1, BinKind::Bins);
  const auto change = FindChangePoint(photons, 0, 5, 0.6827);
  ASSERT_TRUE(change);
  const double quiet = TwoPoissonPValue(24, 5, 7, 1);
  ASSERT_GT(quiet, 1 - 0.6827) << "the little step is within the noise";
  EXPECT_EQ(change->Row, 6u);
  EXPECT_EQ(change->BaselinePhotons, 24);
  EXPECT_EQ(change->BaselineFrames, 5u);
  EXPECT_DOUBLE_EQ(change->PValue, TwoPoissonPValue(24, 5, 30, 1));

  // At 99.73 % the little step cannot pass either; a smaller baseline moves
  // the reference.
  EXPECT_EQ(FindChangePoint(photons, 0, 5, 0.9973)->Row, 6u);
  EXPECT_EQ(FindChangePoint(photons, 0, 2, 0.6827)->BaselinePhotons, 10);
  EXPECT_FALSE(FindChangePoint(RowsOf({4, 6, 5, 5, 4, 5}, 1, BinKind::Bins), 0, 5, 0.6827));
  EXPECT_FALSE(FindChangePoint(RowsOf({4, 6, 5}, 1, BinKind::Bins), 0, 5, 0.6827))
      << "no row after the baseline";
}

TEST(FindChangePoint, AMovingSumIsTestedOnTheWindowsThatShareNoFrame) {
  // Windows of 2 frames over frames with 3, 3, 3, 3, 3, 3, 20, 20: the
  // windows 1, 3, 5 are the baseline of 3, then window 7 (frames 7..8).
  const std::vector<std::int64_t> frames = {3, 3, 3, 3, 3, 3, 20, 20};
  std::vector<std::int64_t> windows;
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) windows.push_back(frames[i] + frames[i + 1]);
  const SeriesPhotons photons = RowsOf(windows, 2, BinKind::Moving);
  const auto change = FindChangePoint(photons, 0, 3, 0.95);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->Row, 6u);
  EXPECT_EQ(change->BaselinePhotons, 18);
  EXPECT_EQ(change->BaselineFrames, 6u);
}

}  // namespace
}  // namespace tkv
