#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace tkv::ui {

// Lets one local file be dropped onto a widget; `open` runs with its name
// right after the drop. A drag of several files, of a folder, of anything
// that is not a local file, or one that can only move its file, is refused,
// so the cursor shows that it cannot be dropped there.
class FileDrop : public QObject {
 public:
  FileDrop(QWidget* target, std::function<void(const QString& fileName)> open);

  // The one local file that `data` carries, if it carries exactly that.
  static std::optional<QString> DroppedFile(const QMimeData* data);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(const QString&)> open_;
};

}  // namespace tkv::ui
