#include "cli/SeriesCommands.h"

#include <limits>

#include "arith/Accumulation.h"
#include "arith/ChangePoint.h"
#include "arith/SeriesPass.h"
#include "cli/CodecLoader.h"
#include "cli/NumberOption.h"
#include "cli/OutputFile.h"
#include "cli/PairWorker.h"
#include "cli/ProgressBar.h"
#include "cli/ToolMessage.h"
#include "core/DecimalText.h"
#include "core/FileExtension.h"
#include "core/FrameSeries.h"
#include "core/LightCurveTable.h"
#include "core/PlaneStats.h"
#include "core/PoissonStatistics.h"
#include "core/RegionFile.h"
#include "core/SeriesError.h"

namespace tkv::tool {

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;

// Frame numbers as every whole-number option reads them.
CLI::Validator FrameNumber() {
  return WholeNumber(1, std::numeric_limits<std::int32_t>::max());
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The frames skipped, one line each, after the work.
void ListSkipped(const std::vector<SeriesError>& skipped, std::ostream& err) {
  for (const SeriesError& frame : skipped)
    err << ToolMessage(frame.FileName(), SeriesErrorText(frame) + " (skipped)") << '\n';
}

// Runs `work` with a progress bar of the frames on a terminal.
template <typename Work>
auto WithProgress(std::size_t frames, bool skipBadFrames, std::ostream& err, Work&& work) {
  ProgressBar bar(err, ProgressBar::StandardErrorIsTerminal(), static_cast<std::int64_t>(frames),
                  "frames");
  SeriesRunControl control;
  control.SkipBadFrames = skipBadFrames;
  control.Progress = [&bar](std::size_t done, std::size_t) {
    bar.SetDone(static_cast<std::int64_t>(done));
  };
  return work(control);
}

}  // namespace

struct SeriesCommands::Options {
  std::vector<std::string> frames;
  std::string output;
  std::int32_t first = 1;
  std::int32_t last = 0;
  bool skipBadFrames = false;
  // series
  std::string regions;
  std::int32_t bin = 1;
  std::int32_t moving = 0;
  std::string interval;
  std::string confidence;
  std::int32_t baseline = 5;
  std::string changes;
};

SeriesCommands::SeriesCommands() : options_(std::make_unique<Options>()) {}
SeriesCommands::~SeriesCommands() = default;

void SeriesCommands::AddTo(CLI::App& app) {
  Options& o = *options_;
  accumulate_ = app.add_subcommand(
      "accumulate", "The sum of frames of a series: TKV (held at 65,535) or FITS (32-bit)");
  accumulate_->add_option("FRAMES", o.frames, "folders, list files or TKV files, in order")
      ->required();
  accumulate_->add_option("--output", o.output, "TKV or FITS file to write ('-': standard output)")
      ->required()
      ->check(CLI::Validator(
          [](std::string& name) -> std::string {
            if (HasExtension(name, {".tkv", ".fits"}) || IsStandardOutput(name)) return {};
            return "'" + name + "' must end in .tkv or .fits";
          },
          "FILE (.tkv or .fits)"));
  accumulate_->add_option("--first", o.first, "first frame, from 1")->transform(FrameNumber());
  accumulate_->add_option("--last", o.last, "last frame (default: the last)")
      ->transform(FrameNumber());
  accumulate_->add_flag("--skip-bad-frames", o.skipBadFrames,
                        "leave out frames that cannot be read, and list them");

  series_ = app.add_subcommand(
      "series", "Photons of every region per bin of frames, with Poisson intervals, as CSV");
  series_->add_option("FRAMES", o.frames, "folders, list files or TKV files, in order")->required();
  series_->add_option("--regions", o.regions, "DS9 region file in image coordinates")->required();
  CLI::Option* bin = series_->add_option("--bin", o.bin, "frames summed in each row")
                         ->capture_default_str()
                         ->transform(FrameNumber());
  series_->add_option("--moving", o.moving, "rows of a moving sum of this many frames")
      ->transform(FrameNumber())
      ->excludes(bin);
  series_->add_option("--interval", o.interval, "seconds from one frame to the next (adds rates)")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            const std::optional<double> seconds = ReadRealNumber(text);
            if (seconds && *seconds > 0 && *seconds <= 1e9) return {};
            return "'" + text + "' is not a number of seconds above 0 (up to 1e9)";
          },
          "SECONDS"));
  o.confidence = DecimalToStr(DefaultConfidence);
  series_
      ->add_option("--confidence", o.confidence,
                   "confidence level of the Poisson intervals, above 0 and below 1")
      ->capture_default_str()
      ->check(ConfidenceLevel());
  series_->add_option("--baseline", o.baseline, "rows the change point is measured against")
      ->capture_default_str()
      ->transform(FrameNumber());
  series_->add_option("--first", o.first, "first frame, from 1")->transform(FrameNumber());
  series_->add_option("--last", o.last, "last frame (default: the last)")->transform(FrameNumber());
  series_->add_option("--output", o.output, "CSV file to write (default: standard output)");
  series_->add_option("--changes", o.changes, "CSV file for the change point of each region");
  series_->add_flag("--skip-bad-frames", o.skipBadFrames,
                    "leave out frames that cannot be read, and list them");
}

