/*
 * Defines accumulate, stack and series, three commands over an ordered run of frames. Parsing
 * fills a separate SeriesOptions for each; the callback then opens the series, settles the frame
 * range, passes over the frames while a bar advances, and writes its output only after the pass
 * has ended. accumulate and series run their pass through WithProgress, which carries the choice
 * to skip bad frames, and list the skipped ones afterwards. stack instead hands the encoder a
 * function that reads one frame at a time, and any frame that fails ends it.
 */
#include "cli/SeriesCommands.h"

#include <limits>
#include <memory>

#include "arith/Accumulation.h"
#include "arith/ChangePoint.h"
#include "arith/SeriesPass.h"
#include "cli/CodecLoader.h"
#include "cli/NumberOption.h"
#include "cli/OutputFile.h"
#include "cli/OutputName.h"
#include "cli/ProgressBar.h"
#include "cli/ResultLine.h"
#include "cli/ToolMessage.h"
#include "codec/FitsWriter.h"
#include "codec/StackFrames.h"
#include "core/DecimalText.h"
#include "core/FileExtension.h"
#include "core/FrameSeries.h"
#include "core/LightCurveTable.h"
#include "core/PlaneStats.h"
#include "core/PoissonStatistics.h"
#include "core/ProjectVersion.h"
#include "core/RegionFile.h"
#include "core/SeriesError.h"

namespace tkv::tool {

namespace {

// What the options of both commands give.
struct SeriesOptions {
  std::vector<std::string> Frames;
  std::string Output;
  // Frames are numbered from 1 here and in FrameRange; FrameSeries::Read counts from 0, hence the
  // "- 1" where Stack reads.
  std::int32_t First = 1;
  std::int32_t Last = 0;  // 0: the last frame
  bool SkipBadFrames = false;
  // series alone
  std::string Regions;
  // One row per frame unless --bin is given.
  std::int32_t Bin = 1;
  // 0 means no moving sum, and then Bin decides the rows.
  std::int32_t Moving = 0;
  double Interval = 0;  // 0: none
  // Kept as text, so the help shows the default as a user would type it; Series turns it into a
  // number.
  std::string Confidence = DecimalToStr(DefaultConfidence);
  std::int32_t Baseline = 5;
  std::string Changes;

  // The casts to an unsigned type rely on FrameNumber having refused negative input. A Last of 0
  // is passed on as it is, and Within settles it against the size of the series.
  FrameRange Range(const FrameSeries& series) const {
    return FrameRange{static_cast<std::size_t>(First), static_cast<std::size_t>(Last)}.Within(
        series.Size());
  }
};

// Frame numbers and counts of frames, as every whole-number option reads them.
CLI::Validator FrameNumber() {
  // The upper bound is that of the std::int32_t fields the options fill. 0 is refused, so the
  // "last frame" meaning of Last comes only from leaving --last out.
  return WholeNumber(1, std::numeric_limits<std::int32_t>::max());
}

// Seconds between frames: a decimal number above 0 (and up to 1e9).
CLI::Validator Seconds() {
  // An empty return string means the text was accepted. The text is also rewritten, so this has to
  // be attached with transform: CLI11's check would discard the change.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const DecimalReading reading = ReadDecimal(text);
        if (reading.Error != DecimalTextError::None)
          return DecimalTextErrorMessage(reading.Error, text);
        // The negated comparison also refuses a value that compares false with everything, such as
        // NaN. "0" is refused here, "0.5" passes.
        if (!(reading.Value > 0) || reading.Value > 1e9)
          return "'" + text + "' is not a number of seconds above 0 (up to 1e9)";
        // Leaves one plain spelling of the number for CLI11 to convert into the double field.
        text = DecimalToStr(reading.Value);
        return {};
      },
      "SECONDS");
}

