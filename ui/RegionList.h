#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Region.h"

namespace tkv::ui {

// The shape the next left drag (or, for a polygon, the next clicks; for a
// point, the next click) draws on a view; None leaves the left button to
// selecting, moving and resizing.
enum class RegionTool { None, Box, Circle, Polygon, Line, Ellipse, Annulus, Point };

// The kind of shape a tool draws; none for None.
std::optional<ShapeKind> ToolShape(RegionTool tool);

// The regions drawn on the views, shared by every view that shows them and by
// the measurement window: the regions in order (numbered from 1), which one
// is selected, and the tool the views draw with. Every change emits Changed().
class RegionList : public QObject {
  Q_OBJECT

 public:
  explicit RegionList(QObject* parent = nullptr) : QObject(parent) {}

  const std::vector<Region>& Regions() const { return regions_; }
  std::size_t Size() const { return regions_.size(); }

  // Adds a region at the end and selects it; gives its index.
  std::size_t Add(Region region);
  // Replaces the region at `index` (a move or a resize); any other index does
  // nothing.
  void Replace(std::size_t index, Region region);
  void Remove(std::size_t index);
  // Puts `regions` in place of all, nothing selected.
  void SetAll(std::vector<Region> regions);
  void SetBackground(std::size_t index, bool background);
  void SetExclude(std::size_t index, bool exclude);

  std::optional<std::size_t> Selected() const { return selected_; }
  void Select(std::optional<std::size_t> index);

  RegionTool Tool() const { return tool_; }
  void SetTool(RegionTool tool);

  // The region that holds the point (x, y) in image coordinates by the pixel
  // rule, the last drawn when several do (it is drawn on top).
  std::optional<std::size_t> RegionAt(double x, double y) const;

  // How a region is named on screen: "領域 N", and its name when it has one.
  QString Caption(std::size_t index) const;
  static QString CaptionOf(std::size_t index, const Region& region);

  // Counts every change, so that a reader can tell whether it is up to date.
  std::uint64_t Revision() const { return revision_; }

 signals:
  void Changed();

 private:
  void Touch();

  std::vector<Region> regions_;
  std::optional<std::size_t> selected_;
  RegionTool tool_ = RegionTool::None;
  std::uint64_t revision_ = 0;
};

}  // namespace tkv::ui
