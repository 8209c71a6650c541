#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>

#include "core/Histogram.h"
#include "core/LineSampling.h"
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

// The samples of a line worked out plainly in image coordinates: step k at
// the point k / (n - 1) of the way from the start to the end,
// n = ceil(length + 1); across it, samples (w - 1) / (m - 1) apart centred on
// the line, m = ceil(w - 1) + 1 (one for widths up to 1, none for 0), along
// the right-hand normal (dy, -dx) / length, which is the direction of
// scikit-image's linewidth samples (a line of no length counts as pointing
// right); each falls on the pixel [floor(x + 0.5), ceil(y - 0.5)].
struct LiteralSample {
  int X, Y;       // the pixel it falls on
  bool NearEdge;  // within 1e-9 of a pixel's edge, where roundings decide
};

std::vector<std::vector<LiteralSample>> LiteralSamples(const LineShape& line) {
  const double dx = line.End.X - line.Start.X, dy = line.End.Y - line.Start.Y;
  const double length = std::hypot(dx, dy);
  const int steps = int(std::ceil(length + 1));
  const double nx = length > 0 ? dy / length : 0, ny = length > 0 ? -dx / length : -1;
  const int across = line.Width >= 1 ? int(std::ceil(line.Width - 1)) + 1 : line.Width > 0 ? 1 : 0;
  const double span = line.Width >= 1 ? line.Width - 1 : 0;
  const auto nearEdge = [](double v) { return std::fabs(v - std::round(v)) < 1e-9; };
  std::vector<std::vector<LiteralSample>> samples(steps);
  for (int k = 0; k < steps; ++k) {
    const double f = steps > 1 ? double(k) / (steps - 1) : 0;
    const double cx = line.Start.X + f * dx, cy = line.Start.Y + f * dy;
    for (int j = 0; j < across; ++j) {
      const double t = across > 1 ? -span / 2 + span * j / (across - 1) : 0;
      const double x = cx + t * nx, y = cy + t * ny;
      samples[k].push_back({int(std::floor(x + 0.5)), int(std::ceil(y - 0.5)),
                            nearEdge(x + 0.5) || nearEdge(y - 0.5)});
    }
  }
  return samples;
}

bool OnImage(int x, int y) {
  return x >= 1 && x <= PlaneWidth && y >= 1 && y <= PlaneHeight;
}

struct AxisCase {
  const char* name;
  LineShape line;
  int steps;
  std::vector<std::pair<int, int>> across;  // each sample's pixel from the step's nearest pixel
};

void PrintTo(const AxisCase& c, std::ostream* os) {
  *os << c.name;
}

class AxisProfiles : public ::testing::TestWithParam<AxisCase> {};

