#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "core/Histogram.h"
#include "core/Profile.h"
#include "core/RegionPixels.h"
#include "core/Rendering.h"
#include "core/ViewSettings.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

TEST(Histogram, CountsThePixelsOfEveryCount) {
  std::mt19937_64 random(31);
  for (int n = 0; n < 4; ++n) {
    auto plane = std::make_unique<CountPlane>(testing::PoissonImage(0.3 + 4 * n, random));
    if (n == 1) plane->Set(640, 480, 65535);
    if (n == 2) plane->Set(1, 1, 1000);
    std::map<int, std::int64_t> plain;
    for (int i = 0; i < PlaneSize; ++i) ++plain[plane->Data()[i]];
    const std::vector<std::int64_t> histogram = CountHistogram(*plane);
    ASSERT_EQ(histogram.size(), std::size_t(plain.rbegin()->first + 1));
    for (std::size_t c = 0; c < histogram.size(); ++c)
      ASSERT_EQ(histogram[c], plain.count(int(c)) ? plain[int(c)] : 0) << "count " << c;
  }
}

TEST(Histogram, OfAnEmptyImageIsOneBin) {
  auto plane = std::make_unique<CountPlane>();
  EXPECT_EQ(CountHistogram(*plane), std::vector<std::int64_t>{PlaneSize});
}

// A region's histogram counts its pixels alone, checked against a plain
// tally over the pixels the shape holds.
TEST(Histogram, OfARegionCountsItsPixelsAlone) {
  std::mt19937_64 random(32);
  auto plane = std::make_unique<CountPlane>(testing::PoissonImage(3, random));
  plane->Set(100, 100, 900);  // outside every shape below
  const Shape shapes[] = {BoxShape{{50.5, 60.5}, 30, 20, 0}, CircleShape{{320, 240}, 40.5},
                          PolygonShape{{{10, 400}, {200, 470}, {150, 300}}}};
  for (const Shape& shape : shapes) {
    std::map<int, std::int64_t> plain;
    for (int y = 1; y <= PlaneHeight; ++y)
      for (int x = 1; x <= PlaneWidth; ++x)
        if (ShapeHoldsPixel(shape, x, y)) ++plain[plane->At(x, 481 - y)];  // y from the bottom
    const std::vector<std::int64_t> histogram = SpanHistogram(*plane, ShapeSpans(shape));
    ASSERT_EQ(histogram.size(), std::size_t(plain.rbegin()->first + 1));
    for (std::size_t c = 0; c < histogram.size(); ++c)
      EXPECT_EQ(histogram[c], plain.count(int(c)) ? plain[int(c)] : 0) << "count " << c;
  }
  EXPECT_EQ(SpanHistogram(*plane, {}), std::vector<std::int64_t>{0});
}

TEST(SaturationCount, IsWhereTheRenderingStopsGettingBrighter) {
  for (int shifter = MinShifter; shifter <= MaxShifter; ++shifter) {
    int first = -1;
    for (int c = 0; c <= 65535 && first < 0; ++c)
      if (CountToIntensity(static_cast<std::uint16_t>(c), shifter) == 255) first = c;
    EXPECT_EQ(SaturationCount(shifter), first) << "shifter " << shifter;
    EXPECT_LT(CountToIntensity(static_cast<std::uint16_t>(first - 1), shifter), 255);
  }
  EXPECT_EQ(SaturationCount(1), 2);
  EXPECT_EQ(SaturationCount(7), 128);
  EXPECT_EQ(SaturationCount(8), 255);
  EXPECT_EQ(SaturationCount(9), 510);
  EXPECT_EQ(SaturationCount(16), 65280);
}

// The count of pixel [x, y] in image coordinates (y = 1 the bottom row).
std::uint16_t CountAt(const CountPlane& plane, int x, int y) {
  return plane.At(x, 481 - y);
}

// A plane whose counts tell their pixel: x + 700 * (row % 90).
std::unique_ptr<CountPlane> Gradient() {
  auto plane = std::make_unique<CountPlane>();
  for (int y = 1; y <= PlaneHeight; ++y)
    for (int x = 1; x <= PlaneWidth; ++x)
      plane->Set(x, y, static_cast<std::uint16_t>(x + 700 * (y % 90)));
  return plane;
}

struct AxisCase {
  const char* name;
  LineShape line;
  int firstDistance;
  std::vector<std::pair<int, int>> firstStepPixels;  // the pixels of the first step given
  int steps;
};

void PrintTo(const AxisCase& c, std::ostream* os) {
  *os << c.name;
}

class AxisProfiles : public ::testing::TestWithParam<AxisCase> {};

