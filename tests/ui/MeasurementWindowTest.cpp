// The "測定" window: opened from the menu, its table following the planes
// and the regions (also through a difference), Ctrl+C, the CSV file, region
// files saved, loaded and refused, and the data of the charts.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/DecimalText.h"
#include "core/Histogram.h"
#include "core/ImageCoordinates.h"
#include "core/ImageTitle.h"
#include "core/Measurement.h"
#include "core/PoissonStatistics.h"
#include "core/Profile.h"
#include "core/RegionFile.h"
#include "core/RegionPixels.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MeasurementCharts.h"
#include "ui/MeasurementWindow.h"
#include "ui/RegionList.h"
#include "ui/StdControls.h"

namespace tkv::ui::testing {
namespace {

// Binary mode keeps every byte as written, so line ends and the PNG signature can be compared
// exactly. A file that cannot be opened gives an empty string, not an error; the callers notice
// because their checks on the first bytes then fail.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The counts inside an unturned box x0 <= x < x1, y0 < y <= y1 (image
// coordinates, y = 481 - row) summed by a plain loop over the pixel centres.
std::int64_t PlainSum(const CountPlane& plane, double x0, double x1, double y0, double y1) {
  // The sum is 64 bits wide because the cells are 16 bits each and a box can hold many thousands
  // of them.
  std::int64_t sum = 0;
  // Image y runs upwards from 1 while rows run downwards, so y = 51 reads row 430 and y = 480
  // reads row 1. The left and top edges belong to the box, the right and bottom ones do not. For
  // the box 100.5 to 140.5 by 50.5 to 80.5 this takes x 101 to 140 and y 51 to 80, which is 1200
  // pixels.
  for (int y = 1; y <= PlaneHeight; ++y)
    for (int x = 1; x <= PlaneWidth; ++x)
      if (x0 <= x && x < x1 && y0 < y && y <= y1) sum += plane.At(x, 481 - y);
  return sum;
}

// Each test starts with three patterned planes, two regions numbered 1 and 2, and the window
// already open. Expected photons come from PlainSum, which shares no code with the measuring under
// test. Tests either call Update() to bring the window up to date at once, or change the data and
// wait with Followed() or qWaitFor to see that it notices by itself.
class MeasurementWindowTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // A pattern with a different sum in each box of each plane.
    for (int y = 1; y <= PlaneHeight; ++y)
      for (int x = 1; x <= PlaneWidth; ++x) {
        // The second argument of Set is the row, not the image y. Plane 1 gets the counts 0 to 6,
        // planes 2 and 3 only 0 and 1. The histogram axis test relies on 6 being the largest count
        // of all, so a change of pattern must be carried over there.
        form->Workspace.Plane1.Set(x, y, static_cast<std::uint16_t>((x + 2 * y) % 7));
        form->Workspace.Plane2.Set(x, y, static_cast<std::uint16_t>((3 * x + y) % 5 == 0));
        form->Workspace.Plane3.Set(x, y, static_cast<std::uint16_t>((x * y) % 3 == 0));
      }
    // A box is its centre, width, height and angle: 120.5 ± 20 by 65.5 ± 15 gives x 100.5 to 140.5
    // and y 50.5 to 80.5. Edges at half pixels keep every pixel centre off the border, so the edge
    // rule does not matter for this region.
    form->Regions().Add(Region(BoxShape{{120.5, 65.5}, 40, 30, 0}, "spot"));
    // Without a name, so that the empty name field is covered too. It spans x 290.5 to 310.5 and y
    // 295.5 to 305.5, which is 200 pixels.
    form->Regions().Add(Region(BoxShape{{300.5, 300.5}, 20, 10, 0}));
    form->Measure1->trigger();
    window = form->Measurement();
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on with a window
    // that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }

  // The table's cell in the row of `image` and `region` under `column`.
  QString Cell(QTableView* table, const QString& image, int region, const QString& column) {
    // Columns are found by their header text, so tests survive a new or moved column. An empty
    // `image` means the comparison table, which has no file column and keeps the region number in
    // column 0 instead of 1.
    const QAbstractItemModel& model = *table->model();
    auto text = [&](int r, int c) { return model.data(model.index(r, c)).toString(); };
    int col = -1;
    for (int c = 0; c < model.columnCount(); ++c)
      if (model.headerData(c, Qt::Horizontal).toString() == column) col = c;
    // ASSERT macros need a function that returns void, so a missing column is only recorded here
    // and the negative index is caught again before a cell is read.
    EXPECT_GE(col, 0) << column.toStdString();
    for (int r = 0; r < model.rowCount(); ++r) {
      // The file cell must match as a whole. Once a file is loaded the cell may carry its name as
      // well, as in "Image 1 — one.tkv", and plain "Image 1" no longer finds the row.
      const bool imageMatches = image.isEmpty() || text(r, 0) == image;
      const int regionColumn = image.isEmpty() ? 0 : 1;
      if (imageMatches && text(r, regionColumn) == QString::number(region))
        return col < 0 ? QString() : text(r, col);
    }
    // Recording the failure matters because several tests expect an empty cell: without it, the
    // empty string returned for a missing row would pass as one.
    ADD_FAILURE() << "no row " << image.toStdString() << " " << region;
    return {};
  }
  QString Photons(const char* image, int region) {
    return Cell(window->Table(), QString::fromLatin1(image), region, QStringLiteral("photons"));
  }
  // Waits for the window to follow a change it was not told about.
  bool Followed(std::uint64_t before) {
    // `before` must be read ahead of the change. Read afterwards, it could already include the
    // update being waited for, and the wait would run into its two seconds. qWaitFor keeps the
    // event loop running, so the window's timers can fire meanwhile.
    return QTest::qWaitFor([&] { return window->UpdateCount() > before; }, 2000);
  }

