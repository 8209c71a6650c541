// Open, view settings, clear and sum: their effects on the workspace, the
// views and the labels, through the controls, with scripted dialogs.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <random>

#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/StdControls.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

// These tests drive the main form through its own buttons and combo boxes, then compare three
// things: the workspace data, the label captions and the raw bytes of the pictures. Expected
// values come from calling Rendered, ComputePlaneStats and FormatPlaneStats on a plane the test
// holds itself. File commands take their answers from the scripted `dialogs`, which also records
// the message and error boxes for checking afterwards. Some tests assign a plane straight into the
// workspace; that draws nothing, so the picture changes only with the next command that redraws
// the view.
const std::vector<std::uint8_t> kWhite(PlaneSize * 3, 255);

// The seed alone decides the image, so a second call with the same seed gives an equal plane.
// Tests rely on this when they compare a plane with SomeImage(2) instead of keeping a copy.
CountPlane SomeImage(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  return tkv::testing::PoissonImage(0.8, random);
}

TEST_F(FormTest, OpenFile1ShowsImageStatsAndNameAndKeepsHeader) {
  const CountPlane image = SomeImage(1);
  const std::string path = WriteImage("one.tkv", image, 7);
  Open(1, path);

  EXPECT_EQ(form->Workspace.Plane1, image);
  // The last argument of WriteImage is the byte that fills the header, so the stored block must be
  // 7 throughout. A header left at zero would fail here.
  HeaderBlock sevens;
  sevens.fill(7);
  EXPECT_EQ(form->Workspace.Header, sevens);
  EXPECT_EQ(form->Workspace.File1Name, path);
  const PlaneStatsText stats = FormatPlaneStats(ComputePlaneStats(image));
  EXPECT_EQ(Utf8(form->Label8->Caption()), stats.Count);
  EXPECT_EQ(Utf8(form->Label10->Caption()), stats.Total);
  EXPECT_EQ(Utf8(form->Label19->Caption()), "file1=" + path);
  EXPECT_EQ(PictureBytes(*form->Image1), Rendered(image, ViewSettings{}));
  // Nothing else moved.
  EXPECT_EQ(PictureBytes(*form->Image2), kWhite);
  EXPECT_EQ(Utf8(form->Label12->Caption()), "=******");
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(FormTest, File2SkipsItsHeaderAndAnotherFile1ReplacesIt) {
  Open(1, WriteImage("one.tkv", SomeImage(1), 1));
  // With a count of 1 in each of the 640 x 480 pixels, both labels of view 2 must read 307200.
  CountPlane ones;
  std::fill_n(ones.MutableData(), PlaneSize, 1);
  const std::string two = WriteImage("two.tkv", ones, 2);
  Open(2, two);
  // File 2 was written with a header of 2s, but the workspace must still hold the 1s of file 1:
  // opening Image 2 reads past its header without storing it.
  HeaderBlock expected;
  expected.fill(1);
  EXPECT_EQ(form->Workspace.Header, expected);
  EXPECT_EQ(form->Workspace.Plane2, ones);
  EXPECT_EQ(Utf8(form->Label12->Caption()), "=307200");
  EXPECT_EQ(Utf8(form->Label14->Caption()), "=307200");
  EXPECT_EQ(Utf8(form->Label20->Caption()), "file2=" + two);

  // Only another open of file 1 replaces the header, here from 1s to 3s.
  Open(1, WriteImage("three.tkv", SomeImage(3), 3));
  expected.fill(3);
  EXPECT_EQ(form->Workspace.Header, expected);
  // Each dialog starts from the file last chosen in either command.
  EXPECT_EQ(dialogs.OpenStarts.back(), QString::fromStdString(two));
}

// An image is opened first so that plane, header, name, picture and labels all hold values that
// differ from their initial state. A cancel that reset any of them would then show.
TEST_F(FormTest, CancelledOpenChangesNothing) {
  const CountPlane image = SomeImage(1);
  const std::string path = WriteImage("one.tkv", image, 9);
  Open(1, path);
  const auto picture = PictureBytes(*form->Image1);
  const HeaderBlock header = form->Workspace.Header;
  const QString count = form->Label8->Caption();

  // An empty optional is the scripted answer of a dialog dismissed without choosing a file.
  dialogs.OpenAnswers.push_back(std::nullopt);
  Click(form->Button1);
  EXPECT_EQ(form->Workspace.Plane1, image);
  EXPECT_EQ(form->Workspace.Header, header);
  EXPECT_EQ(form->Workspace.File1Name, path);
  EXPECT_EQ(PictureBytes(*form->Image1), picture);
  EXPECT_EQ(form->Label8->Caption(), count);
  EXPECT_EQ(Utf8(form->Label19->Caption()), "file1=" + path);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_TRUE(dialogs.Errors.empty());
}

// Files that fail or end early, opened over an image already shown.
struct OpenCase {
  const char* name;
  ViewId view;
  std::size_t size;     // bytes of the file; 0: no file at all
  const char* error;    // unhandled-error box text, or nullptr
  const char* message;  // message box text, or nullptr
};

// A row has either an error or a message. With an error the open must leave the earlier image,
// labels and header as they were; with a message it must keep what could be read and update the
// view. The same 100 bytes fail as file 1, whose header is needed, but as file 2 count as an early
// end at the first pixel.
TEST_F(FormTest, FailedAndShortOpens) {
  const OpenCase cases[] = {
      {"missing", 1, 0, "File not found.", nullptr},
      {"missing", 2, 0, "File not found.", nullptr},
      {"hundred", 1, 100, "Read beyond end of file.", nullptr},
      {"hundred", 2, 100, nullptr, "読込み途中で、EOFを検出しました。(y=1 x=1)"},
      {"header", 1, 256, nullptr, "読込み途中で、EOFを検出しました。(y=1 x=1)"},
      {"lastmissing", 2, TkvFileSize - 2, nullptr,
       "読込み途中で、EOFを検出しました。(y=480 x=640)"},
      {"oddbyte", 1, TkvFileSize - 1, nullptr, "読込み途中で、EOFを検出しました。(y=480 x=640)"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " as file" + std::to_string(c.view));
    dialogs.Messages.clear();
    dialogs.Errors.clear();
    // An image shown before, with a header of 5s.
    const CountPlane before = SomeImage(c.view);
    // This runs again for each row, so that every case starts from a good image and not from what
    // the row before left behind.
    Open(c.view, WriteImage("before.tkv", before, 5));
    TLabel* count = c.view == 1 ? form->Label8 : form->Label12;
    TLabel* total = c.view == 1 ? form->Label10 : form->Label14;
    TLabel* file = c.view == 1 ? form->Label19 : form->Label20;
    TImage* image = c.view == 1 ? form->Image1 : form->Image2;
    const QString countBefore = count->Caption(), fileBefore = file->Caption();
    const auto pictureBefore = PictureBytes(*image);

    // The file: counts of 1 after a header of 6s, cut to the size.
    const std::string path = folder.File(c.name);
    // Rows share file names, so a file from an earlier row is removed first. Removing a file that
    // does not exist is no error, and a row of size 0 then really has no file.
    std::filesystem::remove(path);
    if (c.size > 0) {
      std::vector<std::uint8_t> bytes(c.size, 0);
      // The minimum keeps the fill inside a file shorter than the header: the 100-byte file gets
      // 100 sixes and no more.
      std::fill_n(bytes.begin(), std::min<std::size_t>(c.size, TkvHeaderSize), 6);
      // A count is two bytes, high byte first. Setting only the second byte of each pair, from
      // offset 257 on, makes every complete count 0x0001.
      for (std::size_t i = TkvHeaderSize + 1; i < c.size; i += 2) bytes[i] = 1;
      tkv::testing::WriteBytes(path, bytes);
    }
    Open(c.view, path);

    CountPlane& plane = PlaneOf(form->Workspace, c.view);
    if (c.error) {
      EXPECT_EQ(dialogs.Errors, std::vector<QString>{QString::fromUtf8(c.error)});
      EXPECT_TRUE(dialogs.Messages.empty());
      EXPECT_EQ(plane, before);
      EXPECT_EQ(count->Caption(), countBefore);
      EXPECT_EQ(file->Caption(), fileBefore);
      EXPECT_EQ(PictureBytes(*image), pictureBefore);
      // The 100-byte file holds sixes where the header belongs. Still finding 5s shows that a
      // header read only in part does not reach the workspace.
      HeaderBlock fives;
      fives.fill(5);
      if (c.view == 1) {
        EXPECT_EQ(form->Workspace.Header, fives);
      }
    } else {
      EXPECT_TRUE(dialogs.Errors.empty());
      EXPECT_EQ(dialogs.Messages, std::vector<QString>{QString::fromUtf8(c.message)});
      // Counts read replace the old ones; the counts the file lacks are 0.
      const int read = c.size > TkvHeaderSize ? static_cast<int>((c.size - TkvHeaderSize) / 2) : 0;
      CountPlane expected;
      // The division drops half a count: one byte short of the full size leaves 614399 bytes of
      // counts, and 614399 / 2 = 307199, so the last pixel stays 0 just as when two bytes are
      // missing.
      std::fill_n(expected.MutableData(), read, 1);
      EXPECT_EQ(plane, expected);
      // Each count read is 1, so the number of counts read is also their sum and both labels show
      // the same figure.
      EXPECT_EQ(Utf8(count->Caption()), "=" + std::to_string(read));
      EXPECT_EQ(Utf8(total->Caption()), "=" + std::to_string(read));
      EXPECT_EQ(Utf8(file->Caption()), std::string(c.view == 1 ? "file1=" : "file2=") + path);
      EXPECT_EQ(PictureBytes(*image), Rendered(expected, ViewSettings{}));
      if (c.view == 1 && c.size >= TkvHeaderSize) {
        HeaderBlock sixes;
        sixes.fill(6);
        EXPECT_EQ(form->Workspace.Header, sixes);
      }
    }
  }
}

// Each background and colour button sets its view's field and redraws that
// view only; a click on the button already checked runs nothing.
TEST_F(FormTest, BackgroundAndColourButtons) {
  struct Row {
    QRadioButton* radio;
    ViewId view;
    ViewSettings after;
  };
  const ViewSettings start{};
  // The order of the rows matters, because each `after` builds on the clicks before it. Every view
  // goes from white to black, to blue, back to white and back to BW, changing one field per click,
  // and so ends at the settings it started with.
  const Row rows[] = {
      {form->RadioButton2, 1, {Background::Black, ColorMode::BW, 8}},
      {form->RadioButton4, 1, {Background::Black, ColorMode::Blue, 8}},
      {form->RadioButton1, 1, {Background::White, ColorMode::Blue, 8}},
      {form->RadioButton3, 1, {Background::White, ColorMode::BW, 8}},
      {form->RadioButton6, 2, {Background::Black, ColorMode::BW, 8}},
      {form->RadioButton8, 2, {Background::Black, ColorMode::Blue, 8}},
      {form->RadioButton5, 2, {Background::White, ColorMode::Blue, 8}},
      {form->RadioButton7, 2, {Background::White, ColorMode::BW, 8}},
      {form->RadioButton10, 3, {Background::Black, ColorMode::BW, 8}},
      {form->RadioButton12, 3, {Background::Black, ColorMode::Blue, 8}},
      {form->RadioButton9, 3, {Background::White, ColorMode::Blue, 8}},
      {form->RadioButton11, 3, {Background::White, ColorMode::BW, 8}},
  };
  // Each view gets a different image, so drawing the wrong plane would be noticed. Nothing is
  // drawn yet; a view shows its plane from its first click on.
  for (ViewId view = 1; view <= 3; ++view) PlaneOf(form->Workspace, view) = SomeImage(view);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.radio->objectName().toStdString());
    std::array<std::vector<std::uint8_t>, 3> before;
    for (ViewId v = 1; v <= 3; ++v)
      before[v - 1] = PictureBytes(*std::array{form->Image1, form->Image2, form->Image3}[v - 1]);
    Click(row.radio);
    EXPECT_EQ(form->Workspace.SettingsOf(row.view), row.after);
    for (ViewId v = 1; v <= 3; ++v) {
      TImage* image = std::array{form->Image1, form->Image2, form->Image3}[v - 1];
      if (v == row.view)
        EXPECT_EQ(PictureBytes(*image), Rendered(PlaneOf(form->Workspace, v), row.after));
      else
        EXPECT_EQ(PictureBytes(*image), before[v - 1]);
    }
  }
  for (ViewId v = 1; v <= 3; ++v) EXPECT_EQ(form->Workspace.SettingsOf(v), start);

  // Clicking the checked "white" again does not redraw: a plane changed behind
  // the view's back stays unseen.
  const auto picture = PictureBytes(*form->Image1);
  form->Workspace.Plane1.Set(1, 1, 200);
  // Buttons 1 and 3 are the pair that the last two rows of view 1 left checked.
  Click(form->RadioButton1);
  Click(form->RadioButton3);
  EXPECT_EQ(PictureBytes(*form->Image1), picture);
}

