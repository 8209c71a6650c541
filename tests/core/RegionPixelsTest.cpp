#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/CountPlane.h"
#include "core/RegionPixels.h"
#include "tests/support/LiteralRegions.h"

namespace tkv {
namespace {

using testing::FromRows;
using testing::LiteralBoxHolds;
using testing::LiteralCircleHolds;
using testing::LiteralMask;
using testing::LiteralPolygonHolds;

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
        // A circle of radius 1 on a pixel centre: its top row has s = 0 and
        // holds nothing; its middle row holds xc - 1 <= x < xc + 1.
        PixelCase{"CircleOfRadiusOne",
                  CircleShape{{10, 10}, 1},
                  2,
                  {{9, 10}, {10, 10}},
                  {{11, 10}, {10, 9}, {10, 11}}},
        PixelCase{"CircleOfRadiusOneAndAHalf",
                  CircleShape{{10, 10}, 1.5},
                  9,
                  {{9, 9}, {11, 11}},
                  {{12, 10}, {10, 12}}},
        // 3-4-5: the centres (7, 6) and (13, 6) lie on the circle; the left
        // one belongs, the right one does not.
        PixelCase{"CirclePassingThroughCentres",
                  CircleShape{{10, 10}, 5},
                  74,
                  {{7, 6}, {5, 10}},
                  {{13, 6}, {15, 10}, {10, 5}}},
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
        // Width 2 across y = 5 is 4 <= y < 6: the top row belongs.
        PixelCase{
            "HorizontalLineWidthTwo", LineShape{{10, 5}, {20, 5}, 2}, 22, {{15, 4}}, {{15, 6}}},
        PixelCase{"VerticalLineWidthTwo",
                  LineShape{{5, 20}, {5, 10}, 2},
                  22,
                  {{4, 15}, {5, 15}},
                  {{6, 15}}},
        PixelCase{"LineOfZeroLength", LineShape{{5, 5}, {5, 5}, 3}, 0, {}, {{5, 5}}},
        PixelCase{"LineOfZeroWidth", LineShape{{5, 5}, {50, 5}, 0}, 0, {}, {{10, 5}}}));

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

TEST(PixelRule, RandomBoxesAndCirclesMatchTheLiteralRules) {
  std::mt19937_64 random(12);
  std::uniform_int_distribution<int> position(-40, 1400), size(0, 200);
  for (int n = 0; n < 40; ++n) {
    const BoxShape box{{position(random) / 2.0, position(random) / 2.0 - 100},
                       size(random) / 2.0,
                       size(random) / 2.0,
                       0};
    ASSERT_EQ(FirstDifference(MaskOf(box), LiteralMask([&](int x, int y) {
                                return LiteralBoxHolds(box, x, y);
                              })),
              "")
        << "box " << n;
    // Radii whose squares meet pixel centres exactly: whole and half pixels.
    const CircleShape circle{{position(random) / 2.0, position(random) / 2.0 - 100},
                             size(random) / 4.0};
    ASSERT_EQ(FirstDifference(MaskOf(circle), LiteralMask([&](int x, int y) {
                                return LiteralCircleHolds(circle, x, y);
                              })),
              "")
        << "circle " << n;
  }
}

// A turned box and a line, checked in their own frames: a centre strictly
// inside must be held, one strictly outside must not; a centre within 1e-9 of
// the boundary may go either way.
TEST(PixelRule, TurnedBoxesAndLinesHoldWhatLiesInsideTheirFrames) {
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> position(-50, 690), size(0, 120), angle(-720, 720);
  for (int n = 0; n < 60; ++n) {
    // Along and across: the frame's origin, its axis and the ranges inside.
    double ox, oy, ux, uy, alongLow, alongHigh, half;
    Shape shape;
    if (n % 2 == 0) {
      const BoxShape box{
          {position(random), position(random) * 0.7}, size(random), size(random), angle(random)};
      const double radians = box.Angle * std::numbers::pi / 180;
      ox = box.Centre.X, oy = box.Centre.Y, ux = std::cos(radians), uy = std::sin(radians);
      alongLow = -box.Width / 2, alongHigh = box.Width / 2, half = box.Height / 2;
      shape = box;
    } else {
      const LineShape line{{position(random), position(random) * 0.7},
                           {position(random), position(random) * 0.7},
                           size(random) / 10};
      const double length = std::hypot(line.End.X - line.Start.X, line.End.Y - line.Start.Y);
      ox = line.Start.X, oy = line.Start.Y;
      ux = (line.End.X - line.Start.X) / length, uy = (line.End.Y - line.Start.Y) / length;
      alongLow = -0.5, alongHigh = length + 0.5, half = line.Width / 2;
      shape = line;
    }
    const std::vector<std::uint8_t> mask = MaskOf(shape);
    constexpr double Slack = 1e-9;
    for (int y = 1; y <= PlaneHeight; ++y) {
      for (int x = 1; x <= PlaneWidth; ++x) {
        const double along = (x - ox) * ux + (y - oy) * uy;
        const double across = -(x - ox) * uy + (y - oy) * ux;
        const bool inside = along > alongLow + Slack && along < alongHigh - Slack &&
                            std::fabs(across) < half - Slack;
        const bool outside = along < alongLow - Slack || along > alongHigh + Slack ||
                             std::fabs(across) > half + Slack;
        const bool held = Held(mask, x, y);
        if (inside) {
          ASSERT_TRUE(held) << "shape " << n << " [" << x << ", " << y << "]";
        }
        if (outside) {
          ASSERT_FALSE(held) << "shape " << n << " [" << x << ", " << y << "]";
        }
      }
    }
  }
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

}  // namespace
}  // namespace tkv
