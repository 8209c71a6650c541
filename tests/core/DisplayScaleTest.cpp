#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/DisplayScale.h"
#include "core/Rendering.h"

namespace tkv {
namespace {

// A count and the colour (red, green, blue) it must be shown in.
struct Expected {
  std::uint16_t count;
  std::uint8_t red, green, blue;
};

struct ScaleCase {
  const char* name;
  DisplayScale scale;
  std::vector<std::uint16_t> image;  // the plane the range is taken from
  std::vector<Expected> pixels;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

DisplayScale Scale(ScaleKind kind, ColourMap map, ScaleLimits limits = ScaleLimits::Full,
                   std::uint16_t low = 0, std::uint16_t high = 65535) {
  return {kind, map, limits, low, high};
}

class ScaledRendering : public ::testing::TestWithParam<ScaleCase> {};

// Each count is rendered through the one render loop and compared with a
// colour worked out by hand: level = round(255 * curve(t)) with t = (count -
// low) / (high - low), then the map's colour of that level.
TEST_P(ScaledRendering, ColoursEachCountAsComputedByHand) {
  const ScaleCase& c = GetParam();
  const DisplayRule rule = ScaledRule(c.scale, ViewSettings{}, c.image.data(), c.image.size());
  std::vector<std::uint16_t> counts;
  for (const Expected& e : c.pixels) counts.push_back(e.count);
  const int width = static_cast<int>(counts.size());
  std::vector<std::uint8_t> picture(3 * counts.size(), 0xAA);
  RenderCounts(counts.data(), width, 1, rule, {picture.data(), 3 * width});
  for (std::size_t i = 0; i < c.pixels.size(); ++i) {
    const Expected& e = c.pixels[i];
    EXPECT_EQ(int{picture[3 * i + 2]}, e.red) << "count " << e.count;
    EXPECT_EQ(int{picture[3 * i + 1]}, e.green) << "count " << e.count;
    EXPECT_EQ(int{picture[3 * i]}, e.blue) << "count " << e.count;
  }
}

// Largest count 200, so the full range is 0..200.
const std::vector<std::uint16_t> kUpTo200 = {0, 3, 200, 17, 0, 1};

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledRendering,
    ::testing::Values(
        ScaleCase{"linear_grey",
                  Scale(ScaleKind::Linear, ColourMap::Grey),
                  kUpTo200,
                  {{0, 0, 0, 0},
                   {1, 1, 1, 1},
                   {50, 64, 64, 64},
                   {133, 170, 170, 170},
                   {199, 254, 254, 254},
                   {200, 255, 255, 255},
                   {65535, 255, 255, 255}}},
        ScaleCase{"sqrt_grey",
                  Scale(ScaleKind::SquareRoot, ColourMap::Grey),
                  kUpTo200,
                  {{1, 18, 18, 18}, {50, 128, 128, 128}, {133, 208, 208, 208}}},
        // Levels 0, 66, 204, 240, 255; heat is red 3L, green 3L - 255, blue
        // 3L - 510, each kept within 0..255.
        ScaleCase{"log_heat",
                  Scale(ScaleKind::Logarithmic, ColourMap::Heat),
                  kUpTo200,
                  {{0, 0, 0, 0},
                   {1, 198, 0, 0},
                   {50, 255, 255, 102},
                   {133, 255, 255, 210},
                   {200, 255, 255, 255}}},
        // Typed 20..120: levels 0, 8, 197, 254; viridis entries 0, 8, 197
        // and 254 as matplotlib lists them, times 255 and rounded.
        ScaleCase{"asinh_viridis_typed",
                  Scale(ScaleKind::Asinh, ColourMap::Viridis, ScaleLimits::Typed, 20, 120),
                  kUpTo200,
                  {{3, 68, 1, 84},
                   {20, 68, 1, 84},
                   {21, 71, 13, 96},
                   {70, 105, 205, 91},
                   {119, 251, 231, 35}}},
        // Single photons: the non-zero counts 1, 3, 17, 200 give the range
        // 1..200 (rank 3 of 4 at the top); count 1 is lifted to level 85 and
        // the rest spread over 85..255: 100 at 85 + 170 * 99 / 199 = 169.6.
        ScaleCase{"single_photon_linear_grey",
                  Scale(ScaleKind::Linear, ColourMap::Grey, ScaleLimits::SinglePhoton),
                  kUpTo200,
                  {{0, 0, 0, 0},
                   {1, 85, 85, 85},
                   {100, 170, 170, 170},
                   {199, 254, 254, 254},
                   {200, 255, 255, 255}}},
        ScaleCase{"linear_grey_typed",
                  Scale(ScaleKind::Linear, ColourMap::Grey, ScaleLimits::Typed, 20, 120),
                  kUpTo200,
                  {{20, 0, 0, 0},
                   {21, 3, 3, 3},
                   {70, 128, 128, 128},
                   {119, 252, 252, 252},
                   {120, 255, 255, 255}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
  const char* name;
  ScaleLimits limits;
  std::vector<std::uint16_t> image;
  CountRange range;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<std::uint16_t> OneToThousandAmongZeros() {
  std::vector<std::uint16_t> image(5000, 0);
  for (int c = 1; c <= 1000; ++c) image[(c * 7) % 5000] = static_cast<std::uint16_t>(c);
  return image;
}

class Ranges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(Ranges, LowAndHighCounts) {
  const RangeCase& c = GetParam();
  DisplayScale scale = Scale(ScaleKind::Linear, ColourMap::Grey, c.limits);
  const CountRange range = ScaleRange(scale, c.image.data(), c.image.size());
  EXPECT_EQ(range.Low, c.range.Low);
  EXPECT_EQ(range.High, c.range.High);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ranges,
    ::testing::Values(
        RangeCase{"full", ScaleLimits::Full, {0, 9, 4}, {0, 9}},
        RangeCase{"full_no_photons", ScaleLimits::Full, {0, 0}, {0, 1}},
        RangeCase{"full_saturated", ScaleLimits::Full, {65535}, {0, 65535}},
        // 1000 non-zero counts: ranks 4 and 995 of them, counts 5 and 996;
        // the zeros do not count.
        RangeCase{"percentile", ScaleLimits::Percentile, OneToThousandAmongZeros(), {5, 996}},
        RangeCase{"percentile_no_photons", ScaleLimits::Percentile, {0, 0, 0}, {0, 1}},
        RangeCase{"percentile_one_value", ScaleLimits::Percentile, {0, 7, 7, 7}, {7, 8}},
        RangeCase{"percentile_top", ScaleLimits::Percentile, {65535, 65535}, {65534, 65535}},
        // The lowest non-zero count and the same top as the percentile range.
        RangeCase{"single_photon", ScaleLimits::SinglePhoton, OneToThousandAmongZeros(), {1, 996}},
        RangeCase{"single_photon_few", ScaleLimits::SinglePhoton, {0, 9, 3, 0, 5, 3}, {3, 9}},
        RangeCase{"single_photon_none", ScaleLimits::SinglePhoton, {0, 0, 0}, {1, 2}},
        RangeCase{"single_photon_one_value", ScaleLimits::SinglePhoton, {0, 7, 7, 7}, {7, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shifter scale is the view's own rule, table for table, for every
// combination of its settings.
TEST(DisplayScale, ShifterScaleIsTheViewsRule) {
  const std::vector<std::uint16_t> image = {0, 5, 60000};
  for (int shifter = MinShifter; shifter <= MaxShifter; ++shifter) {
    for (Background background : {Background::White, Background::Black}) {
      for (ColorMode mode : {ColorMode::BW, ColorMode::Blue}) {
        const ViewSettings settings{background, mode, shifter};
        const DisplayRule expected = ShifterRule(settings);
        const DisplayRule rule = ScaledRule(DisplayScale{}, settings, image.data(), image.size());
        EXPECT_EQ(rule.Levels(), expected.Levels()) << "shifter " << shifter;
        EXPECT_EQ(rule.Colours(), expected.Colours()) << "shifter " << shifter;
      }
    }
  }
}

// Stretching scales never go down as the count goes up, and reach both ends.
TEST(DisplayScale, LevelsRiseFromFirstToLast) {
  const std::vector<std::uint16_t> image = {0, 1000};
  for (ScaleKind kind :
       {ScaleKind::Linear, ScaleKind::SquareRoot, ScaleKind::Logarithmic, ScaleKind::Asinh}) {
    const DisplayRule rule =
        ScaledRule(Scale(kind, ColourMap::Grey), ViewSettings{}, image.data(), image.size());
    EXPECT_EQ(rule.Levels()[0], 0);
    EXPECT_EQ(rule.Levels()[1000], 255);
    for (int c = 1; c <= 1000; ++c)
      ASSERT_GE(rule.Levels()[c], rule.Levels()[c - 1]) << "kind " << int(kind) << " count " << c;
  }
}

TEST(DisplayScale, Description) {
  EXPECT_EQ(DescribeScale(DisplayScale{}, {0, 1}), "");
  EXPECT_EQ(DescribeScale(Scale(ScaleKind::SquareRoot, ColourMap::Viridis), {3, 250}),
            "sqrt 3..250 viridis");
}

// The single-photon range draws a count of 1 at least a quarter of the
// colour map away from the background, whatever the curve and the map, on
// an image where the brightest pixels hold thousands.
TEST(DisplayScale, SinglePhotonsStandApartFromTheBackground) {
  std::vector<std::uint16_t> image(2000, 0);
  for (int i = 0; i < 1000; ++i) image[2 * i] = static_cast<std::uint16_t>(1 + (i * i) % 4000);
  for (ScaleKind kind :
       {ScaleKind::Linear, ScaleKind::SquareRoot, ScaleKind::Logarithmic, ScaleKind::Asinh}) {
    for (ColourMap map : {ColourMap::Grey, ColourMap::Heat, ColourMap::Viridis}) {
      const DisplayRule rule = ScaledRule({kind, map, ScaleLimits::SinglePhoton}, ViewSettings{},
                                          image.data(), image.size());
      EXPECT_EQ(rule.Levels()[0], 0);
      EXPECT_GE(rule.Levels()[1], 0.25 * 255) << "kind " << int(kind);
      EXPECT_EQ(rule.ColourOf(0), ColourMapPalette(map)[0]);
    }
  }
}

}  // namespace
}  // namespace tkv
