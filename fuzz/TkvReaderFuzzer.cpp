// The TKV decoder, which the file reader uses, over inputs of every size from
// 0 to past the full 614,656 bytes, keeping or skipping the header, against a
// plain decode of the same bytes: the plane, the header, the statistics, where
// the data ended, and the one error a read may end with. The bytes stay in
// memory, so that each run costs a decode, not a file's write and read.
//
// Input: byte 0 chooses the header (bit 0) and what the plane and the header
// hold before the read (the other bits); bytes 1 to 3 give the file's size
// (modulo 700,001, so that every size up to 700,000 is reachable); the
// remaining bytes, repeated, are the file's contents.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/IoError.h"
#include "core/TkvCodec.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace tkv;
using tkv::fuzzing::Require;

// What a count the file lacks holds after the read, given what it held
// before: such counts are set to 0. This is the one place to change should
// the rule for short files change.
std::uint16_t MissingCountAfterRead(std::uint16_t /*before*/) {
  return 0;
}

constexpr std::size_t LargestSize = 700'000;

// The file: `pattern` repeated up to `size` bytes, or zeros without one.
TKV_NOT_TRACED void FillFile(std::vector<std::uint8_t>& bytes, std::size_t size,
                             std::string_view pattern) {
  bytes.assign(size, 0);
  if (pattern.empty() || size == 0) return;
  std::size_t filled = std::min(pattern.size(), size);
  std::memcpy(bytes.data(), pattern.data(), filled);
  while (filled < size) {
    const std::size_t more = std::min(filled, size - filled);
    std::memcpy(bytes.data() + filled, bytes.data(), more);
    filled += more;
  }
}

// What the plane holds before the read, so that a count left unwritten shows.
TKV_NOT_TRACED void FillPlane(CountPlane& plane, std::uint8_t seed) {
  std::uint16_t* counts = plane.MutableData();
  for (int i = 0; i < PlaneSize; ++i)
    counts[i] = seed == 0 ? 0 : static_cast<std::uint16_t>(seed * 517 + i);
}

// The plain decode: the plane and the statistics a read of `bytes` gives.
struct Decoded {
  std::vector<std::uint16_t> Counts = std::vector<std::uint16_t>(PlaneSize);
  int Available = 0;  // counts the file holds in full
  std::int32_t NonZero = 0;
  double Total = 0;
};

TKV_NOT_TRACED void Decode(const std::vector<std::uint8_t>& bytes, const CountPlane& before,
                           Decoded& decoded) {
  const std::size_t units = bytes.size() > TkvHeaderSize ? (bytes.size() - TkvHeaderSize) / 2 : 0;
  decoded.Available = static_cast<int>(std::min<std::size_t>(units, PlaneSize));
  decoded.NonZero = 0;
  decoded.Total = 0;
  for (int i = 0; i < PlaneSize; ++i) {
    if (i < decoded.Available) {
      const std::size_t offset = TkvHeaderSize + 2 * static_cast<std::size_t>(i);
      const auto count = static_cast<std::uint16_t>(bytes[offset] * 256 + bytes[offset + 1]);
      decoded.Counts[i] = count;
      decoded.NonZero += count != 0;
      decoded.Total += count;
    } else {
      decoded.Counts[i] = MissingCountAfterRead(before.Data()[i]);
    }
  }
}

// The index of the first count where the plane differs, PlaneSize if none.
TKV_NOT_TRACED int FirstDifference(const std::vector<std::uint16_t>& expected,
                                   const CountPlane& plane) {
  const std::uint16_t* counts = plane.Data();
  if (std::memcmp(expected.data(), counts, PlaneSize * sizeof *counts) == 0) return PlaneSize;
  int i = 0;
  while (expected[i] == counts[i]) ++i;
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Reused between inputs: a plane is 600 KB.
  static std::vector<std::uint8_t> bytes;
  static CountPlane plane, planeBefore;
  static Decoded decoded;

  fuzzing::InputBytes input(data, size);
  const std::uint8_t choice = input.Byte();
  const bool keepHeader = choice & 1;
  const std::uint8_t before = choice >> 1;
  const std::size_t fileSize = input.Uint(3) % (LargestSize + 1);
  FillFile(bytes, fileSize, input.Rest());

  FillPlane(plane, before);
  CopyPlane(plane, planeBefore);
  HeaderBlock header;
  header.fill(static_cast<std::uint8_t>(before ^ 0xA5));

  TkvReadResult result;
  try {
    result = DecodeTkv(std::span<const std::uint8_t>(bytes), plane,
                       keepHeader ? KeepHeader(header) : SkipHeader);
  } catch (const IoError& error) {
    // The only failure: a header that the file does not hold in full.
    Require(keepHeader && fileSize < TkvHeaderSize, "a read fails only on a short header");
    Require(error.Code() == ReadBeyondEndOfFile, "a short header gives error 100");
    Require(plane == planeBefore, "a failed read stores no count");
    Require(
        std::all_of(header.begin(), header.end(),
                    [&](std::uint8_t b) { return b == static_cast<std::uint8_t>(before ^ 0xA5); }),
        "a failed read leaves the kept header as it was");
    return 0;
  }
  Require(!(keepHeader && fileSize < TkvHeaderSize), "a short header is an error");
  if (keepHeader)
    Require(std::equal(header.begin(), header.end(), bytes.begin()),
            "the kept header is the file's first 256 bytes");

  Decode(bytes, planeBefore, decoded);
  const int firstWrong = FirstDifference(decoded.Counts, plane);
  Require(firstWrong >= decoded.Available, "a count read is the big-endian pair of its bytes");
  Require(firstWrong == PlaneSize, "a count the file lacks follows the rule for short files");
  Require(result.Stats.NonZeroCount == decoded.NonZero, "non-zero count of the counts read");
  Require(result.Stats.TotalPhotons == decoded.Total, "total of the counts read");
  Require(result.EndedEarly == (decoded.Available < PlaneSize),
          "ended early exactly when counts lack");
  if (result.EndedEarly) {
    Require(result.FirstMissingY == decoded.Available / PlaneWidth + 1,
            "row of the first missing count");
    Require(result.FirstMissingX == decoded.Available % PlaneWidth + 1,
            "column of the first missing count");
  }
  return 0;
}
