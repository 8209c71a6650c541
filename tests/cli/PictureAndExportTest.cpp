// render, export, info and synth on real files, their outputs read back by
// other decoders (ImageMagick).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>

#include "core/PlaneStats.h"
#include "core/Rendering.h"
#include "core/TkvFile.h"
#include "tests/cli/ToolRunner.h"
#include "tests/support/RandomImages.h"

namespace tkv {
namespace {

using testing::ExpectToolFails;
using testing::ReadBytes;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolFailureCase;
using testing::ToolRun;

// Writes one image to image.tkv and keeps the same counts and header in memory, so that tests can
// work out what the tool should give without reading its input back.
class ToolOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937_64 random(11);
    *plane = testing::PoissonImage(1.5, random);
    // Three known counts sit at corners of the plane, so a picture or export that is mirrored or
    // upside down cannot pass. They need two bytes each, 300 being 0x012C, so swapped bytes show
    // as well. They are set after the random image, which replaces the whole plane.
    plane->Set(1, 1, 65535);
    plane->Set(640, 1, 300);
    plane->Set(1, 480, 4000);
    // The first and last bytes differ from the filling, which lets the info test recognise both
    // ends of the header dump.
    header.fill(0xA5);
    header[0] = 0x01;
    header[255] = 0x7E;
    WriteTkvFile(folder.File("image.tkv"), header, *plane);
  }

  // `file` decoded by ImageMagick into raw samples of `format` ("rgb", "gray").
  std::vector<std::uint8_t> Decoded(const std::string& file, const std::string& format) {
    // Gray is asked for in 16 bits with the high byte first, the layout the export test builds;
    // rgb has 8 bits, where byte order plays no part. The name "-" sends the samples to standard
    // output.
    const ToolRun run =
        testing::RunProgram({"convert", file, "-depth", format == "gray" ? "16" : "8", "-endian",
                             "MSB", format + ":-"});
    // An ASSERT macro returns without a value and so cannot stand in a function that returns one.
    // After a failure here the caller's comparison still runs on whatever was decoded.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return {run.out.begin(), run.out.end()};
  }

  std::string Identify(const std::string& file) {
    // Gives format, width, height and bits per sample, such as "PNG 640 480 16". The exit code is
    // not looked at: a failed run gives a text that does not match the expected one.
    return testing::RunProgram({"identify", "-format", "%m %w %h %z", file}).out;
  }

  TempFolder folder;
  std::unique_ptr<CountPlane> plane = std::make_unique<CountPlane>();
  HeaderBlock header{};
};

// The options and the settings must say the same thing, once for the tool and once for
// RenderPlane(). Where both are empty, the case checks that the tool's defaults are those of a
// default ViewSettings.
struct RenderCase {
  const char* name;
  std::vector<std::string> options;
  ViewSettings settings;
  const char* extension;
  const char* format;  // as identify names it
};

// ToolOutputs already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Render : public ToolOutputs, public ::testing::WithParamInterface<RenderCase> {};

