#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/TkvCodec.h"

namespace tkv::tool {

// Where tkvtool writes an output. The name "-", and a name that leads to the
// pipe or file that standard output is (/dev/stdout, /dev/fd/1), mean
// standard output, written as it is at its position; a file named "-" is
// written "./-". Any other name (a device such as /dev/null or a terminal
// included) is saved through WriteFileContents.
bool IsStandardOutput(const std::string& name);

// Writes `bytes` as the output `name`. Throws FileWriteError, naming
// "standard output" for "-".
void WriteOutput(const std::string& name, std::span<const std::uint8_t> bytes);

// Writes `header` and `plane` as a TKV file to the output `name`.
void WriteTkvOutput(const std::string& name, const HeaderBlock& header, const CountPlane& plane);

}  // namespace tkv::tool
