// Zoom of the views: steps, fit, synchronised and not, Ctrl + wheel around
// the mouse, keys, context menu, lone photons in sight when reduced, and the
// saved BMP unaffected.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "core/ZoomSteps.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ScrollBoxEx.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

class ZoomTest : public FormTest {
 protected:
  std::array<TScrollBoxEx*, 3> Boxes() const {
    return {form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3};
  }
  std::array<TImage*, 3> Images() const { return {form->Image1, form->Image2, form->Image3}; }
  std::array<double, 3> Factors() const {
    return {form->ZoomFactor(1), form->ZoomFactor(2), form->ZoomFactor(3)};
  }
  void SyncOff() { Click(form->RadioButton16); }

  void CtrlWheel(TScrollBoxEx* box, QPoint at, int angle) {
    QWheelEvent wheel(at, box->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box->viewport(), &wheel);
  }
};

TEST_F(ZoomTest, StartsAtActualSize) {
  EXPECT_EQ(Factors(), (std::array<double, 3>{1, 1, 1}));
  for (TImage* image : Images()) EXPECT_EQ(image->size(), QSize(640, 480));
  EXPECT_EQ(form->ZoomFactor(0), 0);
  EXPECT_EQ(form->ZoomFactor(4), 0);
  form->ZoomIn(4);  // no view: nothing happens
  EXPECT_EQ(Factors(), (std::array<double, 3>{1, 1, 1}));
}

// With synchronisation on every view follows; off, only the view zoomed.
TEST_F(ZoomTest, SynchronisedAndNot) {
  form->ZoomIn(2);
  EXPECT_EQ(Factors(), (std::array<double, 3>{2, 2, 2}));
  for (TImage* image : Images()) EXPECT_EQ(image->size(), QSize(1280, 960));
  form->ZoomOut(1);
  form->ZoomOut(3);
  EXPECT_EQ(Factors(), (std::array<double, 3>{2.0 / 3, 2.0 / 3, 2.0 / 3}));
  form->ZoomActualSize(2);
  EXPECT_EQ(Factors(), (std::array<double, 3>{1, 1, 1}));

  SyncOff();
  form->ZoomIn(3);
  form->ZoomIn(3);
  form->ZoomOut(1);
  EXPECT_EQ(Factors(), (std::array<double, 3>{2.0 / 3, 1, 3}));
  EXPECT_EQ(form->Image3->size(), QSize(1920, 1440));
  EXPECT_EQ(form->Image1->size(), QSize(426, 320));
  EXPECT_EQ(form->Image2->size(), QSize(640, 480));
}

// The steps end at 1/4 and 16: further steps change nothing.
TEST_F(ZoomTest, StepsStopAtTheirEnds) {
  for (int i = 0; i < 20; ++i) form->ZoomOut(1);
  EXPECT_EQ(form->ZoomFactor(1), MinZoom);
  EXPECT_EQ(form->Image1->size(), QSize(160, 120));
  for (int i = 0; i < 20; ++i) form->ZoomIn(1);
  EXPECT_EQ(form->ZoomFactor(1), MaxZoom);
  EXPECT_EQ(form->Image1->size(), QSize(640 * 16, 480 * 16));
}

// "全体": the whole image in the box, without scroll bars, filling it in one
// direction.
TEST_F(ZoomTest, FitShowsTheWholeImage) {
  form->ZoomIn(1);
  form->ScrollBoxEx1->SetVertPosition(300);
  form->ZoomToFit(3);
  for (ViewId view = 1; view <= 3; ++view) {
    TScrollBoxEx* box = Boxes()[view - 1];
    TImage* image = Images()[view - 1];
    // The scroll bars go once the box has laid itself out again.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return box->viewport()->size() == box->maximumViewportSize();
    })) << "view "
        << view << ": scroll bars still shown";
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
    const QSize room = box->viewport()->size();
    EXPECT_LE(image->width(), room.width());
    EXPECT_LE(image->height(), room.height());
    EXPECT_TRUE(image->width() >= room.width() - 1 || image->height() >= room.height() - 1)
        << image->width() << "x" << image->height() << " in " << room.width() << "x"
        << room.height();
    EXPECT_EQ(image->pos(), QPoint(0, 0));
    EXPECT_LT(form->ZoomFactor(view), 1);
  }
}

