/*
 * Shows one line of text about the pixel under the mouse, for a set of scroll boxes that each show
 * one image. An event filter on the boxes' viewports records which view is hovered and where, and
 * Refresh rebuilds the text from those two values. Scroll bars and region changes call Refresh as
 * well, so the line stays right while the mouse rests. Plane statistics are cached per image and
 * keyed by the plane's revision.
 */
#include "ui/PixelReadout.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "core/ImageCoordinates.h"
#include "ui/RegionList.h"
#include "ui/ScrollBoxEx.h"
#include "ui/ViewBitmap.h"

namespace tkv::ui {

namespace {

QString Text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// A count of view `view`'s image, or "******" (as the labels say) for a view
// that holds no image, which is no image of zeros.
QString CountText(const ImageWorkspace& workspace, ViewId view, int x, int row) {
  return HoldsImage(workspace, view) ? QString::number(PlaneOf(workspace, view).At(x, row))
                                     : QStringLiteral("******");
}

}  // namespace

namespace {

// View ids start at 1 and the array at 0, so view 1 takes views[0].
std::vector<PixelReadout::ShownView> EachShowingItsOwn(const ViewBoxes& views) {
  std::vector<PixelReadout::ShownView> shown;
  for (ViewId view = 1; view <= ViewCount; ++view) shown.push_back({view, views[view - 1]});
  return shown;
}

}  // namespace

PixelReadout::PixelReadout(QWidget* parent, const ImageWorkspace& workspace, const ViewBoxes& views)
    : PixelReadout(parent, workspace, EachShowingItsOwn(views)) {}

PixelReadout::PixelReadout(QWidget* parent, const ImageWorkspace& workspace,
                           const std::vector<ShownView>& views)
    : QLabel(parent), workspace_(workspace), views_(views), viewports_(views.size()) {
  setTextFormat(Qt::PlainText);
  // A pixel smaller than the window's font: the longest line (every count
  // 65535) then fits the strip below Image 3.
  setStyleSheet(QStringLiteral("font-size: 11px;"));
  // viewports_[i] belongs to views_[i]; eventFilter relies on this shared index to get from a
  // viewport to its image.
  for (std::size_t i = 0; i < views_.size(); ++i) {
    const ViewBox& view = views_[i].Controls;
    QWidget* viewport = view.Box->viewport();
    viewports_[i] = viewport;
    // Without tracking, Qt sends move events only while a button is held.
    viewport->setMouseTracking(true);
    viewport->installEventFilter(this);
    // Mouse events over the picture go to the viewport, which knows the view.
    view.Image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Scrolling moves the picture under a resting mouse without a mouse move, so the stored
    // position must be looked up again.
    for (QScrollBar* bar : {view.Box->horizontalScrollBar(), view.Box->verticalScrollBar()})
      connect(bar, &QScrollBar::valueChanged, this, &PixelReadout::Refresh);
  }
}

std::optional<QPoint> PixelReadout::PixelAt(ViewId view, QPoint at) const {
  const auto shown = std::find_if(views_.begin(), views_.end(),
                                  [view](const ShownView& each) { return each.Image == view; });
  if (shown == views_.end()) return std::nullopt;
  const TImage& image = *shown->Controls.Image;
  // The picture's position carries the scroll offset: at position (-100, 0), the viewport point
  // (20, 5) is picture point (120, 5). The picture's present width and height then bring in the
  // zoom.
  const QPoint inImage = at - image.pos();
  if (!image.rect().contains(inImage)) return std::nullopt;
  const PlanePixel pixel =
      PlanePixelOnPicture(inImage.x(), inImage.y(), image.width(), image.height());
  return QPoint(pixel.X, pixel.Row);
}

void PixelReadout::Refresh() {
  if (hovered_ == 0) {
    clear();
    return;
  }
  QString line;
  // Beside the picture but still inside the viewport there is no pixel, and the line holds the
  // statistics alone.
  if (const std::optional<QPoint> pixel = PixelAt(hovered_, at_)) {
    const int x = pixel->x(), row = pixel->y();
    line = QStringLiteral("[%1, %2] 1:%3 2:%4 3:%5  ")
               .arg(x)
               .arg(ImageYOfPlaneRow(row))
               .arg(CountText(workspace_, 1, x, row), CountText(workspace_, 2, x, row),
                    CountText(workspace_, 3, x, row));
  }
  const PlaneStatsText& stats = StatsOf(hovered_);
  line += QStringLiteral("非0点数%1 総フォトン数%2").arg(Text(stats.Count), Text(stats.Total));
  // Regions are looked up by image y, whereas the counts above are read by plane row, hence the
  // conversion.
  if (const std::optional<QPoint> pixel = PixelAt(hovered_, at_); pixel && regions_) {
    // The region that holds the pixel, by the pixel rule: its centre counts.
    if (const std::optional<std::size_t> region =
            regions_->RegionAt(pixel->x(), ImageYOfPlaneRow(pixel->y())))
      line += QStringLiteral("  ") + regions_->Caption(*region);
  }
  setText(line);
}

void PixelReadout::SetRegions(const RegionList* regions) {
  // Dropping the former list's connection first also keeps a list that is set twice from
  // refreshing twice per change.
  if (regions_) disconnect(regions_, nullptr, this, nullptr);
  regions_ = regions;
  if (regions_) connect(regions_, &RegionList::Changed, this, &PixelReadout::Refresh);
}

const PlaneStatsText& PixelReadout::StatsOf(ViewId view) {
  const CountPlane& plane = PlaneOf(workspace_, view);
  CachedStats& cached = stats_[view - 1];
  // The cached revision starts empty, which equals no number, so the first call fills the entry
  // even at revision 0.
  if (cached.Revision != plane.Revision()) {
    // A plane nothing was ever put into is what the labels show as
    // "=******", not an image of zeros.
    static const PlaneStatsText notYet{"=******", "=******"};
    cached.Text =
        HoldsImage(workspace_, view) ? FormatPlaneStats(ComputePlaneStats(plane)) : notYet;
    cached.Revision = plane.Revision();
  }
  return cached.Text;
}

bool PixelReadout::eventFilter(QObject* watched, QEvent* event) {
  const auto found = std::find(viewports_.begin(), viewports_.end(), watched);
  if (found == viewports_.end()) return false;
  const ViewId view = views_[found - viewports_.begin()].Image;
  switch (event->type()) {
    case QEvent::MouseMove:
      hovered_ = view;
      at_ = static_cast<QMouseEvent*>(event)->position().toPoint();
      Refresh();
      break;
    case QEvent::Enter:
      hovered_ = view;
      at_ = static_cast<QEnterEvent*>(event)->position().toPoint();
      Refresh();
      break;
    case QEvent::Leave:
      // A Leave that arrives after another view was entered must not clear that newer view: with
      // view 2 hovered, a Leave from view 1 changes nothing.
      if (hovered_ == view) hovered_ = 0;
      Refresh();
      break;
    default:
      break;
  }
  return false;  // only watching
}

}  // namespace tkv::ui
