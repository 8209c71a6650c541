#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/FormatCodec.h"
#include "codec/ImportedCounts.h"
#include "core/CountPlane.h"
#include "core/TkvCodec.h"

namespace tkv {

// The one 640 x 480 integer image of a FITS file (the primary HDU or an
// extension), every value within 0..65535, as counts; TKVHEAD, when there,
// gives back the header. Anything else throws CodecError saying what it is.
ImportedCounts DecodeCountsFits(std::span<const std::uint8_t> fits);

// The planes of a FITS file's image on disk, as frames: NAXIS3 (and further
// axes) for a data cube, 1 for one image; each plane checked as
// DecodeCountsFits checks an image. Throws CodecError saying what is
// refused, IoError when the file cannot be read.
std::size_t FitsStackFrames(const std::string& path);

// Reads plane `index` (from 0) of the image of a FITS file on disk into
// `plane`, rows from the top. Throws as FitsStackFrames, and CodecError for
// values outside 0..65535 or BLANK pixels in the plane.
void ReadFitsStackFrame(const std::string& path, std::size_t index, CountPlane& plane);

// FITS's functions for tkvtool's module and for LinkedCodec: the reader
// (FITS is written by EncodeCountsFits, which needs no library).
const FormatCodec& FitsFormatCodec();

}  // namespace tkv
