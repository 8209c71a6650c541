#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string>

#include "ui/FileKinds.h"

class QImage;
class QWidget;

namespace tkv::ui {

class Dialogs;

// The one way the windows write a file a user names, and tell of a failure.

// A file operation's failure as a box says it: "<failure>: <file>\n<why>",
// e.g. "表を保存できません: /data/t.csv\nDisk full".
QString FileErrorText(const QString& failure, const QString& fileName, const std::exception& why);

// Asks for a name of `kind`, starting from `lastName`; adds the kind's
// extension to a name without one and keeps the name in `lastName`; then
// `write` writes the file under the name as the file system spells it. A
// failure (an exception of `write`) is shown in a box through `dialogs` as
// FileErrorText("<what>を保存できません", ...). True when the file was written;
// false when the user cancelled or writing failed.
bool AskAndWrite(Dialogs& dialogs, QWidget* owner, QString& lastName, FileKind kind,
                 const QString& what, const std::function<void(const std::string&)>& write);

// Asks for a name and writes `picture` there as PNG (a chart saved alone),
// as AskAndWrite does with FileKind::Chart.
bool AskAndWritePng(Dialogs& dialogs, QWidget* owner, QString& lastName, const QImage& picture);

// Writes `bytes` as the whole file `fileSystemName` (through the writer of
// every save).
void WriteBytes(const std::string& fileSystemName, const std::string& bytes);

// The name as the file system spells it.
std::string FileSystemName(const QString& name);

}  // namespace tkv::ui
