/*
 * Blocks SIGPIPE and SIGXFSZ on the calling thread while the object lives, so a failing write
 * returns an error instead of ending the process; it must be destroyed on that same thread.
 */
#include "core/WriteSignals.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace tkv {

namespace {

constexpr int QuietSignals[] = {SIGPIPE, SIGXFSZ};

}  // namespace

QuietWriteSignals::QuietWriteSignals() {
  sigset_t quiet;
  sigemptyset(&quiet);
  for (int signal : QuietSignals) sigaddset(&quiet, signal);
  sigpending(&pendingBefore_);
  pthread_sigmask(SIG_BLOCK, &quiet, &saved_);
}

// Signals raised meanwhile are taken off before the old mask returns, or they would be delivered
// then; those pending earlier are left.
QuietWriteSignals::~QuietWriteSignals() {
  sigset_t pending, raised;
  sigpending(&pending);
  sigemptyset(&raised);
  bool any = false;
  for (int signal : QuietSignals) {
    if (sigismember(&pending, signal) && !sigismember(&pendingBefore_, signal)) {
      sigaddset(&raised, signal);
      any = true;
    }
  }
  // A zero timeout only polls: the loop ends with EAGAIN once none is left.
  const timespec now{};
  while (any && (::sigtimedwait(&raised, nullptr, &now) > 0 || errno == EINTR)) {
  }
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace tkv
