#include "ui/StdControls.h"

#include <QLineEdit>

namespace tkv::ui {

TLabel::TLabel(QWidget* parent, const QString& caption) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  SetCaption(caption);
}

void TLabel::SetCaption(const QString& caption) {
  setText(caption);
  setToolTip(caption);
  adjustSize();
}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  // Typed text never becomes a new item, and the selection by typed text is
  // ours (below), not Qt's completer.
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  // Qt selects the item that matches the edit text when an edit is finished,
  // and reports it as the user's choice: at start-up that would be item "8"
  // on Enter or on leaving the box, and also while the window is destroyed.
  disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
  connect(this, &QComboBox::activated, this, &TComboBox::Select);
  connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::SelectByTypedText);
}

void TComboBox::SetItemIndex(int index) {
  setCurrentIndex(index);
}

void TComboBox::SelectByTypedText(const QString& text) {
  if (text.isEmpty()) return;
  const int index = findText(text, Qt::MatchStartsWith);
  if (index < 0) return;
  // Show the whole item with the part not typed selected, so that typing on
  // replaces it.
  setCurrentIndex(index);
  const QString full = itemText(index);
  lineEdit()->setText(full);
  lineEdit()->setSelection(full.size(), text.size() - full.size());
  emit Select();
}

}  // namespace tkv::ui
