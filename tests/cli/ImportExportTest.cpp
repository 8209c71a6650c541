// tkvtool export and import: counts to and from other tools' images, written
// and read back by independent programs (ImageMagick, astropy).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/TkvFile.h"
#include "tests/cli/ToolRunner.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

using testing::ReadBytes;
using testing::RunProgram;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolRun;

// The programs passed to this interpreter import numpy and astropy, so both must be installed for
// it.
constexpr const char* Python = "/usr/bin/python3";

// Writes one known image, image.tkv, and keeps its counts and header in memory. Tests send it
// through the tool and compare what outside programs read, or bring in images that those programs
// made.
class ImportExport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(5);
    *plane = testing::PoissonImage(2.0, random);
    // Three corners get values of their own, so an image that is mirrored or upside down cannot
    // match. 65535 and 40000 also lie above 32767, the largest signed 16-bit number, and would
    // come back negative if a format lost the unsigned range.
    plane->Set(1, 1, 65535);
    plane->Set(640, 480, 40000);
    plane->Set(1, 480, 7);
    // Neighbouring header bytes differ, so a shifted or reordered header shows. The cast keeps the
    // low 8 bits: i = 0 gives 3, i = 1 gives 10, and i = 37 would give 262, stored as 6.
    for (int i = 0; i < TkvHeaderSize; ++i) header[i] = static_cast<std::uint8_t>(i * 7 + 3);
    WriteTkvFile(folder.File("image.tkv"), header, *plane);
  }

  // Runs a short Python program with astropy and numpy in the folder.
  ToolRun PythonIn(const std::string& code) {
    // The changed directory lets the code passed in use bare file names. The code is appended as
    // it stands, so it has to begin at the left margin, as Python counts indentation.
    return RunProgram({Python, "-c",
                       "import os, numpy as np\nfrom astropy.io import fits\nos.chdir(" +
                           Quoted(folder.Path().string()) + ")\n" + code});
  }

  // Adds the quotes and escapes nothing, which is enough for a path without quotes or backslashes.
  static std::string Quoted(const std::string& text) { return "'" + text + "'"; }

  // Makes a case's image `file` in the folder: with the Python program, or
  // by running `make` ("@" starts a name in the folder), or, for `make`
  // {"handmade"}, by tests/codec/handmade_images.py. A tool may complain of
  // a tag it cannot set and still write the image: what counts is the file.
  void MakeImage(const std::string& file, std::vector<std::string> make, const char* python) {
    ToolRun made;
    // A Python program takes precedence; `make` is looked at only when there is none, so a case
    // with a program can leave it empty.
    if (python) {
      made = PythonIn(python);
    } else if (make == std::vector<std::string>{"handmade"}) {
      made = RunProgram({Python, TKV_HANDMADE_IMAGES, folder.Path().string(), file});
    } else {
      // The vector was passed by value, so filling in the folder changes this copy and leaves the
      // case's own list with its "@".
      for (std::string& arg : make)
        if (arg[0] == '@') arg = folder.File(arg.substr(1));
      made = RunProgram(make);
    }
    // The exit code is passed over and the file alone decides. ASSERT only returns from this
    // function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(std::filesystem::exists(folder.File(file))) << made.err;
  }

  // The counts as 16-bit big-endian samples, rows from the top.
  std::string BigEndianCounts() const {
    std::string bytes;
    for (int i = 0; i < PlaneSize; ++i) {
      // High byte first: 40000 is 0x9C40 and gives the bytes 9C and 40. This is the layout that
      // ImageMagick is asked for with "-endian MSB" and numpy with '>u2', so the results compare
      // directly.
      bytes += static_cast<char>(plane->Data()[i] >> 8);
      bytes += static_cast<char>(plane->Data()[i] & 0xFF);
    }
    return bytes;
  }

  TempFolder folder;
  std::unique_ptr<CountPlane> plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
};

