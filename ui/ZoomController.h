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
#include "core/Rendering.h"
#include "core/ViewSettings.h"
#include "ui/ViewBox.h"

class QKeyEvent;
class QMenu;

namespace tkv::ui {

// The zoom of the three views. Ctrl + wheel zooms around the mouse, the
// context menu of a view offers "1:1", "全体" (the whole image) and the steps,
// and Ctrl +, Ctrl − and Ctrl 0 zoom the view under the mouse, or the focused
// view while the mouse is over none. While scrolling is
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
  // Any number of views, numbered 1, 2, ... in the order given; a single view
  // (the large view's) passes a flag that stays false.
  ZoomController(const std::vector<ViewBox>& views, const bool& scrollSync, QObject* parent);

  double Factor(ViewId view) const;

  // Sets the zoom of `view` (of every view while synchronised), keeping the
  // picture point under `anchor`, a point of the view's viewport (its centre
  // when not given), where it is. The factor is kept within the steps' range.
  void SetFactor(ViewId view, double factor, std::optional<QPoint> anchor = {});
  void ZoomIn(ViewId view, std::optional<QPoint> anchor = {});
  void ZoomOut(ViewId view, std::optional<QPoint> anchor = {});
  void ZoomToFit(ViewId view);
  void ZoomActualSize(ViewId view);

  // True while the view's zoom is the fit that ZoomToFit gave it, until the
  // next zoom of any other kind.
  bool Fitted(ViewId view) const;

  // To be called once the view's picture has been drawn from `plane` by
  // `rule`: a reduced view is redrawn from them.
  void PictureRendered(ViewId view, const CountPlane& plane, const DisplayRule& rule);

  // While synchronised, gives the other views the zoom of `view` where theirs
  // differs (it may, after synchronisation was off), so that the scroll offsets
  // copied next mean the same region in every view.
  void MatchZoomOf(ViewId view);

  // The view of a scroll box; 0 for none of them.
  ViewId ViewOf(const QObject* boxOrViewport) const;

  // Adds the zoom items ("1:1", "全体" and the steps) for `view` to a menu
  // opened at `at` in its viewport.
  void FillMenu(ViewId view, QMenu& menu, QPoint at);

  // Builds the context menu of a view; FillMenu alone when not set.
  std::function<void(ViewId view, QMenu& menu, QPoint at)> BuildMenu;

  // Called after every change of zoom.
  std::function<void()> OnZoomed;
  // Called when a view is double-clicked with the left button.
  std::function<void(ViewId view)> OnDoubleClick;

  // Ctrl +, − and 0 that reach `window` unhandled (the focus is on no view)
  // zoom the view under the mouse, if any.
  void WatchKeysOf(QObject* window);

  // The view under the mouse; 0 for none.
  ViewId Hovered() const { return hovered_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ViewState {
    ViewBox Controls;
    std::vector<std::uint16_t> Counts;  // as last rendered
    DisplayRule Rule = ShifterRule(ViewSettings{});
    bool Fitted = false;
  };

  void Show(ViewId view, double factor);
  QImage Reduced(const ViewState& state, double factor) const;
  bool Has(ViewId view) const { return view >= 1 && view <= Count(); }
  ViewId Count() const { return static_cast<ViewId>(views_.size()); }
  ViewState& StateOf(ViewId view) { return views_[view - 1]; }
  const ViewState& StateOf(ViewId view) const { return views_[view - 1]; }

  std::vector<ViewState> views_;
  std::vector<const QObject*> viewports_;
  const bool& scrollSync_;
  bool ZoomKey(ViewId view, const QKeyEvent& key);

  int wheelTurn_ = 0;  // wheel angle not yet turned into a step
  ViewId hovered_ = 0;
  QObject* window_ = nullptr;
};

}  // namespace tkv::ui
