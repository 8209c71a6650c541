#pragma once

#include <QObject>
#include <QPoint>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/CountPlane.h"
#include "core/ImageWorkspace.h"
#include "core/ViewSettings.h"
#include "ui/ViewBox.h"

class QMenu;

namespace tkv::ui {

// The zoom of the three views. Ctrl + wheel zooms around the mouse, the
// context menu of a view offers "1:1", "全体" (the whole image) and the steps,
// and Ctrl +, Ctrl − and Ctrl 0 zoom the focused view. While scrolling is
// synchronised a zoom applies to all three views, which go on showing the same
// region. Every view starts at 1:1.
//
// Enlarged views show each picture pixel as a square; reduced views are drawn
// from the counts of the view's last render, each screen pixel showing the
// largest count it covers, so that no lone photon drops out of sight.
class ZoomController : public QObject {
 public:
  // `scrollSync` is read at each zoom; it must outlive the controller.
  ZoomController(const ViewBoxes& views, const bool& scrollSync, QObject* parent);

  double Factor(ViewId view) const;

  // Sets the zoom of `view` (of every view while synchronised), keeping the
  // picture point under `anchor`, a point of the view's viewport (its centre
  // when not given), where it is. The factor is kept within the steps' range.
  void SetFactor(ViewId view, double factor, std::optional<QPoint> anchor = {});
  void ZoomIn(ViewId view, std::optional<QPoint> anchor = {});
  void ZoomOut(ViewId view, std::optional<QPoint> anchor = {});
  void ZoomToFit(ViewId view);
  void ZoomActualSize(ViewId view);

  // To be called once the view's picture has been drawn from `plane` with
  // `settings`: a reduced view is redrawn from them.
  void PictureRendered(ViewId view, const CountPlane& plane, const ViewSettings& settings);

  // While synchronised, gives the other views the zoom of `view` where theirs
  // differs (it may, after synchronisation was off), so that the scroll offsets
  // copied next mean the same region in every view.
  void MatchZoomOf(ViewId view);

  // The view of a scroll box; 0 for none of them.
  ViewId ViewOf(const QObject* boxOrViewport) const;

  // Fills the context menu of `view`, opened at `at` in its viewport.
  void FillMenu(ViewId view, QMenu& menu, QPoint at);
  // The command that exports the view's counts, at the end of its menu.
  void AddExportCommand(ViewId view, QMenu& menu);

  // Called after every change of zoom.
  std::function<void()> OnZoomed;

  // Runs for the view's context menu command "エクスポート..." (when set).
  std::function<void(ViewId)> OnExport;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ViewState {
    ViewBox Controls;
    std::vector<std::uint16_t> Counts;  // as last rendered
    ViewSettings Settings;
  };

  void Show(ViewId view, double factor);
  QImage Reduced(const ViewState& state, double factor) const;
  ViewState& StateOf(ViewId view) { return views_[view - 1]; }
  const ViewState& StateOf(ViewId view) const { return views_[view - 1]; }

  std::array<ViewState, ViewCount> views_;
  std::array<const QObject*, ViewCount> viewports_{};
  const bool& scrollSync_;
  int wheelTurn_ = 0;  // wheel angle not yet turned into a step
};

}  // namespace tkv::ui
