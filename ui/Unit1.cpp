/*
 * Builds a fixed-size dialog with an icon, captions and an OK button at set pixel positions, and
 * runs it modally. The constructor makes all the widgets but shows nothing; ShowModal places the
 * box on its first call and then blocks in exec. A click on OK ends that through accept, while
 * keyPressEvent keeps the cancel key from doing so.
 */
#include "ui/Unit1.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "ui/StdControls.h"
#include "ui/Toolkit.h"

namespace tkv::ui {

QPixmap ProgramIconPixmap() {
  return QPixmap(QStringLiteral(":/MainIcon.xpm"));
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("バージョン情報"));
  // Set before the labels are made: a TLabel measures its caption in its constructor, and a later
  // font change would leave it at the old size.
  setFont(FormFont());
  setFixedSize(298, 213);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 281, 161);
  // A lowered outer and a raised inner bevel: an etched frame.
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setFocusPolicy(Qt::NoFocus);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(28, 16, 37, 37);
  ProgramIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ProgramIcon->setTextFormat(Qt::PlainText);
  ProgramIcon->setPixmap(ProgramIconPixmap());

  // Positions count from Panel1's corner, so a left of 88 lies at 96 in the box. The size comes
  // from the caption.
  auto label = [this](const char* name, const QString& caption, int left, int top) {
    auto* made = new TLabel(Panel1, caption);
    made->setObjectName(QLatin1String(name));
    made->move(left, top);
    return made;
  };
  ProductName = label("ProductName", QStringLiteral("TKVImageViewer"), 88, 16);
  Version = label("Version", QStringLiteral("ver. 0.3　(2003年11月1日）"), 88, 40);
  Copyright = label("Copyright", QStringLiteral("Copyright (C) 2003"), 84, 64);
  Comments =
      label("Comments", QStringLiteral("コメント：各自の責任において使用してください。"), 20, 92);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(111, 180, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  // A dialog closes on Esc by default; this box has no cancel: it closes only
  // by OK, Enter or its close box.
  if (event->matches(QKeySequence::Cancel)) {
    // Accepting stops the key here, so it does not travel on to a parent widget either.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

int TAboutBox::ShowModal() {
  if (!placed_) {
    // Set even when there is no screen, so later calls never move the box.
    placed_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame(QPoint(), size());
      // On an available area of 1920 x 1040 at the origin, the centre is (959, 519) and the box of
      // 298 x 213 goes to (811, 413).
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  return exec();
}

}  // namespace tkv::ui
