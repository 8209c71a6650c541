#include "ui/FileCommands.h"

#include <QFile>
#include <cstdint>
#include <span>

#include "core/SafeWrite.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"

namespace tkv::ui {

QString FileErrorText(const QString& failure, const QString& fileName, const std::exception& why) {
  return QStringLiteral("%1: %2\n%3").arg(failure, fileName, QString::fromStdString(why.what()));
}

bool AskAndWrite(Dialogs& dialogs, QWidget* owner, QString& lastName, FileKind kind,
                 const QString& what, const std::function<void(const std::string&)>& write) {
  const std::optional<QString> asked = dialogs.AskSaveFileName(owner, lastName, kind);
  if (!asked) return false;
  lastName = WithDefaultExt(*asked, FileKindExtension(kind));
  try {
    write(FileSystemName(lastName));
    return true;
  } catch (const std::exception& error) {
    dialogs.ShowMessage(FileErrorText(what + QStringLiteral("を保存できません"), lastName, error));
    return false;
  }
}

void WriteBytes(const std::string& fileSystemName, const std::string& bytes) {
  WriteFileContents(fileSystemName,
                    std::span<const std::uint8_t>(
                        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string FileSystemName(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

}  // namespace tkv::ui
