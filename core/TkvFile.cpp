#include "core/TkvFile.h"

#include <cerrno>
#include <vector>

#include "core/FileDescriptor.h"
#include "core/FileReading.h"
#include "core/IoError.h"
#include "core/SafeWrite.h"

namespace tkv {

namespace {

// The bytes of one whole file, kept for the life of the thread: a fresh
// 600 KB buffer per file would cost more in page faults than the I/O itself.
std::span<std::uint8_t, TkvFileSize> FileBuffer() {
  thread_local std::vector<std::uint8_t> buffer(TkvFileSize);
  return std::span<std::uint8_t, TkvFileSize>(buffer.data(), TkvFileSize);
}

}  // namespace

TkvReadResult ReadTkvFile(const std::string& fileName, CountPlane& plane, HeaderChoice header) {
  // A pipe is read to its real end, however slowly it is written (ReadUpTo).
  FileDescriptor file = OpenForReading(fileName);

  // Everything is read before anything is stored, so a failed read changes
  // neither the plane nor the header. A device such as /dev/zero gives one
  // image's worth and no more.
  const std::span<std::uint8_t, TkvFileSize> bytes = FileBuffer();
  int error = 0;
  const std::size_t size = ReadUpTo(file.Get(), bytes.data(), bytes.size(), error);
  if (error != 0) ThrowIoErrorFromErrno(error, fileName);
  if (const int e = file.Close()) ThrowIoErrorFromErrno(e, fileName);
  try {
    return DecodeTkv(bytes.first(size), plane, header);
  } catch (const IoError& e) {
    throw IoError(e.Code(), fileName);
  }
}

void WriteTkvFile(const std::string& fileName, const HeaderBlock& header, const CountPlane& plane) {
  const std::span<std::uint8_t, TkvFileSize> bytes = FileBuffer();
  EncodeTkvInto(header, plane, bytes);
  WriteFileContents(fileName, bytes);
}

}  // namespace tkv
