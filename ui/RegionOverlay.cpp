/*
 * Lays a see-through widget over a picture, paints the regions on it and turns mouse and key
 * events into changes of the shared RegionList. It takes the events by filtering those of other
 * widgets; positions become image coordinates, usually snapped to a grid, before they reach a
 * shape. Moving and resizing write to the list at every mouse move, under one gesture so that they
 * undo together. A shape being drawn stays here, as a draft or a row of vertices, and joins the
 * list only when finished. The list's Changed signal then repaints the overlay.
 */
#include "ui/RegionOverlay.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/CountPlane.h"
#include "core/ImageCoordinates.h"
#include "core/RegionPixels.h"
#include "ui/RegionCommands.h"

namespace tkv::ui {

namespace {

constexpr double kHandleReach = 5;  // screen pixels around a handle that grab it
// A handle is drawn 3 pixels to each side of its point but grabbed within 5, so a near miss still
// takes it.
constexpr int kHandleSize = 6;
constexpr double kPointArm = 4;  // screen pixels from a point's centre to the ends of its cross
// One step is 360 / 96 = 3.75 degrees.
constexpr int kEllipseSteps = 96;

// Shift lets the mouse draw, move and resize off the half-pixel grid.
Snapping SnappingOf(Qt::KeyboardModifiers modifiers) {
  return modifiers & Qt::ShiftModifier ? Snapping::Free : Snapping::Grid;
}

}  // namespace

// The overlay -------------------------------------------------------------------

RegionOverlay::RegionOverlay(QWidget* picture, QWidget* mouseSurface, QWidget* keySurface,
                             RegionList& regions)
    : QWidget(picture),
      picture_(picture),
      mouseSurface_(mouseSurface),
      keySurface_(keySurface),
      regions_(regions) {
  // The overlay lies on top of the picture, so without this it would catch the mouse itself and
  // the widgets below, whose events are filtered, would get none.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(picture->rect());
  picture->installEventFilter(this);
  // Without tracking, Qt sends moves only while a button is down, and a polygon's loose end could
  // not follow the mouse between clicks.
  mouseSurface->setMouseTracking(true);
  mouseSurface->installEventFilter(this);
  // The key surface may be null; it may also be the mouse surface, as Qt keeps a filter installed
  // twice only once.
  if (keySurface) keySurface->installEventFilter(this);
  connect(&regions_, &RegionList::Changed, this, [this] {
    // Another tool chosen (on any view) drops a polygon being drawn here.
    if (!polygon_.empty() && regions_.Tool() != RegionTool::Polygon) CancelDrawing();
    update();
  });
  // A child made after its parent became visible stays hidden until it is shown.
  show();
}

QPointF RegionOverlay::ImagePointAt(QPoint at) const {
  // The mouse surface and the picture may be different widgets with different origins, so the
  // position goes through global coordinates.
  const QPointF onPicture = picture_->mapFromGlobal(mouseSurface_->mapToGlobal(QPointF(at)));
  const ImagePoint point =
      ImagePointOnPicture(onPicture.x(), onPicture.y(), std::max(1, picture_->width()),
                          std::max(1, picture_->height()));
  return {point.X, point.Y};
}

// The way back from ImagePointAt. The overlay is kept at the picture's size, so its own width and
// height serve as the picture's.
QPointF RegionOverlay::OverlayPointOf(const ImagePoint& point) const {
  double x = 0, y = 0;
  PicturePointOf(point, width(), height(), x, y);
  return {x, y};
}

ImagePoint RegionOverlay::Snapped(QPoint at, Snapping snapping) const {
  const QPointF p = ImagePointAt(at);
  return SnappedPoint({p.x(), p.y()}, snapping);
}

// Measured in screen pixels, not image units, so a handle is as easy to grab at every zoom. The
// reach is a square: 5 pixels off in both x and y still counts, 6 in x alone does not.
bool RegionOverlay::WithinReach(QPoint at, const ImagePoint& point) const {
  const QPointF mouse = mapFromGlobal(mouseSurface_->mapToGlobal(QPointF(at)));
  const QPointF p = OverlayPointOf(point);
  return std::abs(p.x() - mouse.x()) <= kHandleReach && std::abs(p.y() - mouse.y()) <= kHandleReach;
}

// Looks at the selected region alone, as handles are painted for no other. Where handles overlap,
// the first in ShapeHandles' order wins.
std::optional<std::size_t> RegionOverlay::HandleAt(QPoint at) const {
  const std::optional<std::size_t> selected = regions_.Selected();
  if (!selected) return std::nullopt;
  const std::vector<ImagePoint> handles = ShapeHandles(regions_.Regions()[*selected].Geometry);
  for (std::size_t i = 0; i < handles.size(); ++i)
    if (WithinReach(at, handles[i])) return i;
  return std::nullopt;
}

std::optional<std::size_t> RegionOverlay::RegionUnder(QPoint at) const {
  // Points are tried before the other shapes, so a point stays reachable under a box drawn over it
  // later.
  const QPointF point = ImagePointAt(at);
  const std::vector<Region>& regions = regions_.Regions();
  // A point holds a single pixel: within reach of the mouse is on it.
  for (std::size_t i = regions.size(); i-- > 0;)
    if (const auto* p = std::get_if<PointShape>(&regions[i].Geometry);
        p && WithinReach(at, p->Centre))
      return i;
  return regions_.RegionAt(point.x(), point.y());
}

// Mouse and keys -----------------------------------------------------------------

bool RegionOverlay::eventFilter(QObject* watched, QEvent* event) {
  // True keeps an event from the widget it was meant for, false lets it through. The picture is
  // watched for its size alone and returns early, so the mouse surface has to be another widget.
  if (watched == picture_) {
    if (event->type() == QEvent::Resize) setGeometry(picture_->rect());
    return false;
  }
  // A separate key surface gives nothing but key presses; when it is also the mouse surface, the
  // switch below handles both kinds.
  if (watched == keySurface_ && watched != mouseSurface_) {
    if (event->type() != QEvent::KeyPress) return false;
    return KeyPress(static_cast<QKeyEvent*>(event)->key());
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      return MousePress(mouse->position().toPoint(), SnappingOf(mouse->modifiers()));
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      MouseMove(mouse->position().toPoint(), mouse->buttons() & Qt::LeftButton,
                SnappingOf(mouse->modifiers()));
      return false;  // the readout follows the mouse too
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      return MouseRelease(mouse->position().toPoint(), SnappingOf(mouse->modifiers()));
    }
    // Qt sends the second press of a double-click as this event instead of a MouseButtonPress, so
    // it does not pass through MousePress.
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      return DoubleClick(mouse->position().toPoint());
    }
    case QEvent::KeyPress:
      return KeyPress(static_cast<QKeyEvent*>(event)->key());
    default:
      return false;
  }
}

