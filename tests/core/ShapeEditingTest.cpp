// Shapes as the mouse makes them (core/ShapeEditing.h) and the shape table
// every front end reads (core/ShapeTable.h).

#include <gtest/gtest.h>

#include <cmath>

#include "core/ShapeEditing.h"
#include "core/ShapeTable.h"

namespace tkv {
namespace {

// One drag and the shape it must leave. From is where the button goes down and To where it comes
// up. Expected is the general Shape, so a case also fixes which kind comes out, not only its
// numbers.
struct DrawCase {
  const char* Name;
  ShapeKind Kind;
  ImagePoint From, To;
  Snapping Snap;
  Shape Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DrawCase. The suite is instantiated without a name generator, which leaves its tests numbered;
// the name printed here is what tells a reader which case failed.
void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.Name;
}

// Empty on purpose: the fixture only carries the parameter, and each test builds its shape from
// that alone.
class DrawnShapes : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawnShapes, FollowTheDrag) {
  const DrawCase& c = GetParam();
  // The comparison has no tolerance. The free cases therefore write their radius as std::hypot of
  // the same two legs the drag has, (3.25, 4) for example, instead of a rounded decimal that would
  // never match.
  EXPECT_EQ(DrawnShape(c.Kind, c.From, c.To, c.Snap), c.Expected);
}

// The box drag runs leftwards, from x 10.5 to 4.5, and still gives a positive width of 6 about the
// centre 7.5. An ellipse takes its half-axes from the offsets to To: 6 and 8.5. Half of an outer
// radius of 10.5 is 5.25, which goes down to 5, and half of 0.5 goes down to 0. A point ignores
// From and rounds halves up to whole pixels, (12.5, 8.5) to (13, 9). A new polygon has two
// vertices, fewer than the shape table accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnShapes,
    ::testing::Values(
        DrawCase{"BoxBetweenCorners",
                 ShapeKind::Box,
                 {10.5, 20},
                 {4.5, 30},
                 Snapping::Grid,
                 BoxShape{{7.5, 25}, 6, 10, 0}},
        // The rim at (13, 14) is 5 from the centre; at (13.5, 14) 5.3..., which
        // snaps to 5.5 on the grid. Off the grid a radius stays as drawn.
        DrawCase{"CircleRadiusOnTheGrid",
                 ShapeKind::Circle,
                 {10, 10},
                 {13, 14},
                 Snapping::Grid,
                 CircleShape{{10, 10}, 5}},
        DrawCase{"CircleRadiusSnapsToHalves",
                 ShapeKind::Circle,
                 {10, 10},
                 {13.5, 14},
                 Snapping::Grid,
                 CircleShape{{10, 10}, 5.5}},
        DrawCase{"CircleRadiusFree",
                 ShapeKind::Circle,
                 {10, 10},
                 {13.25, 14},
                 Snapping::Free,
                 CircleShape{{10, 10}, std::hypot(3.25, 4.0)}},
        DrawCase{"EllipseToTheCornerOfItsBox",
                 ShapeKind::Ellipse,
                 {100, 50},
                 {94, 58.5},
                 Snapping::Grid,
                 EllipseShape{{100, 50}, 6, 8.5, 0}},
        DrawCase{"AnnulusInnerIsHalfTheOuter",
                 ShapeKind::Annulus,
                 {0, 0},
                 {0, 10},
                 Snapping::Grid,
                 AnnulusShape{{0, 0}, 5, 10}},
        DrawCase{"AnnulusInnerRoundsDown",
                 ShapeKind::Annulus,
                 {0, 0},
                 {0, 10.5},
                 Snapping::Grid,
                 AnnulusShape{{0, 0}, 5, 10.5}},
        DrawCase{"SmallestAnnulusIsADisc",
                 ShapeKind::Annulus,
                 {0, 0},
                 {0.5, 0},
                 Snapping::Grid,
                 AnnulusShape{{0, 0}, 0, 0.5}},
        DrawCase{"AnnulusFree",
                 ShapeKind::Annulus,
                 {0, 0},
                 {3, 4.2},
                 Snapping::Free,
                 AnnulusShape{{0, 0}, std::hypot(3, 4.2) / 2, std::hypot(3, 4.2)}},
        DrawCase{"PointOnThePixelCentre",
                 ShapeKind::Point,
                 {7, 7},
                 {12.5, 8.5},
                 Snapping::Grid,
                 PointShape{{13, 9}}},
        DrawCase{"PointFree",
                 ShapeKind::Point,
                 {7, 7},
                 {12.25, 8.5},
                 Snapping::Free,
                 PointShape{{12.25, 8.5}}},
        DrawCase{
            "Line", ShapeKind::Line, {1, 2}, {3, 4}, Snapping::Grid, LineShape{{1, 2}, {3, 4}, 1}},
        DrawCase{"PolygonFirstEdge",
                 ShapeKind::Polygon,
                 {1, 2},
                 {3, 4},
                 Snapping::Grid,
                 PolygonShape{{{1, 2}, {3, 4}}}}));

