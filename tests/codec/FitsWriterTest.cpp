// The FITS writer, written card by card without CFITSIO: fitsverify (NASA's
// checker of the standard) finds nothing wrong with its files, CFITSIO reads
// back the counts and the kept header, and the header's cards are as pinned.

#include <gtest/gtest.h>

#include <random>

#include "codec/FitsReader.h"
#include "codec/FitsWriter.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"

namespace tkv {
namespace {

// Encodes a plane of counts as a FITS file and checks the bytes in three ways: with the external
// fitsverify program, by decoding them again, and by comparing the header with a fixed list of
// cards. SetUp prepares the plane and a header block, and each test does its own encoding. The
// first test needs fitsverify to be installed where RunProgram can start it.
class FitsWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(17);
    plane = testing::PoissonImage(3.0, random);
    // Samples are stored as signed 16-bit numbers, the count minus 32768. These three counts
    // therefore reach both ends and the middle: 65535 is stored as 32767, 0 as -32768 and 32768 as
    // 0.
    plane.Set(1, 1, 65535);
    plane.Set(640, 480, 0);
    plane.Set(1, 480, 32768);
    // Runs from 255 down to 0, so a byte lost, moved or swapped in the file would show.
    for (int i = 0; i < TkvHeaderSize; ++i) header[i] = static_cast<std::uint8_t>(255 - i);
  }

  CountPlane plane;
  HeaderBlock header{};
};

TEST_F(FitsWriter, FitsverifyFindsNoFault) {
  // A card has room for 68 characters between the quotes. The second name is exactly 68 long, but
  // its two quotes must be doubled, which makes 70 and forces a continuation card.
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
  // Must stop the test when no header came back, because the next line dereferences it.
  ASSERT_TRUE(back.Header.has_value());
  EXPECT_EQ(*back.Header, header);
}

TEST_F(FitsWriter, WritesTheseCards) {
  const std::vector<std::uint8_t> bytes = EncodeCountsFits(plane, HeaderBlock{}, "it's 1.0");
  // The samples take 640 * 480 * 2 = 614400 bytes, which is 213.3 blocks of 2880 and so is padded
  // to 214.
  ASSERT_EQ(bytes.size(), 2880u + 214u * 2880u);  // the header block, the samples' blocks
  std::vector<std::string> cards;
  for (std::size_t at = 0; at < 2880; at += 80) {
    std::string card(bytes.begin() + static_cast<long>(at),
                     bytes.begin() + static_cast<long>(at) + 80);
    // For a blank card the search gives npos, and adding 1 wraps to 0, so the whole card is erased
    // and then skipped.
    card.erase(card.find_last_not_of(' ') + 1);
    if (!card.empty()) cards.push_back(card);
  }
  // 67 digits and the & fill the 68 places of a card. The header's 512 hex digits take seven such
  // cards, 469 digits, and leave 43 for the last.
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

}  // namespace
}  // namespace tkv
