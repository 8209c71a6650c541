#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tkv {

// Owns an open file descriptor and closes it on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~FileDescriptor();

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes now; gives 0 or the errno of a failed close (it can fail to flush).
  int Close();

 private:
  int fd_;
};

// Calls `call` again while it fails with EINTR; gives its last result.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// How long a pipe or device may keep a read or a write waiting before it
// counts as stalled: a reader then takes what came as all there is, and a
// writer gives up. Regular files never wait.
inline constexpr int StallMilliseconds = 500;

// Reads until `size` bytes are in, the input ends, or it stalls. Gives the
// bytes read and sets `error` to 0, or to the errno of a failed read.
// Interrupted calls are retried.
std::size_t ReadUpTo(int fd, std::uint8_t* data, std::size_t size, int& error);

// Writes all `size` bytes at the current position. Gives 0, or the errno of
// the failure: ENOSPC when the file takes no more bytes, EAGAIN when a pipe's
// reader stalls. Interrupted calls are retried.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size);

}  // namespace tkv
