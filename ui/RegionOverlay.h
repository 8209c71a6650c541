#pragma once

#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Region.h"
#include "core/ShapeEditing.h"
#include "ui/RegionList.h"

class QMenu;
class QPainter;

namespace tkv::ui {

// The regions drawn over one view's picture, and the mouse and keys that
// draw, select, move, resize and delete them.
//
// The overlay lies over `picture`, a widget that shows the whole image scaled
// to its own size (a zoomed TImage in a scroll box, or any larger view), and
// follows its size: the zoom and the scroll offset come from where the
// picture is. The mouse is watched on `mouseSurface`, the widget that receives
// it over the picture (a scroll box's viewport), and the keys on `keySurface`,
// the widget that takes the focus. Both are only watched: events the overlay
// has no use for (a left click with no tool and no region under it, the right
// button, the wheel) go on to the view as before.
//
// - With a tool chosen, a left drag draws a box, a circle, an ellipse or an
//   annulus (from its centre) or a line; a click puts a point; a polygon takes
//   a vertex per click and is closed by a double-click or Enter (Esc drops
//   it). Corners, centres, ends and radii snap to the half pixel (points to
//   pixel centres), so a drawn box's sides lie on pixel edges or centres;
//   with Shift held they follow the mouse freely (core/ShapeEditing.h).
// - A left press on a region selects it and a drag moves it; the handles of
//   the selected region (corners, vertices, ends, rim points) resize it; a
//   drag is one step of the regions' history. Delete removes the selected
//   region. Hidden regions are neither drawn nor grabbed.
// - Background regions are drawn dashed in cyan, exclusion regions dashed in
//   red, a point as a small cross, an annulus as its two circles.
class RegionOverlay : public QWidget {
 public:
  RegionOverlay(QWidget* picture, QWidget* mouseSurface, QWidget* keySurface, RegionList& regions);

  // Adds the tool choice and, for the region at `at` (a point of the mouse
  // surface) or else the selected one, "背景に指定", "除外に指定" and "削除";
  // then undo and redo.
  void FillMenu(QMenu& menu, QPoint at);

  // The point of the image under `at`, a point of the mouse surface, in image
  // coordinates (pixel [x, y] centred on (x, y)).
  QPointF ImagePointAt(QPoint at) const;
  // Where an image point lies on the overlay.
  QPointF OverlayPointOf(const ImagePoint& point) const;

  // Whether a polygon is being drawn (clicks add vertices).
  bool DrawingPolygon() const { return !polygon_.empty(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Drag { None, Drawing, Moving, Resizing };

  bool MousePress(QPoint at, Snapping snapping);
  bool MouseMove(QPoint at, bool leftDown, Snapping snapping);
  bool MouseRelease(QPoint at, Snapping snapping);
  bool DoubleClick(QPoint at);
  bool KeyPress(int key);
  void FinishPolygon();
  void CancelDrawing();
  // The handle of the selected region within reach of `at`, if any.
  std::optional<std::size_t> HandleAt(QPoint at) const;
  // The region under `at`: the last drawn that holds the point, or a point
  // region within reach.
  std::optional<std::size_t> RegionUnder(QPoint at) const;
  // Whether `point` lies within reach of the mouse point `at`.
  bool WithinReach(QPoint at, const ImagePoint& point) const;
  void PaintRegion(QPainter& painter, const Shape& shape, const QColor& colour, bool dashed) const;
  ImagePoint Snapped(QPoint at, Snapping snapping) const;

  QWidget* picture_;
  QWidget* mouseSurface_;
  QWidget* keySurface_;
  RegionList& regions_;

  Drag drag_ = Drag::None;
  ImagePoint pressedAt_;             // where the drag began, snapped
  std::optional<Shape> draft_;       // the shape being drawn
  Region dragged_;                   // the region as it was when a move or resize began
  std::size_t handle_ = 0;           // the handle being dragged
  std::uint64_t gesture_ = 0;        // the drag's (RegionList::NewGesture)
  std::vector<ImagePoint> polygon_;  // the vertices of a polygon being drawn
  std::optional<ImagePoint> hover_;  // the mouse, while drawing a polygon
};

}  // namespace tkv::ui
