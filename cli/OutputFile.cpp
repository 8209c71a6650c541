#include "cli/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cli/ToolMessage.h"
#include "core/FileIdentity.h"
#include "core/SafeWrite.h"
#include "core/TkvFile.h"

namespace tkv::tool {

bool IsStandardOutput(const std::string& name) {
  if (name == "-") return true;
  // A device (a terminal, /dev/null) is no stream of its own: writing it by
  // name is as good, and the result line may go there as well.
  struct stat output {};
  if (::fstat(STDOUT_FILENO, &output) != 0 || S_ISCHR(output.st_mode)) return false;
  struct stat named {};
  return ::stat(name.c_str(), &named) == 0 && named.st_dev == output.st_dev &&
         named.st_ino == output.st_ino;
}

void RefuseOutputThatIsAnInput(const std::string& output,
                               std::initializer_list<CommandInput> inputs) {
  if (IsStandardOutput(output)) return;
  for (const CommandInput& input : inputs)
    if (!input.Path.empty() && IsSameFile(output, input.Path))
      throw OutputIsInputError("--output '" + PrintableName(output) + "' is the same file as " +
                               std::string(input.Role) + " '" + PrintableName(input.Path) + "'");
}

void WriteOutput(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (IsStandardOutput(name))
    WriteToDescriptor(STDOUT_FILENO, bytes, "standard output");
  else
    WriteFileContents(name, bytes);
}

void WriteTkvOutput(const std::string& name, const HeaderBlock& header, const CountPlane& plane) {
  if (IsStandardOutput(name))
    WriteOutput(name, EncodeTkv(header, plane));
  else
    WriteTkvFile(name, header, plane);
}

}  // namespace tkv::tool
