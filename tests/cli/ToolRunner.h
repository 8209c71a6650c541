#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace tkv::testing {

// What a run of the built tkvtool gave: its exit code (or 128 + the signal
// that killed it), standard output and standard error.
struct ToolRun {
  int exitCode;
  std::string out, err;
};

// `arg` quoted for /bin/sh.
std::string Quoted(const std::string& arg);

// Runs tkvtool with `args`, standard output and error caught in files of the
// folder, standard error not a terminal.
ToolRun RunTool(const TempFolder& folder, const std::vector<std::string>& args);

// Runs a shell command line in which "TKVTOOL" stands for the quoted path of
// the built tkvtool; its standard output and error are caught as above.
ToolRun RunShell(const TempFolder& folder, std::string commandLine);

std::string TextOf(const std::string& path);

// A command line that must fail, for the tables of failure cases.
struct ToolFailureCase {
  const char* name;
  std::vector<std::string> args;  // "@" starts a name in the test's folder
  int exitCode;
  const char* errStart;  // how standard error begins; "@" is the test's folder
};

// GoogleTest would otherwise print the struct's bytes, padding included.
void PrintTo(const ToolFailureCase& c, std::ostream* os);

// Runs the case in `folder` and checks its exit code, the start of its
// message and that it printed no result.
void ExpectToolFails(const TempFolder& folder, const ToolFailureCase& c);

}  // namespace tkv::testing
