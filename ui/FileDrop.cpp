#include "ui/FileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace tkv::ui {

FileDrop::FileDrop(QWidget* target, std::function<void(const QString&)> open, DropKind kind)
    : QObject(target), open_(std::move(open)), kind_(kind) {
  target->setAcceptDrops(true);
  target->installEventFilter(this);
}

std::optional<QString> FileDrop::DroppedFile(const QMimeData* data, DropKind kind) {
  if (data == nullptr || !data->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  const QString name = urls.front().toLocalFile();
  if (name.isEmpty() || (kind == DropKind::File && QFileInfo(name).isDir())) return std::nullopt;
  return name;
}

namespace {

// Opening reads the file and leaves it where it is: the drop is taken as a
// copy (or a link), never as a move, after which the other program could
// remove its file.
bool AcceptAsCopy(QDropEvent& event) {
  for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
    if (event.possibleActions() & action) {
      event.setDropAction(action);
      event.accept();
      return true;
    }
  }
  event.ignore();
  return false;
}

}  // namespace

bool FileDrop::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (DroppedFile(drag->mimeData(), kind_)) {
        AcceptAsCopy(*drag);
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::optional<QString> name = DroppedFile(drop->mimeData(), kind_);
      if (!name) {
        drop->ignore();
        return true;
      }
      if (!AcceptAsCopy(*drop)) return true;
      // Opened once the drop is over: the open may show a modal box, which
      // must not hold the other program waiting for the end of its drag.
      QMetaObject::invokeMethod(
          this, [open = open_, name = *name] { open(name); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tkv::ui
