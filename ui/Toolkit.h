#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QLocale;
class QTranslator;
class QWidget;

namespace tkv::ui {

// The application title: the program file's name without its folder, cut at
// its first dot, every letter after the first in lower case
// ("/opt/TKVImageViewer" gives "Tkvimageviewer").
QString TitleFromProgramFile(const QString& path);

// The title of this run, from the running program's file. Message boxes and
// the unhandled-error box carry it as their caption.
QString ApplicationTitle();

// Runs every event that is pending now, input and timers included, then
// returns. Handlers run this way may change anything the caller works on.
void ProcessMessages();

// The text of the unhandled-error box for an error message: the message, with
// a full stop added when its last character sorts after ".".
QString UnhandledErrorText(const QString& message);

// The font of the windows: "ＭＳ Ｐゴシック" at 12 pixels. The family is mapped
// to IPAPGothic (its metric match, from fonts-ipafont-gothic) so that every
// caption renders in Japanese glyphs on systems without the original font.
QFont FormFont();

// Qt's own texts (standard buttons, file dialogs, the replace question) in the
// language of `locale`, from the Qt translations installed with the system;
// the program's own texts do not change. Returns the installed translator,
// owned by the application (deleting it uninstalls it), or nullptr, with
// nothing installed, when Qt has no texts in that language.
QTranslator* InstallQtTranslations(const QLocale& locale);

// Gives the top-level `window` the outer size `outer`, frame and caption
// included. A window manager adds its frame only once the window is shown, so
// the window is resized when the frame is first known; without a window
// manager there is no frame and the window itself gets the whole size.
void SetOuterSize(QWidget& window, QSize outer);

}  // namespace tkv::ui
