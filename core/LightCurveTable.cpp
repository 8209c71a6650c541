#include "core/LightCurveTable.h"

#include <stdexcept>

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

LightCurvePoint LightCurvePointOf(const SeriesPhotons& photons, std::size_t row, std::size_t region,
                                  const LightCurveOptions& options) {
  if (const ConfidenceProblem problem = CheckConfidence(options.Confidence);
      problem != ConfidenceProblem::None)
    throw std::invalid_argument(ConfidenceProblemMessage(problem));
  LightCurvePoint point;
  point.Row = row;
  point.Frames = photons.Bins[row];
  point.Time = options.Timing.TimeOf(point.Frames);
  point.Region = region;
  point.Pixels = photons.Pixels[region];
  point.Photons = photons.PhotonsOf(row, region);
  const std::size_t frames = photons.FramesRead[row];
  if (frames == 0) return point;  // nothing was read: nothing to estimate

  const PixelCounts source{point.Photons, point.Pixels};
  std::optional<PixelCounts> background;
  if (photons.HasBackground && !photons.IsBackground[region] && photons.BackgroundPixels > 0)
    background = PixelCounts{photons.BackgroundPhotons[row], photons.BackgroundPixels};
  const PoissonEstimates estimates = EstimatePoisson(source, background, options.Confidence);
  point.PhotonsInterval = estimates.Photons;
  if (background) {
    Measurement src, bg;
    src.Pixels = source.Pixels;
    src.Photons = source.Photons;
    bg.Pixels = background->Pixels;
    bg.Photons = background->Photons;
    if (const std::optional<NetSignal> net = NetSignalOf(src, bg)) point.Net = net->Net;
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

std::vector<TableRow> LightCurveRows(const SeriesPhotons& photons, std::span<const Region> regions,
                                     const LightCurveOptions& options) {
  const bool withRate = options.Timing.IntervalSeconds.has_value();
  std::vector<TableRow> rows;
  rows.reserve(photons.Bins.size() * photons.Regions);
  for (std::size_t row = 0; row < photons.Bins.size(); ++row)
    for (std::size_t region = 0; region < photons.Regions; ++region)
      rows.push_back(LightCurveRow(LightCurvePointOf(photons, row, region, options),
                                   regions[region], withRate));
  return rows;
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
