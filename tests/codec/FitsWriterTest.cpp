// The FITS writer, written card by card without CFITSIO: fitsverify (NASA's
// checker of the standard) finds nothing wrong with its files, CFITSIO reads
// back the counts and the kept header, and the header's cards are as pinned.

#include <gtest/gtest.h>

#include <random>

#include "codec/CodecError.h"
#include "codec/FitsReader.h"
#include "codec/FitsWriter.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

class FitsWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(17);
    plane = testing::PoissonImage(3.0, random);
    plane.Set(1, 1, 65535);
    plane.Set(640, 480, 0);
    plane.Set(1, 480, 32768);
    for (int i = 0; i < TkvHeaderSize; ++i) header[i] = static_cast<std::uint8_t>(255 - i);
  }

  CountPlane plane;
  HeaderBlock header{};
};

TEST_F(FitsWriter, FitsverifyFindsNoFault) {
  for (const char* creator : {"TKVImageViewer 1.0",
                              "a name with 'quotes' that runs on and on "
                              "beyond the room of one card"}) {
    SCOPED_TRACE(creator);
    testing::TempFolder folder;
    const std::vector<std::uint8_t> bytes = EncodeCountsFits(plane, header, creator);
    testing::WriteBytes(folder.File("counts.fits"), bytes);
    const testing::ProgramRun run = testing::RunProgram({"fitsverify", folder.File("counts.fits")});
    EXPECT_NE(run.out.find("Verification found 0 warning(s) and 0 error(s)."), std::string::npos)
        << run.out << run.err;
  }
}

TEST_F(FitsWriter, CfitsioReadsBackTheCountsAndTheHeader) {
  const ImportedCounts back = DecodeCountsFits(EncodeCountsFits(plane, header, "x"));
  EXPECT_TRUE(back.Plane == plane);
  ASSERT_TRUE(back.Header.has_value());
  EXPECT_EQ(*back.Header, header);
}

TEST_F(FitsWriter, WritesTheseCards) {
  const std::vector<std::uint8_t> bytes = EncodeCountsFits(plane, HeaderBlock{}, "it's 1.0");
  ASSERT_EQ(bytes.size(), 2880u + 214u * 2880u);  // the header block, the samples' blocks
  std::vector<std::string> cards;
  for (std::size_t at = 0; at < 2880; at += 80) {
    std::string card(bytes.begin() + static_cast<long>(at),
                     bytes.begin() + static_cast<long>(at) + 80);
    card.erase(card.find_last_not_of(' ') + 1);
    if (!card.empty()) cards.push_back(card);
  }
  const std::string zeros(67, '0');
  const std::vector<std::string> expected = {
      "SIMPLE  =                    T / file does conform to FITS standard",
      "BITPIX  =                   16 / number of bits per data pixel",
      "NAXIS   =                    2 / number of data axes",
      "NAXIS1  =                  640 / length of data axis 1",
      "NAXIS2  =                  480 / length of data axis 2",
      "EXTEND  =                    T / FITS dataset may contain extensions",
      "COMMENT   FITS (Flexible Image Transport System) format is defined in 'Astronomy",
      "COMMENT   and Astrophysics', volume 376, page 359; bibcode: 2001A&A...376..359H",
      "BZERO   =                32768 / offset data range to that of unsigned short",
      "BSCALE  =                    1 / default scaling factor",
      "LONGSTRN= 'OGIP 1.0' / The OGIP long string convention may be used.",
      "TKVHEAD = '" + zeros + "&'",
      "CONTINUE  '" + zeros + "&'",
      "CONTINUE  '" + zeros + "&'",
      "CONTINUE  '" + zeros + "&'",
      "CONTINUE  '" + zeros + "&'",
      "CONTINUE  '" + zeros + "&'",
      "CONTINUE  '" + zeros + "&'",
      "CONTINUE  '" + std::string(512 - 7 * 67, '0') + "' / TKV file header (256 b",
      "CREATOR = 'it''s 1.0' / program that wrote this file",
      "END",
  };
  EXPECT_EQ(cards, expected);
  // The first sample is the bottom row's first count, 32768, stored as 0.
  EXPECT_EQ(bytes[2880], 0);
  EXPECT_EQ(bytes[2881], 0);
}

