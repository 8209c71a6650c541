// Pictures that tell the truth: colour bars whose ends are the colours the
// view draws for their counts, the single-photon range, the brightness and
// contrast panel of a large view, its title, Esc from every window, and the
// kind of file each dialog asks for.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>

#include "core/ColourBarAxis.h"
#include "core/DisplayScale.h"
#include "core/Histogram.h"
#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BrightnessContrast.h"
#include "ui/ColourBar.h"
#include "ui/LargeView.h"
#include "ui/MeasurementCharts.h"
#include "ui/MeasurementWindow.h"
#include "ui/RangeHistogram.h"
#include "ui/RegionList.h"
#include "ui/RegionOverlay.h"
#include "ui/ScreenRefresh.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui::testing {
namespace {

QColor Colour(const Pixel& p) {
  return QColor(p.Red, p.Green, p.Blue);
}

// The colour the view's picture shows at the first pixel holding `count`.
std::optional<QColor> DrawnColourOf(const TImage& image, const CountPlane& plane,
                                    std::uint16_t count) {
  for (int i = 0; i < PlaneSize; ++i)
    if (plane.Data()[i] == count)
      return image.Picture().Image().pixelColor(i % PlaneWidth, i / PlaneWidth);
  return std::nullopt;
}

class PicturesTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Poisson counts of mean 2, every count from 0 to 300 along the last row
    // and the saturation counts of shifters 9 and 12, so that each end of
    // every bar below is a count some pixel holds.
    std::mt19937_64 random(71);
    CountPlane plane = tkv::testing::PoissonImage(2.0, random);
    for (int x = 1; x <= 301; ++x) plane.Set(x, PlaneHeight, static_cast<std::uint16_t>(x - 1));
    plane.Set(1, PlaneHeight - 1, SaturationCount(9));
    plane.Set(2, PlaneHeight - 1, SaturationCount(12));
    form->Workspace.Plane1 = plane;
    form->RenderView(1);
  }

  LargeView* Open(ViewId view) {
    LargeView* large = form->OpenLargeView(view);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(large));
    return large;
  }
};

struct BarCase {
  std::string name;
  DisplayScale scale;
  ViewSettings settings;
};

std::vector<BarCase> EveryScale() {
  std::vector<BarCase> cases;
  for (int shifter : {1, 3, 8, 9, 12})
    for (Background background : {Background::White, Background::Black})
      for (ColorMode mode : {ColorMode::BW, ColorMode::Blue})
        cases.push_back({"shifter" + std::to_string(shifter) +
                             (background == Background::White ? "_white" : "_black") +
                             (mode == ColorMode::BW ? "_bw" : "_blue"),
                         DisplayScale{},
                         {background, mode, shifter}});
  const std::pair<ScaleKind, const char*> kinds[] = {{ScaleKind::Linear, "linear"},
                                                     {ScaleKind::SquareRoot, "sqrt"},
                                                     {ScaleKind::Logarithmic, "log"},
                                                     {ScaleKind::Asinh, "asinh"}};
  const std::pair<ColourMap, const char*> maps[] = {
      {ColourMap::Grey, "grey"}, {ColourMap::Heat, "heat"}, {ColourMap::Viridis, "viridis"}};
  const std::pair<ScaleLimits, const char*> limits[] = {{ScaleLimits::Full, "full"},
                                                        {ScaleLimits::Percentile, "percentile"},
                                                        {ScaleLimits::SinglePhoton, "single"},
                                                        {ScaleLimits::Typed, "typed"}};
  for (const auto& [kind, kindName] : kinds)
    for (const auto& [map, mapName] : maps)
      for (const auto& [limit, limitName] : limits)
        cases.push_back({std::string(kindName) + "_" + mapName + "_" + limitName,
                         {kind, map, limit, 2, 40},
                         ViewSettings{}});
  return cases;
}

