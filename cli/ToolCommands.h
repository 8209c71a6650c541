#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace tkv::tool {

// The commands of tkvtool. Each writes its result to `out` and its notes to
// `err`; file errors escape as IoError.

// Photon subtraction of image2 from image1 to completion; output as TKV with
// the header of image1.
void Diff(const std::string& image1, const std::string& image2, std::int32_t distance,
          const std::string& output, std::ostream& out, std::ostream& err);

// Pixel-wise sum of image1 and image2; output as TKV with the header of image1.
void Sum(const std::string& image1, const std::string& image2, const std::string& output,
         std::ostream& out, std::ostream& err);

// Statistics of one file.
void Stats(const std::string& file, std::ostream& out, std::ostream& err);

// The search offset table of a distance.
void Table(std::int32_t distance, std::ostream& out);

}  // namespace tkv::tool
