// The "系列" window with real events: opened from the menu, a folder through
// its dialog and by a drop, the slider, the frame number and playing; sums of
// frames into Image 1 and Image 2 as loaded images (saturated pixels named,
// bad frames named or skipped, "中断"), and bad series refused.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "codec/FitsWriter.h"
#include "core/PlaneStats.h"
#include "core/RegionFile.h"
#include "core/TkvFile.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ErrorBarChartView.h"
#include "ui/LargeView.h"
#include "ui/RegionList.h"
#include "ui/SeriesKinetics.h"
#include "ui/SeriesWindow.h"
#include "ui/StdControls.h"

namespace tkv::ui::testing {
namespace {

namespace fs = std::filesystem;

class SeriesWindowTest : public FormTest {
 protected:
  // Frames frame1.tkv .. frameN.tkv in a folder of their own, each a
  // Poisson image with a bright block whose counts grow frame by frame.
  std::string WriteFrames(std::size_t n, const std::string& name = "frames") {
    const fs::path folder = this->folder.Path() / name;
    fs::create_directory(folder);
    std::mt19937_64 random(n);
    for (std::size_t i = 0; i < n; ++i) {
      CountPlane plane = tkv::testing::PoissonImage(0.5, random);
      for (int y = 50; y < 60; ++y)
        for (int x = 80; x < 100; ++x) plane.Set(x, y, static_cast<std::uint16_t>(20000 + i));
      HeaderBlock header{};
      header[0] = static_cast<std::uint8_t>(0xA0 + i);
      WriteTkvFile((folder / ("frame" + std::to_string(i + 1) + ".tkv")).string(), header, plane);
      frames.push_back(plane);
    }
    return folder.string();
  }

  // Opens the window from the menu and the folder through "フォルダ...".
  SeriesWindow& OpenFolder(const std::string& path) {
    form->Series1->trigger();
    SeriesWindow* window = form->Series();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    dialogs.FolderAnswers.push_back(QString::fromStdString(path));
    Click(window->findChild<QPushButton*>(QStringLiteral("OpenFolderButton")));
    return *window;
  }

  // Types a whole number into a spin box and confirms it with Enter.
  static void Type(QSpinBox* box, int value) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
  }

  void WaitForWork(SeriesWindow& window) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Working(); }, 60000));
  }

  // The labels of view 1: non-zero pixels and total photons.
  std::pair<QString, QString> Labels1() const {
    return {form->Label8->Caption(), form->Label10->Caption()};
  }

  std::vector<CountPlane> frames;
};

TEST_F(SeriesWindowTest, FolderOpensAtItsFirstFrameAndTheControlsMoveThroughIt) {
  const std::string path = WriteFrames(12);
  SeriesWindow& window = OpenFolder(path);
  ASSERT_NE(window.Series(), nullptr);
  EXPECT_EQ(window.Series()->Size(), 12u);
  EXPECT_EQ(window.FramePlane(), frames[0]);
  EXPECT_EQ(window.FrameName()->text().toStdString(), path + "/frame1.tkv");
  EXPECT_EQ(window.Slider()->maximum(), 12);
  EXPECT_EQ(window.Last()->value(), 12);

  // The slider by its keys, the number by typing.
  window.Slider()->setFocus();
  QTest::keyClick(window.Slider(), Qt::Key_Right);
  EXPECT_EQ(window.CurrentFrame(), 1u);
  EXPECT_EQ(window.FramePlane(), frames[1]);
  EXPECT_EQ(window.FrameNumber()->value(), 2);
  QTest::keyClick(window.Slider(), Qt::Key_End);
  EXPECT_EQ(window.FramePlane(), frames[11]);
  Type(window.FrameNumber(), 10);
  EXPECT_EQ(window.FramePlane(), frames[9]);
  EXPECT_EQ(window.Slider()->value(), 10);
  EXPECT_EQ(window.FrameName()->text().toStdString(), path + "/frame10.tkv");

  // The large view draws the frame shown.
  EXPECT_EQ(PictureBytes(*window.View()->Controls().Image), Rendered(frames[9], ViewSettings{}));
}

