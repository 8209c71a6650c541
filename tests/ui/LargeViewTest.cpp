// The large view of an image: opened by a double-click or the context menu,
// fitted to its window, zoomed around the mouse, dragged, its readout, its
// following of a running difference, several at once and closing; the
// display scales of the large and the main views; keys on the view under the
// mouse and the focus frame.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWheelEvent>
#include <random>

#include "core/DisplayScale.h"
#include "core/ZoomSteps.h"
#include "tests/support/LiteralSubtraction.h"
#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ColourBar.h"
#include "ui/LargeView.h"
#include "ui/PixelReadout.h"
#include "ui/ScrollBoxEx.h"
#include "ui/ViewBitmap.h"
#include "ui/ViewDecoration.h"
#include "ui/ZoomController.h"

namespace tkv::ui::testing {
namespace {

CountPlane Poisson(double mean, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  return tkv::testing::PoissonImage(mean, random);
}

// The picture a plane gives under a display scale, 640 x 480 x 3 bytes.
std::vector<std::uint8_t> Scaled(const CountPlane& plane, const ViewSettings& settings,
                                 const DisplayScale& scale) {
  std::vector<std::uint8_t> bytes(PlaneSize * 3);
  RenderPlaneScaled(plane, settings, scale, {bytes.data(), PlaneWidth * 3});
  return bytes;
}

// Red, green and blue of picture pixel [x, y] (plane numbering, from 1).
std::array<int, 3> ColourAt(const TImage& image, int x, int y) {
  const QColor c = image.Picture().Image().pixelColor(x - 1, y - 1);
  return {c.red(), c.green(), c.blue()};
}

void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held,
               QPoint at) {
  QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

class LargeViewTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    for (ViewId view = 1; view <= ViewCount; ++view)
      PlaneOf(form->Workspace, view) = Poisson(0.5 * view, 20 + view);
    for (ViewId view = 1; view <= ViewCount; ++view) form->RenderView(view);
  }

  std::array<TScrollBoxEx*, 3> Boxes() const {
    return {form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3};
  }

  LargeView* Open(ViewId view) {
    LargeView* large = form->OpenLargeView(view);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(large));
    return large;
  }

  static std::vector<std::uint8_t> Shown(const LargeView& large) {
    return PictureBytes(*large.Controls().Image);
  }
};

TEST_F(LargeViewTest, DoubleClickOpensThatImage) {
  for (ViewId view = 1; view <= ViewCount; ++view) {
    SCOPED_TRACE(view);
    QTest::mouseDClick(Boxes()[view - 1]->viewport(), Qt::LeftButton, {}, QPoint(40, 50));
    const std::vector<LargeView*> open = form->LargeViews();
    ASSERT_EQ(open.size(), std::size_t(view));
    EXPECT_EQ(open.back()->Image(), view);
    EXPECT_EQ(Shown(*open.back()), Rendered(PlaneOf(form->Workspace, view), ViewSettings{}));
  }
  // A double-click with another button opens none.
  SendMouse(Boxes()[0]->viewport(), QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::MiddleButton,
            QPoint(40, 50));
  EXPECT_EQ(form->LargeViews().size(), 3u);
}

TEST_F(LargeViewTest, ContextMenuOpensIt) {
  ASSERT_TRUE(
      PickFromContextMenu(form->ScrollBoxEx2->viewport(), QStringLiteral("別ウィンドウで表示")));
  ASSERT_EQ(form->LargeViews().size(), 1u);
  EXPECT_EQ(form->LargeViews()[0]->Image(), 2);
}

// The image fills the window: fitted at the start and again at each resize
// until zoomed otherwise.
TEST_F(LargeViewTest, FillsTheWindowAsItIsResized) {
  LargeView* large = Open(1);
  ZoomController& zoom = large->Zoom();
  auto fit = [&] {
    const QSize room = large->Controls().Box->maximumViewportSize();
    return FitZoom(room.width(), room.height(), PlaneWidth, PlaneHeight);
  };
  EXPECT_DOUBLE_EQ(zoom.Factor(1), fit());
  const double before = zoom.Factor(1);
  large->resize(1200, 950);
  ASSERT_TRUE(QTest::qWaitFor([&] { return large->size() == QSize(1200, 950); }));
  EXPECT_GT(zoom.Factor(1), before);
  EXPECT_DOUBLE_EQ(zoom.Factor(1), fit());

  zoom.ZoomActualSize(1);
  large->resize(700, 600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return large->size() == QSize(700, 600); }));
  EXPECT_EQ(zoom.Factor(1), 1);
}