// The order of the tests sets what a press means. A polygon takes each press as a vertex, even on
// a handle; next a handle of the selected region resizes it, even with a drawing tool chosen; then
// the tool starts a shape; and with no tool the press selects and moves.
bool RegionOverlay::MousePress(QPoint at, Snapping snapping) {
  const std::optional<ShapeKind> tool = ToolShape(regions_.Tool());
  if (tool == ShapeKind::Polygon) {
    polygon_.push_back(Snapped(at, snapping));
    // Puts the loose end on the new vertex, so no line runs to an older mouse position.
    hover_ = polygon_.back();
    update();
    return true;
  }
  if (const std::optional<std::size_t> handle = HandleAt(at)) {
    drag_ = Drag::Resizing;
    gesture_ = regions_.NewGesture();
    handle_ = *handle;
    // The region as it was at the press. Each later move starts from this copy, not from the last
    // result, so that snapping errors do not add up.
    dragged_ = regions_.Regions()[*regions_.Selected()];
    return true;
  }
  pressedAt_ = Snapped(at, snapping);
  if (tool) {
    drag_ = Drag::Drawing;
    // Starts as a shape with both corners at the press; MouseMove and MouseRelease build it anew
    // from pressedAt_.
    draft_ = DrawnShape(*tool, pressedAt_, pressedAt_, snapping);
    update();
    return true;
  }
  const std::optional<std::size_t> hit = RegionUnder(at);
  if (!hit) {
    // Nothing to do here: the click goes on to the view as before.
    regions_.Select(std::nullopt);
    return false;
  }
  regions_.Select(hit);
  drag_ = Drag::Moving;
  gesture_ = regions_.NewGesture();
  dragged_ = regions_.Regions()[*hit];
  return true;
}

