// TKVImageViewer: the main window and its About box; runs until the main
// window is closed.

#include <QApplication>
#include <QLocale>

#include "core/TemporaryFiles.h"
#include "ui/ImageViewer1.h"
#include "ui/Toolkit.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
  // A save ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT leaves no temporary
  // file behind, whichever thread the signal reaches.
  tkv::RemoveTemporaryFilesOnInterrupt();
  QApplication application(argc, argv);
  tkv::ui::InstallQtTranslations(QLocale::system());
  QApplication::setFont(tkv::ui::FormFont());
  QApplication::setWindowIcon(QIcon(tkv::ui::ProgramIconPixmap()));
  tkv::ui::TForm1 form;
  form.show();
  return QApplication::exec();
}
