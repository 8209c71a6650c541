#include "codec/FileBytes.h"

#include <algorithm>

#include "codec/CodecError.h"
#include "core/FileDescriptor.h"
#include "core/FileReading.h"
#include "core/IoError.h"

namespace tkv {

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  FileDescriptor file = OpenForReading(path);
  // Read in steps, so that a small file costs little and a pipe works too.
  std::vector<std::uint8_t> bytes;
  std::size_t size = 0;
  for (std::size_t step = 1u << 20;; step = std::min<std::size_t>(step * 2, 16u << 20)) {
    bytes.resize(size + step);
    int error = 0;
    const std::size_t read = ReadUpTo(file.Get(), bytes.data() + size, step, error);
    if (error != 0) ThrowIoErrorFromErrno(error, path);
    size += read;
    if (size > MaxImportBytes) throw CodecError(CodecErrorCode::FileTooLarge, {});
    if (read < step) break;
  }
  bytes.resize(size);
  bytes.shrink_to_fit();
  return bytes;
}

}  // namespace tkv
