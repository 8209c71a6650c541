/*
 * Decides pixel by pixel whether a centre lies in a shape, and makes shapes to try the rules on.
 * The annulus is built from two circle tests; the others compare coordinates directly. The polygon
 * and ellipse tests multiply out instead of dividing, so quarter-pixel input meets no rounding.
 * FromRows and RandomPolygon supply the shapes, and nothing is kept between calls.
 */
#include "tests/support/LiteralRegions.h"

#include <cmath>
#include <type_traits>

namespace tkv::testing {

bool LiteralBoxHolds(const BoxShape& box, double x, double y) {
  const double x0 = box.Centre.X - box.Width / 2, x1 = box.Centre.X + box.Width / 2;
  const double y0 = box.Centre.Y - box.Height / 2, y1 = box.Centre.Y + box.Height / 2;
  return x0 <= x && x < x1 && y0 < y && y <= y1;
}

bool LiteralCircleHolds(const CircleShape& circle, double x, double y) {
  const double dx = x - circle.Centre.X, dy = y - circle.Centre.Y;
  return dx * dx + dy * dy < circle.Radius * circle.Radius;
}

int LiteralUprightEllipseSide(const EllipseShape& ellipse, double x, double y) {
  // The sign and whole half turns drop out: -270 gives 270, then 90, so the axes swap, while 180
  // gives 0. Any angle that is no multiple of 90 would be treated as unturned.
  const double turn = std::fmod(std::fabs(ellipse.Angle), 180.0);
  const bool sideways = turn == 90;
  const double a = sideways ? ellipse.RadiusY : ellipse.RadiusX;
  const double b = sideways ? ellipse.RadiusX : ellipse.RadiusY;
  const double dx = x - ellipse.Centre.X, dy = y - ellipse.Centre.Y;
  const double left = dx * dx * b * b + dy * dy * a * a, right = a * a * b * b;
  return left < right ? -1 : left > right ? 1 : 0;
}

// With radii 2 and 5, a centre at distance 2 belongs and one at distance 5 does not, as the circle
// test is strict.
bool LiteralAnnulusHolds(const AnnulusShape& annulus, double x, double y) {
  return LiteralCircleHolds({annulus.Centre, annulus.Outer}, x, y) &&
         !LiteralCircleHolds({annulus.Centre, annulus.Inner}, x, y);
}

bool LiteralPointHolds(const PointShape& point, int x, int y) {
  // A point at (10.5, 10.5) belongs to pixel x = 11, y = 10.
  return x - 0.5 <= point.Centre.X && point.Centre.X < x + 0.5 && y - 0.5 < point.Centre.Y &&
         point.Centre.Y <= y + 0.5;
}

bool LiteralPolygonHolds(const std::vector<ImagePoint>& vertices, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const ImagePoint& a = vertices[i];
    const ImagePoint& b = vertices[(i + 1) % vertices.size()];
    // Half-open in y, so a vertex between edges spanning 0 to 4 and 4 to 8 counts once at y = 4.
    // Horizontal edges never cross, so b.Y - a.Y is not zero below.
    const bool crosses = (a.Y < y && y <= b.Y) || (b.Y < y && y <= a.Y);
    if (!crosses) continue;
    // x < a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y), multiplied out by
    // (b.Y - a.Y) with the comparison turned when that is negative.
    const double left = (x - a.X) * (b.Y - a.Y);
    const double right = (y - a.Y) * (b.X - a.X);
    // For x = 3, y = 1 and the edge (4, 0) to (4, 2), -2 < 0 holds; with the edge reversed, 2 > 0
    // does.
    const bool rightOfX = b.Y > a.Y ? left < right : left > right;
    if (rightOfX) inside = !inside;
  }
  return inside;
}

Shape FromRows(const Shape& shape) {
  Shape mirrored = shape;
  const auto mirror = [](ImagePoint& p) { p.Y = 481 - p.Y; };
  std::visit(
      [&](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, PolygonShape>) {
          for (ImagePoint& vertex : s.Vertices) mirror(vertex);
        } else if constexpr (std::is_same_v<S, LineShape>) {
          mirror(s.Start);
          mirror(s.End);
        } else {
          mirror(s.Centre);
          // Mirroring reverses the sense of a turn; shapes without an angle skip this.
          if constexpr (requires { s.Angle; }) s.Angle = -s.Angle;
        }
      },
      mirrored);
  return mirrored;
}

PolygonShape RandomPolygon(std::mt19937_64& random, int maxVertices, double size) {
  std::uniform_int_distribution<int> count(3, maxVertices);
  std::uniform_int_distribution<int> cornerX(-100, 700), cornerY(-100, 540);
  std::uniform_int_distribution<int> step(0, static_cast<int>(size * 2));
  const double left = cornerX(random), top = cornerY(random);
  PolygonShape polygon;
  const int n = count(random);
  for (int i = 0; i < n; ++i)
    polygon.Vertices.push_back({left + step(random) / 2.0, top + step(random) / 2.0});
  return polygon;
}

}  // namespace tkv::testing
