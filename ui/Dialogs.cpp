#include "ui/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <memory>

#include "ui/Toolkit.h"

namespace tkv::ui {

int MessageBoxWidthForCaption(const QString& caption) {
  // The title bar's font is the window manager's; the application's bold
  // font is as wide as the usual ones, and the margin takes a window menu
  // icon and three buttons.
  QFont title = QApplication::font();
  title.setBold(true);
  constexpr int TitleBarControls = 160;
  return QFontMetrics(title).horizontalAdvance(caption) + TitleBarControls;
}

namespace {

void RunBox(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::NoButton);
  box.setFont(FormFont());
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.setTextFormat(Qt::PlainText);
  // Wide enough for the whole caption in the title bar beside the window
  // manager's icon and buttons; Qt sizes a box by its text alone.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(MessageBoxWidthForCaption(box.windowTitle()), 0,
                                  QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());

  // Centre on the screen rather than over some window: lay the box out first,
  // so that its final size is known.
  box.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = box.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    box.move(frame.topLeft());
  }
  box.exec();
}

QFileDialog* MakeFileDialog(QWidget* parent, const QString& startFrom, const QStringList& filters) {
  auto* dialog = new QFileDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setSizeGripEnabled(true);
  dialog->setNameFilters(filters);
  if (!startFrom.isEmpty()) dialog->selectFile(startFrom);
  return dialog;
}

std::optional<QString> RunFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

}  // namespace

void QtDialogs::ShowMessage(const QString& text) {
  RunBox(QMessageBox::NoIcon, text);
}

void QtDialogs::ShowUnhandledError(const QString& text) {
  RunBox(QMessageBox::Critical, text);
}

std::optional<QString> QtDialogs::AskOpenFileName(QWidget* parent, const QString& startFrom,
                                                  FileKind kind) {
  std::unique_ptr<QFileDialog> dialog(MakeFileDialog(parent, startFrom, FileKindFilters(kind)));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  return RunFileDialog(*dialog);
}

std::optional<QString> QtDialogs::AskSaveFileName(QWidget* parent, const QString& startFrom,
                                                  FileKind kind) {
  std::unique_ptr<QFileDialog> dialog(MakeFileDialog(parent, startFrom, FileKindFilters(kind)));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // The suffix also decides which name the replace question names; it
  // follows the format chosen.
  dialog->setDefaultSuffix(FileKindExtension(kind));
  QObject::connect(dialog.get(), &QFileDialog::filterSelected, dialog.get(),
                   [kind, d = dialog.get()](const QString& filter) {
                     d->setDefaultSuffix(FileKindExtension(kind, filter));
                   });
  return RunFileDialog(*dialog);
}

std::optional<CountRange> QtDialogs::AskCountRange(QWidget* parent, CountRange start) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("CountRangeDialog"));
  dialog.setWindowTitle(QStringLiteral("表示範囲"));
  dialog.setFont(FormFont());
  auto* low = new QSpinBox(&dialog);
  auto* high = new QSpinBox(&dialog);
  low->setObjectName(QStringLiteral("Low"));
  high->setObjectName(QStringLiteral("High"));
  for (QSpinBox* box : {low, high}) box->setRange(0, 65535);
  low->setValue(start.Low);
  high->setValue(start.High);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  auto* layout = new QFormLayout(&dialog);
  layout->addRow(QStringLiteral("下限 (カウント)"), low);
  layout->addRow(QStringLiteral("上限 (カウント)"), high);
  layout->addRow(buttons);
  // Only a range that holds at least two counts can be chosen.
  auto check = [low, high, buttons] {
    buttons->button(QDialogButtonBox::Ok)->setEnabled(low->value() < high->value());
  };
  QObject::connect(low, &QSpinBox::valueChanged, &dialog, check);
  QObject::connect(high, &QSpinBox::valueChanged, &dialog, check);
  check();
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted || low->value() >= high->value()) return std::nullopt;
  return CountRange{static_cast<std::uint16_t>(low->value()),
                    static_cast<std::uint16_t>(high->value())};
}

Dialogs& RealDialogs() {
  static QtDialogs dialogs;
  return dialogs;
}

}  // namespace tkv::ui
