/*
 * Checks SumImages on one planted pixel with chosen counts, and on a whole random image added to
 * an empty one. The statistics it returns are compared with those ComputePlaneStats works out
 * separately from a plane.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "arith/SumImages.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

struct SumCase {
  std::uint16_t a, b, sum;
};

class SumTable : public ::testing::TestWithParam<SumCase> {};

TEST_P(SumTable, AddsAndSaturates) {
  const SumCase& c = GetParam();
  auto image1 = std::make_unique<CountPlane>();
  auto image2 = std::make_unique<CountPlane>();
  auto result = std::make_unique<CountPlane>();
  std::fill_n(result->MutableData(), PlaneSize, 999);  // the sum replaces everything
  image1->Set(17, 33, c.a);
  image2->Set(17, 33, c.b);
  const PlaneStats stats = SumImages(*image1, *image2, *result);
  EXPECT_EQ(result->At(17, 33), c.sum);
  // Only pixel (17, 33) can be non-zero, so the count is 0 or 1.
  EXPECT_EQ(stats.NonZeroCount, c.sum != 0 ? 1 : 0);
  EXPECT_EQ(stats.TotalPhotons, c.sum);
  EXPECT_EQ(ComputePlaneStats(*result), stats);
}

// Several cases sit at the 16-bit limit: 65534 + 1 reaches 65535 exactly, while 40000 + 30000 =
// 70000 is held at 65535 and must not wrap round to 4464.
INSTANTIATE_TEST_SUITE_P(Cases, SumTable,
                         ::testing::Values(SumCase{0, 0, 0}, SumCase{1, 2, 3},
                                           SumCase{40000, 30000, 65535}, SumCase{65535, 1, 65535},
                                           SumCase{65535, 65535, 65535}, SumCase{65534, 1, 65535},
                                           SumCase{0, 65535, 65535}));

TEST(SumImages, WithAClearedImage2CopiesImage1) {
  std::mt19937_64 random(7);
  auto image1 = std::make_unique<CountPlane>(testing::PoissonImage(3.0, random));
  auto image2 = std::make_unique<CountPlane>();
  auto result = std::make_unique<CountPlane>();
  const PlaneStats stats = SumImages(*image1, *image2, *result);
  EXPECT_EQ(*result, *image1);
  EXPECT_EQ(stats, ComputePlaneStats(*image1));
}

}  // namespace
}  // namespace tkv
