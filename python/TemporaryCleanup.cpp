#include "python/TemporaryCleanup.h"

#include <cstdlib>

#include "core/TemporaryFiles.h"

namespace tkv::python {

void RemoveTemporaryFilesAtExit() {
  // Only signals still at their default action get the cleanup handler, so
  // SIGINT stays Python's.
  RemoveTemporaryFilesOnInterrupt();
  // At exit a daemon thread may still be saving; its temporary file goes.
  static const bool registered = std::atexit([] { RemoveTemporaryFilesForTheEnd(); }) == 0;
  (void)registered;
}

}  // namespace tkv::python
