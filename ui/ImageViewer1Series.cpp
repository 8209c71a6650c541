// The "系列" window: the menu item that opens it, and the sums of frames it
// puts into Image 1 or Image 2 as loaded images.

#include <QAction>
#include <QMenuBar>

#include "core/PlaneStats.h"
#include "ui/ImageViewer1.h"
#include "ui/RegionList.h"
#include "ui/SeriesWindow.h"

namespace tkv::ui {

void TForm1::CreateSeriesTools() {
  Series1 = MainMenu1->addAction(QStringLiteral("系列…"));
  Series1->setObjectName(QStringLiteral("Series1"));
  connect(Series1, &QAction::triggered, this, [this] { guard_.Run([this] { Series1Click(); }); });
}

SeriesWindow* TForm1::Series() {
  if (!series_) {
    // Dereferences regions_, so CreateRegionTools must have run before the first request for this
    // window.
    series_ = new SeriesWindow(
        *regions_, dialogs_,
        [this](ViewId view, const CountPlane& counts, const HeaderBlock& header,
               const QString& name) {
          guard_.Run([&] { ShowSeriesSum(view, counts, header, name); });
        },
        this);
  }
  return series_;
}

void TForm1::Series1Click() {
  SeriesWindow* window = Series();
  window->show();
  window->raise();
  window->activateWindow();
}

void TForm1::ShowSeriesSum(ViewId view, const CountPlane& counts, const HeaderBlock& header,
                           const QString& name) {
  // Image 3 is not a target for a sum; a request for it leaves the workspace and the views
  // untouched.
  if (view != 1 && view != 2) return;
  // The plane is filled first because the rendering and the statistics below both read it from the
  // workspace, not from counts.
  CopyPlane(counts, PlaneOf(Workspace, view));
  // The workspace's one Header follows Image 1, so a sum put into Image 2 leaves it as it was.
  if (view == 1) Workspace.Header = header;
  (view == 1 ? Workspace.File1Name : Workspace.File2Name) = name.toStdString();
  RenderView(view);
  ShowStats(view, ComputePlaneStats(PlaneOf(Workspace, view)));
  ShowFileName(view, name);
}

}  // namespace tkv::ui
