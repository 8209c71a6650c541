// TKVImageViewer: the main window and its About box; runs until the main
// window is closed.

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstring>

#include "core/ProjectVersion.h"
#include "core/TemporaryFiles.h"
#include "ui/CommandLineFiles.h"
#include "ui/ImageViewer1.h"
#include "ui/Toolkit.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
  // The one argument the program answers, so that a package's version can be
  // checked without a display; Qt takes its own options, and the names left
  // are IMAGE1 and IMAGE2.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    const std::string_view version = tkv::ProjectVersion();
    std::printf("TKVImageViewer %.*s\n", static_cast<int>(version.size()), version.data());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  // A save ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT leaves no temporary
  // file behind, whichever thread the signal reaches.
  tkv::RemoveTemporaryFilesOnInterrupt();
  QApplication application(argc, argv);
  tkv::ui::InstallQtTranslations(QLocale::system());
  QApplication::setFont(tkv::ui::FormFont());
  QApplication::setWindowIcon(QIcon(tkv::ui::ProgramIconPixmap()));
  tkv::ui::TForm1 form;
  form.show();
  tkv::ui::OpenCommandLineFiles(form, QApplication::arguments().mid(1));
  return QApplication::exec();
}
