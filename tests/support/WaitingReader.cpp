#include "tests/support/WaitingReader.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tkv::testing {

bool WaitsWithoutTimeLimit(pid_t id) {
  std::ifstream file("/proc/" + std::to_string(id) + "/syscall");
  std::string line;
  if (!std::getline(file, line)) return false;
  std::istringstream fields(line);
  long number = -1;
  if (!(fields >> number)) return false;  // "running": in no system call
  std::string arguments[3];
  for (std::string& argument : arguments) fields >> argument;
#ifdef SYS_poll
  // poll(fds, nfds, timeout): a timeout of -1 waits for ever.
  if (number == SYS_poll)
    return arguments[2] == "0xffffffff" || arguments[2] == "0xffffffffffffffff";
#endif
  // ppoll(fds, nfds, tmo_p, ...): no timespec waits for ever.
  return number == SYS_ppoll && arguments[2] == "0x0";
}

bool WaitUntilWaitingWithoutTimeLimit(pid_t id, const std::function<bool()>& finished) {
  for (;;) {
    if (WaitsWithoutTimeLimit(id)) return true;
    if (finished()) return false;
    sched_yield();
  }
}

namespace {

// Writes all of `text`, as far as the reader lets it (a reader that has gone
// ends the writing; SIGPIPE is ignored meanwhile).
void WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool ReadFromAPausingWriter(const std::string& fifo, const std::string& first,
                            const std::string& rest, const std::function<void()>& read,
                            bool lateWriter) {
  std::atomic<pid_t> readerId = 0;
  std::atomic<bool> finished = false;
  std::thread reader([&] {
    readerId = static_cast<pid_t>(::syscall(SYS_gettid));
    read();
    finished = true;
  });
  while (readerId == 0) sched_yield();
  const auto done = [&] { return finished.load(); };
  const auto previous = std::signal(SIGPIPE, SIG_IGN);

  bool waited = true;
  if (lateWriter) waited = WaitUntilWaitingWithoutTimeLimit(readerId, done);
  // Opening for writing fails until the reader has opened the FIFO.
  int fd = -1;
  while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && !finished)
    sched_yield();
  if (fd >= 0) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    WriteAll(fd, first);
    // The reader has taken every byte so far and waits for more.
    const auto readAll = [fd] {
      int unread = 0;
      return ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
    };
    if (!first.empty()) {
      while (!readAll() && !finished) sched_yield();
      waited = WaitUntilWaitingWithoutTimeLimit(readerId, done) && readAll() && waited;
    }
    WriteAll(fd, rest);
    ::close(fd);
  }
  reader.join();
  std::signal(SIGPIPE, previous);
  return waited && fd >= 0;
}

}  // namespace tkv::testing
