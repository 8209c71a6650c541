#pragma once

#include <QFont>
#include <QString>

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

}  // namespace tkv::ui
