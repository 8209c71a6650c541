// The regions drawn on the views and the "測定" window: the overlays over the
// three pictures, their items in the views' context menus, the menu item
// that opens the window, and the readout's region name.

#include <QAction>
#include <QMenuBar>

#include "ui/ImageViewer1.h"
#include "ui/MeasurementWindow.h"
#include "ui/PixelReadout.h"
#include "ui/RegionCommands.h"
#include "ui/RegionList.h"
#include "ui/RegionOverlay.h"
#include "ui/ScrollBoxEx.h"
#include "ui/ViewBitmap.h"
#include "ui/ZoomController.h"

namespace tkv::ui {

void TForm1::CreateRegionTools() {
  regions_ = new RegionList(this);
  regions_->setObjectName(QStringLiteral("RegionList"));
  const std::array<std::pair<TScrollBoxEx*, TImage*>, ViewCount> views = {
      {{ScrollBoxEx1, Image1}, {ScrollBoxEx2, Image2}, {ScrollBoxEx3, Image3}}};
  for (std::size_t i = 0; i < views.size(); ++i) {
    auto [box, image] = views[i];
    overlays_[i] = new RegionOverlay(image, box->viewport(), box, *regions_);
  }
  readout_->SetRegions(regions_);
  InstallRegionHistoryKeys(*this, *regions_);

  Measure1 = MainMenu1->addAction(QStringLiteral("測定"));
  Measure1->setObjectName(QStringLiteral("Measure1"));
  connect(Measure1, &QAction::triggered, this, [this] { guard_.Run([this] { Measure1Click(); }); });
}

RegionOverlay* TForm1::OverlayOf(ViewId view) const {
  // View numbers start at 1 and the array at 0, so view 3 reads slot 2. A number that is no view
  // gives nullptr, which callers must expect.
  return IsViewId(view) ? overlays_[view - 1] : nullptr;
}

MeasurementWindow* TForm1::Measurement() {
  // Built at the first request and kept in measurement_. Loading a work file also comes through
  // here, so the window can exist before Measure1Click has ever shown it. CurrentWork tests
  // measurement_ itself, so saving does not create one.
  if (!measurement_) {
    measurement_ = new MeasurementWindow(
        Workspace, *regions_, [this] { return ImageThreeIsDifference(); }, dialogs_, this);
    measurement_->SetImageTitles([this](ViewId view) { return TitleOfImage(view); });
    measurement_->OnSaveWork = [this] { guard_.Run([this] { SaveWork(); }); };
    measurement_->OnLoadWork = [this] { guard_.Run([this] { LoadWork(); }); };
  }
  return measurement_;
}

void TForm1::Measure1Click() {
  MeasurementWindow* window = Measurement();
  window->show();
  window->raise();
  window->activateWindow();
}

bool TForm1::ImageThreeIsDifference() const {
  // True while a difference is running, and afterwards for as long as Image 3's plane keeps the
  // revision noted in differenceRevision_. With 7 noted and the plane at 8, the answer is false
  // unless a run is under way.
  return differenceRunning_ || differenceRevision_ == Workspace.Plane3.Revision();
}

}  // namespace tkv::ui
