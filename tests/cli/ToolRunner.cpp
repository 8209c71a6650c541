/*
 * Puts the tool's path before the arguments, hands the run to the general program runner, and
 * checks failing runs against a table entry.
 */
#include "tests/cli/ToolRunner.h"

#include <gtest/gtest.h>

namespace tkv::testing {

std::vector<std::string> ToolCommand(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {TKVTOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

ToolRun RunTool(const std::vector<std::string>& args, const RunOptions& options) {
  return RunProgram(ToolCommand(args), options);
}

ToolRun RunToolOnTerminal(const std::vector<std::string>& args) {
  return RunOnTerminal(ToolCommand(args));
}

void PrintTo(const ToolFailureCase& c, std::ostream* os) {
  *os << c.name;
}

void ExpectToolFails(const TempFolder& folder, const ToolFailureCase& c) {
  auto inFolder = [&](std::string text) {
    const std::string path = folder.Path().string() + "/";
    // Stepping over the inserted path keeps an '@' in the folder's own name from being replaced
    // again.
    for (std::size_t at = 0; (at = text.find('@', at)) != std::string::npos; at += path.size())
      text.replace(at, 1, path);
    return text;
  };
  std::vector<std::string> args;
  for (const std::string& arg : c.args) args.push_back(arg[0] == '@' ? inFolder(arg) : arg);
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  // Without a newline, lineEnd + 1 wraps to 0, so an unterminated message fails the checks below.
  const std::size_t lineEnd = run.err.find('\n');
  EXPECT_EQ(run.err.substr(0, lineEnd), inFolder(c.message));
  // A usage error continues with the help hint; other failures must end after one line.
  if (c.exitCode == 2)
    EXPECT_EQ(run.err.substr(lineEnd + 1, 13), "Run 'tkvtool ") << run.err;
  else
    EXPECT_EQ(lineEnd + 1, run.err.size()) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace tkv::testing
