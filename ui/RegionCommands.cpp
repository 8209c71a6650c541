#include "ui/RegionCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QUndoStack>
#include <QWidget>

#include "ui/RegionList.h"

namespace tkv::ui {

namespace {

// The id of steps that may fold into the one before (QUndoCommand::id).
constexpr int kGestureStep = 1;

}  // namespace

RegionEditCommand::RegionEditCommand(RegionList& regions, RegionEdit edit, const QString& text,
                                     std::uint64_t gesture)
    : QUndoCommand(text), regions_(regions), edit_(std::move(edit)), gesture_(gesture) {}

void RegionEditCommand::redo() {
  regions_.Apply(edit_, true);
}

void RegionEditCommand::undo() {
  regions_.Apply(edit_, false);
}

int RegionEditCommand::id() const {
  return gesture_ != 0 ? kGestureStep : -1;
}

bool RegionEditCommand::mergeWith(const QUndoCommand* other) {
  const auto* later = static_cast<const RegionEditCommand*>(other);  // the same id: one of ours
  if (later->gesture_ != gesture_ || !CanMerge(edit_, later->edit_)) return false;
  edit_ = Merged(edit_, later->edit_);
  // A drag that ends where it began changed nothing: no step is left.
  setObsolete(edit_.Removed == edit_.Inserted);
  return true;
}

void InstallRegionHistoryKeys(QWidget& window, RegionList& regions) {
  auto* undo = new QAction(&window);
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  auto* redo = new QAction(&window);
  redo->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  for (QAction* action : {undo, redo}) {
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
  }
  QUndoStack* history = regions.History();
  QObject::connect(undo, &QAction::triggered, history, &QUndoStack::undo);
  QObject::connect(redo, &QAction::triggered, history, &QUndoStack::redo);
}

void AddRegionHistoryItems(QMenu& menu, RegionList& regions) {
  QUndoStack* history = regions.History();
  QAction* undo = history->createUndoAction(&menu, QStringLiteral("元に戻す"));
  QAction* redo = history->createRedoAction(&menu, QStringLiteral("やり直し"));
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  // The keys are the window's (InstallRegionHistoryKeys); here they are shown.
  for (QAction* action : {undo, redo}) {
    action->setShortcutContext(Qt::WidgetShortcut);
    menu.addAction(action);
  }
}

}  // namespace tkv::ui
