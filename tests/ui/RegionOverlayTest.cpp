// Regions drawn on the views with real mouse events: each shape, on a zoomed
// and scrolled view, shown on all three views, selected, moved, resized,
// deleted, marked as background; the context menu's items; the readout's
// region name; and a left click with no tool doing nothing but focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/RegionPixels.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/LargeView.h"
#include "ui/RegionList.h"
#include "ui/RegionOverlay.h"
#include "ui/ScrollBoxEx.h"
#include "ui/ViewBitmap.h"
#include "ui/ZoomController.h"

namespace tkv::ui::testing {
namespace {

class RegionOverlayTest : public FormTest {
 protected:
  TScrollBoxEx* Box(ViewId view) const {
    return std::array{form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3}[view - 1];
  }
  TImage* Image(ViewId view) const {
    return std::array{form->Image1, form->Image2, form->Image3}[view - 1];
  }
  QWidget* Viewport(ViewId view) const { return Box(view)->viewport(); }

  void Drag(ViewId view, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(Viewport(view), Qt::LeftButton, keys, from);
    // QTest::mouseMove sends no modifiers: the moves go as events of their own.
    for (QPoint at : {(from + to) / 2, to}) {
      QMouseEvent move(QEvent::MouseMove, at, Viewport(view)->mapToGlobal(at), Qt::NoButton,
                       Qt::LeftButton, keys);
      QCoreApplication::sendEvent(Viewport(view), &move);
    }
    QTest::mouseRelease(Viewport(view), Qt::LeftButton, keys, to);
  }
  void ClickAt(ViewId view, QPoint at) {
    QTest::mouseClick(Viewport(view), Qt::LeftButton, {}, at);
  }

  void ChooseMenuItem(ViewId view, QPoint at, const QString& text) {
    ChooseRegionMenuItem(*form, view, at, text);
  }

  const std::vector<Region>& Regions() { return form->Regions().Regions(); }