TEST_F(FormTest, ShifterComesFromTheSelectedItemIndex) {
  form->Workspace.Plane2 = SomeImage(2);
  // 40000 is above 32767, the largest signed 16-bit value, so the picture comparisons below also
  // cover a count with its top bit set.
  form->Workspace.Plane2.Set(1, 1, 40000);
  TComboBox& combo = *form->ComboBox2;

  // Keys move through the list: from no item to the first, then the next.
  combo.setFocus();
  // The shifter is the item index plus one: the first Down gives index 0 and shifter 1, the second
  // gives shifter 2.
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(combo.ItemIndex(), 0);
  EXPECT_EQ(form->Workspace.SettingsOf(2).Shifter, 1);
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(form->Workspace.SettingsOf(2).Shifter, 2);
  EXPECT_EQ(PictureBytes(*form->Image2),
            Rendered(form->Workspace.Plane2, {Background::White, ColorMode::BW, 2}));

  // Typing the start of an item selects it.
  combo.lineEdit()->selectAll();
  QTest::keyClicks(combo.lineEdit(), "16");
  EXPECT_EQ(combo.ItemIndex(), 15);
  EXPECT_EQ(form->Workspace.SettingsOf(2).Shifter, 16);
  EXPECT_EQ(PictureBytes(*form->Image2),
            Rendered(form->Workspace.Plane2, {Background::White, ColorMode::BW, 16}));

  // Text that starts no item selects nothing and keeps the shifter.
  const auto picture = PictureBytes(*form->Image2);
  combo.lineEdit()->selectAll();
  QTest::keyClicks(combo.lineEdit(), "x");
  EXPECT_EQ(combo.currentText(), QStringLiteral("x"));
  EXPECT_EQ(form->Workspace.SettingsOf(2).Shifter, 16);
  EXPECT_EQ(PictureBytes(*form->Image2), picture);

  // The index decides, not the item's text.
  combo.setItemText(2, QStringLiteral("12"));
  // Starting from index 1, Down lands on the item just renamed. Its index 2 gives shifter 3, while
  // its text would give 12.
  combo.SetItemIndex(1);
  QTest::keyClick(&combo, Qt::Key_Down);
  EXPECT_EQ(combo.ItemIndex(), 2);
  EXPECT_EQ(form->Workspace.SettingsOf(2).Shifter, 3);
  // Other views keep their shifter.
  EXPECT_EQ(form->Workspace.SettingsOf(1).Shifter, 8);
  EXPECT_EQ(form->Workspace.SettingsOf(3).Shifter, 8);
}