// Serves accumulate and series. stack registers its own FRAMES, --first and --last, because it has
// no --skip-bad-frames.
void AddCommonOptions(CLI::App& command, SeriesOptions& o) {
  command.add_option("FRAMES", o.Frames, "folders, list files, TKV files or stacks, in order")
      ->required();
  command.add_option("--first", o.First, "first frame, from 1")->transform(FrameNumber());
  command.add_option("--last", o.Last, "last frame (default: the last)")->transform(FrameNumber());
  command.add_flag("--skip-bad-frames", o.SkipBadFrames,
                   "leave out frames that cannot be read, and list them");
}

// A view, not a copy: the string must outlive the use of the span.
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
  // The bar lives only as long as this call, so it is gone before the caller writes the skipped
  // frames to the same stream.
  ProgressBar bar(err, ProgressBar::StandardErrorIsTerminal(), static_cast<std::int64_t>(frames),
                  "frames");
  SeriesRunControl control;
  control.SkipBadFrames = skipBadFrames;
  // The reference to the bar is valid only while work runs, so control must not be kept beyond it.
  // The second argument is ignored, as the bar was given its total above.
  control.Progress = [&bar](std::size_t done, std::size_t) {
    bar.SetDone(static_cast<std::int64_t>(done));
  };
  return work(control);
}

int Accumulate(const SeriesOptions& o, const CommandContext& context) {
  const FrameSeries series = OpenSeries(o.Frames, StackOpenerWith(&LoadedCodec));
  const FrameRange range = o.Range(series);
  const Accumulation sum = WithProgress(
      range.Count(), o.SkipBadFrames, context.Err,
      [&](const SeriesRunControl& control) { return AccumulateFrames(series, range, control); });
  // Reached only when the pass succeeded; a frame error that is not skipped leaves as an exception
  // before any output is written.
  ListSkipped(sum.Skipped, context.Err);
  std::ostream& result = ResultStream(context, o.Output);
  // Whatever is not .fits is written as TKV, and that includes "-".
  if (HasExtension(o.Output, {".fits"})) {
    // FITS keeps the whole 32-bit sum.
    WriteOutput(o.Output, EncodeSumFits(sum.Sum, sum.Header,
                                        "TKVImageViewer " + std::string(ProjectVersion())));
    // 64 bits are needed for the total: two pixels at 4294967295 already exceed a 32-bit sum.
    std::int64_t nonZero = 0, total = 0;
    for (const std::uint32_t value : sum.Sum) {
      nonZero += value != 0;
      total += value;
    }
    result << "frames=" << sum.FramesAdded << " nonzero=" << nonZero << " total=" << total << '\n';
    if (sum.SaturatedPixels > 0)
      context.Err << ToolMessage(o.Output, std::to_string(sum.SaturatedPixels) +
                                               " pixels reached 4294967295 and stay there")
                  << '\n';
    return Success;
  }
  auto counts = std::make_unique<CountPlane>();
  // Narrows the 32-bit sums to 16-bit counts and returns how many pixels did not fit. A sum of
  // 70000 is stored as 65535 and adds one to held.
  const std::int64_t held = SumToCounts(sum.Sum, *counts);
  WriteTkvOutput(o.Output, sum.Header, *counts);
  // The statistics are those of the stored counts, after the narrowing. A lone pixel summing to
  // 70000 gives total=65535 here, but total=70000 for a .fits output.
  result << "frames=" << sum.FramesAdded << ' ' << StatsLine(ComputePlaneStats(*counts)) << '\n';
  if (held > 0)
    context.Err << ToolMessage(o.Output, std::to_string(held) +
                                             " pixels summed past 65535 are stored as 65535 (a "
                                             ".fits output keeps the whole sum)")
                << '\n';
  return Success;
}

// The largest cube `stack` makes: its file is made whole in memory.
constexpr std::size_t MaxCubeBytes = std::size_t{2} << 30;

