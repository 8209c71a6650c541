#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ColourBarAxis.h"
#include "core/DisplayScale.h"
#include "core/Histogram.h"
#include "core/Rendering.h"

namespace tkv {
namespace {

constexpr ScaleKind kStretches[] = {ScaleKind::Linear, ScaleKind::SquareRoot,
                                    ScaleKind::Logarithmic, ScaleKind::Asinh};

// The shifter rule's bar runs from the first count above 0 to the first its
// shifter draws at full brightness: the very counts where the rule starts and
// stops changing.
TEST(ColourBarAxis, ShifterBarSpansWhatTheRuleDraws) {
  for (int shifter = MinShifter; shifter <= MaxShifter; ++shifter) {
    SCOPED_TRACE(shifter);
    const ViewSettings settings{Background::White, ColorMode::BW, shifter};
    const ColourBarAxis axis = BarAxisOf(DisplayScale{}, settings, {0, 1});
    EXPECT_EQ(axis.Ends.Low, 1);
    EXPECT_EQ(axis.Ends.High, SaturationCount(shifter));
    EXPECT_EQ(axis.Curve, ScaleKind::Linear);
    const DisplayRule rule = ShifterRule(settings);
    EXPECT_EQ(rule.Levels()[axis.Ends.High], 255);
    EXPECT_LT(rule.Levels()[axis.Ends.High - 1], 255);
  }
  // A stretching scale's bar is its range along its curve.
  const DisplayScale sqrt{ScaleKind::SquareRoot, ColourMap::Viridis, ScaleLimits::Percentile};
  EXPECT_EQ(BarAxisOf(sqrt, {}, {3, 250}), (ColourBarAxis{{3, 250}, ScaleKind::SquareRoot}));
}

// Both ends are exact, counts never fall going up the bar, and the count
// shown at a position is the nearest: the position lies between those of
// the count's lower and upper halves.
TEST(ColourBarAxis, PositionsShowTheNearestCount) {
  const CountRange ranges[] = {{0, 1}, {1, 32}, {0, 400}, {20, 120}, {5, 65535}};
  for (const ScaleKind kind : kStretches) {
    for (const CountRange range : ranges) {
      SCOPED_TRACE(testing::Message() << int(kind) << " " << range.Low << ".." << range.High);
      const ColourBarAxis axis{range, kind};
      EXPECT_EQ(CountAtBarPosition(axis, 0), range.Low);
      EXPECT_EQ(CountAtBarPosition(axis, 1), range.High);
      EXPECT_EQ(CountAtBarPosition(axis, -3), range.Low);
      EXPECT_EQ(CountAtBarPosition(axis, 7), range.High);
      int previous = range.Low;
      for (int step = 1; step < 1000; ++step) {
        const double at = step / 1000.0;
        const std::uint16_t count = CountAtBarPosition(axis, at);
        ASSERT_GE(count, previous) << at;
        EXPECT_LE(BarPositionOfCount(axis, count - 0.5), at + 1e-12) << at;
        EXPECT_GE(BarPositionOfCount(axis, count + 0.5), at - 1e-12) << at;
        previous = count;
      }
    }
  }
}

struct LabelCase {
  const char* name;
  ColourBarAxis axis;
  int between;
  std::vector<std::uint16_t> labels;
};

class Labels : public ::testing::TestWithParam<LabelCase> {};

// Worked out by hand: the ends, then round counts at least half of
// 1 / between of the bar away from every other label.
TEST_P(Labels, AreTheEndsAndRoundCounts) {
  const LabelCase& c = GetParam();
  EXPECT_EQ(ColourBarLabels(c.axis, c.between), c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Labels,
    ::testing::Values(
        // The range 1..32 reads 1 and 32 at its ends; 30 lies too near 32.
        LabelCase{"linear_1_32", {{1, 32}, ScaleKind::Linear}, 4, {1, 10, 20, 32}},
        LabelCase{"shifter_8", {{1, 255}, ScaleKind::Linear}, 4, {1, 100, 200, 255}},
        LabelCase{"shifter_8_more", {{1, 255}, ScaleKind::Linear}, 5, {1, 50, 100, 150, 200, 255}},
        LabelCase{"ends_only", {{1, 2}, ScaleKind::Linear}, 4, {1, 2}},
        // On a log bar the powers of ten come first; 50, 500 and 5000 lie
        // too near them or the top, 20 finds room.
        LabelCase{"log", {{1, 10000}, ScaleKind::Logarithmic}, 4, {1, 20, 100, 1000, 10000}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
