#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/FormatCodec.h"
#include "codec/ImportedCounts.h"
#include "core/CountPlane.h"

namespace tkv {

// The counts as an uncompressed 16-bit greyscale TIFF. Throws CodecError
// EncoderFailed.
std::vector<std::uint8_t> EncodeCountsTiff(const CountPlane& plane);

// A one-page 640 x 480 greyscale TIFF of unsigned 8- or 16-bit samples, in
// strips, as counts. Anything else throws CodecError saying what it is.
ImportedCounts DecodeCountsTiff(std::span<const std::uint8_t> tiff);

// TIFF's functions for tkvtool's module and for LinkedCodec.
const FormatCodec& TiffFormatCodec();

}  // namespace tkv
