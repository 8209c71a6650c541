#pragma once

#include <QString>
#include <QUndoCommand>
#include <cstdint>

#include "core/RegionEdit.h"

class QMenu;
class QWidget;

namespace tkv::ui {

class RegionList;

// One step of the regions' history: an edit (core/RegionEdit) that redo does
// and undo reverts. The steps of one gesture (a drag) fold into one.
class RegionEditCommand : public QUndoCommand {
 public:
  RegionEditCommand(RegionList& regions, RegionEdit edit, const QString& text,
                    std::uint64_t gesture);

  void redo() override;
  void undo() override;
  int id() const override;
  bool mergeWith(const QUndoCommand* other) override;

 private:
  RegionList& regions_;
  RegionEdit edit_;
  std::uint64_t gesture_;
};

// Ctrl+Z undoes the last change of the regions in `window` (any view, large
// view or the 測定 window), Ctrl+Shift+Z and Ctrl+Y do it again. A text field
// with the focus keeps these keys for its own text.
void InstallRegionHistoryKeys(QWidget& window, RegionList& regions);

// "元に戻す" and "やり直し" (naming the step) for a context menu.
void AddRegionHistoryItems(QMenu& menu, RegionList& regions);

}  // namespace tkv::ui
