#include "core/TkvFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/FileDescriptor.h"
#include "core/IoError.h"
#include "core/SafeWrite.h"

namespace tkv {

namespace {

[[noreturn]] void ThrowFromErrno(int error, const std::string& path) {
  throw IoError(IoErrorCodeFromErrno(error, path), path);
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

}  // namespace

TkvReadResult ReadTkvFile(const std::string& fileName, CountPlane& plane, HeaderChoice header) {
  // Without blocking, a pipe that nobody writes reads as an empty file instead
  // of freezing the program; one written slowly is read for as long as its
  // writer keeps going (see ReadUpTo).
  FileDescriptor file(RetryOnInterrupt(
      [&] { return ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (!file.IsOpen()) ThrowFromErrno(errno, fileName);
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) ThrowFromErrno(errno, fileName);
  if (S_ISDIR(info.st_mode)) throw IoError(FileAccessDenied, fileName);

  // Everything is read before anything is stored, so a failed read changes
  // neither the plane nor the header. A device such as /dev/zero gives one
  // image's worth and no more.
  std::vector<std::uint8_t>& bytes = FileBuffer();
  int error = 0;
  const std::size_t size = ReadUpTo(file.Get(), bytes.data(), bytes.size(), error);
  if (error != 0) ThrowFromErrno(error, fileName);
  if (const int e = file.Close()) ThrowFromErrno(e, fileName);

  if (header.KeepInto && size < TkvHeaderSize) throw IoError(ReadBeyondEndOfFile, fileName);
  if (header.KeepInto) std::copy_n(bytes.begin(), TkvHeaderSize, header.KeepInto->begin());

  // A count needs both of its bytes: a trailing odd byte is never read.
  const int available = size > TkvHeaderSize ? static_cast<int>((size - TkvHeaderSize) / 2) : 0;
  TkvReadResult result;
  std::uint16_t* counts = plane.MutableData();
  DecodeCounts(bytes.data() + TkvHeaderSize, available, counts);
  // The counts a short file lacks are 0: the former image must not show
  // through below them.
  std::fill(counts + available, counts + PlaneSize, std::uint16_t{0});
  result.Stats = StatsOfCounts(counts, available);
  if (available < PlaneSize) {
    result.EndedEarly = true;
    result.FirstMissingY = available / PlaneWidth + 1;
    result.FirstMissingX = available % PlaneWidth + 1;
  }
  return result;
}

void WriteTkvFile(const std::string& fileName, const HeaderBlock& header, const CountPlane& plane) {
  WriteFileContents(fileName, EncodeTkv(header, plane));
}

}  // namespace tkv
