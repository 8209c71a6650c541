#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace tkv::ui {

// What a drop may carry: one local file, or one local file or folder.
enum class DropKind { File, FileOrFolder };

// Lets one local file (or folder) be dropped onto a widget; `open` runs with
// its name right after the drop. A drag of several files, of a folder where
// only files are taken, of anything that is not local, or one that can only
// move its file, is refused, so the cursor shows that it cannot be dropped
// there.
class FileDrop : public QObject {
 public:
  FileDrop(QWidget* target, std::function<void(const QString& fileName)> open,
           DropKind kind = DropKind::File);

  // The one local file (or folder) that `data` carries, if it carries
  // exactly that.
  static std::optional<QString> DroppedFile(const QMimeData* data, DropKind kind = DropKind::File);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(const QString&)> open_;
  DropKind kind_;
};

}  // namespace tkv::ui
