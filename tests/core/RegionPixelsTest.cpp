#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "core/CountPlane.h"
#include "core/RegionPixels.h"
#include "core/WorkInterruption.h"
#include "tests/support/LiteralRegions.h"

namespace tkv {
namespace {

using testing::FromRows;
using testing::LiteralAnnulusHolds;
using testing::LiteralBoxHolds;
using testing::LiteralCircleHolds;
using testing::LiteralMask;
using testing::LiteralPointHolds;
using testing::LiteralPolygonHolds;
using testing::LiteralUprightEllipseSide;

// Whether a mask in file order holds pixel [x, y] of the image.
bool Held(const std::vector<std::uint8_t>& mask, int x, int y) {
  return mask[CountPlane::IndexOf(x, 481 - y)] == 1;
}

std::vector<std::uint8_t> MaskOf(const Shape& shape) {
  return SpanMask(ShapeSpans(shape));
}

// The first pixel where two masks differ, as text, or "" when they agree.
std::string FirstDifference(const std::vector<std::uint8_t>& got,
                            const std::vector<std::uint8_t>& want) {
  for (int i = 0; i < PlaneSize; ++i)
    if (got[i] != want[i])
      return "pixel [" + std::to_string(i % PlaneWidth + 1) + ", " +
             std::to_string(480 - i / PlaneWidth) + "]: held " + std::to_string(got[i]) +
             ", literal " + std::to_string(want[i]);
  return "";
}

// The spans are ordered, within the image, never empty or overlapping, and
// agree with the point test at every pixel centre.
void ExpectWellFormed(const Shape& shape) {
  const PixelSpans spans = ShapeSpans(shape);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const PixelSpan& s = spans[i];
    ASSERT_TRUE(s.Y >= 1 && s.Y <= PlaneHeight && s.X0 >= 1 && s.X1 <= PlaneWidth && s.X0 <= s.X1)
        << "span " << i;
    if (i > 0) {
      ASSERT_TRUE(spans[i - 1].Y < s.Y || spans[i - 1].X1 < s.X0)
          << "span " << i << " out of order";
    }
  }
  const std::vector<std::uint8_t> mask = SpanMask(spans);
  for (int y = 1; y <= PlaneHeight; ++y)
    for (int x = 1; x <= PlaneWidth; ++x)
      ASSERT_EQ(ShapeHoldsPixel(shape, x, y), Held(mask, x, y)) << "[" << x << ", " << y << "]";
}

// Worked out by hand in plane rows (y = 1 the top row, as the image is seen),
// and checked on the same shape in image coordinates (FromRows).
struct PixelCase {
  const char* name;
  Shape shape;
  std::int64_t pixels;
  std::vector<std::pair<int, int>> held;     // pixels [x, row] it must hold
  std::vector<std::pair<int, int>> notHeld;  // pixels [x, row] it must not hold
};

void PrintTo(const PixelCase& c, std::ostream* os) {
  *os << c.name;
}

class PixelRuleTable : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelRuleTable, HoldsThePixelsWorkedOutByHand) {
  const PixelCase& c = GetParam();
  const Shape shape = FromRows(c.shape);
  EXPECT_EQ(PixelCount(ShapeSpans(shape)), c.pixels);
  for (const auto& [x, row] : c.held)
    EXPECT_TRUE(ShapeHoldsPixel(shape, x, 481 - row)) << x << "," << row;
  for (const auto& [x, row] : c.notHeld)
    EXPECT_FALSE(ShapeHoldsPixel(shape, x, 481 - row)) << x << "," << row;
  ExpectWellFormed(shape);
}