// Along a row, a column or a plain diagonal the samples fall on known pixels
// (worked out by hand below): the profile's sums and means follow from the
// gradient image directly, and the plain model of the sampling agrees.
TEST_P(AxisProfiles, SampleTheExpectedPixels) {
  const AxisCase& c = GetParam();
  const auto plane = Gradient();
  const std::vector<ProfileStep> profile = LineProfile(*plane, c.line);
  ASSERT_EQ(int(profile.size()), c.steps);
  const double dx = c.line.End.X - c.line.Start.X, dy = c.line.End.Y - c.line.Start.Y;
  const double length = std::hypot(dx, dy);
  const auto literal = LiteralSamples(c.line);
  for (int k = 0; k < c.steps; ++k) {
    const ProfileStep& step = profile[k];
    const double f = c.steps > 1 ? double(k) / (c.steps - 1) : 0;
    EXPECT_NEAR(step.Distance, f * length, 1e-12);
    EXPECT_NEAR(step.Centre.X, c.line.Start.X + f * dx, 1e-12);
    EXPECT_NEAR(step.Centre.Y, c.line.Start.Y + f * dy, 1e-12);
    const int nearestX = int(std::floor(step.Centre.X + 0.5));
    const int nearestY = int(std::ceil(step.Centre.Y - 0.5));
    std::int64_t photons = 0, pixels = 0;
    ASSERT_EQ(literal[k].size(), c.across.size());
    for (std::size_t j = 0; j < c.across.size(); ++j) {
      const int x = nearestX + c.across[j].first, y = nearestY + c.across[j].second;
      if (!OnImage(x, y)) continue;
      photons += CountAt(*plane, x, y);
      ++pixels;
    }
    EXPECT_EQ(step.Pixels, pixels) << "step " << k;
    EXPECT_EQ(step.Photons, photons) << "step " << k;
    if (c.across.empty())
      EXPECT_FALSE(step.Mean.has_value());
    else
      EXPECT_EQ(step.Mean, double(photons) / double(c.across.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AxisProfiles,
    ::testing::Values(AxisCase{"RowWidthOne", {{10, 5}, {20, 5}, 1}, 11, {{0, 0}}},
                      AxisCase{"RowWidthFive",
                               {{1, 100}, {640, 100}, 5},
                               640,
                               {{0, 2}, {0, 1}, {0, 0}, {0, -1}, {0, -2}}},
                      // Width 2 samples y = 100.5 and 99.5: pixels 100 and 99 (y - 0.5 < y'
                      // <= y + 0.5), the line's row and the one below.
                      AxisCase{"RowWidthTwo", {{30, 100}, {40, 100}, 2}, 11, {{0, 0}, {0, -1}}},
                      AxisCase{"Leftwards", {{40, 7}, {30, 7}, 3}, 11, {{0, -1}, {0, 0}, {0, 1}}},
                      // Across x = 50 with width 2: x = 49.5 and 50.5, pixels 50 and 51,
                      // whichever way the line runs.
                      AxisCase{"ColumnDownwards", {{50, 400}, {50, 300}, 2}, 101, {{0, 0}, {1, 0}}},
                      AxisCase{"ColumnUpwards", {{50, 300}, {50, 400}, 2}, 101, {{1, 0}, {0, 0}}},
                      // 5.7 long: 7 steps 0.95 apart, x = 10, 10.95, ... 15.7.
                      AxisCase{"LengthNotWhole", {{10, 10}, {15.7, 10}, 1}, 7, {{0, 0}}},
                      // Every step is given; those off the image hold nothing.
                      AxisCase{"StartingOutside", {{-100, 240}, {100, 240}, 1}, 201, {{0, 0}}},
                      AxisCase{"WidthZero", {{10, 10}, {20, 10}, 0}, 11, {}},
                      // No length: one step, sampled across as a line to the right is.
                      AxisCase{"NoLength", {{5, 5}, {5, 5}, 3}, 1, {{0, 1}, {0, 0}, {0, -1}}},
                      // 14.14 long: 16 steps 2/3 of a pixel apart in x and in y.
                      AxisCase{"Diagonal", {{10, 10}, {20, 20}, 1}, 16, {{0, 0}}}));

// Any direction and width: every step sums the pixels the plain model of the
// sampling puts its samples on (where no sample lies within 1e-9 of a pixel's
// edge, and roundings cannot decide), and counts the samples on the image.
TEST(Profile, StepsSumThePixelsUnderTheirSamples) {
  std::mt19937_64 random(32);
  std::uniform_real_distribution<double> position(-30, 670), width(0, 9);
  std::uniform_int_distribution<int> wholeWidth(0, 9);
  const auto plane = Gradient();
  int checked = 0;
  for (int n = 0; n < 60; ++n) {
    const LineShape line{{position(random), position(random) * 0.75},
                         {position(random), position(random) * 0.75},
                         n % 2 ? double(wholeWidth(random)) : width(random)};
    const std::vector<ProfileStep> profile = LineProfile(*plane, line);
    const auto literal = LiteralSamples(line);
    ASSERT_EQ(profile.size(), literal.size()) << "line " << n;
    for (std::size_t k = 0; k < profile.size(); ++k) {
      if (std::any_of(literal[k].begin(), literal[k].end(),
                      [](const LiteralSample& s) { return s.NearEdge; }))
        continue;
      std::int64_t photons = 0, pixels = 0;
      for (const LiteralSample& s : literal[k])
        if (OnImage(s.X, s.Y)) photons += CountAt(*plane, s.X, s.Y), ++pixels;
      ASSERT_EQ(profile[k].Pixels, pixels) << "line " << n << " step " << k;
      ASSERT_EQ(profile[k].Photons, photons) << "line " << n << " step " << k;
      if (!literal[k].empty())
        ASSERT_EQ(profile[k].Mean, double(photons) / double(literal[k].size()));
      ++checked;
    }
  }
  EXPECT_GT(checked, 10000);
}

// One rule for both (issue: a line's steps held 222 pixels, its region 220):
// a line region holds exactly the pixels its profile samples, each once.
TEST(Profile, ALinesRegionIsThePixelsItsProfileSamples) {
  std::mt19937_64 random(34);
  std::uniform_real_distribution<double> position(-30, 670), width(0, 12);
  std::vector<LineShape> lines = {{{392, 66}, {488, -6}, 2},
                                  {{100, 100}, {150, 100}, 4},
                                  {{300, 20.5}, {300, 460.5}, 3.5},
                                  {{639, 479}, {600, 479}, 7},
                                  {{5, 5}, {5, 5}, 3}};
  for (int n = 0; n < 40; ++n)
    lines.push_back({{position(random), position(random) * 0.75},
                     {position(random), position(random) * 0.75},
                     width(random)});
  for (const LineShape& line : lines) {
    std::vector<std::uint8_t> sampled(PlaneSize, 0);
    std::int64_t samples = 0;
    const LineSampling sampling(line);
    for (std::int64_t k = 0; k < sampling.Steps(); ++k)
      sampling.ForEachPixelOfStep(k, [&](int x, int row) {
        sampled[CountPlane::IndexOf(x, row)] = 1;
        ++samples;
      });
    const PixelSpans spans = ShapeSpans(line);
    EXPECT_EQ(SpanMask(spans), sampled) << line.Start.X << "," << line.Start.Y;
    EXPECT_EQ(spans, MaskSpans(sampled));
    // The profile's samples on the image are those of the line, a pixel
    // under two samples counted twice.
    const auto plane = Gradient();
    std::int64_t stepPixels = 0;
    for (const ProfileStep& step : LineProfile(*plane, line)) stepPixels += step.Pixels;
    EXPECT_EQ(stepPixels, samples);
    EXPECT_GE(stepPixels, PixelCount(spans));
  }
}

TEST(Profile, ALineFarOffTheImageHasStepsWithNothing) {
  const auto plane = Gradient();
  const std::vector<ProfileStep> far = LineProfile(*plane, {{-900, -900}, {-800, -950}, 3});
  ASSERT_EQ(far.size(), std::size_t(std::ceil(std::hypot(100, 50) + 1)));
  for (const ProfileStep& step : far) {
    EXPECT_EQ(step.Pixels, 0);
    EXPECT_EQ(step.Photons, 0);
    EXPECT_EQ(step.Mean, 0.0);
  }
  EXPECT_TRUE(ShapeSpans(LineShape{{-900, -900}, {-800, -950}, 3}).empty());
  // Beyond what CheckRegion lets through: not sampled at all.
  for (const LineShape& unchecked :
       {LineShape{{1, 1}, {1e300, 1}, 1}, LineShape{{1, 1}, {5, 1}, std::nan("")},
        LineShape{{std::nan(""), 1}, {5, 1}, 1}}) {
    EXPECT_TRUE(LineProfile(*plane, unchecked).empty());
    EXPECT_TRUE(ShapeSpans(unchecked).empty());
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
