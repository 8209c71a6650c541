#include "core/SafeWrite.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <optional>

#include "core/FileDescriptor.h"
#include "core/TemporaryFiles.h"

namespace tkv {

namespace {

[[noreturn]] void Fail(WriteStage stage, int error, const std::string& path) {
  throw FileWriteError(IoErrorCodeFromErrno(error, path), path, stage);
}

// Keeps SIGPIPE and SIGXFSZ from ending the program while this thread saves:
// a pipe whose reader went away then fails with EPIPE and a file-size limit
// with EFBIG, which become errors. The save is the one place that knows it
// may meet either, so it handles them for every program and library user.
// Signals the save raised are consumed before the old mask returns.
class QuietWriteSignals {
 public:
  QuietWriteSignals() {
    sigemptyset(&quiet_);
    for (int signal : kSignals) sigaddset(&quiet_, signal);
    sigpending(&pendingBefore_);
    pthread_sigmask(SIG_BLOCK, &quiet_, &saved_);
  }
  ~QuietWriteSignals() {
    sigset_t pending, raised;
    sigpending(&pending);
    sigemptyset(&raised);
    bool any = false;
    for (int signal : kSignals) {
      if (sigismember(&pending, signal) && !sigismember(&pendingBefore_, signal)) {
        sigaddset(&raised, signal);
        any = true;
      }
    }
    const timespec now{};
    while (any && (::sigtimedwait(&raised, nullptr, &now) > 0 || errno == EINTR)) {
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  QuietWriteSignals(const QuietWriteSignals&) = delete;
  QuietWriteSignals& operator=(const QuietWriteSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGPIPE, SIGXFSZ};
  sigset_t quiet_, saved_, pendingBefore_;
};

// Holds SIGINT and SIGTERM back while a temporary file is made and
// registered: an interrupt between the two would leave the file behind. A
// signal that came meanwhile is delivered when the guard ends, and then finds
// the file registered.
class HoldInterrupts {
 public:
  HoldInterrupts() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, &saved_);
  }
  ~HoldInterrupts() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  HoldInterrupts(const HoldInterrupts&) = delete;
  HoldInterrupts& operator=(const HoldInterrupts&) = delete;

