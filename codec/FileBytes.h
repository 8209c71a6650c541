#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tkv {

// The largest image file an import reads: far above any 640 x 480 image
// (64-bit floating-point FITS is 2.4 MB), so that a wrong file cannot take
// all memory.
inline constexpr std::size_t MaxImportBytes = 64u << 20;

// The whole contents of the file `path` (ReadWholeFile: a pipe is read to its
// real end). Throws IoError naming `path` when it cannot be read (2 missing,
// 5 denied or a folder), and CodecError FileTooLarge above MaxImportBytes.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

}  // namespace tkv
