#pragma once

#include <QString>
#include <QWidget>

class QAbstractScrollArea;

namespace tkv::ui {

// Drawn over a view's viewport without taking its mouse or moving anything:
// a frame while the view has the keyboard focus, and a short caption in the
// top-left corner (the display scale, when it is not the view's own rule).
class ViewDecoration : public QWidget {
 public:
  explicit ViewDecoration(QAbstractScrollArea* box);

  void SetCaption(const QString& caption);
  const QString& Caption() const { return caption_; }
  // True while the frame is drawn: the view has the keyboard focus.
  bool Framed() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QAbstractScrollArea* box_;
  QString caption_;
};

}  // namespace tkv::ui
