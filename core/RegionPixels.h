#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/CountPlane.h"
#include "core/Region.h"

namespace tkv {

// Which pixels a shape holds, and nothing else: every measurement, mask,
// highlight and hit test goes through here. Pixel [x, y] is asked about at
// its centre (x, y), in image coordinates (y = 1 the bottom row, Region.h).
//
// - Round shapes (circle, ellipse, annulus) hold a pixel when its centre lies
//   strictly inside, so they are symmetric about a centre on the pixel grid
//   and equal astropy-regions' to_mask(mode='center') on the FITS file the
//   program exports, pixel for pixel: a circle holds
//   (x - xc)^2 + (y - yc)^2 < r^2; an ellipse u^2 / a^2 + v^2 / b^2 < 1 in its
//   own turned frame (u along its first axis); an annulus the centres strictly
//   inside its outer circle and not strictly inside its inner one, so a centre
//   on the inner circle belongs to the ring (astropy's outer XOR inner). For
//   example circle(320,240,5) holds 69 pixels, 3-4-5 points on its edge not
//   among them, and its pixels' centroid is its centre.
// - Boxes (any angle) and polygons follow a half-open rule, like a
//   rasteriser's fill rule: a centre exactly on the boundary belongs only
//   where the boundary is a left or a top edge (the edge at the smaller x or
//   the larger y). Shapes that share an edge therefore never both hold, nor
//   both miss, a pixel on it, and a box whose sides fall on pixel centres or
//   pixel edges holds exactly width x height pixels: box(10,10,4,4,0) holds
//   x 8..11, y 9..12. A polygon holds the centres that the even-odd rule puts
//   inside: an edge from (x1, y1) to (x2, y2) is crossed when y1 < y <= y2 or
//   y2 < y <= y1 and x is less than the edge's x at height y. A box is
//   the polygon of its corners, worked out to the nearest 2^-24 of a pixel, so
//   that boxes side by side, worked out from different centres, meet on the
//   very same corners and share no pixel.
// - A point holds the one pixel whose square x - 0.5 <= x' < x + 0.5,
//   y - 0.5 < y' <= y + 0.5 holds it (the same half-open rule).
// - A line holds the pixels its profile samples (LineSampling.h), each once.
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

// The pixels of a shape, as spans, each run of pixels as one span.
PixelSpans ShapeSpans(const Shape& shape);

// Adds the spans of a shape to `spans`.
void AppendShapeSpans(const Shape& shape, PixelSpans& spans);

// Whether the point lies in the shape by the same rule, anywhere in the plane
// (not clipped): a pixel's centre gives the same answer as ShapeSpans. For a
// point and a line it asks whether the pixel under the point is held.
bool ShapeContainsPoint(const Shape& shape, double x, double y);

// Whether the shape holds pixel [x, y] (image coordinates); false for a pixel
// outside the image.
bool ShapeHoldsPixel(const Shape& shape, int x, int y);

// The corners of a box or a line in order around it, for drawing and for the
// pixel rule of a box: a line's is the box around it, its width across and
// half a pixel longer at each end. Empty for the round shapes, a point and a
// line of zero length; a polygon gives its own vertices.
std::vector<ImagePoint> ShapeOutline(const Shape& shape);

// A rough count, from the shape's size alone, of the units of work
// (WorkInterruption.h) that working out and measuring its pixels takes: the
// pixels of its bounding box on the image, and for a polygon its vertices
// times the rows it spans, for a line its samples. For a front end deciding
// whether to do the work on the spot or in the background.
std::int64_t EstimatedPixelWork(const Shape& shape);

// The number of pixels in the spans.
std::int64_t PixelCount(std::span<const PixelSpan> spans);

// Sets the cells of the spans' pixels to `value` in a grid of the image in
// file order (cell CountPlane::IndexOf(x, row)): the one place spans become a
// mask, of bytes, booleans or anything else.
template <typename Cell>
void MarkSpans(std::span<const PixelSpan> spans, Cell* cells, Cell value) {
  for (const PixelSpan& span : spans)
    for (Cell *cell = cells + CountPlane::IndexOf(span.X0, span.Y),
              *end = cells + CountPlane::IndexOf(span.X1, span.Y) + 1;
         cell != end; ++cell)
      *cell = value;
}

// One byte per pixel of the image, 1 where the spans hold it, 0 elsewhere.
std::vector<std::uint8_t> SpanMask(std::span<const PixelSpan> spans);

// The spans of the pixels marked (non-zero) in a mask of the image laid out
// as SpanMask's.
PixelSpans MaskSpans(std::span<const std::uint8_t> mask);

// Pixels gathered from any number of span lists, each once. They are kept
// on a mask, so however many lists there are and however they overlap this
// takes one image's worth of memory.
class PixelUnion {
 public:
  void Add(std::span<const PixelSpan> spans);
  bool Empty() const { return mask_.empty(); }
  PixelSpans Spans() const;

 private:
  std::vector<std::uint8_t> mask_;  // made at the first Add
};

// The pixels held by any of the span lists, each once.
PixelSpans UnionOfSpans(std::span<const PixelSpans> lists);

// The pixels of `spans` that `removed` does not hold.
PixelSpans SpansWithout(std::span<const PixelSpan> spans, std::span<const PixelSpan> removed);

}  // namespace tkv
