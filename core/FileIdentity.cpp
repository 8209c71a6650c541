#include "core/FileIdentity.h"

#include <sys/stat.h>

#include <filesystem>

namespace tkv {

namespace fs = std::filesystem;

namespace {

// The path the system would reach for a file that does not exist yet: a
// dangling link at the end is followed to the file it would make, then links,
// "." and ".." on the way are resolved as far as the path exists.
fs::path ResolvedPath(const std::string& path) {
  std::error_code error;
  fs::path resolved = fs::absolute(path, error);
  if (error) return fs::path(path).lexically_normal();
  // The system gives up after 40 links; so does this.
  for (int links = 0; links < 40 && fs::is_symlink(resolved, error); ++links) {
    const fs::path target = fs::read_symlink(resolved, error);
    if (error) break;
    resolved = resolved.parent_path() / target;  // an absolute target replaces the folder
  }
  fs::path canonical = fs::weakly_canonical(resolved, error);
  return error ? resolved.lexically_normal() : canonical;
}

}  // namespace

std::string FileIdentity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0)
    return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  return "path " + ResolvedPath(path).string();
}

bool IsSameFile(const std::string& a, const std::string& b) {
  return FileIdentity(a) == FileIdentity(b);
}

}  // namespace tkv
