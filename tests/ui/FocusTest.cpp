// Where the keyboard focus goes when a difference ends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/StdControls.h"

namespace tkv::ui::testing {
namespace {

// Disabling "差 (1-2)" for the run moves the focus on to "探索距離", whose text
// the next keys would overwrite; when the run ends, normally or aborted, the
// focus is back on "差 (1-2)".
TEST_F(FormTest, FocusReturnsToTheDifferenceButton) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->Workspace.Plane1 = tkv::testing::FilledBlock(1, 1, 20, 20, 2);
  form->Workspace.Plane2 = tkv::testing::FilledBlock(1, 1, 20, 20, 3);  // four scans
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "aborted" : "to the end");
    if (abort) {
      QMetaObject::invokeMethod(
          qApp, [&] { QTest::mouseClick(form->Button5, Qt::LeftButton); }, Qt::QueuedConnection);
    }
    QTest::mouseClick(form->Button4, Qt::LeftButton);  // returns when the run has ended
    EXPECT_EQ(form->Label4->Caption(),
              abort ? QStringLiteral("ScanNum=1") : QStringLiteral("ScanNum=4"));
    EXPECT_EQ(QApplication::focusWidget(), form->Button4);
    EXPECT_FALSE(form->Edit1->hasSelectedText());
  }
}

}  // namespace
}  // namespace tkv::ui::testing