bool RegionOverlay::MouseMove(QPoint at, bool leftDown, Snapping snapping) {
  // The loose end follows the mouse with or without a button held, since a polygon is drawn by
  // clicks.
  if (!polygon_.empty()) {
    hover_ = Snapped(at, snapping);
    update();
    return true;
  }
  if (!leftDown || drag_ == Drag::None) return false;
  const ImagePoint to = Snapped(at, snapping);
  switch (drag_) {
    case Drag::Drawing:
      if (const std::optional<ShapeKind> tool = ToolShape(regions_.Tool()))
        draft_ = DrawnShape(*tool, pressedAt_, to, snapping);
      update();
      break;
    case Drag::Moving:
      // Asked again at each move, because the region can be deleted during the drag; with nothing
      // selected the move does nothing.
      if (const auto selected = regions_.Selected()) {
        Region moved = dragged_;
        moved.Geometry =
            MovedShape(dragged_.Geometry, to.X - pressedAt_.X, to.Y - pressedAt_.Y, snapping);
        regions_.Replace(*selected, std::move(moved), gesture_);
      }
      break;
    case Drag::Resizing:
      if (const auto selected = regions_.Selected()) {
        Region resized = dragged_;
        resized.Geometry = ResizedShape(dragged_.Geometry, handle_, to, snapping);
        regions_.Replace(*selected, std::move(resized), gesture_);
      }
      break;
    case Drag::None:
      break;
  }
  return true;
}

bool RegionOverlay::MouseRelease(QPoint at, Snapping snapping) {
  const Drag drag = drag_;
  drag_ = Drag::None;
  // A polygon's presses start no drag, so their releases end here and are kept from the view while
  // vertices stand.
  if (drag == Drag::None) return !polygon_.empty();
  if (drag == Drag::Drawing) {
    draft_.reset();
    if (const std::optional<ShapeKind> tool = ToolShape(regions_.Tool())) {
      const Shape shape = DrawnShape(*tool, pressedAt_, Snapped(at, snapping), snapping);
      // A click without a drag draws nothing but a point: a shape of no size
      // holds no pixel.
      if (HasSize(shape)) regions_.Add(Region(shape));
    }
    update();
    return true;
  }
  MouseMove(at, true, snapping);  // the last position counts
  return true;
}

// The first press of the double-click has already set the last vertex: clicks at A and B and a
// double-click at C give the triangle A, B, C. With other tools the event goes on to the view
// unless a drag is running.
bool RegionOverlay::DoubleClick(QPoint) {
  if (regions_.Tool() == RegionTool::Polygon) {
    FinishPolygon();
    return true;
  }
  return drag_ != Drag::None;
}

bool RegionOverlay::KeyPress(int key) {
  // Enter and Escape are taken only while a polygon is being drawn; otherwise they go on to the
  // view.
  if (!polygon_.empty()) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FinishPolygon();
      return true;
    }
    if (key == Qt::Key_Escape) {
      CancelDrawing();
      return true;
    }
  }
  if (key == Qt::Key_Delete) {
    if (const std::optional<std::size_t> selected = regions_.Selected()) {
      regions_.Remove(*selected);
      return true;
    }
  }
  return false;
}

void RegionOverlay::FinishPolygon() {
  std::vector<ImagePoint> vertices;
  for (const ImagePoint& p : polygon_)  // a double-click's two presses give one vertex
    if (vertices.empty() || !(vertices.back() == p)) vertices.push_back(p);
  polygon_.clear();
  hover_.reset();
  // Fewer than three vertices enclose no area, so the drawing is dropped: clicks at A, A and B
  // leave only A and B.
  if (vertices.size() >= 3) regions_.Add(Region(PolygonShape{std::move(vertices)}));
  update();
}

// Clearing the drag as well makes further moves do nothing until the next press, even with the
// button still down. A region already moved keeps its place, as those changes are in the list.
void RegionOverlay::CancelDrawing() {
  polygon_.clear();
  hover_.reset();
  draft_.reset();
  drag_ = Drag::None;
  update();
}

// Menu ----------------------------------------------------------------------------

