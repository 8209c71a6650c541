#include "ui/HandlerGuard.h"

#include <QString>

#include "ui/Dialogs.h"
#include "ui/Toolkit.h"

namespace tkv::ui {

void HandlerGuard::Report(const std::exception& error) noexcept {
  try {
    dialogs_.ShowUnhandledError(UnhandledErrorText(QString::fromUtf8(error.what())));
  } catch (...) {
    // Nothing is left to report a failure of the report itself with; the
    // handler has ended and the program goes on.
  }
}

}  // namespace tkv::ui
