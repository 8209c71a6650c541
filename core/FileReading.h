#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileDescriptor.h"

namespace tkv {

// Opens `fileName` for reading as every reader of the program does: never as
// the controlling terminal, closed on exec, and without blocking in the open
// itself (a FIFO that nobody writes yet opens at once; ReadUpTo then waits for
// its writer, as cat does). A folder is FileAccessDenied; other failures are
// the IoError of their errno.
FileDescriptor OpenForReading(const std::string& fileName);

// Throws the IoError that `error` (an errno) means for `fileName`.
[[noreturn]] void ThrowIoErrorFromErrno(int error, const std::string& fileName);

// The whole contents of a file, read to its real end (ReadUpTo: a pipe is
// read for as long as its writer keeps it open, however slowly it writes),
// but never more than `limit` bytes.
struct FileContents {
  std::vector<std::uint8_t> Bytes;  // at most `limit`
  bool TooLarge = false;            // the file holds more than `limit` bytes
};

// Reads `fileName` with OpenForReading and ReadUpTo, in steps so that a small
// file costs little, and closes it (a failed close is a failed read). A
// regular file larger than `limit` is refused before reading; a pipe or
// device is read up to one byte past the limit, so that an endless one stops
// there. Throws IoError naming the file when it cannot be read.
FileContents ReadWholeFile(const std::string& fileName, std::size_t limit);

}  // namespace tkv