  // Null until SetUp has triggered the menu action. The fixture only borrows the pointer from the
  // form and does not delete it.
  MeasurementWindow* window = nullptr;
};

TEST_F(MeasurementWindowTest, OpensNonModalWithTheMeasurementsOfEveryImage) {
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->windowTitle().toStdString(), "測定");
  EXPECT_EQ(window->Table()->model()->rowCount(), 6) << "two regions on three images";
  const CountPlane* planes[] = {&form->Workspace.Plane1, &form->Workspace.Plane2,
                                &form->Workspace.Plane3};
  const char* names[] = {"Image 1", "Image 2", "Image 3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Photons(names[i], 1).toStdString(),
              std::to_string(PlainSum(*planes[i], 100.5, 140.5, 50.5, 80.5)));
    // Region 2 checks that each row uses its own box: the patterns give different sums, so swapped
    // regions or images would show.
    EXPECT_EQ(Photons(names[i], 2).toStdString(),
              std::to_string(PlainSum(*planes[i], 290.5, 310.5, 295.5, 305.5)));
    EXPECT_EQ(Cell(window->Table(), QString::fromLatin1(names[i]), 1, QStringLiteral("pixels"))
                  .toStdString(),
              "1200");
  }
  EXPECT_EQ(
      Cell(window->Table(), QStringLiteral("Image 1"), 1, QStringLiteral("name")).toStdString(),
      "spot");
  // Across the images: Image 1 - Image 2, and nothing removed without a difference.
  const std::int64_t n1 = PlainSum(*planes[0], 100.5, 140.5, 50.5, 80.5);
  const std::int64_t n2 = PlainSum(*planes[1], 100.5, 140.5, 50.5, 80.5);
  EXPECT_EQ(
      Cell(window->ComparisonTable(), {}, 1, QStringLiteral("image1_minus_image2")).toStdString(),
      std::to_string(n1 - n2));
  EXPECT_EQ(Cell(window->ComparisonTable(), {}, 1, QStringLiteral("removed")).toStdString(), "");
}

TEST_F(MeasurementWindowTest, FollowsThePlanesAndTheRegions) {
  std::uint64_t before = window->UpdateCount();
  form->Workspace.Plane1.Set(101, 430, 1000);  // [101, 51], inside region 1
  ASSERT_TRUE(Followed(before));
  EXPECT_EQ(Photons("Image 1", 1).toStdString(),
            std::to_string(PlainSum(form->Workspace.Plane1, 100.5, 140.5, 50.5, 80.5)));

  before = window->UpdateCount();
  // Remove takes a position counted from 0, not a region number, so this drops region 2. One
  // region on three images leaves three rows.
  form->Regions().Remove(1);
  ASSERT_TRUE(Followed(before));
  EXPECT_EQ(window->Table()->model()->rowCount(), 3);

  // A background adds the net columns; the background's own are empty. It is
  // region 3: the number 2 is not given again.
  before = window->UpdateCount();
  // The last argument marks the region as background. Its box spans 390.5 to 410.5 both ways,
  // which is 20 x 20 = 400 pixels.
  form->Regions().Add(Region(BoxShape{{400.5, 400.5}, 20, 20, 0}, "", true));
  ASSERT_TRUE(Followed(before));
  const std::int64_t src = PlainSum(form->Workspace.Plane1, 100.5, 140.5, 50.5, 80.5);
  const std::int64_t bg = PlainSum(form->Workspace.Plane1, 390.5, 410.5, 390.5, 410.5);
  // The background is scaled by area before it is subtracted: 1200 source pixels against 400
  // background pixels make the factor 3, so net = src - 3 * bg.
  const double net = src - bg * (1200.0 / 400.0);
  EXPECT_DOUBLE_EQ(
      Cell(window->Table(), QStringLiteral("Image 1"), 1, QStringLiteral("net")).toDouble(), net);
  EXPECT_EQ(
      Cell(window->Table(), QStringLiteral("Image 1"), 3, QStringLiteral("net")).toStdString(), "");

  // Hidden, it does no work: nothing looks for changes.
  window->hide();
  // Looks at all timers below the window, so a timer added later has to stop on hiding too.
  for (const QTimer* timer : window->findChildren<QTimer*>())
    EXPECT_FALSE(timer->isActive()) << timer->interval();
}

TEST_F(MeasurementWindowTest, FollowsADifferenceAndShowsTheRemovedPhotons) {
  CountPlane one, two;
  // Row 421 holds 20 pixels of 3 photons and row 420 holds 20 pixels of 1, all inside region 1.
  // The sum is therefore 60 + 20 = 80, and the difference 60 - 20 = 40 with 20 photons removed,
  // although no pixel is lit in both images.
  for (int x = 101; x <= 120; ++x) one.Set(x, 421, 3), two.Set(x, 420, 1);  // y 60 and 61
  Open(1, WriteImage("one.tkv", one));
  Open(2, WriteImage("two.tkv", two));
  // Sum first: Image 3 is then no difference, and "removed" stays empty.
  Click(form->Button3);
  // Waits for the value itself instead of the next update, because an update counted after the
  // click need not be the one that shows the finished sum.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Photons("Image 3", 1) == QStringLiteral("80"); }, 2000));
  EXPECT_EQ(Cell(window->ComparisonTable(), {}, 1, QStringLiteral("removed")).toStdString(), "");

  std::vector<QString> duringRun;
  // Reads the table from a posted callback. What it finds is not checked, as it may be the old or
  // the new value; the test only demands that the read took place.
  Post([&] { duringRun.push_back(Photons("Image 3", 1)); });
  Click(form->Button4);
  ASSERT_FALSE(form->DifferenceRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return Photons("Image 3", 1) == QStringLiteral("40"); }, 2000));
  EXPECT_EQ(Cell(window->ComparisonTable(), {}, 1, QStringLiteral("removed")).toStdString(), "20");
  EXPECT_FALSE(duringRun.empty());

  // A change of Image 3 by another command ends its being a difference.
  Click(form->Button8);  // clear Image 3
  // With Image 3 cleared, a "removed" value kept from the earlier run would describe an image that
  // is gone, so the cell has to be empty again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Photons("Image 3", 1) == QStringLiteral("0"); }, 2000));
  EXPECT_EQ(Cell(window->ComparisonTable(), {}, 1, QStringLiteral("removed")).toStdString(), "");
}

