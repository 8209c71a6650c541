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

// How long a pipe or device may keep a write waiting before it counts as
// stalled and the writer gives up. Reads never give up this way: see ReadUpTo.
inline constexpr int StallMilliseconds = 500;

// Reads until `size` bytes are in or the input really ends, and gives the
// bytes read; sets `error` to 0, or to the errno of a failed read. A pipe,
// FIFO or terminal (opened without blocking) that has nothing to give yet is
// waited for, however long its writer pauses: a pause is never the end. A
// FIFO that no process has opened for writing since it was opened here is
// waited for until one does and closes it again, as cat waits. Interrupted
// calls are retried, after the thread's WaitInterruptCheck (if any) had its
// say.
std::size_t ReadUpTo(int fd, std::uint8_t* data, std::size_t size, int& error);

// While one lives, a signal that interrupts this thread's wait for a slow
// pipe (ReadUpTo) calls `check`, which may throw to give up the read (the
// Python module raises KeyboardInterrupt that way); without one, the wait
// goes on. Scopes nest; each restores the check before it.
class WaitInterruptCheck {
 public:
  explicit WaitInterruptCheck(void (*check)());
  ~WaitInterruptCheck();
  WaitInterruptCheck(const WaitInterruptCheck&) = delete;
  WaitInterruptCheck& operator=(const WaitInterruptCheck&) = delete;

 private:
  void (*previous_)();
};

// Writes all `size` bytes at the current position. Gives 0, or the errno of
// the failure: ENOSPC when the file takes no more bytes, EAGAIN when a pipe's
// reader stalls. Interrupted calls are retried.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size);

}  // namespace tkv
