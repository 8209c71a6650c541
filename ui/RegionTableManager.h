#pragma once

#include <QObject>
#include <QPoint>
#include <cstddef>
#include <optional>

class QTableView;

namespace tkv::ui {

class Dialogs;
class RegionList;
class TableRowsModel;

// Makes a table of the 測定 window the manager of the regions. Its rows name
// a region by its number (the "region" column) and show its name (the "name"
// column):
// - selecting a row selects its region on every view, and selecting a region
//   on a view selects its rows (every image's) here;
// - a double-click on the name (or F2) renames the region;
// - the context menu shows or hides the region, marks it as the background,
//   duplicates, renames or deletes it, deletes all, and undoes or redoes;
//   Delete deletes the selected region.
// Rows of hidden regions are grey. Every change is a step of the regions'
// history.
class RegionTableManager : public QObject {
 public:
  // `table` shows a TableRowsModel; the manager lives as long as the table.
  RegionTableManager(QTableView& table, RegionList& regions, Dialogs& dialogs);

  // The region a row names now (its index in the list); nothing for a row
  // without a region number or of a region no longer there.
  std::optional<std::size_t> RegionOfRow(std::size_t row) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TableRowsModel& Model() const;
  // The region's number a row holds.
  std::optional<std::size_t> NumberOfRow(std::size_t row) const;
  void RowsSelected();
  // Selects the rows of the selected region, and no others.
  void FollowSelection();
  void ShowMenu(QPoint at);
  bool Rename(std::size_t row, const QString& name);

  QTableView& table_;
  RegionList& regions_;
  Dialogs& dialogs_;
  bool following_ = false;  // the table's selection is being set from the regions'
};

}  // namespace tkv::ui