 private:
  sigset_t saved_;
};

// A file named by a folder open as a descriptor and a name within it. Saves
// work relative to the folder, so that no path they make grows past PATH_MAX.
struct Location {
  FileDescriptor folder;
  std::string name;
};

// Opens the folder of `path` (relative to `base`) and gives the name in it.
Location OpenFolderOf(int base, const std::string& path, const std::string& userPath) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    // "folder/" names a folder or fails as opening it fails.
    FileDescriptor folder(RetryOnInterrupt(
        [&] { return ::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    Fail(WriteStage::Create, folder.IsOpen() ? EISDIR : errno, userPath);
  }
  const std::string folderPath = slash == std::string::npos ? "."
                                 : slash == 0               ? "/"
                                                            : path.substr(0, slash);
  FileDescriptor folder(RetryOnInterrupt(
      [&] { return ::openat(base, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  if (!folder.IsOpen()) Fail(WriteStage::Create, errno, userPath);
  return {std::move(folder), name};
}

// The file that opening `path` would reach: symbolic links in its last part
// are followed, so that the file they lead to is replaced and they stay links.
Location Resolve(const std::string& path) {
  Location at = OpenFolderOf(AT_FDCWD, path, path);
  for (int links = 0;; ++links) {
    char target[PATH_MAX];
    const ssize_t n = RetryOnInterrupt(
        [&] { return ::readlinkat(at.folder.Get(), at.name.c_str(), target, sizeof target); });
    if (n < 0) {
      if (errno == EINVAL || errno == ENOENT) return at;  // no link, or nothing there yet
      Fail(WriteStage::Create, errno, path);
    }
    if (n == sizeof target) Fail(WriteStage::Create, ENAMETOOLONG, path);
    if (links == 40) Fail(WriteStage::Create, ELOOP, path);  // the kernel's limit too
    const std::string next(target, static_cast<std::size_t>(n));
    at = OpenFolderOf(next[0] == '/' ? AT_FDCWD : at.folder.Get(), next, path);
  }
}

std::string RandomName() {
  std::uint64_t random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    random = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
             static_cast<std::uint64_t>(::getpid()) << 32;
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string name = ".tkv-";
  for (int i = 0; i < 12; ++i, random >>= 4) name += hex[random & 15];
  return name;
}

// A new file beside the target, registered for removal on an interrupt and
// removed when dropped before it was renamed.
class TemporaryFile {
 public:
  // Gives no file, with `error` set, when the folder takes no new file.
  static std::optional<TemporaryFile> Create(int folderFd, int& error) {
    HoldInterrupts hold;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = RandomName();
      const int fd = RetryOnInterrupt([&] {
        return ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      });
      if (fd >= 0)
        return std::optional<TemporaryFile>(std::in_place, folderFd, std::move(name), fd);
      if (errno != EEXIST) break;
    }
    error = errno;
    return std::nullopt;
  }

  TemporaryFile(int folderFd, std::string name, int fd)
      : folderFd_(folderFd),
        name_(std::move(name)),
        file_(fd),
        registration_(folderFd, name_.c_str()) {}
  ~TemporaryFile() {
    if (!renamed_) ::unlinkat(folderFd_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  FileDescriptor& File() { return file_; }
  // Renames the file to `name` in its folder; gives 0 or the errno.
  int RenameTo(const std::string& name) {
    if (RetryOnInterrupt(
            [&] { return ::renameat(folderFd_, name_.c_str(), folderFd_, name.c_str()); }) != 0)
      return errno;
    renamed_ = true;
    return 0;
  }

 private:
  int folderFd_;
  std::string name_;
  FileDescriptor file_;
  TemporaryFileRegistration registration_;
  bool renamed_ = false;
};

// Writes a complete new file and renames it over `at`, giving it the group
// and permissions of `existing` (a new file keeps the umask's).
// Returns false, having changed nothing, where that cannot be done: the folder
// takes no new file, or the group cannot be kept.
bool WriteByRenaming(const Location& at, const struct stat* existing,
                     std::span<const std::uint8_t> bytes, const std::string& path) {
  int error = 0;
  std::optional<TemporaryFile> temp = TemporaryFile::Create(at.folder.Get(), error);
  if (!temp) {
    if (existing) return false;
    Fail(WriteStage::Create, error, path);
  }
  const int fd = temp->File().Get();
  if (existing) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) Fail(WriteStage::Create, errno, path);
    if (made.st_gid != existing->st_gid &&
        ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid) != 0)
      return false;
    if (::fchmod(fd, existing->st_mode & 07777) != 0) Fail(WriteStage::Create, errno, path);
  }
  if (const int e = WriteAll(fd, bytes.data(), bytes.size())) Fail(WriteStage::Write, e, path);
  if (const int e = temp->File().Close()) Fail(WriteStage::Write, e, path);
  if (const int e = temp->RenameTo(at.name)) Fail(WriteStage::Write, e, path);
  return true;
}

// Overwrites the open regular file from its start and cuts it to the size.
void WriteInPlace(FileDescriptor& file, std::span<const std::uint8_t> bytes,
                  const std::string& path) {
  const int fd = file.Get();
  // Bytes past the file-size limit would fail after the old ones were
  // overwritten; refuse before.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes.size() > limit.rlim_cur)
    Fail(WriteStage::Write, EFBIG, path);
  // Reserve the blocks first, so a full disk fails before any old byte is
  // lost. posix_fallocate is not used: where the filesystem cannot reserve,
  // it falls back to writing the file block by block itself.
  if (!bytes.empty() && RetryOnInterrupt([&] {
                          return ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size()));
                        }) != 0 &&
      errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)
    Fail(WriteStage::Write, errno, path);
  if (const int e = WriteAll(fd, bytes.data(), bytes.size())) Fail(WriteStage::Write, e, path);
  if (RetryOnInterrupt([&] { return ::ftruncate(fd, static_cast<off_t>(bytes.size())); }) != 0)
    Fail(WriteStage::Write, errno, path);
  if (const int e = file.Close()) Fail(WriteStage::Write, e, path);
}

// A pipe or a device: written as it is.
void WriteStream(FileDescriptor& file, std::span<const std::uint8_t> bytes,
                 const std::string& path) {
  if (const int e = WriteAll(file.Get(), bytes.data(), bytes.size()))
    Fail(WriteStage::Write, e, path);
  if (const int e = file.Close()) Fail(WriteStage::Write, e, path);
}

// Renaming keeps all the user sees only for the saver's own file with one
// name (another user's file would change owner; another name would keep the
// old contents). A sticky folder lets the owner of a file rename over it.
bool RenamingKeepsTheFile(const struct stat& info) {
  return info.st_uid == ::geteuid() && info.st_nlink == 1;
}

}  // namespace

void WriteFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  QuietWriteSignals quiet;
  const Location at = Resolve(path);

  // Opening the target for writing is the permission check: a file the saver
  // may not write is refused before anything is made. No blocking: a pipe
  // without a reader fails (ENXIO) instead of waiting for one.
  FileDescriptor target(RetryOnInterrupt([&] {
    return ::openat(at.folder.Get(), at.name.c_str(),
                    O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  }));
  if (!target.IsOpen()) {
    if (errno != ENOENT) Fail(WriteStage::Create, errno, path);
    WriteByRenaming(at, nullptr, bytes, path);
    return;
  }
  struct stat info {};
  if (::fstat(target.Get(), &info) != 0) Fail(WriteStage::Create, errno, path);
  if (!S_ISREG(info.st_mode)) {
    WriteStream(target, bytes, path);
    return;
  }
  if (RenamingKeepsTheFile(info) && WriteByRenaming(at, &info, bytes, path)) return;
  WriteInPlace(target, bytes, path);
}

}  // namespace tkv
