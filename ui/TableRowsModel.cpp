#include "ui/TableRowsModel.h"

namespace tkv::ui {

void TableRowsModel::SetRows(TableRow header, std::vector<TableRow> rows) {
  if (header.size() == header_.size() && rows.size() == rows_.size()) {
    const bool headerChanged = header != header_;
    header_ = std::move(header);
    rows_ = std::move(rows);
    if (headerChanged) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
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
  if (static_cast<std::size_t>(index.column()) >= row.size()) return {};
  const TableField& field = row[static_cast<std::size_t>(index.column())];
  if (role == Qt::DisplayRole) return QString::fromStdString(FieldText(field));
  if (role == Qt::TextAlignmentRole) {
    const auto* text = std::get_if<std::string>(&field);
    const bool left = text && *text != kAbsentValue;
    return QVariant::fromValue(Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignRight));
  }
  return {};
}

QVariant TableRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  return QString::fromStdString(FieldText(header_[static_cast<std::size_t>(section)]));
}

}  // namespace tkv::ui
