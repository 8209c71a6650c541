#include "ui/EscapeStopsRun.h"

#include <QApplication>
#include <QKeyEvent>

namespace tkv::ui {

EscapeStopsRun::EscapeStopsRun(QObject* parent, std::function<bool()> running,
                               std::function<void()> stop)
    : QObject(parent), running_(std::move(running)), stop_(std::move(stop)) {
  qApp->installEventFilter(this);
}

EscapeStopsRun::~EscapeStopsRun() {
  qApp->removeEventFilter(this);
}

bool EscapeStopsRun::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
    return QObject::eventFilter(watched, event);
  const auto* key = static_cast<const QKeyEvent*>(event);
  if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
  // A box, dialog or menu that is open takes its own Esc.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || !running_())
    return false;
  if (event->type() == QEvent::ShortcutOverride) {
    // Claimed, so that no shortcut takes it: the key press that follows stops
    // the run.
    event->accept();
    return true;
  }
  stop_();
  return true;
}

}  // namespace tkv::ui
