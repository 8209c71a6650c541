#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/CountPlane.h"
#include "core/PoissonEstimates.h"
#include "core/Region.h"
#include "core/RegionPixels.h"

namespace tkv {

// What a region holds on one image. A value that does not exist is empty: the
// mean and the largest count of no pixels, the centroid of no photons.
struct Measurement {
  std::int64_t Pixels = 0;           // pixels inside the region (clipped to the image)
  std::int64_t Photons = 0;          // the sum of their counts
  double PhotonsError = 0;           // the Poisson uncertainty of Photons, sqrt(Photons)
  std::int64_t NonZero = 0;          // pixels holding at least one photon
  std::optional<double> Mean;        // Photons / Pixels
  std::optional<std::uint16_t> Max;  // the largest count
  // The photon-weighted centre: sum(x * count) / Photons, likewise y.
  std::optional<double> CentroidX;
  std::optional<double> CentroidY;

  friend bool operator==(const Measurement&, const Measurement&) = default;
};

// Measures the pixels of the spans on the plane.
Measurement MeasureSpans(const CountPlane& plane, std::span<const PixelSpan> spans);

// Measures the pixels a shape holds (the rule of RegionPixels.h).
Measurement MeasureShape(const CountPlane& plane, const Shape& shape);

// The mean of `photons` over `pixels`, empty when there are no pixels.
std::optional<double> MeanCount(std::int64_t photons, std::int64_t pixels);

// A source's signal above the background, by the usual aperture-photometry
// rule: the background's photons scaled by the ratio of the pixel counts
// A = A_src / A_bg are taken off, and the Poisson uncertainties of both add:
//   Net   = N_src - N_bg * A  = (N_src * A_bg - N_bg * A_src) / A_bg
//   Error = sqrt(N_src + N_bg * A^2)
// Net is worked out as the second form, one division of exact whole numbers,
// so that it is the double nearest the true value.
struct NetSignal {
  double Net = 0;
  double Error = 0;

  friend bool operator==(const NetSignal&, const NetSignal&) = default;
};

// The net signal of `source` against `background`; empty when the background
// holds no pixel (there is nothing to scale).
std::optional<NetSignal> NetSignalOf(const Measurement& source, const Measurement& background);

// One region across the program's images: Image 1 - Image 2 with its Poisson
// uncertainty sqrt(N1 + N2) and, after a difference, the photons the
// subtraction took from Image 1 inside the region, N1 - N3 (an exact count).
struct ImageComparison {
  std::int64_t Difference = 0;
  double DifferenceError = 0;
  std::optional<std::int64_t> Removed;

  friend bool operator==(const ImageComparison&, const ImageComparison&) = default;
};

// `image3Photons` is the region's photons in Image 3 when Image 3 is the
// result of a difference, and empty otherwise.
ImageComparison CompareImages(const Measurement& image1, const Measurement& image2,
                              std::optional<std::int64_t> image3Photons);

// A region's measurement and, when some region is the background, its net
// signal and the background's photons and pixels (both empty for a
// background region itself, and when the background holds no pixel), with the
// confidence level its Poisson estimates are wanted at. `Index` is the
// region's place in its RegionSet's Regions(), from 0.
struct RegionMeasurement {
  std::size_t Index = 0;
  Measurement Values;
  std::optional<NetSignal> Net;
  std::optional<PixelCounts> Background;
  double Confidence = DefaultConfidence;

  friend bool operator==(const RegionMeasurement&, const RegionMeasurement&) = default;
};

// The region's Poisson estimates (PoissonEstimates.h) at its confidence
// level. Worked out when asked for, not by RegionSet::Measure: a
// Kraft-Burrows-Nousek interval costs a few microseconds, far more than
// measuring a small region.
PoissonEstimates EstimatesOf(const RegionMeasurement& measurement);

// Regions to be measured on any number of images. Every region marked as
// background belongs to the background; when several are, the background is
// the pixels any of them holds, each once. Exclusion regions (Region::Exclude,
// DS9's leading "-") take their pixels out of every other region, the
// background included, and have no measurement of their own; a region marked
// both is an exclusion. The background and the excluded pixels are worked out
// when the set is made; the pixels of the other regions as each image is
// measured, so a set of many large regions never holds all their pixels at
// once.
class RegionSet {
 public:
  RegionSet() = default;
  explicit RegionSet(std::vector<Region> regions);

  // Every region, exclusions included, in the order given.
  const std::vector<Region>& Regions() const { return regions_; }
  std::size_t Size() const { return regions_.size(); }
  bool HasBackground() const { return hasBackground_; }
  const PixelSpans& BackgroundSpans() const { return backgroundSpans_; }
  // The pixels of every exclusion region, each once.
  const PixelSpans& ExcludedSpans() const { return excludedSpans_; }

  // The pixels region `index` is measured on: its shape's, less the excluded
  // ones. Empty for an exclusion region.
  PixelSpans SpansOf(std::size_t index) const;

  // One measurement for each region that is not an exclusion, in order, each
  // naming its region by Index, with the net signals when there is a
  // background, for Poisson estimates at `confidence`. Throws
  // std::invalid_argument for a level CheckConfidence refuses.
  std::vector<RegionMeasurement> Measure(const CountPlane& plane,
                                         double confidence = DefaultConfidence) const;

 private:
  void AppendSpansOf(std::size_t index, PixelSpans& spans) const;

  std::vector<Region> regions_;
  bool hasBackground_ = false;
  PixelSpans backgroundSpans_;
  PixelSpans excludedSpans_;
};

}  // namespace tkv