// The expected picture is rendered in this process with the core's RenderPlane() and compared with
// what ImageMagick decodes, so both the view settings and the file writer are covered.
TEST_P(Render, WritesThePictureOfTheView) {
  const RenderCase& c = GetParam();
  const std::string out = folder.File(std::string("picture") + c.extension);
  std::vector<std::string> args = {"render", folder.File("image.tkv"), "--output", out};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ToolRun run = RunTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");

  // A row takes 640 * 3 = 1,920 bytes and the whole picture 921,600. That row length is also
  // handed to RenderPlane() as the distance between rows.
  std::vector<std::uint8_t> bgr(PlaneWidth * 3 * PlaneHeight);
  RenderPlane(*plane, c.settings, {bgr.data(), PlaneWidth * 3});
  std::vector<std::uint8_t> rgb(bgr.size());
  // RenderPlane() gives blue, green, red, while ImageMagick's rgb output starts with red, so the
  // outer two bytes of each pixel change places.
  for (std::size_t i = 0; i < bgr.size(); i += 3) {
    rgb[i] = bgr[i + 2];
    rgb[i + 1] = bgr[i + 1];
    rgb[i + 2] = bgr[i];
  }
  EXPECT_EQ(Decoded(out, "rgb"), rgb);
  EXPECT_EQ(Identify(out), std::string(c.format) + " 640 480 8");

  // The format is a C string; without the std::string the comparison would be one of pointers.
  if (std::string(c.format) == "BMP3") {
    // Uncompressed 24-bit, bottom-up, rows of 1,920 bytes with no padding.
    const std::vector<std::uint8_t> bmp = ReadBytes(out);
    // The headers of such a BMP take 14 + 40 = 54 bytes, which makes 921,654 in all. The size is
    // asserted because the lines below index into the file.
    ASSERT_EQ(bmp.size(), 54u + bgr.size());
    // Offset 28 holds the low byte of the bits per pixel and offset 30 the low byte of the
    // compression method, where 0 means none.
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(bmp[30], 0);
    // The rendered buffer starts with the top row, which a bottom-up BMP stores last.
    EXPECT_TRUE(std::equal(bgr.begin(), bgr.begin() + 1920, bmp.end() - 1920));
  }
}