// Snapping takes the nearest multiple of 0.5: 10.26 is nearer to 10.5 than to 10, 10.24 nearer to
// 10, and 20.74 nearer to 20.5 than to 21. The negative value checks that rounding is to the
// nearest step and not towards zero, as -0.76 becomes -1.
TEST(ShapeEditing, PointsSnapToHalfPixelsUnlessFree) {
  EXPECT_EQ(SnappedPoint({10.26, 20.74}, Snapping::Grid), (ImagePoint{10.5, 20.5}));
  EXPECT_EQ(SnappedPoint({10.24, -0.76}, Snapping::Grid), (ImagePoint{10, -1}));
  EXPECT_EQ(SnappedPoint({10.24, 20.74}, Snapping::Free), (ImagePoint{10.24, 20.74}));
}

// A click without a drag has From equal to To. For the kinds in the loop that makes a shape of no
// extent, which HasSize must refuse; a point is complete after one click.
TEST(ShapeEditing, OnlyShapesOfSomeSizeAreWorthAdding) {
  const ImagePoint at{5, 5};
  // Polygon is absent from this list, so the test settles nothing about a polygon whose vertices
  // coincide. The streamed name tells which kind failed, since one line checks them in turn.
  for (ShapeKind kind :
       {ShapeKind::Box, ShapeKind::Circle, ShapeKind::Ellipse, ShapeKind::Annulus, ShapeKind::Line})
    EXPECT_FALSE(HasSize(DrawnShape(kind, at, at, Snapping::Grid))) << ShapeName(kind);
  EXPECT_TRUE(HasSize(DrawnShape(ShapeKind::Point, at, at, Snapping::Grid)));
  // One half-axis of 3 is not enough: an ellipse with the other at 0 is flat and counts as having
  // no size.
  EXPECT_FALSE(HasSize(EllipseShape{at, 3, 0, 0}));
  // The smallest radius above zero on the grid, 0.5, is already enough.
  EXPECT_TRUE(HasSize(DrawnShape(ShapeKind::Circle, at, {5.5, 5}, Snapping::Grid)));
}

// A move adds the offset to positions and leaves the rest alone: the line keeps its width of 2 and
// the annulus its radii 3 and 4. Polygon vertices may land on half pixels even on the grid; only
// the point is put back on a whole pixel.
TEST(ShapeEditing, MovesShiftEveryPointAndKeepPointsOnPixels) {
  EXPECT_EQ(MovedShape(PolygonShape{{{1, 2}, {3, 4}, {5, 7}}}, 0.5, -1, Snapping::Grid),
            Shape(PolygonShape{{{1.5, 1}, {3.5, 3}, {5.5, 6}}}));
  EXPECT_EQ(MovedShape(LineShape{{1, 2}, {3, 4}, 2}, 1, 1, Snapping::Grid),
            Shape(LineShape{{2, 3}, {4, 5}, 2}));
  EXPECT_EQ(MovedShape(AnnulusShape{{1, 2}, 3, 4}, 0.5, 0.5, Snapping::Grid),
            Shape(AnnulusShape{{1.5, 2.5}, 3, 4}));
  // The sums are 12.5 and 9.5. On the grid both halves go up, to 13 and 10, so the y offset of
  // -0.5 has no visible effect here.
  EXPECT_EQ(MovedShape(PointShape{{10, 10}}, 2.5, -0.5, Snapping::Grid),
            Shape(PointShape{{13, 10}}));
  // The same move off the grid keeps the plain sums.
  EXPECT_EQ(MovedShape(PointShape{{10, 10}}, 2.5, -0.5, Snapping::Free),
            Shape(PointShape{{12.5, 9.5}}));
}

