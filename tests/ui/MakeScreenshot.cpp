// Makes the README's screenshot: the main window with the two sample images
// opened through its "FileOpen" buttons (the file dialogs answered by a
// script), view settings chosen, a difference computed, the views zoomed and
// the mouse over a pixel of view 3, and Image 3 open in a large view beside
// the window, in the asinh scale with viridis. Writes the pictures of both
// windows, side by side, to the PNG file named on the command line. Needs a display;
// scripts/screenshot.sh runs it under Xvfb.

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "tests/ui/UiTestSupport.h"
#include "ui/LargeView.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"
#include "ui/Toolkit.h"

namespace {

// The pixel of the plane with the largest count, 0-based.
QPoint Brightest(const tkv::CountPlane& plane) {
  const std::uint16_t* counts = plane.Data();
  const int index = static_cast<int>(std::max_element(counts, counts + tkv::PlaneSize) - counts);
  return {index % tkv::PlaneWidth, index / tkv::PlaneWidth};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setFont(tkv::ui::FormFont());
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT.png IMAGE1.tkv IMAGE2.tkv\n", argv[0]);
    return 2;
  }
  const QString one = QString::fromLocal8Bit(argv[2]), two = QString::fromLocal8Bit(argv[3]);

  tkv::ui::testing::FakeDialogs dialogs;
  tkv::ui::TForm1 form(dialogs);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;

  dialogs.OpenAnswers = {one, two};
  form.Button1->click();
  form.Button2->click();
  // Bright spots on black: shifter 3 in every view (picked as a user would).
  for (tkv::ui::TComboBox* combo : {form.ComboBox1, form.ComboBox2, form.ComboBox3}) {
    combo->SetItemIndex(2);
    emit combo->Select();
  }
  form.RadioButton2->click();
  form.RadioButton6->click();
  form.RadioButton10->click();
  form.RadioButton12->click();
  form.Edit1->setText(QStringLiteral("5"));
  form.Button4->click();

  // Views 1 and 2 reduced to the whole image, view 3 enlarged on a spot, and
  // the mouse over one of its pixels so that the readout line shows it.
  form.ZoomToFit(1);
  form.RadioButton16->click();  // zoom view 3 alone
  form.ZoomActualSize(3);
  for (int i = 0; i < 2; ++i) form.ZoomIn(3);
  const QPoint spot = Brightest(form.Workspace.Plane1);
  form.ScrollBoxEx3->SetHorzPosition(3 * spot.x() - 180);
  form.ScrollBoxEx3->SetVertPosition(3 * spot.y() - 130);
  form.RadioButton15->click();
  QWidget* viewport = form.ScrollBoxEx3->viewport();
  const QPoint at(180, 130);
  QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::qWait(100);  // the boxes drop their scroll bars

  // Image 3 in a large view, stretched between the 0.5 % and 99.5 % points
  // of its counts by asinh and coloured by viridis.
  tkv::ui::LargeView* large = form.OpenLargeView(3);
  large->resize(740, 560);
  large->SetScale({tkv::ScaleKind::Asinh, tkv::ColourMap::Viridis, tkv::ScaleLimits::SinglePhoton});
  if (!QTest::qWaitForWindowExposed(large)) return 1;
  QTest::qWait(100);
  QWidget* largeViewport = large->Controls().Box->viewport();
  const QPoint onSpot(largeViewport->width() / 2, largeViewport->height() / 2);
  QMouseEvent hover(QEvent::MouseMove, onSpot, largeViewport->mapToGlobal(onSpot), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(largeViewport, &hover);

  const QPixmap main = form.grab();
  const QPixmap beside = large->grab();
  constexpr int gap = 8;
  QImage both(main.width() + gap + beside.width(), std::max(main.height(), beside.height()),
              QImage::Format_RGB32);
  both.fill(QColor(64, 64, 64));
  {
    QPainter painter(&both);
    painter.drawPixmap(0, 0, main);
    painter.drawPixmap(main.width() + gap, 0, beside);
  }
  if (!both.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %s %s\n", argv[1], qPrintable(form.Label4->Caption()),
              qPrintable(form.Label5->Caption()));
  return 0;
}
