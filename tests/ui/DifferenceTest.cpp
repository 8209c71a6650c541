// The difference command: results against the literal subtraction, the search
// distance checks, and what other commands do between two of its scans.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <random>

#include "tests/support/LiteralSubtraction.h"
#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"
#include "ui/Unit1.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

using tkv::testing::LiteralSubtraction;

class DifferenceTest : public FormTest {
 protected:
  // Image 1 and Image 2 loaded straight into the workspace.
  void Load(const CountPlane& one, const CountPlane& two) {
    form->Workspace.Plane1 = one;
    form->Workspace.Plane2 = two;
  }

  void Difference(const QString& distance = QStringLiteral("10")) {
    form->Edit1->setText(distance);
    form->Button4->click();
  }

  void ExpectIdle() {
    EXPECT_TRUE(form->Button3->isEnabled());
    EXPECT_TRUE(form->Button4->isEnabled());
    EXPECT_FALSE(form->Button5->isEnabled());
    EXPECT_FALSE(form->DifferenceRunning());
  }

  // View 3 and its labels show `plane`.
  void ExpectView3Shows(const CountPlane& plane) {
    const PlaneStatsText stats = FormatPlaneStats(ComputePlaneStats(plane));
    EXPECT_EQ(Utf8(form->Label16->Caption()), stats.Count);
    EXPECT_EQ(Utf8(form->Label18->Caption()), stats.Total);
    EXPECT_EQ(PictureBytes(*form->Image3), Rendered(plane, form->Workspace.SettingsOf(3)));
  }

  void ExpectProgress(std::int32_t scans, std::int64_t unsubtracted) {
    EXPECT_EQ(Utf8(form->Label4->Caption()), "ScanNum=" + std::to_string(scans));
    EXPECT_EQ(Utf8(form->Label5->Caption()),
              "引けなかったフォトン数=" + std::to_string(unsubtracted));
  }
};

CountPlane Poisson(double mean, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  return tkv::testing::PoissonImage(mean, random);
}

TEST_F(DifferenceTest, MatchesTheLiteralSubtraction) {
  for (const int distance : {0, 1, 10}) {
    SCOPED_TRACE(distance);
    const CountPlane one = Poisson(1.5, 10 + distance), two = Poisson(1.2, 20 + distance);
    Load(one, two);
    Difference(QString::number(distance));

    LiteralSubtraction literal(distance);
    CountPlane plane3, plane4;
    literal.Start(one, two, plane3, plane4);
    while (!literal.Scan(plane3, plane4)) {
    }
    EXPECT_EQ(form->Workspace.Plane3, plane3);
    EXPECT_EQ(form->Workspace.Plane4, CountPlane{});
    ExpectProgress(literal.ScanCount(), literal.UnsubtractedCount());
    ExpectView3Shows(plane3);
    EXPECT_EQ(form->Edit1->text(), QString::number(distance));
    EXPECT_TRUE(dialogs.Messages.empty());
    ExpectIdle();
  }
}

TEST_F(DifferenceTest, EmptyImage2TakesOneScan) {
  const CountPlane one = Poisson(1.0, 3);
  Load(one, CountPlane{});
  Difference();
  ExpectProgress(1, 0);
  EXPECT_EQ(form->Workspace.Plane3, one);
}

