#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/FileDescriptor.h"

namespace tkv {

// Opens `fileName` for reading as every reader of the program does: without
// blocking, so that a pipe nobody writes reads as empty instead of freezing
// (ReadUpTo waits for one that is written slowly), never as the controlling
// terminal, and closed on exec. A folder is FileAccessDenied; other failures
// are the IoError of their errno.
FileDescriptor OpenForReading(const std::string& fileName);

// Reads the whole file (as OpenForReading opens it), in pieces; nothing when
// it holds more than `maxBytes`, which is as far as it is read, so that an
// endless device or a huge file costs no more than that. Throws IoError.
std::optional<std::string> ReadWholeFile(const std::string& fileName, std::size_t maxBytes);

// Throws the IoError that `error` (an errno) means for `fileName`.
[[noreturn]] void ThrowIoErrorFromErrno(int error, const std::string& fileName);

}  // namespace tkv