// For every scale and colour map, and the shifter rule at every setting: the
// bar's top and bottom rows are the colours the view draws for the counts at
// its ends, which its labels name; the square below is the colour of 0.
TEST_F(PicturesTest, ColourBarEndsAreTheColoursTheViewDraws) {
  LargeView* large = Open(1);
  const CountPlane& plane = form->Workspace.Plane1;
  for (const BarCase& c : EveryScale()) {
    SCOPED_TRACE(c.name);
    form->Workspace.SettingsOf(1) = c.settings;
    large->SetScale(c.scale);
    large->Follow();
    ColourBar& bar = large->Bar();
    const ColourBarAxis axis = bar.Axis();
    const CountRange range = ScaleRange(c.scale, plane.Data(), PlaneSize);
    if (c.scale.IsShifterRule())
      EXPECT_EQ(axis.Ends, (CountRange{1, SaturationCount(c.settings.Shifter)}));
    else
      EXPECT_EQ(axis.Ends, range);
    ASSERT_GE(bar.Labels().size(), 2u);
    EXPECT_EQ(bar.Labels().front(), axis.Ends.Low);
    EXPECT_EQ(bar.Labels().back(), axis.Ends.High);

    const QImage shown = bar.grab().toImage();
    const QRect strip = bar.Strip();
    const int x = strip.center().x();
    const TImage& picture = *large->Controls().Image;
    EXPECT_EQ(shown.pixelColor(x, strip.top()), DrawnColourOf(picture, plane, axis.Ends.High));
    EXPECT_EQ(shown.pixelColor(x, strip.bottom()), DrawnColourOf(picture, plane, axis.Ends.Low));
    const QRect zero = bar.ZeroSwatch();
    if (axis.Ends.Low == 0) {
      EXPECT_TRUE(zero.isEmpty());
    } else {
      ASSERT_FALSE(zero.isEmpty());
      EXPECT_EQ(shown.pixelColor(zero.center()), DrawnColourOf(picture, plane, 0));
    }
  }
}

// The range "自動 (単一光子を表示)" from the view's menu draws a count of 1
// at least a quarter of the colour map away from the background, for every
// curve and map; a large view opened on a stretched view starts with it.
TEST_F(PicturesTest, SinglePhotonRangeSetsOnePhotonApart) {
  LargeView* large = Open(1);
  QWidget* viewport = large->Controls().Box->viewport();
  for (const char* map : {"グレー", "ヒート", "viridis"}) {
    for (const char* kind : {"リニア", "平方根", "対数", "asinh"}) {
      SCOPED_TRACE(std::string(map) + " " + kind);
      ASSERT_TRUE(PickFromContextMenu(viewport, QString::fromUtf8(map)));
      ASSERT_TRUE(PickFromContextMenu(viewport, QString::fromUtf8(kind)));
      ASSERT_TRUE(PickFromContextMenu(viewport, QStringLiteral("自動 (単一光子を表示)")));
      EXPECT_EQ(large->Scale().Limits, ScaleLimits::SinglePhoton);
      const DisplayRule::Palette palette = ColourMapPalette(large->Scale().Map);
      auto place = [&](std::uint16_t count) {
        const std::optional<QColor> drawn =
            DrawnColourOf(*large->Controls().Image, form->Workspace.Plane1, count);
        for (int level = 0; level < 256; ++level)
          if (drawn && Colour(palette[level]) == *drawn) return level;
        return -1;
      };
      const int background = place(0);
      ASSERT_EQ(background, 0);
      EXPECT_GE(place(1) - background, 0.25 * 255);
    }
  }

  // The main view on a stretch: a double-click opens a large view on the
  // single-photon range of the same curve and map.
  ASSERT_TRUE(PickFromContextMenu(form->ScrollBoxEx1->viewport(), QStringLiteral("平方根")));
  ASSERT_TRUE(PickFromContextMenu(form->ScrollBoxEx1->viewport(), QStringLiteral("ヒート")));
  QTest::mouseDClick(form->ScrollBoxEx1->viewport(), Qt::LeftButton, {}, QPoint(40, 50));
  ASSERT_EQ(form->LargeViews().size(), 2u);
  EXPECT_EQ(form->LargeViews().back()->Scale(),
            (DisplayScale{ScaleKind::SquareRoot, ColourMap::Heat, ScaleLimits::SinglePhoton}));
  // On the shifter rule it starts on the shifter rule, as before.
  QTest::mouseDClick(form->ScrollBoxEx2->viewport(), Qt::LeftButton, {}, QPoint(40, 50));
  EXPECT_TRUE(form->LargeViews().back()->Scale().IsShifterRule());
}

