/*
 * Reads a whole file for an import and reports one above MaxImportBytes as a CodecError.
 */
#include "codec/FileBytes.h"

#include "codec/CodecError.h"
#include "core/FileReading.h"

namespace tkv {

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  FileContents contents = ReadWholeFile(path, MaxImportBytes);
  if (contents.TooLarge) throw CodecError(CodecErrorCode::FileTooLarge, {});
  // A member is not moved implicitly on return; without std::move the whole file would be copied.
  return std::move(contents.Bytes);
}

}  // namespace tkv
