#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "codec/ImportedCounts.h"
#include "core/CountPlane.h"
#include "core/TkvCodec.h"

namespace tkv {

// The keyword that keeps the 256-byte TKV header, as 512 hex digits.
inline constexpr const char* FitsHeaderKeyword = "TKVHEAD";

// The counts as a FITS image: BITPIX 16 with BZERO 32768 (unsigned 16-bit),
// 640 x 480, rows stored from the bottom as FITS viewers expect (so that the
// image stands upright there), `header` in TKVHEAD and `creator` (the
// program's name and version) in CREATOR. Throws CodecError EncoderFailed.
std::vector<std::uint8_t> EncodeCountsFits(const CountPlane& plane, const HeaderBlock& header,
                                           std::string_view creator);

// A 32-bit sum of images (PlaneSize values laid out as a plane's) as a FITS
// image: BITPIX 32 with BZERO 2147483648 (unsigned 32-bit), otherwise as
// EncodeCountsFits. Throws CodecError EncoderFailed.
std::vector<std::uint8_t> EncodeSumFits(std::span<const std::uint32_t> sum,
                                        const HeaderBlock& header, std::string_view creator);

// The one 640 x 480 integer image of a FITS file (the primary HDU or an
// extension), every value within 0..65535, as counts; TKVHEAD, when there,
// gives back the header. Anything else throws CodecError saying what it is.
ImportedCounts DecodeCountsFits(std::span<const std::uint8_t> fits);

}  // namespace tkv
