// tkvtool: the image engine of TKVImageViewer on the command line.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <limits>

#include "cli/Batch.h"
#include "cli/MeasureCommands.h"
#include "cli/NumberOption.h"
#include "cli/OutputFile.h"
#include "cli/PairOptions.h"
#include "cli/ProgressBar.h"
#include "cli/SeriesCommands.h"
#include "cli/ToolCommands.h"
#include "cli/ToolMessage.h"
#include "codec/CodecError.h"
#include "core/FileExtension.h"
#include "core/ImageWorkspace.h"
#include "core/IoError.h"
#include "core/ProjectVersion.h"
#include "core/SearchDistance.h"
#include "core/SyntheticImage.h"
#include "core/TemporaryFiles.h"
#include "core/ViewSettings.h"

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;
constexpr int UsageError = 2;

// The words of a list of setting names, as CLI11 takes them.
template <std::size_t N>
std::vector<std::string> Words(const std::array<std::string_view, N>& names) {
  return {names.begin(), names.end()};
}

// The result lines are what a script reads: losing them (a full disk, a closed
// stream, a reader that went away) is a failure, never a silent success.
int CheckStandardOutput(int status) {
  errno = 0;
  std::cout.flush();
  if (std::cout) return status;
  const int error = errno;
  std::cerr << tkv::tool::ToolMessage(
                   {}, std::string("cannot write to standard output") +
                           (error ? std::string(": ") + std::strerror(error) : std::string()))
            << '\n';
  return Failure;
}

// An output file name must end in one of the given extensions, unless it is
// standard output.
CLI::Validator Extensions(std::vector<std::string_view> extensions, const std::string& list) {
  return CLI::Validator(
      [extensions, list](std::string& name) -> std::string {
        if (tkv::HasExtension(name, extensions) || tkv::tool::IsStandardOutput(name)) return {};
        return "'" + name + "' must end in " + list;
      },
      "FILE (" + list + ")");
}

// CLI11's message, except for a first word that names no command, which
// CLI11 would report as a missing command.
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
  if (!app.get_subcommands().empty() || argc < 2 || argv[1][0] == '-') return error.what();
  std::string names;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    names += (names.empty() ? "" : ", ") + command->get_name();
  return "'" + std::string(argv[1]) + "' is not a command (" + names + ")";
}

// A file that makes no pair (a name found in one folder only) counts as a
// failed pair.
int RunBatch(const tkv::tool::PairOptions& options, tkv::tool::PairOperation operation,
             std::int32_t distance) {
  // Standard output holds one file; a batch writes many.
  if (tkv::tool::IsStandardOutput(options.output)) {
    std::cerr << tkv::tool::ToolMessage(
                     {}, "the output folder of a batch cannot be standard output ('-')")
              << '\n';
    return Failure;
  }
  const tkv::tool::BatchPlan plan = options.Plan();
  for (const tkv::ImagePair& pair : plan.Pairs) {
    if (!tkv::tool::IsStandardOutput(pair.Output)) continue;
    std::cerr << tkv::tool::ToolMessage(options.pairList,
                                        "an output of a batch cannot be standard output ('-'); "
                                        "write ./- for a file named -")
              << '\n';
    return Failure;
  }
  for (const std::string& note : plan.Notes) std::cerr << note << '\n';
  for (const std::string& failure : plan.Failures) std::cerr << failure << '\n';
  const std::size_t total = plan.Pairs.size() + plan.Failures.size();
  if (total == 0) std::cerr << tkv::tool::ToolMessage({}, "no pairs to compute") << '\n';
  const std::int64_t failures =
      static_cast<std::int64_t>(plan.Failures.size()) +
      tkv::tool::RunPairs(plan.Pairs, operation, distance, options.jobs, std::cout, std::cerr,
                          tkv::tool::ProgressBar::StandardErrorIsTerminal());
  if (failures == 0) return Success;
  std::cerr << tkv::tool::ToolMessage(
                   {}, std::to_string(failures) + " of " + std::to_string(total) + " pairs failed")
            << '\n';
  return Failure;
}

}  // namespace

