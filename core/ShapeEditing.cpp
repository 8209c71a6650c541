/*
 * Makes and changes shapes from points in image coordinates, without keeping any state: an edit
 * returns a new shape and leaves the given one alone. ShapeHandles and ResizedShape work as a
 * pair, since the index of a handle in the first one's list tells the second which corner, radius,
 * vertex or end to change. Turned boxes and ellipses are measured along their own axes, from
 * AxesOf. Points are expected already snapped, but radii are snapped again, as the distance
 * between two grid points need not lie on the grid.
 */
#include "core/ShapeEditing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "core/RegionPixels.h"

namespace tkv {

namespace {

// The least radius an edit leaves an ellipse, and the least width of an
// annulus's ring: half a pixel, one step of the grid.
constexpr double kLeastRadius = 0.5;

// Doubling turns half pixels into whole numbers for the rounding: 3.3 becomes 6.6, then 7, then
// 3.5. Ties go away from zero, so 0.25 gives 0.5.
double Snap(double value, Snapping snapping) {
  return snapping == Snapping::Grid ? std::round(value * 2) / 2 : value;
}

double Distance(const ImagePoint& a, const ImagePoint& b) {
  return std::hypot(b.X - a.X, b.Y - a.Y);
}

// The centre of the pixel under a point, on the grid.
ImagePoint OnPixel(const ImagePoint& point, Snapping snapping) {
  if (snapping == Snapping::Free) return point;
  return {std::round(point.X), std::round(point.Y)};
}

// A shape's own axes: the unit vector along its x axis, turned by `angle`
// degrees counter-clockwise, and the one across it.
struct Axes {
  double AlongX, AlongY, AcrossX, AcrossY;
};

Axes AxesOf(double angle) {
  const double radians = angle * std::numbers::pi / 180;
  const double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c};
}

}  // namespace

ImagePoint SnappedPoint(const ImagePoint& point, Snapping snapping) {
  return {Snap(point.X, snapping), Snap(point.Y, snapping)};
}

Shape DrawnShape(ShapeKind kind, const ImagePoint& from, const ImagePoint& to, Snapping snapping) {
  switch (kind) {
    case ShapeKind::Circle:
      return CircleShape{from, Snap(Distance(from, to), snapping)};
    case ShapeKind::Ellipse:
      return EllipseShape{from, std::abs(to.X - from.X), std::abs(to.Y - from.Y), 0};
    case ShapeKind::Annulus: {
      // An outer radius of 2.5 gives an inner one of floor(2.5) / 2 = 1, and 0.5 gives 0.
      const double outer = Snap(Distance(from, to), snapping);
      // Half the outer radius, rounded down to the grid so that it stays
      // below the outer one.
      const double inner = snapping == Snapping::Grid ? std::floor(outer) / 2 : outer / 2;
      return AnnulusShape{from, inner, outer};
    }
    case ShapeKind::Line:
      return LineShape{from, to, 1};
    case ShapeKind::Polygon:
      return PolygonShape{{from, to}};
    case ShapeKind::Point:
      return PointShape{OnPixel(to, snapping)};
    case ShapeKind::Box:
      break;
  }
  return BoxShape{{(from.X + to.X) / 2, (from.Y + to.Y) / 2},
                  std::abs(to.X - from.X),
                  std::abs(to.Y - from.Y),
                  0};
}

bool HasSize(const Shape& shape) {
  if (const auto* box = std::get_if<BoxShape>(&shape)) return box->Width > 0 && box->Height > 0;
  if (const auto* circle = std::get_if<CircleShape>(&shape)) return circle->Radius > 0;
  if (const auto* ellipse = std::get_if<EllipseShape>(&shape))
    return ellipse->RadiusX > 0 && ellipse->RadiusY > 0;
  if (const auto* annulus = std::get_if<AnnulusShape>(&shape)) return annulus->Outer > 0;
  if (const auto* line = std::get_if<LineShape>(&shape)) return !(line->Start == line->End);
  return true;
}

Shape MovedShape(const Shape& shape, double dx, double dy, Snapping snapping) {
  auto move = [dx, dy](ImagePoint& p) {
    p.X += dx;
    p.Y += dy;
  };
  Shape moved = shape;
  std::visit(
      [&](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, PolygonShape>) {
          for (ImagePoint& vertex : s.Vertices) move(vertex);
        } else if constexpr (std::is_same_v<S, LineShape>) {
          move(s.Start);
          move(s.End);
        } else if constexpr (std::is_same_v<S, PointShape>) {
          move(s.Centre);
          // Rounded after the move, so on the grid a point at 10 moved by 0.4 stays at 10. Small
          // moves applied one after another to the result do not add up; they have to be measured
          // from the starting shape.
          s.Centre = OnPixel(s.Centre, snapping);
        } else {
          move(s.Centre);
        }
      },
      moved);
  return moved;
}

