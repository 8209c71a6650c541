#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "core/CountPlane.h"
#include "core/TkvCodec.h"

namespace tkv {

// The keyword that keeps the 256-byte TKV header, as 512 hex digits.
inline constexpr const char* FitsHeaderKeyword = "TKVHEAD";

// The counts as a FITS file: one primary image, BITPIX 16 with BZERO 32768
// (unsigned 16-bit), 640 x 480, rows stored from the bottom as FITS viewers
// expect (so that the image stands upright there), `header` in TKVHEAD (the
// long-string convention, announced by LONGSTRN) and `creator` (the program's
// name and version) in CREATOR. Written here, card by card, without CFITSIO:
// CFITSIO and the libraries it needs cost tkvtool's export more than the
// writing itself. fitsverify finds no fault in it, and CFITSIO and astropy
// read it back (tests/codec/FitsWriterTest.cpp, tests/cli/ImportExportTest.cpp).
std::vector<std::uint8_t> EncodeCountsFits(const CountPlane& plane, const HeaderBlock& header,
                                           std::string_view creator);

// A 32-bit sum of images (PlaneSize values laid out as a plane's,
// arith/Accumulation.h) as a FITS file: BITPIX 32 with BZERO 2147483648
// (unsigned 32-bit), otherwise as EncodeCountsFits. `sum` must hold
// PlaneSize values.
std::vector<std::uint8_t> EncodeSumFits(std::span<const std::uint32_t> sum,
                                        const HeaderBlock& header, std::string_view creator);

// Frames as one FITS data cube: NAXIS3 = `frames` planes of 640 x 480,
// each as EncodeCountsFits stores an image (BITPIX 16, BZERO 32768, rows from
// the bottom), plane k from `frame(k, plane)`, which may throw to stop.
// `header` in TKVHEAD. The whole file is made in memory.
std::vector<std::uint8_t> EncodeCubeFits(std::size_t frames,
                                         const std::function<void(std::size_t, CountPlane&)>& frame,
                                         const HeaderBlock& header, std::string_view creator);

}  // namespace tkv
