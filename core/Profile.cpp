/*
 * Adds up the photon counts of a plane in two ways: step by step along a line, and by column and
 * by row over a shape. LineSampling picks the pixels for the line and ShapeSpans those for the
 * shape, so the pixel rules are not repeated here. The sums are whole numbers, so the order of
 * adding does not affect them.
 */
#include "core/Profile.h"

#include <algorithm>

#include "core/ImageCoordinates.h"
#include "core/LineSampling.h"
#include "core/RegionPixels.h"

namespace tkv {

std::vector<ProfileStep> LineProfile(const CountPlane& plane, const LineShape& line) {
  const LineSampling sampling(line);
  std::vector<ProfileStep> steps(static_cast<std::size_t>(sampling.Steps()));
  const std::uint16_t* counts = plane.Data();
  // Counts the samples beyond the image too, unlike Pixels. With 3 samples across, one of them off
  // the image and counts of 4 and 5 under the others, Photons is 9, Pixels 2 and Mean 3.
  const auto across = static_cast<double>(sampling.Across());
  for (std::int64_t k = 0; k < sampling.Steps(); ++k) {
    ProfileStep& step = steps[static_cast<std::size_t>(k)];
    step.Distance = sampling.StepDistance(k);
    step.Centre = sampling.StepCentre(k);
    sampling.ForEachPixelOfStep(k, [&](std::int32_t x, std::int32_t row) {
      step.Photons += counts[CountPlane::IndexOf(x, row)];
      ++step.Pixels;
    });
    // One division of exact sums, over every sample (np.mean).
    if (sampling.Across() > 0) step.Mean = static_cast<double>(step.Photons) / across;
  }
  return steps;
}

Projections ProjectShape(const CountPlane& plane, const Shape& shape) {
  const PixelSpans spans = ShapeSpans(shape);
  Projections result;
  if (spans.empty()) return result;
  // Starts from the opposite ends of the x range, so the first span replaces both.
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
      // With spans in rows 10 to 12, row 12 goes to element 0 and row 10 to element 2.
      rows.Photons[bottom - span.Y] += count;
      ++rows.Pixels[bottom - span.Y];
    }
  }
  return result;
}

}  // namespace tkv
