#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/CountFormat.h"
#include "codec/ImportedCounts.h"
#include "core/CountPlane.h"
#include "core/TkvCodec.h"

namespace tkv {

// The counts in `format`: 16-bit greyscale PNG or TIFF, or FITS keeping
// `header`. Throws CodecError EncoderFailed.
std::vector<std::uint8_t> EncodeCounts(CountFormat format, const CountPlane& plane,
                                       const HeaderBlock& header);

// A 32-bit sum of images (arith/Accumulation.h) as FITS keeping `header`:
// the whole sum, unsigned 32-bit. Throws CodecError EncoderFailed.
std::vector<std::uint8_t> EncodeSum(std::span<const std::uint32_t> sum, const HeaderBlock& header);

// The counts of a TIFF, PNG or FITS image, told apart by their contents.
// Throws CodecError saying what was refused.
ImportedCounts DecodeCounts(std::span<const std::uint8_t> bytes);

// Writes the counts to `path` in the format its extension names, through
// WriteFileContents (the same refusals and safety as every save). Throws
// CodecError UnknownFormat for any other extension (nothing is written),
// FileWriteError when the save fails.
void ExportCounts(const std::string& path, const CountPlane& plane, const HeaderBlock& header);

// The counts of the image file `path`. Throws IoError when it cannot be
// read, CodecError when it is refused.
ImportedCounts ImportCounts(const std::string& path);

}  // namespace tkv