PolygonShape Polygon(std::vector<ImagePoint> vertices) {
  return PolygonShape{std::move(vertices)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelRuleTable,
    ::testing::Values(
        // Sides on pixel edges: x 8.5..12.5 holds the centres 9..12.
        PixelCase{"BoxOnPixelEdges",
                  BoxShape{{10.5, 10.5}, 4, 4, 0},
                  16,
                  {{9, 9}, {12, 12}},
                  {{8, 9}, {13, 9}, {9, 13}}},
        // Sides on pixel centres: the left and top ones belong, the right
        // and bottom ones do not.
        PixelCase{"BoxOnPixelCentres",
                  BoxShape{{10, 10}, 4, 4, 0},
                  16,
                  {{8, 8}, {11, 11}},
                  {{12, 8}, {8, 12}, {7, 8}}},
        PixelCase{"BoxOddSizeOnCentres",
                  BoxShape{{10, 10}, 3, 5, 0},
                  15,
                  {{9, 8}, {11, 12}},
                  {{8, 10}, {12, 10}, {10, 7}, {10, 13}}},
        PixelCase{"BoxQuarterTurnSwapsSides",
                  BoxShape{{10, 10}, 6, 2, 90},
                  12,
                  {{9, 7}, {10, 12}},
                  {{7, 10}, {9, 13}}},
        PixelCase{"BoxThreeQuarterTurnNegative",
                  BoxShape{{10, 10}, 6, 2, -270},
                  12,
                  {{9, 7}, {10, 12}},
                  {{7, 10}}},
        PixelCase{"BoxHalfTurnIsTheSameBox",
                  BoxShape{{10, 10}, 4, 4, 180},
                  16,
                  {{8, 8}, {11, 11}},
                  {{12, 12}}},
        PixelCase{"BoxClippedAtTopLeft", BoxShape{{0.5, 0.5}, 2, 2, 0}, 1, {{1, 1}}, {{2, 1}}},
        PixelCase{"BoxClippedAtBottomRight",
                  BoxShape{{640, 480}, 4, 4, 0},
                  9,
                  {{638, 478}, {640, 480}},
                  {{637, 480}}},
        PixelCase{"BoxCoveringTheImage",
                  BoxShape{{320.5, 240.5}, 1e6, 1e6, 0},
                  PlaneSize,
                  {{1, 1}, {640, 480}},
                  {}},
        PixelCase{"BoxOutside", BoxShape{{-50, -50}, 10, 10, 0}, 0, {}, {{1, 1}}},
        PixelCase{"BoxOfZeroWidth", BoxShape{{5, 5}, 0, 4, 0}, 0, {}, {{5, 5}}},
        PixelCase{"TinyBoxAroundACentre", BoxShape{{5, 5}, 0.5, 0.5, 0}, 1, {{5, 5}}, {}},
        PixelCase{"TinyBoxBetweenCentres", BoxShape{{5.5, 5.5}, 0.5, 0.5, 0}, 0, {}, {{5, 5}}},
        // A circle holds the centres strictly inside: of radius 1 on a pixel
        // centre, only that pixel.
        PixelCase{"CircleOfRadiusOne",
                  CircleShape{{10, 10}, 1},
                  1,
                  {{10, 10}},
                  {{9, 10}, {11, 10}, {10, 9}, {10, 11}}},
        PixelCase{"CircleOfRadiusOneAndAHalf",
                  CircleShape{{10, 10}, 1.5},
                  9,
                  {{9, 9}, {11, 11}},
                  {{12, 10}, {10, 12}}},
        // 3-4-5: the centres (7, 6), (13, 6), (5, 10), ... lie on the circle
        // and none of them belongs; 69 pixels, symmetric about the centre.
        PixelCase{"CirclePassingThroughCentres",
                  CircleShape{{10, 10}, 5},
                  69,
                  {{6, 8}, {14, 12}, {10, 6}, {6, 10}, {14, 10}},
                  {{7, 6}, {13, 6}, {5, 10}, {15, 10}, {10, 5}, {10, 15}}},
        PixelCase{"CircleBetweenCentres",
                  CircleShape{{10.5, 10.5}, 1},
                  4,
                  {{10, 10}, {11, 11}},
                  {{9, 10}, {12, 11}}},
        PixelCase{"CircleOfRadiusZero", CircleShape{{10, 10}, 0}, 0, {}, {{10, 10}}},
        PixelCase{"CircleOutside", CircleShape{{-100, 240}, 50}, 0, {}, {{1, 240}}},
        PixelCase{"HugeCircle", CircleShape{{320, 240}, 1e6}, PlaneSize, {{1, 1}, {640, 480}}, {}},
        PixelCase{"TriangleOnCentres",
                  Polygon({{2, 2}, {6, 2}, {2, 6}}),
                  10,
                  {{2, 2}, {5, 2}, {2, 5}},
                  {{6, 2}, {2, 6}, {4, 4}}},
        // A U: two arms joined at the bottom; the notch between them is out.
        PixelCase{
            "ConcaveU",
            Polygon(
                {{10, 10}, {13, 10}, {13, 16}, {16, 16}, {16, 10}, {19, 10}, {19, 19}, {10, 19}}),
            63,
            {{10, 10}, {12, 15}, {17, 12}, {14, 17}},
            {{14, 12}, {15, 15}, {19, 12}}},
        // A bow tie crossing itself at (14, 14).
        PixelCase{"SelfCrossing",
                  Polygon({{10, 10}, {18, 18}, {18, 10}, {10, 18}}),
                  32,
                  {{10, 11}, {11, 13}, {17, 13}, {13, 14}, {14, 14}},
                  {{10, 10}, {14, 11}, {14, 17}}},
        PixelCase{"PolygonOfCollinearPoints", Polygon({{1, 1}, {5, 5}, {9, 9}}), 0, {}, {{5, 5}}},
        // A line from centre to centre holds both end pixels.
        PixelCase{"HorizontalLine",
                  LineShape{{10, 5}, {20, 5}, 1},
                  11,
                  {{10, 5}, {20, 5}},
                  {{9, 5}, {21, 5}, {15, 4}, {15, 6}}},
        PixelCase{"HorizontalLineWidthThree",
                  LineShape{{10, 5}, {20, 5}, 3},
                  33,
                  {{15, 4}, {15, 6}},
                  {{15, 3}, {15, 7}}},
        // Width 2 samples half a pixel either side of the line: rows 4.5
        // and 5.5, the line's row and the one below it (scipy's nearest
        // pixel rounds the halves down the array).
        PixelCase{"HorizontalLineWidthTwo",
                  LineShape{{10, 5}, {20, 5}, 2},
                  22,
                  {{15, 5}, {15, 6}},
                  {{15, 4}, {15, 7}}},
        PixelCase{"VerticalLineWidthTwo",
                  LineShape{{5, 20}, {5, 10}, 2},
                  22,
                  {{5, 15}, {6, 15}},
                  {{4, 15}, {7, 15}}},
        // No length: one step, sampled across as a line to the right is.
        PixelCase{"LineOfZeroLength",
                  LineShape{{5, 5}, {5, 5}, 3},
                  3,
                  {{5, 4}, {5, 5}, {5, 6}},
                  {{4, 5}, {6, 5}}},
        // A diagonal of width 1 samples ceil(length + 1) = 16 points 0.9428
        // apart from end to end: they fall on the 11 pixels of the diagonal,
        // some twice.
        PixelCase{"DiagonalLine",
                  LineShape{{10, 10}, {20, 20}, 1},
                  11,
                  {{10, 10}, {15, 15}, {20, 20}},
                  {{11, 10}, {10, 11}, {21, 21}}},
        PixelCase{"LineOfZeroWidth", LineShape{{5, 5}, {50, 5}, 0}, 0, {}, {{10, 5}}},
        // dx^2 / 9 + dy^2 / 4 < 1: rows of 5, 5 and 5; (13, 10) and (10, 12)
        // lie on the ellipse and do not belong.
        PixelCase{"Ellipse",
                  EllipseShape{{10, 10}, 3, 2, 0},
                  15,
                  {{8, 9}, {12, 11}},
                  {{13, 10}, {7, 10}, {10, 12}, {10, 8}}},
        PixelCase{"EllipseQuarterTurn",
                  EllipseShape{{10, 10}, 3, 2, 90},
                  15,
                  {{9, 8}, {11, 12}},
                  {{10, 13}, {10, 7}, {12, 10}, {8, 10}}},
        PixelCase{"EllipseHalfTurnIsTheSame",
                  EllipseShape{{10, 10}, 3, 2, 180},
                  15,
                  {{8, 9}, {12, 11}},
                  {{13, 10}, {10, 12}}},
        // 25 centres strictly inside radius 3 less the 9 strictly inside
        // radius 2: the centres on the inner circle, (12, 10) and its
        // mirrors, belong to the ring.
        PixelCase{"Annulus",
                  AnnulusShape{{10, 10}, 2, 3},
                  16,
                  {{12, 10}, {8, 10}, {10, 12}, {10, 8}, {12, 11}},
                  {{10, 10}, {11, 11}, {13, 10}, {10, 13}}},
        PixelCase{"AnnulusWithoutHole", AnnulusShape{{10, 10}, 0, 1.5}, 9, {{10, 10}}, {{12, 10}}},
        PixelCase{
            "AnnulusClipped", AnnulusShape{{1, 1}, 1, 2}, 3, {{2, 1}, {1, 2}, {2, 2}}, {{1, 1}}},
        // A point holds the pixel of [x - 0.5, x + 0.5) x [row - 0.5,
        // row + 0.5) in plane rows: the left and top edges belong.
        PixelCase{"PointOnACentre", PointShape{{10, 10}}, 1, {{10, 10}}, {{11, 10}, {10, 11}}},
        PixelCase{"PointOnACorner",
                  PointShape{{10.5, 10.5}},
                  1,
                  {{11, 11}},
                  {{10, 10}, {10, 11}, {11, 10}}},
        PixelCase{"PointJustInside", PointShape{{0.5, 480.4}}, 1, {{1, 480}}, {}},
        PixelCase{"PointOutside", PointShape{{0.4, 10}}, 0, {}, {{1, 10}}}));

// Random shapes around and across the image against the literal rules, on
// half-pixel grids where many centres fall exactly on boundaries.
TEST(PixelRule, RandomPolygonsMatchTheLiteralEvenOddRule) {
  std::mt19937_64 random(11);
  for (int n = 0; n < 60; ++n) {
    const PolygonShape polygon = testing::RandomPolygon(random, 12, n < 50 ? 60 : 800);
    const auto literal =
        LiteralMask([&](int x, int y) { return LiteralPolygonHolds(polygon.Vertices, x, y); });
    ASSERT_EQ(FirstDifference(MaskOf(polygon), literal), "") << "polygon " << n;
  }
}

// Polygons of hundreds of vertices cross many rows dozens of times or more:
// there the filler marks the crossings instead of sorting them, and must
// still hold exactly the pixels of the literal rule.
TEST(PixelRule, PolygonsWithManyCrossingsPerRowMatchTheLiteralRule) {
  std::mt19937_64 random(15);
  for (int n = 0; n < 4; ++n) {
    const PolygonShape polygon = testing::RandomPolygon(random, 300, n % 2 ? 700 : 250);
    const auto literal =
        LiteralMask([&](int x, int y) { return LiteralPolygonHolds(polygon.Vertices, x, y); });
    ASSERT_EQ(FirstDifference(MaskOf(polygon), literal), "") << "polygon " << n;
    if (n == 0) ExpectWellFormed(polygon);
  }
}

TEST(PixelRule, RandomShapesMatchTheLiteralRules) {
  std::mt19937_64 random(12);
  std::uniform_int_distribution<int> position(-40, 1400), size(0, 200), quarter(0, 7);
  const auto expectLiteral = [](const Shape& shape, auto holds, const char* kind, int n) {
    ASSERT_EQ(FirstDifference(MaskOf(shape), LiteralMask(holds)), "") << kind << " " << n;
  };
  for (int n = 0; n < 40; ++n) {
    const auto point = [&] {
      return ImagePoint{position(random) / 2.0, position(random) / 2.0 - 100};
    };
    const BoxShape box{point(), size(random) / 2.0, size(random) / 2.0, 0};
    expectLiteral(
        box, [&](int x, int y) { return LiteralBoxHolds(box, x, y); }, "box", n);
    // Radii whose squares meet pixel centres exactly: whole and half pixels.
    const CircleShape circle{point(), size(random) / 4.0};
    expectLiteral(
        circle, [&](int x, int y) { return LiteralCircleHolds(circle, x, y); }, "circle", n);
    const EllipseShape ellipse{point(), size(random) / 4.0 + 0.5, size(random) / 4.0 + 0.5,
                               90.0 * quarter(random) - 360};
    // A centre exactly on the ellipse goes the way astropy's rounding takes
    // it: the program's answer there is taken as the literal one.
    const std::vector<std::uint8_t> ellipseMask = MaskOf(ellipse);
    expectLiteral(
        ellipse,
        [&](int x, int y) {
          const int side = LiteralUprightEllipseSide(ellipse, x, y);
          return side < 0 || (side == 0 && Held(ellipseMask, x, y));
        },
        "ellipse", n);
    const double inner = size(random) / 4.0;
    const AnnulusShape annulus{point(), inner, inner + size(random) / 4.0 + 0.5};
    expectLiteral(
        annulus, [&](int x, int y) { return LiteralAnnulusHolds(annulus, x, y); }, "annulus", n);
    const PointShape spot{{position(random) / 4.0 - 10, position(random) / 4.0 - 10}};
    expectLiteral(
        spot, [&](int x, int y) { return LiteralPointHolds(spot, x, y); }, "point", n);
  }
}

// Centred on a pixel or between pixels, with whole or half radii: a round
// shape holds the same pixels mirrored left to right and top to bottom, and
// its pixels' centroid is its centre (issue: a window-drawn circle was 0.26
// pixel off).
TEST(PixelRule, RoundShapesOnTheGridAreSymmetric) {
  std::mt19937_64 random(16);
  std::uniform_int_distribution<int> position(200, 900), size(1, 120), quarter(0, 3);
  for (int n = 0; n < 60; ++n) {
    const ImagePoint centre{position(random) / 2.0, position(random) / 2.0 - 100};
    Shape shape;
    double reach = 0;  // how far from the centre the shape reaches
    if (n % 3 == 0) {
      reach = size(random) / 2.0;
      shape = CircleShape{centre, reach};
    } else if (n % 3 == 1) {
      const double a = size(random) / 2.0, b = size(random) / 2.0;
      reach = std::max(a, b);
      shape = EllipseShape{centre, a, b, 90.0 * quarter(random)};
    } else {
      const double inner = size(random) / 2.0;
      reach = inner + size(random) / 2.0;
      shape = AnnulusShape{centre, inner, reach};
    }
    const std::vector<std::uint8_t> mask = MaskOf(shape);
    std::int64_t pixels = 0;
    double sumX = 0, sumY = 0;
    for (int y = 1; y <= PlaneHeight; ++y)
      for (int x = 1; x <= PlaneWidth; ++x) {
        if (!Held(mask, x, y)) continue;
        ++pixels, sumX += x, sumY += y;
        const double mirroredX = 2 * centre.X - x, mirroredY = 2 * centre.Y - y;
        if (mirroredX < 1 || mirroredX > PlaneWidth || mirroredY < 1 || mirroredY > PlaneHeight)
          continue;
        ASSERT_TRUE(Held(mask, int(mirroredX), y))
            << "shape " << n << " [" << x << ", " << y << "]";
        ASSERT_TRUE(Held(mask, x, int(mirroredY)))
            << "shape " << n << " [" << x << ", " << y << "]";
      }
    const bool whole = centre.X - reach > 1 && centre.X + reach < PlaneWidth &&
                       centre.Y - reach > 1 && centre.Y + reach < PlaneHeight;
    if (whole && pixels > 0) {
      EXPECT_EQ(sumX / double(pixels), centre.X) << "shape " << n;
      EXPECT_EQ(sumY / double(pixels), centre.Y) << "shape " << n;
    }
  }
}

// A turned box and a turned ellipse, checked in their own frames: a centre
// strictly inside must be held, one strictly outside must not; a centre
// within 1e-7 of the boundary may go either way (a box's corners are worked
// out to 2^-24 of a pixel).
TEST(PixelRule, TurnedBoxesAndEllipsesHoldWhatLiesInsideTheirFrames) {
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> position(-50, 690), size(0.5, 120), angle(-720, 720);
  constexpr double Slack = 1e-7;
  for (int n = 0; n < 60; ++n) {
    const ImagePoint centre{position(random), position(random) * 0.7};
    const double a = size(random), b = size(random), turn = angle(random);
    const double radians = turn * std::numbers::pi / 180;
    const double ux = std::cos(radians), uy = std::sin(radians);
    const bool isBox = n % 2 == 0;
    const Shape shape = isBox ? Shape(BoxShape{centre, a, b, turn})
                              : Shape(EllipseShape{centre, a / 2, b / 2, turn});
    const std::vector<std::uint8_t> mask = MaskOf(shape);
    for (int y = 1; y <= PlaneHeight; ++y) {
      for (int x = 1; x <= PlaneWidth; ++x) {
        const double along = (x - centre.X) * ux + (y - centre.Y) * uy;
        const double across = -(x - centre.X) * uy + (y - centre.Y) * ux;
        // How far inside: below 0 inside, above 0 outside, in pixels.
        const double out = isBox ? std::max(std::fabs(along) - a / 2, std::fabs(across) - b / 2)
                                 : std::hypot(along / (a / 2), across / (b / 2)) - 1;
        const double slack = isBox ? Slack : Slack / std::min(a, b);
        const bool held = Held(mask, x, y);
        if (out < -slack) {
          ASSERT_TRUE(held) << "shape " << n << " [" << x << ", " << y << "]";
        }
        if (out > slack) {
          ASSERT_FALSE(held) << "shape " << n << " [" << x << ", " << y << "]";
        }
      }
    }
  }
}

// Two turned boxes side by side share an edge: worked out from their own
// centres its corners differ in the last bits, and they must still hold no
// pixel twice and, together, the pixels of the box twice as long. Angles
// whose cosine and sine are ratios of a Pythagorean triple (36.87 degrees is
// 4/5 and 3/5) put the shared corners exactly on pixel centres and edges, and
// half the pairs have their centres typed as exact whole numbers.
TEST(PixelRule, TurnedBoxesSideBySideShareNoPixel) {
  std::mt19937_64 random(17);
  const std::array<std::array<int, 3>, 5> triples = {
      {{3, 4, 5}, {5, 12, 13}, {8, 15, 17}, {7, 24, 25}, {20, 21, 29}}};
  std::uniform_int_distribution<int> position(300, 900), multiple(1, 4), quarter(0, 3);
  std::uniform_real_distribution<double> anyAngle(-360, 360);
  int pairs = 0;
  for (int n = 0; n < 400; ++n) {
    const auto& [opposite, adjacent, hypotenuse] = triples[n % triples.size()];
    const bool pythagorean = n % 4 != 3;
    const int sign = quarter(random) % 2 ? 1 : -1;
    const double angle =
        pythagorean
            ? sign * std::atan2(opposite, adjacent) * 180 / std::numbers::pi + 90 * quarter(random)
            : anyAngle(random);
    const double width = pythagorean ? hypotenuse * multiple(random) : multiple(random) * 7.3;
    const double height =
        pythagorean ? hypotenuse * multiple(random) / 2.0 : multiple(random) * 4.1;
    const BoxShape first{
        {position(random) / 2.0, position(random) / 2.0 - 100}, width, height, angle};
    // The neighbour beyond the first box's right side, or above its top.
    const bool beside = n % 2 == 0;
    const double radians = angle * std::numbers::pi / 180;
    const double step = beside ? width : height;
    const double ux = beside ? std::cos(radians) : -std::sin(radians);
    const double uy = beside ? std::sin(radians) : std::cos(radians);
    BoxShape second = first;
    second.Centre = {first.Centre.X + step * ux, first.Centre.Y + step * uy};
    if (pythagorean && n % 8 < 4) {
      // The offset the triple makes exact: step * (cos, sin), a whole
      // number of half pixels.
      const auto half = [](double v) { return std::round(2 * v) / 2; };
      second.Centre = {first.Centre.X + half(step * ux), first.Centre.Y + half(step * uy)};
    }
    BoxShape both = first;
    both.Centre = {(first.Centre.X + second.Centre.X) / 2, (first.Centre.Y + second.Centre.Y) / 2};
    (beside ? both.Width : both.Height) = 2 * step;
    std::vector<int> times(PlaneSize, 0);
    for (const BoxShape& box : {first, second})
      for (const PixelSpan& s : ShapeSpans(box))
        for (int x = s.X0; x <= s.X1; ++x) ++times[CountPlane::IndexOf(x, s.Y)];
    for (int i = 0; i < PlaneSize; ++i)
      ASSERT_LE(times[i], 1) << "pair " << n << " at [" << i % PlaneWidth + 1 << ", "
                             << 480 - i / PlaneWidth << "]";
    std::int64_t held = 0;
    for (int t : times) held += t;
    ASSERT_EQ(held, PixelCount(ShapeSpans(both))) << "pair " << n;
    pairs += held > 0;
  }
  EXPECT_GT(pairs, 300);  // most pairs lie on the image
}

// Quadrilaterals of a jittered mesh, and the two triangles of each, share
// their edges: together they must hold every pixel of the mesh's outline
// exactly once.
TEST(PixelRule, ShapesSharingEdgesHoldEachPixelOnce) {
  // Jitter in tenths, which binary numbers cannot hold exactly: the x of an
  // edge at a pixel centre then depends on the way it is worked out, and
  // both polygons of a shared edge must work it out the same way.
  std::mt19937_64 random(14);
  std::uniform_int_distribution<int> jitter(-30, 30);
  constexpr int Cells = 8;
  constexpr double Step = 20;
  ImagePoint mesh[Cells + 1][Cells + 1];
  for (int i = 0; i <= Cells; ++i)
    for (int j = 0; j <= Cells; ++j) {
      const bool edgeI = i == 0 || i == Cells, edgeJ = j == 0 || j == Cells;
      mesh[i][j] = {5.5 + i * Step + (edgeI ? 0 : jitter(random) / 10.0),
                    7 + j * Step + (edgeJ ? 0 : jitter(random) / 10.0)};
    }
  std::vector<int> quads(PlaneSize, 0), triangles(PlaneSize, 0);
  for (int i = 0; i < Cells; ++i)
    for (int j = 0; j < Cells; ++j) {
      const ImagePoint a = mesh[i][j], b = mesh[i + 1][j], c = mesh[i + 1][j + 1],
                       d = mesh[i][j + 1];
      for (const PixelSpan& s : ShapeSpans(Polygon({a, b, c, d})))
        for (int x = s.X0; x <= s.X1; ++x) ++quads[CountPlane::IndexOf(x, s.Y)];
      for (const auto& triangle : {Polygon({a, b, c}), Polygon({c, d, a})})
        for (const PixelSpan& s : ShapeSpans(triangle))
          for (int x = s.X0; x <= s.X1; ++x) ++triangles[CountPlane::IndexOf(x, s.Y)];
    }
  const BoxShape outline{
      {5.5 + Cells * Step / 2, 7 + Cells * Step / 2}, Cells * Step, Cells * Step, 0};
  for (int y = 1; y <= PlaneHeight; ++y)
    for (int x = 1; x <= PlaneWidth; ++x) {
      const int want = LiteralBoxHolds(outline, x, y) ? 1 : 0;
      const int at = CountPlane::IndexOf(x, 481 - y);
      ASSERT_EQ(quads[at], want) << "[" << x << ", " << y << "]";
      ASSERT_EQ(triangles[at], want) << "[" << x << ", " << y << "]";
    }
}

// Diagonals through pixel centres whose x comes out a hair apart when worked
// out from one end or from the other (at (10, 29) on the first:
// 10.000000000000002 and 10): the two triangles on either side must still
// hold each pixel of their rectangle once.
TEST(PixelRule, TrianglesOnEitherSideOfADiagonalHoldEachPixelOnce) {
  for (const auto& [a, c] : {std::pair<ImagePoint, ImagePoint>{{21.3, 6.4}, {9.5, 30}},
                             {{19.1, 0.1}, {6.8, 5.8}},
                             {{25.6, 29.7}, {9.6, 25.2}},
                             {{16.8, 22.9}, {27.6, 10.3}},
                             {{1.8, 3.1}, {24.2, 26.9}}}) {
    const ImagePoint b{c.X, a.Y}, d{a.X, c.Y};
    std::vector<int> times(PlaneSize, 0);
    for (const auto& triangle : {Polygon({a, b, c}), Polygon({c, d, a})})
      for (const PixelSpan& s : ShapeSpans(triangle))
        for (int x = s.X0; x <= s.X1; ++x) ++times[CountPlane::IndexOf(x, s.Y)];
    const std::vector<ImagePoint> rectangle = {a, b, c, d};
    for (int y = 1; y <= 40; ++y)
      for (int x = 1; x <= 40; ++x)
        ASSERT_EQ(times[CountPlane::IndexOf(x, 481 - y)],
                  LiteralPolygonHolds(rectangle, x, y) ? 1 : 0)
            << "[" << x << ", " << y << "] with the diagonal from (" << a.X << ", " << a.Y << ")";
  }
}

TEST(PixelRule, BoxesSideBySideShareNoPixel) {
  // A grid of boxes 2.5 wide and 1.5 tall: every other side falls on pixel
  // centres, the others between them.
  std::vector<int> times(PlaneSize, 0);
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 10; ++j)
      for (const PixelSpan& s :
           ShapeSpans(BoxShape{{9.25 + 2.5 * i, 20.75 + 1.5 * j}, 2.5, 1.5, 0}))
        for (int x = s.X0; x <= s.X1; ++x) ++times[CountPlane::IndexOf(x, s.Y)];
  const BoxShape whole{{33, 27.5}, 50, 15, 0};  // x 8 .. 58, y 20 .. 35
  for (int y = 1; y <= PlaneHeight; ++y)
    for (int x = 1; x <= PlaneWidth; ++x)
      ASSERT_EQ(times[CountPlane::IndexOf(x, 481 - y)], LiteralBoxHolds(whole, x, y) ? 1 : 0)
          << "[" << x << ", " << y << "]";
}