// One drag of one handle. Handle is an index in the order ShapeHandles returns them, and To is
// where the handle is let go. An index the shape doesn't have, such as 1 on a circle, must give
// back the shape unchanged.
struct ResizeCase {
  const char* Name;
  Shape Before;
  std::size_t Handle;
  ImagePoint To;
  Snapping Snap;
  Shape Expected;
};

// Has the same role as the printer for DrawCase: these cases are numbered too, and the name
// identifies the one that failed.
void PrintTo(const ResizeCase& c, std::ostream* os) {
  *os << c.Name;
}

class ResizedShapes : public ::testing::TestWithParam<ResizeCase> {};

// An ellipse handle follows only its own axis. With the ellipse turned by 90 degrees, the first
// handle moves along image y, so a drop at (0.4, -7.2) gives 7.2, snapped to 7, and the 0.4 is
// ignored. The sign is dropped as well, because a half-axis is a length.
TEST_P(ResizedShapes, FollowTheHandle) {
  const ResizeCase& c = GetParam();
  // Dragging the box's corner at (8, 8) to (6, 7) holds the opposite one at (12, 12), so the
  // centre has to move to (9, 9.5) while the size becomes 6 by 5. Round shapes keep their centre
  // and change a radius: (4.2, 3) is about 5.16 from the origin and snaps to 5.
  const Shape resized = ResizedShape(c.Before, c.Handle, c.To, c.Snap);
  // Limits show up in the expected shapes. An inner radius dragged to 9 stops at 5.5, half a pixel
  // below the outer 6; an outer one dragged to 1 stops at 2.5, half a pixel above the inner 2. An
  // ellipse's half-axis stops at 0.5 even when snapping is off.
  EXPECT_EQ(resized, c.Expected);
  // Whatever the drag, an edit leaves a shape every front end accepts.
  EXPECT_EQ(CheckRegion(Region(resized)), RegionProblem::None);
}

// Handles: a box's corners from ShapeOutline (the first at its lower left,
// counter-clockwise), an ellipse's along then across, an annulus's inner
// then outer.
INSTANTIATE_TEST_SUITE_P(Cases, ResizedShapes,
                         ::testing::Values(ResizeCase{"BoxKeepsTheOppositeCorner",
                                                      BoxShape{{10, 10}, 4, 4, 0},
                                                      0,
                                                      {6, 7},
                                                      Snapping::Grid,
                                                      BoxShape{{9, 9.5}, 6, 5, 0}},
                                           ResizeCase{"CircleRadiusOnTheGrid",
                                                      CircleShape{{0, 0}, 3},
                                                      0,
                                                      {4.2, 3},
                                                      Snapping::Grid,
                                                      CircleShape{{0, 0}, 5}},
                                           ResizeCase{"CircleRadiusFree",
                                                      CircleShape{{0, 0}, 3},
                                                      0,
                                                      {4.2, 3},
                                                      Snapping::Free,
                                                      CircleShape{{0, 0}, std::hypot(4.2, 3.0)}},
                                           ResizeCase{"EllipseAlongItsTurnedAxis",
                                                      EllipseShape{{0, 0}, 5, 2, 90},
                                                      0,
                                                      {0.4, -7.2},
                                                      Snapping::Grid,
                                                      EllipseShape{{0, 0}, 7, 2, 90}},
                                           ResizeCase{"EllipseAcross",
                                                      EllipseShape{{0, 0}, 5, 2, 0},
                                                      1,
                                                      {9, -3.3},
                                                      Snapping::Grid,
                                                      EllipseShape{{0, 0}, 5, 3.5, 0}},
                                           ResizeCase{"EllipseNeverFlat",
                                                      EllipseShape{{0, 0}, 5, 2, 0},
                                                      1,
                                                      {9, 0.1},
                                                      Snapping::Free,
                                                      EllipseShape{{0, 0}, 5, 0.5, 0}},
                                           ResizeCase{"AnnulusInner",
                                                      AnnulusShape{{0, 0}, 2, 6},
                                                      0,
                                                      {3.4, 0},
                                                      Snapping::Grid,
                                                      AnnulusShape{{0, 0}, 3.5, 6}},
                                           ResizeCase{"AnnulusInnerStaysBelowOuter",
                                                      AnnulusShape{{0, 0}, 2, 6},
                                                      0,
                                                      {9, 0},
                                                      Snapping::Grid,
                                                      AnnulusShape{{0, 0}, 5.5, 6}},
                                           ResizeCase{"AnnulusOuterStaysAboveInner",
                                                      AnnulusShape{{0, 0}, 2, 6},
                                                      1,
                                                      {0, 1},
                                                      Snapping::Grid,
                                                      AnnulusShape{{0, 0}, 2, 2.5}},
                                           ResizeCase{"AnnulusOuter",
                                                      AnnulusShape{{0, 0}, 2, 6},
                                                      1,
                                                      {0, 8},
                                                      Snapping::Grid,
                                                      AnnulusShape{{0, 0}, 2, 8}},
                                           ResizeCase{"LineEnd",
                                                      LineShape{{0, 0}, {1, 1}, 2},
                                                      1,
                                                      {5, 6},
                                                      Snapping::Grid,
                                                      LineShape{{0, 0}, {5, 6}, 2}},
                                           ResizeCase{"PolygonVertex",
                                                      PolygonShape{{{0, 0}, {4, 0}, {0, 4}}},
                                                      2,
                                                      {1, 5},
                                                      Snapping::Grid,
                                                      PolygonShape{{{0, 0}, {4, 0}, {1, 5}}}},
                                           ResizeCase{"PointMovesToAPixel",
                                                      PointShape{{3, 3}},
                                                      0,
                                                      {5.5, 6},
                                                      Snapping::Grid,
                                                      PointShape{{6, 6}}},
                                           ResizeCase{"NoSuchHandle",
                                                      CircleShape{{0, 0}, 3},
                                                      1,
                                                      {9, 9},
                                                      Snapping::Grid,
                                                      CircleShape{{0, 0}, 3}}));