TEST_F(LargeViewTest, CtrlWheelZoomsAroundTheMouse) {
  LargeView* large = Open(3);
  large->Zoom().SetFactor(1, 2.0);
  QWidget* viewport = large->Controls().Box->viewport();
  const QPoint at(210, 170);
  const std::optional<QPoint> before = large->Readout().PixelAt(3, at);
  ASSERT_TRUE(before);
  QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(viewport, &wheel);
  EXPECT_EQ(large->Zoom().Factor(1), 3);
  EXPECT_EQ(large->Readout().PixelAt(3, at), before);
}

struct PanCase {
  const char* name;
  Qt::MouseButton button;
  bool space;
  bool pans;
};

class LargeViewPan : public LargeViewTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(LargeViewPan, DragMovesTheImage) {
  const PanCase& c = GetParam();
  LargeView* large = Open(1);
  large->Zoom().SetFactor(1, 4.0);
  TScrollBoxEx* box = large->Controls().Box;
  box->SetHorzPosition(500);
  box->SetVertPosition(400);
  QWidget* viewport = box->viewport();
  if (c.space) QTest::keyPress(box, Qt::Key_Space);
  SendMouse(viewport, QEvent::MouseButtonPress, c.button, c.button, {300, 300});
  SendMouse(viewport, QEvent::MouseMove, Qt::NoButton, c.button, {250, 280});
  SendMouse(viewport, QEvent::MouseMove, Qt::NoButton, c.button, {200, 250});
  SendMouse(viewport, QEvent::MouseButtonRelease, c.button, Qt::NoButton, {200, 250});
  if (c.space) QTest::keyRelease(box, Qt::Key_Space);
  EXPECT_EQ(box->HorzPosition(), c.pans ? 600 : 500);
  EXPECT_EQ(box->VertPosition(), c.pans ? 450 : 400);
}

INSTANTIATE_TEST_SUITE_P(Drags, LargeViewPan,
                         ::testing::Values(PanCase{"middle", Qt::MiddleButton, false, true},
                                           PanCase{"space_left", Qt::LeftButton, true, true},
                                           PanCase{"left_alone", Qt::LeftButton, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LargeViewTest, ReadoutInTheStatusBar) {
  PlaneOf(form->Workspace, 1).Set(1, 1, 7);
  PlaneOf(form->Workspace, 2).Set(1, 1, 8);
  PlaneOf(form->Workspace, 3).Set(1, 1, 9);
  LargeView* large = Open(2);
  large->Zoom().SetFactor(1, 1.0);
  large->Controls().Box->SetHorzPosition(0);
  large->Controls().Box->SetVertPosition(0);
  SendMouse(large->Controls().Box->viewport(), QEvent::MouseMove, Qt::NoButton, Qt::NoButton,
            {0, 0});
  const PlaneStatsText stats = FormatPlaneStats(ComputePlaneStats(form->Workspace.Plane2));
  EXPECT_EQ(Utf8(large->Readout().text()),
            "[1, 480] 1:7 2:8 3:9  非0点数" + stats.Count + " 総フォトン数" + stats.Total);
}

// Between two scans of a difference the large view of Image 3 shows the
// partial result, while view 3 of the main window waits for the end.
TEST_F(LargeViewTest, FollowsARunningDifference) {
  const CountPlane one = Poisson(2.0, 9);
  const CountPlane two = Poisson(0.5, 10);
  form->Workspace.Plane1 = one;
  form->Workspace.Plane2 = two;
  ClearPlane(form->Workspace.Plane3);
  form->RenderView(3);
  LargeView* large = Open(3);

  tkv::testing::LiteralSubtraction literal(10);
  CountPlane plane3, plane4;
  literal.Start(one, two, plane3, plane4);
  literal.Scan(plane3, plane4);
  const CountPlane afterOneScan = plane3;

  bool followed = false;
  Post([&] {
    followed = QTest::qWaitFor([&] { return Shown(*large) == Rendered(afterOneScan, {}); });
  });
  form->Edit1->setText(QStringLiteral("10"));
  form->Button4->click();
  EXPECT_TRUE(followed);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return Shown(*large) == Rendered(form->Workspace.Plane3, {}); }));
  // It follows the view's settings as well.
  Click(form->RadioButton10);  // black background
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return Shown(*large) ==
           Rendered(form->Workspace.Plane3, {Background::Black, ColorMode::BW, DefaultShifter});
  }));
}

