/*
 * Converts between the bytes of a TKV file and a header with its count plane. Both decoders skip
 * the header's bytes and pass the rest through one byte-swapping loop; DecodeTkv also copes with
 * short input and gathers statistics, while DecodeTkvCounts takes only a full-sized file.
 * EncodeTkv allocates the file's bytes and lets EncodeTkvInto fill them.
 */
#include "core/TkvCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/IoError.h"

namespace tkv {

// AVX2, where the processor has it, makes this one pass over the data about
// twice as fast.
[[gnu::target_clones("avx2", "default")]] void DecodeBigEndianCounts(const std::uint8_t* in,
                                                                     std::size_t n,
                                                                     std::uint16_t* counts) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t count;
    // Copied bytewise because `in` need not be aligned for 16-bit reads. Bytes 01 02 load as
    // 0x0201 on a little-endian machine and are swapped to 0x0102, 258.
    std::memcpy(&count, in + 2 * i, 2);
    if constexpr (std::endian::native == std::endian::little) count = __builtin_bswap16(count);
    counts[i] = count;
  }
}

TkvReadResult DecodeTkv(std::span<const std::uint8_t> bytes, CountPlane& plane,
                        HeaderChoice header) {
  // Checked before the first write, so a throw leaves header and plane as they were.
  if (header.KeepInto && bytes.size() < TkvHeaderSize) throw IoError(ReadBeyondEndOfFile);
  if (header.KeepInto) std::copy_n(bytes.begin(), TkvHeaderSize, header.KeepInto->begin());

  // A count needs both of its bytes: a trailing odd byte is never read.
  const std::size_t units = bytes.size() > TkvHeaderSize ? (bytes.size() - TkvHeaderSize) / 2 : 0;
  // Capped at PlaneSize before the cast, so surplus input can neither overrun the plane nor
  // overflow the int.
  const int available = static_cast<int>(std::min<std::size_t>(units, PlaneSize));
  std::uint16_t* counts = plane.MutableData();
  if (available > 0)
    DecodeBigEndianCounts(bytes.data() + TkvHeaderSize, static_cast<std::size_t>(available),
                          counts);
  // The counts a short file lacks are 0: the former image must not show
  // through below them.
  std::fill(counts + available, counts + PlaneSize, std::uint16_t{0});

  TkvReadResult result;
  result.Stats = StatsOfCounts(counts, available);
  if (available < PlaneSize) {
    result.EndedEarly = true;
    // Positions count from 1: with 1000 counts read and rows of 640, the first missing one is y =
    // 2, x = 361.
    result.FirstMissingY = available / PlaneWidth + 1;
    result.FirstMissingX = available % PlaneWidth + 1;
  }
  return result;
}

void DecodeTkvCounts(std::span<const std::uint8_t, TkvFileSize> bytes, CountPlane& plane) {
  DecodeBigEndianCounts(bytes.data() + TkvHeaderSize, PlaneSize, plane.MutableData());
}

void EncodeTkvInto(const HeaderBlock& header, const CountPlane& plane,
                   std::span<std::uint8_t, TkvFileSize> file) {
  std::copy(header.begin(), header.end(), file.begin());
  const std::uint16_t* counts = plane.Data();
  std::uint8_t* out = file.data() + TkvHeaderSize;
  for (int i = 0; i < PlaneSize; ++i) {
    // Shifting the value, not copying its memory, puts the high byte first whatever the machine's
    // byte order.
    out[2 * i] = static_cast<std::uint8_t>(counts[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(counts[i]);
  }
}

std::vector<std::uint8_t> EncodeTkv(const HeaderBlock& header, const CountPlane& plane) {
  std::vector<std::uint8_t> file(TkvFileSize);
  EncodeTkvInto(header, plane, std::span<std::uint8_t, TkvFileSize>(file.data(), TkvFileSize));
  return file;
}

}  // namespace tkv