int main(int argc, char** argv) {
  tkv::RemoveTemporaryFilesOnInterrupt();
  // A reader that goes away must not kill the program unseen: writes to it
  // then fail, and CheckStandardOutput reports that.
  std::signal(SIGPIPE, SIG_IGN);

  CLI::App app{"Photon-counting TKV images: subtraction, sum, pictures, statistics.", "tkvtool"};
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", "tkvtool " + std::string(tkv::ProjectVersion()));
  using tkv::tool::WholeNumber;

  std::string file, output;
  std::int32_t distance = tkv::DefaultSearchDistance;
  const auto distanceNumber = WholeNumber(0, tkv::MaxSearchDistance);

  tkv::tool::PairOptions diffPairs;
  CLI::App* diff = app.add_subcommand(
      "diff", "Subtract IMAGE2's photons from IMAGE1, nearest first (one pair or a batch)");
  diffPairs.AddTo(*diff);
  diff->add_option("--distance", distance, "search distance in pixels")
      ->capture_default_str()
      ->transform(distanceNumber);

  tkv::tool::PairOptions sumPairs;
  CLI::App* sum =
      app.add_subcommand("sum", "Add IMAGE1 and IMAGE2 pixel by pixel (one pair or a batch)");
  sumPairs.AddTo(*sum);

  CLI::App* stats = app.add_subcommand("stats", "Non-zero pixels and total photons of FILE");
  stats->add_option("FILE", file, "TKV file")->required();

  CLI::App* table = app.add_subcommand("table", "The search offsets of DISTANCE, nearest first");
  table->add_option("DISTANCE", distance, "search distance in pixels")
      ->required()
      ->transform(distanceNumber);

  tkv::ViewSettings view;
  std::string background = "white", colour = "bw";
  CLI::App* render =
      app.add_subcommand("render", "The picture the desktop program shows of FILE, as BMP or PNG");
  render->add_option("FILE", file, "TKV file")->required();
  render->add_option("--output", output, "picture to write ('-': standard output, as BMP)")
      ->required()
      ->check(Extensions({".bmp", ".png"}, ".bmp or .png"));
  render->add_option("--shifter", view.Shifter, "brightness: counts from 2^N up are brightest")
      ->capture_default_str()
      ->transform(WholeNumber(tkv::MinShifter, tkv::MaxShifter));
  render->add_option("--background", background, "colour of empty pixels")
      ->check(CLI::IsMember(Words(tkv::BackgroundNames)))
      ->capture_default_str();
  render->add_option("--color", colour, "grey levels or shades of blue")
      ->check(CLI::IsMember(Words(tkv::ColorModeNames)))
      ->capture_default_str();

  CLI::App* exportCommand = app.add_subcommand(
      "export", "The counts of FILE as a 16-bit greyscale PNG or TIFF, or as FITS");
  exportCommand->add_option("FILE", file, "TKV file")->required();
  exportCommand->add_option("--output", output, "image to write ('-': standard output, as PNG)")
      ->required()
      ->check(Extensions({".png", ".tif", ".tiff", ".fits"}, ".png, .tif, .tiff or .fits"));

  std::string headerFrom;
  CLI::App* importCommand =
      app.add_subcommand("import", "A 640 x 480 greyscale TIFF, PNG or FITS image as a TKV file");
  importCommand->add_option("IMAGE", file, "image to read (.tif, .tiff, .png or .fits)")
      ->required()
      ->check(Extensions({".png", ".tif", ".tiff", ".fits"}, ".png, .tif, .tiff or .fits"));
  importCommand->add_option("--output", output, "TKV file to write ('-': standard output)")
      ->required();
  importCommand->add_option("--header-from", headerFrom,
                            "TKV file whose header the output gets (default: the one a FITS file "
                            "kept, else zeros)");

  CLI::App* info = app.add_subcommand(
      "info", "Size, completeness, statistics, largest count and header of FILE");
  info->add_option("FILE", file, "TKV file")->required();

  std::string kindName, meanText;
  std::int32_t seed = 1;
  CLI::App* synth = app.add_subcommand(
      "synth", "A synthetic photon-counting image (Poisson counts), the same for the same seed");
  synth->add_option("--kind", kindName, "the kind of image (signal: the background and spots)")
      ->required()
      ->check(CLI::IsMember(Words(tkv::SyntheticKindNames)));
  synth->add_option("--seed", seed, "random seed")
      ->required()
      ->transform(WholeNumber(std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()));
  CLI::Option* meanOption =
      synth->add_option("--mean", meanText, "background photons per pixel (default by kind)")
          ->check(tkv::tool::RealNumber(0.0, tkv::MaxSyntheticMean));
  synth->add_option("--output", output, "TKV file to write ('-': standard output)")->required();

  tkv::tool::MeasureCommands measureCommands;
  measureCommands.AddTo(app);
  tkv::tool::SeriesCommands seriesCommands;
  seriesCommands.AddTo(app);

  try {
    app.parse(argc, argv);
    if (*diff) diffPairs.Check("diff");
    if (*sum) sumPairs.Check("sum");
  } catch (const CLI::Success& e) {  // --help, --version
    return CheckStandardOutput(app.exit(e));
  } catch (const CLI::ParseError& e) {
    const auto commands = app.get_subcommands();
    const std::string command = commands.empty() ? "" : commands.front()->get_name() + " ";
    std::cerr << tkv::tool::ToolMessage({}, UsageMessage(app, e, argc, argv)) << "\nRun 'tkvtool "
              << command << "--help' for the options.\n";
    return UsageError;
  }

  int status = Success;
  try {
    if (*diff && diffPairs.IsBatch())
      status = RunBatch(diffPairs, tkv::tool::PairOperation::Diff, distance);
    else if (*diff)
      tkv::tool::Diff(diffPairs.image1, diffPairs.image2, distance, diffPairs.output, std::cout,
                      std::cerr, tkv::tool::ProgressBar::StandardErrorIsTerminal());
    if (*sum && sumPairs.IsBatch())
      status = RunBatch(sumPairs, tkv::tool::PairOperation::Sum, 0);
    else if (*sum)
      tkv::tool::Sum(sumPairs.image1, sumPairs.image2, sumPairs.output, std::cout, std::cerr);
    if (*stats) tkv::tool::Stats(file, std::cout, std::cerr);
    if (*table) tkv::tool::Table(distance, std::cout);
    if (*render) {
      view.Background = *tkv::BackgroundNamed(background);  // checked as the option was read
      view.ColorMode = *tkv::ColorModeNamed(colour);
      tkv::tool::Render(file, view, output, std::cerr);
    }
    if (*exportCommand) tkv::tool::Export(file, output, std::cerr);
    if (*importCommand) tkv::tool::Import(file, output, headerFrom, std::cerr);
    if (*info) tkv::tool::Info(file, std::cout);
    if (measureCommands.Chosen()) status = measureCommands.Run(std::cout, std::cerr);
    if (seriesCommands.Chosen()) status = seriesCommands.Run(std::cout, std::cerr);
    if (*synth) {
      const tkv::SyntheticKind kind = *tkv::SyntheticKindNamed(kindName);  // checked when read
      const double synthMean = meanOption->count() ? *tkv::tool::ReadRealNumber(meanText)
                                                   : tkv::DefaultSyntheticMean(kind);
      tkv::tool::Synth(kind, synthMean, static_cast<std::uint32_t>(seed), output, std::cout,
                       std::cerr);
    }
  } catch (const tkv::CodecError& e) {  // about the image read or written
    std::cerr << tkv::tool::ErrorMessage(e, file) << '\n';
    status = Failure;
  } catch (const std::exception& e) {
    std::cerr << tkv::tool::ErrorMessage(e) << '\n';
    status = Failure;
  }
  return CheckStandardOutput(status);
}