TEST(PixelRule, PointsOutsideTheImageAreNeverHeldPixels) {
  const Shape big = CircleShape{{320, 240}, 1000};
  EXPECT_TRUE(ShapeContainsPoint(big, -5, -5));
  EXPECT_FALSE(ShapeHoldsPixel(big, 0, 10));
  EXPECT_FALSE(ShapeHoldsPixel(big, 641, 10));
  EXPECT_FALSE(ShapeHoldsPixel(big, 10, 481));
  EXPECT_TRUE(ShapeHoldsPixel(big, 640, 480));
  // Between pixel centres the same half-open rule answers: x 8 <= x < 12,
  // y 8 < y <= 12.
  const Shape box = BoxShape{{10, 10}, 4, 4, 0};
  EXPECT_TRUE(ShapeContainsPoint(box, 8.0, 8.01));
  EXPECT_TRUE(ShapeContainsPoint(box, 8.0, 12.0));
  EXPECT_FALSE(ShapeContainsPoint(box, 8.0, 8.0));
  EXPECT_FALSE(ShapeContainsPoint(box, 12.0, 10.0));
  EXPECT_FALSE(ShapeContainsPoint(box, 7.99, 10.0));
}

TEST(PixelRule, UnionHoldsEachPixelOnce) {
  const std::vector<PixelSpans> lists = {ShapeSpans(BoxShape{{10, 10}, 10, 10, 0}),
                                         ShapeSpans(CircleShape{{14, 12}, 6}),
                                         ShapeSpans(BoxShape{{100, 100}, 2, 2, 0})};
  const PixelSpans joined = UnionOfSpans(lists);
  const auto literal = LiteralMask([&](int x, int y) {
    return LiteralBoxHolds({{10, 10}, 10, 10, 0}, x, y) ||
           LiteralCircleHolds({{14, 12}, 6}, x, y) || LiteralBoxHolds({{100, 100}, 2, 2, 0}, x, y);
  });
  EXPECT_EQ(FirstDifference(SpanMask(joined), literal), "");
  EXPECT_EQ(MaskSpans(literal), joined);
  std::int64_t literalCount = 0;
  for (auto held : literal) literalCount += held;
  EXPECT_EQ(PixelCount(joined), literalCount);
  for (std::size_t i = 1; i < joined.size(); ++i)
    EXPECT_TRUE(joined[i - 1].Y < joined[i].Y || joined[i - 1].X1 + 1 < joined[i].X0);
}

