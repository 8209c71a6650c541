/*
 * Keeps the shared list of regions and turns each change into an undoable step. A public change
 * builds an edit from the current list and hands it to Push; the undo stack runs the step's redo,
 * which comes back through Apply, where regions, selection and revisions move together. Undo takes
 * the same way with the edit reversed. Selecting and choosing a tool skip the history and go
 * straight to Touch, which raises the revision and emits Changed.
 */
#include "ui/RegionList.h"

#include <QUndoStack>
#include <stdexcept>

#include "core/RegionPixels.h"
#include "core/ShapeEditing.h"
#include "ui/RegionCommands.h"

namespace tkv::ui {

namespace {

// How far right and down a duplicate lies from its original, in pixels: it
// can be seen and grabbed.
constexpr double kDuplicateOffset = 5;

// The steps kept: far more than anyone undoes, and a bound on the memory of
// repeated loads of large region files.
constexpr int kUndoLimit = 500;

}  // namespace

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

RegionList::RegionList(QObject* parent) : QObject(parent), history_(new QUndoStack(this)) {
  // QUndoStack takes a limit only while it is empty, so it is set before the first step.
  history_->setUndoLimit(kUndoLimit);
}

RegionList::~RegionList() = default;

// An edit that changes nothing is dropped, since pushing a step would wipe those waiting to be
// redone. The stack owns the command, runs its redo within push, and may then fold it into the
// last step when both carry the same nonzero gesture.
void RegionList::Push(RegionEdit edit, const QString& text, std::uint64_t gesture) {
  if (edit.Empty()) return;
  history_->push(new RegionEditCommand(*this, std::move(edit), text, gesture));
}

void RegionList::Apply(const RegionEdit& edit, bool forward) {
  // The selection is held by number across the edit, because indices shift: with the second of
  // three regions selected, removing the first turns index 1 into 0.
  const std::optional<std::size_t> selectedNumber =
      selected_ ? std::optional(list_.Number(*selected_)) : std::nullopt;
  forward ? ApplyEdit(list_, edit) : RevertEdit(list_, edit);
  // A region that comes (back) is selected, as a drawn one is; a changed one
  // keeps the selection as it was, so that its new mark shows.
  const auto& putIn = forward ? edit.Inserted : edit.Removed;
  const auto& takenOut = forward ? edit.Removed : edit.Inserted;
  // Drawing region 4 puts in one region and takes out none, so it is selected; moving region 4
  // puts in and takes out the same number, so the selection stays.
  const bool comes = putIn.size() == 1 && (takenOut.size() != 1 || takenOut.front().second.Number !=
                                                                       putIn.front().second.Number);
  if (comes)
    selected_ = putIn.front().first;
  else
    selected_ = selectedNumber ? list_.IndexOf(*selectedNumber) : std::nullopt;
  // Raised before Touch, so that the slots of Changed already read the new count.
  ++contentRevision_;
  Touch();
}

std::size_t RegionList::Add(Region region) {
  std::vector<Region> one;
  one.push_back(std::move(region));
  Push(AddingEdit(list_, std::move(one)), QStringLiteral("描画"));
  // Push has already run the edit, so the new region is the last one.
  return Size() - 1;
}

void RegionList::AddAll(std::vector<Region> regions) {
  Push(AddingEdit(list_, std::move(regions)), QStringLiteral("領域読込"));
}

void RegionList::Replace(std::size_t index, Region region, std::uint64_t gesture) {
  if (index >= Size() || Regions()[index] == region) return;
  NumberedRegion entry = list_.Entry(index);
  entry.Value = std::move(region);
  Push(ChangingEdit(list_, index, std::move(entry)), QStringLiteral("移動・変形"), gesture);
}

void RegionList::Remove(std::size_t index) {
  const std::size_t one[] = {index};
  Push(RemovingEdit(list_, one), QStringLiteral("削除"));
}

void RegionList::SetAll(std::vector<Region> regions) {
  Push(ReplacingEdit(list_, std::move(regions)), QStringLiteral("領域置換"));
  // Apply selects a region that is put in alone, as when one new region replaces three; this
  // clears it again.
  Select(std::nullopt);
}

void RegionList::Clear() {
  if (Size() > 0) Push(ReplacingEdit(list_, {}), QStringLiteral("全削除"));
}

void RegionList::SetBackground(std::size_t index, bool background) {
  if (index >= Size() || Regions()[index].Background == background) return;
  NumberedRegion entry = list_.Entry(index);
  entry.Value.Background = background;
  Push(ChangingEdit(list_, index, std::move(entry)), QStringLiteral("背景"));
}

void RegionList::SetExclude(std::size_t index, bool exclude) {
  if (index >= Size() || Regions()[index].Exclude == exclude) return;
  NumberedRegion entry = list_.Entry(index);
  entry.Value.Exclude = exclude;
  Push(ChangingEdit(list_, index, std::move(entry)), QStringLiteral("除外"));
}

bool RegionList::Rename(std::size_t index, const std::string& name) {
  if (index >= Size() || !IsWritableRegionName(name)) return false;
  // The name it already has counts as success but makes no step.
  if (Regions()[index].Name == name) return true;
  NumberedRegion entry = list_.Entry(index);
  entry.Value.Name = name;
  Push(ChangingEdit(list_, index, std::move(entry)), QStringLiteral("名前の変更"));
  return true;
}

void RegionList::SetHidden(std::size_t index, bool hidden) {
  if (index >= Size() || Hidden(index) == hidden) return;
  NumberedRegion entry = list_.Entry(index);
  entry.Hidden = hidden;
  Push(ChangingEdit(list_, index, std::move(entry)),
       hidden ? QStringLiteral("非表示") : QStringLiteral("表示"));
}

std::optional<std::size_t> RegionList::Duplicate(std::size_t index) {
  if (index >= Size()) return std::nullopt;
  std::vector<Region> copy = {Regions()[index]};
  // Image y grows upwards, so the negative offset is down. The copy takes the region's name and
  // flags; the number and the hidden state belong to the list's entry and are not copied.
  copy.front().Geometry =
      MovedShape(copy.front().Geometry, kDuplicateOffset, -kDuplicateOffset, Snapping::Free);
  Push(AddingEdit(list_, std::move(copy)), QStringLiteral("複製"));
  return Size() - 1;
}

void RegionList::Restore(std::vector<NumberedRegion> entries, std::size_t nextNumber) {
  // The edit is built first because two equal numbers make it throw, and the list must still be
  // untouched then.
  RegionEdit edit = RestoringEdit(list_, std::move(entries));
  list_.RaiseNextNumber(nextNumber);
  Push(std::move(edit), QStringLiteral("作業読込"));
  Select(std::nullopt);
}

void RegionList::Select(std::optional<std::size_t> index) {
  // An index past the end counts as no selection, so readers may use Selected() as an index
  // directly.
  if (index && *index >= Size()) index.reset();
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
  // The test comes before the decrement, so index 0 is still tried and an empty list ends at once.
  for (std::size_t i = Size(); i-- > 0;)
    if (!Hidden(i) && ShapeContainsPoint(Regions()[i].Geometry, x, y)) return i;
  return std::nullopt;
}

QString RegionList::Caption(std::size_t index) const {
  if (index >= Size()) return {};
  QString caption = QStringLiteral("領域 %1").arg(Number(index));
  if (!Regions()[index].Name.empty())
    caption += QStringLiteral(" (%1)").arg(QString::fromStdString(Regions()[index].Name));
  return caption;
}

// Region 3 named "star" and marked as background gives "3 star 背景".
QString RegionList::Label(std::size_t index) const {
  if (index >= Size()) return {};
  const Region& region = Regions()[index];
  QString label = QString::number(Number(index));
  if (!region.Name.empty()) label += QLatin1Char(' ') + QString::fromStdString(region.Name);
  if (region.Background) label += QStringLiteral(" 背景");
  if (region.Exclude) label += QStringLiteral(" 除外");
  return label;
}

void RegionList::Touch() {
  ++revision_;
  emit Changed();
}

}  // namespace tkv::ui