TEST_F(MeasurementWindowTest, CtrlCCopiesTabSeparatedTextAndCsvIsSaved) {
  // Emptied first, so that text left by an earlier copy cannot satisfy the checks below.
  QApplication::clipboard()->clear();
  // Ctrl+C is the window's shortcut: it needs the window active.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->Table()->setFocus();
  QTest::keyClick(window->Table(), Qt::Key_C, Qt::ControlModifier);
  const std::string copied = QApplication::clipboard()->text().toStdString();
  EXPECT_TRUE(copied.starts_with("file\tregion\tname\tshape\tpixels\tphotons\t")) << copied;
  // The expected row stops after the photons, with its tab, so the columns behind it can change
  // without touching this test. The closing tab also keeps a longer number from matching.
  const std::string row =
      "Image 1\t1\tspot\tbox\t1200\t" +
      std::to_string(PlainSum(form->Workspace.Plane1, 100.5, 140.5, 50.5, 80.5)) + "\t";
  EXPECT_NE(copied.find(row), std::string::npos) << copied;
  // Both tables go into one text. The line break in front shows that the comparison header starts
  // a line of its own after the measurements.
  EXPECT_NE(copied.find("\nregion\tname\tshape\timage1_minus_image2"), std::string::npos);

  const std::string path = folder.File("table");
  // The answer has to be queued before the call that asks for a file name. It has no extension,
  // and the file is read back with ".csv" added, so this also checks that the extension is
  // appended.
  dialogs.SaveAnswers.push_back(QString::fromStdString(path));
  window->SaveTableCsv();
  const std::string csv = ReadText(path + ".csv");
  EXPECT_EQ(csv, window->TableText(TableSeparator::Comma));
  EXPECT_TRUE(csv.starts_with("file,region,name,shape,pixels,photons,photons_error,")) << csv;
  // Region 2 has no name, which leaves two commas in a row; dropping the empty field would shift
  // every later column. Its 20 x 10 box gives the 200 pixels.
  EXPECT_NE(csv.find("Image 2,2,,box,200,"), std::string::npos) << csv;
}