// Ctrl + wheel zooms around the mouse: the picture pixel under it stays
// under it; the other views follow with the same offsets.
TEST_F(ZoomTest, CtrlWheelKeepsThePixelUnderTheMouse) {
  TScrollBoxEx* box = form->ScrollBoxEx2;
  box->SetHorzPosition(100);
  box->SetVertPosition(50);
  const QPoint at(60, 40);
  auto pixelUnder = [&] {
    const double factor = form->ZoomFactor(2);
    return QPoint(static_cast<int>((box->HorzPosition() + at.x()) / factor),
                  static_cast<int>((box->VertPosition() + at.y()) / factor));
  };
  const QPoint before = pixelUnder();
  ASSERT_EQ(before, QPoint(160, 90));
  for (const auto& [angle, factor] :
       {std::pair{120, 2.0}, {120, 3.0}, {-120, 2.0}, {-240, 2.0 / 3}}) {
    CtrlWheel(box, at, angle);
    EXPECT_EQ(form->ZoomFactor(2), factor);
    if (factor >= 1) {
      EXPECT_EQ(pixelUnder(), before) << "factor " << factor;
    }
    for (TScrollBoxEx* other : Boxes()) {
      EXPECT_EQ(other->HorzPosition(), box->HorzPosition());
      EXPECT_EQ(other->VertPosition(), box->VertPosition());
    }
  }
  EXPECT_EQ(Factors(), (std::array<double, 3>{2.0 / 3, 2.0 / 3, 2.0 / 3}));
}

TEST_F(ZoomTest, KeysOfTheFocusedView) {
  SyncOff();
  // The mouse over no view.
  QCursor::setPos(form->Button4->mapToGlobal(form->Button4->rect().center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ViewUnderMouse() == 0; }));
  form->ScrollBoxEx2->setFocus();
  struct Step {
    Qt::Key key;
    double factor;
  };
  for (const Step& step : {Step{Qt::Key_Plus, 2}, Step{Qt::Key_Equal, 3}, Step{Qt::Key_Minus, 2},
                           Step{Qt::Key_0, 1}, Step{Qt::Key_Minus, 2.0 / 3}}) {
    QTest::keyClick(form->ScrollBoxEx2, step.key, Qt::ControlModifier);
    EXPECT_EQ(form->ZoomFactor(2), step.factor) << step.key;
  }
  EXPECT_EQ(form->ZoomFactor(1), 1);
  EXPECT_EQ(form->ZoomFactor(3), 1);
  // Without Ctrl the keys do not zoom.
  QTest::keyClick(form->ScrollBoxEx2, Qt::Key_0);
  EXPECT_EQ(form->ZoomFactor(2), 2.0 / 3);
}

// The context menu offers the large view, "1:1", "全体" and the steps, the
// current one checked, and the display scales; picking "全体" fits the image.
TEST_F(ZoomTest, ContextMenu) {
  form->ZoomIn(1);
  QStringList texts;
  QString checked;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* fit = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      texts << action->text();
      if (action->isChecked()) checked += action->text();
      if (action->text() == QStringLiteral("全体")) fit = action;
    }
    ASSERT_NE(fit, nullptr);
    fit->trigger();
    menu->close();
  });
  QWidget* viewport = form->ScrollBoxEx1->viewport();
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(20, 20),
                            viewport->mapToGlobal(QPoint(20, 20)));
  QCoreApplication::sendEvent(viewport, &request);

  // The view's items, then the regions' tools and commands, undo and redo.
  EXPECT_EQ(texts, QStringList({"別ウィンドウで表示",
                                "1:1",
                                "全体",
                                "25%",
                                "33%",
                                "50%",
                                "67%",
                                "200%",
                                "300%",
                                "400%",
                                "600%",
                                "800%",
                                "1200%",
                                "1600%",
                                "表示スケール",
                                "エクスポート...",
                                "選択・移動",
                                "矩形",
                                "円",
                                "楕円",
                                "円環",
                                "多角形",
                                "線",
                                "点",
                                "背景に指定",
                                "除外に指定",
                                "削除",
                                "元に戻す",
                                "やり直し"}));
  EXPECT_EQ(checked, QStringLiteral("200%") + QStringLiteral("選択・移動"));
  const QSize room = form->ScrollBoxEx1->maximumViewportSize();
  EXPECT_DOUBLE_EQ(form->ZoomFactor(1), std::min(room.width() / 640.0, room.height() / 480.0));
}

