#pragma once

#include <cstdint>
#include <span>
#include <string>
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

// The pages of a TIFF file on disk, as frames (an ImageJ stack is one page
// a frame). Throws CodecError when libtiff cannot read it.
std::size_t TiffStackFrames(const std::string& path);

// Reads page `index` (from 0) of a TIFF file on disk into `plane`, checked as
// DecodeCountsTiff checks its one page. Throws CodecError saying what is
// refused.
void ReadTiffStackFrame(const std::string& path, std::size_t index, CountPlane& plane);

// TIFF's functions for tkvtool's module and for LinkedCodec.
const FormatCodec& TiffFormatCodec();

}  // namespace tkv
