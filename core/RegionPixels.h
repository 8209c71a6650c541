#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/Region.h"

namespace tkv {

// Which pixels a shape holds, and nothing else: every measurement, mask,
// highlight and hit test goes through here.
//
// Shapes are given in image coordinates (y = 1 the bottom row, Region.h);
// the rule is worked out on the planes' rows (ImageCoordinates.h), so "top"
// below is the top of the image as every view shows it, the larger y.
//
// The rule is half-open, like a rasteriser's fill rule: pixel [x, y] belongs
// to a shape when its centre (x, y) lies inside, and a centre exactly on the
// boundary belongs only where the boundary is a left or a top edge (the edge
// at the smaller x or the larger y). Shapes that share an edge therefore
// never both hold, nor both miss, a pixel on it, and a box whose sides fall on
// pixel centres or pixel edges holds exactly width x height pixels.
//
// - A box (any angle) and a line are the polygons of their corners
//   (ShapeOutline). For an unturned box this is x0 <= x < x1, y0 < y <= y1.
// - A circle holds the rows yc - r < y <= yc + r and, in each, the centres
//   xc - s <= x < xc + s with s = sqrt(r^2 - (y - yc)^2).
// - A polygon holds the centres that the even-odd rule puts inside: an edge
//   from (x1, y1) to (x2, y2) is crossed when y1 < y <= y2 or y2 < y <= y1 and
//   x is less than the edge's x at height y.
//
// Only pixels of the image (x 1..640, y 1..480) are held: shapes are clipped.

// The pixels [X0..X1] (both included) of plane row Y: row 1 is the top row,
// as planes, files and arrays hold them (image y = 481 - Y).
struct PixelSpan {
  std::int32_t Y = 0;
  std::int32_t X0 = 0;
  std::int32_t X1 = 0;

  friend bool operator==(const PixelSpan&, const PixelSpan&) = default;
};

// Spans ordered by row and, within a row, by x; never overlapping or empty.
using PixelSpans = std::vector<PixelSpan>;

// The pixels of a shape, as spans.
PixelSpans ShapeSpans(const Shape& shape);

// Adds the spans of a shape to `spans`.
void AppendShapeSpans(const Shape& shape, PixelSpans& spans);

// Adds the spans of the polygon through `vertices` given in plane rows
// (x, row), by the even-odd rule above.
void AppendPolygonSpans(std::span<const ImagePoint> vertices, PixelSpans& spans);

// Whether the point lies in the shape by the same rule, anywhere in the plane
// (not clipped): a pixel's centre gives the same answer as ShapeSpans.
bool ShapeContainsPoint(const Shape& shape, double x, double y);

// Whether the shape holds pixel [x, y] (image coordinates); false for a pixel
// outside the image.
bool ShapeHoldsPixel(const Shape& shape, int x, int y);

// The corners of a box or a line in order around it, for drawing and for the
// pixel rule; empty for a circle, a line of zero length, and a polygon gives
// its own vertices.
std::vector<ImagePoint> ShapeOutline(const Shape& shape);

// The number of pixels in the spans.
std::int64_t PixelCount(std::span<const PixelSpan> spans);

// One byte per pixel of the image, 1 where the spans hold it, at index
// CountPlane::IndexOf(x, row).
std::vector<std::uint8_t> SpanMask(std::span<const PixelSpan> spans);

// The spans of the pixels marked (non-zero) in a mask of the image laid out
// as SpanMask's.
PixelSpans MaskSpans(std::span<const std::uint8_t> mask);

// The pixels held by any of the span lists, each once.
PixelSpans UnionOfSpans(std::span<const PixelSpans> lists);

}  // namespace tkv
