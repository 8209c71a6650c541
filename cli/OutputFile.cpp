#include "OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "IoError.h"

namespace tkv::tool {

namespace {

[[noreturn]] void Fail(int error, const std::string& fileName) {
  throw IoError(IoErrorCodeFromErrno(error, fileName), fileName);
}

}  // namespace

void WriteOutputFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail(errno, fileName);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      Fail(error, fileName);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) Fail(errno, fileName);
}

}  // namespace tkv::tool
