#include "core/Profile.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/ImageCoordinates.h"
#include "core/Measurement.h"
#include "core/PolygonRule.h"
#include "core/RegionPixels.h"

namespace tkv {

namespace {

// The range of k for which step k can hold a pixel: the step covers the
// points whose distance along the line from its start lies in [k - 1/2,
// k + 1/2], and the image's pixel centres lie between the distances of its
// corner pixels. One step of margin on each side absorbs rounding.
std::pair<std::int64_t, std::int64_t> StepsReachingImage(const ImagePoint& start, double ux,
                                                         double uy, std::int64_t lastStep) {
  double nearest = 0, farthest = 0;
  bool first = true;
  for (const auto& [x, y] :
       {std::pair{1.0, 1.0}, std::pair{double(PlaneWidth), 1.0},
        std::pair{1.0, double(PlaneHeight)}, std::pair{double(PlaneWidth), double(PlaneHeight)}}) {
    const double along = (x - start.X) * ux + (y - start.Y) * uy;
    nearest = first ? along : std::min(nearest, along);
    farthest = first ? along : std::max(farthest, along);
    first = false;
  }
  const auto from = static_cast<std::int64_t>(std::floor(nearest - 0.5)) - 1;
  const auto to = static_cast<std::int64_t>(std::ceil(farthest + 0.5)) + 1;
  return {std::max<std::int64_t>(0, from), std::min(lastStep, to)};
}

}  // namespace

std::vector<ProfileStep> LineProfile(const CountPlane& plane, const LineShape& imageLine) {
  // Worked out on plane rows, where the pixel rule is; the steps' centres go
  // back to image coordinates.
  const LineShape line{{imageLine.Start.X, PlaneRowOfImageY(imageLine.Start.Y)},
                       {imageLine.End.X, PlaneRowOfImageY(imageLine.End.Y)},
                       imageLine.Width};
  const double dx = line.End.X - line.Start.X, dy = line.End.Y - line.Start.Y;
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return {};
  const double ux = dx / length, uy = dy / length;
  const double half = line.Width / 2;
  const double vx = -uy * half, vy = ux * half;
  const auto lastStep = static_cast<std::int64_t>(std::floor(length));
  const auto [first, last] = StepsReachingImage(line.Start, ux, uy, lastStep);

  // The edge between step j - 1 and step j, at distance j - 1/2: its two ends.
  // Each edge is worked out once and used by both steps it separates.
  const auto edge = [&](std::int64_t j) {
    const double along = static_cast<double>(j) - 0.5;
    const double bx = line.Start.X + along * ux, by = line.Start.Y + along * uy;
    return std::array<ImagePoint, 2>{ImagePoint{bx - vx, by - vy}, ImagePoint{bx + vx, by + vy}};
  };

  std::vector<ProfileStep> steps;
  if (first > last) return steps;
  steps.reserve(static_cast<std::size_t>(last - first + 1));
  std::array<ImagePoint, 2> before = edge(first);
  const std::uint16_t* counts = plane.Data();
  for (std::int64_t k = first; k <= last; ++k) {
    const std::array<ImagePoint, 2> after = edge(k + 1);
    const std::array<ImagePoint, 4> box = {before[0], after[0], after[1], before[1]};
    ProfileStep step;
    step.Distance = static_cast<std::int32_t>(k);
    step.Centre = {line.Start.X + static_cast<double>(k) * ux,
                   ImageYOfPlaneRow(line.Start.Y + static_cast<double>(k) * uy)};
    polygonrule::ForEachSpan(box, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
      const std::uint16_t* row = counts + CountPlane::IndexOf(x0, y);
      for (std::int32_t i = 0; i <= x1 - x0; ++i) step.Photons += row[i];
      step.Pixels += x1 - x0 + 1;
    });
    step.Mean = MeanCount(step.Photons, step.Pixels);
    steps.push_back(step);
    before = after;
  }
  return steps;
}

Projections ProjectShape(const CountPlane& plane, const Shape& shape) {
  const PixelSpans spans = ShapeSpans(shape);
  Projections result;
  if (spans.empty()) return result;
  std::int32_t left = PlaneWidth, right = 1;
  for (const PixelSpan& span : spans) {
    left = std::min(left, span.X0);
    right = std::max(right, span.X1);
  }
  // Spans run down the plane's rows; the rows' projection runs up the
  // image's y, from the bottom plane row.
  const std::int32_t top = spans.front().Y, bottom = spans.back().Y;
  Projection& columns = result.Columns;
  Projection& rows = result.Rows;
  columns.First = left;
  columns.Photons.assign(right - left + 1, 0);
  columns.Pixels.assign(right - left + 1, 0);
  rows.First = ImageYOfPlaneRow(bottom);
  rows.Photons.assign(bottom - top + 1, 0);
  rows.Pixels.assign(bottom - top + 1, 0);
  for (const PixelSpan& span : spans) {
    for (std::int32_t x = span.X0; x <= span.X1; ++x) {
      const std::uint16_t count = plane.At(x, span.Y);
      columns.Photons[x - left] += count;
      ++columns.Pixels[x - left];
      rows.Photons[bottom - span.Y] += count;
      ++rows.Pixels[bottom - span.Y];
    }
  }
  return result;
}

}  // namespace tkv
