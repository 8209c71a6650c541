#include "TkvFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "IoError.h"

namespace tkv {

namespace {

// Owns an open file descriptor and closes it on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // Closes now and reports whether the close succeeded (it can fail to flush).
  bool Close() {
    int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

[[noreturn]] void ThrowFromErrno(int error, const std::string& path) {
  throw IoError(IoErrorCodeFromErrno(error, path), path);
}

// Reads until `size` bytes are in or the file ends; gives the bytes read.
std::size_t ReadFully(int fd, std::uint8_t* data, std::size_t size, const std::string& path) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFromErrno(errno, path);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void WriteFully(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFromErrno(errno, path);
    }
    if (n == 0) throw IoError(DiskFull, path);
    done += static_cast<std::size_t>(n);
  }
}

// The bytes of one whole file, kept for the life of the thread: a fresh
// 600 KB buffer per file would cost more in page faults than the I/O itself.
std::vector<std::uint8_t>& FileBuffer() {
  thread_local std::vector<std::uint8_t> buffer(TkvFileSize);
  return buffer;
}

const std::vector<std::uint8_t>& EncodeTkv(const HeaderBlock& header, const CountPlane& plane) {
  std::vector<std::uint8_t>& bytes = FileBuffer();
  std::copy(header.begin(), header.end(), bytes.begin());
  const std::uint16_t* counts = plane.Data();
  std::uint8_t* out = bytes.data() + TkvHeaderSize;
  for (int i = 0; i < PlaneSize; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(counts[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(counts[i]);
  }
  return bytes;
}

// Stores `n` big-endian counts. AVX2, where the processor has it, makes this
// one pass over the data about twice as fast.
[[gnu::target_clones("avx2", "default")]] void DecodeCounts(const std::uint8_t* in, int n,
                                                            std::uint16_t* counts) {
  for (int i = 0; i < n; ++i) {
    std::uint16_t count;
    std::memcpy(&count, in + 2 * i, 2);
    if constexpr (std::endian::native == std::endian::little) count = __builtin_bswap16(count);
    counts[i] = count;
  }
}

void WriteDirectly(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.Get() < 0) ThrowFromErrno(errno, path);
  WriteFully(file.Get(), bytes.data(), bytes.size(), path);
  if (!file.Close()) ThrowFromErrno(errno, path);
}

mode_t ModeForNewFile() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes a temporary file beside `target` and renames it over the target.
// Returns false, having written nothing, when the folder takes no new file but
// the target itself may exist and be writable; the caller then writes in place.
bool WriteByReplacing(const std::string& target, const std::vector<std::uint8_t>& bytes,
                      const struct stat* existing) {
  std::filesystem::path folder = std::filesystem::path(target).parent_path();
  std::string pattern = (folder.empty() ? std::string(".") : folder.string()) + "/.tkv-XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');

  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (existing && (error == EACCES || error == EPERM || error == EROFS)) return false;
    ThrowFromErrno(error, target);
  }
  FileDescriptor file(fd);
  std::string tempName(temp.data());
  try {
    if (::fchmod(fd, existing ? (existing->st_mode & 07777) : ModeForNewFile()) != 0)
      ThrowFromErrno(errno, target);
    WriteFully(fd, bytes.data(), bytes.size(), target);
    if (!file.Close()) ThrowFromErrno(errno, target);
    if (::rename(tempName.c_str(), target.c_str()) != 0) ThrowFromErrno(errno, target);
  } catch (...) {
    ::unlink(tempName.c_str());
    throw;
  }
  return true;
}

}  // namespace

TkvReadResult ReadTkvFile(const std::string& fileName, CountPlane& plane, HeaderChoice header) {
  FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) ThrowFromErrno(errno, fileName);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) ThrowFromErrno(errno, fileName);
  if (S_ISDIR(info.st_mode)) throw IoError(FileAccessDenied, fileName);

  // Everything is read before anything is stored, so a failed read changes
  // neither the plane nor the header.
  std::vector<std::uint8_t>& bytes = FileBuffer();
  const std::size_t size = ReadFully(file.Get(), bytes.data(), bytes.size(), fileName);
  if (!file.Close()) ThrowFromErrno(errno, fileName);

  if (header.KeepInto && size < TkvHeaderSize) throw IoError(ReadBeyondEndOfFile, fileName);
  if (header.KeepInto) std::copy_n(bytes.begin(), TkvHeaderSize, header.KeepInto->begin());

  // A count needs both of its bytes: a trailing odd byte is never read.
  const int available = size > TkvHeaderSize ? static_cast<int>((size - TkvHeaderSize) / 2) : 0;
  TkvReadResult result;
  std::uint16_t* counts = plane.MutableData();
  DecodeCounts(bytes.data() + TkvHeaderSize, available, counts);
  result.Stats = StatsOfCounts(counts, available);
  if (available < PlaneSize) {
    result.EndedEarly = true;
    result.FirstMissingY = available / PlaneWidth + 1;
    result.FirstMissingX = available % PlaneWidth + 1;
  }
  return result;
}

void WriteTkvFile(const std::string& fileName, const HeaderBlock& header, const CountPlane& plane) {
  const std::vector<std::uint8_t>& bytes = EncodeTkv(header, plane);

  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) {
    if (errno != ENOENT) ThrowFromErrno(errno, fileName);
    // A new file. A link that points nowhere yet is followed by a plain open.
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) == 0)
      WriteDirectly(fileName, bytes);
    else
      WriteByReplacing(fileName, bytes, nullptr);
    return;
  }
  if (S_ISDIR(info.st_mode)) throw IoError(FileAccessDenied, fileName);
  if (!S_ISREG(info.st_mode)) {
    WriteDirectly(fileName, bytes);
    return;
  }
  // Replace the file a link points to, not the link itself.
  std::error_code error;
  std::string target = std::filesystem::canonical(fileName, error).string();
  if (error) target = fileName;
  if (!WriteByReplacing(target, bytes, &info)) WriteDirectly(target, bytes);
}

}  // namespace tkv
