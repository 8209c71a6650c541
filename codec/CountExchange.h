#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/CountFormat.h"
#include "codec/FormatCodec.h"
#include "codec/ImportedCounts.h"
#include "core/CountPlane.h"
#include "core/TkvCodec.h"

namespace tkv {

// Every format's functions, linked into the program (the window, the Python
// module, the tests). Throws CodecError UnknownFormat for no format.
const FormatCodec& LinkedCodec(CountFormat format);

// The counts in `format`: 16-bit greyscale PNG or TIFF, or FITS keeping
// `header` (EncodeCountsWith with LinkedCodec). Throws CodecError
// EncoderFailed.
std::vector<std::uint8_t> EncodeCounts(CountFormat format, const CountPlane& plane,
                                       const HeaderBlock& header);

// The counts of a TIFF, PNG or FITS image, told apart by their contents
// (DecodeCountsWith with LinkedCodec). Throws CodecError saying what was
// refused.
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
