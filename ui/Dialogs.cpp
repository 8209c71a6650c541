#include "ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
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

QFileDialog* MakeFileDialog(QWidget* parent, const QString& startFrom) {
  auto* dialog = new QFileDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setSizeGripEnabled(true);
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

std::optional<QString> QtDialogs::AskOpenFileName(QWidget* parent, const QString& startFrom) {
  std::unique_ptr<QFileDialog> dialog(MakeFileDialog(parent, startFrom));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  return RunFileDialog(*dialog);
}

std::optional<QString> QtDialogs::AskSaveFileName(QWidget* parent, const QString& startFrom,
                                                  const QString& defaultExt) {
  std::unique_ptr<QFileDialog> dialog(MakeFileDialog(parent, startFrom));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setDefaultSuffix(defaultExt);  // also decides which name the replace question names
  return RunFileDialog(*dialog);
}

std::optional<QString> QtDialogs::AskFolderName(QWidget* parent, const QString& startFrom) {
  std::unique_ptr<QFileDialog> dialog(MakeFileDialog(parent, startFrom));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  return RunFileDialog(*dialog);
}

std::optional<QString> QtDialogs::AskExportFileName(QWidget* parent, const QString& startFrom) {
  std::unique_ptr<QFileDialog> dialog(MakeFileDialog(parent, startFrom));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  struct Format {
    QString Filter, Suffix;
  };
  const Format formats[] = {{QStringLiteral("16-bit TIFF (*.tif *.tiff)"), QStringLiteral("tif")},
                            {QStringLiteral("16-bit PNG (*.png)"), QStringLiteral("png")},
                            {QStringLiteral("FITS (*.fits)"), QStringLiteral("fits")}};
  QStringList filters;
  for (const Format& format : formats) filters << format.Filter;
  dialog->setNameFilters(filters);
  dialog->setDefaultSuffix(formats[0].Suffix);
  QObject::connect(dialog.get(), &QFileDialog::filterSelected, dialog.get(),
                   [&formats, d = dialog.get()](const QString& filter) {
                     for (const Format& format : formats)
                       if (format.Filter == filter) d->setDefaultSuffix(format.Suffix);
                   });
  return RunFileDialog(*dialog);
}

Dialogs& RealDialogs() {
  static QtDialogs dialogs;
  return dialogs;
}

}  // namespace tkv::ui
