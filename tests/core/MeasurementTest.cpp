/*
 * Checks measuring against slow, plain computations and numbers worked out by hand. Random shapes
 * carry a literal rule for their pixels; the rule becomes a mask, PlainMeasurement adds up the
 * mask, and MeasureShape has to give an equal result without tolerance. Later tests carry such
 * measurements on through NetSignalOf, RegionSet::Measure and CompareImages, with shared
 * backgrounds, exclusions, regions without pixels and interrupted work. Planes, masks and spans
 * count file rows while shapes and centroids use image y, with y = 481 - row, so code that sets or
 * sums pixels has to keep the two apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "core/DecimalText.h"
#include "core/ImageCoordinates.h"
#include "core/Measurement.h"
#include "core/WorkInterruption.h"
#include "tests/support/LiteralRegions.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

using testing::LiteralBoxHolds;
using testing::LiteralCircleHolds;
using testing::LiteralMask;
using testing::LiteralPolygonHolds;

// A measurement computed plainly from a mask in file order, pixel by pixel,
// the centroid in image coordinates (y = 481 - row).
Measurement PlainMeasurement(const CountPlane& plane, const std::vector<std::uint8_t>& mask) {
  // The sums need 64 bits: a saturated image holds 20,132,352,000 photons, and its sum of x times
  // count is about 6.5e12. That is still far below 2^53, so turning the sums into doubles loses
  // nothing.
  std::int64_t pixels = 0, photons = 0, nonZero = 0, sumX = 0, sumY = 0;
  // Starting below zero lets a count of 0 become the largest, so a dark region reports a maximum
  // of 0.
  int largest = -1;
  for (int row = 1; row <= PlaneHeight; ++row)
    for (int x = 1; x <= PlaneWidth; ++x) {
      // Coordinates start at 1 and the mask at 0: x 1 in row 1 is element 0, x 640 in row 480 is
      // element 307,199.
      if (!mask[(row - 1) * PlaneWidth + (x - 1)]) continue;
      const int c = plane.At(x, row);
      const int y = 481 - row;
      ++pixels;
      photons += c;
      if (c != 0) ++nonZero;
      if (c > largest) largest = c;
      sumX += std::int64_t{x} * c;
      sumY += std::int64_t{y} * c;
    }
  Measurement m;
  m.Pixels = pixels;
  m.Photons = photons;
  m.PhotonsError = std::sqrt(double(photons));
  m.NonZero = nonZero;
  if (pixels > 0) m.Mean = double(photons) / double(pixels);
  // With at least one pixel the -1 has been replaced, so the cast never sees a negative number.
  if (pixels > 0) m.Max = static_cast<std::uint16_t>(largest);
  // The centroid depends on photons, not pixels: a dark region has a mean of 0 but no centre of
  // light, and dividing here would be 0 / 0.
  if (photons > 0) {
    m.CentroidX = double(sumX) / double(photons);
    m.CentroidY = double(sumY) / double(photons);
  }
  return m;
}

// Random shapes with the literal rule that decides their pixels.
struct ShapeWithRule {
  Shape shape;
  std::function<bool(int, int)> holds;
};

// Deals out the kinds of shape in turn by i % 6, so 72 shapes give twelve of each kind. The rules
// capture their shape by value because the local shape is gone once its case ends. A draw added or
// removed anywhere changes the shapes that come after it.
std::vector<ShapeWithRule> RandomShapes(std::mt19937_64& random, int n) {
  // Halved, the positions run from -30 to 670 in x and from -110 to 590 in y, so some shapes cross
  // the image's edge or miss it. Steps of a half are exact in binary, and edges can fall right on
  // pixel centres.
  std::uniform_int_distribution<int> position(-60, 1340), size(0, 300);
  std::vector<ShapeWithRule> shapes;
  for (int i = 0; i < n; ++i) {
    const ImagePoint centre{position(random) / 2.0, position(random) / 2.0 - 80};
    switch (i % 6) {
      case 0: {
        const BoxShape box{centre, size(random) / 2.0, size(random) / 2.0, 0};
        shapes.push_back({box, [box](int x, int y) { return LiteralBoxHolds(box, x, y); }});
        break;
      }
      case 1: {
        const CircleShape circle{centre, size(random) / 4.0};
        shapes.push_back(
            {circle, [circle](int x, int y) { return LiteralCircleHolds(circle, x, y); }});
        break;
      }
      case 3: {
        // Radii whose 1 / r^2 is exact: the program's ellipse is then exactly
        // "strictly inside", centres on the ellipse included.
        const double radii[] = {0.5, 1, 2, 4, 8, 16, 32, 64};
        const EllipseShape ellipse{centre, radii[size(random) % 8], radii[size(random) % 8], 0};
        shapes.push_back({ellipse, [ellipse](int x, int y) {
                            return testing::LiteralUprightEllipseSide(ellipse, x, y) < 0;
                          }});
        break;
      }
      case 4: {
        const double inner = size(random) / 4.0;
        // The outer radius exceeds the inner by at least 0.5, even when both draws are 0, so the
        // ring is never inverted.
        const AnnulusShape annulus{centre, inner, inner + 0.5 + size(random) / 4.0};
        shapes.push_back({annulus, [annulus](int x, int y) {
                            return testing::LiteralAnnulusHolds(annulus, x, y);
                          }});
        break;
      }
      case 5: {
        // Halving once more gives positions in quarter steps, among them points halfway between
        // two pixel centres, where the rounding rule decides.
        const PointShape point{{centre.X / 2 + 0.25, centre.Y / 2 + 0.25}};
        shapes.push_back(
            {point, [point](int x, int y) { return testing::LiteralPointHolds(point, x, y); }});
        break;
      }
      // Reached for i % 6 == 2. The centre drawn above goes unused here, but the draw still
      // advances the random sequence.
      default: {
        const PolygonShape polygon = testing::RandomPolygon(random, 9, 150);
        shapes.push_back({polygon, [polygon](int x, int y) {
                            return LiteralPolygonHolds(polygon.Vertices, x, y);
                          }});
      }
    }
  }
  return shapes;
}

TEST(Measure, EveryValueMatchesAPlainComputationOverTheMask) {
  // The seed fixes the engine's output, but the standard leaves the algorithm of
  // uniform_int_distribution open, so another standard library may test other shapes.
  std::mt19937_64 random(21);
  // Sparse photons, a dense block and a saturated pixel: every value matters.
  auto plane = std::make_unique<CountPlane>(testing::ScatteredPhotons(40000, random));
  // Here y is a plane row. The remainder keeps the counts between 0 and 976, with neighbours that
  // differ, so a pixel wrongly taken in or left out is likely to change a sum.
  for (int y = 200; y < 260; ++y)
    for (int x = 300; x < 380; ++x) plane->Set(x, y, static_cast<std::uint16_t>(x * y % 977));
  // Set after the block, which would otherwise overwrite it.
  plane->Set(320, 230, 65535);
  for (const ShapeWithRule& s : RandomShapes(random, 72)) {
    const Measurement want = PlainMeasurement(*plane, LiteralMask(s.holds));
    EXPECT_EQ(MeasureShape(*plane, s.shape), want) << "pixels " << want.Pixels;
  }
}

// A mean and a centroid are one division of exact whole-number sums, the
// double nearest the true value (issue: 16.39749999999998 for 6,559 / 400).
TEST(Measure, MeansAndCentroidsAreOneDivisionOfExactSums) {
  auto plane = std::make_unique<CountPlane>();
  const BoxShape box{{30.5, 30.5}, 20, 20, 0};  // x 21..40, y 21..40
  std::int64_t left = 6559;
  for (const PixelSpan& s : ShapeSpans(box))
    for (int x = s.X0; x <= s.X1; ++x) {
      // A full row of 20 takes 380 photons, so the 400 pixels could take 7,600. The 6,559 run out
      // before the box is full: one pixel gets the remainder and the rest get 0.
      const auto count = static_cast<std::uint16_t>(std::min<std::int64_t>(left, 17 + x % 5));
      plane->Set(x, s.Y, count);
      left -= count;
    }
  // If photons were left over, the totals expected below would not hold, so the test stops here.
  ASSERT_EQ(left, 0);
  const Measurement m = MeasureShape(*plane, box);
  EXPECT_EQ(m.Photons, 6559);
  EXPECT_EQ(m.Pixels, 400);
  EXPECT_EQ(m.Mean, 16.3975);
  EXPECT_EQ(DecimalToStr(*m.Mean), "16.3975");
  std::int64_t sumX = 0, sumY = 0;
  for (const PixelSpan& s : ShapeSpans(box))
    for (int x = s.X0; x <= s.X1; ++x)
      sumX += std::int64_t{x} * plane->At(x, s.Y),
          sumY += std::int64_t{481 - s.Y} * plane->At(x, s.Y);
  // The centroid is optional; comparing it with a plain double fails when it is empty, so no
  // separate has_value check is needed.
  EXPECT_EQ(m.CentroidX, double(sumX) / 6559.0);
  EXPECT_EQ(m.CentroidY, double(sumY) / 6559.0);
}

TEST(Measure, TheWholeSaturatedImageStaysExact) {
  auto plane = std::make_unique<CountPlane>();
  std::fill(plane->MutableData(), plane->MutableData() + PlaneSize, std::uint16_t{65535});
  // The edges at 0.5 and 640.5, and at 0.5 and 480.5, take in every pixel centre of the image.
  const Measurement m = MeasureShape(*plane, BoxShape{{320.5, 240.5}, 640, 480, 0});
  EXPECT_EQ(m.Pixels, 307200);
  // 307,200 * 65,535, more than four times what an unsigned 32-bit sum can hold.
  EXPECT_EQ(m.Photons, 20132352000);
  EXPECT_EQ(m.NonZero, 307200);
  EXPECT_EQ(m.Max, 65535);
  EXPECT_EQ(m.Mean, 65535.0);
  // The mean of 1 to 640 is 641 / 2; for y it is 481 / 2.
  EXPECT_EQ(m.CentroidX, 320.5);
  EXPECT_EQ(m.CentroidY, 240.5);
  EXPECT_EQ(m.PhotonsError, std::sqrt(20132352000.0));
}

struct EmptyCase {
  const char* name;
  Shape shape;
  bool hasPixels;
};

void PrintTo(const EmptyCase& c, std::ostream* os) {
  *os << c.name;
}

class EmptyRegions : public ::testing::TestWithParam<EmptyCase> {};

// No pixels: no mean and no largest count; no photons: no centroid. Never a
// division by zero.
TEST_P(EmptyRegions, LeaveTheValuesThatDoNotExistEmpty) {
  auto plane = std::make_unique<CountPlane>();
  if (GetParam().hasPixels) plane->Set(100, 100, 0);
  const Measurement m = MeasureShape(*plane, GetParam().shape);
  EXPECT_EQ(m.Photons, 0);
  EXPECT_EQ(m.PhotonsError, 0.0);
  EXPECT_EQ(m.NonZero, 0);
  EXPECT_FALSE(m.CentroidX.has_value());
  EXPECT_FALSE(m.CentroidY.has_value());
  // Tells the two kinds of emptiness apart: a region without pixels has neither mean nor maximum,
  // while a dark one has both, at 0.
  EXPECT_EQ(m.Pixels > 0, GetParam().hasPixels);
  EXPECT_EQ(m.Mean.has_value(), GetParam().hasPixels);
  EXPECT_EQ(m.Max.has_value(), GetParam().hasPixels);
  if (GetParam().hasPixels) {
    EXPECT_EQ(m.Mean, 0.0);
    EXPECT_EQ(m.Max, 0);
  }
}

// The cases without pixels get there in different ways: no width, radius or area, a place outside
// the image, or, for the annulus, a hole that contains the whole image, whose corners lie about
// 400 from the centre, well inside 900.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyRegions,
    ::testing::Values(EmptyCase{"ZeroWidthBox", BoxShape{{100, 100}, 0, 10, 0}, false},
                      EmptyCase{"ZeroRadius", CircleShape{{100, 100}, 0}, false},
                      EmptyCase{"Outside", CircleShape{{-500, -500}, 20}, false},
                      EmptyCase{"FlatPolygon", PolygonShape{{{1, 1}, {50, 1}, {90, 1}}}, false},
                      EmptyCase{"LineOfNoWidth", LineShape{{9, 9}, {40, 9}, 0}, false},
                      EmptyCase{"PointOutside", PointShape{{0.4, 9}}, false},
                      EmptyCase{"AnnulusAroundTheImage", AnnulusShape{{320, 240}, 900, 1000},
                                false},
                      EmptyCase{"DarkBox", BoxShape{{100, 100}, 10, 10, 0}, true}));

// A plane with `count` in every pixel of the box.
void Fill(CountPlane& plane, const BoxShape& box, std::uint16_t count) {
  // The Y of a span is already a plane row, so it goes to Set without conversion. Counts are
  // overwritten, not added: where two boxes overlap the later call wins.
  for (const PixelSpan& s : ShapeSpans(box))
    for (int x = s.X0; x <= s.X1; ++x) plane.Set(x, s.Y, count);
}

struct NetCase {
  const char* name;
  std::int64_t sourcePixels, sourcePhotons, backgroundPixels, backgroundPhotons;
  double net, error;  // worked out by hand
};

void PrintTo(const NetCase& c, std::ostream* os) {
  *os << c.name;
}

class NetSignals : public ::testing::TestWithParam<NetCase> {};

TEST_P(NetSignals, FollowTheApertureRule) {
  const NetCase& c = GetParam();
  // Just pixels and photons are filled in, since the expected net and error follow from these four
  // numbers.
  Measurement source, background;
  source.Pixels = c.sourcePixels, source.Photons = c.sourcePhotons;
  background.Pixels = c.backgroundPixels, background.Photons = c.backgroundPhotons;
  const std::optional<NetSignal> net = NetSignalOf(source, background);
  ASSERT_TRUE(net.has_value());
  // Allows a few units in the last place for the way the root is worked out; the next test demands
  // the exact net.
  EXPECT_DOUBLE_EQ(net->Net, c.net);
  EXPECT_DOUBLE_EQ(net->Error, c.error);
}

// The net may be negative and is not cut off at 0, as EqualAreas shows with 10 - 25. In DoubleArea
// the scale is 2, giving 1000 - 600 = 400 and sqrt(1000 + 300 * 4). A source without pixels still
// has a net signal, 0 with error 0.
INSTANTIATE_TEST_SUITE_P(Cases, NetSignals,
                         ::testing::Values(
                             // 500 - 800 * 100/400 = 300; sqrt(500 + 800 / 16) = sqrt(550).
                             NetCase{"QuarterArea", 100, 500, 400, 800, 300, std::sqrt(550.0)},
                             // 120 - 90 / 3 = 90; sqrt(120 + 90 / 9) = sqrt(130).
                             NetCase{"ThirdArea", 50, 120, 150, 90, 90, std::sqrt(130.0)},
                             // Equal areas: the plain difference, sqrt(N_src + N_bg).
                             NetCase{"EqualAreas", 64, 10, 64, 25, -15, std::sqrt(35.0)},
                             // A larger source than background scales the background up.
                             NetCase{"DoubleArea", 200, 1000, 100, 300, 400, std::sqrt(2200.0)},
                             NetCase{"EmptySource", 0, 0, 100, 300, 0, 0}));

TEST(NetSignal, IsOneDivisionOfExactWholeNumbers) {
  // 164 - 2567 * 23 / 400 = 6559 / 400 = 16.3975; scaling first gave
  // 16.39749999999998. Likewise 1 - 2 / 54 = 26 / 27.
  Measurement source, background;
  source.Pixels = 23, source.Photons = 164;
  background.Pixels = 400, background.Photons = 2567;
  // Over one denominator this is (164 * 400 - 2567 * 23) / 400 = (65,600 - 59,041) / 400, rounded
  // once, at the division.
  EXPECT_EQ(NetSignalOf(source, background)->Net, 6559.0 / 400.0);
  // Keeps the example meaningful: if scaling first gave the same double, the check above could not
  // tell the two methods apart.
  EXPECT_NE(164 - 2567 * (23.0 / 400.0), 6559.0 / 400.0) << "the case shows the difference";
  source.Pixels = 2, source.Photons = 1;
  background.Pixels = 54, background.Photons = 1;
  EXPECT_EQ(NetSignalOf(source, background)->Net, 26.0 / 27.0);
}

TEST(RegionSet, CarriesTheBackgroundAndTheLevelForTheEstimates) {
  auto plane = std::make_unique<CountPlane>();
  plane->Set(5, PlaneRowOfImageY(5), 3);  // pixel [5, 5]
  plane->Set(100, PlaneRowOfImageY(100), 7);
  const RegionSet set({Region(BoxShape{{5.5, 5.5}, 4, 4, 0}),
                       Region(BoxShape{{100.5, 100.5}, 10, 10, 0}, "", true),
                       Region(BoxShape{{-50, -50}, 4, 4, 0})});
  const std::vector<RegionMeasurement> m = set.Measure(*plane, 0.95);
  // PixelCounts takes photons first, then pixels: 7 photons in the 10 x 10 background box. The
  // source is likewise {3, 16}, from its 4 x 4 box.
  EXPECT_EQ(m[0].Background, (PixelCounts{7, 100}));
  EXPECT_EQ(m[0].Confidence, 0.95);
  EXPECT_EQ(EstimatesOf(m[0]), EstimatePoisson({3, 16}, PixelCounts{7, 100}, 0.95));
  EXPECT_FALSE(m[1].Background.has_value()) << "the background itself";
  EXPECT_EQ(m[1].Confidence, 0.95);
  // This box lies outside the image. No pixels means no interval at all, unlike a dark region with
  // pixels, whose 0 photons still give one.
  EXPECT_FALSE(EstimatesOf(m[2]).Photons.has_value()) << "no pixels";
  EXPECT_EQ(set.Measure(*plane)[0].Confidence, DefaultConfidence);
}

TEST(NetSignal, NeedsABackgroundWithPixels) {
  Measurement source, background;
  source.Pixels = 10, source.Photons = 5;
  // The background keeps its default of 0 pixels, which leaves no area to scale by. The result is
  // empty instead of a division by zero.
  EXPECT_FALSE(NetSignalOf(source, background).has_value());
}

TEST(RegionSet, MeasuresSourcesAgainstTheBackgroundOnBuiltImages) {
  auto plane = std::make_unique<CountPlane>();
  const BoxShape sourceBox{{50.5, 50.5}, 10, 10, 0};
  const BoxShape backgroundBox{{200.5, 200.5}, 20, 20, 0};
  Fill(*plane, backgroundBox, 2);
  Fill(*plane, sourceBox, 5);
  const RegionSet set({Region{sourceBox, "star"}, Region{backgroundBox, "sky", true},
                       Region{CircleShape{{-50, -50}, 3}, "nothing"}});
  ASSERT_TRUE(set.HasBackground());
  // The same numbers as the QuarterArea case, now reached through real pixels: 100 * 5 = 500
  // photons in the source, 400 * 2 = 800 in the background.
  const std::vector<RegionMeasurement> m = set.Measure(*plane);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].Values.Photons, 500);
  EXPECT_EQ(m[1].Values.Photons, 800);
  ASSERT_TRUE(m[0].Net.has_value());
  EXPECT_EQ(m[0].Net->Net, 300.0);
  EXPECT_EQ(m[0].Net->Error, std::sqrt(550.0));
  EXPECT_FALSE(m[1].Net.has_value()) << "the background itself has no net signal";
  // A source off the image has a net of 0, not a missing one, because the background does have
  // pixels.
  ASSERT_TRUE(m[2].Net.has_value());
  EXPECT_EQ(m[2].Net->Net, 0.0);
}

TEST(RegionSet, SeveralBackgroundsCountTheirSharedPixelsOnce) {
  std::mt19937_64 random(22);
  auto plane = std::make_unique<CountPlane>(testing::PoissonImage(1.5, random));
  const BoxShape a{{100, 100}, 40, 40, 0};
  const CircleShape b{{115, 110}, 25};
  const CircleShape source{{300, 300}, 12};
  // The source stands between the two backgrounds, so results have to be matched by index and not
  // by assuming that sources come first.
  const RegionSet set({Region{a, "", true}, Region{source}, Region{b, "", true}});
  // The "or" counts a pixel held by both shapes once; adding two separate measurements would count
  // the overlap twice and change both area and photons.
  const auto unionMask = LiteralMask(
      [&](int x, int y) { return LiteralBoxHolds(a, x, y) || LiteralCircleHolds(b, x, y); });
  const Measurement background = PlainMeasurement(*plane, unionMask);
  const Measurement sourceValues = PlainMeasurement(
      *plane, LiteralMask([&](int x, int y) { return LiteralCircleHolds(source, x, y); }));
  const std::vector<RegionMeasurement> m = set.Measure(*plane);
  EXPECT_EQ(PixelCount(set.BackgroundSpans()), background.Pixels);
  ASSERT_TRUE(m[1].Net.has_value());
  EXPECT_EQ(m[1].Net, NetSignalOf(sourceValues, background));
  EXPECT_FALSE(m[0].Net.has_value());
  EXPECT_FALSE(m[2].Net.has_value());
}

TEST(RegionSet, ManyOverlappingBackgroundsMakeOneBackground) {
  auto plane = std::make_unique<CountPlane>();
  std::fill(plane->MutableData(), plane->MutableData() + PlaneSize, std::uint16_t{3});
  std::vector<Region> regions;
  for (int i = 0; i < 2000; ++i)
    regions.emplace_back(CircleShape{{320.0 + i % 7, 240}, 2000}, "", true);
  regions.emplace_back(BoxShape{{10.5, 10.5}, 10, 10, 0});
  const RegionSet set(std::move(regions));
  // Each circle of radius 2000 covers the whole image, so the union is one span per row, 480 in
  // all. Kept unmerged, 2000 circles would make 960,000 spans.
  EXPECT_EQ(set.BackgroundSpans().size(), std::size_t(PlaneHeight));
  const std::vector<RegionMeasurement> m = set.Measure(*plane);
  // 300 - 921,600 * 100 / 307,200 = 0; sqrt(300 + 921,600 / 3072^2 * 100^2).
  ASSERT_TRUE(m.back().Net.has_value());
  // The source lies inside the background, and its pixels still count there: the error below is
  // worked out with all 307,200 pixels.
  EXPECT_EQ(m.back().Net->Net, 0.0);
  EXPECT_DOUBLE_EQ(m.back().Net->Error, std::sqrt(300.0 + 921600.0 / 3072.0 / 3072.0));
}

TEST(RegionSet, WithoutBackgroundThereIsNoNetSignal) {
  std::mt19937_64 random(23);
  auto plane = std::make_unique<CountPlane>(testing::PoissonImage(1.0, random));
  const RegionSet set({Region{BoxShape{{10, 10}, 5, 5, 0}}, Region{CircleShape{{50, 50}, 5}}});
  EXPECT_FALSE(set.HasBackground());
  for (const RegionMeasurement& m : set.Measure(*plane)) EXPECT_FALSE(m.Net.has_value());
  // A background that holds no pixel gives sources no net signal either.
  const RegionSet empty(
      {Region{BoxShape{{10, 10}, 5, 5, 0}}, Region{CircleShape{{-9, -9}, 1}, "", true}});
  // HasBackground tells whether a region is marked as background, not whether it holds pixels, so
  // a net signal can be missing even when this is true.
  EXPECT_TRUE(empty.HasBackground());
  EXPECT_FALSE(empty.Measure(*plane)[0].Net.has_value());
}

// Exclusion regions take their pixels out of every other region, the
// background included, and have no row; the rows name their regions.
TEST(RegionSet, ExclusionsTakeTheirPixelsOutOfEveryOtherRegion) {
  std::mt19937_64 random(24);
  auto plane = std::make_unique<CountPlane>(testing::PoissonImage(2.0, random));
  const CircleShape star{{100, 100}, 20}, neighbour{{112, 104}, 6};
  const AnnulusShape sky{{100, 100}, 25, 45};
  const BoxShape brightSky{{130, 100}, 12, 12, 30};
  const BoxShape other{{300.5, 300.5}, 30, 30, 0};
  Region excludedNeighbour{neighbour, "neighbour"};
  excludedNeighbour.Exclude = true;
  // Being an exclusion wins over being a background: the box adds nothing to the sky and is taken
  // out of it.
  Region excludedSky{brightSky, "bright", true};  // marked both: an exclusion
  excludedSky.Exclude = true;
  const RegionSet set({Region{star, "star"}, excludedNeighbour, Region{sky, "sky", true},
                       excludedSky, Region{other, "other"}});
  // The neighbour goes by its literal rule, while the box, turned by 30, is asked through
  // ShapeHoldsPixel.
  const auto excluded = [&](int x, int y) {
    return LiteralCircleHolds(neighbour, x, y) || ShapeHoldsPixel(brightSky, x, y);
  };
  const Measurement background = PlainMeasurement(*plane, LiteralMask([&](int x, int y) {
    return testing::LiteralAnnulusHolds(sky, x, y) && !excluded(x, y);
  }));
  const Measurement starValues = PlainMeasurement(*plane, LiteralMask([&](int x, int y) {
    return LiteralCircleHolds(star, x, y) && !excluded(x, y);
  }));
  // This box lies far from both exclusions, so its mask leaves them out; it shows that untouched
  // regions keep their values.
  const Measurement otherValues = PlainMeasurement(
      *plane, LiteralMask([&](int x, int y) { return LiteralBoxHolds(other, x, y); }));
  // These three checks make sure the exclusions really bite. If they missed the star and the sky,
  // the comparisons below would hold without testing anything.
  ASSERT_GT(starValues.Pixels, 0);
  ASSERT_LT(starValues.Pixels, PixelCount(ShapeSpans(star)));  // the neighbour took some
  ASSERT_LT(background.Pixels, PixelCount(ShapeSpans(sky)));   // the bright box took some
  EXPECT_EQ(PixelCount(set.BackgroundSpans()), background.Pixels);
  // SpansOf takes the index in the set as given, exclusions included; an exclusion has no spans of
  // its own to measure.
  EXPECT_TRUE(set.SpansOf(1).empty());
  EXPECT_EQ(PixelCount(set.SpansOf(0)), starValues.Pixels);

  const std::vector<RegionMeasurement> m = set.Measure(*plane);
  ASSERT_EQ(m.size(), 3u);
  // Results close up over the exclusions, so a position in the vector is not a region number:
  // positions 0, 1 and 2 hold regions 0, 2 and 4. Index leads back to the region.
  EXPECT_EQ(m[0].Index, 0u);
  EXPECT_EQ(m[1].Index, 2u);
  EXPECT_EQ(m[2].Index, 4u);
  EXPECT_EQ(m[0].Values, starValues);
  EXPECT_EQ(m[1].Values, background);
  EXPECT_EQ(m[2].Values, otherValues);
  EXPECT_EQ(m[0].Net, NetSignalOf(starValues, background));
  EXPECT_FALSE(m[1].Net.has_value());
}

TEST(RegionSet, OfExclusionsAloneMeasuresNothing) {
  auto plane = std::make_unique<CountPlane>();
  Region only{CircleShape{{50, 50}, 10}};
  only.Exclude = true;
  const RegionSet set({only, only});
  EXPECT_TRUE(set.Measure(*plane).empty());
  EXPECT_FALSE(set.HasBackground());
  // The same circle is given twice, yet its pixels are counted once, so exclusions are merged like
  // backgrounds.
  EXPECT_EQ(PixelCount(set.ExcludedSpans()), PixelCount(ShapeSpans(only.Geometry)));
}

// Measuring a large set looks at the thread's check and stops where it
// throws; the set is unchanged and measures again.
TEST(RegionSet, LongMeasuringStopsWhenTheCheckThrows) {
  auto plane = std::make_unique<CountPlane>();
  std::vector<Region> regions;
  for (int i = 0; i < 3000; ++i) regions.emplace_back(CircleShape{{320, 240}, 100.0 + i % 50});
  const RegionSet set(std::move(regions));
  const std::vector<RegionMeasurement> whole = set.Measure(*plane);
  // Throws on its first call, so measuring has to look at the check at least once. It is declared
  // outside the block and therefore outlives the scope that is given it.
  const std::function<void()> stop = [] { throw WorkInterrupted(); };
  {
    // The inner block ends the scope before the set is measured again; with the check still in
    // place that last call would throw too.
    WorkCheckScope scope(stop);
    EXPECT_THROW(set.Measure(*plane), WorkInterrupted);
  }
  EXPECT_EQ(set.Measure(*plane), whole);
}

TEST(CompareImages, DifferenceAndThePhotonsTheSubtractionTook) {
  auto image1 = std::make_unique<CountPlane>(), image2 = std::make_unique<CountPlane>(),
       image3 = std::make_unique<CountPlane>();
  const BoxShape region{{20.5, 20.5}, 10, 10, 0};
  Fill(*image1, region, 7);   // 700
  Fill(*image2, region, 3);   // 300
  Fill(*image3, region, 5);   // 500: the subtraction took 200
  // If this pixel were counted, the difference below would be 350 instead of 400.
  image2->Set(100, 100, 50);  // outside the region
  const Measurement m1 = MeasureShape(*image1, region), m2 = MeasureShape(*image2, region),
                    m3 = MeasureShape(*image3, region);
  // The difference is 700 - 300 and its error sqrt(700 + 300). Removed compares the first image
  // with the third: 700 - 500 = 200.
  const ImageComparison afterDifference = CompareImages(m1, m2, m3.Photons);
  EXPECT_EQ(afterDifference.Difference, 400);
  EXPECT_EQ(afterDifference.DifferenceError, std::sqrt(1000.0));
  EXPECT_EQ(afterDifference.Removed, 200);
  // With the images swapped the sign turns. Without a third image Removed stays empty, which is
  // not the same as 0 photons taken.
  const ImageComparison withoutDifference = CompareImages(m2, m1, std::nullopt);
  EXPECT_EQ(withoutDifference.Difference, -400);
  EXPECT_FALSE(withoutDifference.Removed.has_value());
}

}  // namespace
}  // namespace tkv
