/*
 * Turns the photon sums of a light curve into points with intervals, net signal, significance and
 * rate, and turns points and change points into table rows and CSV text. LightCurvePointOf and
 * LightCurvePoints both check the confidence level and then build points through PointOf, which is
 * handed the estimator: the one works each estimate out, the other keeps those it has already
 * made. Long tables are cut into consecutive parts for several threads. Each part writes only to
 * its own piece, and the pieces are joined in part order, so the order of the lines does not
 * depend on the number of cores.
 */
#include "core/LightCurveTable.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "core/Measurement.h"
#include "core/PoissonEstimates.h"

namespace tkv {

namespace {

// A value that does not apply becomes std::monostate, not 0, so it cannot be taken for a measured
// zero.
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
  // Part of the key because the same source counts over another background give other net numbers.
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
    // -1 marks a missing background. A clash of hashes costs only time, since operator== compares
    // the optional itself.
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
  // Returning here also keeps the exposure below from being 0 and dividing the rate.
  if (frames == 0) return point;  // nothing was read: nothing to estimate

  // A background region is not measured against itself, and a background of no pixels has no area
  // to scale by; in both cases the net numbers stay empty.
  PointCounts counts{{point.Photons, point.Pixels}, std::nullopt};
  if (photons.HasBackground && !photons.IsBackground[region] && photons.BackgroundPixels > 0)
    counts.Background = PixelCounts{photons.BackgroundPhotons[row], photons.BackgroundPixels};
  // The reference points into storage the estimator keeps, so it is used up before the estimator
  // is called again.
  const PoissonEstimates& estimates = estimate(counts);
  point.PhotonsInterval = estimates.Photons;
  if (counts.Background) {
    Measurement source, background;
    source.Pixels = counts.Source.Pixels;
    source.Photons = counts.Source.Photons;
    background.Pixels = counts.Background->Pixels;
    background.Photons = counts.Background->Photons;
    // With 30 photons in 100 pixels and 40 in 400 background pixels, the net is 30 - 40 * 100 /
    // 400 = 20.
    if (const std::optional<NetSignal> net = NetSignalOf(source, background)) point.Net = net->Net;
    point.NetInterval = estimates.Net;
    point.Significance = estimates.Significance;
  }
  if (options.Timing.IntervalSeconds) {
    // Only frames read count: a row of 10 with 2 skipped, at 0.5 s each, has 4 s, so 20 photons
    // give a rate of 5.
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
  // Declared outside the lambda, which returns a reference to it; a local of the lambda would be
  // gone by the time PointOf reads it.
  PoissonEstimates estimates;
  return PointOf(
      photons, row, region, options, [&](const PointCounts& counts) -> const PoissonEstimates& {
        estimates = EstimatePoisson(counts.Source, counts.Background, options.Confidence);
        return estimates;
      });
}

namespace {

// Runs part(i) for i in 0..parts-1, the first on this thread and the others
// on threads of their own: a light curve of many rows is worked out on
// every core.
void InParts(std::size_t parts, const std::function<void(std::size_t)>& part) {
  std::vector<std::thread> others;
  // One slot per part, made before any thread starts, so no lock is needed. There must be at least
  // one part, as run(0) always runs; PartsOf sees to that.
  std::vector<std::exception_ptr> errors(parts);
  const auto run = [&](std::size_t i) {
    // An exception that left a thread's function would end the program, so it is kept and thrown
    // again on the calling thread.
    try {
      part(i);
    } catch (...) {
      errors[i] = std::current_exception();
    }
  };
  for (std::size_t i = 1; i < parts; ++i) others.emplace_back(run, i);
  run(0);
  // All threads are joined before anything is rethrown, because they use this function's locals.
  // If several parts failed, the lowest-numbered one's error is reported.
  for (std::thread& thread : others) thread.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

// The parts a table of `items` is cut into: one per core, each of a few
// thousand items at least, so that a short table starts no thread.
std::size_t PartsOf(std::size_t items) {
  // hardware_concurrency may return 0 when the number is not known.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // On 8 cores 10000 items make 10000 / 4096 = 2 parts; 4000 items would make 0, which is raised
  // to 1.
  return std::max<std::size_t>(1, std::min(cores, items / 4096));
}

}  // namespace

std::vector<LightCurvePoint> LightCurvePoints(const SeriesPhotons& photons,
                                              const LightCurveOptions& options) {
  CheckLevel(options.Confidence);
  const std::size_t rows = photons.Bins.size();
  const std::size_t parts = PartsOf(rows * photons.Regions);
  std::vector<std::vector<LightCurvePoint>> pieces(parts);
  InParts(parts, [&](std::size_t part) {
    // Each part has its own map, so threads share nothing they write; counts that occur in two
    // parts are worked out once in each.
    std::unordered_map<PointCounts, PoissonEstimates, PointCountsHash> known;
    const auto estimate = [&](const PointCounts& counts) -> const PoissonEstimates& {
      // One lookup both finds and inserts. References to the elements of an unordered_map outlast
      // later insertions, so returning one is sound.
      auto [at, fresh] = known.try_emplace(counts);
      if (fresh) at->second = EstimatePoisson(counts.Source, counts.Background, options.Confidence);
      return at->second;
    };
    std::vector<LightCurvePoint>& points = pieces[part];
    // One part's end is the next one's start by the same formula, so no row is lost or doubled: 10
    // rows in 4 parts split at 2, 5 and 7. A region past the end of IsExcluded counts as not
    // excluded.
    for (std::size_t row = rows * part / parts; row < rows * (part + 1) / parts; ++row)
      for (std::size_t region = 0; region < photons.Regions; ++region)
        if (region >= photons.IsExcluded.size() || !photons.IsExcluded[region])
          points.push_back(PointOf(photons, row, region, options, estimate));
  });
  std::vector<LightCurvePoint> points = std::move(pieces.front());
  for (std::size_t part = 1; part < parts; ++part)
    points.insert(points.end(), pieces[part].begin(), pieces[part].end());
  return points;
}

// The names must stay in the order in which LightCurveRow lists its values, and both need the same
// withRate.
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
  // The three fields are added even when a point has no rate, so each line keeps as many columns
  // as the header.
  if (withRate) {
    row.push_back(Optional(point.Rate));
    row.push_back(Lower(point.RateInterval));
    row.push_back(Upper(point.RateInterval));
  }
  return row;
}

std::string LightCurveCsv(std::span<const LightCurvePoint> points, std::span<const Region> regions,
                          bool withRate) {
  const std::size_t parts = PartsOf(points.size());
  std::vector<std::string> pieces(parts);
  InParts(parts, [&](std::size_t part) {
    // A point's Region indexes the full list of regions, exclusions included, so `regions` must
    // not be narrowed to those that have rows.
    for (std::size_t i = points.size() * part / parts; i < points.size() * (part + 1) / parts; ++i)
      pieces[part] += FormatTableLine(LightCurveRow(points[i], regions[points[i].Region], withRate),
                                      TableSeparator::Comma);
  });
  std::string text = FormatTableLine(LightCurveHeader(withRate), TableSeparator::Comma);
  // The sizes are added up first so that the joined text is allocated once.
  std::size_t size = text.size();
  for (const std::string& piece : pieces) size += piece.size();
  text.reserve(size);
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// Names in the order of ChangePointRow's values; a change to one needs the same change in the
// other.
TableRow ChangePointHeader() {
  TableRow header;
  for (const char* name : {"region", "name", "bin", "first", "last", "time", "photons", "p_value",
                           "baseline_photons", "baseline_frames"})
    header.emplace_back(std::string(name));
  return header;
}

TableRow ChangePointRow(const ChangePoint& change, const SeriesPhotons& photons,
                        const Region& region, const FrameTiming& timing) {
  // Row and Region are indices from 0 into these photons, so `photons` must be the series the
  // change was found in; the table shows both from 1.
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