std::vector<ImagePoint> ShapeHandles(const Shape& shape) {
  if (const auto* circle = std::get_if<CircleShape>(&shape))
    return {{circle->Centre.X + circle->Radius, circle->Centre.Y}};
  if (const auto* ellipse = std::get_if<EllipseShape>(&shape)) {
    const Axes axes = AxesOf(ellipse->Angle);
    const ImagePoint& c = ellipse->Centre;
    return {{c.X + ellipse->RadiusX * axes.AlongX, c.Y + ellipse->RadiusX * axes.AlongY},
            {c.X + ellipse->RadiusY * axes.AcrossX, c.Y + ellipse->RadiusY * axes.AcrossY}};
  }
  if (const auto* annulus = std::get_if<AnnulusShape>(&shape))
    return {{annulus->Centre.X + annulus->Inner, annulus->Centre.Y},
            {annulus->Centre.X + annulus->Outer, annulus->Centre.Y}};
  if (const auto* line = std::get_if<LineShape>(&shape)) return {line->Start, line->End};
  if (const auto* polygon = std::get_if<PolygonShape>(&shape)) return polygon->Vertices;
  if (const auto* point = std::get_if<PointShape>(&shape)) return {point->Centre};
  return ShapeOutline(shape);  // a box's four corners
}

Shape ResizedShape(const Shape& shape, std::size_t handle, const ImagePoint& to,
                   Snapping snapping) {
  // Checked first because the polygon case below indexes its vertices with the handle directly.
  if (handle >= ShapeHandles(shape).size()) return shape;
  Shape resized = shape;
  if (auto* circle = std::get_if<CircleShape>(&resized)) {
    circle->Radius = Snap(Distance(circle->Centre, to), snapping);
  } else if (auto* ellipse = std::get_if<EllipseShape>(&resized)) {
    const Axes axes = AxesOf(ellipse->Angle);
    const double dx = to.X - ellipse->Centre.X, dy = to.Y - ellipse->Centre.Y;
    // Only the part of the drag along the handle's own axis counts: for an unturned ellipse,
    // handle 0 dragged to (3, 8) from the centre gives RadiusX 3. The absolute value below lets
    // the drag cross the centre.
    const double along =
        handle == 0 ? dx * axes.AlongX + dy * axes.AlongY : dx * axes.AcrossX + dy * axes.AcrossY;
    (handle == 0 ? ellipse->RadiusX : ellipse->RadiusY) =
        std::max(kLeastRadius, Snap(std::abs(along), snapping));
  } else if (auto* annulus = std::get_if<AnnulusShape>(&resized)) {
    const double radius = Snap(Distance(annulus->Centre, to), snapping);
    // std::clamp needs an upper bound no less than the lower one, hence the inner max for an Outer
    // under half a pixel. With Outer 5, dragging the inner rim to 7 stops at 4.5; with Inner 2,
    // dragging the outer rim to 1 stops at 2.5.
    if (handle == 0)
      annulus->Inner = std::clamp(radius, 0.0, std::max(0.0, annulus->Outer - kLeastRadius));
    else
      annulus->Outer = std::max(radius, annulus->Inner + kLeastRadius);
  } else if (auto* line = std::get_if<LineShape>(&resized)) {
    (handle == 0 ? line->Start : line->End) = to;
  } else if (auto* polygon = std::get_if<PolygonShape>(&resized)) {
    polygon->Vertices[handle] = to;
  } else if (auto* point = std::get_if<PointShape>(&resized)) {
    point->Centre = OnPixel(to, snapping);
  } else if (auto* box = std::get_if<BoxShape>(&resized)) {
    // The opposite corner stays; width and height are measured along the
    // box's own axes, so a turned box stays turned.
    const std::vector<ImagePoint> corners = ShapeOutline(shape);
    // Two corners further round is the opposite one, handle 3 facing corner 1; this needs
    // ShapeOutline to list the corners in order around the box.
    const ImagePoint fixed = corners[(handle + 2) % 4];
    const Axes axes = AxesOf(box->Angle);
    const double dx = to.X - fixed.X, dy = to.Y - fixed.Y;
    // For a box at 90 degrees with its fixed corner at (0, 0), dragging to (4, 2) gives width 2
    // and height 4. The middle of the diagonal is the centre at any angle, here (2, 1).
    box->Width = std::abs(dx * axes.AlongX + dy * axes.AlongY);
    box->Height = std::abs(dx * axes.AcrossX + dy * axes.AcrossY);
    box->Centre = {(fixed.X + to.X) / 2, (fixed.Y + to.Y) / 2};
  }
  return resized;
}

}  // namespace tkv