// Builds the whole cube in memory and writes it once, so a frame that cannot be read leaves no
// output behind.
int Stack(const SeriesOptions& o, const CommandContext& context) {
  const FrameSeries series = OpenSeries(o.Frames, StackOpenerWith(&LoadedCodec));
  const FrameRange range = o.Range(series);
  // Two bytes per count: at 640 x 480 pixels a frame takes 614,400 bytes, and 2,147,483,648 /
  // 614,400 allows 3,495 whole frames. Dividing the limit, not multiplying the count, keeps the
  // comparison free of overflow.
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(PlaneSize);
  if (range.Count() > MaxCubeBytes / frameBytes)
    throw SeriesError(SeriesErrorCode::BadRange,
                      std::to_string(range.First) + ".." + std::to_string(range.Last) +
                          " make more than the " + std::to_string(MaxCubeBytes / frameBytes) +
                          " frames of a cube (2 GiB); take fewer with --first and --last");
  HeaderBlock header{};
  // The cube carries the header of the first frame in the range. The counts read along with it go
  // into a temporary plane and are dropped; the encoder asks for that frame again below.
  series.Read(range.First - 1, *std::make_unique<CountPlane>(), &header);
  ProgressBar bar(context.Err, ProgressBar::StandardErrorIsTerminal(),
                  static_cast<std::int64_t>(range.Count()), "frames");
  const std::vector<std::uint8_t> cube = EncodeCubeFits(
      range.Count(),
      [&](std::size_t k, CountPlane& plane) {
        // k counts from 0 within the cube. For the range 5..8, k = 0 reads index 4, which is frame
        // 5, and the bar then shows 1 of 4.
        series.Read(range.First - 1 + k, plane);
        bar.SetDone(static_cast<std::int64_t>(k + 1));
      },
      header, "TKVImageViewer " + std::string(ProjectVersion()));
  WriteOutput(o.Output, cube);
  ResultStream(context, o.Output) << "frames=" << range.Count() << '\n';
  return Success;
}

int Series(const SeriesOptions& o, const CommandContext& context) {
  // Everything that can be refused is refused before a frame is read.
  RegionFileContents file = ReadRegionFile(o.Regions);
  // Regions the file holds and nothing here measures are named, and the
  // rest measured, as measure does.
  for (const RegionFileWarning& warning : file.Warnings)
    context.Err << ToolMessage(o.Regions, warning.Message()) << '\n';
  // Takes the regions out of file, so file.Regions must not be used from here on; the warnings
  // were printed first.
  const RegionSet regions(std::move(file.Regions));
  const FrameSeries series = OpenSeries(o.Frames, StackOpenerWith(&LoadedCodec));
  const FrameRange range = o.Range(series);
  // --moving and --bin exclude each other on the command line, so a Moving above 0 can decide
  // alone although Bin always holds a value.
  const Binning binning = o.Moving > 0
                              ? Binning{BinKind::Moving, static_cast<std::size_t>(o.Moving)}
                              : Binning{BinKind::Bins, static_cast<std::size_t>(o.Bin)};
  // The result is dropped: the call stands here for its refusal, ahead of the long pass over the
  // frames.
  BinRows(range, binning);  // a moving sum wider than the range
  LightCurveOptions options;
  ReadConfidence(o.Confidence, options.Confidence);  // checked as the option was read
  // Without --interval the value stays unset, and has_value() below tells the table that there are
  // no rates to give.
  if (o.Interval > 0) options.Timing.IntervalSeconds = o.Interval;

  const SeriesPhotons photons = WithProgress(
      range.Count(), o.SkipBadFrames, context.Err, [&](const SeriesRunControl& control) {
        return MeasureSeries(series, regions, range, binning, control);
      });
  ListSkipped(photons.Skipped, context.Err);

  // The tables are written whole once everything is known.
  const std::string table = LightCurveCsv(LightCurvePoints(photons, options), regions.Regions(),
                                          options.Timing.IntervalSeconds.has_value());
  std::string changes;
  // Worked out before either file is written, so an error here leaves both unwritten.
  if (!o.Changes.empty()) {
    std::vector<TableRow> rows;
    // r indexes both the measured photons and the region list, so the two must keep the same
    // order. A region without a change point adds no row; if none has one, the file still gets its
    // header.
    for (std::size_t r = 0; r < regions.Size(); ++r)
      if (const auto change =
              FindChangePoint(photons, r, static_cast<std::size_t>(o.Baseline), options.Confidence))
        rows.push_back(ChangePointRow(*change, photons, regions.Regions()[r], options.Timing));
    changes = FormatTable(ChangePointHeader(), rows, TableSeparator::Comma);
  }
  // --output is optional for this command, so an empty name means standard output just as "-"
  // does.
  if (o.Output.empty() || IsStandardOutput(o.Output))
    context.Out << table;
  else
    WriteOutput(o.Output, Bytes(table));
  if (!o.Changes.empty()) WriteOutput(o.Changes, Bytes(changes));
  return Success;
}

}  // namespace

