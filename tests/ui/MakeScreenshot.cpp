// Makes the README's screenshot: the main window with two generated images
// opened through its "FileOpen" buttons (the file dialogs answered by a
// script), view settings chosen, a difference computed, the views zoomed and
// the mouse over a pixel of view 3. Writes the
// window's picture to the PNG file named on the command line. Needs a display;
// scripts/screenshot.sh runs it under Xvfb.

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <random>

#include "ScrollBoxEx.h"
#include "StdControls.h"
#include "Toolkit.h"
#include "UiTestSupport.h"

namespace {

using tkv::CountPlane;

// Photons of a few bright spots over a faint background.
CountPlane Spots(std::mt19937_64& random, double background, double brightness) {
  CountPlane plane;
  std::poisson_distribution<int> noise(background);
  struct Spot {
    double x, y, radius;
  };
  const Spot spots[] = {{90, 80, 22},   {200, 140, 35}, {290, 70, 15},
                        {130, 220, 18}, {300, 210, 26}, {450, 300, 30}};
  for (int y = 1; y <= tkv::PlaneHeight; ++y)
    for (int x = 1; x <= tkv::PlaneWidth; ++x) {
      double mean = 0;
      for (const Spot& s : spots) {
        const double d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
        mean += brightness * std::exp(-d2 / (2 * s.radius * s.radius));
      }
      const int count = noise(random) + std::poisson_distribution<int>(mean + 1e-9)(random);
      plane.Set(x, y, static_cast<std::uint16_t>(std::min(count, 65535)));
    }
  return plane;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setFont(tkv::ui::FormFont());
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  tkv::testing::TempFolder folder;
  std::mt19937_64 random(2003);
  tkv::HeaderBlock header{};
  const std::string one = folder.File("sample1.tkv"), two = folder.File("sample2.tkv");
  tkv::WriteTkvFile(one, header, Spots(random, 0.3, 6.0));
  tkv::WriteTkvFile(two, header, Spots(random, 0.3, 2.0));

  tkv::ui::testing::FakeDialogs dialogs;
  tkv::ui::TForm1 form(dialogs);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;

  dialogs.OpenAnswers = {QString::fromStdString(one), QString::fromStdString(two)};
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
  form.ScrollBoxEx3->SetHorzPosition(3 * 200 - 180);
  form.ScrollBoxEx3->SetVertPosition(3 * 140 - 130);
  form.RadioButton15->click();
  QWidget* viewport = form.ScrollBoxEx3->viewport();
  const QPoint at(180, 130);
  QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::qWait(100);  // the boxes drop their scroll bars

  if (!form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %s %s\n", argv[1], qPrintable(form.Label4->Caption()),
              qPrintable(form.Label5->Caption()));
  return 0;
}
