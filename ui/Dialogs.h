#pragma once

#include <QString>
#include <optional>

#include "core/DisplayScale.h"
#include "ui/FileKinds.h"

class QWidget;

namespace tkv::ui {

// Every modal question the program asks goes through this interface: the
// message boxes, the file dialogs and the count range of a display scale.
// The program uses QtDialogs; tests put a scripted stand-in in its place so
// that no test waits for a person.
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
  // last chosen; empty at first), listing files of `kind` first (all files
  // alone for Any). A typed name of a file that does not exist is accepted.
  // Gives nothing when the user cancels.
  virtual std::optional<QString> AskOpenFileName(QWidget* parent, const QString& startFrom,
                                                 FileKind kind = FileKind::Any) = 0;

  // Asks for the name of a file to write, starting from `startFrom`, and asks
  // before an existing file is replaced. The dialog lists files of `kind`
  // first and proposes its extension. Gives nothing when the user cancels.
  virtual std::optional<QString> AskSaveFileName(QWidget* parent, const QString& startFrom,
                                                 FileKind kind) = 0;

  // Asks for the low and the high count of a display range, starting from
  // `start`; only a range with low < high can be confirmed. Gives nothing
  // when the user cancels.
  virtual std::optional<CountRange> AskCountRange(QWidget* parent, CountRange start) = 0;
};

// The least width of a message box whose title bar shows `caption` whole.
int MessageBoxWidthForCaption(const QString& caption);

// The real boxes and dialogs of Qt.
class QtDialogs final : public Dialogs {
 public:
  void ShowMessage(const QString& text) override;
  void ShowUnhandledError(const QString& text) override;
  std::optional<QString> AskOpenFileName(QWidget* parent, const QString& startFrom,
                                         FileKind kind) override;
  std::optional<QString> AskSaveFileName(QWidget* parent, const QString& startFrom,
                                         FileKind kind) override;
  std::optional<CountRange> AskCountRange(QWidget* parent, CountRange start) override;
};

// The one QtDialogs of the program.
Dialogs& RealDialogs();

}  // namespace tkv::ui