// The panel opens from the menu and by Ctrl+Shift+C; dragging a handle with
// the mouse redraws the view at every step, before the button is released;
// the numbers, "自動" and "リセット" set the range too.
TEST_F(PicturesTest, BrightnessContrastPanelRedrawsLive) {
  LargeView* large = Open(1);
  QWidget* viewport = large->Controls().Box->viewport();
  ASSERT_TRUE(PickFromContextMenu(viewport, QStringLiteral("明るさ・コントラスト...")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return large->PanelDock()->isVisible(); }));
  BrightnessContrast& panel = large->Panel();
  RangeHistogram& histogram = *panel.Histogram();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(large));
  // On the shifter rule (8) the handles mark the bar's counts, 1 and 255.
  EXPECT_EQ(histogram.Range(), (CountRange{1, 255}));
  EXPECT_EQ(panel.Low()->value(), 1);
  EXPECT_EQ(panel.High()->value(), 255);

  const int y = histogram.Plot().center().y();
  const CountPlane& plane = form->Workspace.Plane1;
  QTest::mousePress(&histogram, Qt::LeftButton, {}, QPoint(histogram.XOf(255), y));
  QTest::mouseMove(&histogram, QPoint(histogram.XOf(120), y));
  const int moved = histogram.CountAtX(histogram.XOf(120));
  const DisplayScale during{ScaleKind::Linear, ColourMap::Grey, ScaleLimits::Typed, 1,
                            static_cast<std::uint16_t>(moved)};
  EXPECT_EQ(large->Scale(), during) << "redrawn while the button is held";
  std::vector<std::uint8_t> expected(PlaneSize * 3);
  RenderPlaneScaled(plane, {}, during, {expected.data(), PlaneWidth * 3});
  EXPECT_EQ(PictureBytes(*large->Controls().Image), expected);
  QTest::mouseMove(&histogram, QPoint(histogram.XOf(600), y));
  QTest::mouseRelease(&histogram, Qt::LeftButton, {}, QPoint(histogram.XOf(600), y));
  const int high = histogram.CountAtX(histogram.XOf(600));
  EXPECT_NEAR(high, 600, 20);
  EXPECT_EQ(large->Scale().TypedHigh, high);
  EXPECT_EQ(panel.High()->value(), high);
  // The low handle, taken by pressing near it, never passes the high one.
  QTest::mousePress(&histogram, Qt::LeftButton, {}, QPoint(histogram.XOf(1), y));
  QTest::mouseMove(&histogram, QPoint(histogram.XOf(2000), y));
  QTest::mouseRelease(&histogram, Qt::LeftButton, {}, QPoint(histogram.XOf(2000), y));
  EXPECT_EQ(large->Scale().TypedLow, high - 1);
  EXPECT_EQ(large->Scale().TypedHigh, high);

  // Numbers typed into the boxes.
  panel.Low()->setFocus();
  panel.Low()->selectAll();
  QTest::keyClicks(panel.Low(), QStringLiteral("3"));
  QTest::keyClick(panel.Low(), Qt::Key_Return);
  EXPECT_EQ(large->Scale().TypedLow, 3);
  EXPECT_EQ(large->Scale().TypedHigh, high);

  QTest::mouseClick(panel.Auto(), Qt::LeftButton);
  EXPECT_EQ(large->Scale().Limits, ScaleLimits::SinglePhoton);
  EXPECT_EQ(histogram.Range(), ScaleRange(large->Scale(), plane.Data(), PlaneSize));
  QTest::mouseClick(panel.Reset(), Qt::LeftButton);
  EXPECT_EQ(large->Scale().Limits, ScaleLimits::Full);
  EXPECT_EQ(histogram.Range(), (CountRange{0, SaturationCount(12)}));
  // The histogram is the image's.
  EXPECT_EQ(histogram.Top(), SaturationCount(12));

  large->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(large));
  QTest::keyClick(large->Controls().Box, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !large->PanelDock()->isVisible(); }));
}

// A large view's title names the image and its file while it shows the
// file's image; the 測定 table names the same.
TEST_F(PicturesTest, TitlesNameTheFile) {
  const std::string one = WriteImage("first frame.tkv", form->Workspace.Plane1);
  FormTest::Open(1, one);
  LargeView* large = Open(1);
  EXPECT_EQ(Utf8(large->windowTitle()), "Image 1 \u2014 first frame.tkv");
  EXPECT_EQ(Utf8(Open(3)->windowTitle()), "Image 3");

  form->Regions().Add(Region(BoxShape{{20.5, 20.5}, 10, 10, 0}));
  form->Measure1->trigger();
  MeasurementWindow* window = form->Measurement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  const QAbstractItemModel& table = *window->Table()->model();
  EXPECT_EQ(Utf8(table.data(table.index(0, 0)).toString()), "Image 1 \u2014 first frame.tkv");

  // Cleared, the image is no longer the file's.
  Click(form->Button6);
  EXPECT_TRUE(QTest::qWaitFor([&] { return large->windowTitle() == QStringLiteral("Image 1"); }));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return table.data(table.index(0, 0)).toString() == QStringLiteral("Image 1"); }));

  // Image 3 saved as TKV is named after its file.
  Click(form->Button3);
  Click(form->RadioButton13);
  dialogs.SaveAnswers.push_back(QString::fromStdString(folder.File("sum")));
  Click(form->Button9);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return form->LargeViews().back()->windowTitle() == QString::fromUtf8("Image 3 \u2014 sum.tkv");
  }));
}