// The shifter is read as a whole number that may be hexadecimal but is never octal: "$0C" gives
// 12, and "010" gives 10 and not 8. The extension .PNG in capitals must work like .png.
INSTANTIATE_TEST_SUITE_P(Cases, Render,
                         ::testing::Values(RenderCase{"DefaultsBmp", {}, {}, ".bmp", "BMP3"},
                                           RenderCase{"DefaultsPng", {}, {}, ".png", "PNG"},
                                           RenderCase{"BlackBlueShifter3Png",
                                                      {"--shifter", "3", "--background", "black",
                                                       "--color", "blue"},
                                                      {Background::Black, ColorMode::Blue, 3},
                                                      ".PNG",
                                                      "PNG"},
                                           RenderCase{"HexShifterBmp",
                                                      {"--shifter", "$0C", "--color", "blue"},
                                                      {Background::White, ColorMode::Blue, 12},
                                                      ".bmp",
                                                      "BMP3"},
                                           RenderCase{"OctalLookingShifter",
                                                      {"--shifter", "010"},
                                                      {Background::White, ColorMode::BW, 10},
                                                      ".bmp",
                                                      "BMP3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each export is decoded by ImageMagick and compared sample by sample with the plane in memory, so
// a count that was scaled, clipped or moved fails the test.
TEST_F(ToolOutputs, ExportGivesTheCountsToOtherDecoders) {
  std::vector<std::uint8_t> bigEndian;
  for (int i = 0; i < PlaneSize; ++i) {
    // The high byte goes first: 300 becomes 0x01, 0x2C. The list ends up with 2 * 307,200 =
    // 614,400 bytes.
    bigEndian.push_back(static_cast<std::uint8_t>(plane->Data()[i] >> 8));
    bigEndian.push_back(static_cast<std::uint8_t>(plane->Data()[i] & 0xFF));
  }
  // The extension alone chooses the format, so .tif and .TIFF must both give a TIFF.
  const std::pair<const char*, const char*> files[] = {
      {"counts.png", "PNG"}, {"counts.tif", "TIFF"}, {"counts.TIFF", "TIFF"}};
  for (const auto& [name, format] : files) {
    const std::string out = folder.File(name);
    const ToolRun run = RunTool({"export", folder.File("image.tkv"), "--output", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Identify(out), std::string(format) + " 640 480 16") << name;
    EXPECT_EQ(Decoded(out, "gray"), bigEndian) << name;
  }
}

// Checks a whole file first, with every line before the header dump given exactly, and then a file
// that was cut short.
TEST_F(ToolOutputs, InfoTellsSizeCompletenessStatisticsAndHeader) {
  const PlaneStats stats = ComputePlaneStats(*plane);
  // A dump line is a four-digit hexadecimal offset, a colon and 16 bytes; only the first byte here
  // differs from the filling.
  std::string header16 = "0000: 01";
  for (int i = 1; i < 16; ++i) header16 += " a5";
  const std::string statsLine = "nonzero=" + std::to_string(stats.NonZeroCount) + " total=" +
                                std::to_string(static_cast<long long>(stats.TotalPhotons));

  ToolRun run = RunTool({"info", folder.File("image.tkv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The size is 256 bytes of header and 307,200 counts of two bytes: 256 + 614,400 = 614,656.
  EXPECT_EQ(run.out.substr(0, run.out.find("header:")),
            "size=614656\ncomplete=yes\n" + statsLine + "\nlargest=65535\n");
  EXPECT_NE(run.out.find("header:\n" + header16 + "\n"), std::string::npos) << run.out;
  // The last line starts at byte 240, which is 0xF0, and its last byte is the 0x7E that SetUp()
  // put at index 255.
  EXPECT_NE(run.out.find("\n00f0: a5 a5"), std::string::npos);
  EXPECT_EQ(run.out.substr(run.out.size() - 4), " 7e\n");
  // The five lines are size, complete, the statistics, largest and "header:"; 256 header bytes at
  // 16 a line give the other 16.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 5 + 16);

  // Cut in the first row, after [1, 1] and [2, 1]: the largest count is the
  // one the file still holds.
  std::vector<std::uint8_t> bytes = ReadBytes(folder.File("image.tkv"));
  // Five bytes of counts are two whole counts and half of the third, so the first missing pixel is
  // x = 3 in row 1. The file has 256 + 5 = 261 bytes.
  bytes.resize(TkvHeaderSize + 5);
  testing::WriteBytes(folder.File("short.tkv"), bytes);
  run = RunTool({"info", folder.File("short.tkv")});
  // A file that ends early is a result to report and not a failure, as long as its header is
  // whole.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find("nonzero")),
            "size=261\ncomplete=no first_missing_y=1 first_missing_x=3\n");
  EXPECT_NE(run.out.find("largest=65535\n"), std::string::npos);
}

TEST_F(ToolOutputs, SynthIsReproducibleFromItsSeed) {
  for (const char* kind : {"background", "signal", "dense", "sparse"}) {
    std::vector<std::vector<std::uint8_t>> files;
    // "5" and "0x5" are the same seed in two spellings and must give the same file, while "6" must
    // give another. The text goes into the file name, so the three outputs stand side by side.
    for (const char* seed : {"5", "0x5", "6"}) {
      const std::string out = folder.File(std::string(kind) + seed + ".tkv");
      const ToolRun run = RunTool({"synth", "--kind", kind, "--seed", seed, "--output", out});
      ASSERT_EQ(run.exitCode, 0) << run.err;
      auto read = std::make_unique<CountPlane>();
      // The statistics come from reading the file back, so the line the tool printed is checked
      // against what it stored.
      const TkvReadResult result = ReadTkvFile(out, *read, SkipHeader);
      EXPECT_FALSE(result.EndedEarly);
      EXPECT_GT(result.Stats.TotalPhotons, 0);
      EXPECT_EQ(run.out, "nonzero=" + std::to_string(result.Stats.NonZeroCount) + " total=" +
                             std::to_string(static_cast<long long>(result.Stats.TotalPhotons)) +
                             "\n");
      files.push_back(ReadBytes(out));
    }
    // Whole files are compared, header included, so nothing that varies from run to run, such as a
    // time, may get into them.
    EXPECT_EQ(files[0], files[1]) << kind;
    EXPECT_NE(files[0], files[2]) << kind;
  }
  // --mean sets the background: a dense image of mean 5 holds about 5 photons
  // a pixel, however the number is written.
  const ToolRun run = RunTool({"synth", "--kind", "dense", "--seed", "1", "--mean", "5", "--output",
                               folder.File("mean5.tkv")});
  ASSERT_EQ(run.exitCode, 0);
  auto read = std::make_unique<CountPlane>();
  // Five photons on each of 307,200 pixels make 1,536,000, and the tolerance of 1% is 15,360.
  // Poisson counts with that total spread by only about 1,240.
  EXPECT_NEAR(ReadTkvFile(folder.File("mean5.tkv"), *read, SkipHeader).Stats.TotalPhotons,
              5.0 * PlaneSize, 0.01 * 5.0 * PlaneSize);
  // Equal files mean that a sign, a leading space or an exponent leaves the value at exactly 5; a
  // mean that is off in its last digits could already change the random counts.
  for (const char* text : {"+5", " 5", "5.0", "0.5e1", "50E-1"}) {
    const ToolRun same = RunTool({"synth", "--kind", "dense", "--seed", "1", "--mean", text,
                                  "--output", folder.File("same.tkv")});
    ASSERT_EQ(same.exitCode, 0) << text << same.err;
    EXPECT_EQ(ReadBytes(folder.File("same.tkv")), ReadBytes(folder.File("mean5.tkv"))) << text;
  }
}

// The synthetic images are the same on every system: seed 1 of each kind is
// pinned here by its statistics and the FNV-1a hash of its file. A change of
// these changes the sample images and the benchmarks' workloads.
TEST_F(ToolOutputs, SynthGivesThePinnedImages) {
  struct Pinned {
    const char* kind;
    const char* line;
    std::uint64_t hash;
  };
  // The printed line shows at a glance how far an image has moved; the hash catches a change that
  // leaves both totals as they are. An intended change to the generator needs new values for both.
  const Pinned pinned[] = {
      {"background", "nonzero=15025 total=15421\n", 0x5f32456a6a575f54},
      {"signal", "nonzero=19985 total=52424\n", 0x8893da8872b2c7d3},
      {"dense", "nonzero=265885 total=615958\n", 0x401f967d0e4a7263},
      {"sparse", "nonzero=3196 total=3219\n", 0xb4bbb08eb0814084},
  };
  for (const Pinned& p : pinned) {
    const std::string out = folder.File(std::string(p.kind) + ".tkv");
    const ToolRun run = RunTool({"synth", "--kind", p.kind, "--seed", "1", "--output", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, p.line) << p.kind;
    // The byte is mixed in before the multiplication, which is what sets FNV-1a apart from FNV-1.
    // The product is meant to wrap at 64 bits.
    std::uint64_t hash = 0xcbf29ce484222325;
    for (std::uint8_t byte : ReadBytes(out)) hash = (hash ^ byte) * 0x100000001b3;
    EXPECT_EQ(hash, p.hash) << p.kind;
  }
}

// Permission bits do not bind root, so the run drops to "nobody" when the
// tests run as root.
TEST_F(ToolOutputs, AFolderThatTakesNoFilesIsAccessDenied) {
  namespace fs = std::filesystem;
  // The unprivileged user must be able to pass through the folder and read the image; otherwise
  // the denial would come from the input and not from the output.
  fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  fs::permissions(folder.File("image.tkv"), fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(folder.File("locked"));
  // The write bit is missing for the owner too, so the case also holds when the tests do not run
  // as root. The folder stays empty, so removing it later needs write access to its parent only.
  fs::permissions(folder.File("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
  for (const char* command : {"render", "export"}) {
    // Both render and export accept .png, so one name serves both commands and gets past the
    // extension check.
    const std::string out = folder.File("locked/x.png");
    const ToolRun run = testing::RunProgram(testing::AsUnprivileged(
        testing::ToolCommand({command, folder.File("image.tkv"), "--output", out})));
    EXPECT_EQ(run.exitCode, 1) << command << run.err;
    EXPECT_EQ(run.err, "tkvtool: " + out + ": File access denied\n");
    EXPECT_FALSE(fs::exists(out));
  }
}

class BadOutputs : public ToolOutputs, public ::testing::WithParamInterface<ToolFailureCase> {
 protected:
  void SetUp() override {
    // The base must run first: it writes the image that these cases read.
    ToolOutputs::SetUp();
    // Writing to /dev/full always fails with "no space left", which gives a full disk without
    // filling one. The link's name ends in .bmp so that render accepts it.
    std::filesystem::create_symlink("/dev/full", folder.File("full.bmp"));
    std::filesystem::create_directory(folder.File("folder.tif"));
  }
};

TEST_P(BadOutputs, ExitWithACodeAndAMessage) {
  // The entries are compared after a failure too, so a partial or temporary file left behind fails
  // the case, as does a removed full.bmp or folder.tif.
  const auto before = testing::FolderEntries(folder.Path());
  ExpectToolFails(folder, GetParam());
  EXPECT_EQ(testing::FolderEntries(folder.Path()), before);
}

// Code 2 stands for a mistake on the command line and code 1 for a file that cannot be read or
// written. The largest seed is 2,147,483,647, so 2,147,483,648 is the first one refused. /dev/null
// gives no bytes at all and so fails inside the header, unlike the 261-byte file of the info test.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadOutputs,
    ::testing::Values(
        ToolFailureCase{"RenderUnknownExtension",
                        {"render", "@image.tkv", "--output", "@x.jpg"},
                        2,
                        "tkvtool: --output: '@x.jpg' must end in .bmp or .png"},
        ToolFailureCase{"RenderShifterZero",
                        {"render", "@image.tkv", "--output", "@x.bmp", "--shifter", "0"},
                        2,
                        "tkvtool: --shifter: '0' is out of range 1..16"},
        ToolFailureCase{"RenderBadColour",
                        {"render", "@image.tkv", "--output", "@x.bmp", "--color", "red"},
                        2,
                        "tkvtool: --color: red not in {bw,blue}"},
        ToolFailureCase{"RenderBadBackground",
                        {"render", "@image.tkv", "--output", "@x.bmp", "--background", "grey"},
                        2,
                        "tkvtool: --background: grey not in {white,black}"},
        ToolFailureCase{"RenderMissingInput",
                        {"render", "@none.tkv", "--output", "@x.bmp"},
                        1,
                        "tkvtool: @none.tkv: File not found"},
        ToolFailureCase{"RenderMissingFolder",
                        {"render", "@image.tkv", "--output", "@no/x.png"},
                        1,
                        "tkvtool: @no/x.png: Invalid filename"},
        ToolFailureCase{"RenderDiskFull",
                        {"render", "@image.tkv", "--output", "@full.bmp"},
                        1,
                        "tkvtool: @full.bmp: Disk full"},
        ToolFailureCase{"ExportUnknownExtension",
                        {"export", "@image.tkv", "--output", "@x.bmp"},
                        2,
                        "tkvtool: --output: '@x.bmp' must end in .png, .tif, .tiff or .fits"},
        ToolFailureCase{"ExportToANameThatIsOnlyAnExtension",
                        {"export", "@image.tkv", "--output", ".png"},
                        2,
                        "tkvtool: --output: '.png' has no file name before its extension"},
        ToolFailureCase{"ExportToAFolder",
                        {"export", "@image.tkv", "--output", "@folder.tif"},
                        1,
                        "tkvtool: @folder.tif: File access denied"},
        ToolFailureCase{"InfoShorterThanTheHeader",
                        {"info", "/dev/null"},
                        1,
                        "tkvtool: /dev/null: Read beyond end of file"},
        ToolFailureCase{"SynthUnknownKind",
                        {"synth", "--kind", "bright", "--seed", "1", "--output", "@s.tkv"},
                        2,
                        "tkvtool: --kind: bright not in {background,signal,dense,sparse}"},
        ToolFailureCase{
            "SynthNegativeMean",
            {"synth", "--kind", "dense", "--seed", "1", "--mean", "-1", "--output", "@s.tkv"},
            2,
            "tkvtool: --mean: '-1' is out of range 0..1000"},
        ToolFailureCase{"SynthWordSeed",
                        {"synth", "--kind", "dense", "--seed", "one", "--output", "@s.tkv"},
                        2,
                        "tkvtool: --seed: 'one' is not a whole number"},
        ToolFailureCase{"SynthSeedBeyond32Bits",
                        {"synth", "--kind", "dense", "--seed", "2147483648", "--output", "@s.tkv"},
                        2,
                        "tkvtool: --seed: '2147483648' is out of range -2147483648..2147483647"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tkv
