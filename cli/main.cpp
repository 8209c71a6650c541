// tkvtool: the image engine of TKVImageViewer on the command line.

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "cli/Command.h"
#include "cli/ExchangeCommands.h"
#include "cli/InfoCommands.h"
#include "cli/MeasureCommands.h"
#include "cli/PairCommands.h"
#include "cli/RenderCommand.h"
#include "cli/SynthCommand.h"
#include "cli/ToolMessage.h"
#include "core/ProjectVersion.h"
#include "core/TemporaryFiles.h"

namespace {

using tkv::tool::Failure;
using tkv::tool::ToolMessage;

// The result lines are what a script reads: losing them (a full disk, a closed
// stream, a reader that went away) is a failure, never a silent success.
int CheckStandardOutput(int status) {
  errno = 0;
  std::cout.flush();
  if (std::cout) return status;
  const int error = errno;
  std::cerr << ToolMessage({},
                           std::string("cannot write to standard output") +
                               (error ? std::string(": ") + std::strerror(error) : std::string()))
            << '\n';
  return Failure;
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

}  // namespace

int main(int argc, char** argv) {
  tkv::RemoveTemporaryFilesOnInterrupt();
  // A reader that goes away must not kill the program unseen: writes to it
  // then fail, and CheckStandardOutput reports that.
  std::signal(SIGPIPE, SIG_IGN);

  CLI::App app{"Photon-counting TKV images: subtraction, sum, pictures, statistics.", "tkvtool"};
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", "tkvtool " + std::string(tkv::ProjectVersion()));

  // Every command registers itself and runs from its callback once the whole
  // command line is read.
  tkv::tool::CommandContext context{std::cout, std::cerr};
  tkv::tool::AddPairCommands(app, context);  // diff, sum
  tkv::tool::AddStatsCommand(app, context);
  tkv::tool::AddTableCommand(app, context);
  tkv::tool::AddRenderCommand(app, context);
  tkv::tool::AddExportCommand(app, context);
  tkv::tool::AddImportCommand(app, context);
  tkv::tool::AddInfoCommand(app, context);
  tkv::tool::AddSynthCommand(app, context);
  tkv::tool::MeasureCommands::AddTo(app, context);  // measure, histogram, profile

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return CheckStandardOutput(app.exit(e));
  } catch (const CLI::ParseError& e) {
    const auto commands = app.get_subcommands();
    const std::string command = commands.empty() ? "" : commands.front()->get_name() + " ";
    std::cerr << ToolMessage({}, UsageMessage(app, e, argc, argv)) << "\nRun 'tkvtool " << command
              << "--help' for the options.\n";
    return tkv::tool::UsageError;
  }
  return CheckStandardOutput(context.Status);
}