// Turned on again after the views were zoomed apart, synchronisation brings
// the others to the zoom and offsets of the next box scrolled.
TEST_F(ZoomTest, SyncTurnedOnAlignsZoomAtTheNextScroll) {
  SyncOff();
  form->ZoomIn(1);
  form->ZoomIn(1);
  form->ZoomOut(3);
  Click(form->RadioButton15);
  EXPECT_EQ(Factors(), (std::array<double, 3>{3, 1, 2.0 / 3}));
  form->ScrollBoxEx1->setFocus();
  QTest::keyClick(form->ScrollBoxEx1, Qt::Key_PageDown);
  EXPECT_EQ(Factors(), (std::array<double, 3>{3, 3, 3}));
  for (TScrollBoxEx* box : Boxes()) {
    EXPECT_EQ(box->VertPosition(), form->ScrollBoxEx1->VertPosition());
    EXPECT_GT(box->VertPosition(), 0);
  }
}

// Zoom only changes what the view shows: the picture, and so a saved BMP,
// stays the 640 x 480 render.
TEST_F(ZoomTest, PictureAndSavedBmpIgnoreZoom) {
  CountPlane plane;
  plane.Set(5, 5, 200);
  form->Workspace.Plane1 = plane;
  form->Workspace.Plane2 = CountPlane{};
  Click(form->Button3);  // Image 3 := the sum
  const std::vector<std::uint8_t> atActualSize = PictureBytes(*form->Image3);
  for (int i = 0; i < 3; ++i) form->ZoomIn(3);
  EXPECT_EQ(PictureBytes(*form->Image3), atActualSize);
  const QString saved = QString::fromStdString(folder.File("zoomed.bmp"));
  dialogs.SaveAnswers.push_back(saved);
  Click(form->Button9);
  const QImage read(saved);
  ASSERT_EQ(read.size(), QSize(640, 480));
  EXPECT_EQ(read.convertToFormat(QImage::Format_BGR888),
            form->Image3->Picture().Image().convertToFormat(QImage::Format_BGR888));
}

// Enlarged, each picture pixel is an even square of its own colour.
TEST_F(ZoomTest, EnlargedPixelsAreSharpSquares) {
  CountPlane plane;
  plane.Set(2, 1, 255);  // white on black, beside black pixels
  form->Workspace.Plane3 = plane;
  Click(form->RadioButton10);  // black background: renders view 3
  form->ZoomIn(3);
  form->ZoomIn(3);
  form->ZoomIn(3);
  ASSERT_EQ(form->ZoomFactor(3), 4);
  const QImage shown = form->Image3->grab(QRect(0, 0, 16, 8)).toImage();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool photon = x / 4 == 1 && y / 4 == 0;
      EXPECT_EQ(shown.pixelColor(x, y), photon ? QColor(Qt::white) : QColor(Qt::black))
          << x << "," << y;
    }
}