// Nothing is checked again while nothing changed.
TEST_F(LargeViewTest, RedrawsOnlyWhenThePlaneChanged) {
  LargeView* large = Open(1);
  const int renders = large->RenderCount();
  EXPECT_FALSE(large->Follow());
  EXPECT_EQ(large->RenderCount(), renders);
  form->Workspace.Plane1.Set(5, 5, 1000);
  EXPECT_TRUE(large->Follow());
  EXPECT_EQ(large->RenderCount(), renders + 1);
}

TEST_F(LargeViewTest, SeveralOpenAndClosingLosesNothing) {
  const ImageWorkspace before = form->Workspace;
  LargeView* first = Open(1);
  LargeView* second = Open(3);
  LargeView* third = Open(3);
  EXPECT_EQ(form->LargeViews(), (std::vector<LargeView*>{first, second, third}));
  second->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->LargeViews().size() == 2; }));
  EXPECT_EQ(form->LargeViews(), (std::vector<LargeView*>{first, third}));
  EXPECT_EQ(form->Workspace.Plane1, before.Plane1);
  EXPECT_EQ(form->Workspace.Plane3, before.Plane3);
  EXPECT_EQ(PictureBytes(*form->Image3), Rendered(before.Plane3, ViewSettings{}));
  // The others go on following.
  form->Workspace.Plane3.Set(9, 9, 60000);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return Shown(*third) == Rendered(form->Workspace.Plane3, {}); }));
  // Closing the main window closes them.
  form->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->LargeViews().empty(); }));
}

// The large view's menu sets its scale and map; the colour bar shows the
// rule's labels; the main view keeps its own.
TEST_F(LargeViewTest, ScaleAndColourMapOfTheLargeView) {
  CountPlane& plane = form->Workspace.Plane1;
  ClearPlane(plane);
  plane.Set(10, 10, 400);
  plane.Set(20, 20, 100);
  form->RenderView(1);
  LargeView* large = Open(1);
  QWidget* viewport = large->Controls().Box->viewport();
  EXPECT_TRUE(PickFromContextMenu(viewport, QStringLiteral("平方根")));
  EXPECT_TRUE(PickFromContextMenu(viewport, QStringLiteral("viridis")));
  const DisplayScale expected{ScaleKind::SquareRoot, ColourMap::Viridis, ScaleLimits::Full};
  EXPECT_EQ(large->Scale(), expected);
  EXPECT_EQ(Shown(*large), Scaled(plane, {}, expected));
  // sqrt over 0..400: count 100 is level round(255 * 0.5) = 128, viridis
  // entry 128 (33, 145, 140); 400 is the last entry; 0 the first. The bar's
  // labels are the range's ends, 0 and 400.
  EXPECT_EQ(ColourAt(*large->Controls().Image, 20, 20), (std::array<int, 3>{33, 145, 140}));
  EXPECT_EQ(ColourAt(*large->Controls().Image, 10, 10), (std::array<int, 3>{253, 231, 37}));
  EXPECT_EQ(ColourAt(*large->Controls().Image, 1, 1), (std::array<int, 3>{68, 1, 84}));
  EXPECT_EQ(large->Bar().Labels().front(), 0);
  EXPECT_EQ(large->Bar().Labels().back(), 400);
  EXPECT_EQ(large->Decoration().Caption(), QStringLiteral("sqrt 0..400 viridis"));
  EXPECT_EQ(PictureBytes(*form->Image1), Rendered(plane, {}));
  EXPECT_TRUE(form->DisplayScaleOf(1).IsShifterRule());
}

// A range typed into its dialog; a cancelled dialog changes nothing.
TEST_F(LargeViewTest, TypedRange) {
  LargeView* large = Open(2);
  QWidget* viewport = large->Controls().Box->viewport();
  dialogs.RangeAnswers = {std::nullopt, CountRange{2, 6}};
  EXPECT_TRUE(PickFromContextMenu(viewport, QStringLiteral("範囲を入力...")));
  EXPECT_TRUE(large->Scale().IsShifterRule());
  EXPECT_TRUE(PickFromContextMenu(viewport, QStringLiteral("範囲を入力...")));
  EXPECT_TRUE(dialogs.RangeAnswers.empty());
  const DisplayScale expected{ScaleKind::Linear, ColourMap::Grey, ScaleLimits::Typed, 2, 6};
  EXPECT_EQ(large->Scale(), expected);
  EXPECT_EQ(Shown(*large), Scaled(form->Workspace.Plane2, {}, expected));
}

