#pragma once

#include <csignal>

namespace tkv {

// The temporary files that saves are writing at this moment, so that a
// program ended by a signal can remove them. Any thread may register files;
// the registry takes no lock and allocates nothing, and a signal handler may
// read it at any time.
class TemporaryFileRegistration {
 public:
  // Registers the file `name` in the folder open as `folderFd`; both must stay
  // valid until the registration ends. When all slots are taken (more saves at
  // once than any program here runs) the file goes unregistered.
  TemporaryFileRegistration(int folderFd, const char* name);
  ~TemporaryFileRegistration();
  TemporaryFileRegistration(const TemporaryFileRegistration&) = delete;
  TemporaryFileRegistration& operator=(const TemporaryFileRegistration&) = delete;

 private:
  int slot_ = -1;
};

// The signals after which a program removes its temporary files.
inline constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Held while a temporary file is created and registered, which must be one
// step for a cleanup signal in any thread: the signals are blocked in this
// thread (one that comes meanwhile is delivered when the scope ends, and then
// finds the file registered), and a handler on another thread waits for the
// scope to end before it removes the files. Once a handler has begun, no new
// temporary file may be made: Allowed() is then false.
class TemporaryFileCreation {
 public:
  TemporaryFileCreation();
  ~TemporaryFileCreation();
  TemporaryFileCreation(const TemporaryFileCreation&) = delete;
  TemporaryFileCreation& operator=(const TemporaryFileCreation&) = delete;

  bool Allowed() const { return allowed_; }

 private:
  sigset_t saved_;
  bool allowed_;
};

// Once a cleanup handler has begun, the program is about to end. A save whose
// temporary file the handler removed, or that may make none, calls this to
// wait for that end (a few seconds at most) rather than report an error that
// nobody would see. Returns at once when no handler has begun.
void WaitWhileEnding();

// Removes every registered temporary file. Async-signal-safe.
void RemoveTemporaryFiles() noexcept;

// For a program about to end (in a signal handler or an exit handler, while
// other threads may still save): from now on no temporary file is made, the
// ones being made are waited for, and then every registered one is removed.
// Async-signal-safe.
void RemoveTemporaryFilesForTheEnd() noexcept;

// Installs handlers for the CleanupSignals that remove the registered
// temporary files and then end the program as the signal would have. A signal
// that does not have its default action (ignored, as under nohup or for a
// background job, or handled by the program, as Python handles SIGINT) is left
// as it is. A child made by fork() forgets its parent's temporary files, so
// that it never removes a file its parent is still writing. A program calls it
// first thing in main(), before it starts any thread.
void RemoveTemporaryFilesOnInterrupt();

}  // namespace tkv
