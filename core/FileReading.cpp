#include "core/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>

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

}  // namespace tkv
