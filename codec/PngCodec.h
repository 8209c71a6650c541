#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/FormatCodec.h"
#include "codec/ImportedCounts.h"
#include "core/CountPlane.h"

namespace tkv {

// The counts as a 16-bit greyscale PNG. Throws CodecError EncoderFailed.
std::vector<std::uint8_t> EncodeCountsPng(const CountPlane& plane);

// A 640 x 480 picture of red, green, blue bytes, rows from the top, as an
// 8-bit RGB PNG. Throws CodecError EncoderFailed.
std::vector<std::uint8_t> EncodeRgbPng(std::span<const std::uint8_t> rgb);

// A 640 x 480 greyscale PNG of 8 or 16 bits as counts. Anything else throws
// CodecError saying what the image is.
ImportedCounts DecodeCountsPng(std::span<const std::uint8_t> png);

// PNG's functions for tkvtool's module and for LinkedCodec.
const FormatCodec& PngFormatCodec();

}  // namespace tkv
