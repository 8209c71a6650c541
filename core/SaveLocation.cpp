/*
 * Resolves a path to an open folder and a name inside it, following symbolic links by hand.
 * FollowLinks splits the path with OpenFolderOf, then reads the link at that name and splits its
 * target the same way, until the name is no link or does not exist yet. A relative target starts
 * from the folder that holds its link, so that folder stays open until the next one is.
 */
#include "core/SaveLocation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace tkv {

namespace {

// Opens the folder of `path` (relative to `base`) and gives the name in it.
std::optional<FileInFolder> OpenFolderOf(int base, const std::string& path, int& error) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    // "folder/" names a folder, or fails as opening it fails.
    const FileDescriptor folder(RetryOnInterrupt(
        [&] { return ::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    error = folder.IsOpen() ? EISDIR : errno;
    return std::nullopt;
  }
  const std::string folderPath = slash == std::string::npos ? "."
                                 : slash == 0               ? "/"
                                                            : path.substr(0, slash);
  FileDescriptor folder(RetryOnInterrupt(
      [&] { return ::openat(base, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!folder.IsOpen()) {
    error = errno;
    return std::nullopt;
  }
  return FileInFolder{std::move(folder), std::move(name)};
}

}  // namespace

std::optional<FileInFolder> FollowLinks(const std::string& path, int& error) {
  std::optional<FileInFolder> at = OpenFolderOf(AT_FDCWD, path, error);
  for (int links = 0; at; ++links) {
    char target[PATH_MAX];
    const ssize_t n = RetryOnInterrupt(
        [&] { return ::readlinkat(at->Folder.Get(), at->Name.c_str(), target, sizeof target); });
    if (n < 0) {
      if (errno == EINVAL || errno == ENOENT) return at;  // no link, or nothing there yet
      error = errno;
      return std::nullopt;
    }
    // readlinkat cuts a long target without an error, so a full buffer counts as too long. 40
    // links may be followed; finding a 41st gives ELOOP.
    error = n == sizeof target ? ENAMETOOLONG : links == 40 ? ELOOP : 0;
    if (error != 0) return std::nullopt;
    const std::string next(target, static_cast<std::size_t>(n));
    at = OpenFolderOf(next[0] == '/' ? AT_FDCWD : at->Folder.Get(), next, error);
  }
  return at;
}

}  // namespace tkv