void RegionOverlay::FillMenu(QMenu& menu, QPoint at) {
  menu.addSeparator();
  // An action group is exclusive by default, so one tool is ticked at a time. It belongs to the
  // menu and goes with it.
  auto* tools = new QActionGroup(&menu);
  const struct {
    const char16_t* Text;
    RegionTool Tool;
  } choices[] = {{u"選択・移動", RegionTool::None}, {u"矩形", RegionTool::Box},
                 {u"円", RegionTool::Circle},       {u"楕円", RegionTool::Ellipse},
                 {u"円環", RegionTool::Annulus},    {u"多角形", RegionTool::Polygon},
                 {u"線", RegionTool::Line},         {u"点", RegionTool::Point}};
  for (const auto& choice : choices) {
    QAction* action = menu.addAction(QString::fromUtf16(choice.Text));
    action->setCheckable(true);
    action->setChecked(regions_.Tool() == choice.Tool);
    tools->addAction(action);
    connect(action, &QAction::triggered, this, [this, tool = choice.Tool] {
      // Called here because SetTool does nothing when the tool is the same: choosing the polygon
      // again must still drop the one begun.
      CancelDrawing();
      regions_.SetTool(tool);
    });
  }
  menu.addSeparator();
  // A click beside every region acts on the selected one; with neither, the three items are shown
  // but disabled.
  std::optional<std::size_t> target = RegionUnder(at);
  if (!target) target = regions_.Selected();
  QAction* background = menu.addAction(QStringLiteral("背景に指定"));
  background->setCheckable(true);
  QAction* exclude = menu.addAction(QStringLiteral("除外に指定"));
  exclude->setCheckable(true);
  QAction* remove = menu.addAction(QStringLiteral("削除"));
  for (QAction* action : {background, exclude, remove}) action->setEnabled(target.has_value());
  menu.addSeparator();
  AddRegionHistoryItems(menu, regions_);
  if (!target) return;
  background->setChecked(regions_.Regions()[*target].Background);
  exclude->setChecked(regions_.Regions()[*target].Exclude);
  // An index alone could come to mean another region: for a menu opened on index 1 of three,
  // removing index 0 would make it the former third. Selecting or changing the tool raises the
  // revision too, and then the item does nothing.
  const std::uint64_t revision = regions_.Revision();
  // The menu acts on the region it was opened for, if nothing changed meanwhile.
  connect(background, &QAction::triggered, this, [this, index = *target, revision](bool on) {
    if (regions_.Revision() == revision) regions_.SetBackground(index, on);
  });
  connect(exclude, &QAction::triggered, this, [this, index = *target, revision](bool on) {
    if (regions_.Revision() == revision) regions_.SetExclude(index, on);
  });
  connect(remove, &QAction::triggered, this, [this, index = *target, revision] {
    if (regions_.Revision() == revision) regions_.Remove(index);
  });
}

// Painting ------------------------------------------------------------------------