bool SeriesCommands::Chosen() const {
  return (accumulate_ && accumulate_->parsed()) || (series_ && series_->parsed());
}

int SeriesCommands::Run(std::ostream& out, std::ostream& err) const {
  if (accumulate_ && accumulate_->parsed()) return Accumulate(out, err);
  if (series_ && series_->parsed()) return Series(out, err);
  return Success;
}

int SeriesCommands::Accumulate(std::ostream& out, std::ostream& err) const {
  const Options& o = *options_;
  const FrameSeries series = OpenSeries(o.frames);
  const FrameRange range =
      FrameRange{static_cast<std::size_t>(o.first), static_cast<std::size_t>(o.last)}.Within(
          series.Size());
  const Accumulation sum = WithProgress(
      range.Count(), o.skipBadFrames, err,
      [&](const SeriesRunControl& control) { return AccumulateFrames(series, range, control); });
  ListSkipped(sum.Skipped, err);
  std::ostream& result = IsStandardOutput(o.output) ? err : out;
  if (HasExtension(o.output, {".fits"})) {
    // FITS keeps the whole 32-bit sum.
    WriteOutput(o.output, LoadedCodecs().EncodeSum(sum.Sum, sum.Header));
    std::int64_t nonZero = 0, total = 0;
    for (const std::uint32_t value : sum.Sum) {
      nonZero += value != 0;
      total += value;
    }
    result << "frames=" << sum.FramesAdded << " nonzero=" << nonZero << " total=" << total << '\n';
    if (sum.SaturatedPixels > 0)
      err << ToolMessage(o.output, std::to_string(sum.SaturatedPixels) +
                                       " pixels reached 4294967295 and stay there")
          << '\n';
    return Success;
  }
  auto counts = std::make_unique<CountPlane>();
  const std::int64_t held = SumToCounts(sum.Sum, *counts);
  WriteTkvOutput(o.output, sum.Header, *counts);
  result << "frames=" << sum.FramesAdded << ' ' << StatsLine(ComputePlaneStats(*counts)) << '\n';
  if (held > 0)
    err << ToolMessage(o.output, std::to_string(held) +
                                     " pixels summed past 65535 are stored as 65535 (a .fits "
                                     "output keeps the whole sum)")
        << '\n';
  return Success;
}

int SeriesCommands::Series(std::ostream& out, std::ostream& err) const {
  const Options& o = *options_;
  // Everything that can be refused is refused before a frame is read.
  const RegionSet regions(ReadRegionFile(o.regions));
  const FrameSeries series = OpenSeries(o.frames);
  const FrameRange range =
      FrameRange{static_cast<std::size_t>(o.first), static_cast<std::size_t>(o.last)}.Within(
          series.Size());
  const Binning binning = o.moving > 0
                              ? Binning{BinKind::Moving, static_cast<std::size_t>(o.moving)}
                              : Binning{BinKind::Bins, static_cast<std::size_t>(o.bin)};
  BinRows(range, binning);  // a moving sum wider than the range
  LightCurveOptions options;
  options.Confidence = *ReadRealNumber(o.confidence);  // checked as the option was read
  if (!o.interval.empty()) options.Timing.IntervalSeconds = *ReadRealNumber(o.interval);

  const SeriesPhotons photons =
      WithProgress(range.Count(), o.skipBadFrames, err, [&](const SeriesRunControl& control) {
        return MeasureSeries(series, regions, range, binning, control);
      });
  ListSkipped(photons.Skipped, err);

  // The tables are written whole once everything is known.
  const std::string table = LightCurveCsv(LightCurvePoints(photons, options), regions.Regions(),
                                          options.Timing.IntervalSeconds.has_value());
  std::string changes;
  if (!o.changes.empty()) {
    std::vector<TableRow> rows;
    for (std::size_t r = 0; r < regions.Size(); ++r)
      if (const auto change =
              FindChangePoint(photons, r, static_cast<std::size_t>(o.baseline), options.Confidence))
        rows.push_back(ChangePointRow(*change, photons, regions.Regions()[r], options.Timing));
    changes = FormatTable(ChangePointHeader(), rows, TableSeparator::Comma);
  }
  if (o.output.empty() || IsStandardOutput(o.output)) {
    out << table;
  } else {
    WriteOutput(o.output, Bytes(table));
  }
  if (!o.changes.empty()) WriteOutput(o.changes, Bytes(changes));
  return Success;
}

}  // namespace tkv::tool
