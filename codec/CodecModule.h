#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/CountFormat.h"
#include "codec/ImportedCounts.h"
#include "core/CountPlane.h"
#include "core/TkvCodec.h"

namespace tkv {

// The image codecs as a module that a program loads only when a command needs
// them, so that the commands that do not start without libtiff, libspng and
// CFITSIO. The module and the program are built together, from one source,
// so that the table's layout always matches; Revision still guards against a
// stale module left in a folder.
struct CodecFunctions {
  int Revision;
  std::vector<std::uint8_t> (*EncodeCounts)(CountFormat, const CountPlane&, const HeaderBlock&);
  ImportedCounts (*DecodeCounts)(std::span<const std::uint8_t>);
  std::vector<std::uint8_t> (*EncodeRgbPng)(std::span<const std::uint8_t>);
  std::vector<std::uint8_t> (*EncodeSum)(std::span<const std::uint32_t>, const HeaderBlock&);
};

inline constexpr int CodecFunctionsRevision = 2;

// The name of the module's one exported function, which gives its table.
inline constexpr const char* CodecFunctionsSymbol = "TkvCodecFunctions";

}  // namespace tkv
