/*
 * Holds a header and rows of fields and answers a Qt view's questions about them, turning a field
 * into text only when its cell is asked for. New contents arrive whole through SetRows, which
 * picks an in-place refresh or a model reset. Edits go the other way: flags asks Editable whether
 * a cell opens, and setData hands the typed text to Edit. The stored rows stay as they are until
 * the next SetRows.
 */
#include "ui/TableRowsModel.h"

#include <QColor>

namespace tkv::ui {

void TableRowsModel::SetRows(TableRow header, std::vector<TableRow> rows) {
  // Only counts are compared: 200 rows replaced by 200 others refresh in place, while 201 go
  // through a reset, after which views drop their selection and current cell.
  if (header.size() == header_.size() && rows.size() == rows_.size()) {
    // Must be worked out before the move overwrites the old header.
    const bool headerChanged = header != header_;
    header_ = std::move(header);
    rows_ = std::move(rows);
    if (headerChanged) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // Without rows there is no valid first or last cell to name.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    return;
  }
  beginResetModel();
  header_ = std::move(header);
  rows_ = std::move(rows);
  endResetModel();
}

int TableRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TableRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(header_.size());
}

QVariant TableRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const TableRow& row = rows_[static_cast<std::size_t>(index.row())];
  // A row may be shorter than the header; its missing cells stay blank.
  if (static_cast<std::size_t>(index.column()) >= row.size()) return {};
  const TableField& field = row[static_cast<std::size_t>(index.column())];
  if (role == Qt::DisplayRole) return QString::fromStdString(FieldText(field));
  if (role == Qt::EditRole) {
    // Only a text field fills the editor; any other kind opens it empty.
    const auto* text = std::get_if<std::string>(&field);
    return text ? QString::fromStdString(*text) : QString();
  }
  if (role == Qt::ForegroundRole && Dimmed && Dimmed(static_cast<std::size_t>(index.row())))
    return QColor(Qt::gray);
  if (role == Qt::TextAlignmentRole) {
    const auto* text = std::get_if<std::string>(&field);
    // The absent-value mark is text too, but lines up with the numbers.
    const bool left = text && *text != kAbsentValue;
    return QVariant::fromValue(Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignRight));
  }
  return {};
}

std::optional<std::size_t> TableRowsModel::ColumnNamed(std::string_view name) const {
  // With duplicate names the leftmost column wins.
  for (std::size_t c = 0; c < header_.size(); ++c)
    if (const auto* text = std::get_if<std::string>(&header_[c]); text && *text == name) return c;
  return std::nullopt;
}

Qt::ItemFlags TableRowsModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && Editable &&
      Editable(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column())))
    flags |= Qt::ItemIsEditable;
  return flags;
}

bool TableRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The shown text changes when the edit comes back in the next rows.
  if (role != Qt::EditRole || !index.isValid() || !Edit) return false;
  return Edit(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column()),
              value.toString());
}

QVariant TableRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  return QString::fromStdString(FieldText(header_[static_cast<std::size_t>(section)]));
}

}  // namespace tkv::ui
