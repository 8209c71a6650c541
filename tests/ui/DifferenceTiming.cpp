// Times the difference command of the main window against the subtraction
// engine alone on a run of many short scans: Image 2 holds 3,000 photons in
// one pixel over a low background, so the run makes 3,001 scans at distance
// 10, nearly all of them handling a single pixel. What the command adds per
// scan (progress labels, pending events) shows here. With --large-view,
// Image 3 is open in a large view during the runs, which follows the run.
// With "--measure table" (or histogram, profile) the 測定 window is open on
// that page with 20 regions, following Image 3 through the run.
// Needs a display:
//   xvfb-run -a build/release/tests/ui/ui_difference_timing [--large-view | --measure PAGE]

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "arith/PhotonSubtraction.h"
#include "tests/support/RandomImages.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/LargeView.h"
#include "ui/MeasurementWindow.h"
#include "ui/RegionList.h"
#include "ui/StdControls.h"
#include "ui/Toolkit.h"

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  using namespace tkv;
  std::mt19937_64 random(42);
  const CountPlane one = tkv::testing::PoissonImage(0.5, random);
  CountPlane two = tkv::testing::PoissonImage(0.05, random);
  two.Set(320, 240, 3000);

  ui::testing::FakeDialogs dialogs;
  ui::TForm1 form(dialogs);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.Workspace.Plane1 = one;
  form.Workspace.Plane2 = two;
  if (argc > 1 && std::strcmp(argv[1], "--large-view") == 0) {
    if (!QTest::qWaitForWindowExposed(form.OpenLargeView(3))) return 1;
    std::printf("Image 3 open in a large view\n");
  }

  const char* page = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--measure") == 0) page = argv[i + 1];
  if (page) {
    // 20 boxes of 40 x 30 in a grid over the image, the first a line.
    for (int i = 0; i < 20; ++i) {
      const double x = 60.5 + (i % 5) * 120, y = 50.5 + (i / 5) * 110;
      form.Regions().Add(i == 0 ? Region(LineShape{{x - 20, y}, {x + 20, y}, 3})
                                : Region(BoxShape{{x, y}, 40, 30, 0}));
    }
    form.Regions().Select(0);
    form.Measure1->trigger();
    const int tab = std::strcmp(page, "histogram") == 0 ? 1
                    : std::strcmp(page, "profile") == 0 ? 2
                                                        : 0;
    form.Measurement()->Tabs()->setCurrentIndex(tab);
    if (!QTest::qWaitForWindowExposed(form.Measurement())) return 1;
    std::printf("measurement window open on page %d with 20 regions\n", tab);
  }

  constexpr int kRuns = 15;
  std::vector<double> engine, command, events, render;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer timer;
    timer.start();
    {
      auto plane3 = std::make_unique<CountPlane>(), plane4 = std::make_unique<CountPlane>();
      PhotonSubtraction alone(10);
      alone.Start(one, two, *plane3, *plane4);
      while (!alone.Scan(*plane3, *plane4)) {
      }
    }
    engine.push_back(timer.nsecsElapsed() / 1e6);

    timer.start();
    form.Button4->click();
    command.push_back(timer.nsecsElapsed() / 1e6);

    // Its parts: the pending-event runs alone, and the redraw of view 3.
    timer.start();
    for (int scan = 0; scan < 3001; ++scan) ui::ProcessMessages();
    events.push_back(timer.nsecsElapsed() / 1e6);
    timer.start();
    form.RenderView(3);
    render.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::printf("engine alone:  %.3f ms (median of %d)\n", Median(engine), kRuns);
  std::printf("Button4Click:  %.3f ms (median of %d), %s, %s\n", Median(command), kRuns,
              form.Label4->Caption().toUtf8().constData(),
              form.Label5->Caption().toUtf8().constData());
  std::printf("ratio:         %.2f\n", Median(command) / Median(engine));
  std::printf("of which: 3,001 pending-event runs %.3f ms, view 3 redrawn %.3f ms\n",
              Median(events), Median(render));
  if (page)
    std::printf("measurement tables worked out %llu times in all\n",
                static_cast<unsigned long long>(form.Measurement()->UpdateCount()));
  return 0;
}
