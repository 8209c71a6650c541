#pragma once

#include <cstdint>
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

}  // namespace tkv