// Along a row or a column every step is a known set of pixels: the profile's
// sums and means follow from the gradient image directly.
TEST_P(AxisProfiles, StepOverTheExpectedPixels) {
  const AxisCase& c = GetParam();
  const auto plane = Gradient();
  const std::vector<ProfileStep> profile = LineProfile(*plane, c.line);
  ASSERT_EQ(int(profile.size()), c.steps);
  const double dx = c.line.End.X - c.line.Start.X, dy = c.line.End.Y - c.line.Start.Y;
  const double length = std::hypot(dx, dy);
  for (std::size_t k = 0; k < profile.size(); ++k) {
    const ProfileStep& step = profile[k];
    const int distance = c.firstDistance + int(k);
    EXPECT_EQ(step.Distance, distance);
    EXPECT_DOUBLE_EQ(step.Centre.X, c.line.Start.X + distance * dx / length);
    EXPECT_DOUBLE_EQ(step.Centre.Y, c.line.Start.Y + distance * dy / length);
    // The first step's pixels moved `distance` along the line.
    std::int64_t photons = 0, pixels = 0;
    for (auto [x, y] : c.firstStepPixels) {
      x += int(std::lround((distance - c.firstDistance) * dx / length));
      y += int(std::lround((distance - c.firstDistance) * dy / length));
      if (x < 1 || x > PlaneWidth || y < 1 || y > PlaneHeight) continue;
      photons += CountAt(*plane, x, y);
      ++pixels;
    }
    EXPECT_EQ(step.Pixels, pixels) << "step " << distance;
    EXPECT_EQ(step.Photons, photons) << "step " << distance;
    if (pixels > 0)
      EXPECT_EQ(step.Mean, double(photons) / double(pixels));
    else
      EXPECT_FALSE(step.Mean.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AxisProfiles,
    ::testing::Values(
        AxisCase{"RowWidthOne", {{10, 5}, {20, 5}, 1}, 0, {{10, 5}}, 11},
        // Width 5 across y = 100 is 97.5 <= y < 102.5.
        AxisCase{"RowWidthFive",
                 {{1, 100}, {640, 100}, 5},
                 0,
                 {{1, 98}, {1, 99}, {1, 100}, {1, 101}, {1, 102}},
                 640},
        // Width 2 across y = 100 is 99 < y <= 101: the upper row belongs.
        AxisCase{"RowWidthTwo", {{30, 100}, {40, 100}, 2}, 0, {{30, 100}, {30, 101}}, 11},
        AxisCase{"Leftwards", {{40, 7}, {30, 7}, 3}, 0, {{40, 6}, {40, 7}, {40, 8}}, 11},
        // Across x = 50 upwards with width 2: 49 <= x < 51.
        AxisCase{"ColumnUpwards", {{50, 400}, {50, 300}, 2}, 0, {{49, 400}, {50, 400}}, 101},
        AxisCase{"LengthNotWhole", {{10, 10}, {15.7, 10}, 1}, 0, {{10, 10}}, 6},
        // From x = -100: the steps up to x = -2 cannot reach the image and
        // are left out; the margin kept (x = -1 and 0) holds no pixel.
        AxisCase{"StartingOutside", {{-100, 240}, {100, 240}, 1}, 99, {{-1, 240}}, 102},
        AxisCase{"WidthZero", {{10, 10}, {20, 10}, 0}, 0, {}, 11}));

TEST(Profile, OfALineOfNoLengthIsEmpty) {
  const auto plane = Gradient();
  EXPECT_TRUE(LineProfile(*plane, {{5, 5}, {5, 5}, 3}).empty());
  EXPECT_TRUE(LineProfile(*plane, {{-900, -900}, {-800, -950}, 3}).empty());
}

// Any direction: each step holds the pixels whose centres lie within half a
// pixel along the line and half the width across it, checked in the line's
// own frame (centres within 1e-9 of a step's edge may go either way).
TEST(Profile, DiagonalStepsHoldWhatLiesInsideThem) {
  std::mt19937_64 random(32);
  std::uniform_real_distribution<double> position(-30, 670), width(0, 9);
  const auto plane = Gradient();
  for (int n = 0; n < 30; ++n) {
    const LineShape line{{position(random), position(random) * 0.75},
                         {position(random), position(random) * 0.75},
                         width(random)};
    const double length = std::hypot(line.End.X - line.Start.X, line.End.Y - line.Start.Y);
    const double ux = (line.End.X - line.Start.X) / length,
                 uy = (line.End.Y - line.Start.Y) / length;
    const std::vector<ProfileStep> profile = LineProfile(*plane, line);
    // Which step each pixel surely belongs to, or none; and the sure sums.
    std::map<int, std::pair<std::int64_t, std::int64_t>> sure, maybe;  // pixels, photons
    constexpr double Slack = 1e-9;
    for (int y = 1; y <= PlaneHeight; ++y)
      for (int x = 1; x <= PlaneWidth; ++x) {
        const double along = (x - line.Start.X) * ux + (y - line.Start.Y) * uy;
        const double across = -(x - line.Start.X) * uy + (y - line.Start.Y) * ux;
        if (std::fabs(across) > line.Width / 2 + Slack) continue;
        const int k = int(std::floor(along + 0.5));
        if (k < 0 || k > int(std::floor(length))) continue;
        const double offset = along - k;  // in [-0.5, 0.5)
        const bool edge = std::fabs(std::fabs(across) - line.Width / 2) <= Slack ||
                          std::fabs(offset + 0.5) <= Slack || std::fabs(offset - 0.5) <= Slack;
        auto& tally = edge ? maybe[k] : sure[k];
        ++tally.first;
        tally.second += CountAt(*plane, x, y);
      }
    for (const ProfileStep& step : profile) {
      const int k = step.Distance;
      const auto lo = sure[k];
      // A pixel on the edge between two steps belongs to one of them.
      const std::int64_t extra = maybe[k - 1].first + maybe[k].first + maybe[k + 1].first;
      EXPECT_GE(step.Pixels, lo.first) << "line " << n << " step " << k;
      EXPECT_LE(step.Pixels, lo.first + extra) << "line " << n << " step " << k;
      if (extra == 0) {
        EXPECT_EQ(step.Pixels, lo.first) << "line " << n << " step " << step.Distance;
        EXPECT_EQ(step.Photons, lo.second) << "line " << n << " step " << step.Distance;
      }
    }
    // Steps left out hold nothing.
    for (const auto& [k, tally] : sure) {
      const bool present = std::any_of(profile.begin(), profile.end(),
                                       [k = k](const ProfileStep& s) { return s.Distance == k; });
      EXPECT_TRUE(present || tally.first == 0) << "line " << n << " step " << k << " left out";
    }
  }
}

TEST(Profile, StepsTogetherHoldTheLinesPixelsOnce) {
  const auto plane = Gradient();
  for (const LineShape& line :
       {LineShape{{100, 100}, {150, 100}, 4}, LineShape{{300, 20.5}, {300, 460.5}, 3.5},
        LineShape{{639, 479}, {600, 479}, 7}}) {
    std::int64_t pixels = 0, photons = 0;
    for (const ProfileStep& step : LineProfile(*plane, line)) {
      pixels += step.Pixels;
      photons += step.Photons;
    }
    std::int64_t regionPhotons = 0;
    for (const PixelSpan& s : ShapeSpans(line))
      for (int x = s.X0; x <= s.X1; ++x) regionPhotons += plane->At(x, s.Y);
    EXPECT_EQ(pixels, PixelCount(ShapeSpans(line)));
    EXPECT_EQ(photons, regionPhotons);
  }
}

TEST(Projections, SumTheRegionsPixelsPerColumnAndRow) {
  std::mt19937_64 random(33);
  auto plane = std::make_unique<CountPlane>(testing::PoissonImage(3.0, random));
  for (const Shape& shape :
       {Shape(BoxShape{{100.5, 50.5}, 30, 20, 0}), Shape(BoxShape{{635, 10}, 30, 20, 30}),
        Shape(CircleShape{{320, 240}, 17}), Shape(LineShape{{5, 5}, {60, 40}, 3})}) {
    const std::vector<std::uint8_t> mask = SpanMask(ShapeSpans(shape));
    std::map<int, std::pair<std::int64_t, std::int64_t>> columns, rows;  // photons, pixels
    for (int y = 1; y <= PlaneHeight; ++y)
      for (int x = 1; x <= PlaneWidth; ++x)
        if (mask[CountPlane::IndexOf(x, 481 - y)]) {
          columns[x].first += CountAt(*plane, x, y), ++columns[x].second;
          rows[y].first += CountAt(*plane, x, y), ++rows[y].second;
        }
    const Projections p = ProjectShape(*plane, shape);
    ASSERT_EQ(p.Columns.First, columns.begin()->first);
    ASSERT_EQ(p.Columns.Photons.size(), std::size_t(columns.rbegin()->first - p.Columns.First + 1));
    for (std::size_t i = 0; i < p.Columns.Photons.size(); ++i) {
      EXPECT_EQ(p.Columns.Photons[i], columns[p.Columns.First + int(i)].first);
      EXPECT_EQ(p.Columns.Pixels[i], columns[p.Columns.First + int(i)].second);
    }
    ASSERT_EQ(p.Rows.First, rows.begin()->first);
    ASSERT_EQ(p.Rows.Photons.size(), std::size_t(rows.rbegin()->first - p.Rows.First + 1));
    for (std::size_t i = 0; i < p.Rows.Photons.size(); ++i) {
      EXPECT_EQ(p.Rows.Photons[i], rows[p.Rows.First + int(i)].first);
      EXPECT_EQ(p.Rows.Pixels[i], rows[p.Rows.First + int(i)].second);
    }
  }
  EXPECT_EQ(ProjectShape(*plane, CircleShape{{-10, -10}, 2}), Projections{});
}

}  // namespace
}  // namespace tkv
