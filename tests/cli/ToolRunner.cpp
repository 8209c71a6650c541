#include "ToolRunner.h"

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

}  // namespace tkv::testing