// The distance used is the one of the row: a photon of Image 2 exactly that
// far from one of Image 1 takes it, and one a pixel farther does not, so
// exactly one photon is left unsubtracted.
TEST_F(DifferenceTest, SearchDistanceIsCheckedAndDefaulted) {
  const QString notWhole =
      QStringLiteral("探索距離の値が整数に変換できません。デフォルト10とします。");
  const QString outOfRange =
      QStringLiteral("探索距離の値が範囲を超えています。デフォルト10とします。");
  struct Row {
    const char* text;
    int used;
    QString message;
  };
  const Row rows[] = {
      {"abc", 10, notWhole},  {"", 10, notWhole},
      {"1.5", 10, notWhole},  {"99999999999", 10, notWhole},
      {"-1", 10, outOfRange}, {"201", 10, outOfRange},
      {"0", 0, {}},           {"200", 200, {}},
      {"  +7", 7, {}},        {"$A", 10, {}},
      {"3", 3, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    dialogs.Messages.clear();
    CountPlane one, two;
    one.Set(1, 1, 1);
    two.Set(1 + row.used, 1, 1);
    one.Set(1, 480, 1);  // far enough from the first pair to take no part in it
    two.Set(1 + row.used + 1, 480, 1);
    Load(one, two);
    Difference(QString::fromUtf8(row.text));
    if (row.message.isEmpty())
      EXPECT_TRUE(dialogs.Messages.empty());
    else
      EXPECT_EQ(dialogs.Messages, std::vector<QString>{row.message});
    EXPECT_EQ(form->Edit1->text(), QString::number(row.used));
    ExpectProgress(2, 1);
    EXPECT_EQ(form->Workspace.Plane3.At(1, 1), 0);
    EXPECT_EQ(form->Workspace.Plane3.At(1, 480), 1);
  }
}

TEST_F(DifferenceTest, ButtonsDuringTheRun) {
  Load(Poisson(1.0, 1), Poisson(1.0, 2));
  bool checked = false;
  Post([&] {
    checked = true;
    EXPECT_TRUE(form->DifferenceRunning());
    EXPECT_FALSE(form->Button3->isEnabled());
    EXPECT_FALSE(form->Button4->isEnabled());
    EXPECT_TRUE(form->Button5->isEnabled());
    // The other commands stay available.
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Button8->isEnabled());
    EXPECT_TRUE(form->Button9->isEnabled());
    EXPECT_EQ(Utf8(form->Label4->Caption()), "ScanNum=1");
  });
  Difference();
  EXPECT_TRUE(checked);
  ExpectIdle();
}

// "中断" pressed during the first scan: that scan completes, its counts are
// shown, no further scan starts; the next difference runs to its end.
TEST_F(DifferenceTest, AbortEndsAfterTheCurrentScan) {
  const CountPlane one = Poisson(2.0, 5);
  CountPlane two = Poisson(0.5, 6);
  two.Set(320, 240, 5);
  Load(one, two);
  Post([&] { QTest::mouseClick(form->Button5, Qt::LeftButton); });
  Difference();

  LiteralSubtraction literal(10);
  CountPlane plane3, plane4;
  literal.Start(one, two, plane3, plane4);
  literal.Scan(plane3, plane4);
  ExpectProgress(1, literal.UnsubtractedCount());
  EXPECT_EQ(form->Workspace.Plane3, plane3);
  EXPECT_EQ(form->Workspace.Plane4, plane4);
  ExpectView3Shows(plane3);
  EXPECT_TRUE(form->Workspace.AbortRequested);
  ExpectIdle();

  Difference();
  LiteralSubtraction full(10);
  full.Start(one, two, plane3, plane4);
  while (!full.Scan(plane3, plane4)) {
  }
  ASSERT_GE(full.ScanCount(), 6);
  ExpectProgress(full.ScanCount(), full.UnsubtractedCount());
  EXPECT_EQ(form->Workspace.Plane3, plane3);
  EXPECT_FALSE(form->Workspace.AbortRequested);
}

// "クリア" of view 3 between scans empties Plane3 under the running
// difference, which goes on with it: every photon left counts as unsubtracted.
TEST_F(DifferenceTest, ClearOfView3BetweenScans) {
  const CountPlane one = Poisson(2.0, 7);
  CountPlane two = Poisson(0.5, 8);
  two.Set(10, 10, 4);
  Load(one, two);
  Post([&] { QTest::mouseClick(form->Button8, Qt::LeftButton); });
  Difference();

  LiteralSubtraction literal(10);
  CountPlane plane3, plane4;
  literal.Start(one, two, plane3, plane4);
  literal.Scan(plane3, plane4);
  ClearPlane(plane3);
  while (!literal.Scan(plane3, plane4)) {
  }
  EXPECT_EQ(form->Workspace.Plane3, CountPlane{});
  ExpectProgress(literal.ScanCount(), literal.UnsubtractedCount());
  EXPECT_EQ(Utf8(form->Label16->Caption()), "=0");
  ExpectIdle();
}

