#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/RoundTicks.h"

namespace tkv {
namespace {

struct TickCase {
  const char* name;
  double low, high;
  int maxTicks;
  double smallestStep;
  std::vector<double> ticks;
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

class Ticks : public ::testing::TestWithParam<TickCase> {};

// Each range gets the ticks a person would write, worked out by hand: the
// smallest step of 1, 2 or 5 times a power of ten that gives no more than
// the ticks asked for.
TEST_P(Ticks, FallOnRoundNumbers) {
  const TickCase& c = GetParam();
  const std::vector<double> ticks = RoundTicks(c.low, c.high, c.maxTicks, c.smallestStep);
  ASSERT_EQ(ticks.size(), c.ticks.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9) << i;
  EXPECT_LE(static_cast<int>(ticks.size()), std::max(c.maxTicks, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ticks,
    ::testing::Values(
        // Steps of 10 would give 6 ticks.
        TickCase{"counts_to_55", 0, 55, 5, 1, {0, 20, 40}},
        TickCase{"counts_to_55_six", 0, 55, 6, 1, {0, 10, 20, 30, 40, 50}},
        // The histogram's old axis: 0 .. 15620 in quarters (3905 apart).
        TickCase{"counts_to_15620", 0, 15620, 5, 1, {0, 5000, 10000, 15000}},
        TickCase{"from_0_26", 0.26, 3905.7, 4, 0, {1000, 2000, 3000}},
        TickCase{"unit_range", 0, 1, 5, 0, {0, 0.5, 1}},
        TickCase{"tenths", 0, 1, 11, 0, {0, .1, .2, .3, .4, .5, .6, .7, .8, .9, 1}},
        // Whole counts never step below 1.
        TickCase{"few_counts", 0, 3, 10, 1, {0, 1, 2, 3}},
        TickCase{"negative", -7, 7, 5, 0, {-5, 0, 5}}, TickCase{"one_point", 100, 100, 5, 1, {100}},
        TickCase{"reversed", 5, 1, 5, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundTicks, DecadesEncloseTheRange) {
  const DecadeSpan span = EnclosingDecades(0.5, 307200);
  EXPECT_DOUBLE_EQ(span.Low, 0.1);
  EXPECT_DOUBLE_EQ(span.High, 1e6);
  const DecadeSpan exact = EnclosingDecades(1, 1000);
  EXPECT_DOUBLE_EQ(exact.Low, 1);
  EXPECT_DOUBLE_EQ(exact.High, 1000);
}

}  // namespace
}  // namespace tkv
