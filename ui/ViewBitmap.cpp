#include "ViewBitmap.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPaintEvent>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "ZoomSteps.h"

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

void TImage::SetZoom(double factor, QImage reduced) {
  zoom_ = factor;
  reduced_ = factor < 1 ? std::move(reduced) : QImage();
  resize(ZoomedLength(picture_.Width(), factor), ZoomedLength(picture_.Height(), factor));
  update();
}

void TImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect exposed = event->rect();
  if (zoom_ > 1) {
    PaintEnlarged(painter, exposed);
  } else if (zoom_ < 1) {
    if (reduced_.isNull()) painter.fillRect(exposed, Qt::white);  // none given
    painter.drawImage(exposed.topLeft(), reduced_, exposed);
  } else {
    painter.drawImage(exposed.topLeft(), picture_.Image(), exposed);
  }
}

void TImage::PaintEnlarged(QPainter& painter, const QRect& exposed) const {
  // Only the picture pixels under the exposed area, each drawn whole, so that
  // a repaint of a small part of a large enlargement stays cheap and the
  // squares line up with those painted before.
  const int left = static_cast<int>(std::floor(exposed.left() / zoom_));
  const int top = static_cast<int>(std::floor(exposed.top() / zoom_));
  const int right =
      std::min(picture_.Width(), static_cast<int>(std::ceil((exposed.right() + 1) / zoom_)));
  const int bottom =
      std::min(picture_.Height(), static_cast<int>(std::ceil((exposed.bottom() + 1) / zoom_)));
  const QRect source(left, top, right - left, bottom - top);
  const QRectF target(left * zoom_, top * zoom_, source.width() * zoom_, source.height() * zoom_);
  painter.drawImage(target, picture_.Image(), source);  // no smoothing: sharp squares
}

}  // namespace tkv::ui