// The positions here and the handle indexes in the resize cases have to agree: a front end picks a
// handle by position and passes its index on. A circle's handle lies to the right of the centre,
// at x = 1 + 3, and an annulus lists the inner radius before the outer.
TEST(ShapeEditing, HandlesSitOnTheShape) {
  EXPECT_EQ(ShapeHandles(CircleShape{{1, 2}, 3}), (std::vector<ImagePoint>{{4, 2}}));
  EXPECT_EQ(ShapeHandles(AnnulusShape{{1, 2}, 3, 5}), (std::vector<ImagePoint>{{4, 2}, {6, 2}}));
  EXPECT_EQ(ShapeHandles(PointShape{{1, 2}}), (std::vector<ImagePoint>{{1, 2}}));
  EXPECT_EQ(ShapeHandles(LineShape{{1, 2}, {3, 4}, 1}), (std::vector<ImagePoint>{{1, 2}, {3, 4}}));
  // Only the number of corners is checked; their order matters to BoxKeepsTheOppositeCorner, which
  // drags the first one.
  EXPECT_EQ(ShapeHandles(BoxShape{{10, 10}, 4, 2, 0}).size(), 4u);
  // Turned by 90 degrees, the long half-axis of 4 points along y, to (10, 14), and the short one
  // of 2 points to lower x, to (8, 10).
  const std::vector<ImagePoint> ellipse = ShapeHandles(EllipseShape{{10, 10}, 4, 2, 90});
  // Asserted, not expected, because the lines below index both elements.
  ASSERT_EQ(ellipse.size(), 2u);
  // A tolerance is needed because the turn goes through sine and cosine, and the cosine of 90
  // degrees in radians is not exactly 0 in a double.
  EXPECT_NEAR(ellipse[0].X, 10, 1e-12);
  EXPECT_NEAR(ellipse[0].Y, 14, 1e-12);  // its own x axis turned to image y
  EXPECT_NEAR(ellipse[1].X, 8, 1e-12);
  EXPECT_NEAR(ellipse[1].Y, 10, 1e-12);
}