// With no item selected the handler falls back to item 7, shifter 8.
TEST_F(FormTest, ShifterFallsBackToItemEight) {
  // The shifter is moved off 8 first, so that finding 8 at the end proves the handler wrote it.
  form->Workspace.SettingsOf(3).Shifter = 3;
  form->Workspace.Plane3 = SomeImage(3);
  ASSERT_EQ(form->ComboBox3->ItemIndex(), -1);
  // The handler is called directly because picking an item by key or mouse would give the box an
  // index, and the fallback needs it to be -1.
  form->ComboBox3Select();
  EXPECT_EQ(form->ComboBox3->ItemIndex(), 7);
  EXPECT_EQ(form->ComboBox3->currentText(), QStringLiteral("8"));
  EXPECT_EQ(form->Workspace.SettingsOf(3).Shifter, 8);
  EXPECT_EQ(PictureBytes(*form->Image3), Rendered(form->Workspace.Plane3, ViewSettings{}));
}

TEST_F(FormTest, ClearEmptiesOneViewAndKeepsNamesAndHeader) {
  const std::string path = WriteImage("one.tkv", SomeImage(1), 4);
  Open(1, path);
  Open(2, WriteImage("two.tkv", SomeImage(2), 0));
  const HeaderBlock header = form->Workspace.Header;
  const auto picture2 = PictureBytes(*form->Image2);
  // On a black background an empty plane is drawn as all 0 bytes. The check after the clear
  // therefore also shows that clearing keeps the view's settings and does redraw.
  Click(form->RadioButton2);  // black background for view 1

  Click(form->Button6);
  EXPECT_EQ(form->Workspace.Plane1, CountPlane{});
  EXPECT_EQ(PictureBytes(*form->Image1), std::vector<std::uint8_t>(PlaneSize * 3, 0));
  EXPECT_EQ(Utf8(form->Label8->Caption()), "=0");
  EXPECT_EQ(Utf8(form->Label10->Caption()), "=0");
  EXPECT_EQ(Utf8(form->Label19->Caption()), "file1=" + path);
  EXPECT_EQ(form->Workspace.File1Name, path);
  EXPECT_EQ(form->Workspace.Header, header);
  EXPECT_EQ(form->Workspace.Plane2, SomeImage(2));
  EXPECT_EQ(PictureBytes(*form->Image2), picture2);

  // Clearing an empty view still writes the labels.
  form->Label16->SetCaption(QStringLiteral("=******"));
  Click(form->Button8);
  EXPECT_EQ(Utf8(form->Label16->Caption()), "=0");
  EXPECT_EQ(Utf8(form->Label18->Caption()), "=0");
  EXPECT_EQ(PictureBytes(*form->Image3), kWhite);
}

