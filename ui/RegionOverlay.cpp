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
constexpr int kHandleSize = 6;

double Snap(double value) {
  return std::round(value * 2) / 2;
}

double Distance(const ImagePoint& a, const ImagePoint& b) {
  return std::hypot(b.X - a.X, b.Y - a.Y);
}

bool HasSize(const Shape& shape) {
  if (const auto* box = std::get_if<BoxShape>(&shape)) return box->Width > 0 && box->Height > 0;
  if (const auto* circle = std::get_if<CircleShape>(&shape)) return circle->Radius > 0;
  if (const auto* line = std::get_if<LineShape>(&shape)) return !(line->Start == line->End);
  return true;
}

}  // namespace

// Shapes from the mouse --------------------------------------------------------

Shape DrawnShape(RegionTool tool, const ImagePoint& from, const ImagePoint& to) {
  switch (tool) {
    case RegionTool::Circle:
      return CircleShape{from, Distance(from, to)};
    case RegionTool::Line:
      return LineShape{from, to, 1};
    case RegionTool::Polygon:
      return PolygonShape{{from, to}};
    case RegionTool::Box:
    case RegionTool::None:
      break;
  }
  return BoxShape{{(from.X + to.X) / 2, (from.Y + to.Y) / 2},
                  std::abs(to.X - from.X),
                  std::abs(to.Y - from.Y),
                  0};
}

Shape MovedShape(const Shape& shape, double dx, double dy) {
  auto move = [dx, dy](ImagePoint& p) {
    p.X += dx;
    p.Y += dy;
  };
  Shape moved = shape;
  std::visit(
      [&](auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, PolygonShape>) {
          for (ImagePoint& vertex : s.Vertices) move(vertex);
        } else if constexpr (std::is_same_v<S, LineShape>) {
          move(s.Start);
          move(s.End);
        } else {
          move(s.Centre);
        }
      },
      moved);
  return moved;
}

std::vector<ImagePoint> ShapeHandles(const Shape& shape) {
  if (const auto* circle = std::get_if<CircleShape>(&shape))
    return {{circle->Centre.X + circle->Radius, circle->Centre.Y}};
  if (const auto* line = std::get_if<LineShape>(&shape)) return {line->Start, line->End};
  if (const auto* polygon = std::get_if<PolygonShape>(&shape)) return polygon->Vertices;
  return ShapeOutline(shape);  // a box's four corners
}

Shape ResizedShape(const Shape& shape, std::size_t handle, const ImagePoint& to) {
  Shape resized = shape;
  if (auto* circle = std::get_if<CircleShape>(&resized)) {
    circle->Radius = Distance(circle->Centre, to);
  } else if (auto* line = std::get_if<LineShape>(&resized)) {
    (handle == 0 ? line->Start : line->End) = to;
  } else if (auto* polygon = std::get_if<PolygonShape>(&resized)) {
    if (handle < polygon->Vertices.size()) polygon->Vertices[handle] = to;
  } else if (auto* box = std::get_if<BoxShape>(&resized)) {
    // The opposite corner stays; width and height are measured along the
    // box's own axes, so a turned box stays turned.
    const std::vector<ImagePoint> corners = ShapeOutline(shape);
    if (corners.size() != 4 || handle >= 4) return shape;
    const ImagePoint fixed = corners[(handle + 2) % 4];
    const double angle = box->Angle * std::numbers::pi / 180;
    const double dx = to.X - fixed.X, dy = to.Y - fixed.Y;
    box->Width = std::abs(dx * std::cos(angle) + dy * std::sin(angle));
    box->Height = std::abs(-dx * std::sin(angle) + dy * std::cos(angle));
    box->Centre = {(fixed.X + to.X) / 2, (fixed.Y + to.Y) / 2};
  }
  return resized;
}

// The overlay -------------------------------------------------------------------

RegionOverlay::RegionOverlay(QWidget* picture, QWidget* mouseSurface, QWidget* keySurface,
                             RegionList& regions)
    : QWidget(picture),
      picture_(picture),
      mouseSurface_(mouseSurface),
      keySurface_(keySurface),
      regions_(regions) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(picture->rect());
  picture->installEventFilter(this);
  mouseSurface->setMouseTracking(true);
  mouseSurface->installEventFilter(this);
  if (keySurface) keySurface->installEventFilter(this);
  connect(&regions_, &RegionList::Changed, this, [this] {
    // Another tool chosen (on any view) drops a polygon being drawn here.
    if (!polygon_.empty() && regions_.Tool() != RegionTool::Polygon) CancelDrawing();
    update();
  });
  show();
}

