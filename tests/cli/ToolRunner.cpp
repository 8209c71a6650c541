#include "tests/cli/ToolRunner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

namespace tkv::testing {

std::string Quoted(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string TextOf(const std::string& path) {
  const auto bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

ToolRun RunShell(const TempFolder& folder, std::string commandLine) {
  for (std::size_t at; (at = commandLine.find("TKVTOOL")) != std::string::npos;)
    commandLine.replace(at, 7, Quoted(TKVTOOL_PATH));
  const std::string command = "(" + commandLine + ") >" + Quoted(folder.File("stdout")) + " 2>" +
                              Quoted(folder.File("stderr"));
  const int status = std::system(command.c_str());
  // The shell reports a child killed by a signal as 128 + the signal.
  return {WEXITSTATUS(status), TextOf(folder.File("stdout")), TextOf(folder.File("stderr"))};
}

ToolRun RunTool(const TempFolder& folder, const std::vector<std::string>& args) {
  std::string command = "TKVTOOL";
  for (const std::string& arg : args) command += " " + Quoted(arg);
  return RunShell(folder, command);
}

void PrintTo(const ToolFailureCase& c, std::ostream* os) {
  *os << c.name;
}

void ExpectToolFails(const TempFolder& folder, const ToolFailureCase& c) {
  std::vector<std::string> args;
  for (const std::string& arg : c.args)
    args.push_back(arg[0] == '@' ? folder.File(arg.substr(1)) : arg);
  const ToolRun run = RunTool(folder, args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  std::string errStart = c.errStart;
  if (auto at = errStart.find('@'); at != std::string::npos)
    errStart.replace(at, 1, folder.Path().string() + "/");
  EXPECT_EQ(run.err.substr(0, errStart.size()), errStart) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace tkv::testing
