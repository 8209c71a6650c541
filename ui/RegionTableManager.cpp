/*
 * Keeps the row selection of a table and the selection of the regions in step, and turns renames,
 * menu choices and the Delete key into calls on the region list. Rows and regions are matched
 * through the region number in a row's cell, which is looked up afresh for each use, because list
 * indices shift as regions come and go. A click runs from the selection model through RowsSelected
 * to the list, and changes of the list or of the rows run back through FollowSelection. The flag
 * following_ keeps the second path from starting the first again.
 */
#include "ui/RegionTableManager.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QTimer>

#include "core/Region.h"
#include "ui/Dialogs.h"
#include "ui/RegionCommands.h"
#include "ui/RegionList.h"
#include "ui/TableRowsModel.h"

namespace tkv::ui {

RegionTableManager::RegionTableManager(QTableView& table, RegionList& regions, Dialogs& dialogs)
    : QObject(&table), table_(table), regions_(regions), dialogs_(dialogs) {
  // RowsSelected relies on whole-row selection, since selectedRows() reports only rows selected in
  // every column. Single selection limits what the user can pick; FollowSelection can still select
  // several rows through the selection model.
  table_.setSelectionBehavior(QAbstractItemView::SelectRows);
  table_.setSelectionMode(QAbstractItemView::SingleSelection);
  table_.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  table_.setContextMenuPolicy(Qt::CustomContextMenu);
  table_.installEventFilter(this);

  // The table must already have its model here: the callbacks and connections below are tied to
  // this model and to the selection model that belongs to it. Calling setModel on the table later
  // would leave them on the old pair.
  TableRowsModel& model = Model();
  model.Editable = [this](std::size_t row, std::size_t column) {
    return column == Model().ColumnNamed("name") && RegionOfRow(row).has_value();
  };
  model.Edit = [this](std::size_t row, std::size_t, const QString& text) {
    return Rename(row, text);
  };
  model.Dimmed = [this](std::size_t row) {
    const std::optional<std::size_t> region = RegionOfRow(row);
    return region && regions_.Hidden(*region);
  };

  connect(table_.selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &RegionTableManager::RowsSelected);
  connect(&regions_, &RegionList::Changed, this, &RegionTableManager::FollowSelection);
  // New rows: the selection follows the regions' again.
  connect(&model, &QAbstractItemModel::modelReset, this, &RegionTableManager::FollowSelection);
  // A data change can put another region number in a row, so the matching rows are worked out
  // again.
  connect(&model, &QAbstractItemModel::dataChanged, this, &RegionTableManager::FollowSelection);
  connect(&table_, &QWidget::customContextMenuRequested, this, &RegionTableManager::ShowMenu);
}

TableRowsModel& RegionTableManager::Model() const {
  // The cast is unchecked, so the table's model has to be a TableRowsModel for as long as the
  // manager is in use.
  return static_cast<TableRowsModel&>(*table_.model());
}

namespace {

// The region number in the cell of `row` under `column`, if there is one.
std::optional<std::size_t> NumberIn(const TableRowsModel& model, std::size_t row,
                                    std::optional<std::size_t> column) {
  // Rows may be shorter than the header, so the column is checked against this row's own length.
  if (!column || row >= model.Rows().size() || *column >= model.Rows()[row].size())
    return std::nullopt;
  const auto* number = std::get_if<std::int64_t>(&model.Rows()[row][*column]);
  // Rejected before the cast to an unsigned type, where -1 would turn into a huge number.
  if (!number || *number < 1) return std::nullopt;
  return static_cast<std::size_t>(*number);
}

}  // namespace

std::optional<std::size_t> RegionTableManager::NumberOfRow(std::size_t row) const {
  return NumberIn(Model(), row, Model().ColumnNamed("region"));
}

std::optional<std::size_t> RegionTableManager::RegionOfRow(std::size_t row) const {
  const std::optional<std::size_t> number = NumberOfRow(row);
  return number ? regions_.IndexOf(*number) : std::nullopt;
}

void RegionTableManager::RowsSelected() {
  // FollowSelection sets the selection synchronously and so lands here again; without this return
  // it would write the selection back to the regions.
  if (following_) return;
  const QModelIndexList rows = table_.selectionModel()->selectedRows();
  if (rows.isEmpty()) return;  // the selection follows the regions': nothing is chosen here
  // For a row without a region this passes an empty optional, so such a row does not leave the
  // previous region's index in the call.
  regions_.Select(RegionOfRow(static_cast<std::size_t>(rows.front().row())));
  FollowSelection();  // every image's row of the region
}

void RegionTableManager::FollowSelection() {
  const std::optional<std::size_t> selected = regions_.Selected();
  const std::optional<std::size_t> number =
      selected ? std::optional(regions_.Number(*selected)) : std::nullopt;
  QItemSelection wanted;
  const TableRowsModel& model = Model();
  const int lastColumn = model.columnCount() - 1;
  const std::optional<std::size_t> column = model.ColumnNamed("region");
  // With no region selected the loop does not run and `wanted` stays empty, which clears the
  // table's selection below. With region 2 measured in three images, three rows match.
  for (std::size_t row = 0; number && row < model.Rows().size(); ++row) {
    if (NumberIn(model, row, column) != number) continue;
    const int r = static_cast<int>(row);
    // The range spans every column so that the row counts as selected in selectedRows().
    wanted.select(model.index(r, 0), model.index(r, lastColumn));
  }
  QItemSelectionModel& selection = *table_.selectionModel();
  // Several signals can lead here for one change; when the rows are already right the selection
  // model is left alone.
  if (selection.selection() == wanted) return;
  following_ = true;
  selection.select(wanted, QItemSelectionModel::ClearAndSelect);
  following_ = false;
}

bool RegionTableManager::Rename(std::size_t row, const QString& name) {
  const std::optional<std::size_t> region = RegionOfRow(row);
  if (!region) return false;
  if (regions_.Rename(*region, name.toStdString())) return true;
  // Told after the editor has closed, not from inside its commit.
  QTimer::singleShot(0, this, [this, name] {
    // This runs from the event loop after Rename has returned, hence the captured copy of the
    // name. With `this` as the timer's context, the call is dropped if the manager has been
    // destroyed by then.
    dialogs_.ShowMessage(
        QStringLiteral("領域にこの名前は付けられません: %1\n%2")
            .arg(name, QString::fromStdString(RegionProblemMessage(RegionProblem::BadName))));
  });
  return false;
}

void RegionTableManager::ShowMenu(QPoint at) {
  const QModelIndex cell = table_.indexAt(at);
  std::optional<std::size_t> region;
  if (cell.isValid()) {
    // Selecting the row goes through RowsSelected, so the region is already the selected one on
    // the views when the menu opens.
    table_.selectRow(cell.row());
    region = RegionOfRow(static_cast<std::size_t>(cell.row()));
  }
  QMenu menu(&table_);
  QAction* rename = menu.addAction(QStringLiteral("名前の変更"));
  QAction* shown = menu.addAction(QStringLiteral("表示"));
  shown->setCheckable(true);
  QAction* background = menu.addAction(QStringLiteral("背景に指定"));
  background->setCheckable(true);
  QAction* duplicate = menu.addAction(QStringLiteral("複製"));
  QAction* remove = menu.addAction(QStringLiteral("削除"));
  // The menu exists only while ShowMenu runs; a Delete pressed on the table itself is handled in
  // eventFilter.
  remove->setShortcut(QKeySequence::Delete);
  menu.addSeparator();
  QAction* clear = menu.addAction(QStringLiteral("すべての領域を削除"));
  clear->setEnabled(regions_.Size() > 0);
  menu.addSeparator();
  AddRegionHistoryItems(menu, regions_);
  for (QAction* action : {rename, shown, background, duplicate, remove})
    action->setEnabled(region.has_value());
  if (region) {
    shown->setChecked(!regions_.Hidden(*region));
    background->setChecked(regions_.Regions()[*region].Background);
  }
  // The menu runs its own event loop, in which the list may change, so the region's number is kept
  // across it instead of its index.
  const std::optional<std::size_t> number =
      region ? std::optional(regions_.Number(*region)) : std::nullopt;
  QAction* chosen = menu.exec(table_.viewport()->mapToGlobal(at));
  // The region the menu was opened for, wherever it is now.
  const std::optional<std::size_t> target = number ? regions_.IndexOf(*number) : std::nullopt;
  // Deleting all needs no target, while the other choices of this menu do. An item added by
  // AddRegionHistoryItems matches none of the branches below.
  if (!chosen || (chosen != clear && !target)) return;
  if (chosen == rename) {
    if (const std::optional<std::size_t> column = Model().ColumnNamed("name"))
      table_.edit(Model().index(cell.row(), static_cast<int>(*column)));
  } else if (chosen == shown) {
    // A checkable action has already been toggled when exec returns: a visible region starts
    // checked, reads unchecked here and is therefore hidden.
    regions_.SetHidden(*target, !chosen->isChecked());
  } else if (chosen == background) {
    regions_.SetBackground(*target, chosen->isChecked());
  } else if (chosen == duplicate) {
    regions_.Duplicate(*target);
  } else if (chosen == remove) {
    regions_.Remove(*target);
  } else if (chosen == clear) {
    regions_.Clear();
  }
}

bool RegionTableManager::eventFilter(QObject* watched, QEvent* event) {
  // An editor open on a name takes its own keys: these are the table's.
  if (watched == &table_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    // With a region selected the key is consumed; otherwise it goes on to the table's normal
    // handling.
    if (const std::optional<std::size_t> selected = regions_.Selected()) {
      regions_.Remove(*selected);
      return true;
    }
  }
  return false;
}

}  // namespace tkv::ui
