#include "core/WriteStrategies.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/AccessRights.h"
#include "core/FileWriteError.h"
#include "core/ReplacementFile.h"

namespace tkv {

namespace {

// Writes the bytes into the replacement and renames it to `name`.
void Complete(ReplacementFile& file, const std::string& name, std::span<const std::uint8_t> bytes,
              const std::string& path) {
  if (const int e = WriteAll(file.File().Get(), bytes.data(), bytes.size()))
    ThrowWriteError(WriteStage::Write, e, path);
  if (const int e = file.File().Close()) ThrowWriteError(WriteStage::Write, e, path);
  if (const int e = file.RenameTo(name)) ThrowWriteError(WriteStage::Write, e, path);
}

}  // namespace

void WriteNewFile(const FileInFolder& at, std::span<const std::uint8_t> bytes,
                  const std::string& path) {
  int error = 0;
  std::optional<ReplacementFile> file = ReplacementFile::Create(at.Folder.Get(), 0666, error);
  if (!file) ThrowWriteError(WriteStage::Create, error, path);
  Complete(*file, at.Name, bytes, path);
}

bool ReplaceByRenaming(const FileInFolder& at, const FileDescriptor& existing,
                       const struct stat& info, std::span<const std::uint8_t> bytes,
                       const std::string& path) {
  int error = 0;
  // Owner only until it has the old file's rights: nobody else may open it
  // meanwhile and read what is written later.
  std::optional<ReplacementFile> file = ReplacementFile::Create(at.Folder.Get(), 0600, error);
  if (!file || !CopyAccessRights(existing.Get(), info, file->File().Get())) return false;
  Complete(*file, at.Name, bytes, path);
  return true;
}

void WriteInPlace(FileDescriptor& file, std::span<const std::uint8_t> bytes,
                  const std::string& path) {
  const int fd = file.Get();
  // Bytes past the file-size limit would fail after the old ones were
  // overwritten; refuse before.
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes.size() > limit.rlim_cur)
    ThrowWriteError(WriteStage::Write, EFBIG, path);
  // Reserve the blocks first, so a full disk fails before any old byte is
  // lost. posix_fallocate is not used: where the file system cannot reserve,
  // it falls back to writing the file block by block itself.
  if (!bytes.empty() && RetryOnInterrupt([&] {
                          return ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size()));
                        }) != 0 &&
      errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS)
    ThrowWriteError(WriteStage::Write, errno, path);
  if (const int e = WriteAll(fd, bytes.data(), bytes.size()))
    ThrowWriteError(WriteStage::Write, e, path);
  if (RetryOnInterrupt([&] { return ::ftruncate(fd, static_cast<off_t>(bytes.size())); }) != 0)
    ThrowWriteError(WriteStage::Write, errno, path);
  if (const int e = file.Close()) ThrowWriteError(WriteStage::Write, e, path);
}

void WriteStream(FileDescriptor& file, std::span<const std::uint8_t> bytes,
                 const std::string& path) {
  if (const int e = WriteAll(file.Get(), bytes.data(), bytes.size()))
    ThrowWriteError(WriteStage::Write, e, path);
  if (const int e = file.Close()) ThrowWriteError(WriteStage::Write, e, path);
}

}  // namespace tkv
