#pragma once

#include <array>
#include <cstdint>
#include <string>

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

// Reads a TKV file into `plane`. With KeepHeader the file's first 256 bytes
// replace the given header. A file that ends early is no error: the counts it
// holds are stored, the counts it lacks are set to 0, and the result says
// where the data ended (its statistics cover only the counts read). A trailing
// odd byte and anything past the counts are ignored. A pipe is read without
// waiting for a writer: one that nobody writes reads as an empty file, and one
// whose writer pauses longer than StallMilliseconds ends there. A device is
// read for one image's worth at most (/dev/zero gives one all-zero image).
//
// Throws IoError on failure, leaving the plane and the header untouched: for a
// missing file (2), a missing folder (3), a folder or an unreadable file (5),
// and, with KeepHeader, a file shorter than its header (100).
TkvReadResult ReadTkvFile(const std::string& fileName, CountPlane& plane, HeaderChoice header);

// Writes `header` and `plane` as a complete TKV file of 614,656 bytes through
// WriteFileContents, which says how each kind of target is written and keeps a
// former file whole when a save fails. Throws FileWriteError (an IoError):
// for example 5 for a folder or a file that may not be written, 101 when the
// disk is full.
void WriteTkvFile(const std::string& fileName, const HeaderBlock& header, const CountPlane& plane);

}  // namespace tkv