TEST_F(MeasurementWindowTest, RegionFilesRoundTripAndABadFileChangesNothing) {
  // Sets the background flag on the region at position 1, so the round trip covers a flag as well
  // as shapes and names.
  form->Regions().SetBackground(1, true);
  form->Regions().Add(Region(LineShape{{10, 400}, {600, 420}, 5}, "cut"));
  form->Regions().Add(Region(PolygonShape{{{10, 10}, {60, 15}, {35, 50}}}));
  // These fractions are exact in binary, so the regions read back can be compared with == and need
  // no tolerance.
  form->Regions().Add(Region(CircleShape{{100.25, 100.75}, 12.5}));
  // A copy, taken before saving. It stays the reference after the list is emptied and after each
  // refused file.
  const std::vector<Region> drawn = form->Regions().Regions();

  const std::string path = folder.File("spots.reg");
  dialogs.SaveAnswers.push_back(QString::fromStdString(path));
  window->SaveRegions();
  // Read back with the core reader directly, so a fault in saving shows here and is not mixed up
  // with one in the window's loading.
  EXPECT_EQ(ReadRegionFile(path).Regions, drawn);

  // With the list empty, equality after loading can only come from the file.
  form->Regions().SetAll({});
  dialogs.OpenAnswers.push_back(QString::fromStdString(path));
  window->LoadRegions();
  EXPECT_EQ(form->Regions().Regions(), drawn);
  EXPECT_TRUE(dialogs.Messages.empty());

  const struct {
    const char* Name;
    const char* Text;
    const char* Says;
  } bad[] = {{"negative.reg", "image\ncircle(1,2,3)\ncircle(1,2,-3)\n", "line 3"},
             {"fk5.reg", "fk5\ncircle(1,2,3)\n", "line 1"},
             {"binary.reg", "box(1,2\x01\x02", ""}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.Name);
    const std::string badPath = folder.File(b.Name);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before LoadRegions opens the file.
    std::ofstream(badPath, std::ios::binary) << b.Text;
    // Cleared for each file, so that the size of 1 below counts this file's message alone.
    dialogs.Messages.clear();
    dialogs.OpenAnswers.push_back(QString::fromStdString(badPath));
    window->LoadRegions();
    EXPECT_EQ(form->Regions().Regions(), drawn);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    const std::string message = Utf8(dialogs.Messages[0]);
    EXPECT_NE(message.find("領域ファイルを読み込めません"), std::string::npos) << message;
    EXPECT_NE(message.find(b.Says), std::string::npos) << message;
  }
  EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(MeasurementWindowTest, RegionsNotMeasuredAreSkippedWithANote) {
  const std::string path = folder.File("ds9.reg");
  std::ofstream(path, std::ios::binary)
      << "# Region file format: DS9 version 4.1\nphysical\ncircle(100,100,20)\n"
         "# text(100,200) text={hello}\n-circle(100,100,5)\npanda(1,2,0,360,4,0,30,1)\n";
  dialogs.OpenAnswers.push_back(QString::fromStdString(path));
  window->ReplaceRegions();
  Region excluded(CircleShape{{100, 100}, 5});
  excluded.Exclude = true;
  // Just the two circles: replacing has to drop the two regions that SetUp drew.
  EXPECT_EQ(form->Regions().Regions(),
            (std::vector<Region>{Region(CircleShape{{100, 100}, 20}), excluded}));
  // Both skipped regions share one message, so a file with many of them does not open a row of
  // dialogs.
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  const std::string message = Utf8(dialogs.Messages[0]);
  EXPECT_NE(message.find("読み飛ばしました"), std::string::npos) << message;
  EXPECT_NE(message.find("line 4: skipped a text region"), std::string::npos) << message;
  EXPECT_NE(message.find("line 6: skipped a panda region"), std::string::npos) << message;
  EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(MeasurementWindowTest, TenThousandRegionsLoadIntoTheTable) {
  std::string text = "image\n";
  // The centres fill rows of 640 boxes, 20 pixels apart in y; `i / 640 * 20` divides first, in
  // whole numbers. Index 641 gives the centre (2, 21), and the last index, 9999, gives y = 15 * 20
  // + 1 = 301, still inside the image.
  for (int i = 0; i < 10000; ++i)
    text +=
        "box(" + std::to_string(1 + i % 640) + "," + std::to_string(1 + i / 640 * 20) + ",2,2,0)\n";
  const std::string path = folder.File("many.reg");
  std::ofstream(path, std::ios::binary) << text;
  dialogs.OpenAnswers.push_back(QString::fromStdString(path));
  window->ReplaceRegions();
  ASSERT_EQ(form->Regions().Size(), 10000u);
  EXPECT_EQ(window->Table()->model()->rowCount(), 30000);
  EXPECT_EQ(window->ComparisonTable()->model()->rowCount(), 10000);
  // The file's region 642, number 644 after the two drawn before, is the
  // 2 x 2 box centred on (2, 21): pixels [1..2, 21..22] (the top edge holds).
  std::int64_t sum = 0;
  // The box spans 1 to 3 by 20 to 22, so its edges run through pixel centres. The left and top
  // edges count and the right and bottom ones do not, which leaves x 1 and 2 and y 21 and 22: four
  // pixels, not nine.
  for (int y = 21; y <= 22; ++y)
    for (int x = 1; x <= 2; ++x) sum += form->Workspace.Plane1.At(x, 481 - y);
  EXPECT_EQ(Photons("Image 1", 644).toStdString(), std::to_string(sum));
}

TEST_F(MeasurementWindowTest, ConfidenceChoiceSetsTheIntervals) {
  QComboBox* choice = window->ConfidenceChoice();
  ASSERT_EQ(choice->count(), 4);
  EXPECT_EQ(Utf8(choice->itemText(0)), "68.27 %");
  EXPECT_EQ(Utf8(choice->itemText(3)), "99.73 %");
  EXPECT_EQ(Utf8(choice->currentText()), "68.27 %") << "the default";
  const std::int64_t n = PlainSum(form->Workspace.Plane1, 100.5, 140.5, 50.5, 80.5);
  auto column = [&](const char* name) {
    return Cell(window->Table(), QStringLiteral("Image 1"), 1, QString::fromLatin1(name))
        .toStdString();
  };
  EXPECT_EQ(column("confidence"), "0.6827");
  // Both sides are text made by the same formatter, so the comparison is exact and would also
  // catch a cell shown with fewer digits.
  EXPECT_EQ(column("photons_hi"), DecimalToStr(PoissonInterval(n, 0.6827).Upper));

  // Chosen as a user does: the list opened and the 95 % entry picked.
  choice->setFocus();
  // Two steps down from the first entry reach the third, so this depends on the order of the list;
  // the ASSERT below stops the test if that order changes.
  QTest::keyClick(choice, Qt::Key_Down);
  QTest::keyClick(choice, Qt::Key_Down);
  ASSERT_EQ(Utf8(choice->currentText()), "95 %");
  window->Update();
  EXPECT_EQ(window->Confidence(), 0.95);
  EXPECT_EQ(column("confidence"), "0.95");
  EXPECT_EQ(column("photons_lo"), DecimalToStr(PoissonInterval(n, 0.95).Lower));
  EXPECT_NE(window->TableText(TableSeparator::Comma).find(",0.95,"), std::string::npos);

  // A level from elsewhere (a work file) joins the list; a bad one changes nothing.
  EXPECT_EQ(window->SetConfidence(0.5), ConfidenceProblem::None);
  EXPECT_EQ(Utf8(choice->currentText()), "50 %");
  window->Update();
  EXPECT_EQ(column("confidence"), "0.5");
  // The limits 0 and 1 are themselves refused. NaN needs its own case because every ordered
  // comparison with it is false, so a check written as "below 0 or above 1" would let it through.
  for (double bad : {0.0, 1.0, -0.5, 1.5, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_NE(window->SetConfidence(bad), ConfidenceProblem::None) << bad;
  EXPECT_EQ(window->Confidence(), 0.5);
  // Four entries and the accepted 50 %: the refused levels must not leave entries behind.
  EXPECT_EQ(choice->count(), 5);
}

TEST_F(MeasurementWindowTest, TextThatLooksLikeAFormulaIsCopiedAsText) {
  form->Regions().Add(Region(CircleShape{{200, 200}, 5}, "=1+2"));
  window->Update();
  EXPECT_EQ(Cell(window->Table(), QStringLiteral("Image 1"), 3, QStringLiteral("name")),
            QStringLiteral("=1+2"))
      << "shown as it is";
  window->CopyTable();
  const std::string copied = QApplication::clipboard()->text().toStdString();
  // A spreadsheet takes a cell that begins with "=" for a formula. The copied name therefore gets
  // an apostrophe in front and is quoted, while the table on screen keeps the name as typed.
  EXPECT_NE(copied.find("Image 1\t3\t\"'=1+2\"\tcircle\t"), std::string::npos) << copied;
  // Searches for the bare name right after a tab, so it covers the rows of every image and of the
  // comparison.
  EXPECT_EQ(copied.find("\t=1+2"), std::string::npos) << copied;
  EXPECT_NE(window->TableText(TableSeparator::Comma).find("Image 1,3,\"'=1+2\",circle,"),
            std::string::npos);
}

// Circles of radius 30 across the image: enough pixel work that the window
// measures them in the background.
std::vector<Region> ManyCircles(int count, double shift) {
  std::vector<Region> circles;
  // 600 centres to a row, one pixel apart, and rows 80 pixels apart: 3000 circles make five rows,
  // from y = 20 to 340. Those near the border reach outside the image, so clipping is covered too.
  // `shift` moves all centres in x, which makes two sets differ in their sums.
  for (int i = 0; i < count; ++i)
    circles.emplace_back(CircleShape{{20.0 + shift + i % 600, 20.0 + (i / 600) * 80}, 30});
  return circles;
}

// Large region sets are measured in the background: the window answers at
// once with its last tables and "測定中...", then shows the same tables as
// measured on the spot; newer regions win over older ones still measured.
TEST_F(MeasurementWindowTest, LargeRegionSetsAreMeasuredInTheBackground) {
  const QLabel* note = window->findChild<QLabel*>(QStringLiteral("MeasuringNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisible());
  form->Regions().SetAll(ManyCircles(3000, 0));
  window->Update();
  // Fails if the set is small enough to be measured on the spot. Should that limit be raised, the
  // count or the radius in ManyCircles has to grow with it.
  ASSERT_TRUE(window->MeasuringInBackground());
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(window->Table()->model()->rowCount(), 6) << "the last tables, until the new ones";
  // Other regions while the first are measured: only theirs are shown.
  const std::vector<Region> latest = ManyCircles(2500, 0.5);
  // Replaces the regions while the first 3000 are still being measured. The outdated result must
  // be dropped: shown, it would give 9000 rows in place of the 7500 expected below.
  form->Regions().SetAll(latest);
  window->Update();
  // Two minutes is only the upper limit; the wait ends as soon as the measuring does.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->MeasuringInBackground(); }, 120000));
  EXPECT_FALSE(note->isVisible());
  EXPECT_EQ(window->Table()->model()->rowCount(), 7500);
  // The same regions measured directly by the core, as the reference for what the background run
  // must show.
  const RegionSet set(latest);
  const std::vector<RegionMeasurement> image2 = set.Measure(form->Workspace.Plane2);
  // Rows name regions by their numbers, which go on from those before.
  for (std::size_t region : {1, 1234, 2500})
    EXPECT_EQ(
        Photons("Image 2", static_cast<int>(form->Regions().Number(region - 1))).toStdString(),
        std::to_string(image2[region - 1].Values.Photons));
}

// Copying or saving the table waits for the tables being worked out.
TEST_F(MeasurementWindowTest, CopyingWaitsForTheBackgroundMeasurement) {
  const std::vector<Region> circles = ManyCircles(2000, 0.25);
  form->Regions().SetAll(circles);
  window->Update();
  ASSERT_TRUE(window->MeasuringInBackground());
  QApplication::clipboard()->clear();
  window->CopyTable();
  // The test itself does not wait between Update and this check, so CopyTable must have finished
  // the measuring before it returned.
  EXPECT_FALSE(window->MeasuringInBackground());
  const RegionSet set(circles);
  // The last circle is the one to look for, as a copy of tables only partly worked out would lack
  // it.
  const RegionMeasurement last = set.Measure(form->Workspace.Plane1).back();
  const std::string row = "Image 1\t" + std::to_string(form->Regions().Number(1999)) +
                          "\t\tcircle\t" + std::to_string(last.Values.Pixels) + "\t" +
                          std::to_string(last.Values.Photons) + "\t";
  EXPECT_NE(QApplication::clipboard()->text().toStdString().find(row), std::string::npos) << row;
}

// Returns the points of the first series with this name. A missing series is recorded as a
// failure, so a check that the points are empty cannot pass just because the series is not there.
std::vector<QPointF> SeriesPoints(QChart* chart, const QString& name) {
  for (QAbstractSeries* series : chart->series())
    if (series->name() == name) {
      // The cast is unchecked: it holds for line, spline and scatter series, which derive from
      // QXYSeries, but not for bars or areas. A chart that gains such a series under a name used
      // here needs a different helper.
      const QList<QPointF> points = static_cast<QXYSeries*>(series)->points();
      return {points.begin(), points.end()};
    }
  ADD_FAILURE() << "no series " << name.toStdString();
  return {};
}

TEST_F(MeasurementWindowTest, HistogramHoldsTheCountsAndMarksEachViewsSaturation) {
  // A count of 300 stretches the axis beyond 255, the saturation of Image 1 at shifter 8. Without
  // it the mark would lie off the axis and its series would hold no points, as the axis test below
  // expects.
  form->Workspace.Plane3.Set(5, 5, 300);
  // Item indices start at 0, so index 2 is shifter 3, whose saturation count is 8.
  form->ComboBox2->SetItemIndex(2);  // shifter 3
  form->ComboBox2->Select();
  window->Tabs()->setCurrentIndex(1);
  window->Update();
  QChart* chart = window->Charts()->HistogramChart();
  const char* names[] = {"Image 1", "Image 2", "Image 3"};
  for (ViewId view = 1; view <= 3; ++view) {
    SCOPED_TRACE(view);
    const std::vector<std::int64_t> expected = CountHistogram(PlaneOf(form->Workspace, view));
    std::vector<QPointF> wanted;
    // Counts that no pixel holds are left out because the pixel axis is logarithmic by default and
    // cannot show 0.
    for (std::size_t c = 0; c < expected.size(); ++c)
      if (expected[c] > 0) wanted.emplace_back(double(c), double(expected[c]));
    EXPECT_EQ(SeriesPoints(chart, QString::fromLatin1(names[view - 1])), wanted);
    const std::vector<QPointF> mark =
        SeriesPoints(chart, QString::fromLatin1(names[view - 1]) + QStringLiteral(" 飽和"));
    // A mark is a vertical line of two points, so its x alone tells the count it stands for.
    ASSERT_EQ(mark.size(), 2u);
    EXPECT_EQ(mark[0].x(), SaturationCount(form->Workspace.SettingsOf(view).Shifter));
  }
  EXPECT_EQ(SeriesPoints(chart, QStringLiteral("Image 2 飽和"))[0].x(), 8) << "shifter 3";
  EXPECT_NE(window->Charts()->HistogramCaption().indexOf(QStringLiteral("Image 3: 300")), -1)
      << window->Charts()->HistogramCaption().toStdString();
  EXPECT_TRUE(window->Charts()->HistogramCsv().starts_with("image,count,pixels\nImage 1,0,"));
}

TEST_F(MeasurementWindowTest, ProfileOfALineAndProjectionsOfABox) {
  window->Tabs()->setCurrentIndex(2);
  // Five pixels long and one wide, along a row of pixel centres. Each step then covers a single
  // pixel, and its mean equals that pixel's count.
  form->Regions().Add(Region(LineShape{{10, 20}, {14, 20}, 1}));  // selected
  window->Update();
  const std::vector<QPointF> line =
      SeriesPoints(window->Charts()->ProfileChart(), QStringLiteral("Image 1"));
  ASSERT_EQ(line.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(line[k].x(), k);
    EXPECT_EQ(line[k].y(), form->Workspace.Plane1.At(10 + k, 461)) << k;  // y 20
  }
  // A line has only one profile. The second chart keeps its series but without points, and its
  // view is hidden.
  EXPECT_TRUE(SeriesPoints(window->Charts()->RowChart(), QStringLiteral("Image 1")).empty());
  EXPECT_FALSE(window->Charts()->RowChart()->scene()->views().front()->isVisible());

  form->Regions().Select(0);  // the 40 x 30 box
  window->Update();
  const std::vector<QPointF> columns =
      SeriesPoints(window->Charts()->ProfileChart(), QStringLiteral("Image 2"));
  const std::vector<QPointF> rows =
      SeriesPoints(window->Charts()->RowChart(), QStringLiteral("Image 2"));
  // A box has two projections: one value for each column, x 101 to 140, and one for each row, y 51
  // to 80. Their x values are image coordinates, whereas those of a line are distances from its
  // start.
  ASSERT_EQ(columns.size(), 40u);
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(columns[0].x(), 101);
  EXPECT_EQ(columns[0].y(), PlainSum(form->Workspace.Plane2, 100.5, 101.5, 50.5, 80.5));
  EXPECT_EQ(rows[29].x(), 80);
  // Index 29 is y = 80, the top row of the box, so rows are listed from the bottom up.
  EXPECT_EQ(rows[29].y(), PlainSum(form->Workspace.Plane2, 100.5, 140.5, 79.5, 80.5));
  const std::string csv = window->Charts()->ProfileCsv();
  EXPECT_TRUE(csv.starts_with("image,x,photons,pixels\nImage 1,101,")) << csv;
  // The row projection follows in the same text as a second block with its own header, since its
  // positions are y and not x.
  EXPECT_NE(csv.find("\nimage,y,photons,pixels\n"), std::string::npos);

  const std::string png = folder.File("profile");
  dialogs.SaveAnswers.push_back(QString::fromStdString(png));
  window->Charts()->SaveProfilePng();
  const std::string bytes = ReadText(png + ".png");
  // The hex escape ends before the "P", which is no hex digit, so the literal is the byte 0x89
  // followed by "PNG", the start of every PNG file.
  EXPECT_TRUE(bytes.starts_with("\x89PNG")) << bytes.size();
}

// The points of a series with a y above 0 (a log scale's).
std::vector<QPointF> NonZero(const std::vector<std::int64_t>& histogram) {
  // The index in the histogram is the count and the value is the number of pixels: {5, 0, 2} gives
  // the points (0, 5) and (2, 2).
  std::vector<QPointF> points;
  for (std::size_t c = 0; c < histogram.size(); ++c)
    if (histogram[c] > 0) points.emplace_back(double(c), double(histogram[c]));
  return points;
}

// Accepts 1, 2 or 5 times a power of ten. For 200 the decade is 100 and the mantissa 2 fits; 250
// fits none. The tolerance grows with the step, so 0.05 and 5000 are judged alike. Zero and
// negative steps give false, as no comparison holds for them.
bool IsRoundStep(double step) {
  const double decade = std::pow(10.0, std::floor(std::log10(step)));
  for (double mantissa : {1.0, 2.0, 5.0})
    if (std::abs(step - mantissa * decade) < 1e-9 * step) return true;
  return false;
}

// The x axis spans the counts there are, ticked at round numbers; a
// saturation level beyond them is named, not stretched to.
TEST_F(MeasurementWindowTest, HistogramAxisSpansTheDataWithRoundTicks) {
  window->Tabs()->setCurrentIndex(1);
  window->Update();
  QChart* chart = window->Charts()->HistogramChart();
  // The pointer is used again after the next Update, so the test also needs the window to adjust
  // this axis and not to replace it.
  auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->min(), 0);
  EXPECT_EQ(x->max(), 6) << "Image 1 holds counts 0 to 6";
  EXPECT_EQ(x->tickType(), QValueAxis::TicksDynamic);
  EXPECT_EQ(x->tickInterval(), 1);
  EXPECT_TRUE(SeriesPoints(chart, QStringLiteral("Image 1 飽和")).empty());
  EXPECT_NE(window->Charts()->HistogramCaption().indexOf(
                QStringLiteral("Image 1 (shifter 8): 255 (範囲外)")),
            -1)
      << Utf8(window->Charts()->HistogramCaption());

  form->Workspace.Plane1.Set(1, 1, 1000);
  window->Update();
  // The new range is split by a step of 200 into five parts. The saturation at 255 now lies inside
  // it, so the mark that was empty above has points.
  EXPECT_EQ(x->max(), 1000);
  EXPECT_EQ(x->tickInterval(), 200);
  EXPECT_EQ(SeriesPoints(chart, QStringLiteral("Image 1 飽和")).front().x(), 255);
  for (const QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
    const auto* log = qobject_cast<const QLogValueAxis*>(axis);
    ASSERT_NE(log, nullptr);
    // Ticks at the powers of ten, from 1.
    EXPECT_EQ(log->min(), 0.5);
    EXPECT_EQ(log->base(), 10);
  }
}

// A click on "画素数を対数で" shows pixels on a linear axis, counts no pixel
// holds included; "選択した領域のみ" the selected region's pixels alone. The
// images' lines differ in style and width, so that equal curves stay visible.
TEST_F(MeasurementWindowTest, HistogramLinearAndOfTheRegion) {
  // Leaves a gap: the pattern ends at 6, so no pixel of Image 1 holds 7 to 39. The linear curve
  // must still have 41 points, with (20, 0) among them. Row 1 is y = 480, outside region 1, so the
  // 40 must not appear in the region's histogram.
  form->Workspace.Plane1.Set(1, 1, 40);
  window->Tabs()->setCurrentIndex(1);
  window->Update();
  MeasurementCharts& charts = *window->Charts();
  QChart* chart = charts.HistogramChart();
  // Clicks near the left end, on the box itself, because a check box wider than its label need not
  // react in the empty space to the right.
  QTest::mouseClick(charts.LogCounts(), Qt::LeftButton, {},
                    QPoint(8, charts.LogCounts()->height() / 2));
  ASSERT_FALSE(charts.LogCounts()->isChecked());
  // Fetched after the click, because the scale is changed by using an axis of another type.
  auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
  ASSERT_NE(y, nullptr) << "a linear axis";
  EXPECT_TRUE(IsRoundStep(y->tickInterval())) << y->tickInterval();
  const std::vector<std::int64_t> whole = CountHistogram(form->Workspace.Plane1);
  const std::vector<QPointF> linear = SeriesPoints(chart, QStringLiteral("Image 1"));
  ASSERT_EQ(linear.size(), whole.size()) << "every count, 0 pixels too";
  EXPECT_EQ(linear[20], QPointF(20, 0));

  form->Regions().Select(0);
  // Back to the logarithmic scale, where empty counts are left out again; NonZero below builds its
  // points by that rule.
  QTest::mouseClick(charts.LogCounts(), Qt::LeftButton, {},
                    QPoint(8, charts.LogCounts()->height() / 2));
  QTest::mouseClick(charts.RegionOnly(), Qt::LeftButton, {},
                    QPoint(8, charts.RegionOnly()->height() / 2));
  ASSERT_TRUE(charts.RegionOnly()->isChecked());
  window->Update();
  const PixelSpans spans = ShapeSpans(form->Regions().Regions()[0].Geometry);
  for (ViewId view : {1, 2})
    EXPECT_EQ(SeriesPoints(chart, QString::fromStdString(ImageName(view))),
              NonZero(SpanHistogram(PlaneOf(form->Workspace, view), spans)));
  EXPECT_NE(charts.HistogramCaption().indexOf(QStringLiteral("領域 1 (spot) のみ")), -1);

  // Style and width are compared as a pair, so two lines may share one of them but not both. The
  // size check also makes sure that each image name belongs to exactly one series.
  std::vector<std::pair<Qt::PenStyle, double>> lines;
  for (const char* name : {"Image 1", "Image 2", "Image 3"})
    for (QAbstractSeries* series : chart->series())
      if (series->name() == QLatin1String(name)) {
        const QPen pen = static_cast<QLineSeries*>(series)->pen();
        lines.emplace_back(pen.style(), pen.widthF());
      }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0], lines[1]);
  EXPECT_NE(lines[1], lines[2]);
  EXPECT_NE(lines[0], lines[2]);
  // Where curves coincide, a wide line drawn first still shows on both sides of the narrower ones
  // drawn over it.
  EXPECT_GT(lines[0].second, lines[1].second) << "the first drawn is the widest";
}

// The profile's width is typed on its page: the line itself gets it, and
// the profile is the core's at that width. A saved PNG holds the chart
// alone: the size of the chart, not of the page.
TEST_F(MeasurementWindowTest, ProfileWidthAndItsPicture) {
  window->Tabs()->setCurrentIndex(2);
  form->Regions().Add(Region(LineShape{{100.5, 60}, {140.5, 60}, 1}));  // selected
  window->Update();
  QDoubleSpinBox& width = *window->Charts()->ProfileWidth();
  ASSERT_TRUE(width.isEnabled());
  EXPECT_EQ(width.value(), 1);
  width.setFocus();
  // Without the selection the 5 would be typed next to the 1 already there and give another width.
  // Return then commits the value.
  width.selectAll();
  QTest::keyClicks(&width, QStringLiteral("5"));
  QTest::keyClick(&width, Qt::Key_Return);
  // Position 2 is the line just added, after the two boxes from SetUp. If it were another shape,
  // std::get would throw and the test would fail.
  const auto& line = std::get<LineShape>(form->Regions().Regions()[2].Geometry);
  EXPECT_EQ(line.Width, 5);
  window->Update();
  std::vector<QPointF> expected;
  // Steps without a mean get no point, rather than a point at 0 that would look like a measured
  // value.
  for (const ProfileStep& step : LineProfile(form->Workspace.Plane1, line))
    if (step.Mean) expected.emplace_back(step.Distance, *step.Mean);
  EXPECT_EQ(SeriesPoints(window->Charts()->ProfileChart(), QStringLiteral("Image 1")), expected);
  EXPECT_NE(window->Charts()->ProfileCaption().indexOf(QStringLiteral("幅 5 画素")), -1);

  // A QChart is an item in a scene and not a widget, so the widget that shows it is reached
  // through the scene's views.
  QWidget* chartView = window->Charts()->ProfileChart()->scene()->views().front();
  QWidget* rowView = window->Charts()->RowChart()->scene()->views().front();
  const std::string png = folder.File("profile");
  dialogs.SaveAnswers.push_back(QString::fromStdString(png));
  window->Charts()->SaveProfilePng();
  QImage saved(QString::fromStdString(png + ".png"));
  EXPECT_EQ(saved.size(), chartView->size());
  EXPECT_LT(saved.height(), window->Charts()->ProfileTab()->height());

  // A box: both projections, one above the other, and nothing else.
  form->Regions().Select(0);
  window->Update();
  // The row view was hidden for the line. It has to be visible before the sizes are compared, as
  // its height is part of the expected picture.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rowView->isVisible(); }));
  // The same name as before, so the second picture replaces the first and `saved` has to be loaded
  // again.
  dialogs.SaveAnswers.push_back(QString::fromStdString(png));
  window->Charts()->SaveProfilePng();
  saved.load(QString::fromStdString(png + ".png"));
  EXPECT_EQ(saved.width(), std::max(chartView->width(), rowView->width()));
  EXPECT_EQ(saved.height(), chartView->height() + rowView->height());
  EXPECT_EQ(dialogs.SaveKinds, std::vector<FileKind>(2, FileKind::Chart));
}

// Every number stays whole in its column as the numbers grow.
TEST_F(MeasurementWindowTest, ColumnsFitTheirNumbers) {
  std::uint64_t before = window->UpdateCount();
  // 40 pixels of 60000 bring region 1 of Image 1 to more than 2,400,000 photons, far wider than
  // the numbers its columns were first fitted to.
  for (int x = 101; x <= 140; ++x) form->Workspace.Plane1.Set(x, 430, 60000);  // y 51, in region 1
  form->Workspace.Plane1.Set(300, 300, 65535);
  ASSERT_TRUE(Followed(before));
  // Every text of the rows in sight is whole.
  auto checkFit = [](QTableView* table) {
    const QAbstractItemModel& model = *table->model();
    const QFontMetrics metrics = table->fontMetrics();
    // rowAt gives -1 where there is no row. An empty start then counts as row 0, and a table that
    // ends above the bottom of the viewport is checked to its last row.
    const int first = std::max(0, table->rowAt(0));
    int last = table->rowAt(table->viewport()->height() - 1);
    if (last < 0) last = model.rowCount() - 1;
    for (int c = 0; c < model.columnCount(); ++c)
      for (int r = first; r <= last; ++r) {
        const QString text = model.data(model.index(r, c)).toString();
        // The 4 pixels leave room beside the text; a text as wide as its column would be cut
        // short.
        EXPECT_LE(metrics.horizontalAdvance(text), table->columnWidth(c) - 4)
            << Utf8(text) << " in column " << c << ", row " << r;
      }
  };
  for (QTableView* table : {window->Table(), window->ComparisonTable()}) checkFit(table);

  // A row far down widens its column when it is scrolled into sight.
  for (int i = 0; i < 300; ++i) form->Regions().Add(Region(BoxShape{{10.5 + i, 400.5}, 1, 1, 0}));
  form->Regions().Add(Region(BoxShape{{5.5, 5.5}, 1, 1, 0}, "a name longer than any other"));
  window->Update();
  QTableView* table = window->ComparisonTable();
  const int last = table->model()->rowCount() - 1;
  // Column 1 of the comparison table is the name. Its width is read before scrolling, to show that
  // coming into sight is what widens it.
  const int narrow = table->columnWidth(1);
  // Scrolled once the view has laid its new rows out.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Scrolls again on every poll: a scroll made before the new rows are laid out may not reach
    // the last one.
    table->scrollTo(table->model()->index(last, 1));
    return table->viewport()->rect().intersects(table->visualRect(table->model()->index(last, 1)));
  }));
  EXPECT_GT(table->columnWidth(1), narrow);
  checkFit(table);
}

