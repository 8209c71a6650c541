#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/NumberedRegions.h"
#include "core/Region.h"
#include "core/RegionEdit.h"

class QUndoStack;

namespace tkv::ui {

class RegionEditCommand;

// The shape the next left drag (or, for a polygon, the next clicks; for a
// point, the next click) draws on a view; None leaves the left button to
// selecting, moving and resizing.
enum class RegionTool { None, Box, Circle, Polygon, Line, Ellipse, Annulus, Point };

// The kind of shape a tool draws; none for None.
std::optional<ShapeKind> ToolShape(RegionTool tool);

// The regions drawn on the views, shared by every view that shows them and by
// the measurement window: the regions in order, each with the number it keeps
// for good (NumberedRegions) and whether it is hidden, which one is selected,
// and the tool the views draw with. Every change of the regions is one step
// of History(), which Ctrl+Z undoes and Ctrl+Shift+Z or Ctrl+Y does again;
// selecting and choosing a tool are not changes. Every change and every
// selection emits Changed().
class RegionList : public QObject {
  Q_OBJECT

 public:
  explicit RegionList(QObject* parent = nullptr);
  ~RegionList() override;

  const std::vector<Region>& Regions() const { return list_.Regions(); }
  std::size_t Size() const { return list_.Size(); }
  // The number of the region at `index`, and whether the views leave it out.
  std::size_t Number(std::size_t index) const { return list_.Number(index); }
  bool Hidden(std::size_t index) const { return list_.Hidden(index); }
  const std::vector<std::size_t>& Numbers() const { return list_.Numbers(); }
  std::optional<std::size_t> IndexOf(std::size_t number) const { return list_.IndexOf(number); }
  std::size_t NextNumber() const { return list_.NextNumber(); }
  std::vector<NumberedRegion> Entries() const { return list_.Entries(); }

  // The changes, each one undoable step. An index past the end changes nothing.
  // Adds a drawn region at the end under the next number and selects it; gives
  // its index.
  std::size_t Add(Region region);
  // Adds the regions of a file at the end, each under a new number.
  void AddAll(std::vector<Region> regions);
  // Puts `region` in place of the one at `index` (a move or a resize), keeping
  // its number. The changes of one `gesture` (NewGesture(); 0 for none) make
  // one step: a drag is undone at once, not mouse move by mouse move.
  void Replace(std::size_t index, Region region, std::uint64_t gesture = 0);
  void Remove(std::size_t index);
  // Puts `regions` in place of all, under new numbers, nothing selected.
  void SetAll(std::vector<Region> regions);
  void Clear();
  void SetBackground(std::size_t index, bool background);
  void SetExclude(std::size_t index, bool exclude);
  // False, changing nothing, for a name a region file cannot hold
  // (IsWritableRegionName).
  bool Rename(std::size_t index, const std::string& name);
  void SetHidden(std::size_t index, bool hidden);
  // A copy of the region a few pixels right and down, under the next number,
  // selected; gives its index.
  std::optional<std::size_t> Duplicate(std::size_t index);
  // Puts the regions of a work file in place of all, with their numbers, and
  // moves the next number on to at least `nextNumber`. Throws
  // std::invalid_argument, changing nothing, when two share a number.
  void Restore(std::vector<NumberedRegion> entries, std::size_t nextNumber);

  // The steps done and undone.
  QUndoStack* History() const { return history_; }
  // A new gesture for Replace.
  std::uint64_t NewGesture() { return ++gestures_; }

  std::optional<std::size_t> Selected() const { return selected_; }
  void Select(std::optional<std::size_t> index);

  RegionTool Tool() const { return tool_; }
  void SetTool(RegionTool tool);

  // The shown region that holds the point (x, y) in image coordinates by the
  // pixel rule, the last drawn when several do (it is drawn on top).
  std::optional<std::size_t> RegionAt(double x, double y) const;

  // How a region is named on screen: "領域 N", and its name when it has one.
  QString Caption(std::size_t index) const;
  // How a view labels it: "N", "N name", with " 背景" for the background and
  // " 除外" for an exclusion.
  QString Label(std::size_t index) const;

  // Counts every change and selection, so that a reader can tell whether it
  // is up to date.
  std::uint64_t Revision() const { return revision_; }
  // Counts the changes of the regions alone (not of the selection or tool),
  // for readers that do not show the selection: the tables.
  std::uint64_t ContentRevision() const { return contentRevision_; }

 signals:
  void Changed();

 private:
  friend class RegionEditCommand;

  // Records `edit` as a step of History() and does it.
  void Push(RegionEdit edit, const QString& text, std::uint64_t gesture = 0);
  // Does or undoes an edit (the steps' redo and undo); the selection moves to
  // the one new region an edit puts in (drawn, duplicated, or a deleted one
  // back), and otherwise stays on its number.
  void Apply(const RegionEdit& edit, bool forward);
  void Touch();

  NumberedRegions list_;
  QUndoStack* history_;
  std::uint64_t gestures_ = 0;
  std::optional<std::size_t> selected_;
  RegionTool tool_ = RegionTool::None;
  std::uint64_t revision_ = 0;
  std::uint64_t contentRevision_ = 0;
};

}  // namespace tkv::ui