// Esc stops a running difference from a large view and from the 測定
// window, as from the main window; while nothing runs it reaches the view,
// where it drops a polygon being drawn.
TEST_F(PicturesTest, EscStopsARunFromEveryWindow) {
  CountPlane one, two;
  std::fill_n(one.MutableData(), PlaneSize, 2);
  two.Set(320, 240, 40);
  form->Workspace.Plane1 = one;
  form->Workspace.Plane2 = two;
  LargeView* large = Open(3);
  form->Measure1->trigger();
  MeasurementWindow* window = form->Measurement();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

  const std::pair<const char*, QWidget*> windows[] = {{"large view", large->Controls().Box},
                                                      {"measurement", window->Table()}};
  for (const auto& [name, target] : windows) {
    SCOPED_TRACE(name);
    target->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(target->window()));
    target->setFocus();
    Post([target = target] { QTest::keyClick(target, Qt::Key_Escape); });
    Click(form->Button4);
    EXPECT_EQ(Utf8(form->Label4->Caption()), "ScanNum=1");
    EXPECT_TRUE(form->Workspace.AbortRequested);
  }

  // Idle, with the main window active: Esc drops the polygon being drawn.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QMenu menu;
  form->OverlayOf(1)->FillMenu(menu, {5, 5});
  for (QAction* action : menu.actions())
    if (action->text() == QStringLiteral("多角形")) action->trigger();
  QWidget* viewport = form->ScrollBoxEx1->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, {10, 10});
  QTest::mouseClick(viewport, Qt::LeftButton, {}, {60, 10});
  ASSERT_TRUE(form->OverlayOf(1)->DrawingPolygon());
  form->ScrollBoxEx1->setFocus();
  QTest::keyClick(form->ScrollBoxEx1, Qt::Key_Escape);
  EXPECT_FALSE(form->OverlayOf(1)->DrawingPolygon());
  EXPECT_TRUE(dialogs.Errors.empty());
}

// Each file dialog asks for its kind of file: the filters it offers and the
// extension a name without one gets.
TEST_F(PicturesTest, FileDialogsAskForTheirKind) {
  const std::string image = WriteImage("one.tkv", form->Workspace.Plane1);
  FormTest::Open(1, image);
  EXPECT_EQ(dialogs.OpenKinds.back(), FileKind::Tkv);
  Click(form->Button3);
  Click(form->RadioButton14);  // BMP
  dialogs.SaveAnswers.push_back(QString::fromStdString(folder.File("picture")));
  Click(form->Button9);
  EXPECT_EQ(dialogs.SaveKinds.back(), FileKind::Bitmap);
  EXPECT_TRUE(std::filesystem::exists(folder.File("picture.bmp")));
  Click(form->RadioButton13);  // TKV
  dialogs.SaveAnswers.push_back(QString::fromStdString(folder.File("sum")));
  Click(form->Button9);
  EXPECT_EQ(dialogs.SaveKinds.back(), FileKind::Tkv);
  dialogs.SaveAnswers.push_back(QString::fromStdString(folder.File("counts.fits")));
  form->ExportImage(1);
  EXPECT_EQ(dialogs.SaveKinds.back(), FileKind::Export);

  dialogs.Messages.clear();  // the TKV save's note on the header

  form->Regions().Add(Region(BoxShape{{20.5, 20.5}, 10, 10, 0}));
  form->Measure1->trigger();
  MeasurementWindow* window = form->Measurement();
  const struct {
    const char* name;
    std::function<void()> command;
    FileKind kind;
    const char* file;
  } saves[] = {
      {"table", [&] { window->SaveTableCsv(); }, FileKind::Table, "table.csv"},
      {"regions", [&] { window->SaveRegions(); }, FileKind::Regions, "spots.reg"},
      {"histogram picture", [&] { window->Charts()->SaveHistogramPng(); }, FileKind::Chart,
       "histogram.png"},
      {"profile data", [&] { window->Charts()->SaveProfileCsv(); }, FileKind::Table, "profile.csv"},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.name);
    const std::string file = folder.File(save.file);
    dialogs.SaveAnswers.push_back(
        QString::fromStdString(file.substr(0, file.find_last_of('.'))));  // no extension
    save.command();
    EXPECT_EQ(dialogs.SaveKinds.back(), save.kind);
    EXPECT_TRUE(std::filesystem::exists(file));
  }
  dialogs.OpenAnswers.push_back(QString::fromStdString(folder.File("spots.reg")));
  window->LoadRegions();
  EXPECT_EQ(dialogs.OpenKinds.back(), FileKind::Regions);
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(PicturesTest, FollowChecksOncePerScreenRefresh) {
  // Xvfb reports no rate of its own: 60 Hz, a check every 17 ms at most.
  const double rate = form->screen()->refreshRate();
  EXPECT_EQ(ScreenRefreshInterval(*form), static_cast<int>(std::ceil(1000.0 / rate)));
  EXPECT_GE(ScreenRefreshInterval(*form) * rate, 1000.0);
}

}  // namespace
}  // namespace tkv::ui::testing
