#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/Region.h"

namespace tkv::testing {

// The pixel rule written out plainly, pixel by pixel, in image coordinates
// (y = 1 the bottom row), for checking the program's span-based version,
// which works on plane rows. Each answers whether the centre (x, y) of a
// pixel belongs to the shape; on a boundary the left and the top (larger y)
// edges hold.

// x0 <= x < x1 and y0 < y <= y1 for the unturned box.
bool LiteralBoxHolds(const BoxShape& box, double x, double y);

// Strictly inside: (x - xc)^2 + (y - yc)^2 < r^2, exact on grids of quarter
// pixels (every term is then a whole number of sixteenths).
bool LiteralCircleHolds(const CircleShape& circle, double x, double y);

// Where a point lies against an upright ellipse (its angle a multiple of 90
// degrees): -1 strictly inside, 0 on it, 1 outside, by the sign of
// (x - xc)^2 b^2 + (y - yc)^2 a^2 - a^2 b^2, cross-multiplied so that it is
// exact on grids of quarter pixels; for a quarter turn the two axes swap. (The
// program works an ellipse out as astropy-regions does, with 1 / a^2 rounded,
// so a centre exactly on it may go either way.)
int LiteralUprightEllipseSide(const EllipseShape& ellipse, double x, double y);

// Strictly inside the outer circle and not strictly inside the inner one.
bool LiteralAnnulusHolds(const AnnulusShape& annulus, double x, double y);

// The one pixel a point holds: the pixel whose square
// [x - 0.5, x + 0.5) x (y - 0.5, y + 0.5] holds it.
bool LiteralPointHolds(const PointShape& point, int x, int y);

// The even-odd rule: count the edges with y1 < y <= y2 or y2 < y <= y1 that
// lie to the right of x. The comparison is made by cross-multiplying, with no
// division, so it is exact for vertices on a grid of quarter pixels.
bool LiteralPolygonHolds(const std::vector<ImagePoint>& vertices, double x, double y);

// A mask of the image in file order (index (row - 1) * 640 + (x - 1), row 1
// the top) by one of the rules, which is asked about pixel [x, 481 - row].
template <typename Holds>
std::vector<std::uint8_t> LiteralMask(Holds holds) {
  std::vector<std::uint8_t> mask(640 * 480, 0);
  for (int row = 1; row <= 480; ++row)
    for (int x = 1; x <= 640; ++x) mask[(row - 1) * 640 + (x - 1)] = holds(x, 481 - row) ? 1 : 0;
  return mask;
}

// The shape that a table written in plane rows (y = 1 the top row, as the
// views show the image) means in image coordinates: every y mirrored to
// 481 - y and a box's turn reversed, so that hand-worked cases can be drawn
// as they are seen.
Shape FromRows(const Shape& shape);

// A random polygon of 3 to `maxVertices` vertices on a grid of half pixels
// within a square of `size` at a random place around the image, often
// concave or crossing itself.
PolygonShape RandomPolygon(std::mt19937_64& random, int maxVertices, double size);

}  // namespace tkv::testing
