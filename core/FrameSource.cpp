#include "core/FrameSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/FileDescriptor.h"
#include "core/FileReading.h"
#include "core/IoError.h"
#include "core/SeriesError.h"

namespace tkv {

namespace {

[[noreturn]] void Fail(SeriesErrorCode code, const std::string& file, std::string detail = {}) {
  throw SeriesError(code, std::move(detail), file);
}

// Opens a frame file and checks that it can be one: a regular file of at
// least a whole image. Nothing of it is read yet.
FileDescriptor OpenFrame(const std::string& file) {
  FileDescriptor fd;
  try {
    fd = OpenForReading(file);
  } catch (const IoError& e) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      Fail(SeriesErrorCode::FrameIsFolder, file);
    Fail(SeriesErrorCode::Unreadable, file, std::to_string(e.Code()));
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0)
    Fail(SeriesErrorCode::Unreadable, file, std::to_string(IoErrorCodeFromErrno(errno, file)));
  if (!S_ISREG(info.st_mode)) Fail(SeriesErrorCode::FrameNotAFile, file);
  if (info.st_size < TkvFileSize)
    Fail(SeriesErrorCode::FrameShort, file, std::to_string(info.st_size));
  // Frames are read once from start to end: read ahead generously.
  ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

// Reads `size` bytes of the frame, `before` bytes of it having been read; a
// file that gives fewer was cut short since it was opened.
void ReadFrameBytes(int fd, const std::string& file, std::uint8_t* bytes, std::size_t size,
                    std::size_t before) {
  int error = 0;
  const std::size_t got = ReadUpTo(fd, bytes, size, error);
  if (error != 0)
    Fail(SeriesErrorCode::Unreadable, file, std::to_string(IoErrorCodeFromErrno(error, file)));
  if (got < size) Fail(SeriesErrorCode::FrameShort, file, std::to_string(before + got));
}

}  // namespace

[[gnu::target_clones("avx2", "default")]] void AddBigEndianCounts(const std::uint8_t* bytes,
                                                                  std::size_t n,
                                                                  std::uint32_t* sum) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t count;
    std::memcpy(&count, bytes + 2 * i, 2);
    if constexpr (std::endian::native == std::endian::little) count = __builtin_bswap16(count);
    sum[i] += count;
  }
}

void FrameSource::AddTo(std::size_t index, std::uint32_t* sum, HeaderBlock* header) const {
  thread_local CountPlane plane;
  Read(index, plane, header);
  const std::uint16_t* counts = plane.Data();
  for (int i = 0; i < PlaneSize; ++i) sum[i] += counts[i];
}

void TkvFrameFiles::Read(std::size_t index, CountPlane& plane, HeaderBlock* header) const {
  const std::string& file = files_[index];
  FileDescriptor fd = OpenFrame(file);
  // The bytes of one frame, kept for the life of the thread.
  thread_local std::vector<std::uint8_t> bytes(TkvFileSize);
  ReadFrameBytes(fd.Get(), file, bytes.data(), TkvFileSize, 0);
  const std::span<const std::uint8_t, TkvFileSize> whole(bytes.data(), TkvFileSize);
  DecodeTkvCounts(whole, plane);
  if (header) std::copy_n(bytes.begin(), TkvHeaderSize, header->begin());
}

void FrameSource::ReadPixels(std::size_t index, CountPlane& plane,
                             std::span<const PixelSpan>) const {
  Read(index, plane, nullptr);
}

void TkvFrameFiles::ReadPixels(std::size_t index, CountPlane& plane,
                               std::span<const PixelSpan> pixels) const {
  const std::string& file = files_[index];
  FileDescriptor fd = OpenFrame(file);
  if (pixels.empty()) return;
  // Spans come row by row: the rows from the first to the last are read in
  // one piece, at their place in the file.
  constexpr std::size_t RowBytes = 2 * PlaneWidth;
  const std::size_t first = TkvHeaderSize + (pixels.front().Y - 1) * RowBytes;
  const std::size_t size = (pixels.back().Y - pixels.front().Y + 1) * RowBytes;
  thread_local std::vector<std::uint8_t> bytes(TkvFileSize);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd.Get(), bytes.data() + first + done, size - done,
                              static_cast<off_t>(first + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      Fail(SeriesErrorCode::Unreadable, file, std::to_string(IoErrorCodeFromErrno(errno, file)));
    if (n == 0) Fail(SeriesErrorCode::FrameShort, file, std::to_string(first + done));
    done += static_cast<std::size_t>(n);
  }
  // Each row from its first pixel to its last in one piece: many short
  // calls would cost more than the counts between two spans of a row.
  std::uint16_t* counts = plane.MutableData();
  for (std::size_t i = 0; i < pixels.size();) {
    const std::int32_t row = pixels[i].Y, x0 = pixels[i].X0;
    std::int32_t x1 = pixels[i].X1;
    for (++i; i < pixels.size() && pixels[i].Y == row; ++i) x1 = std::max(x1, pixels[i].X1);
    const int at = CountPlane::IndexOf(x0, row);
    DecodeBigEndianCounts(bytes.data() + TkvHeaderSize + 2 * static_cast<std::size_t>(at),
                          static_cast<std::size_t>(x1 - x0 + 1), counts + at);
  }
}

void TkvFrameFiles::AddTo(std::size_t index, std::uint32_t* sum, HeaderBlock* header) const {
  const std::string& file = files_[index];
  FileDescriptor fd = OpenFrame(file);
  // Pieces small enough to stay in the processor's cache between the read
  // and the sum; even, so that no count is split between two.
  constexpr std::size_t Piece = 64 * 1024;
  thread_local std::vector<std::uint8_t> bytes(Piece);
  ReadFrameBytes(fd.Get(), file, bytes.data(), TkvHeaderSize, 0);
  if (header) std::copy_n(bytes.begin(), TkvHeaderSize, header->begin());
  std::size_t done = 0;  // counts added
  while (done < static_cast<std::size_t>(PlaneSize)) {
    const std::size_t n = std::min(Piece / 2, PlaneSize - done);
    try {
      ReadFrameBytes(fd.Get(), file, bytes.data(), 2 * n, TkvHeaderSize + 2 * done);
    } catch (const SeriesError& e) {
      // Once counts have been added the sum holds part of the frame: no
      // longer a bad frame that could be skipped.
      if (done == 0) throw;
      Fail(SeriesErrorCode::FramePartlyRead, file, e.what());
    }
    AddBigEndianCounts(bytes.data(), n, sum + done);
    done += n;
  }
}

}  // namespace tkv
