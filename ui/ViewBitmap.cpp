#include "ViewBitmap.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>
#include <QSaveFile>

namespace tkv::ui {

namespace {

QString CannotCreateMessage(const QString& fileName) {
  return QStringLiteral("ファイル %1 を作成できません").arg(fileName);
}

QString WriteErrorMessage() {
  return QStringLiteral("ストリームへの書き込みエラー");
}

bool WriteBmp(const QImage& image, QIODevice& device) {
  QImageWriter writer(&device, "bmp");
  return writer.write(image);
}

}  // namespace

TBitmap::TBitmap(int width, int height) : image_(width, height, QImage::Format_BGR888) {
  image_.fill(Qt::white);
}

PictureRows TBitmap::Rows() {
  return {image_.bits(), static_cast<std::ptrdiff_t>(image_.bytesPerLine())};
}

void TBitmap::SaveToFile(const QString& fileName) const {
  const QFileInfo target(fileName);
  if (target.exists() && !target.isFile() && !target.isDir()) {
    // A device or pipe: it cannot be replaced, only written to.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw ToolkitError(CannotCreateMessage(fileName));
    if (!WriteBmp(image_, file) || !file.flush()) throw ToolkitError(WriteErrorMessage());
    file.close();
    if (file.error() != QFileDevice::NoError) throw ToolkitError(WriteErrorMessage());
    return;
  }

  QSaveFile file(fileName);
  // An existing file in a folder that takes no new files is still written,
  // in place, as the user asked for that name.
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly)) throw ToolkitError(CannotCreateMessage(fileName));
  if (!WriteBmp(image_, file)) {
    file.cancelWriting();
    throw ToolkitError(WriteErrorMessage());
  }
  if (!file.commit()) throw ToolkitError(WriteErrorMessage());
}

TImage::TImage(QWidget* parent, int width, int height) : QWidget(parent), picture_(width, height) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(width, height);
}

void TImage::Refresh() {
  repaint();
}

void TImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), picture_.Image(), event->rect());
}

}  // namespace tkv::ui