  // Whether the view shows something other than its white picture at `at`,
  // a point of the picture control.
  bool Marked(ViewId view, QPoint at) {
    const QImage shown = Image(view)->grab(QRect(at, QSize(1, 1))).toImage();
    return shown.pixelColor(0, 0) != QColor(Qt::white);
  }
};

struct DrawCase {
  const char* Name;
  const char16_t* Tool;
  double Zoom;
  QPoint Scroll;
  QPoint From, To;
  Shape Expected;
  Qt::KeyboardModifiers Keys = {};
};

class DrawShapeTest : public RegionOverlayTest, public ::testing::WithParamInterface<DrawCase> {};

// At 1:1 and unscrolled, viewport point (px, py) is image point
// (px + 0.5, 480.5 - py): the left edge of pixel px + 1, the top edge of the
// pixels at y = 480 - py.
const DrawCase kDrawCases[] = {
    {"Box", u"矩形", 1, {0, 0}, {100, 50}, {140, 80}, BoxShape{{120.5, 415.5}, 40, 30, 0}},
    {"BoxDraggedUpwards",
     u"矩形",
     1,
     {0, 0},
     {140, 80},
     {100, 50},
     BoxShape{{120.5, 415.5}, 40, 30, 0}},
    {"Circle", u"円", 1, {0, 0}, {200, 100}, {210, 100}, CircleShape{{200.5, 380.5}, 10}},
    {"Line", u"線", 1, {0, 0}, {10, 10}, {60, 40}, LineShape{{10.5, 470.5}, {60.5, 440.5}, 1}},
    // Zoomed to 200 % and scrolled 100 screen pixels right: viewport x 50 is
    // picture x 150, image x 75.5.
    {"BoxZoomedAndScrolled",
     u"矩形",
     2,
     {100, 0},
     {50, 50},
     {90, 70},
     BoxShape{{85.5, 450.5}, 20, 10, 0}},
    // At 50 % a screen pixel is two image pixels.
    {"CircleReduced", u"円", 0.5, {0, 0}, {100, 100}, {100, 110}, CircleShape{{200.5, 280.5}, 20}},
    // A rim 10.3 pixels from the centre gives a radius of 10.5, a whole half
    // pixel as the centre is; with Shift held it stays as drawn.
    {"CircleRadiusSnaps",
     u"円",
     1,
     {0, 0},
     {200, 100},
     {210, 102},
     CircleShape{{200.5, 380.5}, 10}},
    {"CircleRadiusSnapsToHalves",
     u"円",
     1,
     {0, 0},
     {200, 100},
     {207, 108},
     CircleShape{{200.5, 380.5}, 10.5}},
    // Zoomed to 400 %, a screen pixel is a quarter of an image pixel: Shift
    // keeps the quarters.
    {"CircleWithShiftIsFree",
     u"円",
     4,
     {0, 0},
     {400, 400},
     {401, 400},
     CircleShape{{100.5, 380.5}, 0.25},
     Qt::ShiftModifier},
    {"EllipseFromItsCentre",
     u"楕円",
     1,
     {0, 0},
     {200, 100},
     {230, 90},
     EllipseShape{{200.5, 380.5}, 30, 10, 0}},
    {"AnnulusFromItsCentre",
     u"円環",
     1,
     {0, 0},
     {200, 100},
     {200, 121},
     AnnulusShape{{200.5, 380.5}, 10.5, 21}},
};

TEST_P(DrawShapeTest, LeftDragDrawsTheShapeAtImageCoordinates) {
  const DrawCase& c = GetParam();
  // The zoom of all three views (synchronised), then the scroll offset.
  while (form->ZoomFactor(1) > c.Zoom + 1e-9) form->ZoomOut(1);
  while (form->ZoomFactor(1) < c.Zoom - 1e-9) form->ZoomIn(1);
  ASSERT_DOUBLE_EQ(form->ZoomFactor(1), c.Zoom);
  Box(1)->SetHorzPosition(c.Scroll.x());
  Box(1)->SetVertPosition(c.Scroll.y());
  ASSERT_EQ(Box(1)->HorzPosition(), c.Scroll.x());

  ChooseMenuItem(1, {5, 5}, QString::fromUtf16(c.Tool));
  Drag(1, c.From, c.To, c.Keys);
  ASSERT_EQ(Regions().size(), 1u);
  EXPECT_EQ(Regions()[0].Geometry, c.Expected);
  EXPECT_EQ(form->Regions().Selected(), std::optional<std::size_t>(0));
}

INSTANTIATE_TEST_SUITE_P(Shapes, DrawShapeTest, ::testing::ValuesIn(kDrawCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RegionOverlayTest, PolygonTakesClicksAndClosesByDoubleClickOrEnter) {
  ChooseMenuItem(2, {5, 5}, QStringLiteral("多角形"));
  ClickAt(2, {10, 10});
  ClickAt(2, {60, 10});
  EXPECT_TRUE(Regions().empty()) << "two vertices are no polygon yet";
  ClickAt(2, {30, 50});
  QTest::mouseDClick(Viewport(2), Qt::LeftButton, {}, {30, 50});
  ASSERT_EQ(Regions().size(), 1u);
  EXPECT_EQ(Regions()[0].Geometry,
            Shape(PolygonShape{{{10.5, 470.5}, {60.5, 470.5}, {30.5, 430.5}}}));

  ClickAt(2, {100, 100});
  ClickAt(2, {140, 100});
  ClickAt(2, {140, 140});
  ClickAt(2, {100, 140});
  Box(2)->setFocus();
  QTest::keyClick(Box(2), Qt::Key_Return);
  ASSERT_EQ(Regions().size(), 2u);
  EXPECT_EQ(std::get<PolygonShape>(Regions()[1].Geometry).Vertices.size(), 4u);

  // Esc drops a polygon being drawn.
  ClickAt(2, {200, 200});
  ClickAt(2, {220, 200});
  QTest::keyClick(Box(2), Qt::Key_Escape);
  ClickAt(2, {200, 220});
  ClickAt(2, {220, 220});
  QTest::keyClick(Box(2), Qt::Key_Return);
  EXPECT_EQ(Regions().size(), 2u);

  // So does choosing another tool on another view.
  ClickAt(2, {200, 200});
  ClickAt(2, {220, 200});
  ChooseMenuItem(1, {5, 5}, QStringLiteral("矩形"));
  EXPECT_FALSE(form->OverlayOf(2)->DrawingPolygon());
}

TEST_F(RegionOverlayTest, AClickWithoutDragDrawsNothing) {
  ChooseMenuItem(1, {5, 5}, QStringLiteral("矩形"));
  ClickAt(1, {50, 50});
  ChooseMenuItem(1, {5, 5}, QStringLiteral("円"));
  ClickAt(1, {50, 50});
  EXPECT_TRUE(Regions().empty());
}

TEST_F(RegionOverlayTest, AClickPutsAPointOnThePixelUnderIt) {
  ChooseMenuItem(1, {5, 5}, QStringLiteral("点"));
  // Screen (30, 40) at 1:1 is image (30.5, 440.5): the corner of four
  // pixels, rounded to the centre of pixel [31, 441].
  ClickAt(1, {30, 40});
  ASSERT_EQ(Regions().size(), 1u);
  EXPECT_EQ(Regions()[0].Geometry, Shape(PointShape{{31, 441}}));
  EXPECT_TRUE(Marked(2, {30, 36})) << "its cross shows on the other views";

  // Selected and dragged by its cross, it moves to another pixel centre.
  ChooseMenuItem(1, {5, 5}, QStringLiteral("選択・移動"));
  form->Regions().Select(std::nullopt);
  Drag(1, {31, 39}, {41, 59});
  EXPECT_EQ(Regions()[0].Geometry, Shape(PointShape{{41, 421}}));
}

TEST_F(RegionOverlayTest, EllipseAndAnnulusHandlesResize) {
  // At 1:1 image y 380.5 is screen y 100.
  form->Regions().Add(Region(EllipseShape{{100.5, 380.5}, 20, 10, 0}));
  // Its handles: the end of its own x axis at screen (120, 100), the end of
  // its y axis at screen (100, 90).
  Drag(1, {120, 100}, {130, 100});
  Drag(1, {100, 90}, {101, 84});
  EXPECT_EQ(Regions()[0].Geometry, Shape(EllipseShape{{100.5, 380.5}, 30, 16, 0}));

  form->Regions().Add(Region(AnnulusShape{{300.5, 380.5}, 10, 20}));
  Drag(1, {310, 100}, {305, 100});  // the inner rim
  Drag(1, {320, 100}, {340, 100});  // the outer rim
  EXPECT_EQ(Regions()[1].Geometry, Shape(AnnulusShape{{300.5, 380.5}, 5, 40}));
  Drag(1, {305, 100}, {360, 100});  // the inner rim stays inside the outer one
  EXPECT_EQ(Regions()[1].Geometry, Shape(AnnulusShape{{300.5, 380.5}, 39.5, 40}));
}

TEST_F(RegionOverlayTest, ExclusionsAreMarkedFromTheMenuAndDrawnRed) {
  form->Regions().Add(Region(BoxShape{{50.5, 430.5}, 20, 20, 0}));  // at screen (50, 50)
  form->Regions().Select(std::nullopt);
  ChooseMenuItem(2, {50, 50}, QStringLiteral("除外に指定"));
  ASSERT_TRUE(Regions()[0].Exclude);
  // Its left side at screen x 40: reddish on every view.
  for (ViewId view = 1; view <= 3; ++view) {
    const QImage shown = Image(view)->grab().toImage();
    bool red = false;
    for (int y = 40; y <= 60; ++y) {
      const QColor c = shown.pixelColor(40, y);
      red = red || (c.red() > 200 && c.green() < 100 && c.blue() < 100);
    }
    EXPECT_TRUE(red) << view;
  }
  ChooseMenuItem(2, {50, 50}, QStringLiteral("除外に指定"));
  EXPECT_FALSE(Regions()[0].Exclude) << "chosen again, the mark goes";
}

TEST_F(RegionOverlayTest, ARegionShowsOnAllThreeViewsAtTheSameImagePlace) {
  ChooseMenuItem(3, {5, 5}, QStringLiteral("矩形"));
  Drag(3, {100, 50}, {140, 80});
  ASSERT_EQ(Regions().size(), 1u);
  for (ViewId view = 1; view <= 3; ++view) {
    SCOPED_TRACE(view);
    EXPECT_TRUE(Marked(view, {100, 65})) << "left side";
    EXPECT_TRUE(Marked(view, {120, 80})) << "bottom side";
    EXPECT_FALSE(Marked(view, {120, 65})) << "inside stays as drawn";
    EXPECT_FALSE(Marked(view, {300, 200}));
  }
  // Zoomed to 200 %, the sides are twice as far from the picture's corner.
  while (form->ZoomFactor(1) < 2 - 1e-9) form->ZoomIn(1);
  ASSERT_DOUBLE_EQ(form->ZoomFactor(2), 2);
  for (ViewId view = 1; view <= 3; ++view) {
    SCOPED_TRACE(view);
    EXPECT_TRUE(Marked(view, {200, 130}));
    EXPECT_FALSE(Marked(view, {100, 65}));
  }
}

TEST_F(RegionOverlayTest, SelectMoveResizeAndDelete) {
  ChooseMenuItem(1, {5, 5}, QStringLiteral("矩形"));
  Drag(1, {100, 50}, {140, 80});
  ChooseMenuItem(1, {5, 5}, QStringLiteral("選択・移動"));
  form->Regions().Select(std::nullopt);

  // A press inside selects, a drag moves by whole half pixels (down the
  // screen is down the image's y).
  Drag(2, {120, 65}, {130, 75});
  ASSERT_EQ(form->Regions().Selected(), std::optional<std::size_t>(0));
  EXPECT_EQ(Regions()[0].Geometry, Shape(BoxShape{{130.5, 405.5}, 40, 30, 0}));

  // The corner handle at image (150.5, 390.5) resizes; the opposite corner
  // (110.5, 420.5) stays.
  Drag(3, {150, 90}, {160, 110});
  EXPECT_EQ(Regions()[0].Geometry, Shape(BoxShape{{135.5, 395.5}, 50, 50, 0}));

  // A click beside any region selects none, and then Delete deletes nothing.
  ClickAt(1, {300, 200});
  EXPECT_EQ(form->Regions().Selected(), std::nullopt);
  Box(1)->setFocus();
  QTest::keyClick(Box(1), Qt::Key_Delete);
  EXPECT_EQ(Regions().size(), 1u);

  ClickAt(1, {135, 85});
  QTest::keyClick(Box(1), Qt::Key_Delete);
  EXPECT_TRUE(Regions().empty());
}

TEST_F(RegionOverlayTest, CircleAndLineHandlesResize) {
  // At 1:1 image y 380.5 is screen y 100.
  form->Regions().Add(Region(CircleShape{{100.5, 380.5}, 10}));
  // The rim handle to the right of the centre.
  Drag(1, {110, 100}, {120, 100});
  EXPECT_EQ(Regions()[0].Geometry, Shape(CircleShape{{100.5, 380.5}, 20}));
  form->Regions().Add(Region(LineShape{{10.5, 280.5}, {60.5, 280.5}, 3}));
  Drag(1, {60, 200}, {60, 240});
  EXPECT_EQ(Regions()[1].Geometry, Shape(LineShape{{10.5, 280.5}, {60.5, 240.5}, 3}));
}

TEST_F(RegionOverlayTest, ContextMenuMarksBackgroundAndDeletes) {
  form->Regions().Add(Region(BoxShape{{50.5, 430.5}, 20, 20, 0}));  // at screen (50, 50)
  form->Regions().Add(Region(CircleShape{{200.5, 380.5}, 10}));     // at screen (200, 100)
  form->Regions().Select(std::nullopt);
  ChooseMenuItem(2, {50, 50}, QStringLiteral("背景に指定"));
  EXPECT_TRUE(Regions()[0].Background);
  EXPECT_FALSE(Regions()[1].Background);
  ChooseMenuItem(2, {50, 50}, QStringLiteral("背景に指定"));
  EXPECT_FALSE(Regions()[0].Background) << "chosen again, the mark goes";
  ChooseMenuItem(3, {200, 100}, QStringLiteral("削除"));
  ASSERT_EQ(Regions().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<BoxShape>(Regions()[0].Geometry));
}

TEST_F(RegionOverlayTest, TheViewsContextMenuOffersZoomAndRegionItems) {
  QStringList texts;
  QTimer::singleShot(0, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions()) texts << action->text();
      menu->close();
    }
  });
  const QPoint at(40, 40);
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, Viewport(1)->mapToGlobal(at));
  QCoreApplication::sendEvent(Viewport(1), &request);
  for (const char16_t* text : {u"1:1", u"全体", u"矩形", u"円", u"楕円", u"円環", u"多角形", u"線",
                               u"点", u"背景に指定", u"除外に指定", u"削除"})
    EXPECT_TRUE(texts.contains(QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
}

TEST_F(RegionOverlayTest, WithoutAToolALeftClickOnlyFocuses) {
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->Button1->setFocus();
  ClickAt(2, {100, 100});
  EXPECT_TRUE(Regions().empty());
  EXPECT_EQ(QApplication::focusWidget(), Box(2));
  Drag(2, {100, 100}, {150, 150});
  EXPECT_TRUE(Regions().empty());
}

TEST_F(RegionOverlayTest, ALargeViewShowsDrawsAndNamesTheSameRegions) {
  LargeView* large = form->OpenLargeView(2);
  ASSERT_NE(large, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
  // At 1:1 and unscrolled, like a main view.
  large->Zoom().SetFactor(1, 1, QPoint(0, 0));
  large->Controls().Box->SetHorzPosition(0);
  large->Controls().Box->SetVertPosition(0);
  ASSERT_NE(large->Overlay(), nullptr);
  QWidget* viewport = large->Controls().Box->viewport();

  // A region drawn on a main view shows on the large view...
  ChooseMenuItem(1, {5, 5}, QStringLiteral("矩形"));
  Drag(1, {100, 50}, {140, 80});
  const QImage shown = large->Controls().Image->grab().toImage();
  EXPECT_NE(shown.pixelColor(100, 65), QColor(Qt::white));
  EXPECT_EQ(shown.pixelColor(120, 65), QColor(Qt::white));

  // ... and one drawn on the large view is the same list's.
  QTest::mousePress(viewport, Qt::LeftButton, {}, {200, 100});
  QTest::mouseMove(viewport, {210, 120});
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, {210, 120});
  ASSERT_EQ(Regions().size(), 2u);
  EXPECT_EQ(Regions()[1].Geometry, Shape(BoxShape{{205.5, 370.5}, 10, 20, 0}));
  EXPECT_TRUE(Marked(3, {200, 110})) << "and shows on the main views";
}

TEST_F(RegionOverlayTest, ReadoutNamesTheRegionUnderTheMouse) {
  auto* readout = form->findChild<QLabel*>(QStringLiteral("PixelReadout"));
  ASSERT_NE(readout, nullptr);
  form->Regions().Add(Region(BoxShape{{20.5, 460.5}, 10, 10, 0}, "star"));
  form->Regions().Add(Region(BoxShape{{100.5, 460.5}, 10, 10, 0}));
  const struct {
    QPoint At;         // at 1:1 the pixel [x + 1, 480 - y]
    const char* Ends;  // nullptr: outside every region
  } cases[] = {{{15, 15}, "  領域 1 (star)"},
               {{24, 24}, "  領域 1 (star)"},
               {{95, 15}, "  領域 2"},
               {{25, 25}, nullptr},
               {{14, 14}, nullptr}};
  for (const auto& c : cases) {
    QMouseEvent move(QEvent::MouseMove, c.At, Viewport(1)->mapToGlobal(c.At), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(1), &move);
    const std::string text = readout->text().toStdString();
    if (c.Ends) {
      EXPECT_TRUE(text.ends_with(c.Ends)) << text;
    } else {
      EXPECT_EQ(text.find("領域"), std::string::npos) << text;  // no region named
    }
  }
}

}  // namespace
}  // namespace tkv::ui::testing
