#pragma once

#include <QLabel>
#include <QPoint>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ImageWorkspace.h"
#include "core/PlaneStats.h"
#include "ui/ViewBox.h"

namespace tkv::ui {

class RegionList;

// One line about the pixel under the mouse in any of the three views: its
// place [x, y] as the planes address it, the counts of Image 1, Image 2 and
// Image 3 there, and the statistics of the whole plane of that view. Empty
// while the mouse is over no view. It follows the mouse, scrolling and zoom;
// Refresh() brings it up to date after the planes changed.
class PixelReadout : public QLabel {
 public:
  PixelReadout(QWidget* parent, const ImageWorkspace& workspace, const ViewBoxes& views);
  // Views of any of the images, each with the image it shows (the large view:
  // one box showing one image).
  struct ShownView {
    ViewId Image;
    ViewBox Controls;
  };
  PixelReadout(QWidget* parent, const ImageWorkspace& workspace,
               const std::vector<ShownView>& views);

  void Refresh();

  // Names the region under the mouse too, from `regions` (which must outlive
  // the readout); nullptr names none.
  void SetRegions(const RegionList* regions);

  // The plane element (x, row) shown at `at` (row 1 the top; the readout
  // shows image y = 481 - row), a point of the viewport of the
  // view that shows image `view`; nothing where the viewport shows no picture.
  std::optional<QPoint> PixelAt(ViewId view, QPoint at) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The statistics texts of a plane, computed again only when it changed.
  struct CachedStats {
    std::optional<std::uint64_t> Revision;
    PlaneStatsText Text;
  };
  const PlaneStatsText& StatsOf(ViewId view);

  const ImageWorkspace& workspace_;
  std::vector<ShownView> views_;
  std::vector<const QObject*> viewports_;  // watched for the mouse, one per view
  std::array<CachedStats, ViewCount> stats_;
  const RegionList* regions_ = nullptr;
  ViewId hovered_ = 0;  // 0: the mouse is over no view
  QPoint at_;           // in the hovered view's viewport
};

}  // namespace tkv::ui
