// tkvtool render writes the very BMP that the window's save writes: both are
// compared byte for byte, header included, for a few view settings.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/TkvFile.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

// The two fields must describe the same view: settings drives the rendering done in this process,
// options the one done by the tool.
struct SettingsCase {
  ViewSettings settings;
  std::vector<std::string> options;
};

TEST(ToolRender, BmpIsByteForByteTheWindowsSave) {
  tkv::testing::TempFolder folder;
  std::mt19937_64 random(3);
  CountPlane plane = tkv::testing::PoissonImage(0.8, random);
  plane.Set(1, 1, 65535);
  plane.Set(640, 480, 200);
  WriteTkvFile(folder.File("image.tkv"), HeaderBlock{}, plane);

  // The first case passes no options, so the tool's defaults must equal a default ViewSettings.
  // The third names no background, so it holds only if the tool falls back to white.
  const SettingsCase cases[] = {
      {{}, {}},
      {{Background::Black, ColorMode::Blue, 1},
       {"--background", "black", "--color", "blue", "--shifter", "1"}},
      {{Background::White, ColorMode::Blue, 16}, {"--color", "blue", "--shifter", "16"}},
  };
  for (const SettingsCase& c : cases) {
    TBitmap bitmap(PlaneWidth, PlaneHeight);
    RenderPlane(plane, c.settings, bitmap.Rows());
    bitmap.SaveToFile(QString::fromStdString(folder.File("window.bmp")));

    std::vector<std::string> argv{TKVTOOL_PATH, "render", folder.File("image.tkv"), "--output",
                                  folder.File("tool.bmp")};
    // The case's options follow the fixed arguments, so the first case runs the tool with just the
    // input and output paths.
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const tkv::testing::ProgramRun run = tkv::testing::RunProgram(argv);
    // Stops at a failed run, as both file names are reused and tool.bmp could still hold the
    // previous case's picture.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(tkv::testing::ReadBytes(folder.File("tool.bmp")),
              tkv::testing::ReadBytes(folder.File("window.bmp")))
        << c.options.size() << " options";
  }
}

}  // namespace
}  // namespace tkv::ui::testing
