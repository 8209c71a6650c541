#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/ExitStatus.h"
#include "cli/ImageInput.h"

namespace tkv::tool {

// What every command of tkvtool runs with: the streams for its results and
// its messages, and the exit status it leaves. Each command registers itself
// on the CLI11 application with a small function that takes this context
// (AddPairCommands, AddExchangeCommands, ...) and runs from its CLI11
// callback once the whole command line is read.
struct CommandContext {
  std::ostream& Out;
  std::ostream& Err;
  int Status = Success;
};

// A note function that writes each note as a line to `err`.
NoteFunction NoteTo(std::ostream& err);

// Runs a command's work and sets the context's status to what it returns.
// An error that escapes is reported on Err as one line ("tkvtool: FILE:
// MESSAGE", cli/ToolMessage.h) and the status is Failure: file errors name
// their own file, an image refused or failed by a codec names `file`.
// CLI::ParseError is not caught: a command line found wrong only when the
// command runs is still a usage error.
void RunCommand(CommandContext& context, std::string_view file, const std::function<int()>& work);

// A command's result line goes to standard error when its output goes to
// standard output, so that the output holds nothing else.
std::ostream& ResultStream(const CommandContext& context, const std::string& output);

}  // namespace tkv::tool
