#pragma once

#include <QComboBox>
#include <QLabel>

namespace tkv::ui {

// A label that sizes itself to its text, as every label of the program does.
// The text is shown exactly as it is (a file name may hold "<" or "&"), and
// the tooltip repeats it whole: a long number may run under the control
// beside the label, which keeps its place.
class TLabel : public QLabel {
 public:
  TLabel(QWidget* parent, const QString& caption);

  void SetCaption(const QString& caption);
  QString Caption() const { return text(); }
};

// An editable combo box with a drop-down list.
//
// Select() is raised when the user changes the selected list item: by mouse or
// keys in the list, or by typing in the edit field the start of an item's text,
// which selects that item. Text that starts no item raises nothing, and
// finishing an edit (Enter, leaving the box) selects nothing, whatever the
// text. Setting ItemIndex from code raises nothing either.
class TComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TComboBox(QWidget* parent);

  // The selected item, 0-based; -1 when none is selected.
  int ItemIndex() const { return currentIndex(); }
  // Selects item `index` and shows its text; -1 selects none.
  void SetItemIndex(int index);

 signals:
  void Select();

 private:
  void SelectByTypedText(const QString& text);
};

}  // namespace tkv::ui
