#include "core/FileDescriptor.h"

#include <poll.h>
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

// Waits until `fd` is ready for `events`; false when it stalled.
bool WaitFor(int fd, short events) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, StallMilliseconds);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return true;  // let the next call report the error
  }
}

}  // namespace

std::size_t ReadUpTo(int fd, std::uint8_t* data, std::size_t size, int& error) {
  error = 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN) {
      // A pipe or device opened without blocking whose writer is slow.
      if (!WaitFor(fd, POLLIN)) break;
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
