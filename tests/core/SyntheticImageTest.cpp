#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/PlaneStats.h"
#include "core/SyntheticImage.h"

namespace tkv {
namespace {

struct Moments {
  double mean, variance, zeroFraction;
};

Moments MomentsOf(const CountPlane& plane) {
  double sum = 0, squares = 0, zeros = 0;
  for (int i = 0; i < PlaneSize; ++i) {
    const double c = plane.Data()[i];
    sum += c;
    squares += c * c;
    zeros += c == 0;
  }
  const double mean = sum / PlaneSize;
  return {mean, squares / PlaneSize - mean * mean, zeros / PlaneSize};
}

// A Poisson count has its variance equal to its mean and P(0) = exp(-mean).
// The tolerances are several standard errors wide at 307,200 pixels.
class PoissonCounts : public ::testing::TestWithParam<double> {};

TEST_P(PoissonCounts, HaveTheMomentsOfAPoissonDistribution) {
  const double mean = GetParam();
  auto plane =
      std::make_unique<CountPlane>(MakeSyntheticImage(SyntheticKind::Background, mean, 12345));
  const Moments m = MomentsOf(*plane);
  const double standardError = std::sqrt(mean / PlaneSize);
  EXPECT_NEAR(m.mean, mean, 6 * standardError);
  EXPECT_NEAR(m.variance, mean, 0.03 * mean + 6 * standardError);
  EXPECT_NEAR(m.zeroFraction, std::exp(-mean), 0.01 * std::exp(-mean) + 0.002);
}

// Small and large means, and one that is split into several parts.
INSTANTIATE_TEST_SUITE_P(Means, PoissonCounts, ::testing::Values(0.01, 0.05, 2.0, 9.5, 37.0));

TEST(SyntheticImage, SameSeedSameImageOtherSeedOtherImage) {
  for (SyntheticKind kind : {SyntheticKind::Background, SyntheticKind::Signal, SyntheticKind::Dense,
                             SyntheticKind::Sparse}) {
    const double mean = DefaultSyntheticMean(kind);
    auto a = std::make_unique<CountPlane>(MakeSyntheticImage(kind, mean, 7));
    auto b = std::make_unique<CountPlane>(MakeSyntheticImage(kind, mean, 7));
    auto c = std::make_unique<CountPlane>(MakeSyntheticImage(kind, mean, 8));
    EXPECT_EQ(*a, *b);
    EXPECT_FALSE(*a == *c);
  }
}

TEST(SyntheticImage, SignalIsTheBackgroundPlusBrightSpots) {
  const double mean = DefaultSyntheticMean(SyntheticKind::Background);
  auto signal = std::make_unique<CountPlane>(MakeSyntheticImage(SyntheticKind::Signal, mean, 3));
  auto background =
      std::make_unique<CountPlane>(MakeSyntheticImage(SyntheticKind::Background, mean, 3));
  // Away from the spots the signal looks like the background: most pixels
  // empty; in the spots some pixels hold far more than the background ever
  // does.
  EXPECT_GT(MomentsOf(*signal).zeroFraction, 0.9);
  std::uint16_t signalPeak = 0, backgroundPeak = 0;
  for (int i = 0; i < PlaneSize; ++i) {
    signalPeak = std::max(signalPeak, signal->Data()[i]);
    backgroundPeak = std::max(backgroundPeak, background->Data()[i]);
  }
  EXPECT_GE(signalPeak, 10);
  EXPECT_LE(backgroundPeak, 4);
  EXPECT_GT(ComputePlaneStats(*signal).TotalPhotons,
            2 * ComputePlaneStats(*background).TotalPhotons);
}

TEST(SyntheticImage, ZeroMeanGivesAnEmptyImage) {
  auto plane = std::make_unique<CountPlane>(MakeSyntheticImage(SyntheticKind::Dense, 0.0, 1));
  EXPECT_EQ(ComputePlaneStats(*plane).TotalPhotons, 0.0);
}

TEST(SyntheticImage, CountsNeverWrapAtTheLargestMean) {
  SplitMix64 random(99);
  for (int i = 0; i < 2000; ++i) {
    const std::uint16_t count = PoissonCount(MaxSyntheticMean, random);
    EXPECT_GT(count, 800);
    EXPECT_LT(count, 1200);
  }
}

}  // namespace
}  // namespace tkv