// Each command gets its own options object, held by its callback, so defaults and parsed values
// never mix between commands and outlive this function.
void AddSeriesCommands(CLI::App& app, CommandContext& context) {
  const auto sum = std::make_shared<SeriesOptions>();
  CLI::App* accumulate = app.add_subcommand(
      "accumulate", "The sum of frames of a series: TKV (held at 65,535) or FITS (32-bit)");
  AddCommonOptions(*accumulate, *sum);
  accumulate
      ->add_option("--output", sum->Output, "TKV or FITS file to write ('-': standard output)")
      ->required()
      ->check(OutputExtensions({".tkv", ".fits"}));
  accumulate->callback([sum, &context] {
    RunCommand(context, sum->Output, [&] { return Accumulate(*sum, context); });
  });

  const auto cube = std::make_shared<SeriesOptions>();
  CLI::App* stack = app.add_subcommand(
      "stack", "Frames of a series as one FITS data cube (NAXIS3 = frames), for other tools");
  stack->add_option("FRAMES", cube->Frames, "folders, list files, TKV files or stacks, in order")
      ->required();
  stack->add_option("--first", cube->First, "first frame, from 1")->transform(FrameNumber());
  stack->add_option("--last", cube->Last, "last frame (default: the last)")
      ->transform(FrameNumber());
  stack->add_option("--output", cube->Output, "FITS file to write ('-': standard output)")
      ->required()
      ->check(OutputExtensions({".fits"}));
  stack->callback([cube, &context] {
    RunCommand(context, cube->Output, [&] { return Stack(*cube, context); });
  });

  const auto curve = std::make_shared<SeriesOptions>();
  CLI::App* series = app.add_subcommand(
      "series", "Photons of every region per bin of frames, with Poisson intervals, as CSV");
  AddCommonOptions(*series, *curve);
  series->add_option("--regions", curve->Regions, "DS9 region file in image coordinates")
      ->required();
  CLI::Option* bin = series->add_option("--bin", curve->Bin, "frames summed in each row")
                         ->capture_default_str()
                         ->transform(FrameNumber());
  // CLI11 applies the exclusion to options actually given, so the default of --bin does not stand
  // in the way of --moving.
  series->add_option("--moving", curve->Moving, "rows of a moving sum of this many frames")
      ->transform(FrameNumber())
      ->excludes(bin);
  series
      ->add_option("--interval", curve->Interval, "seconds from one frame to the next (adds rates)")
      ->transform(Seconds());
  series
      ->add_option("--confidence", curve->Confidence,
                   "confidence level of the Poisson intervals, above 0 and below 1")
      ->capture_default_str()
      ->check(ConfidenceLevel());
  series->add_option("--baseline", curve->Baseline, "rows the change point is measured against")
      ->capture_default_str()
      ->transform(FrameNumber());
  series->add_option("--output", curve->Output, "CSV file to write (default: standard output)");
  series->add_option("--changes", curve->Changes, "CSV file for the change point of each region");
  series->callback([curve, &context] {
    RunCommand(context, curve->Output, [&] { return Series(*curve, context); });
  });
}

}  // namespace tkv::tool
