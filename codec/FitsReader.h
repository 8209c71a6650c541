#pragma once

#include <cstdint>
#include <span>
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

// FITS's functions for tkvtool's module and for LinkedCodec: the reader
// (FITS is written by EncodeCountsFits, which needs no library).
const FormatCodec& FitsFormatCodec();

}  // namespace tkv
