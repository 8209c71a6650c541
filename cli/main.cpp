// tkvtool: the image engine of TKVImageViewer on the command line.

#include <CLI/CLI.hpp>
#include <iostream>

#include "ImageWorkspace.h"
#include "IoError.h"
#include "TemporaryFiles.h"
#include "ToolCommands.h"

namespace {

constexpr int IoFailure = 1;
constexpr int UsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  tkv::RemoveTemporaryFilesOnInterrupt();
  CLI::App app{"Photon-counting TKV images: subtraction, sum, statistics.", "tkvtool"};
  app.require_subcommand(1, 1);

  std::string image1, image2, output, file;
  std::int32_t distance = 10;
  const auto distanceRange = CLI::Range(0, tkv::DefaultSearchDistanceLimit);

  CLI::App* diff =
      app.add_subcommand("diff", "Subtract IMAGE2's photons from IMAGE1, nearest first");
  diff->add_option("IMAGE1", image1, "TKV file; its header goes into OUT")->required();
  diff->add_option("IMAGE2", image2, "TKV file whose photons are subtracted")->required();
  diff->add_option("--distance", distance, "search distance in pixels")
      ->capture_default_str()
      ->check(distanceRange);
  diff->add_option("--output", output, "TKV file to write")->required();

  CLI::App* sum = app.add_subcommand("sum", "Add IMAGE1 and IMAGE2 pixel by pixel");
  sum->add_option("IMAGE1", image1, "TKV file; its header goes into OUT")->required();
  sum->add_option("IMAGE2", image2, "TKV file")->required();
  sum->add_option("--output", output, "TKV file to write")->required();

  CLI::App* stats = app.add_subcommand("stats", "Non-zero pixels and total photons of FILE");
  stats->add_option("FILE", file, "TKV file")->required();

  CLI::App* table = app.add_subcommand("table", "The search offsets of DISTANCE, nearest first");
  table->add_option("DISTANCE", distance, "search distance in pixels")
      ->required()
      ->check(distanceRange);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "tkvtool: " << e.what() << "\n\n" << app.help();
    return UsageError;
  }

  try {
    if (*diff) tkv::tool::Diff(image1, image2, distance, output, std::cout, std::cerr);
    if (*sum) tkv::tool::Sum(image1, image2, output, std::cout, std::cerr);
    if (*stats) tkv::tool::Stats(file, std::cout, std::cerr);
    if (*table) tkv::tool::Table(distance, std::cout);
  } catch (const tkv::IoError& e) {
    std::cerr << "tkvtool: " << e.FileName() << ": " << e.what() << '\n';
    return IoFailure;
  }
  return 0;
}
