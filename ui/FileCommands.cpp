/*
 * Carries a save from the question to the disk: AskAndWrite gets a name, completes it and hands
 * its encoded form to the caller's writer, turning an exception into a message box. AskAndWritePng
 * is that same path with a writer that encodes a picture.
 */
#include "ui/FileCommands.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "core/SafeWrite.h"
#include "ui/Dialogs.h"
#include "ui/FileDialogs.h"

namespace tkv::ui {

QString FileErrorText(const QString& failure, const QString& fileName, const std::exception& why) {
  // One arg call with all three texts, so that a %1 inside a file name is not replaced in turn.
  return QStringLiteral("%1: %2\n%3").arg(failure, fileName, QString::fromStdString(why.what()));
}

bool AskAndWrite(Dialogs& dialogs, QWidget* owner, QString& lastName, FileKind kind,
                 const QString& what, const std::function<void(const std::string&)>& write) {
  const std::optional<QString> asked = dialogs.AskSaveFileName(owner, lastName, kind);
  if (!asked) return false;
  // Kept before writing, so after a failure the next question starts from the same name.
  lastName = WithDefaultExt(*asked, FileKindExtension(kind));
  try {
    write(FileSystemName(lastName));
    return true;
  } catch (const std::exception& error) {
    dialogs.ShowMessage(FileErrorText(what + QStringLiteral("を保存できません"), lastName, error));
    return false;
  }
}

bool AskAndWritePng(Dialogs& dialogs, QWidget* owner, QString& lastName, const QImage& picture) {
  return AskAndWrite(dialogs, owner, lastName, FileKind::Chart, QStringLiteral("図"),
                     [&picture](const std::string& name) {
                       QByteArray bytes;
                       QBuffer buffer(&bytes);
                       buffer.open(QIODevice::WriteOnly);
                       // Encoded in memory first: a failure here throws before WriteBytes is
                       // reached, and AskAndWrite shows it.
                       if (!picture.save(&buffer, "PNG"))
                         throw std::runtime_error("the picture could not be encoded");
                       WriteBytes(name, bytes.toStdString());
                     });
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
