#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/MeasurementTable.h"
#include "core/MeasurementTables.h"

namespace tkv::ui {

// The text a table shows in place of a value that is not there (a
// measurement of an image nothing was put into); aligned as numbers are.
inline constexpr std::string_view kAbsentValue = AbsentValue;

// Rows of the core's tables shown in a table view: each cell is the text
// FieldText gives it (the digits that are copied and saved; text as it is,
// without the quotes a spreadsheet needs), numbers aligned to the right. Nothing is copied into the
// view, so a table of many thousand rows costs only the rows in sight.
class TableRowsModel : public QAbstractTableModel {
 public:
  explicit TableRowsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Shows `rows` under `header`. Rows and columns of the same count keep the
  // view's place and widths; only their texts are redrawn.
  void SetRows(TableRow header, std::vector<TableRow> rows);

  const TableRow& Header() const { return header_; }
  // The column whose header is `name`, if any.
  std::optional<std::size_t> ColumnNamed(std::string_view name) const;

  // Cells a user may edit (double-click, F2) and what an edit does: true when
  // the text was taken. None by default.
  std::function<bool(std::size_t row, std::size_t column)> Editable;
  std::function<bool(std::size_t row, std::size_t column, const QString& text)> Edit;
  // Rows drawn in grey (the rows of hidden regions). None by default.
  std::function<bool(std::size_t row)> Dimmed;
  const std::vector<TableRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  TableRow header_;
  std::vector<TableRow> rows_;
};

}  // namespace tkv::ui
