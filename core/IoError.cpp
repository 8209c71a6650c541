#include "core/IoError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tkv {

std::string IoErrorMessage(int code) {
  for (const NamedIoError& named : NamedIoErrors)
    if (named.Code == code) return std::string(named.Message);
  std::string text = "I/O error " + std::to_string(code);
  if (code > SystemErrorBase && code < SystemErrorBase + 4096) {
    char buffer[256];
    // The GNU strerror_r gives its text, in this buffer or its own.
    text += std::string(" (") + ::strerror_r(code - SystemErrorBase, buffer, sizeof buffer) + ")";
  }
  return text;
}

namespace {

// A missing file in an existing folder is "File not found"; a path through a
// folder that does not exist is "Invalid filename".
bool ParentFolderExists(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return true;
  std::error_code ignored;
  return std::filesystem::is_directory(parent, ignored);
}

}  // namespace

int IoErrorCodeFromErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return ParentFolderExists(path) ? FileNotFound : InvalidFilename;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return InvalidFilename;
    case EMFILE:
    case ENFILE:
      return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return FileAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DiskFull;
    // A device failure would otherwise share code 5 with "File access denied";
    // it gets the run-time's own code for a device I/O error instead.
    case EIO:
      return DeviceIoError;
    default:
      return SystemErrorBase + error;
  }
}

}  // namespace tkv
