// tkvtool render writes the very BMP that the window's save writes: both are
// compared byte for byte, header included, for a few view settings.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <random>

#include "core/TkvFile.h"
#include "tests/support/RandomImages.h"
#include "tests/support/TestFiles.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

struct SettingsCase {
  ViewSettings settings;
  const char* options;
};

TEST(ToolRender, BmpIsByteForByteTheWindowsSave) {
  tkv::testing::TempFolder folder;
  std::mt19937_64 random(3);
  CountPlane plane = tkv::testing::PoissonImage(0.8, random);
  plane.Set(1, 1, 65535);
  plane.Set(640, 480, 200);
  WriteTkvFile(folder.File("image.tkv"), HeaderBlock{}, plane);

  const SettingsCase cases[] = {
      {{}, ""},
      {{Background::Black, ColorMode::Blue, 1}, "--background black --color blue --shifter 1"},
      {{Background::White, ColorMode::Blue, 16}, "--color blue --shifter 16"},
  };
  for (const SettingsCase& c : cases) {
    TBitmap bitmap(PlaneWidth, PlaneHeight);
    RenderPlane(plane, c.settings, bitmap.Rows());
    bitmap.SaveToFile(QString::fromStdString(folder.File("window.bmp")));

    const std::string command = std::string("'") + TKVTOOL_PATH + "' render '" +
                                folder.File("image.tkv") + "' --output '" +
                                folder.File("tool.bmp") + "' " + c.options;
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << command;
    EXPECT_EQ(tkv::testing::ReadBytes(folder.File("tool.bmp")),
              tkv::testing::ReadBytes(folder.File("window.bmp")))
        << c.options;
  }
}

}  // namespace
}  // namespace tkv::ui::testing