// A 32-bit sum of frames: BITPIX 32 and BZERO 2^31, every value kept, as
// fitsverify accepts it (astropy reads it in tests/python/test_series.py).
TEST_F(FitsWriter, ASumKeepsItsThirtyTwoBits) {
  std::vector<std::uint32_t> sum(PlaneSize);
  for (int i = 0; i < PlaneSize; ++i) sum[i] = static_cast<std::uint32_t>(i) * 13001u;
  sum[CountPlane::IndexOf(1, 480)] = 4294967295u;  // the bottom row's first: the first sample
  sum[CountPlane::IndexOf(2, 480)] = 65536;
  const std::vector<std::uint8_t> bytes = EncodeSumFits(sum, header, "TKVImageViewer 1.0");
  testing::TempFolder folder;
  testing::WriteBytes(folder.File("sum.fits"), bytes);
  const testing::ProgramRun run = testing::RunProgram({"fitsverify", folder.File("sum.fits")});
  EXPECT_NE(run.out.find("Verification found 0 warning(s) and 0 error(s)."), std::string::npos)
      << run.out << run.err;
  const std::string head(bytes.begin(), bytes.begin() + 2880);
  EXPECT_NE(head.find("BITPIX  =                   32 /"), std::string::npos);
  EXPECT_NE(head.find("BZERO   =           2147483648 /"), std::string::npos);
  const std::size_t data = 2880, blocks = (4u * PlaneSize + 2879) / 2880;
  ASSERT_EQ(bytes.size(), data + blocks * 2880);
  // value - 2^31 big-endian: 0xFFFFFFFF gives 7F FF FF FF, 65536 gives 80 01 00 00.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + data, bytes.begin() + data + 8),
            (std::vector<std::uint8_t>{0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x01, 0x00, 0x00}));
  // The top row comes last: its last value ends the samples.
  const std::uint32_t last = sum[CountPlane::IndexOf(640, 1)] ^ 0x80000000u;
  const std::size_t end = data + 4u * PlaneSize;
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(end) - 4,
                                      bytes.begin() + static_cast<long>(end)),
            (std::vector<std::uint8_t>{
                static_cast<std::uint8_t>(last >> 24), static_cast<std::uint8_t>(last >> 16),
                static_cast<std::uint8_t>(last >> 8), static_cast<std::uint8_t>(last)}));
}

// A cube of frames: fitsverify accepts it, and CFITSIO reads each plane back
// as the frame it was, through the reader of stacks.
TEST_F(FitsWriter, ACubeOfFramesReadsBackPlaneByPlane) {
  std::mt19937_64 random(23);
  std::vector<CountPlane> frames = {plane, testing::PoissonImage(1.0, random),
                                    testing::ScatteredPhotons(500, random)};
  frames[2].Set(640, 1, 65535);
  const std::vector<std::uint8_t> bytes = EncodeCubeFits(
      frames.size(), [&](std::size_t k, CountPlane& out) { out = frames[k]; }, header, "x");
  testing::TempFolder folder;
  const std::string path = folder.File("cube.fits");
  testing::WriteBytes(path, bytes);
  const testing::ProgramRun run = testing::RunProgram({"fitsverify", path});
  EXPECT_NE(run.out.find("Verification found 0 warning(s) and 0 error(s)."), std::string::npos)
      << run.out << run.err;
  ASSERT_EQ(FitsStackFrames(path), frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    CountPlane back;
    ReadFitsStackFrame(path, k, back);
    EXPECT_TRUE(back == frames[k]) << "plane " << k;
  }
  EXPECT_THROW(DecodeCountsFits(bytes), CodecError) << "a cube is no single image";
}

}  // namespace
}  // namespace tkv
