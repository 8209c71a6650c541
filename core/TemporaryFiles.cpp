#include "core/TemporaryFiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

namespace tkv {

namespace {

// A slot is Free, being Filled by its thread, Registered, being removed by
// RemoveTemporaryFiles (perhaps in a signal handler on another thread), or
// Removed.
enum SlotState : int { Free, Filling, Registered, Removing, Removed };

struct Slot {
  std::atomic<int> state{Free};
  int folderFd = -1;
  char name[64] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free atomics");
static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers need lock-free atomics");

constexpr int SlotCount = 256;
Slot slots[SlotCount];

// Creations under way in any thread, and whether a cleanup handler has begun.
// Both are sequentially consistent: a creation either is counted before the
// handler looks, or sees the handler's mark and makes no file.
std::atomic<int> creations{0};
std::atomic<bool> ending{false};

// How long a handler waits for creations on other threads: each is one
// openat(), but a hung file system must not keep the program from ending.
constexpr int CreationWaitMilliseconds = 2000;
// How long a save waits for the end that a handler has begun.
constexpr int EndWaitMilliseconds = 10000;

void SleepOneMillisecond() {
  const timespec millisecond{0, 1'000'000};
  ::nanosleep(&millisecond, nullptr);
}

sigset_t CleanupSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : CleanupSignals) sigaddset(&set, signal);
  return set;
}

void RemoveAndReraise(int signal) {
  RemoveTemporaryFilesForTheEnd();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered as the handler returns, when the signal is unblocked
}

// The child's copy of the registry lists its parent's files, which are the
// parent's to finish or remove.
void ForgetParentsFiles() {
  for (Slot& slot : slots) slot.state.store(Free);
  creations.store(0);
  ending.store(false);
}

}  // namespace

TemporaryFileRegistration::TemporaryFileRegistration(int folderFd, const char* name) {
  if (std::strlen(name) >= sizeof(Slot::name)) return;
  for (int i = 0; i < SlotCount; ++i) {
    int expected = Free;
    if (!slots[i].state.compare_exchange_strong(expected, Filling)) continue;
    slots[i].folderFd = folderFd;
    std::strcpy(slots[i].name, name);
    slots[i].state.store(Registered);
    slot_ = i;
    return;
  }
}

TemporaryFileRegistration::~TemporaryFileRegistration() {
  if (slot_ < 0) return;
  std::atomic<int>& state = slots[slot_].state;
  // The folder must stay open while a removal on another thread uses it.
  for (int expected = Registered; !state.compare_exchange_weak(expected, Free);
       expected = Registered) {
    if (expected == Removed) {
      state.store(Free);
      return;
    }
    ::sched_yield();
  }
}

TemporaryFileCreation::TemporaryFileCreation() {
  const sigset_t cleanup = CleanupSignalSet();
  pthread_sigmask(SIG_BLOCK, &cleanup, &saved_);
  creations.fetch_add(1);
  allowed_ = !ending.load();
}

TemporaryFileCreation::~TemporaryFileCreation() {
  creations.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void WaitWhileEnding() {
  for (int waited = 0; ending.load() && waited < EndWaitMilliseconds; ++waited)
    SleepOneMillisecond();
}

void RemoveTemporaryFiles() noexcept {
  for (Slot& slot : slots) {
    int expected = Registered;
    if (!slot.state.compare_exchange_strong(expected, Removing)) continue;
    ::unlinkat(slot.folderFd, slot.name, 0);
    slot.state.store(Removed);
  }
}

void RemoveTemporaryFilesForTheEnd() noexcept {
  ending.store(true);
  for (int waited = 0; creations.load() > 0 && waited < CreationWaitMilliseconds; ++waited)
    SleepOneMillisecond();
  RemoveTemporaryFiles();
}

void RemoveTemporaryFilesOnInterrupt() {
  static const bool forkHandled = ::pthread_atfork(nullptr, nullptr, ForgetParentsFiles) == 0;
  (void)forkHandled;

  struct sigaction action {};
  action.sa_handler = RemoveAndReraise;
  // A second signal during the cleanup waits for it.
  action.sa_mask = CleanupSignalSet();
  for (int signal : CleanupSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    const bool isDefault = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
    if (isDefault) ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace tkv
