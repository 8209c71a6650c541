// Makes the README's pictures of measuring: the two sample images opened and
// subtracted, regions drawn on view 1 with the mouse (a box on the brightest
// spot, a circle, a line across it and a background box), and then the main
// window, the "測定" window's table, histogram and profile pages, and a large
// view of Image 1 with its colour bar and brightness and contrast panel.
// Writes PREFIX-views.png, PREFIX-table.png, PREFIX-histogram.png,
// PREFIX-profile.png and PREFIX-large-view.png. Needs a display;
// scripts/measurement-screenshots.sh runs it under Xvfb.

#include <QApplication>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "tests/ui/UiTestSupport.h"
#include "ui/LargeView.h"
#include "ui/MeasurementWindow.h"
#include "ui/RegionList.h"
#include "ui/RegionOverlay.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"
#include "ui/Toolkit.h"

namespace {

QPoint Brightest(const tkv::CountPlane& plane) {
  const std::uint16_t* counts = plane.Data();
  const int index = static_cast<int>(std::max_element(counts, counts + tkv::PlaneSize) - counts);
  return {index % tkv::PlaneWidth, index / tkv::PlaneWidth};
}

// Chooses a region item of the view's context menu, as a user would.
void Choose(tkv::ui::RegionOverlay& overlay, const QString& text) {
  QMenu menu;
  overlay.FillMenu(menu, {1, 1});
  for (QAction* action : menu.actions())
    if (action->text() == text) action->trigger();
}

void Drag(QWidget* viewport, QPoint from, QPoint to) {
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  QTest::mouseMove(viewport, to);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setFont(tkv::ui::FormFont());
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PREFIX IMAGE1.tkv IMAGE2.tkv\n", argv[0]);
    return 2;
  }
  const QString prefix = QString::fromLocal8Bit(argv[1]);
  tkv::ui::testing::FakeDialogs dialogs;
  tkv::ui::TForm1 form(dialogs);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  dialogs.OpenAnswers = {QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])};
  form.Button1->click();
  form.Button2->click();
  for (tkv::ui::TComboBox* combo : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) {
    combo->SetItemIndex(2);
    emit combo->Select();
  }
  form.RadioButton2->click();
  form.RadioButton6->click();
  form.RadioButton10->click();
  form.Edit1->setText(QStringLiteral("5"));
  form.Button4->click();

  // The views scrolled so that the brightest spot is in sight, and regions
  // drawn around it on view 1.
  const QPoint spot = Brightest(form.Workspace.Plane1);
  const QPoint corner(std::clamp(spot.x() - 150, 0, 640 - 340),
                      std::clamp(spot.y() - 120, 0, 480 - 260));
  form.ScrollBoxEx1->SetHorzPosition(corner.x());
  form.ScrollBoxEx1->SetVertPosition(corner.y());
  emit form.ScrollBoxEx1->OnScroll(form.ScrollBoxEx1);
  QWidget* viewport = form.ScrollBoxEx1->viewport();
  tkv::ui::RegionOverlay& overlay = *form.OverlayOf(1);
  const QPoint at = spot - corner;
  Choose(overlay, QStringLiteral("矩形"));
  Drag(viewport, at - QPoint(12, 12), at + QPoint(12, 12));
  Choose(overlay, QStringLiteral("円"));
  Drag(viewport, at + QPoint(70, 40), at + QPoint(85, 40));
  Choose(overlay, QStringLiteral("線"));
  Drag(viewport, at - QPoint(60, 2), at + QPoint(60, 2));
  Choose(overlay, QStringLiteral("矩形"));
  Drag(viewport, at + QPoint(-120, -100), at + QPoint(-80, -60));
  Choose(overlay, QStringLiteral("選択・移動"));
  form.Regions().SetBackground(3, true);
  form.Regions().Select(0);
  form.Regions().Replace(0, tkv::Region(form.Regions().Regions()[0].Geometry, "spot"));

  form.Measure1->trigger();
  tkv::ui::MeasurementWindow& window = *form.Measurement();
  window.resize(window.width(), 600);  // as wide as its tables
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  bool ok = form.grab().save(prefix + QStringLiteral("-views.png"), "PNG");
  const char* pages[] = {"-table.png", "-histogram.png", "-profile.png"};
  for (int page = 0; page < 3; ++page) {
    if (page == 2) {  // the line's profile, five pixels wide
      form.Regions().Select(2);
      tkv::Region line = form.Regions().Regions()[2];
      std::get<tkv::LineShape>(line.Geometry).Width = 5;
      form.Regions().Replace(2, line);
    }
    window.Tabs()->setCurrentIndex(page);
    window.Update();
    QTest::qWait(200);
    ok = window.grab().save(prefix + QString::fromLatin1(pages[page]), "PNG") && ok;
  }
  // Image 1 in a large view at the range that shows single photons, its
  // brightness and contrast panel open.
  tkv::ui::LargeView& large = *form.OpenLargeView(1);
  large.SetScale(
      {tkv::ScaleKind::SquareRoot, tkv::ColourMap::Viridis, tkv::ScaleLimits::SinglePhoton});
  large.ToggleBrightnessContrast();
  large.resize(1000, 560);
  if (!QTest::qWaitForWindowExposed(&large)) return 1;
  QTest::qWait(200);
  ok = large.grab().save(prefix + QStringLiteral("-large-view.png"), "PNG") && ok;
  if (!ok) {
    std::fprintf(stderr, "cannot write the pictures %s-*.png\n", argv[1]);
    return 1;
  }
  return 0;
}