// A window with nothing loaded: an image that holds nothing (its labels read
// "=******") is not measured, copied, saved or charted; on screen its rows
// say "—" for every value.
class MeasuringEmptyImages : public FormTest {
 protected:
  bool LegendShows(QChart* chart, const QString& name) {
    for (QAbstractSeries* series : chart->series())
      if (series->name() == name) {
        // An XY series has one legend marker, so the first is enough. A series that is missing
        // altogether is recorded as a failure, as returning false alone would satisfy the tests
        // that expect a hidden entry.
        const QList<QLegendMarker*> markers = chart->legend()->markers(series);
        return !markers.isEmpty() && markers.front()->isVisible();
      }
    ADD_FAILURE() << "no series " << name.toStdString();
    return false;
  }
};

TEST_F(MeasuringEmptyImages, HaveNoRowsCurvesOrComparisons) {
  form->Regions().Add(Region(BoxShape{{120.5, 65.5}, 40, 30, 0}, "spot"));
  form->Measure1->trigger();
  MeasurementWindow* window = form->Measurement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const QString dash = QString::fromUtf8("\u2014");
  // The reference is used to the end of the test, so the window has to keep this model and refill
  // it, not put another in its place.
  const QAbstractItemModel& model = *window->Table()->model();
  const int photons = 5;  // file, region, name, shape, pixels, photons
  ASSERT_EQ(model.rowCount(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(model.data(model.index(row, photons)), dash);
  ASSERT_EQ(window->ComparisonTable()->model()->rowCount(), 1);
  // Column 3 is image1_minus_image2, after region, name and shape.
  EXPECT_EQ(
      window->ComparisonTable()->model()->data(window->ComparisonTable()->model()->index(0, 3)),
      dash);
  // The rows of dashes are for the screen only: with no image loaded the text is just the two
  // header lines.
  EXPECT_EQ(window->TableText(TableSeparator::Comma),
            FormatTableLine(MeasurementHeader(false), TableSeparator::Comma) + "\n" +
                FormatTableLine(ComparisonHeader(), TableSeparator::Comma));

  // Image 1 loaded: its rows alone, and no comparison without Image 2.
  CountPlane one;
  // The only lit pixel, so the photons of region 1 are exactly 4 and any other number would come
  // from somewhere else.
  one.Set(121, PlaneRowOfImageY(66), 4);  // pixel [121, 66], inside "spot"
  Open(1, WriteImage("one.tkv", one));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return model.data(model.index(0, photons)).toString() == QStringLiteral("4"); }, 2000));
  // The title now includes the file name, and the table, the CSV and the chart series all use it.
  // Image 1 is therefore looked up by this title below, while the images without a file keep their
  // short names.
  const QString image1 = form->TitleOfImage(1);
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), image1);
  EXPECT_EQ(Utf8(image1), "Image 1 \u2014 one.tkv");
  EXPECT_EQ(model.data(model.index(1, photons)), dash);
  EXPECT_EQ(
      window->ComparisonTable()->model()->data(window->ComparisonTable()->model()->index(0, 3)),
      dash);
  const std::string csv = window->TableText(TableSeparator::Comma);
  EXPECT_EQ(csv.find("Image 2"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("Image 3"), std::string::npos) << csv;
  EXPECT_NE(csv.find(Utf8(image1) + ",1,spot,box,1200,4,"), std::string::npos) << csv;

  // The charts: Image 1's histogram only, in the curves, the legend, the
  // caption and the CSV.
  window->Tabs()->setCurrentIndex(1);
  window->Update();
  MeasurementCharts& charts = *window->Charts();
  EXPECT_FALSE(SeriesPoints(charts.HistogramChart(), image1).empty());
  for (const char* name : {"Image 2", "Image 3", "Image 2 飽和", "Image 3 飽和"}) {
    // The series of empty images exist but hold no points and have no visible legend entry.
    // SeriesPoints and LegendShows both fail if a series is missing, so this cannot pass by
    // leaving it out.
    SCOPED_TRACE(name);
    const QString series = QString::fromUtf8(name);
    EXPECT_TRUE(SeriesPoints(charts.HistogramChart(), series).empty());
    EXPECT_FALSE(LegendShows(charts.HistogramChart(), series));
  }
  EXPECT_TRUE(LegendShows(charts.HistogramChart(), image1));
  EXPECT_EQ(charts.HistogramCaption().indexOf(QStringLiteral("Image 2")), -1)
      << Utf8(charts.HistogramCaption());
  EXPECT_EQ(charts.HistogramCsv().find("Image 2"), std::string::npos);
  window->Tabs()->setCurrentIndex(2);
  form->Regions().Select(0);
  window->Update();
  EXPECT_FALSE(SeriesPoints(charts.ProfileChart(), image1).empty());
  EXPECT_TRUE(SeriesPoints(charts.ProfileChart(), QStringLiteral("Image 2")).empty());
  EXPECT_FALSE(LegendShows(charts.ProfileChart(), QStringLiteral("Image 2")));
  EXPECT_EQ(charts.ProfileCsv().find("Image 3"), std::string::npos);

  // The sum puts an image into Image 3; Image 2 still holds none.
  Click(form->Button3);
  window->Tabs()->setCurrentIndex(0);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return model.data(model.index(2, photons)).toString() == QStringLiteral("4"); }, 2000));
  EXPECT_NE(window->TableText(TableSeparator::Tab).find("Image 3\t1\tspot"), std::string::npos);
  // Rows of measurements begin with the image's name and rows of comparisons with the region
  // number, so a line that starts with "1" can only be a comparison.
  EXPECT_EQ(window->TableText(TableSeparator::Tab).find("\n1\tspot\t"), std::string::npos)
      << "no comparison without Image 2";
  // "クリア" leaves an image of zeros, as its labels say ("=0"): measured.
  Click(form->Button7);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return model.data(model.index(1, photons)).toString() == QStringLiteral("0"); }, 2000));
  // With Image 2 measured as zeros the comparison appears, and its first value is 4 - 0 = 4. An
  // image of zeros is thus kept apart from an image that holds nothing.
  EXPECT_NE(window->TableText(TableSeparator::Tab).find("\n1\tspot\tbox\t4\t"), std::string::npos);
}

}  // namespace
}  // namespace tkv::ui::testing