// Between scans a view setting of view 3 shows the partial result, a TKV
// save writes it, and opening Image 1 changes Plane1, which the running
// difference no longer reads.
TEST_F(DifferenceTest, OtherCommandsSeeThePartialResult) {
  const CountPlane one = Poisson(2.0, 9);
  CountPlane two = Poisson(0.5, 10);
  two.Set(50, 60, 3);
  Load(one, two);
  Click(form->RadioButton13);  // save as TKV100
  const QString saved = QString::fromStdString(folder.File("partial.tkv"));
  const std::string other = WriteImage("other.tkv", Poisson(3.0, 11));

  LiteralSubtraction literal(10);
  CountPlane plane3, plane4;
  literal.Start(one, two, plane3, plane4);
  literal.Scan(plane3, plane4);
  const CountPlane afterOneScan = plane3;

  std::vector<std::uint8_t> partialPicture;
  Post([&] {
    QTest::mouseClick(form->RadioButton10, Qt::LeftButton);  // black background
    partialPicture = PictureBytes(*form->Image3);
    dialogs.SaveAnswers.push_back(saved);
    QTest::mouseClick(form->Button9, Qt::LeftButton);
    Open(1, other);
  });
  Difference();

  EXPECT_EQ(partialPicture, Rendered(afterOneScan, {Background::Black, ColorMode::BW, 8}));
  CountPlane read;
  ReadTkvFile(saved.toStdString(), read, SkipHeader);
  EXPECT_EQ(read, afterOneScan);
  EXPECT_EQ(Utf8(form->Label21->Caption()), "file3=" + saved.toStdString());
  EXPECT_EQ(form->Workspace.Plane1, Poisson(3.0, 11));

  while (!literal.Scan(plane3, plane4)) {
  }
  EXPECT_EQ(form->Workspace.Plane3, plane3);
  ExpectProgress(literal.ScanCount(), literal.UnsubtractedCount());
  ExpectView3Shows(plane3);
}

// Between scans the About box can be opened; being modal it holds the run
// until closed. Scrolling works and stays synchronised meanwhile.
TEST_F(DifferenceTest, AboutBoxHoldsTheRunAndScrollingWorksBetweenScans) {
  const CountPlane one = Poisson(1.0, 14);
  CountPlane two = Poisson(0.3, 15);
  two.Set(7, 7, 4);
  Load(one, two);
  QString progressWhileOpen;
  bool runningWhileOpen = false;
  Post([&] {
    QTimer::singleShot(0, [&] {
      runningWhileOpen = form->DifferenceRunning();
      progressWhileOpen = form->Label4->Caption();
      QTest::keyClick(form->AboutBox.get(), Qt::Key_Return);
    });
    form->About1->trigger();
    form->ScrollBoxEx1->setFocus();
    QTest::keyClick(form->ScrollBoxEx1, Qt::Key_PageDown);
  });
  Difference();

  EXPECT_TRUE(runningWhileOpen);
  EXPECT_EQ(Utf8(progressWhileOpen), "ScanNum=1");
  EXPECT_FALSE(form->AboutBox->isVisible());
  EXPECT_GT(form->ScrollBoxEx1->VertPosition(), 0);
  EXPECT_EQ(form->ScrollBoxEx3->VertPosition(), form->ScrollBoxEx1->VertPosition());
  LiteralSubtraction literal(10);
  CountPlane plane3, plane4;
  literal.Start(one, two, plane3, plane4);
  while (!literal.Scan(plane3, plane4)) {
  }
  EXPECT_EQ(form->Workspace.Plane3, plane3);
  ExpectProgress(literal.ScanCount(), literal.UnsubtractedCount());
  ExpectIdle();
}

// A failure inside the command (here thrown from within its message box)
// ends it with the unhandled-error box, and the buttons are idle again, so
// the user can start another difference.
TEST_F(DifferenceTest, FailureInsideTheRunLeavesTheButtonsIdle) {
  dialogs.WhileMessageShown = [] { throw std::runtime_error("out of memory"); };
  Difference(QStringLiteral("abc"));
  EXPECT_EQ(dialogs.Errors, std::vector<QString>{QStringLiteral("out of memory.")});
  ExpectIdle();
  dialogs.WhileMessageShown = nullptr;
  Difference(QStringLiteral("3"));
  ExpectProgress(1, 0);
}

// Closing the window during a run leaves it on screen until the run has been
// stopped with "中断" (or has ended); then the program ends.
TEST_F(DifferenceTest, CloseDuringARunWaitsForItsEnd) {
  for (const bool abort : {true, false}) {
    SCOPED_TRACE(abort ? "aborted" : "to its end");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    CountPlane two = Poisson(0.2, 12);
    two.Set(5, 5, 6);
    Load(Poisson(1.0, 13), two);
    bool visibleAfterClose = false;
    Post([&] {
      form->close();
      visibleAfterClose = form->isVisible();
      if (abort) Post([&] { QTest::mouseClick(form->Button5, Qt::LeftButton); });
    });
    Difference();
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(Utf8(form->Label4->Caption()), abort ? "ScanNum=2" : "ScanNum=7");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
  }
}

}  // namespace
}  // namespace tkv::ui::testing
