#include "core/FileDescriptor.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tkv {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::Close() {
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close reports EINTR, so it is not
  // retried; the error is no failure of the data.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

namespace {

thread_local void (*interruptCheck)() = nullptr;

// Waits until `fd` is ready for `events`; false when it stalled for
// StallMilliseconds.
bool WaitFor(int fd, short events) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, StallMilliseconds);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return true;  // let the next call report the error
  }
}

// Waits, without a time limit, until `fd` has bytes or its writers are gone.
// Gives 0 or the errno of a failed poll.
int WaitForInput(int fd) {
  pollfd entry{fd, POLLIN, 0};
  for (;;) {
    if (::poll(&entry, 1, -1) >= 0) return 0;
    if (errno != EINTR) return errno;
    if (interruptCheck) interruptCheck();
  }
}

// After a read gave 0 bytes: whether that is the end of the input. A FIFO
// whose last writer left gives 0 and reports a hang-up; one that no process
// has written since it was opened here gives 0 without a hang-up (Linux
// keeps the hang-up back until a writer has come): that is no end yet.
bool IsTheEnd(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return true;
  pollfd entry{fd, POLLIN, 0};
  if (RetryOnInterrupt([&] { return ::poll(&entry, 1, 0); }) != 1) return false;
  return (entry.revents & POLLHUP) != 0 && (entry.revents & POLLIN) == 0;
}

}  // namespace

WaitInterruptCheck::WaitInterruptCheck(void (*check)())
    : previous_(std::exchange(interruptCheck, check)) {}

WaitInterruptCheck::~WaitInterruptCheck() {
  interruptCheck = previous_;
}

std::size_t ReadUpTo(int fd, std::uint8_t* data, std::size_t size, int& error) {
  error = 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 && IsTheEnd(fd)) {
      break;
    } else if (n == 0 || errno == EAGAIN) {
      // A pipe or device opened without blocking whose writer is slow, or
      // not there yet.
      if ((error = WaitForInput(fd)) != 0) break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  return done;
}

int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return ENOSPC;
    } else if (errno == EAGAIN) {
      if (!WaitFor(fd, POLLOUT)) return EAGAIN;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace tkv
