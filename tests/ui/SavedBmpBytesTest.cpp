// The BMP that "保存" writes, pinned byte for byte: the SHA-256 of the whole
// file for a built image under a table of view settings. The figures were
// taken from the window's save as it was when it encoded through Qt's image
// writer, so any change to the header, the resolution, the row order or the
// pixels fails here.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageWriter>
#include <QPushButton>
#include <QRadioButton>

#include "core/BmpEncoder.h"
#include "tests/ui/UiTestSupport.h"

namespace tkv::ui::testing {
namespace {

// Counts from integer arithmetic alone, so that the image is the same on
// every platform: a spread of values at every shifter, zeros in between,
// and the extreme counts in the corners.
CountPlane BuiltImage() {
  CountPlane plane;
  for (int y = 1; y <= PlaneHeight; ++y)
    for (int x = 1; x <= PlaneWidth; ++x) {
      const int value = (x * x * 31 + y * 17 + x * y * 7) % 5000;
      plane.Set(x, y, static_cast<std::uint16_t>((x + y) % 7 == 0 ? 0 : value));
    }
  plane.Set(1, 1, 65535);
  plane.Set(640, 1, 1);
  plane.Set(1, 480, 256);
  plane.Set(640, 480, 255);
  return plane;
}

struct SavedCase {
  const char* name;
  ViewSettings settings;
  const char* sha256;
};

void PrintTo(const SavedCase& c, std::ostream* os) {
  *os << c.name;
}

class SavedBmpBytes : public FormTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedBmpBytes, FileIsAsBefore) {
  const SavedCase& c = GetParam();
  form->Workspace.Plane3 = BuiltImage();
  form->Workspace.SettingsOf(3) = c.settings;
  form->RenderView(3);
  ASSERT_TRUE(form->RadioButton14->isChecked());  // BMP
  const std::string path = folder.File("saved.bmp");
  dialogs.SaveAnswers.push_back(QString::fromStdString(path));
  Click(form->Button9);
  ASSERT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front().toStdString();

  const std::vector<std::uint8_t> file = tkv::testing::ReadBytes(path);
  EXPECT_EQ(file.size(), 54u + 640 * 480 * 3);
  const QByteArray digest =
      QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(file.data()),
                                              static_cast<qsizetype>(file.size())),
                               QCryptographicHash::Sha256);
  EXPECT_EQ(digest.toHex().toStdString(), c.sha256);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SavedBmpBytes,
    ::testing::Values(
        SavedCase{
            "Defaults", {}, "86f3ac1de42125965dbcfa72dd786218a365e0c4671e4422974142271cf66dfc"},
        SavedCase{"BlackBlue1",
                  {Background::Black, ColorMode::Blue, 1},
                  "e67deda8e4eda428c67617c858990c8e775f4df0557101372a18a6514179a329"},
        SavedCase{"WhiteBlue16",
                  {Background::White, ColorMode::Blue, 16},
                  "f8f4d61fd7487f7f9725fa94af40944528453a1262e0e945344d5f29d9d75582"},
        SavedCase{"BlackBW12",
                  {Background::Black, ColorMode::BW, 12},
                  "5c6b1d992c46d6ff5e8e26a9075c1225e3aa87d84cc3afce43f5bd19d1269941"},
        SavedCase{"WhiteBW4",
                  {Background::White, ColorMode::BW, 4},
                  "b51d883512492e753f82bfd92274d436f17d444b41c9c45bd617f70fa5b44cb8"}));

// The encoder writes what Qt's BMP writer writes for a 24-bit picture of the
// same resolution, at the view's size and at sizes whose rows need padding.
TEST(BmpEncoderAgainstQt, SameBytesAtEverySize) {
  for (const QSize size : {QSize(640, 480), QSize(1, 1), QSize(2, 3), QSize(3, 2), QSize(5, 7),
                           QSize(641, 4), QSize(161, 120)}) {
    QImage picture(size, QImage::Format_BGR888);
    for (int r = 0; r < size.height(); ++r) {
      uchar* row = picture.scanLine(r);
      for (int i = 0; i < 3 * size.width(); ++i)
        row[i] = static_cast<uchar>((r * 29 + i * 11) % 256);
    }
    picture.setDotsPerMeterX(BmpPixelsPerMetre);
    picture.setDotsPerMeterY(BmpPixelsPerMetre);
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "bmp").write(picture));

    const std::vector<std::uint8_t> encoded =
        EncodeBmp24(picture.constBits(), picture.bytesPerLine(), size.width(), size.height());
    EXPECT_EQ(encoded, std::vector<std::uint8_t>(written.begin(), written.end()))
        << size.width() << "x" << size.height();
  }
}

}  // namespace
}  // namespace tkv::ui::testing