QPointF RegionOverlay::ImagePointAt(QPoint at) const {
  const QPointF onPicture = picture_->mapFromGlobal(mouseSurface_->mapToGlobal(QPointF(at)));
  const ImagePoint point =
      ImagePointOnPicture(onPicture.x(), onPicture.y(), std::max(1, picture_->width()),
                          std::max(1, picture_->height()));
  return {point.X, point.Y};
}

QPointF RegionOverlay::OverlayPointOf(const ImagePoint& point) const {
  double x = 0, y = 0;
  PicturePointOf(point, width(), height(), x, y);
  return {x, y};
}

ImagePoint RegionOverlay::Snapped(QPoint at) const {
  const QPointF p = ImagePointAt(at);
  return {Snap(p.x()), Snap(p.y())};
}

std::optional<std::size_t> RegionOverlay::HandleAt(QPoint at) const {
  const std::optional<std::size_t> selected = regions_.Selected();
  if (!selected) return std::nullopt;
  const QPointF mouse = mapFromGlobal(mouseSurface_->mapToGlobal(QPointF(at)));
  const std::vector<ImagePoint> handles = ShapeHandles(regions_.Regions()[*selected].Geometry);
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const QPointF h = OverlayPointOf(handles[i]);
    if (std::abs(h.x() - mouse.x()) <= kHandleReach && std::abs(h.y() - mouse.y()) <= kHandleReach)
      return i;
  }
  return std::nullopt;
}

// Mouse and keys -----------------------------------------------------------------

bool RegionOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_) {
    if (event->type() == QEvent::Resize) setGeometry(picture_->rect());
    return false;
  }
  if (watched == keySurface_ && watched != mouseSurface_) {
    if (event->type() != QEvent::KeyPress) return false;
    return KeyPress(static_cast<QKeyEvent*>(event)->key());
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      return MousePress(mouse->position().toPoint());
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      MouseMove(mouse->position().toPoint(), mouse->buttons() & Qt::LeftButton);
      return false;  // the readout follows the mouse too
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      return MouseRelease(mouse->position().toPoint());
    }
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

bool RegionOverlay::MousePress(QPoint at) {
  const RegionTool tool = regions_.Tool();
  if (tool == RegionTool::Polygon) {
    polygon_.push_back(Snapped(at));
    hover_ = polygon_.back();
    update();
    return true;
  }
  if (const std::optional<std::size_t> handle = HandleAt(at)) {
    drag_ = Drag::Resizing;
    gesture_ = regions_.NewGesture();
    handle_ = *handle;
    dragged_ = regions_.Regions()[*regions_.Selected()];
    return true;
  }
  pressedAt_ = Snapped(at);
  if (tool != RegionTool::None) {
    drag_ = Drag::Drawing;
    draft_ = DrawnShape(tool, pressedAt_, pressedAt_);
    update();
    return true;
  }
  const QPointF point = ImagePointAt(at);
  const std::optional<std::size_t> hit = regions_.RegionAt(point.x(), point.y());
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

bool RegionOverlay::MouseMove(QPoint at, bool leftDown) {
  if (!polygon_.empty()) {
    hover_ = Snapped(at);
    update();
    return true;
  }
  if (!leftDown || drag_ == Drag::None) return false;
  const ImagePoint to = Snapped(at);
  switch (drag_) {
    case Drag::Drawing:
      draft_ = DrawnShape(regions_.Tool(), pressedAt_, to);
      update();
      break;
    case Drag::Moving:
      if (const auto selected = regions_.Selected()) {
        Region moved = dragged_;
        moved.Geometry = MovedShape(dragged_.Geometry, to.X - pressedAt_.X, to.Y - pressedAt_.Y);
        regions_.Replace(*selected, std::move(moved), gesture_);
      }
      break;
    case Drag::Resizing:
      if (const auto selected = regions_.Selected()) {
        Region resized = dragged_;
        resized.Geometry = ResizedShape(dragged_.Geometry, handle_, to);
        regions_.Replace(*selected, std::move(resized), gesture_);
      }
      break;
    case Drag::None:
      break;
  }
  return true;
}

bool RegionOverlay::MouseRelease(QPoint at) {
  const Drag drag = drag_;
  drag_ = Drag::None;
  if (drag == Drag::None) return !polygon_.empty();
  if (drag == Drag::Drawing) {
    const Shape shape = DrawnShape(regions_.Tool(), pressedAt_, Snapped(at));
    draft_.reset();
    // A click without a drag draws nothing: a shape of no size holds no pixel.
    if (HasSize(shape)) regions_.Add(Region(shape));
    update();
    return true;
  }
  MouseMove(at, true);  // the last position counts
  return true;
}

bool RegionOverlay::DoubleClick(QPoint) {
  if (regions_.Tool() == RegionTool::Polygon) {
    FinishPolygon();
    return true;
  }
  return drag_ != Drag::None;
}

bool RegionOverlay::KeyPress(int key) {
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
  if (vertices.size() >= 3) regions_.Add(Region(PolygonShape{std::move(vertices)}));
  update();
}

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
  auto* tools = new QActionGroup(&menu);
  const struct {
    const char16_t* Text;
    RegionTool Tool;
  } choices[] = {{u"選択・移動", RegionTool::None},
                 {u"矩形", RegionTool::Box},
                 {u"円", RegionTool::Circle},
                 {u"多角形", RegionTool::Polygon},
                 {u"線", RegionTool::Line}};
  for (const auto& choice : choices) {
    QAction* action = menu.addAction(QString::fromUtf16(choice.Text));
    action->setCheckable(true);
    action->setChecked(regions_.Tool() == choice.Tool);
    tools->addAction(action);
    connect(action, &QAction::triggered, this, [this, tool = choice.Tool] {
      CancelDrawing();
      regions_.SetTool(tool);
    });
  }
  menu.addSeparator();
  const QPointF point = ImagePointAt(at);
  std::optional<std::size_t> target = regions_.RegionAt(point.x(), point.y());
  if (!target) target = regions_.Selected();
  QAction* background = menu.addAction(QStringLiteral("背景に指定"));
  background->setCheckable(true);
  QAction* remove = menu.addAction(QStringLiteral("削除"));
  background->setEnabled(target.has_value());
  remove->setEnabled(target.has_value());
  menu.addSeparator();
  AddRegionHistoryItems(menu, regions_);
  if (!target) return;
  background->setChecked(regions_.Regions()[*target].Background);
  const std::uint64_t revision = regions_.Revision();
  // The menu acts on the region it was opened for, if nothing changed meanwhile.
  connect(background, &QAction::triggered, this, [this, index = *target, revision](bool on) {
    if (regions_.Revision() == revision) regions_.SetBackground(index, on);
  });
  connect(remove, &QAction::triggered, this, [this, index = *target, revision] {
    if (regions_.Revision() == revision) regions_.Remove(index);
  });
}

