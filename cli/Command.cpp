/*
 * Gives the commands a shared way to report notes and errors, choose the stream for results and
 * set the exit status.
 */
#include "cli/Command.h"

#include <CLI/CLI.hpp>

#include "cli/OutputFile.h"
#include "cli/ToolMessage.h"
#include "codec/CodecError.h"

namespace tkv::tool {

NoteFunction NoteTo(std::ostream& err) {
  return [&err](const std::string& note) { err << note << '\n'; };
}

void RunCommand(CommandContext& context, std::string_view file, const std::function<int()>& work) {
  try {
    context.Status = work();
  } catch (const CLI::ParseError&) {
    // CLI11's parse errors derive from std::exception, so without this handler the last one would
    // turn a usage error into Failure.
    throw;
  } catch (const CodecError& e) {  // about the image read or written
    context.Err << ErrorMessage(e, file) << '\n';
    context.Status = Failure;
  } catch (const std::exception& e) {
    context.Err << ErrorMessage(e) << '\n';
    context.Status = Failure;
  }
}

std::ostream& ResultStream(const CommandContext& context, const std::string& output) {
  return IsStandardOutput(output) ? context.Err : context.Out;
}

}  // namespace tkv::tool
