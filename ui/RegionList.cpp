#include "ui/RegionList.h"

#include "core/RegionPixels.h"

namespace tkv::ui {

std::optional<ShapeKind> ToolShape(RegionTool tool) {
  switch (tool) {
    case RegionTool::None:
      return std::nullopt;
    case RegionTool::Box:
      return ShapeKind::Box;
    case RegionTool::Circle:
      return ShapeKind::Circle;
    case RegionTool::Polygon:
      return ShapeKind::Polygon;
    case RegionTool::Line:
      return ShapeKind::Line;
    case RegionTool::Ellipse:
      return ShapeKind::Ellipse;
    case RegionTool::Annulus:
      return ShapeKind::Annulus;
    case RegionTool::Point:
      return ShapeKind::Point;
  }
  return std::nullopt;
}

std::size_t RegionList::Add(Region region) {
  regions_.push_back(std::move(region));
  selected_ = regions_.size() - 1;
  Touch();
  return regions_.size() - 1;
}

void RegionList::Replace(std::size_t index, Region region) {
  if (index >= regions_.size()) return;
  regions_[index] = std::move(region);
  Touch();
}

void RegionList::Remove(std::size_t index) {
  if (index >= regions_.size()) return;
  regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(index));
  if (selected_ == index) {
    selected_.reset();
  } else if (selected_ && *selected_ > index) {
    --*selected_;  // the same region, one place earlier
  }
  Touch();
}

void RegionList::SetAll(std::vector<Region> regions) {
  regions_ = std::move(regions);
  selected_.reset();
  Touch();
}

void RegionList::SetBackground(std::size_t index, bool background) {
  if (index >= regions_.size() || regions_[index].Background == background) return;
  regions_[index].Background = background;
  Touch();
}

void RegionList::SetExclude(std::size_t index, bool exclude) {
  if (index >= regions_.size() || regions_[index].Exclude == exclude) return;
  regions_[index].Exclude = exclude;
  Touch();
}

void RegionList::Select(std::optional<std::size_t> index) {
  if (index && *index >= regions_.size()) index.reset();
  if (index == selected_) return;
  selected_ = index;
  Touch();
}

void RegionList::SetTool(RegionTool tool) {
  if (tool == tool_) return;
  tool_ = tool;
  Touch();
}

std::optional<std::size_t> RegionList::RegionAt(double x, double y) const {
  for (std::size_t i = regions_.size(); i-- > 0;)
    if (ShapeContainsPoint(regions_[i].Geometry, x, y)) return i;
  return std::nullopt;
}

QString RegionList::Caption(std::size_t index) const {
  if (index >= regions_.size()) return {};
  return CaptionOf(index, regions_[index]);
}

QString RegionList::CaptionOf(std::size_t index, const Region& region) {
  QString caption = QStringLiteral("領域 %1").arg(index + 1);
  if (!region.Name.empty())
    caption += QStringLiteral(" (%1)").arg(QString::fromStdString(region.Name));
  return caption;
}

void RegionList::Touch() {
  ++revision_;
  emit Changed();
}

}  // namespace tkv::ui
