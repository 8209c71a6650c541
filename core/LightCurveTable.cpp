#include "core/LightCurveTable.h"

#include <stdexcept>
#include <unordered_map>

#include "core/Measurement.h"
#include "core/PoissonEstimates.h"

namespace tkv {

namespace {

template <typename T>
TableField Optional(const std::optional<T>& value) {
  if (!value) return std::monostate{};
  return *value;
}

TableField Lower(const std::optional<CountInterval>& interval) {
  if (!interval) return std::monostate{};
  return interval->Lower;
}

TableField Upper(const std::optional<CountInterval>& interval) {
  if (!interval) return std::monostate{};
  return interval->Upper;
}

TableField Count(std::size_t n) {
  return static_cast<std::int64_t>(n);
}

}  // namespace

namespace {

void CheckLevel(double confidence) {
  if (const ConfidenceProblem problem = CheckConfidence(confidence);
      problem != ConfidenceProblem::None)
    throw std::invalid_argument(ConfidenceProblemMessage(problem));
}

// What a point's Poisson numbers depend on, besides the level.
struct PointCounts {
  PixelCounts Source;
  std::optional<PixelCounts> Background;

  friend bool operator==(const PointCounts&, const PointCounts&) = default;
};

struct PointCountsHash {
  std::size_t operator()(const PointCounts& c) const {
    std::size_t hash = std::hash<std::int64_t>()(c.Source.Photons);
    const auto mix = [&hash](std::int64_t v) {
      hash ^= std::hash<std::int64_t>()(v) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(c.Source.Pixels);
    mix(c.Background ? c.Background->Photons : -1);
    mix(c.Background ? c.Background->Pixels : -1);
    return hash;
  }
};

// The point with its Poisson numbers given by `estimate(counts)`.
template <typename Estimate>
LightCurvePoint PointOf(const SeriesPhotons& photons, std::size_t row, std::size_t region,
                        const LightCurveOptions& options, Estimate&& estimate) {
  LightCurvePoint point;
  point.Row = row;
  point.Frames = photons.Bins[row];
  point.Time = options.Timing.TimeOf(point.Frames);
  point.Region = region;
  point.Pixels = photons.Pixels[region];
  point.Photons = photons.PhotonsOf(row, region);
  const std::size_t frames = photons.FramesRead[row];
  if (frames == 0) return point;  // nothing was read: nothing to estimate

  PointCounts counts{{point.Photons, point.Pixels}, std::nullopt};
  if (photons.HasBackground && !photons.IsBackground[region] && photons.BackgroundPixels > 0)
    counts.Background = PixelCounts{photons.BackgroundPhotons[row], photons.BackgroundPixels};
  const PoissonEstimates& estimates = estimate(counts);
  point.PhotonsInterval = estimates.Photons;
  if (counts.Background) {
    Measurement source, background;
    source.Pixels = counts.Source.Pixels;
    source.Photons = counts.Source.Photons;
    background.Pixels = counts.Background->Pixels;
    background.Photons = counts.Background->Photons;
    if (const std::optional<NetSignal> net = NetSignalOf(source, background)) point.Net = net->Net;
    point.NetInterval = estimates.Net;
    point.Significance = estimates.Significance;
  }
  if (options.Timing.IntervalSeconds) {
    const double exposure = static_cast<double>(frames) * *options.Timing.IntervalSeconds;
    point.Rate = static_cast<double>(point.Photons) / exposure;
    if (point.PhotonsInterval)
      point.RateInterval = CountInterval{point.PhotonsInterval->Lower / exposure,
                                         point.PhotonsInterval->Upper / exposure};
  }
  return point;
}

}  // namespace

LightCurvePoint LightCurvePointOf(const SeriesPhotons& photons, std::size_t row, std::size_t region,
                                  const LightCurveOptions& options) {
  CheckLevel(options.Confidence);
  PoissonEstimates estimates;
  return PointOf(
      photons, row, region, options, [&](const PointCounts& counts) -> const PoissonEstimates& {
        estimates = EstimatePoisson(counts.Source, counts.Background, options.Confidence);
        return estimates;
      });
}

std::vector<LightCurvePoint> LightCurvePoints(const SeriesPhotons& photons,
                                              const LightCurveOptions& options) {
  CheckLevel(options.Confidence);
  std::unordered_map<PointCounts, PoissonEstimates, PointCountsHash> known;
  const auto estimate = [&](const PointCounts& counts) -> const PoissonEstimates& {
    auto [at, fresh] = known.try_emplace(counts);
    if (fresh) at->second = EstimatePoisson(counts.Source, counts.Background, options.Confidence);
    return at->second;
  };
  std::vector<LightCurvePoint> points;
  points.reserve(photons.Bins.size() * photons.Regions);
  for (std::size_t row = 0; row < photons.Bins.size(); ++row)
    for (std::size_t region = 0; region < photons.Regions; ++region)
      if (region >= photons.IsExcluded.size() || !photons.IsExcluded[region])
        points.push_back(PointOf(photons, row, region, options, estimate));
  return points;
}

TableRow LightCurveHeader(bool withRate) {
  TableRow header;
  for (const char* name : {"bin", "first", "last", "time", "region", "name", "pixels", "photons",
                           "photons_lo", "photons_hi", "net", "net_lo", "net_hi", "significance"})
    header.emplace_back(std::string(name));
  if (withRate)
    for (const char* name : {"rate", "rate_lo", "rate_hi"}) header.emplace_back(std::string(name));
  return header;
}

TableRow LightCurveRow(const LightCurvePoint& point, const Region& region, bool withRate) {
  TableRow row = {Count(point.Row + 1),
                  Count(point.Frames.First),
                  Count(point.Frames.Last),
                  point.Time,
                  Count(point.Region + 1),
                  region.Name,
                  point.Pixels,
                  point.Photons,
                  Lower(point.PhotonsInterval),
                  Upper(point.PhotonsInterval),
                  Optional(point.Net),
                  Lower(point.NetInterval),
                  Upper(point.NetInterval),
                  Optional(point.Significance)};
  if (withRate) {
    row.push_back(Optional(point.Rate));
    row.push_back(Lower(point.RateInterval));
    row.push_back(Upper(point.RateInterval));
  }
  return row;
}

std::string LightCurveCsv(std::span<const LightCurvePoint> points, std::span<const Region> regions,
                          bool withRate) {
  std::string text = FormatTableLine(LightCurveHeader(withRate), TableSeparator::Comma);
  for (const LightCurvePoint& point : points)
    text += FormatTableLine(LightCurveRow(point, regions[point.Region], withRate),
                            TableSeparator::Comma);
  return text;
}

TableRow ChangePointHeader() {
  TableRow header;
  for (const char* name : {"region", "name", "bin", "first", "last", "time", "photons", "p_value",
                           "baseline_photons", "baseline_frames"})
    header.emplace_back(std::string(name));
  return header;
}

TableRow ChangePointRow(const ChangePoint& change, const SeriesPhotons& photons,
                        const Region& region, const FrameTiming& timing) {
  const BinFrames& frames = photons.Bins[change.Row];
  return {Count(change.Region + 1),
          region.Name,
          Count(change.Row + 1),
          Count(frames.First),
          Count(frames.Last),
          timing.TimeOf(frames),
          photons.PhotonsOf(change.Row, change.Region),
          change.PValue,
          change.BaselinePhotons,
          Count(change.BaselineFrames)};
}

}  // namespace tkv