TEST_F(FormTest, SumOfNothingIsEmpty) {
  Click(form->Button3);
  EXPECT_EQ(form->Workspace.Plane3, CountPlane{});
  EXPECT_EQ(Utf8(form->Label16->Caption()), "=0");
  EXPECT_EQ(Utf8(form->Label18->Caption()), "=0");
}

// A sum above 65,535 stays at 65,535 instead of wrapping round to a small
// count (the wrap loses photons and shows a bright pixel as nearly empty).
TEST_F(FormTest, SumAddsPixelwiseAndSaturates) {
  CountPlane one = SomeImage(1), two = SomeImage(2);
  // 40000 + 30000 = 70000 must be held at 65535; wrapped to 16 bits it would be 4464.
  one.Set(5, 5, 40000);
  two.Set(5, 5, 30000);
  // The smallest possible overflow: 65535 + 1 = 65536, which would wrap to exactly 0 and make the
  // fullest pixel look empty.
  one.Set(6, 5, 65535);
  two.Set(6, 5, 1);
  Open(1, WriteImage("one.tkv", one));
  Open(2, WriteImage("two.tkv", two));
  Click(form->RadioButton12);  // view 3 in blue
  Click(form->Button3);

  CountPlane expected;
  // The addition is done in int, so the sum is still whole when the minimum is taken, and the cast
  // back to 16 bits loses nothing.
  for (int y = 1; y <= PlaneHeight; ++y)
    for (int x = 1; x <= PlaneWidth; ++x)
      expected.Set(x, y, static_cast<std::uint16_t>(std::min(65535, one.At(x, y) + two.At(x, y))));
  EXPECT_EQ(form->Workspace.Plane3.At(5, 5), 65535);
  EXPECT_EQ(form->Workspace.Plane3.At(6, 5), 65535);
  EXPECT_EQ(form->Workspace.Plane3, expected);
  const PlaneStatsText stats = FormatPlaneStats(ComputePlaneStats(expected));
  EXPECT_EQ(Utf8(form->Label16->Caption()), stats.Count);
  EXPECT_EQ(Utf8(form->Label18->Caption()), stats.Total);
  EXPECT_EQ(PictureBytes(*form->Image3),
            Rendered(expected, {Background::White, ColorMode::Blue, 8}));
  // The sum must go to Plane3 alone; writing it into either operand would make a second sum count
  // photons twice.
  EXPECT_EQ(form->Workspace.Plane1, one);
  EXPECT_EQ(form->Workspace.Plane2, two);
}

}  // namespace
}  // namespace tkv::ui::testing
