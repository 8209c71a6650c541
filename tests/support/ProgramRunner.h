#pragma once

#include <string>
#include <vector>

namespace tkv::testing {

// How a run of a program ended: its exit code (or 128 + the signal that
// ended it), standard output and standard error.
struct ProgramRun {
  int exitCode;
  std::string out, err;
};

// Where a run's standard output goes: caught through a pipe (the default),
// into a file opened for writing as a shell's "> file" opens it ("/dev/full"), or nowhere (closed).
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
// terminal. The program starts with every signal at its default action.
ProgramRun RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// Runs a program on a new pseudo-terminal (80 x 24) that is its standard
// input, output and error; `out` is what the terminal showed (with its "\r\n"
// line ends) and `err` is empty.
ProgramRun RunOnTerminal(const std::vector<std::string>& argv);

// `argv` run as the unprivileged account (nobody) when the tests run as root,
// which ignores permission bits; as it is otherwise.
std::vector<std::string> AsUnprivileged(std::vector<std::string> argv);

}  // namespace tkv::testing
