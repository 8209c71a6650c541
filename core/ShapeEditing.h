#pragma once

#include <cstddef>
#include <vector>

#include "core/Region.h"

namespace tkv {

// Shapes as the mouse makes them, in image coordinates: drawn from two
// points, moved, and resized by one of their handles. Pure geometry; the views
// map the mouse to image points and back (core/ImageCoordinates.h).

// Whether positions and sizes snap to the half-pixel grid (the default) or
// follow the mouse freely (Shift held).
enum class Snapping { Grid, Free };

// A point of the grid: x and y rounded to the nearest half pixel, so that a
// box between two of them has its sides on pixel edges or centres.
ImagePoint SnappedPoint(const ImagePoint& point, Snapping snapping);

// The shape a drag from `from` to `to` draws (both already snapped):
// - a box between two opposite corners;
// - a circle, an ellipse or an annulus from its centre: the circle's radius
//   reaches `to`, the ellipse's radii are the distances to `to` along x and
//   y, the annulus's outer radius reaches `to` and its inner one is half of
//   it;
// - a line from `from` to `to`, of width 1;
// - a point at `to`, on the centre of the pixel under it;
// - a polygon's first edge (a polygon takes its vertices one by one).
// On the grid, radii are whole half pixels, as centres are.
Shape DrawnShape(ShapeKind kind, const ImagePoint& from, const ImagePoint& to, Snapping snapping);

// Whether a drawn shape is worth adding: a box, circle, ellipse or annulus
// of some size, a line of some length, any point or polygon.
bool HasSize(const Shape& shape);

// The shape moved by (dx, dy); on the grid a point stays on a pixel centre.
Shape MovedShape(const Shape& shape, double dx, double dy, Snapping snapping);

// The handles of a shape, the points that resize it: a box's corners, a
// circle's rim point right of its centre, an ellipse's ends of its two axes
// (along the axis, then across), an annulus's inner then outer rim points
// right of its centre, a polygon's vertices, a line's ends, a point itself.
std::vector<ImagePoint> ShapeHandles(const Shape& shape);

// The shape with handle `handle` dragged to `to` (already snapped): a box's
// opposite corner stays and it keeps its angle; a radius reaches `to` (an
// ellipse's along its own axis); an annulus keeps its inner radius below its
// outer one by at least a half pixel; a vertex, an end or a point moves to
// `to`. A handle the shape does not have leaves it as it is.
Shape ResizedShape(const Shape& shape, std::size_t handle, const ImagePoint& to, Snapping snapping);

}  // namespace tkv
