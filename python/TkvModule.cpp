// The compiled part of the Python package tkv; tkv/__init__.py re-exports it.

#include <pybind11/pybind11.h>

#include "python/Files.h"
#include "python/FolderPairsBinding.h"
#include "python/ImageExchange.h"
#include "python/IoErrorTranslation.h"
#include "python/Measuring.h"
#include "python/PlaneFunctions.h"
#include "python/ResultObjects.h"
#include "python/Subtraction.h"
#include "python/TemporaryCleanup.h"

// The first name must match the extension file's, because Python looks up PyInit__tkv by it. The
// body runs once, on the first import.
PYBIND11_MODULE(_tkv, module) {
  module.doc() = "TKV photon-counting images: read, write, subtract, add, stats, render.";
  tkv::python::RegisterIoError(module);
  tkv::python::DefineResultObjects(module);
  tkv::python::DefineFiles(module);
  tkv::python::DefineSubtraction(module);
  tkv::python::DefinePlaneFunctions(module);
  tkv::python::DefineFolderPairs(module);
  // Binds nothing to Python: importing the module is what installs the exit and signal cleanup for
  // the whole process.
  tkv::python::RemoveTemporaryFilesAtExit();
  tkv::python::DefineMeasuring(module);
  tkv::python::DefineImageExchange(module);
}