// Reduced, a lone photon stays in sight at every step and at the fit: the
// screen pixel that covers it is lit, whatever its place.
TEST_F(ZoomTest, LonePhotonsStayVisibleWhenReduced) {
  const QPoint photons[] = {{1, 1}, {2, 2}, {322, 241}, {639, 3}, {640, 480}, {5, 479}};
  CountPlane plane;
  for (const QPoint& p : photons) plane.Set(p.x(), p.y(), 255);
  form->Workspace.Plane3 = plane;
  Click(form->RadioButton10);  // black background: renders view 3

  auto expectAllInSight = [&] {
    const double factor = form->ZoomFactor(3);
    const QImage shown = form->Image3->grab().toImage();
    const int width = shown.width(), height = shown.height();
    ASSERT_EQ(width, ZoomedLength(640, factor));
    int lit = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) lit += shown.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_LE(lit, 4 * static_cast<int>(std::size(photons))) << "factor " << factor;
    for (const QPoint& p : photons) {
      const int x = (p.x() - 1) * width / 640, y = (p.y() - 1) * height / 480;
      EXPECT_EQ(shown.pixelColor(x, y), QColor(Qt::white))
          << "photon " << p.x() << "," << p.y() << " factor " << factor;
    }
  };
  form->ZoomToFit(3);
  expectAllInSight();
  form->ZoomActualSize(3);
  int steps = 0;
  while (form->ZoomFactor(3) > MinZoom) {
    form->ZoomOut(3);
    expectAllInSight();
    ++steps;
  }
  EXPECT_EQ(steps, 4);

  // A render at a reduction (a setting changed) draws the reduced view anew.
  Click(form->RadioButton9);  // white background
  const QImage shown = form->Image3->grab().toImage();
  EXPECT_EQ(shown.pixelColor(shown.width() / 2 + 10, 10), QColor(Qt::white));
}

// Reduced to 25 %, each screen pixel shows the largest count of its 4 x 4
// block in the view's colours: the worked intensities and pixel colours of
// the count-to-colour rule, with the block's other pixels dimmer.
TEST_F(ZoomTest, ReducedPixelsShowTheBlockMaximumInTheViewsColours) {
  struct Row {
    std::uint16_t count;
    int shifter;
    Background background;
    ColorMode mode;
    QColor shown;  // red, green, blue
  };
  const Row rows[] = {
      {1, 1, Background::White, ColorMode::BW, QColor(128, 128, 128)},
      {2, 1, Background::Black, ColorMode::Blue, QColor(0, 0, 255)},
      {15, 4, Background::White, ColorMode::Blue, QColor(0, 0, 240)},
      {127, 7, Background::Black, ColorMode::BW, QColor(254, 254, 254)},
      {1, 9, Background::White, ColorMode::BW, QColor(255, 255, 255)},
      {1, 9, Background::Black, ColorMode::BW, QColor(0, 0, 0)},
      {2, 9, Background::White, ColorMode::Blue, QColor(0, 0, 1)},
      {16, 12, Background::Black, ColorMode::BW, QColor(1, 1, 1)},
      {4095, 12, Background::Black, ColorMode::Blue, QColor(0, 0, 255)},
      {255, 16, Background::White, ColorMode::Blue, QColor(255, 255, 255)},
      {256, 16, Background::Black, ColorMode::Blue, QColor(0, 0, 1)},
      {65535, 16, Background::Black, ColorMode::BW, QColor(255, 255, 255)},
      {0, 8, Background::White, ColorMode::Blue, QColor(255, 255, 255)},
      {0, 8, Background::Black, ColorMode::Blue, QColor(0, 0, 0)},
  };
  while (form->ZoomFactor(3) > 0.25) form->ZoomOut(3);
  ASSERT_EQ(form->ZoomFactor(3), 0.25);
  const QPoint block(2, 3);  // picture pixels [9..12, 13..16]
  for (const Row& row : rows) {
    CountPlane plane;
    for (int y = 13; y <= 16; ++y)
      for (int x = 9; x <= 12; ++x) plane.Set(x, y, row.count / 2);
    plane.Set(11, 14, row.count);
    form->Workspace.Plane3 = plane;
    form->Workspace.SettingsOf(3) = {row.background, row.mode, row.shifter};
    form->RenderView(3);
    const QImage shown = form->Image3->grab(QRect(block, QSize(1, 1))).toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), row.shown)
        << "count " << row.count << " shifter " << row.shifter;
  }
}

}  // namespace
}  // namespace tkv::ui::testing
