#include "ui/ViewBitmap.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/BmpEncoder.h"
#include "core/SafeWrite.h"
#include "core/ZoomSteps.h"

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
  // Encoded by the core, as tkvtool encodes, then written by the one save of
  // the core, which keeps a former file whole when the save fails and tells
  // which stage failed.
  const std::vector<std::uint8_t> bmp =
      EncodeBmp24(image_.constBits(), image_.bytesPerLine(), Width(), Height());
  try {
    WriteFileContents(QFile::encodeName(fileName).toStdString(), bmp);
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
