#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/TkvCodec.h"

namespace tkv::tool {

// Where tkvtool writes an output. The name "-", and a name that leads to the
// pipe or file that standard output is (/dev/stdout, /dev/fd/1), mean
// standard output, written as it is at its position; a file named "-" is
// written "./-". Any other name (a device such as /dev/null or a terminal
// included) is saved through WriteFileContents.
bool IsStandardOutput(const std::string& name);

// An input file of a command, with the name the user gave it by ("IMAGE1",
// "--header-from").
struct CommandInput {
  std::string_view Role;
  const std::string& Path;
};

// A command asked to write over one of its own inputs.
class OutputIsInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Refuses, before anything is read or written, an output that is one of the
// command's inputs by IsSameFile (core/FileIdentity.h: links, "./" and ".."
// followed), as a batch refuses a pair that writes a file it reads. Throws
// OutputIsInputError: "--output 'OUT' is the same file as IMAGE1 'IN'".
// Standard output and inputs not given (empty) are not compared.
void RefuseOutputThatIsAnInput(const std::string& output,
                               std::initializer_list<CommandInput> inputs);

// Writes `bytes` as the output `name`. Throws FileWriteError, naming
// "standard output" for "-".
void WriteOutput(const std::string& name, std::span<const std::uint8_t> bytes);

// Writes `header` and `plane` as a TKV file to the output `name`.
void WriteTkvOutput(const std::string& name, const HeaderBlock& header, const CountPlane& plane);

}  // namespace tkv::tool
