#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/CountPlane.h"
#include "core/Region.h"
#include "core/WorkInterruption.h"

namespace tkv {

// How a line is sampled: the one rule behind a line's profile (Profile.h)
// and the pixels a line region holds (RegionPixels.h), which are the pixels
// its profile samples.
//
// It is scikit-image's profile_line(counts, src, dst, linewidth=w, order=0,
// mode='constant') on the counts as an array in file order, with
// src = (480 - y1, x1 - 1) and dst = (480 - y2, x2 - 1) in array (row,
// column), and worked out with the same floating-point operations in the same
// order, so that the samples fall on the same pixels:
//
// - along the line, n = ceil(length + 1) steps evenly spaced from one end to
//   the other, both included (numpy.linspace);
// - across it, at each step, samples evenly spaced over (w - 1) pixels,
//   centred on the line and perpendicular to it, with theta =
//   atan2(d_row, d_col): row offsets up to (w - 1) cos(theta) / 2, column
//   offsets up to (w - 1) sin(-theta) / 2. A whole width w takes w samples,
//   1 apart, as linewidth=w does; any other width takes ceil(w - 1) + 1,
//   the fewest that are no more than a pixel apart; a width of at most 1 takes
//   one sample on the line, and a width of 0 none;
// - a sample at (row, col) falls on the pixel whose centre is nearest,
//   floor(row + 0.5), floor(col + 0.5) (scipy's order-0 interpolation): the
//   pixel [x, y] takes the points x - 0.5 <= x' < x + 0.5,
//   y - 0.5 < y' <= y + 0.5, as a point region does; one outside the image
//   counts 0, as mode='constant' does.
//
// A line of zero length has one step, and its samples run across it as
// across a line drawn to the right (atan2(0, 0) = 0), as with scikit-image.
class LineSampling {
 public:
  explicit LineSampling(const LineShape& line);

  // The number of steps along the line, n.
  std::int64_t Steps() const { return steps_; }
  // The number of samples across each step.
  std::int64_t Across() const { return across_; }

  // The distance of step k from the line's start: k * length / (n - 1).
  double StepDistance(std::int64_t k) const;
  // The point of the line that step k is centred on, in image coordinates.
  ImagePoint StepCentre(std::int64_t k) const;

  // Calls visit(x, row) with the plane pixel under each sample of step k that
  // falls on the image (x 1..640, row 1..480), in order across the line. A
  // pixel under two samples is visited twice.
  template <typename Visit>
  void ForEachPixelOfStep(std::int64_t k, Visit&& visit) const;

  // Whether some sample of the line, on the image or not, falls on the pixel
  // (x, row) of the plane's rows (row may lie beyond 1..480, x beyond 1..640).
  bool SamplesPixel(std::int64_t x, std::int64_t row) const;

 private:
  // numpy.linspace(start, stop, num)[i], worked out as numpy does.
  static double Linspace(double start, double stop, std::int64_t num, std::int64_t i);
  // The index of the pixel a sample coordinate falls on, as a whole double.
  static double PixelIndex(double coordinate) { return std::floor(coordinate + 0.5); }

  // The array (row, column) of step k's point of the line.
  double LineRow(std::int64_t k) const { return Linspace(startRow_, endRow_, steps_, k); }
  double LineColumn(std::int64_t k) const { return Linspace(startCol_, endCol_, steps_, k); }
  // The samples [first, last) of step k that fall on the image.
  std::pair<std::int64_t, std::int64_t> OnImage(double row, double column) const;

  double startRow_ = 0, startCol_ = 0, endRow_ = 0, endCol_ = 0;
  double length_ = 0;
  double rowWidth_ = 0, colWidth_ = 0;  // the offsets of the last sample across from the line
  std::int64_t steps_ = 0;
  std::int64_t across_ = 0;
};

template <typename Visit>
void LineSampling::ForEachPixelOfStep(std::int64_t k, Visit&& visit) const {
  const double row = LineRow(k), column = LineColumn(k);
  const auto [first, last] = OnImage(row, column);
  for (std::int64_t j = first; j < last; ++j) {
    const double r = Linspace(row - rowWidth_, row + rowWidth_, across_, j);
    const double c = Linspace(column - colWidth_, column + colWidth_, across_, j);
    const double pixelRow = PixelIndex(r), pixelCol = PixelIndex(c);
    if (pixelRow >= 0 && pixelRow < PlaneHeight && pixelCol >= 0 && pixelCol < PlaneWidth)
      visit(static_cast<std::int32_t>(pixelCol) + 1, static_cast<std::int32_t>(pixelRow) + 1);
  }
  NoteWork(last - first + 8);
}

}  // namespace tkv
