#include "ui/CommandLineFiles.h"

#include <QTimer>
#include <cstdio>

#include "ui/ImageViewer1.h"

namespace tkv::ui {

void OpenCommandLineFiles(TForm1& form, const QStringList& names) {
  if (names.isEmpty()) return;
  if (names.size() > 2)
    std::fprintf(stderr, "TKVImageViewer: only IMAGE1 and IMAGE2 are opened; %lld more left\n",
                 static_cast<long long>(names.size() - 2));
  // Queued, so that the window is on screen first and any box has it as its
  // owner; the second file opens once the first one's boxes are closed.
  QTimer::singleShot(0, &form, [&form, names] {
    form.OpenFile(1, names[0]);
    if (names.size() > 1) form.OpenFile(2, names[1]);
  });
}

}  // namespace tkv::ui
