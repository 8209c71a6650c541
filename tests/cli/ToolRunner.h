#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace tkv::testing {

// How a run of a program ended: its exit code (or 128 + the signal that
// ended it), standard output and standard error.
struct ToolRun {
  int exitCode;
  std::string out, err;
};

// Where a run's standard output goes: caught through a pipe (the default),
// into a file opened for writing ("/dev/full"), or nowhere (closed).
struct RunOptions {
  std::string stdoutFile;
  bool stdoutClosed = false;
  // The reader of the pipe leaves after the first line: the rest of the
  // output meets a pipe without a reader. `out` holds that first line.
  bool readerLeavesAfterFirstLine = false;
  // The folder the program starts in; empty: the test's own.
  std::string workingFolder;
};

// Runs a program with its arguments as given, no shell between: argv[0] is
// looked up on PATH unless it holds a '/'. Standard input is /dev/null;
// standard output and error are caught through pipes, so neither is a
// terminal.
ToolRun RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// The built tkvtool with `args`.
ToolRun RunTool(const std::vector<std::string>& args, const RunOptions& options = {});

// The built tkvtool with `args` on a new pseudo-terminal (80 x 24) that is
// its standard input, output and error; `out` is what the terminal showed
// (with its "\r\n" line ends) and `err` is empty.
ToolRun RunToolOnTerminal(const std::vector<std::string>& args);

// `argv` run as the unprivileged account (nobody) when the tests run as root,
// which ignores permission bits; as it is otherwise.
std::vector<std::string> AsUnprivileged(std::vector<std::string> argv);

// The built tkvtool followed by `args`, for AsUnprivileged and RunProgram.
std::vector<std::string> ToolCommand(const std::vector<std::string>& args);

std::string TextOf(const std::string& path);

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
