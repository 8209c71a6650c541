#pragma once

#include <QString>

#include "ui/FileKinds.h"

class QWidget;

namespace tkv::ui {

class Dialogs;

// The open-file dialog of the program: Execute asks through Dialogs for a
// file of `Kind`, starting from the file last chosen in this dialog.
class TOpenDialog {
 public:
  TOpenDialog(Dialogs& dialogs, QWidget* owner) : dialogs_(dialogs), owner_(owner) {}

  // True when the user confirmed a name; FileName() then holds it. A cancel
  // leaves FileName() as it was.
  bool Execute();

  const QString& FileName() const { return fileName_; }
  FileKind Kind = FileKind::Any;

 private:
  Dialogs& dialogs_;
  QWidget* owner_;
  QString fileName_;
};

// The save-file dialog: like TOpenDialog, and a confirmed name without an
// extension gets the extension of `Kind` (FileKindExtension) appended after
// a full stop.
class TSaveDialog {
 public:
  TSaveDialog(Dialogs& dialogs, QWidget* owner) : dialogs_(dialogs), owner_(owner) {}

  bool Execute();

  const QString& FileName() const { return fileName_; }
  FileKind Kind = FileKind::Any;

 private:
  Dialogs& dialogs_;
  QWidget* owner_;
  QString fileName_;
};

// `name` with ".ext" appended when its last path element has no dot.
QString WithDefaultExt(const QString& name, const QString& ext);

}  // namespace tkv::ui
