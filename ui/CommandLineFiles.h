#pragma once

#include <QStringList>

namespace tkv::ui {

class TForm1;

// `TKVImageViewer [IMAGE1 [IMAGE2]]`: the names after the program's own (Qt
// has taken its options out), opened into views 1 and 2 once the event loop
// runs, after the window is shown, as "FileOpen" of each view opens a file.
// Names beyond the second are left, with a note on standard error.
void OpenCommandLineFiles(TForm1& form, const QStringList& names);

}  // namespace tkv::ui
