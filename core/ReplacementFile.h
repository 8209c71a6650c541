#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "core/FileDescriptor.h"
#include "core/TemporaryFiles.h"

namespace tkv {

// A new file with a random hidden name (".tkv-" and 12 hex digits) beside the
// file it is to replace, written in full and then renamed over it. While it
// lives it is registered for removal by a cleanup signal, and it is removed
// when dropped before it was renamed.
class ReplacementFile {
 public:
  // Creates the file in the folder open as `folderFd` with the permission
  // bits `mode` (less the umask). Gives no file, with `error` set to the
  // errno, when the folder takes no new file, or EINTR once the program is
  // being ended by a signal.
  static std::optional<ReplacementFile> Create(int folderFd, mode_t mode, int& error);

  ReplacementFile(int folderFd, std::string name, int fd);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  FileDescriptor& File() { return file_; }
  // Renames the file to `name` in its folder; gives 0 or the errno.
  int RenameTo(const std::string& name);

 private:
  int folderFd_;
  std::string name_;
  FileDescriptor file_;
  TemporaryFileRegistration registration_;
  bool renamed_ = false;
};

}  // namespace tkv