// Painting ------------------------------------------------------------------------

void RegionOverlay::PaintRegion(QPainter& painter, const Shape& shape, const QColor& colour,
                                bool dashed) const {
  QPainterPath path;
  if (const auto* circle = std::get_if<CircleShape>(&shape)) {
    const QPointF centre = OverlayPointOf(circle->Centre);
    path.addEllipse(centre, circle->Radius * width() / PlaneWidth,
                    circle->Radius * height() / PlaneHeight);
  } else {
    std::vector<ImagePoint> outline = ShapeOutline(shape);
    if (const auto* polygon = std::get_if<PolygonShape>(&shape)) outline = polygon->Vertices;
    QPolygonF corners;
    for (const ImagePoint& p : outline) corners << OverlayPointOf(p);
    path.addPolygon(corners);
    path.closeSubpath();
    if (const auto* line = std::get_if<LineShape>(&shape)) {
      path.moveTo(OverlayPointOf(line->Start));
      path.lineTo(OverlayPointOf(line->End));
    }
  }
  // A dark edge under the colour keeps the outline visible on white and black.
  painter.setPen(QPen(QColor(0, 0, 0, 160), 3));
  painter.drawPath(path);
  painter.setPen(QPen(colour, 1, dashed ? Qt::DashLine : Qt::SolidLine));
  painter.drawPath(path);
}

void RegionOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const std::vector<Region>& regions = regions_.Regions();
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (regions_.Hidden(i)) continue;
    const Region& region = regions[i];
    const bool selected = regions_.Selected() == i;
    const QColor colour = selected            ? QColor(255, 0, 255)
                          : region.Background ? QColor(0, 200, 255)
                                              : QColor(255, 220, 0);
    PaintRegion(painter, region.Geometry, colour, region.Background);
    // The number and name beside the first handle.
    const std::vector<ImagePoint> handles = ShapeHandles(region.Geometry);
    const QPointF label = handles.empty() ? QPointF() : OverlayPointOf(handles.front());
    const QString number = regions_.Label(i);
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
      painter.setBrush(Qt::NoBrush);
    }
  }
  if (draft_) PaintRegion(painter, *draft_, QColor(255, 0, 255), true);
  if (!polygon_.empty()) {
    QPolygonF line;
    for (const ImagePoint& p : polygon_) line << OverlayPointOf(p);
    if (hover_) line << OverlayPointOf(*hover_);
    painter.setPen(QPen(QColor(255, 0, 255), 1, Qt::DashLine));
    painter.drawPolyline(line);
  }
}

}  // namespace tkv::ui
