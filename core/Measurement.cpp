/*
 * Sums photon counts over runs of pixels and derives from the sums the mean, centroid, net signal
 * and differences between images, with their Poisson errors. MeasureSpans holds the one loop that
 * reads counts; shapes and regions reach it as spans. A RegionSet works out its excluded and
 * background pixels once, when it is made. Measure then takes a plane, measures the background
 * first and the regions one by one after it, and changes no member, so one set serves several
 * images.
 */
#include "core/Measurement.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/WorkInterruption.h"

namespace tkv {

// The spans must not overlap: a pixel lying in two of them is counted twice.
Measurement MeasureSpans(const CountPlane& plane, std::span<const PixelSpan> spans) {
  // Whole-number sums: the largest, sum(x * count) over the whole image, is
  // about 1.3e13, so every sum is exact in 64 bits and again as a double.
  std::int64_t pixels = 0, nonZero = 0;
  std::uint64_t photons = 0, sumX = 0, sumY = 0;
  std::uint16_t largest = 0;
  const std::uint16_t* counts = plane.Data();
  for (const PixelSpan& span : spans) {
    const std::uint16_t* row = counts + CountPlane::IndexOf(span.X0, span.Y);
    // X1 is the last pixel inside the span, so X0 = 10, X1 = 12 is 3 pixels.
    const int n = span.X1 - span.X0 + 1;
    std::uint64_t rowSum = 0, rowWeighted = 0;
    std::int64_t rowNonZero = 0;
    std::uint16_t rowLargest = 0;
    for (int i = 0; i < n; ++i) {
      const std::uint16_t c = row[i];
      rowSum += c;
      rowWeighted += static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(i);
      rowNonZero += c != 0;
      rowLargest = std::max(rowLargest, c);
    }
    pixels += n;
    nonZero += rowNonZero;
    photons += rowSum;
    // Offsets were weighted from the start of the span, so X0 is added back for the whole row.
    // With X0 = 10 and counts 2, 0, 3: rowSum is 5, rowWeighted 6, and 6 + 5 * 10 = 56 = 10 * 2 +
    // 12 * 3.
    sumX += rowWeighted + rowSum * static_cast<std::uint64_t>(span.X0);
    sumY += rowSum * static_cast<std::uint64_t>(span.Y);
    largest = std::max(largest, rowLargest);
  }

  Measurement m;
  m.Pixels = pixels;
  m.Photons = static_cast<std::int64_t>(photons);
  m.PhotonsError = std::sqrt(static_cast<double>(photons));
  m.NonZero = nonZero;
  m.Mean = MeanCount(m.Photons, pixels);
  // Without pixels `largest` is still 0, which would pass for a measured count. A region of dark
  // pixels does have a Max of 0, but no centroid.
  if (pixels > 0) m.Max = largest;
  if (photons > 0) {
    // sumY runs over plane rows; in image y each row r counts as 481 - r
    // (ImageCoordinates.h), which keeps the sum whole: one division of
    // exact sums.
    const std::uint64_t sumImageY = static_cast<std::uint64_t>(PlaneHeight + 1) * photons - sumY;
    m.CentroidX = static_cast<double>(sumX) / static_cast<double>(photons);
    m.CentroidY = static_cast<double>(sumImageY) / static_cast<double>(photons);
  }
  return m;
}

Measurement MeasureShape(const CountPlane& plane, const Shape& shape) {
  return MeasureSpans(plane, ShapeSpans(shape));
}

std::optional<double> MeanCount(std::int64_t photons, std::int64_t pixels) {
  if (pixels <= 0) return std::nullopt;
  return static_cast<double>(photons) / static_cast<double>(pixels);
}

std::optional<NetSignal> NetSignalOf(const Measurement& source, const Measurement& background) {
  if (background.Pixels <= 0) return std::nullopt;
  // Photons times pixels stay below 307,200 * 65,535 * 307,200 < 2^53: the
  // products and their difference are exact, as 64-bit integers and as doubles.
  const double scale = static_cast<double>(source.Pixels) / static_cast<double>(background.Pixels);
  NetSignal net;
  // The difference is signed, as a source may be fainter than its background. 100 photons on 10
  // pixels against 60 on 30 give (3000 - 600) / 30 = 80, with an error of sqrt(100 + 60 / 9),
  // about 10.3.
  net.Net =
      static_cast<double>(source.Photons * background.Pixels - background.Photons * source.Pixels) /
      static_cast<double>(background.Pixels);
  net.Error = std::sqrt(static_cast<double>(source.Photons) +
                        static_cast<double>(background.Photons) * scale * scale);
  return net;
}

ImageComparison CompareImages(const Measurement& image1, const Measurement& image2,
                              std::optional<std::int64_t> image3Photons) {
  ImageComparison comparison;
  comparison.Difference = image1.Photons - image2.Photons;
  comparison.DifferenceError = std::sqrt(static_cast<double>(image1.Photons + image2.Photons));
  if (image3Photons) comparison.Removed = image1.Photons - *image3Photons;
  return comparison;
}

RegionSet::RegionSet(std::vector<Region> regions) : regions_(std::move(regions)) {
  PixelUnion excluded, background;
  PixelSpans spans;
  for (const Region& region : regions_) {
    // Other regions get their spans in AppendSpansOf, at each measurement.
    if (!region.Exclude && !region.Background) continue;
    spans.clear();
    AppendShapeSpans(region.Geometry, spans);
    (region.Exclude ? excluded : background).Add(spans);
  }
  excludedSpans_ = excluded.Spans();
  // Taken before the exclusions are cut out: a background they cover entirely still counts as one,
  // but has no pixels, so NetSignalOf yields nothing.
  hasBackground_ = !background.Empty();
  if (hasBackground_) backgroundSpans_ = SpansWithout(background.Spans(), excludedSpans_);
}

// Adds to `spans` without clearing it, so that Measure can reuse one buffer. `index` is not
// checked and must be below Size().
void RegionSet::AppendSpansOf(std::size_t index, PixelSpans& spans) const {
  const Region& region = regions_[index];
  if (region.Exclude) return;
  if (excludedSpans_.empty()) {
    AppendShapeSpans(region.Geometry, spans);
    return;
  }
  const PixelSpans kept = SpansWithout(ShapeSpans(region.Geometry), excludedSpans_);
  spans.insert(spans.end(), kept.begin(), kept.end());
}

PixelSpans RegionSet::SpansOf(std::size_t index) const {
  PixelSpans spans;
  AppendSpansOf(index, spans);
  return spans;
}

PoissonEstimates EstimatesOf(const RegionMeasurement& measurement) {
  const Measurement& values = measurement.Values;
  return EstimatePoisson({values.Photons, values.Pixels}, measurement.Background,
                         measurement.Confidence);
}

std::vector<RegionMeasurement> RegionSet::Measure(const CountPlane& plane,
                                                  double confidence) const {
  if (const ConfidenceProblem problem = CheckConfidence(confidence);
      problem != ConfidenceProblem::None)
    throw std::invalid_argument(ConfidenceProblemMessage(problem));
  std::vector<RegionMeasurement> results;
  results.reserve(regions_.size());
  std::optional<Measurement> background;
  if (hasBackground_) background = MeasureSpans(plane, backgroundSpans_);
  PixelSpans spans;
  for (std::size_t i = 0; i < regions_.size(); ++i) {
    if (regions_[i].Exclude) continue;
    spans.clear();
    AppendSpansOf(i, spans);
    RegionMeasurement& result = results.emplace_back();
    // Exclusions get no result, so positions in `results` can differ from region indices: for an
    // exclusion followed by two regions, the results carry Index 1 and 2.
    result.Index = i;
    result.Values = MeasureSpans(plane, spans);
    result.Confidence = confidence;
    // Grows with the region's size, and is not zero even for an empty one: 400 pixels count as
    // 116, none as 16.
    NoteWork(PixelCount(spans) / 4 + 16);
    if (background && !regions_[i].Background) {
      result.Net = NetSignalOf(result.Values, *background);
      // Set only along with Net, so a result has both or neither.
      if (result.Net) result.Background = PixelCounts{background->Photons, background->Pixels};
    }
  }
  return results;
}

}  // namespace tkv
