#include "ViewBitmap.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>

#include "SafeWrite.h"

namespace tkv::ui {

namespace {

QString CannotCreateMessage(const QString& fileName) {
  return QStringLiteral("ファイル %1 を作成できません").arg(fileName);
}

QString WriteErrorMessage() {
  return QStringLiteral("ストリームへの書き込みエラー");
}

}  // namespace

TBitmap::TBitmap(int width, int height) : image_(width, height, QImage::Format_BGR888) {
  image_.fill(Qt::white);
}

PictureRows TBitmap::Rows() {
  return {image_.bits(), static_cast<std::ptrdiff_t>(image_.bytesPerLine())};
}

void TBitmap::SaveToFile(const QString& fileName) const {
  // Encoded in memory, then written by the one save of the core, which keeps
  // a former file whole when the save fails and tells which stage failed.
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  if (!QImageWriter(&buffer, "bmp").write(image_)) throw ToolkitError(WriteErrorMessage());
  try {
    WriteFileContents(QFile::encodeName(fileName).toStdString(),
                      {reinterpret_cast<const std::uint8_t*>(bmp.constData()),
                       static_cast<std::size_t>(bmp.size())});
  } catch (const FileWriteError& e) {
    throw ToolkitError(e.Stage() == WriteStage::Create ? CannotCreateMessage(fileName)
                                                       : WriteErrorMessage());
  }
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
