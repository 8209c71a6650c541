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
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/IoError.h"
#include "core/TkvCodec.h"
#include "fuzz/FuzzSupport.h"

// The checking code's loops over a whole plane run neither traced nor
// sanitized: they are not under test, and checking every one of their
// accesses would cost more than the decode they check.
#if defined(__clang__)
#define TKV_CHECKING_CODE TKV_NOT_TRACED __attribute__((no_sanitize("address", "undefined")))
#else
#define TKV_CHECKING_CODE
#endif

namespace {

using namespace tkv;
using tkv::fuzzing::Require;

// What a count the file lacks holds after the read, given what it held
// before: such counts are set to 0. This is the one place to change should
// the rule for short files change.
TKV_CHECKING_CODE std::uint16_t MissingCountAfterRead(std::uint16_t /*before*/) {
  return 0;
}

constexpr std::size_t LargestSize = 700'000;

// The file: `pattern` repeated up to `size` bytes, or zeros without one. It
// ends where its buffer ends, so that AddressSanitizer sees any read past it.
class FileBytes {
 public:
  TKV_CHECKING_CODE std::span<const std::uint8_t> Fill(std::size_t size, std::string_view pattern) {
    std::uint8_t* file = buffer_.get() + (LargestSize - size);
    if (pattern.empty()) {
      std::memset(file, 0, size);
      return {file, size};
    }
    std::size_t filled = std::min(pattern.size(), size);
    std::memcpy(file, pattern.data(), filled);
    while (filled < size) {
      const std::size_t more = std::min(filled, size - filled);
      std::memcpy(file + filled, file, more);
      filled += more;
    }
    return {file, size};
  }

 private:
  std::unique_ptr<std::uint8_t[]> buffer_ = std::make_unique<std::uint8_t[]>(LargestSize);
};

// What the plane holds before the read, so that a count left unwritten shows.
TKV_CHECKING_CODE void FillPlane(CountPlane& plane, std::uint8_t seed) {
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

TKV_CHECKING_CODE void Decode(std::span<const std::uint8_t> bytes, const CountPlane& before,
                              Decoded& decoded) {
  const std::size_t units = bytes.size() > TkvHeaderSize ? (bytes.size() - TkvHeaderSize) / 2 : 0;
  decoded.Available = static_cast<int>(std::min<std::size_t>(units, PlaneSize));
  // Raw pointers and whole integers, in loops without a branch: calls to
  // accessors and a chain of double additions at every count would cost more
  // than the rest of the run. The integer total is exact, as the double one.
  const std::uint8_t* in = decoded.Available > 0 ? bytes.data() + TkvHeaderSize : nullptr;
  const std::uint16_t* held = before.Data();
  std::uint16_t* out = decoded.Counts.data();
  std::int32_t nonZero = 0;
  std::uint64_t total = 0;
  for (int i = 0; i < decoded.Available; ++i) {
    const auto count = static_cast<std::uint16_t>(in[2 * i] * 256 + in[2 * i + 1]);
    out[i] = count;
    nonZero += count != 0;
    total += count;
  }
  for (int i = decoded.Available; i < PlaneSize; ++i) out[i] = MissingCountAfterRead(held[i]);
  decoded.NonZero = nonZero;
  decoded.Total = static_cast<double>(total);
}

// The index of the first count where the plane differs, PlaneSize if none.
TKV_CHECKING_CODE int FirstDifference(const std::vector<std::uint16_t>& expected,
                                      const CountPlane& plane) {
  const std::uint16_t* counts = plane.Data();
  if (std::memcmp(expected.data(), counts, PlaneSize * sizeof *counts) == 0) return PlaneSize;
  const std::uint16_t* want = expected.data();
  int i = 0;
  while (want[i] == counts[i]) ++i;
  return i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Reused between inputs: a plane is 600 KB.
  static FileBytes file;
  static CountPlane plane, planeBefore;
  static Decoded decoded;

  fuzzing::InputBytes input(data, size);
  const std::uint8_t choice = input.Byte();
  const bool keepHeader = choice & 1;
  const std::uint8_t before = choice >> 1;
  const std::size_t fileSize = input.Uint(3) % (LargestSize + 1);
  const std::span<const std::uint8_t> bytes = file.Fill(fileSize, input.Rest());

  FillPlane(plane, before);
  CopyPlane(plane, planeBefore);
  HeaderBlock header;
  header.fill(static_cast<std::uint8_t>(before ^ 0xA5));

  TkvReadResult result;
  try {
    result = DecodeTkv(bytes, plane, keepHeader ? KeepHeader(header) : SkipHeader);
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
