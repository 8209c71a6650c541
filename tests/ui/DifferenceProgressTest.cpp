// The progress of a difference: the bar with its known end, gone when the run
// ends or is aborted; the progress labels current whenever events run between
// two scans.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <random>

#include "tests/support/LiteralSubtraction.h"
#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/StdControls.h"

namespace tkv::ui::testing {
namespace {

using tkv::testing::LiteralSubtraction;

// Runs `action` after every scan of the difference that `start` runs (once
// per run of pending events), until the run ends or `action` returns false.
void EveryScan(const TForm1& form, std::function<bool()> action) {
  QMetaObject::invokeMethod(
      qApp,
      [&form, action] {
        if (form.DifferenceRunning() && action()) EveryScan(form, action);
      },
      Qt::QueuedConnection);
}

class DifferenceProgressTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    bar = form->findChild<QProgressBar*>(QStringLiteral("DifferenceProgress"));
    ASSERT_NE(bar, nullptr);
  }
  void Load(std::uint64_t seed, std::uint16_t peak) {
    std::mt19937_64 random(seed);
    one = tkv::testing::PoissonImage(1.0, random);
    two = tkv::testing::PoissonImage(0.2, random);
    two.Set(100, 100, peak);
    form->Workspace.Plane1 = one;
    form->Workspace.Plane2 = two;
  }

  QProgressBar* bar = nullptr;
  CountPlane one, two;
};

struct Seen {
  bool visible;
  int maximum;
  int value;
};

// The bar shows while the run lasts, its end the largest count of Image 2
// plus one, and the run ends there; then the bar goes.
TEST_F(DifferenceProgressTest, BarHasTheTrueEndAndGoesAfterTheRun) {
  EXPECT_FALSE(bar->isVisible());
  Load(1, 40);
  std::vector<Seen> seen;
  EveryScan(*form, [&] {
    seen.push_back({bar->isVisible(), bar->maximum(), bar->value()});
    return true;
  });
  form->Button4->click();
  QCoreApplication::processEvents();  // the last action, after the run

  EXPECT_EQ(form->Label4->Caption().toStdString(), "ScanNum=41");
  ASSERT_GE(seen.size(), 40u);
  for (const Seen& s : seen) {
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.maximum, 41);
    EXPECT_LE(s.value, 41);
  }
  EXPECT_FALSE(bar->isVisible());
}

// Aborted, or with Image 3 cleared between scans, the run still ends
// sensibly: the bar goes, and the next run gets its own end.
TEST_F(DifferenceProgressTest, BarGoesAfterAbortAndAfterAClear) {
  Load(2, 30);
  int scans = 0;
  EveryScan(*form, [&] {
    if (++scans == 3) QTest::mouseClick(form->Button5, Qt::LeftButton);
    return scans < 3;
  });
  form->Button4->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(form->Label4->Caption().toStdString(), "ScanNum=3");
  EXPECT_FALSE(bar->isVisible());

  CountPlane fewer = two;
  fewer.Set(100, 100, 6);
  form->Workspace.Plane2 = fewer;
  std::vector<Seen> seen;
  EveryScan(*form, [&] {
    seen.push_back({bar->isVisible(), bar->maximum(), bar->value()});
    if (seen.size() == 2) QTest::mouseClick(form->Button8, Qt::LeftButton);  // "クリア" of view 3
    return true;
  });
  form->Button4->click();
  QCoreApplication::processEvents();  // the last action, after the run
  EXPECT_EQ(form->Label4->Caption().toStdString(), "ScanNum=7");
  ASSERT_FALSE(seen.empty());
  for (const Seen& s : seen) EXPECT_EQ(s.maximum, 7);
  EXPECT_FALSE(bar->isVisible());
}

// A modal box or a save between two scans sees the counts of the scan just
// done, however short the scans: what the labels say matches the plane saved.
TEST_F(DifferenceProgressTest, LabelsAreCurrentWheneverEventsRun) {
  Load(3, 12);
  Click(form->RadioButton13);  // save as TKV100
  const QString saved = QString::fromStdString(folder.File("partial.tkv"));
  QString scansShown, unsubtractedShown;
  dialogs.WhileMessageShown = [&] {  // the save's header notice, a modal box
    scansShown = form->Label4->Caption();
    unsubtractedShown = form->Label5->Caption();
  };
  std::vector<std::string> everyScan;
  EveryScan(*form, [&] {
    everyScan.push_back(form->Label4->Caption().toStdString());
    if (everyScan.size() == 7) {
      dialogs.SaveAnswers.push_back(saved);
      QTest::mouseClick(form->Button9, Qt::LeftButton);
    }
    return true;
  });
  form->Button4->click();
  QCoreApplication::processEvents();  // the last action, after the run

  for (std::size_t i = 0; i < everyScan.size(); ++i)
    EXPECT_EQ(everyScan[i], "ScanNum=" + std::to_string(i + 1));
  LiteralSubtraction literal(10);
  CountPlane plane3, plane4;
  literal.Start(one, two, plane3, plane4);
  for (int scan = 0; scan < 7; ++scan) literal.Scan(plane3, plane4);
  EXPECT_EQ(scansShown.toStdString(), "ScanNum=7");
  EXPECT_EQ(unsubtractedShown.toStdString(),
            "引けなかったフォトン数=" + std::to_string(literal.UnsubtractedCount()));
  CountPlane read;
  ReadTkvFile(saved.toStdString(), read, SkipHeader);
  EXPECT_EQ(read, plane3);
  EXPECT_EQ(form->Label4->Caption().toStdString(), "ScanNum=13");
}

}  // namespace
}  // namespace tkv::ui::testing
