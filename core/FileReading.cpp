#include "core/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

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

FileContents ReadWholeFile(const std::string& fileName, std::size_t limit) {
  FileDescriptor file = OpenForReading(fileName);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) ThrowIoErrorFromErrno(errno, fileName);
  FileContents contents;
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit) {
    contents.TooLarge = true;
    return contents;
  }
  std::vector<std::uint8_t>& bytes = contents.Bytes;
  // A regular file is read in one step of its size and one byte more (which
  // tells a file that grew meanwhile); a pipe or device in growing steps.
  const std::size_t first =
      S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 64 * 1024;
  for (std::size_t step = first;; step = std::min<std::size_t>(step * 2, 16u << 20)) {
    const std::size_t have = bytes.size();
    const std::size_t want = std::min(step, limit + 1 - have);
    bytes.resize(have + want);
    int error = 0;
    const std::size_t got = ReadUpTo(file.Get(), bytes.data() + have, want, error);
    if (error != 0) ThrowIoErrorFromErrno(error, fileName);
    bytes.resize(have + got);
    if (bytes.size() > limit) {
      bytes.resize(limit);
      contents.TooLarge = true;
      return contents;
    }
    if (got < want) break;  // ReadUpTo stops short only at the real end
  }
  if (const int error = file.Close()) ThrowIoErrorFromErrno(error, fileName);
  return contents;
}

}  // namespace tkv
