#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ProgramRunner.h"
#include "tests/support/TestFiles.h"

namespace tkv::testing {

using ToolRun = ProgramRun;

// The built tkvtool followed by `args`, for AsUnprivileged and RunProgram.
std::vector<std::string> ToolCommand(const std::vector<std::string>& args);

// The built tkvtool with `args` (RunProgram).
ToolRun RunTool(const std::vector<std::string>& args, const RunOptions& options = {});

// The built tkvtool with `args` on a pseudo-terminal (RunOnTerminal).
ToolRun RunToolOnTerminal(const std::vector<std::string>& args);
// A command line that must fail, for the tables of failure cases.
struct ToolFailureCase {
  const char* name;
  std::vector<std::string> args;  // "@" starts a name in the test's folder
  int exitCode;
  // The whole first line of standard error, which must say what is wrong;
  // "@" stands for the test's folder.
  const char* message;
};

// GoogleTest would otherwise print the struct's bytes, padding included.
void PrintTo(const ToolFailureCase& c, std::ostream* os);

// Runs the case in `folder` and checks its exit code, its message (a usage
// error, exit code 2, then points to --help) and that it printed no result.
void ExpectToolFails(const TempFolder& folder, const ToolFailureCase& c);

}  // namespace tkv::testing