void RegionOverlay::PaintRegion(QPainter& painter, const Shape& shape, const QColor& colour,
                                bool dashed) const {
  QPainterPath path;
  const auto addCircle = [&](const ImagePoint& centre, double radius) {
    // The radius is scaled for each axis on its own, so the circle fits a picture stretched in one
    // direction. On a picture twice as wide as the plane, radius 10 gives 20 pixels across x.
    path.addEllipse(OverlayPointOf(centre), radius * width() / PlaneWidth,
                    radius * height() / PlaneHeight);
  };
  if (const auto* circle = std::get_if<CircleShape>(&shape)) {
    addCircle(circle->Centre, circle->Radius);
  } else if (const auto* annulus = std::get_if<AnnulusShape>(&shape)) {
    addCircle(annulus->Centre, annulus->Inner);
    addCircle(annulus->Centre, annulus->Outer);
  } else if (const auto* ellipse = std::get_if<EllipseShape>(&shape)) {
    // Worked out in image coordinates, where its angle turns counter-clockwise,
    // then mapped onto the picture point by point.
    const double turn = ellipse->Angle * std::numbers::pi / 180;
    QPolygonF outline;
    for (int i = 0; i < kEllipseSteps; ++i) {
      const double t = 2 * std::numbers::pi * i / kEllipseSteps;
      // u and v lie along the ellipse's own axes and are then turned about its centre. At 90
      // degrees, step 0 has u = RadiusX and v = 0 and lands at Centre.Y + RadiusX, straight above
      // the centre.
      const double u = ellipse->RadiusX * std::cos(t), v = ellipse->RadiusY * std::sin(t);
      outline << OverlayPointOf({ellipse->Centre.X + u * std::cos(turn) - v * std::sin(turn),
                                 ellipse->Centre.Y + u * std::sin(turn) + v * std::cos(turn)});
    }
    path.addPolygon(outline);
    // The loop stops one step short of the full turn, and this joins the last point to the first.
    path.closeSubpath();
  } else if (const auto* point = std::get_if<PointShape>(&shape)) {
    // The arms are added after the mapping, so the cross keeps its size on screen at every zoom.
    const QPointF c = OverlayPointOf(point->Centre);
    path.moveTo(c + QPointF(-kPointArm, 0));
    path.lineTo(c + QPointF(kPointArm, 0));
    path.moveTo(c + QPointF(0, -kPointArm));
    path.lineTo(c + QPointF(0, kPointArm));
  } else {
    std::vector<ImagePoint> outline = ShapeOutline(shape);
    // A polygon is drawn through its own vertices rather than the outline worked out for other
    // shapes.
    if (const auto* polygon = std::get_if<PolygonShape>(&shape)) outline = polygon->Vertices;
    QPolygonF corners;
    for (const ImagePoint& p : outline) corners << OverlayPointOf(p);
    path.addPolygon(corners);
    path.closeSubpath();
    // A line shows its closed outline and, as a second subpath, the stretch from start to end.
    if (const auto* line = std::get_if<LineShape>(&shape)) {
      path.moveTo(OverlayPointOf(line->Start));
      path.lineTo(OverlayPointOf(line->End));
    }
  }
  // A dark edge under the colour keeps the outline visible on white and black.
  painter.setPen(QPen(QColor(0, 0, 0, 160), 3));
  painter.drawPath(path);
  // One pixel of colour over three of dark leaves a dark pixel on each side; with dashes the dark
  // line also fills the gaps.
  painter.setPen(QPen(colour, 1, dashed ? Qt::DashLine : Qt::SolidLine));
  painter.drawPath(path);
}

void RegionOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const std::vector<Region>& regions = regions_.Regions();
  // Later regions are painted over earlier ones, which is why RegionAt searches from the end.
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (regions_.Hidden(i)) continue;
    const Region& region = regions[i];
    const bool selected = regions_.Selected() == i;
    // The first match wins, so a selected exclusion is magenta instead of red; its dashes still
    // tell it from a plain region.
    const QColor colour = selected            ? QColor(255, 0, 255)
                          : region.Exclude    ? QColor(255, 40, 40)
                          : region.Background ? QColor(0, 200, 255)
                                              : QColor(255, 220, 0);
    PaintRegion(painter, region.Geometry, colour, region.Background || region.Exclude);
    // The number and name beside the first handle.
    const std::vector<ImagePoint> handles = ShapeHandles(region.Geometry);
    const QPointF label = handles.empty() ? QPointF() : OverlayPointOf(handles.front());
    const QString number = regions_.Label(i);
    // The black text lies one pixel right of and below the coloured one, as a shadow that keeps it
    // readable on bright pixels.
    painter.setPen(Qt::black);
    painter.drawText(label + QPointF(4, -3), number);
    painter.setPen(colour);
    painter.drawText(label + QPointF(3, -4), number);
    if (selected) {
      painter.setPen(Qt::black);
      painter.setBrush(Qt::white);
      for (const ImagePoint& handle : handles) {
        const QPointF h = OverlayPointOf(handle);
        painter.drawRect(
            QRectF(h.x() - kHandleSize / 2.0, h.y() - kHandleSize / 2.0, kHandleSize, kHandleSize));
      }
      // drawPath fills with the current brush, so a white one left set would fill the regions
      // painted after this.
      painter.setBrush(Qt::NoBrush);
    }
  }
  if (draft_) PaintRegion(painter, *draft_, QColor(255, 0, 255), true);
  if (!polygon_.empty()) {
    QPolygonF line;
    for (const ImagePoint& p : polygon_) line << OverlayPointOf(p);
    // The loose end joins the last vertex to the mouse; the polygon is left open until it is
    // finished.
    if (hover_) line << OverlayPointOf(*hover_);
    painter.setPen(QPen(QColor(255, 0, 255), 1, Qt::DashLine));
    painter.drawPolyline(line);
  }
}

}  // namespace tkv::ui
