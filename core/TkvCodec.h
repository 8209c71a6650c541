#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/CountPlane.h"
#include "core/PlaneStats.h"

namespace tkv {

// A TKV file: a 256-byte header, then the 640 x 480 counts row by row from the
// top, each as two bytes, most significant first.
inline constexpr int TkvHeaderSize = 256;
inline constexpr int TkvFileSize = TkvHeaderSize + PlaneSize * 2;  // 614,656

// The header: 128 16-bit words kept exactly as the file holds them, never
// interpreted.
using HeaderBlock = std::array<std::uint8_t, TkvHeaderSize>;

// Whether a read keeps the file's header (Image 1) or skips it (Image 2).
struct HeaderChoice {
  HeaderBlock* KeepInto = nullptr;
};
inline HeaderChoice KeepHeader(HeaderBlock& header) {
  return {&header};
}
inline constexpr HeaderChoice SkipHeader{};

struct TkvReadResult {
  PlaneStats Stats;                // of the counts actually read
  bool EndedEarly = false;         // the file ended before all 307,200 counts
  std::int32_t FirstMissingY = 0;  // position of the first count the file lacked
  std::int32_t FirstMissingX = 0;
};

// Decodes the bytes of a TKV file (header + counts) into `plane`. With
// KeepHeader the first 256 bytes replace the given header. A short input is no
// error: the counts it holds are stored, the counts it lacks are set to 0, and
// the result says where the data ended (its statistics cover only the counts
// read). A trailing odd byte and anything past the counts are ignored.
//
// With KeepHeader, an input shorter than the header throws
// IoError(ReadBeyondEndOfFile), naming no file, and changes neither the plane
// nor the header.
TkvReadResult DecodeTkv(std::span<const std::uint8_t> bytes, CountPlane& plane,
                        HeaderChoice header);

// Stores the `n` counts stored big-endian (two bytes each, the most
// significant first) at `in` in `counts`: the one decoding of TKV counts.
void DecodeBigEndianCounts(const std::uint8_t* in, std::size_t n, std::uint16_t* counts);

// The counts of a whole TKV file (header and all 307,200 counts) into
// `plane`, as DecodeTkv stores them, without working out statistics: for
// work that reads many files and needs only the counts.
void DecodeTkvCounts(std::span<const std::uint8_t, TkvFileSize> bytes, CountPlane& plane);

// The 614,656 bytes of a TKV file holding `header` and `plane`.
std::vector<std::uint8_t> EncodeTkv(const HeaderBlock& header, const CountPlane& plane);

// The same bytes, written into `file`.
void EncodeTkvInto(const HeaderBlock& header, const CountPlane& plane,
                   std::span<std::uint8_t, TkvFileSize> file);

}  // namespace tkv
