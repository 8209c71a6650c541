#pragma once

namespace tkv {

// The temporary files that saves are writing at this moment, so that an
// interrupted program can remove them. Any thread may register files; the
// registry takes no lock and allocates nothing, and a signal handler may read
// it at any time.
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

// Removes every registered temporary file. Async-signal-safe.
void RemoveTemporaryFiles() noexcept;

// Installs handlers for SIGINT and SIGTERM that remove the registered
// temporary files and then end the program as the signal would have. A
// program calls it first thing in main().
void RemoveTemporaryFilesOnInterrupt();

}  // namespace tkv