TEST(PixelRule, OutlinesOfBoxesAndLines) {
  const std::vector<ImagePoint> box = ShapeOutline(BoxShape{{10, 20}, 4, 2, 90});
  ASSERT_EQ(box.size(), 4u);
  // Turned a quarter: 2 wide along x, 4 tall along y.
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const ImagePoint& p : box) {
    left = std::min(left, p.X), right = std::max(right, p.X);
    top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
  }
  EXPECT_EQ(left, 9);
  EXPECT_EQ(right, 11);
  EXPECT_EQ(top, 18);
  EXPECT_EQ(bottom, 22);
  EXPECT_TRUE(ShapeOutline(CircleShape{{1, 1}, 3}).empty());
  EXPECT_TRUE(ShapeOutline(LineShape{{1, 1}, {1, 1}, 1}).empty());
  EXPECT_EQ(ShapeOutline(LineShape{{1, 1}, {5, 1}, 2}),
            (std::vector<ImagePoint>{{0.5, 0}, {5.5, 0}, {5.5, 2}, {0.5, 2}}));
}

// Taking one shape's pixels out of another's, against the masks: what is left
// is exactly the first's pixels that the second does not hold, in order, and
// the runs stay whole.
TEST(PixelRule, SpansWithoutLeaveExactlyTheOtherPixels) {
  std::mt19937_64 random(18);
  std::uniform_real_distribution<double> position(-20, 660), size(0, 90);
  const auto shape = [&](int kind) -> Shape {
    const ImagePoint centre{position(random), position(random) * 0.75};
    if (kind == 0) return BoxShape{centre, size(random) * 3, size(random), size(random) * 4};
    if (kind == 1) return CircleShape{centre, size(random)};
    return testing::RandomPolygon(random, 12, 200);
  };
  for (int n = 0; n < 60; ++n) {
    const Shape kept = shape(n % 3), removed = shape((n / 3) % 3);
    const PixelSpans left = SpansWithout(ShapeSpans(kept), ShapeSpans(removed));
    const std::vector<std::uint8_t> a = MaskOf(kept), b = MaskOf(removed);
    std::vector<std::uint8_t> want(PlaneSize);
    for (int i = 0; i < PlaneSize; ++i) want[i] = a[i] && !b[i];
    ASSERT_EQ(FirstDifference(SpanMask(left), want), "") << "pair " << n;
    ASSERT_EQ(left, MaskSpans(want)) << "pair " << n;
  }
  const PixelSpans box = ShapeSpans(BoxShape{{20, 20}, 10, 10, 0});
  EXPECT_EQ(SpansWithout(box, {}), box);
  EXPECT_TRUE(SpansWithout(box, box).empty());
  EXPECT_TRUE(SpansWithout({}, box).empty());
}

// Long work looks at the thread's check about every million units, and stops
// where the check throws; without a check, or after the scope, it runs on.
TEST(PixelRule, LongWorkStopsWhenTheCheckThrows) {
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> x(1, 640), y(1, 480);
  PolygonShape big;
  for (int i = 0; i < 100000; ++i) big.Vertices.push_back({x(random), y(random)});
  const LineShape longLine{{-400000, 240}, {400000, 250}, 1};
  for (const Shape& shape : {Shape(big), Shape(longLine)}) {
    const PixelSpans whole = ShapeSpans(shape);
    int looks = 0;
    {
      const std::function<void()> count = [&] { ++looks; };
      WorkCheckScope scope(count);
      EXPECT_EQ(ShapeSpans(shape), whole);
    }
    EXPECT_GT(looks, 2);
    const std::function<void()> stop = [] { throw WorkInterrupted(); };
    {
      WorkCheckScope scope(stop);
      EXPECT_THROW(ShapeSpans(shape), WorkInterrupted);
    }
    EXPECT_EQ(ShapeSpans(shape), whole);
  }
}

}  // namespace
}  // namespace tkv
