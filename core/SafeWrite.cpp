#include "core/SafeWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/FileDescriptor.h"
#include "core/SaveLocation.h"
#include "core/WriteSignals.h"
#include "core/WriteStrategies.h"

namespace tkv {

namespace {

// Renaming keeps all the user sees only for the saver's own file with one
// name (another user's file would change owner; another name would keep the
// old contents). A sticky folder lets the owner of a file rename over it.
bool RenamingKeepsTheFile(const struct stat& info) {
  return info.st_uid == ::geteuid() && info.st_nlink == 1;
}

// The name in its folder of the open file `info` describes, when `path` still
// leads there; nothing when it does not (a link changed meanwhile, a file
// reached through /proc/self/fd that has no name any more).
std::optional<FileInFolder> NameOf(const std::string& path, const struct stat& info) {
  int error = 0;
  std::optional<FileInFolder> at = FollowLinks(path, error);
  struct stat named {};
  if (!at || ::fstatat(at->Folder.Get(), at->Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != info.st_dev || named.st_ino != info.st_ino)
    return std::nullopt;
  return at;
}

}  // namespace

void WriteFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  const QuietWriteSignals quiet;
  // Opening the file for writing is the permission check: a file the saver
  // may not write is refused before anything is made. No blocking: a pipe
  // without a reader fails (ENXIO) instead of waiting for one, and is
  // reported as a pipe that no process reads.
  FileDescriptor target(RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (!target.IsOpen() && errno == ENXIO) {
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) errno = EPIPE;
  }
  if (!target.IsOpen() && errno != ENOENT) ThrowWriteError(WriteStage::Create, errno, path);
  if (!target.IsOpen()) {
    int error = 0;
    const std::optional<FileInFolder> at = FollowLinks(path, error);
    if (!at) ThrowWriteError(WriteStage::Create, error, path);
    return WriteNewFile(*at, bytes, path);
  }
  struct stat info {};
  if (::fstat(target.Get(), &info) != 0) ThrowWriteError(WriteStage::Create, errno, path);
  if (!S_ISREG(info.st_mode)) return WriteStream(target, bytes, path);

  if (RenamingKeepsTheFile(info)) {
    const std::optional<FileInFolder> at = NameOf(path, info);
    if (at && ReplaceByRenaming(*at, target, info, bytes, path)) return;
  }
  WriteInPlace(target, bytes, path);
}

void WriteToDescriptor(int fd, std::span<const std::uint8_t> bytes, const std::string& name) {
  const QuietWriteSignals quiet;
  if (const int e = WriteAll(fd, bytes.data(), bytes.size()))
    ThrowWriteError(WriteStage::Write, e, name);
}

}  // namespace tkv
