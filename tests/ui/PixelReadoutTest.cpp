// The readout line below Image 3: the pixel under the mouse in any view, the
// three counts there and the statistics of that view's plane; at 1:1,
// scrolled, enlarged and reduced.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "core/ZoomSampling.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ScrollBoxEx.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

class PixelReadoutTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    readout = form->findChild<QLabel*>(QStringLiteral("PixelReadout"));
    ASSERT_NE(readout, nullptr);
    // Distinct counts at the corners and at [103, 79] in every plane.
    for (ViewId view = 1; view <= 3; ++view) {
      CountPlane& plane = PlaneOf(form->Workspace, view);
      plane.Set(1, 1, 10 * view + 1);
      plane.Set(640, 480, 10 * view + 2);
      plane.Set(103, 79, 10 * view + 3);
    }
  }

  // The mouse moved to `at` in the viewport of box `view`.
  void Hover(ViewId view, QPoint at) {
    QWidget* viewport = Box(view)->viewport();
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
  }
  TScrollBoxEx* Box(ViewId view) const {
    return std::array{form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3}[view - 1];
  }
  std::string Text() const { return readout->text().toStdString(); }

  QLabel* readout = nullptr;
};

// The whole statistics of each plane, as the three planes hold them above.
const char* const kStats[] = {"非0点数=3 総フォトン数=36", "非0点数=3 総フォトン数=66",
                              "非0点数=3 総フォトン数=96"};

TEST_F(PixelReadoutTest, PixelCountsAndStatisticsAtActualSize) {
  Hover(1, {0, 0});
  EXPECT_EQ(Text(), std::string("[1, 480] 1:11 2:21 3:31  ") + kStats[0]);
  Hover(2, {102, 78});
  EXPECT_EQ(Text(), std::string("[103, 402] 1:13 2:23 3:33  ") + kStats[1]);
  Hover(3, {5, 6});
  EXPECT_EQ(Text(), std::string("[6, 474] 1:0 2:0 3:0  ") + kStats[2]);

  // Scrolled to the end, the last pixel is the bottom-right one,
  // [640, 1]; the line follows the scroll without a mouse move.
  Hover(3, {form->ScrollBoxEx3->viewport()->width() - 1,
            form->ScrollBoxEx3->viewport()->height() - 1});
  form->ScrollBoxEx3->SetHorzPosition(10000);
  form->ScrollBoxEx3->SetVertPosition(10000);
  EXPECT_EQ(Text(), std::string("[640, 1] 1:12 2:22 3:32  ") + kStats[2]);

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(form->ScrollBoxEx3->viewport(), &leave);
  EXPECT_EQ(Text(), "");
}

// Enlarged 4 times and scrolled, then reduced to the whole image.
TEST_F(PixelReadoutTest, FollowsZoomAndScrolling) {
  for (int i = 0; i < 3; ++i) form->ZoomIn(2);
  ASSERT_EQ(form->ZoomFactor(2), 4);
  form->ScrollBoxEx2->SetHorzPosition(400);
  form->ScrollBoxEx2->SetVertPosition(300);
  // Screen pixel 400 + 11 shows picture column 411 / 4 = 102, i.e. x = 103.
  Hover(2, {11, 15});
  EXPECT_EQ(Text(), std::string("[103, 402] 1:13 2:23 3:33  ") + kStats[1]);
  Hover(2, {8, 12});
  EXPECT_EQ(Text(), std::string("[103, 402] 1:13 2:23 3:33  ") + kStats[1]);
  Hover(2, {7, 12});
  EXPECT_EQ(Text(), std::string("[102, 402] 1:0 2:0 3:0  ") + kStats[1]);

  form->ZoomToFit(2);
  const QSize shown = form->Image2->size();
  Hover(2, {0, 0});
  EXPECT_EQ(Text(), std::string("[1, 480] 1:11 2:21 3:31  ") + kStats[1]);
  // The last screen pixel covers the last picture pixels; it names the first
  // of them.
  Hover(2, {shown.width() - 1, shown.height() - 1});
  const int x = CoveredSpan(shown.width() - 1, 640, shown.width()).First + 1;
  const int y = 480 - CoveredSpan(shown.height() - 1, 480, shown.height()).First;
  ASSERT_GE(x, 638);
  ASSERT_LE(y, 3);
  EXPECT_EQ(Text(),
            QStringLiteral("[%1, %2] 1:0 2:0 3:0  ").arg(x).arg(y).toStdString() + kStats[1]);
  // Beside the reduced picture: the view's statistics only.
  if (form->ScrollBoxEx2->viewport()->width() > shown.width() + 2) {
    Hover(2, {shown.width() + 1, 0});
    EXPECT_EQ(Text(), kStats[1]);
  }
}

// The statistics are the plane's as it is now, in full digits whatever their
// size.
TEST_F(PixelReadoutTest, StatisticsFollowThePlaneInFullDigits) {
  Hover(1, {3, 3});
  EXPECT_EQ(Text(), std::string("[4, 477] 1:0 2:0 3:0  ") + kStats[0]);
  CountPlane& plane = form->Workspace.Plane1;
  std::fill(plane.MutableData(), plane.MutableData() + PlaneSize, 65535);
  Hover(1, {4, 3});
  EXPECT_EQ(Text(), "[5, 477] 1:65535 2:0 3:0  非0点数=307200 総フォトン数=20132352000");
  Click(form->Button6);  // "クリア" of view 1 renders it, and the line follows
  EXPECT_EQ(Text(), "[5, 477] 1:0 2:0 3:0  非0点数=0 総フォトン数=0");
}

// The readout and the progress bar sit in the free strip below Image 3 and
// right of Image 2, clear of every control, within the client area that the window's outer
// height leaves under a caption and a menu bar; the longest line fits.
TEST_F(PixelReadoutTest, LivesInTheFreeStripBelowImage3) {
  auto* bar = form->findChild<QWidget*>(QStringLiteral("DifferenceProgress"));
  ASSERT_NE(bar, nullptr);
  for (const QWidget* added : {static_cast<QWidget*>(readout), bar}) {
    EXPECT_EQ(added->parentWidget(), form->centralWidget());
    EXPECT_EQ(added->focusPolicy(), Qt::NoFocus);
    const QRect place = added->geometry();
    EXPECT_GE(place.top(), form->GroupBox3->geometry().bottom() + 1);
    EXPECT_LE(place.bottom(), form->GroupBox2->geometry().bottom());
    EXPECT_GT(place.left(), form->GroupBox2->geometry().right());
    EXPECT_LE(place.right(), 900 - 8 - 1);  // inside the window's borders
    for (const QWidget* other :
         form->centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (other != readout && other != bar) {
        EXPECT_FALSE(place.intersects(other->geometry())) << other->objectName().toStdString();
      }
    }
  }
  EXPECT_FALSE(readout->geometry().intersects(bar->geometry()));
  const QString longest =
      QStringLiteral("[640, 480] 1:65535 2:65535 3:65535  非0点数=307200 総フォトン数=20132352000");
  EXPECT_LE(readout->fontMetrics().horizontalAdvance(longest), readout->contentsRect().width());
}

}  // namespace
}  // namespace tkv::ui::testing
