#include "core/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "core/IoError.h"

namespace tkv {

void ThrowIoErrorFromErrno(int error, const std::string& fileName) {
  throw IoError(IoErrorCodeFromErrno(error, fileName), fileName);
}

FileDescriptor OpenForReading(const std::string& fileName) {
  FileDescriptor file(RetryOnInterrupt(
      [&] { return ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (!file.IsOpen()) ThrowIoErrorFromErrno(errno, fileName);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) ThrowIoErrorFromErrno(errno, fileName);
  if (S_ISDIR(info.st_mode)) throw IoError(FileAccessDenied, fileName);
  return file;
}

std::optional<std::string> ReadWholeFile(const std::string& fileName, std::size_t maxBytes) {
  FileDescriptor file = OpenForReading(fileName);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) ThrowIoErrorFromErrno(errno, fileName);
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > maxBytes)
    return std::nullopt;
  // Up to one byte past the limit, so that a file that grew meanwhile, a
  // pipe or a device of endless bytes is stopped there.
  std::string bytes;
  constexpr std::size_t Piece = 64 * 1024;
  for (;;) {
    const std::size_t have = bytes.size();
    const std::size_t want = std::min(Piece, maxBytes + 1 - have);
    bytes.resize(have + want);
    int error = 0;
    const std::size_t got =
        ReadUpTo(file.Get(), reinterpret_cast<std::uint8_t*>(bytes.data() + have), want, error);
    if (error != 0) ThrowIoErrorFromErrno(error, fileName);
    bytes.resize(have + got);
    if (bytes.size() > maxBytes) return std::nullopt;
    if (got < want) break;
  }
  if (const int error = file.Close()) ThrowIoErrorFromErrno(error, fileName);
  return bytes;
}

}  // namespace tkv
