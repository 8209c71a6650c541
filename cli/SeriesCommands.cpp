#include "cli/SeriesCommands.h"

#include <limits>

#include "arith/Accumulation.h"
#include "cli/NumberOption.h"
#include "cli/OutputFile.h"
#include "cli/PairWorker.h"
#include "cli/ProgressBar.h"
#include "cli/ToolMessage.h"
#include "core/FileExtension.h"
#include "core/FrameSeries.h"
#include "core/PlaneStats.h"
#include "core/SeriesError.h"

namespace tkv::tool {

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;

// Frame numbers as every whole-number option reads them.
CLI::Validator FrameNumber() {
  return WholeNumber(1, std::numeric_limits<std::int32_t>::max());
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
  auto counts = std::make_unique<CountPlane>();
  const std::int64_t held = SumToCounts(sum.Sum, *counts);
  WriteTkvOutput(o.output, sum.Header, *counts);
  std::ostream& result = IsStandardOutput(o.output) ? err : out;
  result << "frames=" << sum.FramesAdded << ' ' << StatsLine(ComputePlaneStats(*counts)) << '\n';
  if (held > 0)
    err << ToolMessage(o.output, std::to_string(held) +
                                     " pixels summed past 65535 are stored as 65535 (a .fits "
                                     "output keeps the whole sum)")
        << '\n';
  return Success;
}

int SeriesCommands::Series(std::ostream&, std::ostream&) const {
  return Failure;
}

}  // namespace tkv::tool
