// tkvtool: the image engine of TKVImageViewer on the command line.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>

#include "cli/Batch.h"
#include "cli/NumberOption.h"
#include "cli/PairOptions.h"
#include "cli/ProgressBar.h"
#include "cli/ToolCommands.h"
#include "core/ImageWorkspace.h"
#include "core/IoError.h"
#include "core/SearchDistance.h"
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
  std::cerr << "tkvtool: cannot write to standard output"
            << (error ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
  return Failure;
}

// An output file name must end in one of the given extensions.
CLI::Validator Extensions(std::vector<std::string> extensions, const std::string& list) {
  return CLI::Validator(
      [extensions, list](std::string& name) -> std::string {
        if (tkv::tool::HasExtension(name, extensions)) return {};
        return "'" + name + "' must end in " + list;
      },
      "FILE (" + list + ")");
}

int RunBatch(const tkv::tool::PairOptions& options, tkv::tool::PairOperation operation,
             std::int32_t distance) {
  const std::vector<tkv::tool::ImagePair> pairs = options.Pairs();
  if (pairs.empty()) std::cerr << "tkvtool: no pairs to compute\n";
  const std::int64_t failures =
      tkv::tool::RunPairs(pairs, operation, distance, options.jobs, std::cout, std::cerr,
                          tkv::tool::ProgressBar::StandardErrorIsTerminal());
  if (failures == 0) return Success;
  std::cerr << "tkvtool: " << failures << " of " << pairs.size() << " pairs failed\n";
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
  render->add_option("--output", output, "picture to write")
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

  CLI::App* exportCommand =
      app.add_subcommand("export", "The counts of FILE as a 16-bit greyscale PNG or TIFF");
  exportCommand->add_option("FILE", file, "TKV file")->required();
  exportCommand->add_option("--output", output, "image to write")
      ->required()
      ->check(Extensions({".png", ".tif", ".tiff"}, ".png, .tif or .tiff"));

  CLI::App* info = app.add_subcommand(
      "info", "Size, completeness, statistics, largest count and header of FILE");
  info->add_option("FILE", file, "TKV file")->required();

  const std::map<std::string, tkv::SyntheticKind> kinds{
      {"background", tkv::SyntheticKind::Background},
      {"signal", tkv::SyntheticKind::Signal},
      {"dense", tkv::SyntheticKind::Dense},
      {"sparse", tkv::SyntheticKind::Sparse}};
  std::string kindName;
  std::int32_t seed = 1;
  double mean = 0;
  CLI::App* synth = app.add_subcommand(
      "synth", "A synthetic photon-counting image (Poisson counts), the same for the same seed");
  synth
      ->add_option("--kind", kindName, "background, signal (background and spots), dense or sparse")
      ->required()
      ->check(CLI::IsMember({"background", "signal", "dense", "sparse"}));
  synth->add_option("--seed", seed, "random seed")
      ->required()
      ->transform(WholeNumber(std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()));
  CLI::Option* meanOption =
      synth->add_option("--mean", mean, "background photons per pixel (default by kind)")
          ->check(CLI::Range(0.0, tkv::MaxSyntheticMean));
  synth->add_option("--output", output, "TKV file to write")->required();

  try {
    app.parse(argc, argv);
    if (*diff) diffPairs.Check("diff");
    if (*sum) sumPairs.Check("sum");
  } catch (const CLI::CallForHelp& e) {
    return CheckStandardOutput(app.exit(e));
  } catch (const CLI::CallForAllHelp& e) {
    return CheckStandardOutput(app.exit(e));
  } catch (const CLI::ParseError& e) {
    const auto commands = app.get_subcommands();
    const std::string command = commands.empty() ? "" : commands.front()->get_name() + " ";
    std::cerr << "tkvtool: " << e.what() << "\nRun 'tkvtool " << command
              << "--help' for the options.\n";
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
    if (*info) tkv::tool::Info(file, std::cout);
    if (*synth) {
      const tkv::SyntheticKind kind = kinds.at(kindName);
      const double synthMean = meanOption->count() ? mean : tkv::DefaultSyntheticMean(kind);
      tkv::tool::Synth(kind, synthMean, static_cast<std::uint32_t>(seed), output, std::cout);
    }
  } catch (const tkv::IoError& e) {
    std::cerr << "tkvtool: " << e.FileName() << ": " << e.what() << '\n';
    status = Failure;
  } catch (const tkv::tool::PairListError& e) {
    std::cerr << "tkvtool: " << e.what() << '\n';
    status = Failure;
  } catch (const std::exception& e) {
    std::cerr << "tkvtool: " << e.what() << '\n';
    status = Failure;
  }
  return CheckStandardOutput(status);
}
