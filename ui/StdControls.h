#pragma once

#include <QComboBox>
#include <QLabel>

namespace tkv::ui {

// How a label's text is drawn when it is wider than the label's room.
enum class LabelFit {
  Grow,         // the label grows with its text, wherever that leads
  Narrow,       // a narrower (then smaller) font until the whole text fits
  ElideMiddle,  // "…" in the middle, so that the end (a file's name) shows
};

// A label that sizes itself to its text, as every label of the program does.
// The text is shown exactly as it is (a file name may hold "<" or "&"), and
// the tooltip repeats it whole. With a room, the label never grows wider than
// it and draws a text too wide for it as its fit says: a number keeps all its
// digits, a path its file name.
class TLabel : public QLabel {
 public:
  TLabel(QWidget* parent, const QString& caption);

  void SetCaption(const QString& caption);
  QString Caption() const { return text(); }

  // The widest the label may be (from its left edge), and how a wider text is
  // drawn; a room of 0 or less lets it grow.
  void SetRoom(int width, LabelFit fit);
  int Room() const { return room_; }

  // The font and text the caption is drawn in.
  QFont DrawnFont() const;
  QString DrawnText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FitToRoom();

  int room_ = 0;
  LabelFit fit_ = LabelFit::Grow;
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
