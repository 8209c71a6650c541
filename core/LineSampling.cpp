#include "core/LineSampling.h"

#include <algorithm>

namespace tkv {

namespace {

// The whole number nearest v, held within [lo, hi].
std::int64_t WholeWithin(double v, std::int64_t lo, std::int64_t hi) {
  if (!(v > static_cast<double>(lo))) return lo;
  if (!(v < static_cast<double>(hi))) return hi;
  return static_cast<std::int64_t>(v);
}

// The first j of [0, n) for which pred holds, pred being false and then true.
template <typename Pred>
std::int64_t FirstTrue(std::int64_t n, Pred pred) {
  std::int64_t lo = 0, hi = n;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (pred(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

}  // namespace

LineSampling::Linspace::Linspace(double start, double stop, std::int64_t num)
    : start_(start), stop_(stop), delta_(stop - start) {
  if (num > 1) {
    last_ = num - 1;
    spaced_ = true;
    div_ = static_cast<double>(num - 1);
    step_ = delta_ / div_;
  }
}

LineSampling::LineSampling(const LineShape& line) {
  // Array rows and columns: row 0 the top row (y = 480), column 0 x = 1.
  const double startRow = PlaneHeight - line.Start.Y, startCol = line.Start.X - 1;
  const double endRow = PlaneHeight - line.End.Y, endCol = line.End.X - 1;
  const double dRow = endRow - startRow, dCol = endCol - startCol;
  const double theta = std::atan2(dRow, dCol);
  length_ = std::hypot(dRow, dCol);
  // Beyond the sizes CheckRegion lets through (or not a number) a line is
  // not sampled at all.
  constexpr double Largest = 1e9;
  if (!(length_ < Largest && line.Width < Largest)) return;
  steps_ = static_cast<std::int64_t>(std::ceil(length_ + 1));
  lineRows_ = Linspace(startRow, endRow, steps_);
  lineColumns_ = Linspace(startCol, endCol, steps_);
  // The across-samples span (w - 1) pixels, and lie at most a pixel apart.
  double span = 0;
  if (line.Width >= 1) {
    span = line.Width - 1;
    across_ = static_cast<std::int64_t>(std::ceil(span)) + 1;
  } else {
    across_ = line.Width > 0 ? 1 : 0;
  }
  colWidth_ = span * std::sin(-theta) / 2;
  rowWidth_ = span * std::cos(theta) / 2;
  direction_ = {dRow, dCol};
  start_ = {startRow, startCol};
}

double LineSampling::StepDistance(std::int64_t k) const {
  return steps_ > 1 ? length_ * static_cast<double>(k) / static_cast<double>(steps_ - 1) : 0.0;
}

ImagePoint LineSampling::StepCentre(std::int64_t k) const {
  return {lineColumns_[k] + 1, PlaneHeight - lineRows_[k]};
}

std::pair<std::int64_t, std::int64_t> LineSampling::OnImage(const Linspace& rows,
                                                            const Linspace& columns) const {
  if (across_ <= AcrossLookedAtWhole) return {0, across_};
  // The samples run monotonically across, so those whose pixel index lies in
  // [0, size) along one axis are a range of j.
  const auto range = [&](const Linspace& samples, double size) {
    const auto index = [&](std::int64_t j) { return PixelIndex(samples[j]); };
    if (samples[across_ - 1] >= samples[0])
      return std::pair{FirstTrue(across_, [&](std::int64_t j) { return index(j) >= 0; }),
                       FirstTrue(across_, [&](std::int64_t j) { return index(j) >= size; })};
    return std::pair{FirstTrue(across_, [&](std::int64_t j) { return index(j) < size; }),
                     FirstTrue(across_, [&](std::int64_t j) { return index(j) < 0; })};
  };
  const auto inRows = range(rows, PlaneHeight);
  const auto inColumns = range(columns, PlaneWidth);
  // One sample of margin at each end: the caller checks every sample anyway.
  const std::int64_t first = std::max<std::int64_t>(std::max(inRows.first, inColumns.first) - 1, 0);
  const std::int64_t last = std::min(std::min(inRows.second, inColumns.second) + 1, across_);
  return {first, std::max(first, last)};
}

std::pair<std::int32_t, std::int32_t> LineSampling::PlaneRowsReached() const {
  if (steps_ == 0) return {1, 0};
  const double a = lineRows_[0], b = lineRows_[steps_ - 1], reach = std::fabs(rowWidth_) + 1;
  const auto row = [](double arrayRow) {
    return static_cast<std::int32_t>(WholeWithin(PixelIndex(arrayRow) + 1, 1, PlaneHeight));
  };
  const double lowest = std::min(a, b) - reach, highest = std::max(a, b) + reach;
  if (highest < -1 || lowest > PlaneHeight + 1) return {1, 0};
  return {row(lowest), row(highest)};
}

bool LineSampling::SamplesPixel(std::int64_t x, std::int64_t row) const {
  if (steps_ == 0 || across_ == 0) return false;
  const double pixelRow = static_cast<double>(row - 1), pixelCol = static_cast<double>(x - 1);
  // Only samples within a pixel of the pixel's centre can fall on it, and
  // samples lie at most a pixel apart along and across: two either side of
  // the nearest are enough.
  double along = 0;
  if (steps_ > 1 && length_ > 0)
    along = ((pixelRow - start_.first) * direction_.first +
             (pixelCol - start_.second) * direction_.second) /
            (length_ * length_) * static_cast<double>(steps_ - 1);
  const std::int64_t kFirst = WholeWithin(std::floor(along) - 2, 0, steps_ - 1);
  const std::int64_t kLast = WholeWithin(std::ceil(along) + 2, 0, steps_ - 1);
  const double widthSquared = 4 * (rowWidth_ * rowWidth_ + colWidth_ * colWidth_);
  for (std::int64_t k = kFirst; k <= kLast; ++k) {
    const double lineRow = lineRows_[k], lineCol = lineColumns_[k];
    double across = 0;
    if (across_ > 1 && widthSquared > 0)
      across = ((pixelRow - (lineRow - rowWidth_)) * 2 * rowWidth_ +
                (pixelCol - (lineCol - colWidth_)) * 2 * colWidth_) /
               widthSquared * static_cast<double>(across_ - 1);
    const std::int64_t jFirst = WholeWithin(std::floor(across) - 2, 0, across_ - 1);
    const std::int64_t jLast = WholeWithin(std::ceil(across) + 2, 0, across_ - 1);
    const Linspace rows = AcrossRows(lineRow), columns = AcrossColumns(lineCol);
    for (std::int64_t j = jFirst; j <= jLast; ++j)
      if (PixelIndex(rows[j]) == pixelRow && PixelIndex(columns[j]) == pixelCol) return true;
  }
  return false;
}

}  // namespace tkv
