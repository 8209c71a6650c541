// Damaged TIFF, PNG and FITS files: an import refuses them with a CodecError
// or gives exactly the counts that were written, and never reads outside its
// buffers (the sanitizer build runs these too).

#include <gtest/gtest.h>

#include <random>

#include "codec/CodecError.h"
#include "codec/CountExchange.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

class DamagedImage : public ::testing::TestWithParam<CountFormat> {
 protected:
  void SetUp() override {
    std::mt19937_64 random(21);
    plane = testing::PoissonImage(1.0, random);
    plane.Set(7, 9, 60000);
    header.fill(0x42);
    bytes = EncodeCounts(GetParam(), plane, header);
  }

  // Decodes `damaged`: a refusal, or the very counts written. Gives whether
  // it was refused.
  bool RefusedOrExact(const std::vector<std::uint8_t>& damaged) {
    try {
      const ImportedCounts back = DecodeCounts(damaged);
      EXPECT_TRUE(back.Plane == plane) << "damaged input gave other counts";
      return false;
    } catch (const CodecError&) {
      return true;
    }
  }

  CountPlane plane;
  HeaderBlock header{};
  std::vector<std::uint8_t> bytes;
};

TEST_P(DamagedImage, CutShortIsRefused) {
  const std::size_t cuts[] = {0, 4, 8, 16, 100, 1000, bytes.size() / 2, bytes.size() - 3000};
  for (const std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(RefusedOrExact({bytes.begin(), bytes.begin() + static_cast<long>(cut)}));
  }
  EXPECT_FALSE(RefusedOrExact(bytes));  // the whole file is read
}

// A changed byte of the pixel data: PNG's checksums refuse it; TIFF and FITS
// (stored uncompressed, without checksums) give the counts written except at
// the pixel whose byte changed. Changes to the structure of TIFF and FITS
// files are the fuzz target's (fuzz/ImageImportFuzzer.cpp).
TEST_P(DamagedImage, AChangedDataByteChangesItsPixelOnly) {
  // Where the samples lie: TIFF after its 8-byte header, little-endian, rows
  // from the top; FITS in the last whole blocks, big-endian, rows from the
  // bottom. PNG's are compressed: a change anywhere must be refused.
  const std::size_t sampleBytes = 2 * PlaneSize;
  const std::size_t start = GetParam() == CountFormat::Tiff ? 8
                            : GetParam() == CountFormat::Fits
                                ? bytes.size() - (sampleBytes + 2879) / 2880 * 2880
                                : 0;
  std::mt19937_64 random(5);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> damaged = bytes;
    const std::size_t at =
        start + random() % (GetParam() == CountFormat::Png ? bytes.size() : sampleBytes);
    damaged[at] ^= static_cast<std::uint8_t>(random() | 1);
    SCOPED_TRACE(at);
    if (GetParam() == CountFormat::Png) {
      EXPECT_TRUE(RefusedOrExact(damaged));
      continue;
    }
    const std::size_t sample = (at - start) / 2;
    const std::size_t pixel =
        GetParam() == CountFormat::Tiff
            ? sample
            : (PlaneHeight - 1 - sample / PlaneWidth) * PlaneWidth + sample % PlaneWidth;
    CountPlane expected = plane;
    const int shift = ((at - start) % 2 == 0) == (GetParam() == CountFormat::Fits) ? 8 : 0;
    expected.MutableData()[pixel] ^= static_cast<std::uint16_t>((damaged[at] ^ bytes[at]) << shift);
    // (A FITS count is its stored sample plus 32768: a change of bits is the
    // same change of bits of the count.)
    EXPECT_TRUE(DecodeCounts(damaged).Plane == expected);
  }
}

std::string FormatName(const ::testing::TestParamInfo<CountFormat>& info) {
  const char* names[] = {"Png", "Tiff", "Fits"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedImage,
                         ::testing::Values(CountFormat::Png, CountFormat::Tiff, CountFormat::Fits),
                         FormatName);

}  // namespace
}  // namespace tkv