TEST_F(SeriesWindowTest, PlayRunsToTheLastFrameAndPauses) {
  SeriesWindow& window = OpenFolder(WriteFrames(6));
  window.Rate()->setValue(100);
  Click(window.PlayButton());
  EXPECT_TRUE(window.Playing());
  EXPECT_EQ(window.PlayButton()->text(), QStringLiteral("一時停止"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Playing(); }, 30000));
  EXPECT_EQ(window.CurrentFrame(), 5u);
  EXPECT_EQ(window.FramePlane(), frames[5]);
  EXPECT_EQ(window.PlayButton()->text(), QStringLiteral("再生"));

  // Playing again starts from the first frame; the button pauses it.
  Click(window.PlayButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.CurrentFrame() >= 1; }));
  Click(window.PlayButton());
  EXPECT_FALSE(window.Playing());
}

TEST_F(SeriesWindowTest, AccumulatedFramesBecomeImageOneAsALoadedImage) {
  const std::string path = WriteFrames(8);
  SeriesWindow& window = OpenFolder(path);
  Type(window.First(), 3);
  Type(window.Last(), 7);
  Click(window.AccumulateButton(1));
  WaitForWork(window);

  CountPlane expected;
  for (int p = 0; p < PlaneSize; ++p) {
    std::uint32_t sum = 0;
    for (std::size_t i = 2; i <= 6; ++i) sum += frames[i].Data()[p];
    expected.MutableData()[p] = static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 65535));
  }
  EXPECT_EQ(form->Workspace.Plane1, expected);
  EXPECT_EQ(form->Workspace.Header[0], 0xA2) << "frame 3's header";
  const PlaneStatsText text = FormatPlaneStats(ComputePlaneStats(expected));
  EXPECT_EQ(Labels1(),
            std::make_pair(QString::fromStdString(text.Count), QString::fromStdString(text.Total)));
  EXPECT_EQ(PictureBytes(*form->Image1), Rendered(expected, ViewSettings{}));
  // The labels say what tkvtool stats says of tkvtool accumulate's file.
  const tkv::testing::ProgramRun sum =
      tkv::testing::RunProgram({TKVTOOL_PATH, "accumulate", path, "--first", "3", "--last", "7",
                                "--output", folder.File("sum.tkv")});
  ASSERT_EQ(sum.exitCode, 0) << sum.err;
  const tkv::testing::ProgramRun stats =
      tkv::testing::RunProgram({TKVTOOL_PATH, "stats", folder.File("sum.tkv")});
  EXPECT_EQ(stats.out, "nonzero=" + Utf8(Labels1().first).substr(1) +
                           " total=" + Utf8(Labels1().second).substr(1) + "\n");
  // The bright block passed 65,535: its 200 pixels are named.
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0],
            QStringLiteral("和が 65535 を超えた 200 画素を 65535 としました。"));

  // Into Image 2, one frame: no header kept, nothing saturated.
  const HeaderBlock header = form->Workspace.Header;
  Type(window.First(), 2);
  Type(window.Last(), 2);
  Click(window.AccumulateButton(2));
  WaitForWork(window);
  EXPECT_EQ(form->Workspace.Plane2, frames[1]);
  EXPECT_EQ(form->Workspace.Header, header);
  EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(SeriesWindowTest, ABadFrameStopsTheSumWithItsNameOrIsSkippedAndListed) {
  const std::string path = WriteFrames(4);
  const std::string bad = path + "/frame3.tkv";
  fs::resize_file(bad, 1000);
  SeriesWindow& window = OpenFolder(path);
  const CountPlane before = form->Workspace.Plane1;
  Click(window.AccumulateButton(1));
  WaitForWork(window);
  EXPECT_EQ(form->Workspace.Plane1, before) << "nothing changes";
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].toStdString(),
            "系列を読めません:\n" + bad + ": frame 3: ends early: 1000 of 614656 bytes");

  Click(window.SkipBadFrames());
  ASSERT_TRUE(window.SkipBadFrames()->isChecked());
  Click(window.AccumulateButton(1));
  WaitForWork(window);
  CountPlane expected;
  for (int p = 0; p < PlaneSize; ++p)
    expected.MutableData()[p] = static_cast<std::uint16_t>(std::min<std::uint32_t>(
        std::uint32_t{frames[0].Data()[p]} + frames[1].Data()[p] + frames[3].Data()[p], 65535));
  EXPECT_EQ(form->Workspace.Plane1, expected);
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_TRUE(dialogs.Messages[1].endsWith(QString::fromStdString(
      "不良フレーム 1 枚を飛ばしました:\n" + bad + ": frame 3: ends early: 1000 of 614656 bytes")))
      << dialogs.Messages[1].toStdString();
}