// Every format, read by ImageMagick, holds the counts exactly and upright.
TEST_F(ImportExport, ImageMagickReadsTheCountsOfEveryFormat) {
  // The ending picks the format. Both spellings of TIFF are tried, and the capitals of "FITS"
  // check that case does not matter.
  for (const char* name : {"counts.png", "counts.tif", "counts.tiff", "counts.FITS"}) {
    const std::string out = folder.File(name);
    const ToolRun run = RunTool({"export", folder.File("image.tkv"), "--output", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Width, height and bits per sample. The depth is asked for separately because the decoding
    // below forces 16 bits and would hide an 8-bit file.
    const ToolRun identify = RunProgram({"identify", "-format", "%w %h %z", out});
    EXPECT_EQ(identify.out, "640 480 16") << name;
    // "gray:-" sends bare samples to standard output, without a file header, in the order that
    // BigEndianCounts uses.
    const ToolRun decoded =
        RunProgram({"convert", out, "-depth", "16", "-endian", "MSB", "gray:-"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    // EXPECT_TRUE on a comparison, because EXPECT_EQ would print both strings on a mismatch, each
    // of 640 * 480 * 2 = 614400 bytes.
    EXPECT_TRUE(decoded.out == BigEndianCounts()) << name;
  }
}

// Astropy reads the FITS file as unsigned 16-bit counts, rows from the
// bottom, with the TKV header in hex and the program named.
TEST_F(ImportExport, AstropyReadsTheFitsCountsAndHeader) {
  ASSERT_EQ(
      RunTool({"export", folder.File("image.tkv"), "--output", folder.File("c.fits")}).exitCode, 0);
  // The program prints one fact to a line for the checks below and leaves the pixels in
  // astropy.raw. FITS stores the bottom row first, so flipud turns the array to match rows from
  // the top.
  const ToolRun run = PythonIn(
      "h = fits.open('c.fits')\n"
      "d = h[0].data\n"
      "print(len(h), d.dtype, d.shape, h[0].header['BITPIX'], h[0].header['BZERO'])\n"
      "np.flipud(d).astype('>u2').tofile('astropy.raw')\n"
      "print(h[0].header['TKVHEAD'])\n"
      "print(h[0].header['CREATOR'])\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string hex;
  for (const std::uint8_t byte : header) {
    static constexpr char digits[] = "0123456789abcdef";
    // Two digits for each byte, the high half first: header[1] is 10 and gives "0a".
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  const std::vector<std::uint8_t> raw = ReadBytes(folder.File("astropy.raw"));
  EXPECT_TRUE(std::string(raw.begin(), raw.end()) == BigEndianCounts());
  // FITS has no unsigned 16-bit type: BITPIX 16 is signed, and readers add BZERO. A count of 40000
  // is stored as 7232 and 65535 as 32767. Astropy turns this pair of settings into uint16, with
  // the shape given as rows, then columns.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "1 uint16 (480, 640) 16 32768");
  // The newlines on both sides make sure that the value is the whole line, with nothing missing or
  // added.
  EXPECT_NE(run.out.find("\n" + hex + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nTKVImageViewer "), std::string::npos) << run.out;
}

// export then import gives the TKV file back byte for byte: FITS keeps the
// header, TIFF and PNG get a zero header unless --header-from gives one.
TEST_F(ImportExport, RoundTripsRestoreTheFile) {
  const std::vector<std::uint8_t> original = ReadBytes(folder.File("image.tkv"));
  // The same counts under a header of zeros: what an import has to give when the image brings no
  // header with it.
  WriteTkvFile(folder.File("zero.tkv"), HeaderBlock{}, *plane);
  const std::vector<std::uint8_t> zeroHeader = ReadBytes(folder.File("zero.tkv"));
  struct Case {
    const char* image;
    bool headerFrom;
    // A reference, so the vectors it names have to outlive the cases; both are declared above the
    // array.
    const std::vector<std::uint8_t>& expected;
  };
  // Both PNG cases use r.png and all five write back.tkv, so from the second time on export and
  // import also have to replace a file that is already there.
  const Case cases[] = {{"r.fits", false, original},
                        {"r.png", false, zeroHeader},
                        {"r.tif", false, zeroHeader},
                        {"r.png", true, original},
                        {"r.tiff", true, original}};
  for (const Case& c : cases) {
    ASSERT_EQ(
        RunTool({"export", folder.File("image.tkv"), "--output", folder.File(c.image)}).exitCode,
        0);
    std::vector<std::string> args = {"import", folder.File(c.image), "--output",
                                     folder.File("back.tkv")};
    if (c.headerFrom) args.insert(args.end(), {"--header-from", folder.File("image.tkv")});
    const ToolRun run = RunTool(args);
    ASSERT_EQ(run.exitCode, 0) << c.image << run.err;
    // A loss-free round trip has nothing to warn about, so any text here is an error.
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadBytes(folder.File("back.tkv")) == c.expected) << c.image << c.headerFrom;
  }
}

// Images made by other tools that are imported: 8-bit greyscale, integer
// FITS of other widths within 0..65535, an image in a FITS extension.
struct AcceptCase {
  // Part of the test's logic as well as its label: a '8' in the name marks the samples as 8-bit,
  // and the expected values are scaled down for it. A new case may have that digit only if its
  // image is 8-bit.
  const char* name;
  // The name the maker has to write to in the folder; for "handmade" cases it also tells
  // handmade_images.py which image to make.
  const char* file;
  std::vector<std::string> make;  // a command run in the folder; "@" is the folder
  const char* python;             // or this Python program
};

// Names the case in failure messages; GoogleTest would otherwise print its bytes, pointers
// included.
void PrintTo(const AcceptCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes the folder, the Python runner and MakeImage from ImportExport, and GetParam from
// WithParamInterface.
class ImportAccepts : public ImportExport, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(ImportAccepts, GivesTheImagesCounts) {
  const AcceptCase& c = GetParam();
  // Without this wrapper a failed ASSERT inside MakeImage would end only that function, and the
  // test would go on to import an image that does not exist.
  ASSERT_NO_FATAL_FAILURE(MakeImage(c.file, c.make, c.python));
  const ToolRun run = RunTool({"import", folder.File(c.file), "--output", folder.File("in.tkv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The expected counts: what the Python program wrote as expected.raw or
  // handmade_images.py as FILE.expected, or else as ImageMagick reads them.
  ToolRun decoded;
  // The expected counts must not come from the tool under test. The test for an empty list comes
  // before make[0], which an empty vector does not have.
  if (c.python || (!c.make.empty() && c.make[0] == "handmade")) {
    const std::vector<std::uint8_t> raw =
        ReadBytes(folder.File(c.python ? "expected.raw" : std::string(c.file) + ".expected"));
    decoded.out.assign(raw.begin(), raw.end());
  } else {
    decoded =
        RunProgram({"convert", folder.File(c.file), "-depth", "16", "-endian", "MSB", "gray:-"});
  }
  // Two bytes for each pixel. The loop below indexes up to 2 * PlaneSize - 1, so a shorter result
  // has to stop the test here.
  ASSERT_EQ(decoded.out.size(), 2u * PlaneSize);
  auto read = std::make_unique<CountPlane>();
  ReadTkvFile(folder.File("in.tkv"), *read, SkipHeader);
  // Differences are counted and checked once at the end; a check per pixel could print 307200
  // failures.
  int mismatches = 0, nonZero = 0;
  const bool eightBit = std::string(c.name).find("8") != std::string::npos;
  for (int i = 0; i < PlaneSize; ++i) {
    // char may be signed, so each byte goes through uint8_t first; otherwise 0x9C would count as
    // -100. The bytes 9C and 40 give 156 * 256 + 64 = 40000.
    int expected = static_cast<std::uint8_t>(decoded.out[2 * i]) * 256 +
                   static_cast<std::uint8_t>(decoded.out[2 * i + 1]);
    // An 8-bit value v becomes v * 257 in 16 bits, so 200 arrives as 51400, and 51400 / 257 = 200
    // gives back the count that the import should hold.
    if (eightBit) expected /= 257;  // ImageMagick scales 8-bit samples to 16 bits
    mismatches += read->Data()[i] != expected;
    nonZero += read->Data()[i] != 0;
  }
  EXPECT_EQ(mismatches, 0);
  // Keeps a pair of blank images, which would agree everywhere, from passing.
  EXPECT_GT(nonZero, 1000);
}

// The 32-bit FITS counts up through its 307200 pixels modulo 65536, so each value from 0 to 65535
// occurs at least four times, both ends of the range included. Its primary HDU is empty and the
// image sits in the extension. The unused BLANK case has its opposite among the refusals, where
// three pixels do hold the BLANK value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportAccepts,
    ::testing::Values(
        AcceptCase{"Grey8Png",
                   "g.png",
                   {"convert", "-size", "640x480", "gradient:white-black", "-depth", "8", "-define",
                    "png:color-type=0", "@g.png"},
                   nullptr},
        AcceptCase{"Grey8Tiff",
                   "g.tif",
                   {"convert", "-size", "640x480", "gradient:white-black", "-depth", "8", "-type",
                    "Grayscale", "-compress", "LZW", "@g.tif"},
                   nullptr},
        AcceptCase{"Grey16CompressedTiff",
                   "g.tif",
                   {"convert", "-size", "640x480", "gradient:white-black", "-depth", "16", "-type",
                    "Grayscale", "-compress", "Zip", "@g.tif"},
                   nullptr},
        AcceptCase{"Int32FitsInAnExtension",
                   "x.fits",
                   {},
                   "d = (np.arange(640 * 480) % 65536).reshape(480, 640).astype('>i4')\n"
                   "fits.HDUList([fits.PrimaryHDU(), fits.ImageHDU(d)]).writeto('x.fits')\n"
                   "np.flipud(d).astype('>u2').tofile('expected.raw')\n"},
        AcceptCase{"BigTiff", "big.tif", {"handmade"}, nullptr},
        AcceptCase{"TiffWithAPrivateTag", "private_tag.tif", {"handmade"}, nullptr},
        AcceptCase{"NaxisTenWithAxesOfOne", "naxis10.fits", {"handmade"}, nullptr},
        AcceptCase{"FitsWithoutItsLastPadding", "unpadded.fits", {"handmade"}, nullptr},
        AcceptCase{"FitsDeclaringAnUnusedBlank", "blank_unused.fits", {"handmade"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Images that are refused: the message says why, and nothing is written (a
// file already there stays as it was).
struct RefuseCase {
  // Used as the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* file;
  std::vector<std::string> make;
  const char* python;
  // Compared in full together with the tool's prefix and a newline, so a change of wording in the
  // tool has to be made here too.
  const char* message;  // after "tkvtool: FILE: "
};

// Keeps failure output to the case's name.
void PrintTo(const RefuseCase& c, std::ostream* os) {
  *os << c.name;
}

// The refusals use the same fixture as the accepted images, so image.tkv is already there to serve
// as an output that must survive.
class ImportRefuses : public ImportExport, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(ImportRefuses, SaysWhyAndWritesNothing) {
  const RefuseCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeImage(c.file, c.make, c.python));
  // The first run aims at the fixture's own image.tkv, a file with known contents. Its bytes are
  // read beforehand, so that an output emptied or partly overwritten before the refusal would
  // show.
  const std::vector<std::uint8_t> before = ReadBytes(folder.File("image.tkv"));
  const ToolRun run =
      RunTool({"import", folder.File(c.file), "--output", folder.File("image.tkv")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tkvtool: " + folder.File(c.file) + ": " + c.message + "\n");
  EXPECT_TRUE(ReadBytes(folder.File("image.tkv")) == before);
  // The same import again, to a name that does not exist yet: here the risk is a new file left
  // behind, which the first run could not show.
  const ToolRun fresh =
      RunTool({"import", folder.File(c.file), "--output", folder.File("new.tkv")});
  EXPECT_EQ(fresh.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(folder.File("new.tkv"))) << "a refused import left a file";
}

// The contents decide, not the ending: a TKV file copied to t.png is refused as no image at all.
// Numpy shapes give rows first, so np.zeros((640, 480)) is an image 480 wide and 640 high, with
// the right number of pixels but the wrong sides. Values are refused rather than clipped: a single
// pixel of -3 or of 70000 turns the whole image away, and the message quotes it. A file with
// several images is refused too, since the tool does not choose one of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefuses,
    ::testing::Values(
        RefuseCase{"OtherSizePng",
                   "s.png",
                   {"convert", "-size", "64x48", "gradient:", "-depth", "16", "-define",
                    "png:color-type=0", "@s.png"},
                   nullptr,
                   "the image is 64 x 48 pixels, not 640 x 480"},
        RefuseCase{"RgbPng",
                   "c.png",
                   {"convert", "-size", "640x480", "gradient:red-blue", "-define",
                    "png:color-type=2", "@c.png"},
                   nullptr,
                   "the image is not single-channel greyscale (RGB colour)"},
        RefuseCase{"GreyAlphaPng",
                   "a.png",
                   {"convert", "-size", "640x480", "gradient:", "-alpha", "set", "-define",
                    "png:color-type=4", "@a.png"},
                   nullptr,
                   "the image is not single-channel greyscale (greyscale with alpha)"},
        RefuseCase{
            "RgbTiff",
            "c.tif",
            {"convert", "-size", "640x480", "gradient:red-blue", "-type", "TrueColor", "@c.tif"},
            nullptr,
            "the image is not single-channel greyscale (3 channels)"},
        RefuseCase{"TwoPageTiff",
                   "p.tif",
                   {"convert", "-size", "640x480", "gradient:", "-type", "Grayscale",
                    "gradient:black-white", "@p.tif"},
                   nullptr,
                   "the file holds several images (2 pages)"},
        RefuseCase{"FloatTiff",
                   "f.tif",
                   {"convert", "-size", "640x480", "gradient:", "-type", "Grayscale", "-define",
                    "quantum:format=floating-point", "-depth", "32", "@f.tif"},
                   nullptr,
                   "the samples are floating-point, not whole counts (32-bit)"},
        RefuseCase{"FloatFits",
                   "f.fits",
                   {},
                   "fits.PrimaryHDU(np.ones((480, 640), 'f4')).writeto('f.fits')\n",
                   "the samples are floating-point, not whole counts (BITPIX -32)"},
        RefuseCase{"NegativeFits",
                   "n.fits",
                   {},
                   "d = np.zeros((480, 640), 'i2'); d[5, 5] = -3\n"
                   "fits.PrimaryHDU(d).writeto('n.fits')\n",
                   "the image holds negative values (smallest -3)"},
        RefuseCase{"TooLargeFits",
                   "l.fits",
                   {},
                   "d = np.zeros((480, 640), 'i4'); d[0, 0] = 70000\n"
                   "fits.PrimaryHDU(d).writeto('l.fits')\n",
                   "the image holds values above 65535 (largest 70000)"},
        RefuseCase{"CubeFits",
                   "c.fits",
                   {},
                   "fits.PrimaryHDU(np.zeros((3, 480, 640), 'u2')).writeto('c.fits')\n",
                   "the file holds several images (3 planes)"},
        RefuseCase{"TwoImageFits",
                   "t.fits",
                   {},
                   "d = np.zeros((480, 640), 'u2')\n"
                   "fits.HDUList([fits.PrimaryHDU(d), fits.ImageHDU(d)]).writeto('t.fits')\n",
                   "the file holds several images (2 image HDUs)"},
        RefuseCase{"OtherSizeFits",
                   "o.fits",
                   {},
                   "fits.PrimaryHDU(np.zeros((640, 480), 'u2')).writeto('o.fits')\n",
                   "the image is 480 x 640 pixels, not 640 x 480"},
        RefuseCase{"TableOnlyFits",
                   "t.fits",
                   {},
                   "t = fits.BinTableHDU.from_columns([fits.Column('a', 'J', array=[1, 2])])\n"
                   "fits.HDUList([fits.PrimaryHDU(), t]).writeto('t.fits')\n",
                   "the file holds no image"},
        RefuseCase{"TkvNamedPng",
                   "t.png",
                   {"cp", "@image.tkv", "@t.png"},
                   nullptr,
                   "not a TIFF, PNG or FITS image"},
        RefuseCase{"TileCompressedFits",
                   "compressed.fits",
                   {"handmade"},
                   nullptr,
                   "the image's layout cannot be imported (tile-compressed FITS, whose "
                   "decompression is not safe from damaged files; uncompress it first, with "
                   "funpack or astropy)"},
        RefuseCase{"FitsWithBlankPixels",
                   "blank_used.fits",
                   {"handmade"},
                   nullptr,
                   "the image holds pixels without a value (3 pixels are BLANK = 999)"},
        RefuseCase{"TiffStripOverrun",
                   "packbits_overrun.tif",
                   {"handmade"},
                   nullptr,
                   "cannot be decoded (TIFF: PackBitsDecode: Discarding 64 bytes to avoid buffer "
                   "overrun)"},
        RefuseCase{"JpegTiff",
                   "j.tif",
                   {"convert", "-size", "640x480", "gradient:", "-depth", "8", "-type", "Grayscale",
                    "-compress", "JPEG", "@j.tif"},
                   nullptr,
                   "the image is compressed with loss (JPEG), so its values are not photon counts"},
        RefuseCase{"TiffFromTheBottom",
                   "bottom_left.tif",
                   {"handmade"},
                   nullptr,
                   "the image is stored turned or mirrored (Orientation 4, bottom-left); only "
                   "top-left is read"},
        RefuseCase{"TiffWithoutPhotometric",
                   "no_photometric.tif",
                   {"handmade"},
                   nullptr,
                   "the TIFF has no Photometric tag to say whether 0 is black or white"},
        RefuseCase{"FitsScaledByZero",
                   "bscale0.fits",
                   {"handmade"},
                   nullptr,
                   "the FITS header is not valid (BSCALE = 0 would make every pixel BZERO)"},
        RefuseCase{"FitsNotSimple",
                   "simple_false.fits",
                   {"handmade"},
                   nullptr,
                   "the FITS header is not valid (SIMPLE = F: the file does not follow the FITS "
                   "standard)"},
        RefuseCase{"PngWithoutIend",
                   "no_iend.png",
                   {"handmade"},
                   nullptr,
                   "cannot be decoded (PNG: the file ends before its IEND chunk)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
