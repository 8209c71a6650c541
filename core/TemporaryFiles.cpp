#include "core/TemporaryFiles.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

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

constexpr int SlotCount = 256;
Slot slots[SlotCount];

void RemoveAndReraise(int signal) {
  RemoveTemporaryFiles();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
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

void RemoveTemporaryFiles() noexcept {
  for (Slot& slot : slots) {
    int expected = Registered;
    if (!slot.state.compare_exchange_strong(expected, Removing)) continue;
    ::unlinkat(slot.folderFd, slot.name, 0);
    slot.state.store(Removed);
  }
}

void RemoveTemporaryFilesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = RemoveAndReraise;
  sigemptyset(&action.sa_mask);
  // A second interrupt during the cleanup waits for it.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

}  // namespace tkv
