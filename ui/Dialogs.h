#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace tkv::ui {

// Every modal question the program asks goes through this interface: the
// message boxes and the file dialogs. The program uses QtDialogs; tests put a
// scripted stand-in in its place so that no test waits for a person.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // A modal box captioned with the application title, no icon, the text
  // wrapped, one "OK" button, centred on the screen. Returns when closed.
  virtual void ShowMessage(const QString& text) = 0;

  // The unhandled-error box: captioned with the application title, stop icon,
  // one OK button. `text` is already complete (see UnhandledErrorText).
  virtual void ShowUnhandledError(const QString& text) = 0;

  // Asks for the name of a file to read, starting from `startFrom` (the file
  // last chosen; empty at first). A typed name of a file that does not exist
  // is accepted. Gives nothing when the user cancels.
  virtual std::optional<QString> AskOpenFileName(QWidget* parent, const QString& startFrom) = 0;

  // Asks for the name of a file to write, starting from `startFrom`, and asks
  // before an existing file is replaced. `defaultExt` (without the dot) is the
  // extension the dialog proposes. Gives nothing when the user cancels.
  virtual std::optional<QString> AskSaveFileName(QWidget* parent, const QString& startFrom,
                                                 const QString& defaultExt) = 0;

  // Asks for a folder to read, starting from `startFrom`. Gives nothing when
  // the user cancels.
  virtual std::optional<QString> AskFolderName(QWidget* parent, const QString& startFrom) = 0;

  // Asks for the name of an image of counts for other tools, offering TIFF,
  // PNG and FITS; the chosen format's extension is added to a name without
  // one. By default a save question proposing TIFF.
  virtual std::optional<QString> AskExportFileName(QWidget* parent, const QString& startFrom) {
    return AskSaveFileName(parent, startFrom, QStringLiteral("tif"));
  }
};

// The least width of a message box whose title bar shows `caption` whole.
int MessageBoxWidthForCaption(const QString& caption);

// The real boxes and dialogs of Qt.
class QtDialogs final : public Dialogs {
 public:
  void ShowMessage(const QString& text) override;
  void ShowUnhandledError(const QString& text) override;
  std::optional<QString> AskOpenFileName(QWidget* parent, const QString& startFrom) override;
  std::optional<QString> AskSaveFileName(QWidget* parent, const QString& startFrom,
                                         const QString& defaultExt) override;
  std::optional<QString> AskFolderName(QWidget* parent, const QString& startFrom) override;
  std::optional<QString> AskExportFileName(QWidget* parent, const QString& startFrom) override;
};

// The one QtDialogs of the program.
Dialogs& RealDialogs();

}  // namespace tkv::ui
