/*
 * Runs the two file dialogs; a cancel returns before the stored name changes.
 */
#include "ui/FileDialogs.h"

#include "ui/Dialogs.h"

namespace tkv::ui {

QString WithDefaultExt(const QString& name, const QString& ext) {
  if (ext.isEmpty()) return name;
  const qsizetype slash = name.lastIndexOf(u'/');
  // Searched only after the last slash: /a.b/scan with tkv becomes /a.b/scan.tkv, while scan.dat
  // stays. Without a slash the search starts at 0.
  if (name.indexOf(u'.', slash + 1) >= 0) return name;
  return name + u'.' + ext;
}

bool TOpenDialog::Execute() {
  std::optional<QString> chosen = dialogs_.AskOpenFileName(owner_, fileName_, Kind);
  if (!chosen) return false;
  fileName_ = *chosen;
  return true;
}

bool TSaveDialog::Execute() {
  std::optional<QString> chosen = dialogs_.AskSaveFileName(owner_, fileName_, Kind);
  if (!chosen) return false;
  fileName_ = WithDefaultExt(*chosen, FileKindExtension(Kind));
  return true;
}

}  // namespace tkv::ui
