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

TEST_P(DamagedImage, ChangedBytesAreRefusedOrHarmless) {
  std::mt19937_64 random(5);
  const std::size_t headerPart = std::min<std::size_t>(bytes.size(), 3000);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> damaged = bytes;
    for (int k = 0; k < 4; ++k)
      damaged[random() % headerPart] ^= static_cast<std::uint8_t>(random() | 1);
    try {
      DecodeCounts(damaged);
    } catch (const CodecError&) {
    }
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
