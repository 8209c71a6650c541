/*
 * Creates a hidden file in an already open folder, to be renamed into place once written. Create
 * tries random names until one is free; until RenameTo succeeds, the destructor deletes the file.
 * The folder descriptor is borrowed, so it must outlive the object.
 */
#include "core/ReplacementFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "core/HexText.h"

namespace tkv {

namespace {

std::string RandomName() {
  std::uint64_t random = 0;
  // Non-blocking, so this fails instead of waiting when the kernel's pool is not ready; clock and
  // process id then fill in.
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    random = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
             static_cast<std::uint64_t>(::getpid()) << 32;
  }
  std::string name = ".tkv-";
  for (int i = 0; i < 12; ++i, random >>= 4) name += HexDigit(static_cast<unsigned>(random));
  return name;
}

}  // namespace

std::optional<ReplacementFile> ReplacementFile::Create(int folderFd, mode_t mode, int& error) {
  {
    // Outlives the construction of the returned object, which registers the file, but ends before
    // the wait below.
    const TemporaryFileCreation creation;
    for (int attempt = 0; creation.Allowed() && attempt < 100; ++attempt) {
      std::string name = RandomName();
      const int fd = RetryOnInterrupt([&] {
        return ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      });
      if (fd >= 0)
        return std::optional<ReplacementFile>(std::in_place, folderFd, std::move(name), fd);
      if (errno != EEXIST) {
        error = errno;
        return std::nullopt;
      }
    }
    error = creation.Allowed() ? EEXIST : EINTR;
  }
  WaitWhileEnding();
  return std::nullopt;
}

ReplacementFile::ReplacementFile(int folderFd, std::string name, int fd)
    : folderFd_(folderFd),
      name_(std::move(name)),
      file_(fd),
      registration_(folderFd, name_.c_str()) {}

// The body runs before members are destroyed, so the file is unlinked while still registered.
ReplacementFile::~ReplacementFile() {
  if (!renamed_) ::unlinkat(folderFd_, name_.c_str(), 0);
}

int ReplacementFile::RenameTo(const std::string& name) {
  if (RetryOnInterrupt(
          [&] { return ::renameat(folderFd_, name_.c_str(), folderFd_, name.c_str()); }) != 0) {
    // Saved first, as the wait may overwrite errno.
    const int error = errno;
    WaitWhileEnding();  // the file may be gone because the program is ending
    return error;
  }
  renamed_ = true;
  return 0;
}

}  // namespace tkv
