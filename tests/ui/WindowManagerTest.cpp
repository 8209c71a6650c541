// The main window under a real window manager (openbox, started by
// WindowManagerMain.cpp): its outer size, frame and caption included, is
// the window's 900 x 697 at 121, 92, and its client area, smaller by the
// frame, still holds every control of the layout whole. The layout table
// itself is checked under the window manager by LayoutTest.cpp, built into
// the same program.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QMenuBar>
#include <QTest>

#include "tests/ui/UiTestSupport.h"

namespace tkv::ui::testing {
namespace {

TEST_F(FormTest, WindowManagerFramesTheOuterSize) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->windowHandle()->frameMargins().isNull(); }))
      << "no window manager has framed the window";
  (void)QTest::qWaitFor([&] { return form->frameGeometry() == QRect(121, 92, 900, 697); });
  EXPECT_EQ(form->frameGeometry(), QRect(121, 92, 900, 697));
  const QMargins frame = form->windowHandle()->frameMargins();
  EXPECT_GT(frame.top(), 0);  // a caption
  EXPECT_EQ(form->geometry(), QRect(121, 92, 900, 697).marginsRemoved(frame));

  // Below the menu bar, every group box lies wholly inside the client area.
  const QWidget* client = form->centralWidget();
  EXPECT_EQ(client->y(), form->MainMenu1->geometry().bottom() + 1);
  for (const QGroupBox* box :
       {form->GroupBox1, form->GroupBox2, form->GroupBox3, form->GroupBox10, form->GroupBox13}) {
    const QRect inWindow(box->mapTo(form.get(), QPoint()), box->size());
    EXPECT_TRUE(form->rect().contains(inWindow)) << box->objectName().toStdString();
  }
}

// Resizing by the user later is the user's: the window does not snap back.
TEST_F(FormTest, WindowManagerLeavesALaterResizeAlone) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().size() == QSize(900, 697); }));
  form->resize(1000, 800);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->size() == QSize(1000, 800); }));
  // The window manager answers requests in order: once it has shown a window
  // asked for after the resize, any late adjustment of the form has come.
  QWidget later;
  later.resize(10, 10);
  later.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
  QCoreApplication::processEvents();
  EXPECT_EQ(form->size(), QSize(1000, 800));
}

}  // namespace
}  // namespace tkv::ui::testing
