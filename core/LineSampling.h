#pragma once

#include <bit>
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
//
// The sine, cosine and arctangent are the C library's. numpy on a processor
// with AVX-512 uses its own (Intel's SVML), which can differ in the last bit;
// where a sample then lies exactly on a pixel's edge (lines in directions
// such as (3, 4) with an even width), scikit-image there can take the
// neighbouring pixel for it. Without AVX-512 the two agree.
class LineSampling {
 public:
  // A line longer or wider than 1e9 pixels, or of numbers that are not
  // finite, has no steps (CheckRegion refuses such lines anyway).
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

  // The plane rows [first, last] that samples of the line can fall on, within
  // 1..480 (first > last when none can).
  std::pair<std::int32_t, std::int32_t> PlaneRowsReached() const;

  // Whether some sample of the line, on the image or not, falls on the pixel
  // (x, row) of the plane's rows (row may lie beyond 1..480, x beyond 1..640).
  bool SamplesPixel(std::int64_t x, std::int64_t row) const;

 private:
  // Samples across up to this many are all looked at; more are narrowed down
  // to those on the image by bisection.
  static constexpr std::int64_t AcrossLookedAtWhole = 64;

  // numpy.linspace(start, stop, num), one element at a time, each worked out
  // with numpy's operations in numpy's order.
  class Linspace {
   public:
    Linspace() = default;
    Linspace(double start, double stop, std::int64_t num);
    double operator[](std::int64_t i) const {
      if (i == last_) return stop_;
      const auto index = static_cast<double>(i);
      if (!spaced_) return index * delta_ + start_;           // num <= 1
      if (step_ == 0) return index / div_ * delta_ + start_;  // numpy divides first then
      return index * step_ + start_;
    }

   private:
    double start_ = 0, stop_ = 0, delta_ = 0, div_ = 0, step_ = 0;
    std::int64_t last_ = -1;  // the index that is `stop` itself (num > 1)
    bool spaced_ = false;
  };

  // The index of the pixel a sample coordinate falls on, floor(c + 0.5), as a
  // whole double. Truncation, then down one where it went up, is the floor
  // without a call to the maths library; beyond 2^52 a double is whole.
  static double PixelIndex(double coordinate) {
    const double v = coordinate + 0.5;
    if (!(std::fabs(v) < 4503599627370496.0)) return v;
    const auto whole = static_cast<double>(static_cast<std::int64_t>(v));
    return whole > v ? whole - 1 : whole;
  }

  // The samples across step k: array rows and columns.
  Linspace AcrossRows(double lineRow) const {
    return {lineRow - rowWidth_, lineRow + rowWidth_, across_};
  }
  Linspace AcrossColumns(double lineCol) const {
    return {lineCol - colWidth_, lineCol + colWidth_, across_};
  }
  // The samples [first, last) across that may fall on the image (a margin
  // included: each is checked again).
  std::pair<std::int64_t, std::int64_t> OnImage(const Linspace& rows,
                                                const Linspace& columns) const;

  Linspace lineRows_, lineColumns_;  // the steps' points of the line, array rows and columns
  std::pair<double, double> start_, direction_;  // (row, column) of the start, and end - start
  double length_ = 0;
  double rowWidth_ = 0, colWidth_ = 0;  // the offsets of the last sample across from the line
  std::int64_t steps_ = 0;
  std::int64_t across_ = 0;
};

template <typename Visit>
void LineSampling::ForEachPixelOfStep(std::int64_t k, Visit&& visit) const {
  const Linspace rows = AcrossRows(lineRows_[k]), columns = AcrossColumns(lineColumns_[k]);
  const auto [first, last] = OnImage(rows, columns);
  for (std::int64_t j = first; j < last; ++j) {
    const double pixelRow = PixelIndex(rows[j]), pixelCol = PixelIndex(columns[j]);
    if (pixelRow >= 0 && pixelRow < PlaneHeight && pixelCol >= 0 && pixelCol < PlaneWidth)
      visit(static_cast<std::int32_t>(pixelCol) + 1, static_cast<std::int32_t>(pixelRow) + 1);
  }
  // Eight units a step, one a sample, and the bisections' looks.
  NoteWork(last - first + 8 +
           (across_ > AcrossLookedAtWhole ? 8 * std::bit_width(static_cast<std::uint64_t>(across_))
                                          : 0));
}

}  // namespace tkv