// Every row of the table builds from the numbers it writes the shape it
// wrote them for, and names its kind as the tables do.
TEST(ShapeTable, EveryRowBuildsWhatItWrites) {
  // The line appears twice because its width affects the row: one of width 2.5 is written as a
  // projection, while the kind itself is named line. Both must come back with the width they
  // started with.
  const std::vector<Shape> shapes = {BoxShape{{1, 2}, 3, 4, 5},
                                     CircleShape{{1, 2}, 3},
                                     PolygonShape{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
                                     LineShape{{1, 2}, {3, 4}, 1},
                                     LineShape{{1, 2}, {3, 4}, 2.5},
                                     EllipseShape{{1, 2}, 3, 4, 5},
                                     AnnulusShape{{1, 2}, 3, 4},
                                     PointShape{{1, 2}}};
  for (const Shape& shape : shapes) {
    // Held by reference, since the row's address is compared further down; a copy would make that
    // check fail.
    const ShapeSyntax& syntax = SyntaxOf(shape);
    const std::vector<double> numbers = syntax.Numbers(shape);
    // Stops the test before Build is handed a count of numbers that its own row doesn't accept.
    ASSERT_TRUE(AcceptsCount(syntax, numbers.size())) << syntax.Word;
    std::vector<Shape> built;
    syntax.Build(numbers, built);
    // Comparing whole vectors also requires that Build made exactly one shape from these numbers.
    EXPECT_EQ(built, std::vector<Shape>{shape}) << syntax.Word;
    // Compares addresses: looking the word up must lead to the very row that wrote the shape, so
    // two rows sharing one word would be noticed.
    EXPECT_EQ(FindShapeSyntax(syntax.Word), &syntax);
  }
  // The row's own Word is not compared, because a kind can have several rows. Both sides go by the
  // kind, so a line is called line even when the row at hand is the projection.
  for (const ShapeSyntax& syntax : ShapeSyntaxes())
    EXPECT_EQ(ShapeName(syntax.Kind), KindSyntax(syntax.Kind).Word);
  EXPECT_EQ(ShapeName(ShapeKind::Line), "line");
  EXPECT_EQ(SyntaxOf(LineShape{{1, 2}, {3, 4}, 2.5}).Word, "projection");
  // The second argument puts a minus before the word but after the "# " that a projection starts
  // with. Left out, as in the next check, it gives no sign.
  EXPECT_EQ(ShapeCall(LineShape{{1, 2}, {3, 4}, 2.5}, true), "# -projection(1,2,3,4,2.5)");
  EXPECT_EQ(ShapeCall(PointShape{{0.5, -1}}), "point(0.5,-1)");
}

// Accepted and SkippedAnnulus are separate answers. A box of 6 numbers or an ellipse of 7 is
// refused yet recognised as an annulus to skip, while a circle of 4 is simply refused. A polygon
// needs pairs and at least three of them: 4 is too few, 7 is odd, 6 will do. A box may leave out
// its angle and a projection its width.
TEST(ShapeTable, NumberCountsFollowTheParameters) {
  const struct {
    const char* Word;
    std::size_t Count;
    bool Accepted;
    bool SkippedAnnulus;
  } cases[] = {
      {"box", 3, false, false},     {"box", 4, true, false},     {"box", 5, true, false},
      {"box", 6, false, true},      {"circle", 3, true, false},  {"circle", 4, false, false},
      {"polygon", 4, false, false}, {"polygon", 6, true, false}, {"polygon", 7, false, false},
      {"annulus", 3, false, false}, {"annulus", 9, true, false}, {"ellipse", 4, true, false},
      {"ellipse", 7, false, true},  {"point", 2, true, false},   {"projection", 4, true, false}};
  for (const auto& c : cases) {
    const ShapeSyntax* syntax = FindShapeSyntax(c.Word);
    // The row is dereferenced next, so a word that isn't found has to end the test here.
    ASSERT_NE(syntax, nullptr) << c.Word;
    EXPECT_EQ(AcceptsCount(*syntax, c.Count), c.Accepted) << c.Word << " " << c.Count;
    EXPECT_EQ(MakesSkippedAnnulus(*syntax, c.Count), c.SkippedAnnulus) << c.Word << " " << c.Count;
  }
  // A word without a row can still be a known shape, and IsUnmeasuredDs9Shape is what tells it
  // from an unknown one. A circle has a row and so must not be reported there.
  EXPECT_EQ(FindShapeSyntax("text"), nullptr);
  EXPECT_TRUE(IsUnmeasuredDs9Shape("text"));
  EXPECT_FALSE(IsUnmeasuredDs9Shape("circle"));
}

}  // namespace
}  // namespace tkv
