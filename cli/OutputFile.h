#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tkv::tool {

// Writes encoded picture or export bytes (BMP, PNG, TIFF) as the file
// `fileName`, replacing it. Every such file goes through here. Throws IoError
// on failure, with the same codes as the TKV writer (5 for a folder or a file
// that may not be written, 101 when the disk is full).
void WriteOutputFile(const std::string& fileName, const std::vector<std::uint8_t>& bytes);

}  // namespace tkv::tool