TEST_F(SeriesWindowTest, StopEndsALongSumAndChangesNothing) {
  WriteFrames(1);
  // One frame named 20,000 times: long enough to be stopped midway.
  std::string list;
  for (int i = 0; i < 20000; ++i) list += folder.File("frames/frame1.tkv") + "\n";
  tkv::testing::WriteBytes(folder.File("long.txt"), {list.begin(), list.end()});
  form->Series1->trigger();
  SeriesWindow& window = *form->Series();
  dialogs.OpenAnswers.push_back(QString::fromStdString(folder.File("long.txt")));
  Click(window.findChild<QPushButton*>(QStringLiteral("OpenSeriesButton")));
  ASSERT_EQ(window.Series()->Size(), 20000u);

  const CountPlane before = form->Workspace.Plane1;
  Click(window.AccumulateButton(1));
  ASSERT_TRUE(window.Working());
  EXPECT_FALSE(window.AccumulateButton(1)->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Progress()->value() > 0; }));
  Click(window.StopButton());
  WaitForWork(window);
  EXPECT_LT(window.Progress()->value(), 20000);
  EXPECT_EQ(form->Workspace.Plane1, before);
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_TRUE(window.AccumulateButton(1)->isEnabled());
}

TEST_F(SeriesWindowTest, AFolderDroppedOnTheWindowOpens) {
  const std::string path = WriteFrames(3);
  form->Series1->trigger();
  SeriesWindow& window = *form->Series();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  const QPoint at(40, 40);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Series() != nullptr; }));
  EXPECT_EQ(window.Series()->Size(), 3u);
  EXPECT_EQ(window.FramePlane(), frames[0]);
}

TEST_F(SeriesWindowTest, SeriesThatCannotBeOpenedAreRefusedAndTheShownOneStays) {
  const std::string path = WriteFrames(2);
  SeriesWindow& window = OpenFolder(path);
  fs::create_directory(folder.File("empty"));
  dialogs.FolderAnswers.push_back(QString::fromStdString(folder.File("empty")));
  Click(window.findChild<QPushButton*>(QStringLiteral("OpenFolderButton")));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].toStdString(),
            "系列を開けません:\n" + folder.File("empty") + ": holds no frame (no .tkv file)");
  EXPECT_EQ(window.Series()->Size(), 2u);
  EXPECT_EQ(window.SourceName().toStdString(), path);

  // A bad frame while browsing is named under the picture, which stays.
  fs::resize_file(path + "/frame2.tkv", 10);
  window.Slider()->setFocus();
  QTest::keyClick(window.Slider(), Qt::Key_Right);
  EXPECT_EQ(window.FramePlane(), frames[0]);
  EXPECT_EQ(window.FrameName()->text().toStdString(),
            path + "/frame2.tkv: frame 2: ends early: 10 of 614656 bytes");
}