// A main view shows its scale and saves what it shows; a background, colour
// or shifter brings back the view's own rule byte for byte.
TEST_F(LargeViewTest, MainViewScaleShownSavedAndReset) {
  CountPlane& plane = form->Workspace.Plane3;
  const DisplayScale scale{ScaleKind::Logarithmic, ColourMap::Heat, ScaleLimits::Percentile};
  form->SetDisplayScale(3, scale);
  EXPECT_EQ(PictureBytes(*form->Image3), Scaled(plane, {}, scale));
  EXPECT_FALSE(form->DecorationOf(3).Caption().isEmpty());
  EXPECT_EQ(form->DecorationOf(1).Caption(), QString());

  Click(form->RadioButton14);  // save as BMP
  const QString saved = QString::fromStdString(folder.File("scaled.bmp"));
  dialogs.SaveAnswers.push_back(saved);
  Click(form->Button9);
  EXPECT_EQ(ViewBmpPixels(tkv::testing::ReadBytes(saved.toStdString())), Scaled(plane, {}, scale));
  // A large view opened now starts at the view's curve and map, over the
  // range that shows single photons.
  DisplayScale singlePhotons = scale;
  singlePhotons.Limits = ScaleLimits::SinglePhoton;
  EXPECT_EQ(Open(3)->Scale(), singlePhotons);

  struct Reset {
    const char* name;
    QRadioButton* button;
    ViewSettings settings;
  };
  for (const Reset& reset :
       {Reset{"black", form->RadioButton10, {Background::Black, ColorMode::BW, 8}},
        Reset{"blue", form->RadioButton12, {Background::Black, ColorMode::Blue, 8}}}) {
    SCOPED_TRACE(reset.name);
    form->SetDisplayScale(3, scale);
    Click(reset.button);
    EXPECT_TRUE(form->DisplayScaleOf(3).IsShifterRule());
    EXPECT_EQ(PictureBytes(*form->Image3), Rendered(plane, reset.settings));
    EXPECT_EQ(form->DecorationOf(3).Caption(), QString());
  }
}

TEST_F(LargeViewTest, ScaleChosenFromTheMainViewsMenu) {
  EXPECT_TRUE(PickFromContextMenu(form->ScrollBoxEx1->viewport(), QStringLiteral("ヒート")));
  const DisplayScale expected{ScaleKind::Linear, ColourMap::Heat, ScaleLimits::Full};
  EXPECT_EQ(form->DisplayScaleOf(1), expected);
  EXPECT_EQ(PictureBytes(*form->Image1), Scaled(form->Workspace.Plane1, {}, expected));
  EXPECT_TRUE(
      PickFromContextMenu(form->ScrollBoxEx1->viewport(), QStringLiteral("シフター (標準)")));
  EXPECT_EQ(PictureBytes(*form->Image1), Rendered(form->Workspace.Plane1, {}));
}

// Ctrl +, − and 0 zoom the view under the mouse, whichever has the focus;
// with the mouse over no view, the focused one.
TEST_F(LargeViewTest, KeysZoomTheViewUnderTheMouse) {
  Click(form->RadioButton16);  // not synchronised
  QWidget* over = form->ScrollBoxEx1->viewport();
  QCursor::setPos(over->mapToGlobal(QPoint(50, 50)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ViewUnderMouse() == 1; }));
  form->ScrollBoxEx2->setFocus();
  QTest::keyClick(form->ScrollBoxEx2, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(form->ZoomFactor(1), 2);
  EXPECT_EQ(form->ZoomFactor(2), 1);
  // The focus on a button: the keys still reach the view under the mouse.
  form->Button4->setFocus();
  QTest::keyClick(form->Button4, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(form->ZoomFactor(1), 1);
  QTest::keyClick(form->Button4, Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(form->Button4, Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(form->ZoomFactor(1), 1);
  EXPECT_EQ(form->ZoomFactor(3), 1);
}

// The focused view has a frame drawn over the edge of its viewport; the
// others have none.
TEST_F(LargeViewTest, FocusFrame) {
  auto edge = [](QWidget* viewport) {
    return viewport->grab().toImage().pixelColor(1, viewport->height() / 2);
  };
  const QColor highlight = form->palette().highlight().color();
  form->activateWindow();
  for (ViewId focused = 1; focused <= ViewCount; ++focused) {
    SCOPED_TRACE(focused);
    Boxes()[focused - 1]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Boxes()[focused - 1]->hasFocus(); }));
    for (ViewId view = 1; view <= ViewCount; ++view) {
      EXPECT_EQ(form->DecorationOf(view).Framed(), view == focused);
      EXPECT_EQ(edge(Boxes()[view - 1]->viewport()) == highlight, view == focused) << view;
    }
  }
}

}  // namespace
}  // namespace tkv::ui::testing
