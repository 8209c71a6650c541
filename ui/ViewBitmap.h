#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "core/Rendering.h"

class QPainter;

namespace tkv::ui {

// An error of the toolkit itself (not of a TKV file), such as a picture that
// cannot be saved. what() is the message for the unhandled-error box, UTF-8.
class ToolkitError : public std::runtime_error {
 public:
  explicit ToolkitError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A picture of 24-bit pixels with row access: each row holds 3 bytes per pixel
// in the order blue, green, red, row 0 at the top. It starts white.
class TBitmap {
 public:
  TBitmap(int width, int height);

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }

  // The rows for tkv::RenderPlane.
  PictureRows Rows();
  const QImage& Image() const { return image_; }

  // Writes the picture as an uncompressed 24-bit BMP file, replacing any file
  // of that name whatever its extension, through tkv::WriteFileContents (a
  // failed save leaves the former file, or none, and no partial one). Throws
  // ToolkitError "ファイル %s を作成できません" when the file cannot be
  // created or opened and "ストリームへの書き込みエラー" when writing fails.
  void SaveToFile(const QString& fileName) const;

 private:
  QImage image_;  // Format_BGR888: exactly the blue, green, red row layout
};

// An image control: shows its picture at its top-left corner.
class TImage : public QWidget {
 public:
  TImage(QWidget* parent, int width, int height);

  TBitmap& Picture() { return picture_; }
  const TBitmap& Picture() const { return picture_; }

  // Repaints the control at once.
  void Refresh();

  // Shows the picture at `factor` and takes the zoomed size: above 1 each
  // pixel becomes a sharp square; below 1 the control shows `reduced`, a
  // picture of that smaller size made by its owner (who knows the counts and
  // can keep lone photons in sight). The picture itself, and so what is saved,
  // stays as it is.
  void SetZoom(double factor, QImage reduced = {});
  double Zoom() const { return zoom_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintEnlarged(QPainter& painter, const QRect& exposed) const;

  TBitmap picture_;
  double zoom_ = 1.0;
  QImage reduced_;
};

}  // namespace tkv::ui