// The regions drawn on the main views, measured over the series on the
// kinetics page: the chart's points and bars are the CSV's, the CSV saved is
// tkvtool series's, and the change point is marked where --changes puts it.
TEST_F(SeriesWindowTest, KineticsChartShowsTheCsvOfTkvtoolSeries) {
  const std::string path = WriteFrames(12);
  // Frames 7 on brighten the block, so that its change point is there.
  form->Regions().Add(Region(BoxShape{{90, 426}, 40, 30, 0}, "block"));
  form->Regions().Add(Region(CircleShape{{400, 200}, 30}, "sky", true));
  form->Regions().Add(Region(CircleShape{{200, 300}, 15}));
  WriteRegionFile(folder.File("regions.reg"), form->Regions().Regions());
  for (std::size_t i = 6; i < frames.size(); ++i) {
    for (int y = 40; y < 70; ++y)
      for (int x = 70; x < 110; ++x) frames[i].Set(x, y, frames[i].At(x, y) + 30);
    WriteTkvFile(path + "/frame" + std::to_string(i + 1) + ".tkv", HeaderBlock{}, frames[i]);
  }
  SeriesWindow& window = OpenFolder(path);
  SeriesKinetics& kinetics = *window.Kinetics();
  window.Tabs()->setCurrentWidget(&kinetics);
  kinetics.Width()->setValue(2);
  kinetics.Interval()->setFocus();
  QTest::keyClicks(kinetics.Interval(), QStringLiteral("0.5"));
  kinetics.Baseline()->setValue(2);
  kinetics.Confidence()->setCurrentIndex(2);  // 95 %
  Click(kinetics.ComputeButton());
  WaitForWork(window);
  ASSERT_TRUE(kinetics.HasResult());

  const tkv::testing::ProgramRun run = tkv::testing::RunProgram(
      {TKVTOOL_PATH, "series", path, "--regions", folder.File("regions.reg"), "--bin", "2",
       "--interval", "0.5", "--confidence", "0.95", "--baseline", "2", "--changes",
       folder.File("changes.csv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(kinetics.TableCsv(), run.out);
  const auto changes = tkv::testing::ReadBytes(folder.File("changes.csv"));
  EXPECT_EQ(kinetics.ChangesCsv(), std::string(changes.begin(), changes.end()));

  // The curves: each point and bar is a row of the CSV (time, photons,
  // photons_lo, photons_hi), region by region.
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  ASSERT_EQ(rows.size(), 6u * 3u);
  for (std::size_t region = 0; region < 3; ++region) {
    QLineSeries* curve = kinetics.CurveOf(region);
    ASSERT_NE(curve, nullptr);
    const QList<QPointF> points = curve->points();
    const auto& bars = kinetics.ChartView()->BarsOf(curve);
    ASSERT_EQ(points.size(), 6);
    ASSERT_EQ(bars.size(), 6u);
    for (std::size_t bin = 0; bin < 6; ++bin) {
      const std::vector<std::string>& row = rows[bin * 3 + region];
      EXPECT_EQ(points[bin].x(), std::stod(row[3]));
      EXPECT_EQ(points[bin].y(), std::stod(row[7]));
      EXPECT_EQ(bars[bin].Low, std::stod(row[8]));
      EXPECT_EQ(bars[bin].High, std::stod(row[9]));
    }
  }
  // Both axes hold every point and bar and are ticked at round numbers
  // (1, 2 or 5 times a power of ten), from a tick at 0.
  for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
    SCOPED_TRACE(orientation);
    const QList<QAbstractAxis*> axes = kinetics.Chart()->axes(orientation);
    ASSERT_EQ(axes.size(), 1);
    auto* axis = qobject_cast<QValueAxis*>(axes.front());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(axis->tickAnchor(), 0);
    const double step = axis->tickInterval();
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                std::abs(mantissa - 5) < 1e-9)
        << step;
    for (std::size_t region = 0; region < 3; ++region) {
      const QLineSeries* curve = kinetics.CurveOf(region);
      for (qsizetype i = 0; i < curve->count(); ++i) {
        const QPointF p = curve->at(i);
        const auto& bar = kinetics.ChartView()->BarsOf(curve)[i];
        const double low = orientation == Qt::Horizontal ? p.x() : bar.Low;
        const double high = orientation == Qt::Horizontal ? p.x() : bar.High;
        EXPECT_LE(axis->min(), low);
        EXPECT_GE(axis->max(), high);
      }
    }
  }

  // The block's change point: bin 4 (frames 7..8), at 3.5 s.
  ASSERT_FALSE(kinetics.Changes().empty());
  EXPECT_EQ(kinetics.Changes().front().Region, 0u);
  EXPECT_EQ(kinetics.Changes().front().Row, 3u);
  QLineSeries* mark = kinetics.ChangeLineOf(0);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->points().front().x(), 3.5);

  // Net photons: the background region has none, the others their net.
  kinetics.QuantityChoice()->setCurrentIndex(1);
  EXPECT_EQ(kinetics.CurveOf(1), nullptr);
  ASSERT_NE(kinetics.CurveOf(0), nullptr);
  EXPECT_EQ(kinetics.CurveOf(0)->points()[0].y(), std::stod(rows[0][10]));
  EXPECT_EQ(kinetics.ChartView()->BarsOf(kinetics.CurveOf(0))[0].Low, std::stod(rows[0][11]));
  // Rates, photons per second.
  kinetics.QuantityChoice()->setCurrentIndex(2);
  EXPECT_EQ(kinetics.CurveOf(2)->points()[5].y(), std::stod(rows[17][14]));

  // "CSV保存..." writes the same bytes.
  dialogs.SaveAnswers.push_back(QString::fromStdString(folder.File("saved.csv")));
  Click(kinetics.findChild<QPushButton*>(QStringLiteral("SaveKineticsCsv")));
  const auto saved = tkv::testing::ReadBytes(folder.File("saved.csv"));
  EXPECT_EQ(std::string(saved.begin(), saved.end()), run.out);
  dialogs.SaveAnswers.push_back(QString::fromStdString(folder.File("chart")));
  Click(kinetics.findChild<QPushButton*>(QStringLiteral("SaveKineticsPng")));
  const auto png = tkv::testing::ReadBytes(folder.File("chart.png"));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

// A FITS data cube opened through "開く..." is a series of its planes.
TEST_F(SeriesWindowTest, AFitsCubeOpensAsItsPlanes) {
  WriteFrames(3);
  const std::vector<std::uint8_t> cube = EncodeCubeFits(
      frames.size(), [&](std::size_t k, CountPlane& plane) { plane = frames[k]; }, HeaderBlock{},
      "test");
  tkv::testing::WriteBytes(folder.File("cube.fits"), cube);
  form->Series1->trigger();
  SeriesWindow& window = *form->Series();
  dialogs.OpenAnswers.push_back(QString::fromStdString(folder.File("cube.fits")));
  Click(window.findChild<QPushButton*>(QStringLiteral("OpenSeriesButton")));
  ASSERT_NE(window.Series(), nullptr);
  ASSERT_EQ(window.Series()->Size(), 3u);
  window.Slider()->setFocus();
  QTest::keyClick(window.Slider(), Qt::Key_End);
  EXPECT_EQ(window.FramePlane(), frames[2]);
  EXPECT_EQ(window.FrameName()->text().toStdString(), folder.File("cube.fits") + "[3]");
}

// The window answers events while a pass over many frames runs: a key on
// the slider moves the frame shown before the sum is done.
TEST_F(SeriesWindowTest, TheWindowAnswersWhileManyFramesAreRead) {
  WriteFrames(2);
  std::string list;
  for (int i = 0; i < 10000; ++i)
    list += folder.File(i % 2 ? "frames/frame2.tkv" : "frames/frame1.tkv") + "\n";
  tkv::testing::WriteBytes(folder.File("many.txt"), {list.begin(), list.end()});
  form->Series1->trigger();
  SeriesWindow& window = *form->Series();
  dialogs.OpenAnswers.push_back(QString::fromStdString(folder.File("many.txt")));
  Click(window.findChild<QPushButton*>(QStringLiteral("OpenSeriesButton")));
  ASSERT_EQ(window.Series()->Size(), 10000u);
  Click(window.AccumulateButton(1));
  ASSERT_TRUE(window.Working());
  window.Slider()->setFocus();
  QTest::keyClick(window.Slider(), Qt::Key_Right);
  EXPECT_EQ(window.FramePlane(), frames[1]);
  const bool stillWorking = window.Working();
  Click(window.StopButton());
  WaitForWork(window);
  EXPECT_TRUE(stillWorking) << "the frame moved while the sum ran";
}

TEST_F(SeriesWindowTest, KineticsWithoutRegionsSaysSo) {
  SeriesWindow& window = OpenFolder(WriteFrames(3));
  Click(window.Kinetics()->ComputeButton());
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0],
            QStringLiteral("領域がありません。メインウィンドウの画像に領域を描いてください。"));
  EXPECT_FALSE(window.Working());
}

}  // namespace
}  // namespace tkv::ui::testing
