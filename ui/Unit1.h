#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace tkv::ui {

class TLabel;

// The program icon (32 x 32): the window icon and the About box's picture.
QPixmap ProgramIconPixmap();

// The About box "バージョン情報": one object for the whole run, hidden between
// showings.
class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  // Shows the box modally and returns when it is closed (OK, Enter or its
  // close box; Esc does not close it). The first time it appears centred on
  // the screen; afterwards where it was when last closed.
  int ShowModal();

  QFrame* Panel1;
  QLabel* ProgramIcon;
  TLabel* ProductName;
  TLabel* Version;
  TLabel* Copyright;
  TLabel* Comments;
  QPushButton* OKButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool placed_ = false;
};

}  // namespace tkv::ui
